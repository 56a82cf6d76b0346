/*
 * Checks that RecentFrames, reset to hold 8 stereo frames, gives back the newest frames written to
 * it. Frames carry their own numbers, so a wrong start or order shows up in the comparison. Each
 * case appends its writes in turn and then copies from a given distance before the end.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/recent_frames.h"

namespace sotto::platform {
namespace {

// Frames numbered 0, 1, 2, ... in both channels.
std::vector<int16_t> numbered(int16_t first, std::size_t frames) {
    std::vector<int16_t> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>(first + i));
        // The opposite sign tells the channels apart, so swapped channels are noticed.
        samples.push_back(static_cast<int16_t>(-(first + i)));
    }
    return samples;
}

struct Case {
    std::vector<std::size_t> writes; // frames per append, numbered on from 0
    std::size_t back;
    std::size_t frames;
    // The total written less back: 3 + 3 + 3 frames and a back of 4 start at 5.
    int16_t first_expected;
};

class RecentFramesTest : public ::testing::TestWithParam<Case> {};

TEST_P(RecentFramesTest, GivesBackTheFramesBeforeTheEnd) {
    const Case &c = GetParam();
    RecentFrames recent;
    recent.reset(8, 2);
    int16_t next = 0;
    for (std::size_t frames : c.writes) {
        const std::vector<int16_t> samples = numbered(next, frames);
        recent.append(samples.data(), frames);
        next = static_cast<int16_t>(next + frames);
    }
    // copy_back is asked only for frames still held.
    ASSERT_LE(c.back, recent.held());
    std::vector<int16_t> out(c.frames * 2);
    recent.copy_back(c.back, c.frames, out.data());
    EXPECT_EQ(out, numbered(c.first_expected, c.frames));
}

INSTANTIATE_TEST_SUITE_P(Writes, RecentFramesTest,
                         ::testing::Values(Case{{5}, 5, 3, 0},       // all it holds, from its start
                                           Case{{6, 5}, 8, 8, 3},    // wrapped around the ring
                                           Case{{3, 3, 3}, 4, 2, 5}, // across appends
                                           Case{{20}, 8, 8, 12}));   // one write longer than the ring

TEST(RecentFrames, HoldsNoMoreThanItsCapacityAndForgetsOnClear) {
    RecentFrames recent;
    recent.reset(8, 2);
    const std::vector<int16_t> samples = numbered(0, 11);
    recent.append(samples.data(), 11);
    EXPECT_EQ(recent.held(), 8u);
    recent.clear();
    EXPECT_EQ(recent.held(), 0u);
}

} // namespace
} // namespace sotto::platform
