// The polyphase synthesis filter bank: one call turns 32 subband samples into PCM.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "codecs/mpeg/synthesis/dct32.h"
#include "codecs/mpeg/synthesis/synthesis.h"
#include "codecs/mpeg/synthesis/synthesis_windowing.h"

namespace {

using namespace sotto::mpeg;

// Must be even, because the stereo and pair loops take rows two at a time, and at least 36,
// because BM_Dct32Columns reads that many.
constexpr int kRows = 64;

// The fixed seed gives every benchmark and every run the same rows, so their timings can be
// compared.
std::vector<std::array<float, 32>> random_rows(float amplitude) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-amplitude, amplitude);
    std::vector<std::array<float, 32>> rows(kRows);
    for (auto &row : rows)
        for (float &v : row) v = value(random);
    return rows;
}

// Two states writing interleaved stereo, as a Layer II or III frame drives them.
void run_synthesis(benchmark::State &state, int32_t rate_shift, bool with_gains) {
    std::vector<std::array<float, 32>> rows = random_rows(0.5f);
    SynthesisState left, right;
    synthesis_reset(left);
    synthesis_reset(right);
    for (SynthesisState *s : {&left, &right}) {
        s->rate_shift = rate_shift;
        if (with_gains) {
            s->gain_row = new float[32];
            for (int k = 0; k < 32; ++k) s->gain_row[k] = 1.0f;
        }
    }
    // Room for a whole pass: 32 time slots of two channels with 32 samples each need 2048 values,
    // and 4096 are there.
    std::vector<int16_t> pcm(size_t(kRows) * 64);
    for (auto _ : state) {
        // Each pass starts again at the front of pcm. The right channel begins one value later and
        // both step by 2, which interleaves them.
        left.pcm_out = pcm.data();
        right.pcm_out = pcm.data() + 1;
        left.pcm_stride = right.pcm_stride = 2;
        // Even rows feed the left channel and odd rows the right, so a pass makes 32 calls per
        // channel.
        for (int i = 0; i < kRows; i += 2) {
            left.input_row = rows[size_t(i)].data();
            right.input_row = rows[size_t(i + 1)].data();
            synthesize(left);
            synthesize(right);
        }
        benchmark::DoNotOptimize(pcm.data());
        // DoNotOptimize lets the buffer's address escape, and ClobberMemory then forces the
        // pending writes to memory. Together they keep the compiler from dropping samples nobody
        // reads.
        benchmark::ClobberMemory();
    }
    // An item is one row of one channel, 64 per pass.
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same, both channels of each time slot in one call.
void BM_SynthesizeStereo(benchmark::State &state) {
    std::vector<std::array<float, 32>> rows = random_rows(0.5f);
    SynthesisState left, right;
    synthesis_reset(left);
    synthesis_reset(right);
    std::vector<int16_t> pcm(size_t(kRows) * 64);
    for (auto _ : state) {
        left.pcm_out = pcm.data();
        right.pcm_out = pcm.data() + 1;
        left.pcm_stride = right.pcm_stride = 2;
        for (int i = 0; i < kRows; i += 2) {
            left.input_row = rows[size_t(i)].data();
            right.input_row = rows[size_t(i + 1)].data();
            synthesize_stereo(left, right);
        }
        benchmark::DoNotOptimize(pcm.data());
        benchmark::ClobberMemory();
    }
    // A stereo call takes two rows and counts as two items, so the rate compares directly with
    // BM_Synthesize, which runs on the same rows.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Synthesize(benchmark::State &state) { run_synthesis(state, 0, false); }
void BM_SynthesizeHalfRate(benchmark::State &state) { run_synthesis(state, 1, false); }
void BM_SynthesizeWithGains(benchmark::State &state) { run_synthesis(state, 0, true); }

// A single channel written contiguously.
void BM_SynthesizeMono(benchmark::State &state) {
    std::vector<std::array<float, 32>> rows = random_rows(0.5f);
    SynthesisState mono;
    synthesis_reset(mono);
    // With a stride of 1, the 64 rows of 32 samples fill these 2048 values exactly.
    std::vector<int16_t> pcm(size_t(kRows) * 32);
    for (auto _ : state) {
        mono.pcm_out = pcm.data();
        mono.pcm_stride = 1;
        for (auto &row : rows) {
            mono.input_row = row.data();
            synthesize(mono);
        }
        benchmark::DoNotOptimize(pcm.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Times the transform without windowing or history. The result of each call is marked as used
// because the next call overwrites it.
void BM_Dct32(benchmark::State &state) {
    std::vector<std::array<float, 32>> rows = random_rows(0.5f);
    std::array<float, 32> out{};
    for (auto _ : state) {
        for (auto &row : rows) {
            dct32(row.data(), out.data());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The windowing kernels alone, over every ring position.
void run_window_kernel(benchmark::State &state, void (*kernel)(const double *, int, WindowOutputs &)) {
    // Aligned to 64 bytes, the width of an AVX-512 vector. The same history serves every kernel,
    // so only the kernel differs between runs.
    alignas(64) std::array<double, kHistorySize> history{};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (double &v : history) v = value(random);
    WindowOutputs out;
    for (auto _ : state) {
        // The ring position changes how the history lines up with the window, so one pass covers
        // all 16 positions and the result is their average.
        for (int p = 0; p < 16; ++p) {
            kernel(history.data(), p, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    // An item is one kernel call for one channel.
    state.SetItemsProcessed(state.iterations() * 16);
}

void BM_WindowScalar(benchmark::State &state) { run_window_kernel(state, window_history_scalar); }
#if defined(__x86_64__)
// Needs no check of the processor, since SSE2 is part of every x86-64 processor.
void BM_WindowSse2(benchmark::State &state) { run_window_kernel(state, window_history_sse2); }
void BM_WindowAvx2(benchmark::State &state) {
    // The check is made at run time, because calling the kernel on a processor without these
    // extensions would stop the program with an illegal instruction.
    if (!avx2_available()) {
        state.SkipWithError("no AVX2 and FMA on this processor");
        return;
    }
    run_window_kernel(state, window_history_avx2);
}
void BM_WindowAvx512(benchmark::State &state) {
    if (!avx512_available()) {
        state.SkipWithError("no AVX-512 on this processor");
        return;
    }
    run_window_kernel(state, window_history_avx512);
}
// Registered inside the #if, as these functions exist only in x86-64 builds.
BENCHMARK(BM_WindowSse2);
BENCHMARK(BM_WindowAvx2);
BENCHMARK(BM_WindowAvx512);

// The pair kernels (the two channels of a stereo stream, sharing the window), to the
// rounded samples.
void run_pair_kernel(benchmark::State &state, bool available,
                     void (*kernel)(const double *, const double *, int, PcmRow &, PcmRow &)) {
    // Passing a kernel's address is harmless on any processor; only calling it needs the
    // extensions, so the check has to come before the loop.
    if (!available) {
        state.SkipWithError("the processor lacks this kernel's extensions");
        return;
    }
    alignas(64) std::array<double, kHistorySize> first{}, second{};
    std::mt19937 random(4);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (double &v : first) v = value(random);
    // Drawn from the same generator after the first channel, so the two histories differ.
    for (double &v : second) v = value(random);
    PcmRow first_samples, second_samples;
    for (auto _ : state) {
        for (int p = 0; p < 16; ++p) {
            kernel(first.data(), second.data(), p, first_samples, second_samples);
            benchmark::DoNotOptimize(first_samples.data());
            benchmark::DoNotOptimize(second_samples.data());
        }
    }
    // An item here is a pair of channels, so the rate has to be doubled to compare it with
    // run_window_kernel. The work also includes rounding, which that one leaves out.
    state.SetItemsProcessed(state.iterations() * 16);
}

void BM_WindowPairAvx2(benchmark::State &state) { run_pair_kernel(state, avx2_available(), window_pair_rounded_avx2); }
void BM_WindowPairAvx512(benchmark::State &state) {
    run_pair_kernel(state, avx512_available(), window_pair_rounded_avx512);
}
BENCHMARK(BM_WindowPairAvx2);
BENCHMARK(BM_WindowPairAvx512);
#endif
// Outside the #if because the scalar kernel is there on every platform, as the baseline for the
// others.
BENCHMARK(BM_WindowScalar);

void BM_Dct32Pair(benchmark::State &state) {
    std::vector<std::array<float, 32>> rows = random_rows(0.5f);
    std::array<float, 32> first{}, second{};
    for (auto _ : state) {
        for (int i = 0; i < kRows; i += 2) {
            dct32_pair(rows[size_t(i)].data(), rows[size_t(i + 1)].data(), first.data(), second.data());
            benchmark::DoNotOptimize(first.data());
            benchmark::DoNotOptimize(second.data());
        }
    }
    // Counts rows, not pairs, so the rate compares directly with BM_Dct32.
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The 36 transforms of one channel of a Layer II frame, from its subband columns.
void BM_Dct32Columns(benchmark::State &state) {
    constexpr int kSlots = 36;
    std::vector<std::array<float, 32>> rows = random_rows(0.5f);
    std::vector<float> columns(32 * kSlots), out(32 * kSlots);
    // Transposes the first 36 rows so that the slots of one subband lie side by side: slot 2 of
    // subband 3 goes to 3 * 36 + 2 = 110.
    for (size_t k = 0; k < 32; ++k)
        for (size_t t = 0; t < kSlots; ++t) columns[k * kSlots + t] = rows[t][k];
    for (auto _ : state) {
        dct32_columns(columns.data(), kSlots, kSlots, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // An item is one transform of 32 values, as in BM_Dct32, so the batched forms can be set
    // against single calls.
    state.SetItemsProcessed(state.iterations() * kSlots);
}

// The 18 transforms of one channel of a Layer III granule, from its rows.
void BM_Dct32Rows(benchmark::State &state) {
    constexpr int kSlots = 18;
    std::vector<std::array<float, 32>> rows = random_rows(0.5f);
    std::vector<float> out(32 * kSlots);
    for (auto _ : state) {
        // The arrays in the vector lie without gaps, so a pointer to the first row reaches all 18
        // * 32 = 576 values.
        dct32_rows(rows[0].data(), kSlots, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSlots);
}

BENCHMARK(BM_Synthesize);
BENCHMARK(BM_SynthesizeStereo);
BENCHMARK(BM_SynthesizeMono);
BENCHMARK(BM_SynthesizeHalfRate);
BENCHMARK(BM_SynthesizeWithGains);
BENCHMARK(BM_Dct32);
BENCHMARK(BM_Dct32Pair);
BENCHMARK(BM_Dct32Columns);
BENCHMARK(BM_Dct32Rows);

} // namespace
