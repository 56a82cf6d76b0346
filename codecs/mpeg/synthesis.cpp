// One synthesis call: matrixing into the two history rings, windowing of the current
// ring, conversion to 16-bit PCM.
//
// The history of the filter bank is kept as two buffers of 17 rows by 16 columns. A call
// at ring position p stores the matrixing values V[0..16] in column p of the current
// buffer and V[32..48] in column p of the other one; the window then runs over the
// current buffer only, each output being a 16-term dot product over one of its rows.
#include "codecs/mpeg/synthesis.h"

#include <cstddef>
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/mpeg/dct32.h"
#include "codecs/mpeg/tables/synthesis_window.h"

namespace sotto::mpeg {
namespace {

constexpr int kColumns = 16;
constexpr int kRows = 17;

// For the outputs 32 - m (m = 1..15): row m holds (-1)^c * win[m][15 - c] for c = 0..15,
// twice, so that these outputs are contiguous dot products too.
constexpr std::array<float, 544> kMirroredWindow = [] {
    std::array<float, 544> table{};
    for (int row = 0; row < kRows; ++row)
        for (int c = 0; c < kColumns; ++c) {
            const float w = kSynthesisWindow[size_t(32 * row + 15 - c)];
            const float value = (c % 2 == 0) ? w : -w;
            table[size_t(32 * row + c)] = value;
            table[size_t(32 * row + 16 + c)] = value;
        }
    return table;
}();

// 16-term dot products of floats accumulated in double. The products are exact in
// double; the terms are summed in four interleaved partial sums so that the additions
// run side by side instead of in one dependent chain.
#if defined(__SSE2__)
inline void accumulate4(__m128d &low, __m128d &high, const float *window, const float *history) {
    const __m128 w = _mm_loadu_ps(window), h = _mm_loadu_ps(history);
    low = _mm_add_pd(low, _mm_mul_pd(_mm_cvtps_pd(w), _mm_cvtps_pd(h)));
    high = _mm_add_pd(high, _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(w, w)), _mm_cvtps_pd(_mm_movehl_ps(h, h))));
}

inline double horizontal_sum(__m128d low, __m128d high) {
    const __m128d sum = _mm_add_pd(low, high);
    return _mm_cvtsd_f64(_mm_add_sd(sum, _mm_unpackhi_pd(sum, sum)));
}

inline double dot16(const float *window, const float *history) {
    __m128d a = _mm_setzero_pd(), b = _mm_setzero_pd(), c = _mm_setzero_pd(), d = _mm_setzero_pd();
    accumulate4(a, b, window, history);
    accumulate4(c, d, window + 4, history + 4);
    accumulate4(a, b, window + 8, history + 8);
    accumulate4(c, d, window + 12, history + 12);
    return horizontal_sum(_mm_add_pd(a, c), _mm_add_pd(b, d));
}
#else
inline double dot16(const float *window, const float *history) {
    double partial[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < kColumns; ++k) partial[k % 4] += double(window[k]) * double(history[k]);
    return (partial[0] + partial[2]) + (partial[1] + partial[3]);
}
#endif

// Adding and removing 1.5 * 2^52 leaves a double rounded to an integer, ties to even,
// in the default rounding mode; cheaper than a call to nearbyint per sample.
inline int16_t round_to_pcm(double value) {
    constexpr double kRounder = 6755399441055744.0;
    const double clamped = std::clamp(value, -32768.0, 32767.0);
    return int16_t((clamped + kRounder) - kRounder);
}

inline int16_t truncate_to_pcm(double value) {
    return int16_t(std::clamp(value, -32768.0, 32767.0));
}

void apply_gain_row(float *row, const float *gains) {
    for (int k = 0; k < 32; ++k) row[k] *= gains[k];
}

void store_matrixing(SynthesisState &state, float *current, float *other) {
    float dct[32];
    dct32(state.input_row, dct);
    const int p = state.ring_position;
    // V[r] = dct[16 + r] for r < 16, V[16] = 0, and V[32 + r] = -dct[16 - r].
    for (int r = 0; r < 16; ++r) current[r * kColumns + p] = dct[16 + r];
    current[16 * kColumns + p] = 0.0f;
    for (int r = 0; r <= 16; ++r) other[r * kColumns + p] = -dct[16 - r];
}

// The window outputs of the current buffer that the output rate keeps: out[j] for j a
// multiple of the step, in increasing order.
void window_outputs(const float *history, int p, int step, double *out) {
    const int start = 16 - p;
    for (int j = 0; j <= 16; j += step) {
        const float *row = history + j * kColumns;
        out[j] = dot16(&kSynthesisWindow[size_t(32 * j + start)], row);
        if (j != 0 && j != 16) out[32 - j] = dot16(&kMirroredWindow[size_t(32 * j + start)], row);
    }
}

void window_full_rate(SynthesisState &state, const double *out) {
    int16_t *pcm = state.pcm_out;
    const int32_t stride = state.pcm_stride;
    for (int j = 0; j < 32; ++j, pcm += stride) *pcm = round_to_pcm(out[j]);
    state.pcm_out = pcm;
}

void window_reduced_rate(SynthesisState &state, const double *out, int step) {
    int16_t *pcm = state.pcm_out;
    const int32_t stride = state.pcm_stride;
    for (int j = 0; j < 32; j += step, pcm += stride) *pcm = truncate_to_pcm(out[j]);
    state.pcm_out = pcm;
}

int output_step(int32_t rate_shift) { return 1 << std::clamp(rate_shift, 0, 2); }

} // namespace

SynthesisState::~SynthesisState() { delete[] gain_row; }

void synthesis_reset(SynthesisState &state) {
    state.buffer_a.fill(0.0f);
    state.buffer_b.fill(0.0f);
    state.ring_position = 0;
    state.current_buffer = state.buffer_a.data();
}

void synthesize(SynthesisState &state) {
    if (state.gain_row != nullptr) apply_gain_row(state.input_row, state.gain_row);
    float *current = state.current_buffer;
    float *other = current == state.buffer_a.data() ? state.buffer_b.data() : state.buffer_a.data();
    store_matrixing(state, current, other);

    const int step = output_step(state.rate_shift);
    double out[32];
    window_outputs(current, state.ring_position, step, out);
    if (step == 1)
        window_full_rate(state, out);
    else
        window_reduced_rate(state, out, step);

    state.ring_position = (state.ring_position + kColumns - 1) % kColumns;
    state.current_buffer = other;
}

void write_silence(SynthesisState *state) {
    if (state == nullptr) return;
    const int count = 32 / output_step(state->rate_shift);
    for (int i = 0; i < count; ++i, state->pcm_out += state->pcm_stride) *state->pcm_out = 0;
}

} // namespace sotto::mpeg
