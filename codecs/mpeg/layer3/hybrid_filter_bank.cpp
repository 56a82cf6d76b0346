// Layer III hybrid filter bank: alias reduction, IMDCT with windowing and overlap-add,
// and the frequency inversion of odd subbands (folded into their window tables).
#include <algorithm>
#include <cstring>

#include "codecs/mpeg/layer3/imdct.h"
#include "codecs/mpeg/layer3/imdct_x4.h"
#include "codecs/mpeg/layer3/imdct_x8.h"
#include "codecs/mpeg/layer3/layer3_state.h"
#include "codecs/mpeg/tables/hybrid_filter_bank_tables.h"

namespace sotto::mpeg {

namespace {

constexpr int subband_count = 32;
constexpr int subband_lines = 18;
constexpr int short_block_type = 2;
constexpr int group_size = 4;

const std::array<float, 36> &window_for(int block_type, int subband) {
    const int odd = (subband & 1) != 0 ? odd_subband_window_offset : 0;
    return imdct_windows[static_cast<std::size_t>((block_type & 3) + odd)];
}

// The first half of a windowed block is added to the stored half of the previous one;
// its second half is stored for the next granule.
void overlap_add(Layer3Channel &channel, int subband, const float *block) {
    const auto sb = static_cast<std::size_t>(subband);
    for (int t = 0; t < subband_lines; ++t) {
        float &overlap = channel.overlap[static_cast<std::size_t>(t)][sb];
        channel.hybrid_out[static_cast<std::size_t>(t)][sb] = block[t] + overlap;
        overlap = block[t + subband_lines];
    }
}

using Floats4 = float __attribute__((vector_size(16)));

Floats4 load4(const float *from) {
    Floats4 v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

void store4(float *to, Floats4 v) { std::memcpy(to, &v, sizeof v); }

Floats4 reversed(Floats4 v) { return __builtin_shufflevector(v, v, 3, 2, 1, 0); }

// The eight butterflies across the boundary below `subband`, four at a time: lane i of
// the lines below holds line 18 subband - 1 - i, read backwards from memory.
void alias_butterflies(float *xr, int subband) {
    float *boundary = xr + subband_lines * subband;
    for (int half = 0; half < 8; half += 4) {
        const Floats4 a = reversed(load4(boundary - 4 - half));
        const Floats4 b = load4(boundary + half);
        const Floats4 cs = load4(alias_coefficients.cs.data() + half);
        const Floats4 ca = load4(alias_coefficients.ca.data() + half);
        store4(boundary - 4 - half, reversed(a * cs - b * ca));
        store4(boundary + half, b * cs + a * ca);
    }
}

// Subbands above the last one that may hold a non-zero line (after the alias
// butterflies, which spread one subband upwards) only release their overlap.
int long_block_subbands(const Layer3Channel &channel) {
    const int zero = channel.zero_subbands;
    return zero <= 0 ? subband_count : std::clamp(33 - zero, 0, subband_count);
}

} // namespace

void alias_reduce(const GranuleInfo &granule, Layer3Channel &channel) {
    // A boundary between two silent subbands changes nothing.
    int last_boundary = std::min(subband_count - 1, subband_count - std::max(channel.zero_subbands, 0));
    if (granule.block_type == short_block_type) {
        if (granule.mixed_block_flag == 0) {
            return;
        }
        last_boundary = std::min(last_boundary, 1);
    }
    for (int subband = 1; subband <= last_boundary; ++subband) {
        alias_butterflies(channel.xr.data(), subband);
    }
}

void imdct_long(Layer3Channel &channel, int32_t subband, int32_t block_type) {
    float block[36];
    imdct36(channel.xr.data() + subband_lines * subband, block);
    const auto &window = window_for(block_type, subband);
    for (int i = 0; i < 36; ++i) {
        block[i] *= window[static_cast<std::size_t>(i)];
    }
    overlap_add(channel, subband, block);
}

void imdct_short(Layer3Channel &channel, int32_t subband) {
    // Three overlapping short windows at lines 6, 12 and 18 of the 36-line block.
    float block[36] = {};
    const auto &window = window_for(short_block_type, subband);
    const float *lines = channel.xr.data() + subband_lines * subband;
    for (int w = 0; w < 3; ++w) {
        float y[12];
        imdct12(lines + w, 3, y);
        float *target = block + 6 + 6 * w;
        for (int i = 0; i < 12; ++i) {
            target[i] += y[i] * window[static_cast<std::size_t>(i)];
        }
    }
    overlap_add(channel, subband, block);
}

void overlap_only(Layer3Channel &channel, int32_t subband) { overlap_only_from(channel, subband, subband + 1); }

void overlap_only_from(Layer3Channel &channel, int32_t first, int32_t end) {
    for (int t = 0; t < subband_lines; ++t) {
        auto &overlap = channel.overlap[static_cast<std::size_t>(t)];
        auto &out = channel.hybrid_out[static_cast<std::size_t>(t)];
        for (int32_t sb = first; sb < end; ++sb) {
            out[static_cast<std::size_t>(sb)] = overlap[static_cast<std::size_t>(sb)];
            overlap[static_cast<std::size_t>(sb)] = 0.0f;
        }
    }
}

namespace {

// Subbands first .. end - 1, whole groups of four: eight at a time where the processor
// allows it.
void transform_long_groups(Layer3Channel &channel, int first, int end, int32_t block_type) {
    static const bool eight_wide = imdct_x8_available();
    if (eight_wide) {
        for (; first + 2 * group_size <= end; first += 2 * group_size) imdct_long_x8(channel, first, block_type);
    }
    for (; first < end; first += group_size) imdct_long_x4(channel, first, block_type);
}

void transform_short_groups(Layer3Channel &channel, int first, int end) {
    static const bool eight_wide = imdct_x8_available();
    if (eight_wide) {
        for (; first + 2 * group_size <= end; first += 2 * group_size) imdct_short_x8(channel, first);
    }
    for (; first < end; first += group_size) imdct_short_x4(channel, first);
}

} // namespace

void hybrid_transform(const GranuleInfo &granule, Layer3Channel &channel, int32_t rate_shift) {
    // Subbands go four at a time. A transform of a silent subband gives exactly what
    // overlap_only gives, so counts are rounded up to whole groups; the rate limits
    // (32, 16, 8) are whole groups themselves.
    const int rate_limit = subband_count >> std::clamp(rate_shift, 0, 2);
    int transformed = 0;
    if (granule.block_type == short_block_type) {
        // Short blocks transform every subband the output rate keeps: the reordered
        // short-block lines do not follow the silent-subband count.
        transformed = rate_limit;
        int first_group = 0;
        if (granule.mixed_block_flag != 0) {
            imdct_long(channel, 0, 0);
            imdct_long(channel, 1, 0);
            imdct_short(channel, 2);
            imdct_short(channel, 3);
            first_group = group_size;
        }
        transform_short_groups(channel, first_group, transformed);
    } else {
        const int needed = (long_block_subbands(channel) + group_size - 1) / group_size * group_size;
        transformed = std::min(needed, rate_limit);
        int first_group = 0;
        if (granule.mixed_block_flag != 0) {
            // A start or stop block marked mixed keeps the normal window in subbands 0
            // and 1, where the short granule it leads to or from has long blocks too.
            imdct_long(channel, 0, 0);
            imdct_long(channel, 1, 0);
            imdct_long(channel, 2, granule.block_type);
            imdct_long(channel, 3, granule.block_type);
            first_group = group_size;
        }
        transform_long_groups(channel, first_group, transformed, granule.block_type);
    }
    overlap_only_from(channel, transformed, subband_count);
}

void layer3_silence(int32_t granule_count, SynthesisState *left, SynthesisState *right) {
    // In mix mode both outputs are one state, which takes one row per time slot.
    if (right == left) {
        right = nullptr;
    }
    for (int granule = 0; granule < granule_count; ++granule) {
        for (int slot = 0; slot < subband_lines; ++slot) {
            write_silence(left);
        }
        for (int slot = 0; slot < subband_lines; ++slot) {
            write_silence(right);
        }
    }
}

} // namespace sotto::mpeg
