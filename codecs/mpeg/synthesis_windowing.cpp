// The portable windowing kernel and the choice of the fastest one this processor runs.
#include "codecs/mpeg/synthesis_windowing.h"

#include <cstddef>

#include "codecs/mpeg/tables/synthesis_window_columns.h"

namespace sotto::mpeg {
namespace {

using WindowKernel = void (*)(const float *, int, WindowOutputs &);

WindowKernel fastest_kernel() {
#if defined(__x86_64__) || defined(__i386__)
    // avx2_available also checks for FMA, which the AVX2 kernel's instructions need.
    return avx2_available() ? window_history_avx2 : window_history_sse2;
#else
    return window_history_scalar;
#endif
}

} // namespace

void window_history_scalar(const float *history, int ring_position, WindowOutputs &out) {
    const SynthesisWindowColumns &w = kSynthesisWindowColumns;
    out.fill(0.0);
    for (int k = 0; k < 16; ++k) {
        const float *column = history + 17 * k;
        // Adding 16 keeps the index from going negative without a modulo: at ring position 5,
        // column 2 reads table row 13 and column 7 row 18, which stands for phase 2.
        const size_t a = size_t(16 - ring_position + k);
        for (size_t j = 0; j < 16; ++j) out[j] += w.direct[a][j] * double(column[j]);
        out[16] += w.middle[a] * double(column[16]);
        // m starts at 1 because m = 0 would write out[32], one past the end.
        for (size_t m = 1; m < 16; ++m) out[32 - m] += w.mirrored[a][m] * double(column[m]);
    }
}

void window_history(const float *history, int ring_position, WindowOutputs &out) {
    // The processor is queried on the first call only; later calls reuse the pointer.
    static const WindowKernel kernel = fastest_kernel();
    kernel(history, ring_position, out);
}

} // namespace sotto::mpeg
