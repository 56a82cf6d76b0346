// Alias reduction, the per-granule transform choices, overlap handling and the silence
// path of the hybrid filter bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "codecs/mpeg/layer3/layer3_state.h"
#include "codecs/mpeg/tables/hybrid_filter_bank_tables.h"
#include "iso_filter_bank.h"

namespace sotto::mpeg {
namespace {

using testing::iso_window;
using testing::pi;

// Indices here are int so that expressions such as 18 * sb - 1 - i stay signed. The cast keeps
// sign-conversion warnings away, but a negative index would become a huge one, so callers must
// stay in range.
constexpr std::size_t at(int i) { return static_cast<std::size_t>(i); }

// The switching flag follows from the block type, so a mixed flag passed with type 0 leaves the
// flag at 0. Fields not set here stay zero from the value initialisation.
GranuleInfo granule_of(int block_type, int mixed = 0) {
    GranuleInfo granule{};
    granule.window_switching_flag = block_type != 0 ? 1 : 0;
    granule.block_type = block_type;
    granule.mixed_block_flag = mixed;
    return granule;
}

// The generator is built anew from the seed on each call, so equal seeds repeat the same values
// and a failure can be reproduced. Values lie in [-1, 1).
void fill_random(float *values, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        values[i] = value(random);
    }
}

// The overlap is indexed by time first, then subband, so one row holds 32 subbands at time t. Each
// row gets its own seed, seed + t, because a shared one would make the 18 rows identical and hide
// a mix-up of time slots.
void fill_random_overlap(Layer3Channel &channel, unsigned seed) {
    for (int t = 0; t < 18; ++t) {
        fill_random(channel.overlap[at(t)].data(), 32, seed + static_cast<unsigned>(t));
    }
}

// Compares the overlap as well as the output, since a wrong overlap would only be heard one
// granule later. Equality is exact, with no tolerance. A failed ASSERT leaves this helper but not
// the calling test.
void expect_same_output(const Layer3Channel &got, const Layer3Channel &want) {
    for (int sb = 0; sb < 32; ++sb) {
        for (int t = 0; t < 18; ++t) {
            ASSERT_EQ(got.hybrid_out[at(t)][at(sb)], want.hybrid_out[at(t)][at(sb)]) << "sb " << sb << " t " << t;
            ASSERT_EQ(got.overlap[at(t)][at(sb)], want.overlap[at(t)][at(sb)]) << "sb " << sb << " t " << t;
        }
    }
}

struct AliasCase {
    int block_type;
    int mixed;
    int last_boundary; // boundaries 1..last_boundary are reduced; 0: none
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// AliasCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const AliasCase &c, std::ostream *out) {
    *out << "block type " << c.block_type << (c.mixed ? " mixed" : "") << ", boundaries up to " << c.last_boundary;
}

class AliasReduction : public ::testing::TestWithParam<AliasCase> {};

TEST_P(AliasReduction, TouchesExactlyTheExpectedBoundaries) {
    const auto [block_type, mixed, last_boundary] = GetParam();
    Layer3Channel channel{};
    fill_random(channel.xr.data(), 576, 7);
    const auto before = channel.xr;
    alias_reduce(granule_of(block_type, mixed), channel);
    for (int line = 0; line < 576; ++line) {
        const int boundary = (line + 9) / 18; // the nearest subband boundary
        const bool near = std::abs(line - 18 * boundary + 0.5) < 8.0;
        const bool reduced = near && boundary >= 1 && boundary <= last_boundary;
        if (reduced) {
            // This relies on the random lines: a pair of zeros would come out of the butterfly
            // unchanged.
            EXPECT_NE(channel.xr[at(line)], before[at(line)]) << "line " << line;
        } else {
            EXPECT_EQ(channel.xr[at(line)], before[at(line)]) << "line " << line;
        }
    }
}

// Plain short blocks are not reduced at all. A mixed block is reduced only at boundary 1, between
// its two long subbands.
INSTANTIATE_TEST_SUITE_P(BlockTypes, AliasReduction,
                         ::testing::Values(AliasCase{0, 0, 31}, AliasCase{1, 0, 31}, AliasCase{3, 0, 31},
                                           AliasCase{2, 0, 0}, AliasCase{2, 1, 1}));

// A single line just below a boundary is rotated into the pair (cs, ca).
TEST(AliasReduction, ButterflyRotatesAcrossTheBoundary) {
    for (int i = 0; i < 8; ++i) {
        Layer3Channel channel{};
        channel.xr[at(18 * 5 - 1 - i)] = 1.0f;
        alias_reduce(granule_of(0), channel);
        EXPECT_FLOAT_EQ(channel.xr[at(18 * 5 - 1 - i)], alias_coefficients.cs[at(i)]) << i;
        EXPECT_FLOAT_EQ(channel.xr[at(18 * 5 + i)], alias_coefficients.ca[at(i)]) << i;
    }
}

// Every butterfly of every boundary, on random lines, exactly as the formula computes it
// one pair at a time.
TEST(AliasReduction, EveryBoundaryIsTheButterflyFormula) {
    Layer3Channel channel{};
    fill_random(channel.xr.data(), 576, 11);
    auto expected = channel.xr;
    for (int sb = 1; sb < 32; ++sb) {
        for (int i = 0; i < 8; ++i) {
            // Both inputs are read before either is written, as the second result needs the old a.
            const float a = expected[at(18 * sb - 1 - i)], b = expected[at(18 * sb + i)];
            expected[at(18 * sb - 1 - i)] = a * alias_coefficients.cs[at(i)] - b * alias_coefficients.ca[at(i)];
            expected[at(18 * sb + i)] = b * alias_coefficients.cs[at(i)] + a * alias_coefficients.ca[at(i)];
        }
    }
    alias_reduce(granule_of(0), channel);
    for (int line = 0; line < 576; ++line) ASSERT_EQ(channel.xr[at(line)], expected[at(line)]) << "line " << line;
}

struct BlockCase {
    int block_type;
    int mixed;
};

void PrintTo(const BlockCase &c, std::ostream *out) {
    *out << "block type " << c.block_type << (c.mixed ? " mixed" : "");
}

class SilentSubbands : public ::testing::TestWithParam<BlockCase> {};

// A spectrum ending in subband 9 with zero_subbands 22 gives what a transform of all
// subbands gives, including the release of every subband's previous overlap.
TEST_P(SilentSubbands, SkippingEqualsFullTransform) {
    const auto [block_type, mixed] = GetParam();
    const GranuleInfo granule = granule_of(block_type, mixed);
    Layer3Channel skipping{};
    fill_random(skipping.xr.data(), 18 * 10, 11);
    fill_random_overlap(skipping, 100);
    Layer3Channel full = skipping;
    skipping.zero_subbands = 22;
    full.zero_subbands = 0;
    // For long blocks the butterflies at boundary 10 carry part of subband 9 into the first eight
    // lines of subband 10, which the count of 22 had called silent. The transform must still
    // process that subband, or the outputs below would differ.
    alias_reduce(granule, skipping);
    alias_reduce(granule, full);
    ASSERT_EQ(skipping.xr, full.xr);
    hybrid_transform(granule, skipping, 0);
    hybrid_transform(granule, full, 0);
    expect_same_output(skipping, full);
}

INSTANTIATE_TEST_SUITE_P(BlockTypes, SilentSubbands,
                         ::testing::Values(BlockCase{0, 0}, BlockCase{1, 0}, BlockCase{3, 0}, BlockCase{2, 0},
                                           BlockCase{2, 1}));

struct RateCase {
    int block_type;
    int rate_shift;
};

void PrintTo(const RateCase &c, std::ostream *out) {
    *out << "block type " << c.block_type << ", rate shift " << c.rate_shift;
}

class ReducedRate : public ::testing::TestWithParam<RateCase> {};

// Only the subbands the reduced rate keeps are transformed; the others play out their
// old overlap once and are silent from then on.
TEST_P(ReducedRate, UpperSubbandsReleaseTheirOverlapThenStaySilent) {
    const auto [block_type, rate_shift] = GetParam();
    const int kept = 32 >> rate_shift;
    const GranuleInfo granule = granule_of(block_type);
    Layer3Channel reduced{};
    // The lines above the kept subbands are filled too, so the test fails if the reduced transform
    // lets them into its output.
    fill_random(reduced.xr.data(), 576, 21);
    fill_random_overlap(reduced, 200);
    Layer3Channel full = reduced;
    const auto old_overlap = reduced.overlap;

    hybrid_transform(granule, reduced, rate_shift);
    hybrid_transform(granule, full, 0);
    for (int sb = 0; sb < 32; ++sb) {
        for (int t = 0; t < 18; ++t) {
            // The old overlap is expected unchanged, even in odd subbands: the negation of odd
            // samples is already applied when the overlap is stored, so releasing it is a plain
            // copy.
            const float expected_out = sb < kept ? full.hybrid_out[at(t)][at(sb)] : old_overlap[at(t)][at(sb)];
            const float expected_overlap = sb < kept ? full.overlap[at(t)][at(sb)] : 0.0f;
            ASSERT_EQ(reduced.hybrid_out[at(t)][at(sb)], expected_out) << "sb " << sb << " t " << t;
            ASSERT_EQ(reduced.overlap[at(t)][at(sb)], expected_overlap) << "sb " << sb << " t " << t;
        }
    }

    // Fresh lines in the upper subbands must have no effect. Their overlap was cleared by the
    // first call, so there is nothing left to play out.
    fill_random(reduced.xr.data(), 576, 22);
    hybrid_transform(granule, reduced, rate_shift);
    for (int sb = kept; sb < 32; ++sb) {
        for (int t = 0; t < 18; ++t) {
            ASSERT_EQ(reduced.hybrid_out[at(t)][at(sb)], 0.0f) << "sb " << sb << " t " << t;
        }
    }
}

// A shift of 1 keeps 16 subbands and a shift of 2 keeps 8.
INSTANTIATE_TEST_SUITE_P(Rates, ReducedRate,
                         ::testing::Values(RateCase{0, 1}, RateCase{3, 1}, RateCase{0, 2}, RateCase{2, 1},
                                           RateCase{2, 2}));

// Forward MDCT of one 36-sample block with the block type's windows, scaled so that
// the hybrid filter bank's overlap-add reconstructs the input.
void analyse_block(const std::vector<double> &samples, int start, int block_type, float *lines) {
    // A long block is one transform over 36 samples giving 18 lines. The factor 2/18 belongs to
    // the scaling that makes overlap-add return the input at its own level.
    if (block_type != 2) {
        for (int k = 0; k < 18; ++k) {
            double sum = 0.0;
            for (int i = 0; i < 36; ++i) {
                sum += iso_window(block_type, i) * samples[at(start + i)] *
                       std::cos(pi * (2 * i + 19) * (2 * k + 1) / 72.0);
            }
            lines[k] = static_cast<float>(sum * 2.0 / 18.0);
        }
        return;
    }
    // The three short windows start at samples 6, 12 and 18 of the block, so samples 0..5 and
    // 30..35 are not used. Line k of window w is stored at 3k + w, the interleaved order the short
    // transform reads.
    for (int w = 0; w < 3; ++w) {
        for (int k = 0; k < 6; ++k) {
            double sum = 0.0;
            for (int i = 0; i < 12; ++i) {
                sum += iso_window(2, i) * samples[at(start + 6 + 6 * w + i)] *
                       std::cos(pi * (2 * i + 7) * (2 * k + 1) / 24.0);
            }
            lines[3 * k + w] = static_cast<float>(sum * 2.0 / 6.0);
        }
    }
}

class BlockTransitions : public ::testing::TestWithParam<int> {};

// Long, start, short, stop, long: every transition overlaps matching window halves, so
// a sine comes back whole; odd subbands return it with odd samples negated. When the
// switching granules are marked mixed, subbands 0 and 1 keep the normal long window
// all along (start and stop blocks included), the others switch.
TEST_P(BlockTransitions, SineSurvivesLongStartShortStopLong) {
    const int mixed = GetParam();
    const int types[] = {0, 1, 2, 3, 0};
    // Five blocks of 36 samples, each starting 18 after the last, end at 18 * 4 + 36 = 108 = 18 *
    // 6, so the last block just fits.
    std::vector<double> samples(18 * 6);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        samples[n] = 0.8 * std::sin(0.37 * static_cast<double>(n) + 0.2);
    }
    // An even and an odd subband on each side of the mixed-block limit of 2. All four carry the
    // same samples, so they differ only in window choice and sign.
    const int subbands[] = {0, 1, 4, 5};
    Layer3Channel channel{};
    for (int g = 0; g < 5; ++g) {
        const int granule_mixed = types[g] != 0 ? mixed : 0;
        channel.xr.fill(0.0f);
        for (int sb : subbands) {
            const int analysis_type = granule_mixed != 0 && sb < 2 ? 0 : types[g];
            analyse_block(samples, 18 * g, analysis_type, channel.xr.data() + 18 * sb);
        }
        // Alias reduction is left out because the analysis does not apply its inverse. The channel
        // is kept across the loop, since its overlap holds the second half of the previous block,
        // which completes samples 18g to 18g + 17.
        hybrid_transform(granule_of(types[g], granule_mixed), channel, 0);
        if (g == 0) {
            continue; // nothing before the first block to overlap with
        }
        for (int sb : subbands) {
            for (int t = 0; t < 18; ++t) {
                const double expected = samples[at(18 * g + t)] * (sb % 2 != 0 && t % 2 != 0 ? -1.0 : 1.0);
                EXPECT_NEAR(channel.hybrid_out[at(t)][at(sb)], expected, 1e-5)
                    << "granule " << g << " subband " << sb << " t " << t;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndMixed, BlockTransitions, ::testing::Values(0, 1));

class FrequencyInversion : public ::testing::TestWithParam<BlockCase> {};

TEST_P(FrequencyInversion, OddSubbandNegatesOddSamples) {
    const auto [block_type, mixed] = GetParam();
    Layer3Channel channel{};
    for (int k = 0; k < 18; ++k) {
        // Subbands 2 and 3 get the same lines, so the odd subband may differ from the even one
        // only by the sign of its odd samples.
        channel.xr[at(18 * 2 + k)] = 0.25f;
        channel.xr[at(18 * 3 + k)] = 0.25f;
    }
    hybrid_transform(granule_of(block_type, mixed), channel, 0);
    float loudest = 0.0f;
    for (int t = 0; t < 18; ++t) {
        const float even_out = channel.hybrid_out[at(t)][2];
        const float even_overlap = channel.overlap[at(t)][2];
        loudest = std::max({loudest, std::fabs(even_out), std::fabs(even_overlap)});
        EXPECT_EQ(channel.hybrid_out[at(t)][3], t % 2 ? -even_out : even_out) << t;
        EXPECT_EQ(channel.overlap[at(t)][3], t % 2 ? -even_overlap : even_overlap) << t;
    }
    // Without this, a transform that returned only zeros would pass the comparisons above.
    EXPECT_GT(loudest, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(BlockTypes, FrequencyInversion,
                         ::testing::Values(BlockCase{0, 0}, BlockCase{1, 0}, BlockCase{2, 0}, BlockCase{3, 0}));

class WholeGranule : public ::testing::TestWithParam<BlockCase> {};

// The granule transform runs several subbands at once; each must come out as the
// single-subband transform makes it.
TEST_P(WholeGranule, EqualsTransformOfEachSubband) {
    const auto [block_type, mixed] = GetParam();
    Layer3Channel granule_wise{};
    fill_random(granule_wise.xr.data(), 576, 41);
    fill_random_overlap(granule_wise, 500);
    Layer3Channel subband_wise = granule_wise;
    // Neither side runs alias_reduce, so the match also requires hybrid_transform to work on the
    // lines as they stand.
    hybrid_transform(granule_of(block_type), granule_wise, 0);
    for (int sb = 0; sb < 32; ++sb) {
        if (block_type == 2) {
            imdct_short(subband_wise, sb);
        } else {
            imdct_long(subband_wise, sb, block_type);
        }
    }
    expect_same_output(granule_wise, subband_wise);
}

INSTANTIATE_TEST_SUITE_P(BlockTypes, WholeGranule,
                         ::testing::Values(BlockCase{0, 0}, BlockCase{1, 0}, BlockCase{2, 0}, BlockCase{3, 0}));

// A mixed block: subbands 0 and 1 with the long normal window, the rest short.
TEST(MixedBlock, LowSubbandsUseTheLongNormalTransform) {
    Layer3Channel mixed{};
    fill_random(mixed.xr.data(), 576, 31);
    fill_random_overlap(mixed, 300);
    Layer3Channel expected = mixed;
    hybrid_transform(granule_of(2, 1), mixed, 0);
    imdct_long(expected, 0, 0);
    imdct_long(expected, 1, 0);
    for (int sb = 2; sb < 32; ++sb) {
        imdct_short(expected, sb);
    }
    expect_same_output(mixed, expected);
}

TEST(OverlapOnly, ReleasesAndClearsTheOverlap) {
    Layer3Channel channel{};
    fill_random_overlap(channel, 400);
    const auto old_overlap = channel.overlap;
    // Subband 5 is checked as well, because clearing a neighbour's overlap would go unnoticed
    // until the next granule.
    overlap_only(channel, 6);
    for (int t = 0; t < 18; ++t) {
        EXPECT_EQ(channel.hybrid_out[at(t)][6], old_overlap[at(t)][6]);
        EXPECT_EQ(channel.overlap[at(t)][6], 0.0f);
        EXPECT_EQ(channel.overlap[at(t)][5], old_overlap[at(t)][5]);
    }
}

struct SilenceCase {
    int granule_count;
    int rate_shift;
};

void PrintTo(const SilenceCase &c, std::ostream *out) {
    *out << c.granule_count << " granules, rate shift " << c.rate_shift;
}

class Silence : public ::testing::TestWithParam<SilenceCase> {
protected:
    // A non-zero fill value, so a sample written as silence can be told from one that was not
    // written.
    static constexpr int16_t untouched = 0x5555;
    // Holds 4608 samples, while the largest case writes 2 * 1152 = 2304. The rest shows any write
    // past the end.
    std::vector<int16_t> pcm = std::vector<int16_t>(4 * 2 * 18 * 32, untouched);

    // Each granule has 18 time slots of 32 >> rate_shift samples: two granules give 1152 at shift
    // 0 and 288 at shift 2.
    int samples_per_output() const { return GetParam().granule_count * 18 * (32 >> GetParam().rate_shift); }

    void expect_zeros_then_untouched(int zeros) {
        for (int i = 0; i < static_cast<int>(pcm.size()); ++i) {
            ASSERT_EQ(pcm[at(i)], i < zeros ? 0 : untouched) << "sample " << i;
        }
    }
};

TEST_P(Silence, StereoWritesEveryTimeSlotOfBothOutputs) {
    SynthesisState left;
    SynthesisState right;
    left.rate_shift = right.rate_shift = GetParam().rate_shift;
    left.pcm_out = pcm.data();
    // The outputs are interleaved: right starts one sample after left, and both step by 2. Each
    // pointer must end 2 * samples_per_output() further on, ready for the next granule.
    right.pcm_out = pcm.data() + 1;
    left.pcm_stride = right.pcm_stride = 2;
    layer3_silence(GetParam().granule_count, &left, &right);
    expect_zeros_then_untouched(2 * samples_per_output());
    EXPECT_EQ(left.pcm_out, pcm.data() + 2 * samples_per_output());
    EXPECT_EQ(right.pcm_out, pcm.data() + 1 + 2 * samples_per_output());
}

TEST_P(Silence, MixedOutputIsOneStateWrittenOnce) {
    SynthesisState mix;
    mix.rate_shift = GetParam().rate_shift;
    mix.pcm_out = pcm.data();
    // Passing the same state twice stands for one output. Writing it once per argument would
    // advance it twice and put zeros where untouched samples are expected. The stride keeps its
    // default, which has to be 1 for the zeros to be contiguous.
    layer3_silence(GetParam().granule_count, &mix, &mix);
    expect_zeros_then_untouched(samples_per_output());
}

TEST_P(Silence, SingleOutputOnEitherSide) {
    for (bool on_left : {true, false}) {
        // The first pass left zeros in the buffer, which would hide a second pass that wrote
        // nothing.
        pcm.assign(pcm.size(), untouched);
        SynthesisState only;
        only.rate_shift = GetParam().rate_shift;
        only.pcm_out = pcm.data();
        layer3_silence(GetParam().granule_count, on_left ? &only : nullptr, on_left ? nullptr : &only);
        expect_zeros_then_untouched(samples_per_output());
    }
}

INSTANTIATE_TEST_SUITE_P(GranulesAndRates, Silence,
                         ::testing::Values(SilenceCase{2, 0}, SilenceCase{1, 0}, SilenceCase{1, 1}, SilenceCase{2, 2}));

} // namespace
} // namespace sotto::mpeg
