// The fast transforms and the window tables against the defining sums.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "codecs/mpeg/layer3/layer3_state.h"
#include "codecs/mpeg/tables/hybrid_filter_bank_tables.h"
#include "iso_filter_bank.h"

namespace sotto::mpeg {
namespace {

using testing::iso_window;
using testing::iso_windowed_block;
using testing::pi;

// Each entry is the ISO window divided by twice a cosine. Entries 8 and 9 sit either side of that
// cosine's zero, so they are large and differ in sign: sin(42.5°) / (2 cos 87.5°) = 7.744 and
// sin(47.5°) / (2 cos 92.5°) = -8.451. Their tolerance is wider because float steps grow with the
// value.
TEST(HybridFilterBankTables, SpotValues) {
    EXPECT_NEAR(imdct_windows[0][0], 0.0322824, 1e-7);
    EXPECT_NEAR(imdct_windows[0][8], 7.744151, 1e-5);
    EXPECT_NEAR(imdct_windows[0][9], -8.451257, 1e-5);
    EXPECT_FLOAT_EQ(alias_coefficients.cs[0], 0.85749292f);
    EXPECT_FLOAT_EQ(alias_coefficients.ca[0], -0.51449573f);
}

TEST(HybridFilterBankTables, AliasCoefficientsFollowTheirDefinition) {
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        const double root = std::sqrt(1.0 + c[i] * c[i]);
        // Exact equality holds only if the table is also worked out in double and rounded to float
        // once. For c = -0.6 the root is sqrt(1.36), giving 0.857493 and -0.514496.
        EXPECT_EQ(alias_coefficients.cs[static_cast<std::size_t>(i)], static_cast<float>(1.0 / root)) << i;
        EXPECT_EQ(alias_coefficients.ca[static_cast<std::size_t>(i)], static_cast<float>(c[i] / root)) << i;
    }
}

// Every entry times the transform's output scaling gives the ISO window; the odd-subband
// copy differs only by the sign of odd entries.
TEST(HybridFilterBankTables, WindowsUndoTheTransformScaling) {
    for (int type = 0; type < 4; ++type) {
        // Short windows fill 12 of the 36 entries. The scaling never reaches zero, as its
        // numerator is odd, so an expected 0 for entries 12 to 35 really forces those entries to
        // zero.
        const int length = type == 2 ? 12 : 36;
        for (int i = 0; i < 36; ++i) {
            const auto &even = imdct_windows[static_cast<std::size_t>(type)];
            const auto &odd = imdct_windows[static_cast<std::size_t>(type + odd_subband_window_offset)];
            const double scaling =
                type == 2 ? 2.0 * std::cos(pi * (2 * i + 7) / 24.0) : 2.0 * std::cos(pi * (2 * i + 19) / 72.0);
            const double expected = i < length ? iso_window(type, i) : 0.0;
            EXPECT_NEAR(even[static_cast<std::size_t>(i)] * scaling, expected, 2e-7) << type << " " << i;
            EXPECT_EQ(odd[static_cast<std::size_t>(i)],
                      i % 2 ? -even[static_cast<std::size_t>(i)] : even[static_cast<std::size_t>(i)])
                << type << " " << i;
        }
    }
}

struct TransformCase {
    int block_type;
    int subband;
    float magnitude;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TransformCase.
void PrintTo(const TransformCase &c, std::ostream *out) {
    *out << "block type " << c.block_type << ", subband " << c.subband << ", magnitude " << c.magnitude;
}

class FastTransform : public ::testing::TestWithParam<TransformCase> {};

// With an empty overlap, the output row and the new overlap are the windowed block:
// it must match the direct sums to within a few float rounding steps of the largest
// value the sums can reach.
TEST_P(FastTransform, MatchesDirectFormula) {
    const auto [block_type, subband, magnitude] = GetParam();
    // A seed fixed by the case keeps failures repeatable: block type 1 in subband 7 seeds with
    // 1341.
    std::mt19937 random(1234u + static_cast<unsigned>(block_type * 100 + subband));
    std::uniform_real_distribution<float> value(-magnitude, magnitude);
    const float ulp = std::ldexp(1.0f, -23);
    double worst = 0.0;
    for (int trial = 0; trial < 200; ++trial) {
        // A fresh zeroed channel each trial keeps the previous block's second half out of this
        // output.
        Layer3Channel channel{};
        float *lines = channel.xr.data() + 18 * subband;
        double bound = 0.0;
        for (int k = 0; k < 18; ++k) {
            lines[k] = value(random);
            // No cosine or window factor exceeds 1, so the sum of magnitudes limits every output.
            // Dividing by it makes one error limit fit all magnitudes.
            bound += std::fabs(lines[k]);
        }
        const auto expected = iso_windowed_block(lines, block_type);
        if (block_type == 2) {
            imdct_short(channel, subband);
        } else {
            imdct_long(channel, subband, block_type);
        }
        // The reference leaves out frequency inversion, so odd samples of odd subbands are negated
        // here. Index i - 18 has the parity of i, so the rule also holds for the overlap half.
        const double sign = subband % 2 ? -1.0 : 1.0;
        for (int i = 0; i < 36; ++i) {
            const float got =
                i < 18 ? channel.hybrid_out[static_cast<std::size_t>(i)][static_cast<std::size_t>(subband)]
                       : channel.overlap[static_cast<std::size_t>(i - 18)][static_cast<std::size_t>(subband)];
            const double want = expected[static_cast<std::size_t>(i)] * (i % 2 ? sign : 1.0);
            worst = std::max(worst, std::fabs(got - want) / (bound * ulp));
        }
    }
    EXPECT_LT(worst, 12.0) << "largest error in float steps of the input sum";
}

// Each block type runs in one even and one odd subband, covering both window copies.
INSTANTIATE_TEST_SUITE_P(AllBlockTypes, FastTransform,
                         ::testing::Values(TransformCase{0, 0, 1.0f}, TransformCase{0, 5, 30000.0f},
                                           TransformCase{1, 2, 1.0f}, TransformCase{1, 7, 1.0e-3f},
                                           TransformCase{3, 4, 1.0f}, TransformCase{3, 31, 100.0f},
                                           TransformCase{2, 0, 1.0f}, TransformCase{2, 13, 5000.0f}));

} // namespace
} // namespace sotto::mpeg
