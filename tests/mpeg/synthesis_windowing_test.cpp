/*
 * Checks the windowing kernels, which turn a history of matrixing results into 32 outputs, and the
 * store kernels that write those results into the history. The checks build on each other:
 * expected_output() spells out the window sum, the scalar kernel must equal it bit for bit, and
 * the scalar kernels then serve as the reference for the SIMD ones. Kernels whose instruction set
 * the processor lacks are passed over at run time, while the "selected" entries run on each
 * machine. Comparisons are exact throughout, so a kernel that adds its terms in another order can
 * fail even if its result is just as accurate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstring>
#include <random>

#include "codecs/mpeg/synthesis/synthesis_windowing.h"
#include "codecs/mpeg/tables/synthesis_window.h"

namespace {

using namespace sotto::mpeg;

// Float values, as the synthesis stores them, aligned as its buffers are.
struct alignas(64) History : std::array<double, kHistorySize> {};

// Values over a wide range of magnitudes and both signs, so that the order of the
// double additions shows in the last bits of the sums.
History random_history(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-30, 4);
    History history;
    // A float scaled by a power of two from 2^-30 to 2^4 stays a float, so the doubles hold only
    // values that float can represent, with magnitudes up to 16.
    for (double &v : history) v = std::ldexp(mantissa(random), exponent(random));
    return history;
}

// The history as the synthesis leaves it at ring position p: row 16 is zero in the
// columns of p's parity.
History at_position(History history, int p) {
    // For p = 3 this clears row 16 of columns 1, 3, 5 up to 15. The matrixing store writes exactly
    // that zero into row 16 of its first column.
    for (int k = p % 2; k < 16; k += 2) history[size_t(kHistoryColumnStride * k + 16)] = 0.0f;
    return history;
}

// Unlike ==, this tells 0.0 from -0.0, so a kernel that gets the sign of a zero wrong is noticed.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Output j of the windowing written out from the row-wise window table.
double expected_output(const History &x, int p, int j) {
    // A column is contiguous and columns lie kHistoryColumnStride apart, whereas the window table
    // is stored by rows of 32 entries.
    auto at = [&](int row, int column) { return double(x[size_t(kHistoryColumnStride * column + row)]); };
    auto win = [](int row, int a) { return double(kSynthesisWindow[size_t(32 * row + a)]); };
    double sum = 0.0;
    // The sum runs over the columns in storage order, not by age. Double addition is not
    // associative, so this order is part of what the bit comparison checks.
    for (int k = 0; k < 16; ++k) {
        // The window index is the column's distance from p around the ring of 16: for p = 3,
        // column 3 gives 0 and column 0 gives -3 & 15 = 13.
        const int a = (k - p) & 15;
        if (j <= 16) {
            sum += win(j, a) * at(j, k);
        } else {
            // Outputs 17 to 31 have no rows of their own. They reuse rows 15 to 1 with the window
            // reversed and alternating signs: j = 20 reads row 12, and a = 13 contributes -win(12,
            // 2).
            const int m = 32 - j;
            sum += (a % 2 == 0 ? 1.0 : -1.0) * win(m, 15 - a) * at(m, k);
        }
    }
    return sum;
}

TEST(SynthesisWindowing, ScalarKernelIsTheWindowSum) {
    // The history is used without at_position(), so row 16 is filled in all the columns and the
    // scalar kernel has to add all 16 terms for output 16 as well.
    const History history = random_history(1);
    for (int p = 0; p < 16; ++p) {
        WindowOutputs out;
        window_history_scalar(history.data(), p, out);
        for (int j = 0; j < 32; ++j)
            EXPECT_TRUE(same_bits(out[size_t(j)], expected_output(history, p, j))) << "p " << p << " output " << j;
    }
}

// Each store kernel puts V[0..16] and V[32..48] of the matrixing result into the two
// columns exactly, and touches nothing else of them.
TEST(SynthesisWindowing, MatrixingStoresWidenEveryValueInPlace) {
    struct Store {
        const char *name;
        MatrixingStore store;
        bool available;
    };
    const Store stores[] = {{"portable", store_matrixing_portable, true},
                            {"avx2", store_matrixing_avx2, avx2_available()},
                            {"selected", matrixing_store(), true}};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    for (const Store &kernel : stores) {
        if (!kernel.available) continue;
        for (int round = 0; round < 20; ++round) {
            float dct[32];
            for (float &v : dct) v = value(random);
            alignas(64) double current[kHistoryColumnStride], other[kHistoryColumnStride];
            // 7.0 marks both columns, so that the last loop can tell which rows the kernel left
            // alone.
            std::fill(std::begin(current), std::end(current), 7.0);
            std::fill(std::begin(other), std::end(other), 7.0);
            kernel.store(dct, current, other);
            // With dct[n] as the sum of cos(n * (2k + 1) * pi / 64) * s[k], V[r] is dct[16 + r].
            // V[32 + r] has n = 48 + r = 64 - (16 - r), and taking the angle from an odd multiple
            // of pi flips the sign, which gives -dct[16 - r].
            for (int r = 0; r < 16; ++r) ASSERT_EQ(current[r], double(dct[16 + r])) << kernel.name << " V[" << r << "]";
            // V[16] has no counterpart among the 32 inputs and must be written as positive zero;
            // the bit comparison rejects -0.0 and the leftover 7.0.
            ASSERT_TRUE(same_bits(current[16], 0.0)) << kernel.name;
            for (int r = 0; r <= 16; ++r)
                ASSERT_EQ(other[r], -double(dct[16 - r])) << kernel.name << " V[" << 32 + r << "]";
            // Rows from 17 on must still hold the filler in both columns: 7 + 7 = 14.
            for (int r = 17; r < kHistoryColumnStride; ++r)
                ASSERT_EQ(current[r] + other[r], 14.0) << kernel.name << " row " << r;
        }
    }
}

// Every kernel adds the same terms in the same order, so all give identical bits.
TEST(SynthesisWindowing, KernelsAgreeBitForBit) {
    struct Kernel {
        const char *name;
        void (*run)(const double *, int, WindowOutputs &);
        bool available;
    };
#if defined(__x86_64__) || defined(__i386__)
    const Kernel kernels[] = {
        {"sse2", window_history_sse2, true},
        {"avx2", window_history_avx2, avx2_available()},
        {"avx512", window_history_avx512, avx512_available()},
        {"selected", window_history, true},
    };
#else
    const Kernel kernels[] = {{"selected", window_history, true}};
#endif
    for (unsigned seed = 0; seed < 20; ++seed) {
        for (int p = 0; p < 16; ++p) {
            const History history = at_position(random_history(seed), p);
            WindowOutputs expected;
            window_history_scalar(history.data(), p, expected);
            for (const Kernel &kernel : kernels) {
                if (!kernel.available) continue;
                WindowOutputs out;
                // A value set beforehand, so that an output the kernel fails to write does not
                // pass by chance.
                out.fill(-1.0);
                kernel.run(history.data(), p, out);
                for (size_t j = 0; j < 32; ++j)
                    ASSERT_TRUE(same_bits(out[j], expected[j]))
                        << kernel.name << " seed " << seed << " p " << p << " output " << j;
            }
        }
    }
}

// Values around the rounding and clipping points: halves (ties go to even), just inside
// and outside the 16-bit range, for the rounding and the truncating kernels.
TEST(SynthesisWindowing, SampleKernelsAgreeWithTheScalarConversion) {
    using Run = void (*)(const double *, int, PcmRow &);
    struct Kernel {
        const char *name;
        Run run;
        // Each kernel carries its own reference, because rounding and truncation give different
        // samples for the same history.
        Run reference;
        bool available;
    };
    const Run rounded = window_history_rounded_scalar, truncated = window_history_truncated_scalar;
#if defined(__x86_64__) || defined(__i386__)
    const Kernel kernels[] = {
        {"rounded sse2", window_history_rounded_sse2, rounded, true},
        {"rounded avx2", window_history_rounded_avx2, rounded, avx2_available()},
        {"rounded avx512", window_history_rounded_avx512, rounded, avx512_available()},
        {"rounded selected", window_history_rounded, rounded, true},
        {"truncated sse2", window_history_truncated_sse2, truncated, true},
        {"truncated avx2", window_history_truncated_avx2, truncated, avx2_available()},
        {"truncated avx512", window_history_truncated_avx512, truncated, avx512_available()},
        {"truncated selected", window_history_truncated, truncated, true},
    };
#else
    const Kernel kernels[] = {{"rounded selected", window_history_rounded, rounded, true},
                              {"truncated selected", window_history_truncated, truncated, true}};
#endif
    for (unsigned seed = 0; seed < 40; ++seed) {
        std::mt19937 random(seed);
        History history{};
        // A single non-zero column, so that each output is one product: chosen so that
        // some land exactly on halves and some beyond the 16-bit range.
        const int column = int(random() % 16);
        for (int r = 0; r < 17; ++r) {
            // Even seeds give multiples of 1/64 up to 1000 / 64 = 15.625, fine steps for the
            // rounding cases; odd seeds give multiples of 8 up to 8000, for the large ones.
            const float scale = seed % 2 == 0 ? 1.0f / 64.0f : 8.0f;
            history[size_t(kHistoryColumnStride * column + r)] = float(int(random() % 2001) - 1000) * scale;
        }
        // The second history has all its columns filled, so the conversion is also checked on full
        // sums of 16 terms.
        const History noisy = random_history(seed + 100);
        for (const History &any : {history, noisy}) {
            for (int p = 0; p < 16; ++p) {
                // Applied per position, since the columns whose row 16 is zero change with the
                // parity of p.
                const History h = at_position(any, p);
                for (const Kernel &kernel : kernels) {
                    if (!kernel.available) continue;
                    PcmRow expected, got;
                    kernel.reference(h.data(), p, expected);
                    got.fill(0x5A5A);
                    kernel.run(h.data(), p, got);
                    ASSERT_EQ(got, expected) << kernel.name << " seed " << seed << " p " << p;
                }
            }
        }
    }
}

// The pair kernels give each history the samples it gets alone, also when they write
// them interleaved.
TEST(SynthesisWindowing, PairKernelsMatchSingleHistories) {
    using Pair = void (*)(const double *, const double *, int, PcmRow &, PcmRow &);
    struct Kernel {
        const char *name;
        Pair run;
        bool available;
    };
    struct Interleaved {
        const char *name;
        void (*run)(const double *, const double *, int, int16_t *);
        bool available;
    };
#if defined(__x86_64__) || defined(__i386__)
    const Kernel kernels[] = {{"avx2", window_pair_rounded_avx2, avx2_available()},
                              {"avx512", window_pair_rounded_avx512, avx512_available()},
                              {"selected", window_pair_rounded, true}};
    const Interleaved interleaved[] = {{"interleaved sse2", window_pair_interleaved_sse2, true},
                                       {"interleaved avx512", window_pair_interleaved_avx512, avx512_available()},
                                       {"interleaved selected", window_pair_interleaved, true}};
#else
    const Kernel kernels[] = {{"selected", window_pair_rounded, true}};
    const Interleaved interleaved[] = {{"interleaved selected", window_pair_interleaved, true}};
#endif
    for (unsigned seed = 0; seed < 20; ++seed) {
        for (int p = 0; p < 16; ++p) {
            const History first = at_position(random_history(seed), p);
            // Both histories use the same p, as the pair kernels take a single ring position for
            // the two. The seed offset keeps their contents different, so swapped or mixed
            // channels show up.
            const History second = at_position(random_history(seed + 1000), p);
            PcmRow expected_first, expected_second;
            window_history_rounded_scalar(first.data(), p, expected_first);
            window_history_rounded_scalar(second.data(), p, expected_second);
            for (const Kernel &kernel : kernels) {
                if (!kernel.available) continue;
                PcmRow got_first, got_second;
                kernel.run(first.data(), second.data(), p, got_first, got_second);
                ASSERT_EQ(got_first, expected_first) << kernel.name << " seed " << seed << " p " << p;
                ASSERT_EQ(got_second, expected_second) << kernel.name << " seed " << seed << " p " << p;
            }
            for (const Interleaved &kernel : interleaved) {
                if (!kernel.available) continue;
                // 32 samples for each history: the first one's sample j belongs at 2 * j and the
                // second one's at 2 * j + 1.
                std::array<int16_t, 64> got;
                got.fill(0x5A5A);
                kernel.run(first.data(), second.data(), p, got.data());
                for (size_t j = 0; j < 32; ++j) {
                    ASSERT_EQ(got[2 * j], expected_first[j]) << kernel.name << " seed " << seed << " p " << p;
                    ASSERT_EQ(got[2 * j + 1], expected_second[j]) << kernel.name << " seed " << seed << " p " << p;
                }
            }
        }
    }
}

} // namespace
