/*
 * Checks how a volume percentage maps to a mixer control's range and back, and how a wave output
 * finds and uses the mixer. The mapping tests call the two conversion functions directly. The
 * others set up the fake device first, then drive control() and inquire() and look at the events
 * and reports gathered by the fixture.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "wave_output_fixture.h"

namespace sotto::testing {
namespace {

using platform::PlatformResult;
using ::testing::ElementsAre;

platform::MixerControl bounds(int32_t minimum, int32_t maximum) {
    platform::MixerControl control;
    control.control_id = 3;
    control.minimum = minimum;
    control.maximum = maximum;
    // Needs maximum >= minimum, as a negative difference would wrap to a huge unsigned count.
    control.steps = static_cast<uint32_t>(maximum - minimum);
    return control;
}

TEST(MixerLevelMapping, PercentToValueAndBack) {
    struct Case {
        int32_t minimum, maximum;
        uint32_t level;
        int32_t value;
        uint32_t read_back;
    };
    // read_back is separate from level because a round trip can lose one percent: 50% of 65535 is
    // 32767.5, cut to 32767, which is 49.99% and reads as 49. In 100..200, 30% is 100 + 30 = 130
    // and comes back exactly.
    const Case cases[] = {
        {0, 65535, 50, 32767, 49}, // truncated both ways
        {0, 65535, 100, 65535, 100}, {0, 65535, 0, 0, 0}, {100, 200, 30, 130, 30}, {100, 200, 100, 200, 100},
    };
    for (const Case &c : cases) {
        const platform::MixerControl control = bounds(c.minimum, c.maximum);
        EXPECT_EQ(mixer_value_for_level(control, c.level), c.value) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(mixer_level_for_value(control, c.value), c.read_back) << c.minimum << ".." << c.maximum;
    }
}

TEST(MixerLevelMapping, SingleValueControlReadsAsFull) {
    // The range is empty here, so a plain percentage would divide by zero; the expected answer is
    // full volume.
    EXPECT_EQ(mixer_level_for_value(bounds(5, 5), 5), 100u);
    EXPECT_EQ(mixer_level_for_value(bounds(100, 200), 50), 0u); // below the range
}

TEST_F(WaveOutputTest, MixerLevelSetsAndReadsTheSpeakerControl) {
    world.default_device.mixer.volume_control.minimum = 100;
    world.default_device.mixer.volume_control.maximum = 200;
    WaveOutput &out = open_output();
    const OutputControl record{0, 0, 0, 30, 0, 0, 0};
    EXPECT_EQ(out.control(&record, CONTROL_MIXER_LEVEL), STATUS_OK);
    // open_output() cleared the events, so "mixer open" here shows that the mixer is opened by the
    // first level request and not by open().
    EXPECT_THAT(world.events, ElementsAre("mixer open", "mixer set 130"));
    OutputControl read{};
    out.inquire(&read, CONTROL_MIXER_LEVEL);
    EXPECT_EQ(read.mixer_level, 30u);

    world.default_device.mixer.read_fails = true;
    // A stale 55 tells a level reset to 0 by the failed read from one left untouched.
    read.mixer_level = 55;
    out.inquire(&read, CONTROL_MIXER_LEVEL);
    EXPECT_EQ(read.mixer_level, 0u);
}

TEST_F(WaveOutputTest, WithoutMixerTheLevelIsIgnored) {
    world.default_device.mixer.open_result = PlatformResult::not_supported;
    WaveOutput &out = open_output();
    const OutputControl record{0, 0, 0, 30, 0, 0, 0};
    out.control(&record, CONTROL_MIXER_LEVEL);
    EXPECT_THAT(reports,
                ElementsAre(Report{"cannot open mixer", std::to_string(result_code(PlatformResult::not_supported))}));
    out.control(&record, CONTROL_MIXER_LEVEL);
    EXPECT_EQ(reports.size(), 1u); // searched once per open
    OutputControl read{};
    // Unlike a failed read, which gives 0, a missing mixer must leave the caller's value as it
    // was.
    read.mixer_level = 42;
    out.inquire(&read, CONTROL_MIXER_LEVEL);
    EXPECT_EQ(read.mixer_level, 42u);
}

TEST_F(WaveOutputTest, MixerWithoutSpeakersLineReportsCapsThenFailure) {
    world.default_device.mixer.has_speakers = false;
    WaveOutput &out = open_output();
    OutputControl level{};
    out.inquire(&level, CONTROL_MIXER_LEVEL);
    ASSERT_EQ(reports.size(), 2u);
    // rfind with position 0 is a prefix test, so the caps text after it is left open.
    EXPECT_EQ(reports[0].first.rfind("mixer caps: ", 0), 0u);
    EXPECT_EQ(reports[1], (Report{"cannot open mixer", std::to_string(result_code(PlatformResult::no_such_line))}));
    EXPECT_TRUE(logged("mixer close")); // the mixer found first is closed again
}

TEST_F(WaveOutputTest, EveryOpenSearchesTheMixerAgain) {
    // make_output() is used because open_output() would clear the reports; the four counted below
    // span both rounds of open and inquire.
    WaveOutput &out = make_output();
    OutputControl level{};
    ASSERT_EQ(out.open(), STATUS_OK);
    out.inquire(&level, CONTROL_MIXER_LEVEL);
    out.close();
    ASSERT_EQ(out.open(), STATUS_OK);
    out.inquire(&level, CONTROL_MIXER_LEVEL);
    EXPECT_EQ(reports.size(), 4u);
}

} // namespace
} // namespace sotto::testing
