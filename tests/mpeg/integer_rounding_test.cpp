// The codecs' rounding without the math library against the math library's own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "codecs/integer_rounding.h"

namespace sotto {
namespace {

// Halves, values next to halves and to the clipping limits, and the range ends.
constexpr double kCases[] = {0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             1.5,
                             -1.5,
                             2.5,
                             -2.5,
                             0.49999999999999994,
                             -0.49999999999999994,
                             0.5000000000000001,
                             32766.5,
                             32767.5,
                             -32768.5,
                             -32767.5,
                             32767.49999,
                             1e15 + 0.5,
                             -1e15 - 0.5,
                             4503599627370495.5,
                             123.25,
                             -123.75};

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 1.5 also gives 2.
// 0.49999999999999994 must give 0; adding 0.5 and truncating would make it 1.
TEST(IntegerRounding, DoublesRoundAsNearbyint) {
    for (const double x : kCases) EXPECT_EQ(round_to_integer(x), std::nearbyint(x)) << x;
}

TEST(IntegerRounding, FloatsRoundAsNearbyintfAndHugeOnesStayHuge) {
    for (const double c : kCases) {
        const float x = float(c);
        // From 2^23 on a float has no fraction bits left, so the large cases are left to the loop
        // below.
        if (std::fabs(x) < 0x1p23f) {
            EXPECT_EQ(round_to_integer(x), std::nearbyint(x)) << x;
        }
    }
    // Exact results are not required here, only that the value stays beyond 2^23 with its sign,
    // infinity included.
    for (const float huge : {0x1p23f, 3e38f, std::numeric_limits<float>::infinity()}) {
        EXPECT_GE(round_to_integer(huge), 0x1p23f) << huge;
        EXPECT_LE(round_to_integer(-huge), -0x1p23f) << huge;
    }
}

TEST(IntegerRounding, HalvesAwayFromZeroAsLround) {
    for (const double x : kCases) {
        // Keeps the result within a 32-bit long, which lround returns on some platforms.
        if (std::fabs(x) < 0x1p31) {
            // Ties differ from the tests above: 2.5 gives 3 and -2.5 gives -3.
            EXPECT_EQ(round_half_away(x), std::lround(x)) << x;
        }
    }
}

} // namespace
} // namespace sotto
