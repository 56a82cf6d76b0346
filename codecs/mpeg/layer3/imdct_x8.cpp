// Eight subbands share each vector: lane j holds subband first + j. As in the four-lane
// transforms, the spectrum rows are transposed into lanes on the way in, four rows at a
// time for each half; the overlap is stored with subbands side by side already.
//
// The whole transform is compiled for AVX: the shared kernel (imdct_kernel.h) is
// included after the target is set, so that its instances for eight lanes inline.
#include "codecs/mpeg/layer3/imdct_x8.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>

#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/tables/hybrid_filter_bank_tables.h"

namespace sotto::mpeg {

bool imdct_x8_available() { return SOTTO_CPU_SUPPORTS("avx"); }

} // namespace sotto::mpeg

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

#include "codecs/mpeg/layer3/imdct_kernel.h"

namespace sotto::mpeg {
namespace {

struct Lanes {
    __m256 v;
};

inline Lanes operator+(Lanes a, Lanes b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Lanes operator-(Lanes a, Lanes b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Lanes operator*(Lanes a, Lanes b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline Lanes operator*(Lanes a, float b) { return {_mm256_mul_ps(a.v, _mm256_set1_ps(b))}; }

constexpr int lines = 18;

// rows[j * lines + k] -> four-lane columns[k] lane j, k = 0..17, for four rows.
inline void load_transposed4(const float *rows, __m128 *columns) {
    const float *r0 = rows, *r1 = rows + lines, *r2 = rows + 2 * lines, *r3 = rows + 3 * lines;
    for (int k = 0; k < 16; k += 4) {
        __m128 a0 = _mm_loadu_ps(r0 + k), a1 = _mm_loadu_ps(r1 + k);
        __m128 a2 = _mm_loadu_ps(r2 + k), a3 = _mm_loadu_ps(r3 + k);
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        columns[k] = a0;
        columns[k + 1] = a1;
        columns[k + 2] = a2;
        columns[k + 3] = a3;
    }
    // Lines 16 and 17 are the upper halves of loads starting at line 14.
    const __m128 t0 = _mm_unpackhi_ps(_mm_loadu_ps(r0 + 14), _mm_loadu_ps(r1 + 14));
    const __m128 t1 = _mm_unpackhi_ps(_mm_loadu_ps(r2 + 14), _mm_loadu_ps(r3 + 14));
    columns[16] = _mm_movelh_ps(t0, t1);
    columns[17] = _mm_movehl_ps(t1, t0);
}

// Eight rows: the first four in the low halves of the lanes, the next four above them.
inline void load_transposed(const float *rows, Lanes *columns) {
    __m128 low[lines], high[lines];
    load_transposed4(rows, low);
    load_transposed4(rows + 4 * lines, high);
    for (int k = 0; k < lines; ++k) columns[k] = {_mm256_set_m128(high[k], low[k])};
}

// The four-lane windows (even, odd, even, odd subbands) serve both halves.
inline Lanes window_lanes(int block_type, int i) {
    const auto &entry = imdct_lane_windows[static_cast<std::size_t>(block_type)][static_cast<std::size_t>(i)];
    return {_mm256_broadcast_ps(reinterpret_cast<const __m128 *>(entry.data()))};
}

// The overlap is laid out as the output, subbands side by side: no transposition.
void overlap_add_x8(Layer3Channel &channel, int first_subband, const Lanes *block) {
    const auto first = static_cast<std::size_t>(first_subband);
    for (int t = 0; t < lines; ++t) {
        float *out = &channel.hybrid_out[static_cast<std::size_t>(t)][first];
        float *overlap = &channel.overlap[static_cast<std::size_t>(t)][first];
        _mm256_storeu_ps(out, (block[t] + Lanes{_mm256_loadu_ps(overlap)}).v);
        _mm256_storeu_ps(overlap, block[t + lines].v);
    }
}

} // namespace

void imdct_long_x8(Layer3Channel &channel, int32_t first_subband, int32_t block_type) {
    Lanes spectrum[lines];
    load_transposed(channel.xr.data() + lines * first_subband, spectrum);
    const auto first = static_cast<std::size_t>(first_subband);
    // As in the four-lane transform: windowed and overlapped as the outputs come.
    auto overlap_add_line = [&](int t, Lanes first_half, Lanes second_half) {
        float *out = &channel.hybrid_out[static_cast<std::size_t>(t)][first];
        float *overlap = &channel.overlap[static_cast<std::size_t>(t)][first];
        _mm256_storeu_ps(out, (first_half * window_lanes(block_type & 3, t) + Lanes{_mm256_loadu_ps(overlap)}).v);
        _mm256_storeu_ps(overlap, (second_half * window_lanes(block_type & 3, t + lines)).v);
    };
    imdct_kernel::imdct36_pairs(spectrum, [&](int n, Lanes low, Lanes high) {
        overlap_add_line(8 - n, low, high);
        overlap_add_line(9 + n, low, high);
    });
}

void imdct_short_x8(Layer3Channel &channel, int32_t first_subband) {
    Lanes spectrum[lines];
    load_transposed(channel.xr.data() + lines * first_subband, spectrum);
    Lanes block[36];
    for (Lanes &line : block) {
        line = {_mm256_setzero_ps()};
    }
    for (int w = 0; w < 3; ++w) {
        Lanes y[12];
        imdct_kernel::imdct12(spectrum + w, 3, y);
        Lanes *target = block + 6 + 6 * w;
        for (int i = 0; i < 12; ++i) {
            target[i] = target[i] + y[i] * window_lanes(2, i);
        }
    }
    overlap_add_x8(channel, first_subband, block);
}

} // namespace sotto::mpeg

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

#include "codecs/mpeg/layer3/imdct_x4.h"

namespace sotto::mpeg {

bool imdct_x8_available() { return false; }

void imdct_long_x8(Layer3Channel &channel, int32_t first_subband, int32_t block_type) {
    imdct_long_x4(channel, first_subband, block_type);
    imdct_long_x4(channel, first_subband + 4, block_type);
}

void imdct_short_x8(Layer3Channel &channel, int32_t first_subband) {
    imdct_short_x4(channel, first_subband);
    imdct_short_x4(channel, first_subband + 4);
}

} // namespace sotto::mpeg

#endif
