#include "codecs/mpeg/layer3/stereo.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/tables/intensity_stereo_tables.h"

namespace sotto::mpeg {

namespace {

// A run of spectral lines that share one scale factor: a long band, or one window of a
// short band.
struct LineRun {
    int32_t position;
    int32_t step;
    int32_t count;
};

void ms_lines(Layer3State &state, const LineRun &run) {
    float *mid = state.channels[0].xr.data();
    float *side = state.channels[1].xr.data();
    for (int32_t i = 0, line = run.position; i < run.count; ++i, line += run.step) {
        float m = mid[line], s = side[line];
        mid[line] = m + s;
        side[line] = m - s;
    }
}

void keep_smaller_zero_count(Layer3State &state) {
    int32_t zero = std::min(state.channels[0].zero_subbands, state.channels[1].zero_subbands);
    state.channels[0].zero_subbands = zero;
    state.channels[1].zero_subbands = zero;
}

bool any_nonzero(const float *xr, const LineRun &run) {
    for (int32_t i = 0, line = run.position; i < run.count; ++i, line += run.step)
        if (xr[line] != 0.0f) return true;
    return false;
}

// Intensity coding fills the bands above the highest band in which the right channel
// still has a non-zero value; short blocks decide window by window. The right channel's
// scale factors of those bands are the intensity positions.
class IntensityStereo {
public:
    IntensityStereo(const FrameHeader &header, Layer3State &state, int32_t granule)
        : state_(state), right_(state.granules[size_t(granule)][1]), layout_(band_layout(header, right_)),
          mpeg1_(header.version == kMpeg1), ms_(state.ms_stereo != 0) {}

    void run() {
        find_boundaries();
        for (int32_t b = 0; b < layout_.long_count; ++b) {
            LineRun lines = long_run(b);
            if (b < long_start_ || !apply(lines, long_position(b))) plain(lines);
        }
        for (int32_t b = layout_.first_short_band; b < kShortBands; ++b) {
            for (int32_t w = 0; w < 3; ++w) {
                LineRun lines = short_run(b, w);
                if (b < short_start_[size_t(w)] || !apply(lines, short_position(b, w))) plain(lines);
            }
        }
    }

private:
    struct Position {
        int32_t value;
        int32_t slen;
    };
    // Position 0 at the lower sampling frequencies: both channels get the left value.
    static constexpr Position kCentre{0, 8};

    LineRun long_run(int32_t band) const {
        const SfbEntry &e = layout_.long_bands[band];
        return {e.start, 1, e.width};
    }
    LineRun short_run(int32_t band, int32_t window) const {
        const SfbEntry &e = layout_.short_bands[3 * band + window];
        return {e.position, 3, e.width};
    }

    // The top band has no scale factor of its own: it takes the position of the band
    // below. At the lower sampling frequencies that holds only while the band below is
    // intensity coded too; where intensity starts at the top band, its position is 0.
    Position long_position(int32_t band) const {
        if (band == kLongBands - 1 && !mpeg1_ && long_start_ == band) return kCentre;
        size_t b = size_t(std::min(band, kLongBands - 2));
        return {right_.scalefac_l[b], right_.slen_l[b]};
    }
    Position short_position(int32_t band, int32_t window) const {
        if (band == kShortBands - 1 && !mpeg1_ && short_start_[size_t(window)] == band) return kCentre;
        size_t b = size_t(std::min(band, kShortBands - 2));
        return {right_.scalefac_s[b][size_t(window)], right_.slen_s[b]};
    }

    void find_boundaries() {
        const float *right = state_.channels[1].xr.data();
        bool short_values = false;
        for (int32_t w = 0; w < 3; ++w) {
            int32_t start = layout_.first_short_band;
            for (int32_t b = kShortBands - 1; b >= layout_.first_short_band; --b) {
                if (any_nonzero(right, short_run(b, w))) {
                    start = b + 1;
                    short_values = true;
                    break;
                }
            }
            short_start_[size_t(w)] = start;
        }
        long_start_ = 0;
        if (short_values) {
            long_start_ = layout_.long_count; // a mixed block's long part is all below
            return;
        }
        for (int32_t b = layout_.long_count - 1; b >= 0; --b) {
            if (any_nonzero(right, long_run(b))) {
                long_start_ = b + 1;
                break;
            }
        }
    }

    // Reconstructs both channels of an intensity band from the left channel; false when
    // the position says the band is not intensity coded.
    bool apply(const LineRun &run, Position position) {
        IntensityFactors f{};
        const IntensityStereoTables &tables = intensity_stereo_tables();
        if (mpeg1_) {
            if (position.value >= kMpeg1IntensityPositions) return false;
            f = tables.mpeg1[size_t(position.value)];
        } else {
            if (position.value == (1 << position.slen) - 1) return false;
            f = tables.lsf[size_t(right_.scalefac_compress & 1)][size_t(position.value)];
        }
        // The mid/side gain correction was applied to every line; intensity lines have none.
        if (ms_) {
            f.left *= std::numbers::sqrt2_v<float>;
            f.right *= std::numbers::sqrt2_v<float>;
        }
        float *left = state_.channels[0].xr.data();
        float *right = state_.channels[1].xr.data();
        for (int32_t i = 0, line = run.position; i < run.count; ++i, line += run.step) {
            float value = left[line];
            left[line] = value * f.left;
            right[line] = value * f.right;
        }
        return true;
    }

    void plain(const LineRun &run) {
        if (ms_) ms_lines(state_, run);
    }

    Layer3State &state_;
    const GranuleInfo &right_;
    BandLayout layout_;
    bool mpeg1_;
    bool ms_;
    int32_t long_start_ = 0;
    std::array<int32_t, 3> short_start_{};
};

} // namespace

void ms_stereo_process(Layer3State &state) {
    keep_smaller_zero_count(state);
    // Lines above both channels' silent subbands are zero on both sides already.
    ms_lines(state, {0, 1, kSpectrumLines - 18 * state.channels[0].zero_subbands});
}

void joint_stereo_process(const FrameHeader &header, Layer3State &state, int32_t granule) {
    if (state.intensity_stereo != 0) {
        IntensityStereo(header, state, granule).run();
        keep_smaller_zero_count(state);
    } else if (state.ms_stereo != 0) {
        ms_stereo_process(state);
    }
}

} // namespace sotto::mpeg
