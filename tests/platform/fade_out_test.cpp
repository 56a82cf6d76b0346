/*
 * Checks that fade_out lowers 16-bit frames in place along a straight line, and that the fade's
 * length grows with the sample rate.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/fade_out.h"

namespace sotto::platform {
namespace {

TEST(FadeOut, FallsInAStraightLineFromFullLevelToSilence) {
    std::vector<int16_t> samples = {-32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767};
    fade_out(samples.data(), 4, 2);
    // Four frames get gains of 4/4, 3/4, 2/4 and 1/4: 32767 * 3/4 = 24575.25, cut to 24575.
    EXPECT_EQ(samples, (std::vector<int16_t>{-32768, 32767, -24576, 24575, -16384, 16383, -8192, 8191}));
}

TEST(FadeOut, LengthFollowsTheRate) {
    EXPECT_EQ(fade_out_frames(48000), 240u);
    EXPECT_EQ(fade_out_frames(8000), 40u);
}

} // namespace
} // namespace sotto::platform
