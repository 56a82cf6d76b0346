// Four subbands share each vector: lane j holds subband first + j. The spectrum rows are
// transposed into lanes on the way in; the rows of hybrid_out and of the overlap are
// laid out by subband already.
#include "codecs/mpeg/layer3/imdct_x4.h"

#include "codecs/mpeg/layer3/imdct_kernel.h"
#include "codecs/mpeg/tables/hybrid_filter_bank_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sotto::mpeg {

#if defined(__SSE2__)

namespace {

struct Lanes {
    __m128 v;
};

inline Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
inline Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Lanes operator*(Lanes a, float b) { return {_mm_mul_ps(a.v, _mm_set1_ps(b))}; }

constexpr int lines = 18;

// rows[j * lines + k] -> columns[k] lane j, k = 0..17, for four rows of 18 floats.
inline void load_transposed(const float *rows, Lanes *columns) {
    const float *r0 = rows, *r1 = rows + lines, *r2 = rows + 2 * lines, *r3 = rows + 3 * lines;
    for (int k = 0; k < 16; k += 4) {
        __m128 a0 = _mm_loadu_ps(r0 + k), a1 = _mm_loadu_ps(r1 + k);
        __m128 a2 = _mm_loadu_ps(r2 + k), a3 = _mm_loadu_ps(r3 + k);
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        columns[k] = {a0};
        columns[k + 1] = {a1};
        columns[k + 2] = {a2};
        columns[k + 3] = {a3};
    }
    // Lines 16 and 17 are the upper halves of loads starting at line 14.
    const __m128 t0 = _mm_unpackhi_ps(_mm_loadu_ps(r0 + 14), _mm_loadu_ps(r1 + 14));
    const __m128 t1 = _mm_unpackhi_ps(_mm_loadu_ps(r2 + 14), _mm_loadu_ps(r3 + 14));
    columns[16] = {_mm_movelh_ps(t0, t1)};
    columns[17] = {_mm_movehl_ps(t1, t0)};
}

inline Lanes window_lanes(int block_type, int i) {
    return {_mm_load_ps(imdct_lane_windows[static_cast<std::size_t>(block_type)][static_cast<std::size_t>(i)].data())};
}

// The overlap is laid out as the output, subbands side by side: no transposition.
void overlap_add_x4(Layer3Channel &channel, int first_subband, const Lanes *block) {
    const auto first = static_cast<std::size_t>(first_subband);
    for (int t = 0; t < lines; ++t) {
        float *out = &channel.hybrid_out[static_cast<std::size_t>(t)][first];
        float *overlap = &channel.overlap[static_cast<std::size_t>(t)][first];
        _mm_storeu_ps(out, (block[t] + Lanes{_mm_loadu_ps(overlap)}).v);
        _mm_storeu_ps(overlap, block[t + lines].v);
    }
}

} // namespace

void imdct_long_x4(Layer3Channel &channel, int32_t first_subband, int32_t block_type) {
    Lanes spectrum[lines];
    load_transposed(channel.xr.data() + lines * first_subband, spectrum);
    const auto first = static_cast<std::size_t>(first_subband);
    // Each output pair is windowed and overlapped as it comes: line t of the block's
    // first half goes out with the overlap added, line t of its second half is the next
    // overlap.
    auto overlap_add_line = [&](int t, Lanes first_half, Lanes second_half) {
        float *out = &channel.hybrid_out[static_cast<std::size_t>(t)][first];
        float *overlap = &channel.overlap[static_cast<std::size_t>(t)][first];
        _mm_storeu_ps(out, (first_half * window_lanes(block_type & 3, t) + Lanes{_mm_loadu_ps(overlap)}).v);
        _mm_storeu_ps(overlap, (second_half * window_lanes(block_type & 3, t + lines)).v);
    };
    imdct_kernel::imdct36_pairs(spectrum, [&](int n, Lanes low, Lanes high) {
        overlap_add_line(8 - n, low, high);
        overlap_add_line(9 + n, low, high);
    });
}

void imdct_short_x4(Layer3Channel &channel, int32_t first_subband) {
    Lanes spectrum[lines];
    load_transposed(channel.xr.data() + lines * first_subband, spectrum);
    Lanes block[36];
    for (Lanes &line : block) {
        line = {_mm_setzero_ps()};
    }
    for (int w = 0; w < 3; ++w) {
        Lanes y[12];
        imdct_kernel::imdct12(spectrum + w, 3, y);
        Lanes *target = block + 6 + 6 * w;
        for (int i = 0; i < 12; ++i) {
            target[i] = target[i] + y[i] * window_lanes(2, i);
        }
    }
    overlap_add_x4(channel, first_subband, block);
}

#else

void imdct_long_x4(Layer3Channel &channel, int32_t first_subband, int32_t block_type) {
    for (int32_t sb = first_subband; sb < first_subband + 4; ++sb) {
        imdct_long(channel, sb, block_type);
    }
}

void imdct_short_x4(Layer3Channel &channel, int32_t first_subband) {
    for (int32_t sb = first_subband; sb < first_subband + 4; ++sb) {
        imdct_short(channel, sb);
    }
}

#endif

} // namespace sotto::mpeg
