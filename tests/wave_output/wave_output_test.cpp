/*
 * Checks how device names are parsed and how a WaveOutput drives a sound device, using a simulated
 * world with its own clock. Tests script the world's answers, stalls or signals, call the output,
 * then compare the logged events, waits and played bytes. Audio goes from get_buffer through write
 * into a ring of buffers that the device returns as the clock advances. Open must precede write,
 * and close drains the queue unless the engine is interrupted. The event lists start after the
 * open where open_output made the instance, so they hold only what the test caused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modules/output/wave_output_name.h"
#include "wave_output_fixture.h"

namespace sotto::testing {
namespace {

using platform::DEFAULT_DEVICE;
using platform::PlatformResult;
using ::testing::ElementsAre;

constexpr uint32_t BLOCK = 4608; // 1152 stereo frames, 26.1 ms at 44100 Hz

// The probe is looser than the parser tested next: 0 accepts a null or empty name and names under
// "/dev/wave/", and -1 refuses the rest. "/dev/wav" fails because it stops short of that prefix.
TEST(WaveOutputName, ProbeTakesEmptyAndDeviceNames) {
    EXPECT_EQ(probe_wave_device_name(nullptr), 0);
    EXPECT_EQ(probe_wave_device_name(""), 0);
    EXPECT_EQ(probe_wave_device_name("/dev/wave/0"), 0);
    EXPECT_EQ(probe_wave_device_name("/dev/wave/x"), 0);
    EXPECT_EQ(probe_wave_device_name("wave"), -1);
    EXPECT_EQ(probe_wave_device_name("out.wav"), -1);
    EXPECT_EQ(probe_wave_device_name("/dev/wav"), -1);
}

TEST(WaveOutputName, DeviceFromName) {
    struct Case {
        const char *name;
        int32_t status;
        uint32_t device;
        const char *device_name;
    };
    // A single character after the prefix gives its code minus that of '1', so 'x' gives 120 - 49
    // = 71, and '0' stands for the default device. Longer text is kept as a device name with
    // DEFAULT_DEVICE as the id, but longer runs of digits such as "10" and "007" are refused, as
    // is nothing at all after the prefix.
    const Case cases[] = {
        {nullptr, STATUS_OK, DEFAULT_DEVICE, ""},
        {"", STATUS_OK, DEFAULT_DEVICE, ""},
        {"/dev/wave/0", STATUS_OK, DEFAULT_DEVICE, ""},
        {"/dev/wave/1", STATUS_OK, 0, ""},
        {"/dev/wave/2", STATUS_OK, 1, ""},
        {"/dev/wave/9", STATUS_OK, 8, ""},
        {"/dev/wave/x", STATUS_OK, 'x' - '1', ""}, // one character is always a number
        {"/dev/wave/hw:1,0", STATUS_OK, DEFAULT_DEVICE, "hw:1,0"},
        {"/dev/wave/plughw:CARD=PCH,DEV=0", STATUS_OK, DEFAULT_DEVICE, "plughw:CARD=PCH,DEV=0"},
        {"/dev/wave/pulse", STATUS_OK, DEFAULT_DEVICE, "pulse"},
        {"/dev/wave/file:FILE=/tmp/a b.wav", STATUS_OK, DEFAULT_DEVICE, "file:FILE=/tmp/a b.wav"},
        {"/dev/wave/10", STATUS_BAD_DEVICE, 0, ""},
        {"/dev/wave/007", STATUS_BAD_DEVICE, 0, ""},
        {"/dev/wave/", STATUS_BAD_DEVICE, 0, ""},
        {"/dev/waves/pulse", STATUS_BAD_DEVICE, 0, ""},
    };
    for (const Case &c : cases) {
        const char *label = c.name ? c.name : "(null)";
        // Filled with wrong values so that a successful call has to write both fields, including
        // an empty name. After a failure the contents are not checked.
        WaveDeviceChoice choice{12345, "stale"};
        EXPECT_EQ(wave_device_for_name(c.name, choice), c.status) << label;
        if (c.status == STATUS_OK) {
            EXPECT_EQ(choice.device_id, c.device) << label;
            EXPECT_EQ(choice.device_name, c.device_name) << label;
        }
    }
}

TEST_F(WaveOutputTest, OpenStartsTheDeviceAtCdFormatAndItsMixerWhenFirstAsked) {
    // The version word holds the major number in its high byte and the minor in its low byte, so
    // 0x0305 is reported as 3.5.
    world.default_device.mixer.caps = {1, 2, 0x0305, "Fake Mixer", 4};
    WaveOutput &out = make_output();
    ASSERT_EQ(out.open(), STATUS_OK);
    EXPECT_THAT(world.events, ElementsAre("open default 44100 2"));
    EXPECT_TRUE(reports.empty());
    OutputControl level{};
    out.inquire(&level, CONTROL_MIXER_LEVEL);
    // The second inquiry must find the mixer already open: one "mixer open" event and one pair of
    // reports for two calls.
    out.inquire(&level, CONTROL_MIXER_LEVEL);
    EXPECT_THAT(world.events, ElementsAre("open default 44100 2", "mixer open"));
    EXPECT_THAT(reports,
                ElementsAre(Report{"mixer caps: mid=1, pid=2, version=3.5, name=Fake Mixer, 4 destinations", ""},
                            Report{"mixer control: name=Speaker Volume, min=0, max=65535, steps=65535", ""}));
    EXPECT_THAT(report_sources, ElementsAre(MODULE_NUMBER, MODULE_NUMBER));
    EXPECT_EQ(out.capabilities(), 0x7FFFFFu);
    EXPECT_EQ(out.volume_word(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(out.balance(), 0.5f);

    // Preset to a value the call must overwrite, since nothing has been queued yet.
    uint32_t delay = 99;
    EXPECT_EQ(out.delay(delay), STATUS_OK);
    EXPECT_EQ(delay, 0u);
}

TEST_F(WaveOutputTest, OpenTakesBalanceFromTheDeviceVolume) {
    // Balance is the right level's share of both: 0x3000 / (0x3000 + 0x1000) = 12288 / 16384 =
    // 0.75. The reported volume follows the louder side, 12288 * 100 / 65535, which truncates to
    // 18.
    world.default_device.volume = 0x3000'1000; // right 0x3000, left 0x1000
    WaveOutput &out = make_output();
    ASSERT_EQ(out.open(), STATUS_OK);
    EXPECT_EQ(out.volume_word(), 0x30001000u);
    EXPECT_FLOAT_EQ(out.balance(), 0.75f);
    OutputControl record{};
    out.inquire(&record, CONTROL_VOLUME | CONTROL_BALANCE);
    EXPECT_EQ(record.volume, 0x3000u * 100 / 65535);
    EXPECT_EQ(record.balance, 75u);
}

TEST_F(WaveOutputTest, OpenFailuresGiveTheirStatus) {
    struct Case {
        std::vector<PlatformResult> answers;
        int32_t status;
        uint32_t busy_sleeps;
    };
    // Only already_allocated is retried, with one 20 ms sleep after each such answer. After 99 of
    // them the next try succeeds; the hundredth uses up the limit and gives STATUS_DEVICE_BUSY.
    // Another error ends the open at once, even in the middle of the retries, as the last case
    // shows.
    const Case cases[] = {
        {{PlatformResult::already_allocated, PlatformResult::already_allocated}, STATUS_OK, 2},
        {std::vector<PlatformResult>(99, PlatformResult::already_allocated), STATUS_OK, 99},
        {std::vector<PlatformResult>(100, PlatformResult::already_allocated), STATUS_DEVICE_BUSY, 100},
        {{PlatformResult::bad_device}, STATUS_BAD_DEVICE, 0},
        {{PlatformResult::no_driver}, STATUS_BAD_DEVICE, 0},
        {{PlatformResult::no_memory}, STATUS_OPEN_FAILED, 0},
        {{PlatformResult::already_allocated, PlatformResult::failed}, STATUS_OPEN_FAILED, 1},
    };
    for (const Case &c : cases) {
        // A fresh world also clears the record of sleeps, so each case counts only its own.
        world = platform::FakeSoundWorld{};
        world.default_device.open_results.assign(c.answers.begin(), c.answers.end());
        WaveOutput &out = make_output();
        EXPECT_EQ(out.open(), c.status);
        EXPECT_EQ(out.device_open(), c.status == STATUS_OK);
        EXPECT_EQ(world.slept_ms(20), 20 * c.busy_sleeps); // 2 s in all before giving up
        // The instance still has its device open in the successful cases, so it is dropped before
        // the next pass replaces the world under it.
        output.reset();
    }
}

TEST_F(WaveOutputTest, StopEndsTheWaitForABusyDevice) {
    world.default_device.open_results.assign(100, PlatformResult::already_allocated);
    // The sleeps end at 20, 40 and 60 ms, so the engine is interrupted during the third one and no
    // fourth may follow.
    world.on_sleep = [this](uint64_t now_ms) {
        if (now_ms >= 60) {
            engine_interrupt(engine);
        }
    };
    WaveOutput &out = make_output();
    EXPECT_EQ(out.open(), STATUS_DEVICE_BUSY);
    EXPECT_EQ(world.sleeps.size(), 3u);
    // The engine stays interrupted and the device still has busy answers left, so this open tries
    // and gives up without sleeping.
    EXPECT_EQ(out.open(), STATUS_DEVICE_BUSY); // no further waiting once stopped
    EXPECT_EQ(world.sleeps.size(), 3u);
}

TEST_F(WaveOutputTest, NumberedDeviceOpensThatDevice) {
    world.devices.resize(2);
    make_output(1);
    ASSERT_EQ(output->open(), STATUS_OK);
    EXPECT_EQ(world.events.front(), "open 1 44100 2");
}

TEST_F(WaveOutputTest, FortyNinthBufferWaitsForTheFirst) {
    WaveOutput &out = open_output();
    std::vector<void *> memory;
    for (uint32_t i = 0; i < WaveOutput::BUFFER_COUNT; ++i) {
        memory.push_back(out.get_buffer(BLOCK));
        ASSERT_NE(memory.back(), nullptr);
        ASSERT_EQ(out.write(memory.back(), BLOCK, 2, 2), static_cast<int32_t>(BLOCK));
    }
    EXPECT_TRUE(world.sleeps.empty());
    // The ring has wrapped: after 48 writes the next buffer is number 0, which the device still
    // holds.
    EXPECT_EQ(out.next_buffer(), 0u);

    void *again = out.get_buffer(BLOCK);
    EXPECT_EQ(again, memory[0]);
    // One wait, that ends as the device returns the eighth buffer (8 x 1152 frames at
    // 44100 Hz take 209 ms); the next seven need no wait.
    EXPECT_THAT(world.waits, ElementsAre(209));
    EXPECT_TRUE(world.sleeps.empty());
    // Eight buffers have come back and 40 remain queued, though the caller needed just one.
    // Waiting for a batch saves a wakeup on each later call.
    EXPECT_EQ(world.played.size(), 8 * BLOCK);
    EXPECT_EQ(world.playback.queue.size(), WaveOutput::BUFFER_COUNT - 8);
    // Buffers 1 to 7 came back in that same wait, so the count of waits must still be 1 after the
    // loop.
    for (uint32_t i = 1; i < 8; ++i) {
        ASSERT_EQ(out.write(again, BLOCK, 2, 2), static_cast<int32_t>(BLOCK));
        again = out.get_buffer(BLOCK);
        EXPECT_EQ(again, memory[i]);
    }
    EXPECT_EQ(world.waits.size(), 1u);
}

TEST_F(WaveOutputTest, BuffersAreReusedUntilALargerOneIsAsked) {
    WaveOutput &out = open_output();
    for (uint32_t i = 0; i < WaveOutput::BUFFER_COUNT; ++i) {
        write_block(BLOCK, 1);
    }
    const uint32_t prepares = world.prepares;
    // Waits for buffer 0 and hands out the same memory. Its size has not changed, so the write can
    // queue it without preparing it again.
    void *first = out.get_buffer(BLOCK);
    ASSERT_EQ(out.write(first, BLOCK, 2, 2), static_cast<int32_t>(BLOCK));
    EXPECT_EQ(world.prepares, prepares); // still prepared from the first round
    // Buffer 1 is too small for this request. It has to be unprepared before its memory is
    // replaced, which accounts for the single unprepare.
    EXPECT_NE(out.get_buffer(2 * BLOCK), nullptr);
    EXPECT_EQ(world.unprepares, 1u);
}

TEST_F(WaveOutputTest, WriteNeedsDataAndAnOpenDevice) {
    WaveOutput &out = make_output();
    // Buffers can be had before the device is open; it is the write that refuses.
    void *memory = out.get_buffer(BLOCK);
    EXPECT_EQ(out.write(memory, BLOCK, 2, 2), -1); // device not open
    ASSERT_EQ(out.open(), STATUS_OK);
    EXPECT_EQ(out.write(nullptr, BLOCK, 2, 2), -1);
    EXPECT_EQ(out.frames_written(), 0u);
}

TEST_F(WaveOutputTest, WrittenMemoryThatIsNotTheDeviceBufferIsCopied) {
    WaveOutput &out = open_output();
    // This memory did not come from get_buffer, so the output has to copy the bytes into a buffer
    // of its own. Close drains the queue, after which the played bytes can be compared whole.
    const std::vector<uint8_t> pcm(400, 0x5A);
    ASSERT_EQ(out.write(pcm.data(), 400, 2, 2), 400);
    out.close();
    EXPECT_EQ(world.played, pcm);
}

TEST_F(WaveOutputTest, CloseDrainsEveryQueuedBufferBeforeTheReset) {
    WaveOutput &out = open_output();
    write_block(BLOCK, 1);
    write_block(BLOCK, 2);
    write_block(100, 3); // a short last block
    // The order of the three events matters: a reset discards what is still queued, so the
    // play-out must come first or the last blocks would be lost. Each of the three buffers used is
    // then unprepared once.
    out.close();
    ASSERT_EQ(world.played.size(), 2 * BLOCK + 100);
    EXPECT_EQ(world.played.back(), 3);
    EXPECT_THAT(world.events, ElementsAre("play_out", "reset", "close"));
    EXPECT_EQ(world.unprepares, 3u);
    EXPECT_FALSE(out.device_open());
}

TEST_F(WaveOutputTest, CloseWhilePausedResumesToDrain) {
    WaveOutput &out = open_output();
    write_block(BLOCK, 1);
    // A paused device plays nothing, so a drain would make no progress. Close therefore has to
    // restart the device before it plays out.
    out.control(nullptr, CONTROL_PAUSE);
    out.close();
    EXPECT_EQ(world.played.size(), BLOCK);
    EXPECT_THAT(world.events, ElementsAre("pause", "restart", "play_out", "reset", "close"));
}

TEST_F(WaveOutputTest, UnreturnedBufferIsTakenBackByResettingTheDevice) {
    WaveOutput &out = open_output();
    for (uint32_t i = 0; i < WaveOutput::BUFFER_COUNT; ++i) {
        write_block(BLOCK, 1);
    }
    // The device now returns nothing, so the wait can end only at its time limit. The reset that
    // follows gives the buffers back, empties the queue and sets the frame count to zero.
    world.stalled = true;
    EXPECT_NE(out.get_buffer(2 * BLOCK), nullptr); // must reallocate buffer 0
    // The wait lasts as long as the queued audio (48 x 1152 frames, 1253 ms) and the
    // one-second margin, then gives up.
    EXPECT_THAT(world.waits, ElementsAre(1253 + 1000));
    EXPECT_THAT(world.events, ElementsAre("reset"));
    EXPECT_TRUE(world.playback.queue.empty());
    EXPECT_EQ(out.frames_written(), 0u);
}

TEST_F(WaveOutputTest, WaitLimitFollowsThePlaybackRate) {
    WaveOutput &out = open_output();
    // The rate is a fraction of 0x10000, so 0x8000 is half speed. The queued 1253 ms then take
    // 2506 ms, and the one-second margin is added unscaled, for 3506 ms in all.
    ASSERT_EQ(property_set_integer(engine_properties(engine), PLAYBACK_RATE_PROPERTY, 0x8000), STATUS_OK);
    for (uint32_t i = 0; i < WaveOutput::BUFFER_COUNT; ++i) {
        write_block(BLOCK, 1);
    }
    world.stalled = true;
    out.get_buffer(BLOCK);
    EXPECT_THAT(world.waits, ElementsAre(2 * 1253 + 1000)); // half speed: twice as long
}

TEST_F(WaveOutputTest, InterruptedEngineDropsTheQueueAndStopsWaiting) {
    // An interrupt while the close is draining, and one while a buffer is awaited.
    for (const bool during_close : {true, false}) {
        SCOPED_TRACE(during_close ? "during close" : "in get_buffer");
        // The engine interrupted in the first pass stays interrupted, so the second pass needs a
        // new one. The old fixture is taken down before its world is replaced, then set up again.
        TearDown();
        world = platform::FakeSoundWorld{};
        SetUp();
        WaveOutput &out = open_output();
        for (uint32_t i = 0; i < WaveOutput::BUFFER_COUNT; ++i) {
            write_block(BLOCK, 1);
        }
        // The signal wakes the wait at 10 ms and the interrupt tells the output to give up. Both
        // are needed: the next test sends a signal alone, and the wait goes on.
        world.on_wait = [this](uint64_t now_ms) {
            if (now_ms == 10) {
                engine_interrupt(engine);
                world.signal_delivered = true;
            }
        };
        if (during_close) {
            out.close();
        } else {
            out.get_buffer(BLOCK);
            // Asking again must neither block nor wait, and the write refuses the memory, so the
            // clock stays at 10 ms.
            EXPECT_EQ(out.write(out.get_buffer(BLOCK), BLOCK, 2, 2), -1); // nothing more is queued
        }
        EXPECT_EQ(world.now_ms, 10u);
        EXPECT_TRUE(world.played.empty()); // the first buffer would have ended at 27 ms
        EXPECT_TRUE(world.playback.queue.empty());
        EXPECT_TRUE(logged("reset"));
    }
}

TEST_F(WaveOutputTest, SignalThatDoesNotInterruptTheEngineKeepsTheWaitGoing) {
    WaveOutput &out = open_output();
    for (uint32_t i = 0; i < WaveOutput::BUFFER_COUNT; ++i) {
        write_block(BLOCK, 1);
    }
    // The signal cuts the first wait short at 10 ms. The second wait takes the remaining 199 ms,
    // so the buffers still come back at 209 ms, as in an undisturbed wait, and the queue is not
    // reset.
    world.on_wait = [this](uint64_t now_ms) { world.signal_delivered = now_ms == 10; };
    EXPECT_NE(out.get_buffer(BLOCK), nullptr);
    EXPECT_THAT(world.waits, ElementsAre(10, 199));
    EXPECT_FALSE(logged("reset"));
}

TEST_F(WaveOutputTest, LostDeviceIsReportedOnceAndReturnsItsBuffers) {
    WaveOutput &out = open_output();
    for (uint32_t i = 0; i < WaveOutput::BUFFER_COUNT; ++i) {
        write_block(BLOCK, 1);
    }
    world.lost = true;
    EXPECT_NE(out.get_buffer(BLOCK), nullptr); // at once: the lost device gave everything back
    EXPECT_THAT(world.waits, ElementsAre(0));
    EXPECT_EQ(out.write(out.get_buffer(BLOCK), BLOCK, 2, 2), -1);
    // Close meets the same lost device after the failed write and must not add a second report.
    out.close();
    EXPECT_THAT(reports, ElementsAre(Report{"cannot write to sound device", "the sound device was lost"}));
}

// The mask tells which of volume and balance, both in percent, the call may use; the other is
// ignored. In the expected word the right level is the high half and the left level the low half.
struct VolumeCase {
    const char *what;
    uint32_t mask;
    uint32_t volume;
    uint32_t balance;
    uint32_t word;
};

TEST_F(WaveOutputTest, VolumeAndBalanceSetTheVolumeWord) {
    // The louder side takes the full level and the other is scaled down by its distance from the
    // centre. At balance 75 the left side gets 2 * 25 % = half, so 0xFFFE on the right goes with
    // 0x7FFF on the left. With balance alone the louder level already set stays, 0xFFFF here, and
    // at 25 the right side drops to half of it, 0x7FFF. Volume 200 is limited to 0xFFFF in each
    // half, so the left level cannot spill into the right one.
    const VolumeCase cases[] = {
        {"volume 50 at centre", CONTROL_VOLUME, 50, 0, 0x7FFF7FFF},
        {"volume 100 at centre", CONTROL_VOLUME, 100, 0, 0xFFFEFFFE},
        {"volume 0", CONTROL_VOLUME, 0, 0, 0},
        {"full right", CONTROL_VOLUME | CONTROL_BALANCE, 50, 100, 0x7FFF0000},
        {"full left", CONTROL_VOLUME | CONTROL_BALANCE, 50, 0, 0x00007FFF},
        {"three quarters right", CONTROL_VOLUME | CONTROL_BALANCE, 100, 75, 0xFFFE7FFF},
        {"balance alone keeps the louder level", CONTROL_BALANCE, 0, 25, 0x7FFFFFFF},
        {"out-of-range volume stays within each half", CONTROL_VOLUME, 200, 0, 0xFFFFFFFF},
    };
    for (const VolumeCase &c : cases) {
        // Open takes its balance from the device, so without this a case such as "full right"
        // would leave the next one off centre.
        world.default_device.volume = platform::FULL_VOLUME; // the device keeps its setting
        WaveOutput &out = open_output();
        const OutputControl record{2, 44100, 2, 0, c.volume, c.balance, 0};
        EXPECT_EQ(out.control(&record, c.mask), STATUS_OK);
        EXPECT_EQ(out.volume_word(), c.word) << c.what;
        ASSERT_FALSE(world.events.empty()) << c.what;
        char expected[32];
        std::snprintf(expected, sizeof expected, "set_volume 0x%08x", c.word);
        EXPECT_EQ(world.events.back(), expected) << c.what;
        out.close();
    }
}

TEST_F(WaveOutputTest, InquireReportsVolumeAndBalanceInPercent) {
    WaveOutput &out = open_output();
    // Full right gives the word 0x7FFF0000. The volume is read from the louder side, so the silent
    // left half does not lower it, and the balance is 32767 / (32767 + 0), or 100 percent.
    const OutputControl set{0, 0, 0, 0, 50, 100, 0};
    out.control(&set, CONTROL_VOLUME | CONTROL_BALANCE);
    OutputControl record{};
    record.mixer_level = 77; // no MIXER_LEVEL bit: untouched
    EXPECT_EQ(out.inquire(&record, CONTROL_VOLUME | CONTROL_BALANCE), STATUS_OK);
    EXPECT_EQ(record.volume, 49u); // 32767 of 65535, truncated
    EXPECT_EQ(record.balance, 100u);
    EXPECT_EQ(record.mixer_level, 77u);
}

TEST_F(WaveOutputTest, MutedDeviceStaysSilentUntilUnmute) {
    WaveOutput &out = open_output();
    out.control(nullptr, CONTROL_MUTE);
    const OutputControl record{0, 0, 0, 0, 50, 0, 0};
    // While muted, a new volume changes only the word the output keeps. The device hears of it at
    // the unmute, so the log still holds just the zero written by the mute.
    out.control(&record, CONTROL_VOLUME);
    EXPECT_EQ(out.volume_word(), 0x7FFF7FFFu);
    EXPECT_THAT(world.events, ElementsAre("set_volume 0x00000000"));
    out.control(nullptr, CONTROL_UNMUTE);
    EXPECT_THAT(world.events, ElementsAre("set_volume 0x00000000", "set_volume 0x7fff7fff"));
}

TEST_F(WaveOutputTest, MutedDeviceStaysSilentAcrossAFormatChange) {
    WaveOutput &out = open_output();
    const OutputControl volume{0, 0, 0, 0, 50, 0, 0};
    out.control(&volume, CONTROL_VOLUME);
    out.control(nullptr, CONTROL_MUTE);
    const OutputControl format{2, 22050, 1, 0, 0, 0, 0};
    // The device is reopened while its own volume reads 0. Taking that value as an open normally
    // does would lose the level, so the word from before the mute must survive for the unmute to
    // restore.
    out.control(&format, CONTROL_CHANNELS | CONTROL_FORMAT);
    EXPECT_EQ(world.default_device.volume, 0u);
    out.control(nullptr, CONTROL_UNMUTE);
    EXPECT_EQ(world.default_device.volume, 0x7FFF7FFFu);
}

TEST_F(WaveOutputTest, PauseTwiceThenResumeOnceRunsTheDevice) {
    WaveOutput &out = open_output();
    out.control(nullptr, CONTROL_PAUSE);
    // Pause is a state and not a count: the second call sends nothing to the device, and one
    // resume is enough.
    out.control(nullptr, CONTROL_PAUSE);
    EXPECT_TRUE(out.paused());
    out.control(nullptr, CONTROL_RESUME);
    EXPECT_FALSE(out.paused());
    EXPECT_FALSE(world.playback.paused);
    EXPECT_THAT(world.events, ElementsAre("pause", "restart"));
    out.control(nullptr, CONTROL_RESUME); // not paused: nothing to do
    EXPECT_THAT(world.events, ElementsAre("pause", "restart"));
}

TEST_F(WaveOutputTest, PausedDeviceKeepsItsBuffers) {
    WaveOutput &out = open_output();
    write_block(BLOCK, 1);
    out.control(nullptr, CONTROL_PAUSE);
    // The block lasts 26.1 ms, so 500 ms would be ample if the device were running. After the
    // resume 30 ms are enough to play it whole.
    world.sleep(500);
    EXPECT_TRUE(world.played.empty());
    out.control(nullptr, CONTROL_RESUME);
    world.sleep(30);
    EXPECT_EQ(world.played.size(), BLOCK);
}

TEST_F(WaveOutputTest, FlushDuringPauseDropsTheAudioAndLeavesTheDeviceRunning) {
    WaveOutput &out = open_output();
    write_block(BLOCK, 1);
    write_block(BLOCK, 2);
    out.control(nullptr, CONTROL_PAUSE);
    // The reset drops both blocks before the restart, so none of the old audio is heard when the
    // device runs again. The pause ends with the flush and no resume is needed.
    out.control(nullptr, CONTROL_FLUSH);
    EXPECT_FALSE(out.paused());
    EXPECT_FALSE(world.playback.paused);
    EXPECT_TRUE(world.played.empty());
    EXPECT_TRUE(world.playback.queue.empty());
    EXPECT_EQ(out.frames_written(), 0u);
    EXPECT_EQ(world.slept_ms(100), 100u);
    EXPECT_THAT(world.events, ElementsAre("pause", "reset", "restart", "play_out"));
    write_block(BLOCK, 3); // the flushed buffers are free again
    EXPECT_EQ(out.frames_written(), BLOCK / 4);
}

TEST_F(WaveOutputTest, DelayIsTheQueuedAudioNotYetPlayed) {
    WaveOutput &out = open_output();
    write_block(4 * 4410, 1); // 4410 frames: 100 ms
    uint32_t delay = 0;
    out.delay(delay);
    EXPECT_EQ(delay, 100u);
    // Delay is what was written less what the device has played: 100 ms - 30 ms = 70 ms. Once the
    // queue has run dry it stays at 0, however much time passes.
    world.sleep(30);
    out.delay(delay);
    EXPECT_EQ(delay, 70u);
    world.sleep(200);
    out.delay(delay);
    EXPECT_EQ(delay, 0u);
}

// The device learns the name of the stream being played when a stream of another name
// begins, and a reopened device learns it again.
TEST_F(WaveOutputTest, DeviceLearnsTheNameOfEachStream) {
    // An input module that takes every name and is never started: the input channel
    // holds the name of the stream being decoded.
    InputModule names{};
    // Only the fields the engine needs to accept the module and open a stream are given useful
    // answers; read delivers no data.
    names.version = MODULE_INTERFACE_VERSION;
    names.probe = [](const char *) -> int32_t { return 0; };
    names.new_instance = [](void **instance, const char *, ModuleEntry *, Engine *) -> int32_t {
        *instance = instance;
        return STATUS_OK;
    };
    names.delete_instance = [](void *) -> int32_t { return STATUS_OK; };
    // Open, close and delete take the same single argument and have nothing to do, so one function
    // serves all three.
    names.open = names.close = names.delete_instance;
    names.read = [](void *, void *, uint32_t) -> int32_t { return 0; };
    ASSERT_EQ(register_input_module(engine, &names), 0);
    WaveOutput &out = open_output();
    ASSERT_EQ(input_open(engine, "/music/first song.mp3", -1), STATUS_OK);
    write_block(BLOCK, 1);
    // Same stream as the block before, so no new name is sent. The name passed on is the last part
    // of the path, and "-" becomes "standard input".
    write_block(BLOCK, 2);
    ASSERT_EQ(input_open(engine, "-", -1), STATUS_OK);
    write_block(BLOCK, 3);
    const OutputControl record{2, 22050, 1, 0, 0, 0, 0};
    // The new format reopens the device, which then has no name. This is why "standard input"
    // appears twice although the stream did not change.
    out.control(&record, CONTROL_CHANNELS | CONTROL_FORMAT);
    write_block(BLOCK, 4, 1);
    EXPECT_THAT(world.stream_names, ElementsAre("first song.mp3", "standard input", "standard input"));
}

TEST_F(WaveOutputTest, FormatChangeDrainsAndReopensTheDevice) {
    WaveOutput &out = open_output();
    write_block(BLOCK, 1);
    write_block(BLOCK, 2);
    // Asking for the format already in use must not touch the device, or each such request would
    // drain the queue and interrupt the sound.
    const OutputControl same{2, 44100, 2, 0, 0, 0, 0};
    out.control(&same, CONTROL_CHANNELS | CONTROL_FORMAT);
    EXPECT_TRUE(world.events.empty());

    const OutputControl record{2, 22050, 1, 0, 0, 0, 0};
    EXPECT_EQ(out.control(&record, CONTROL_BYTES_PER_SAMPLE | CONTROL_CHANNELS | CONTROL_FORMAT), STATUS_OK);
    EXPECT_EQ(world.played.size(), 2 * BLOCK);
    // The queued blocks are in the old format, so they play out before the device closes and opens
    // again at the new one. The frame count starts over with the new device.
    EXPECT_THAT(world.events, ElementsAre("play_out", "reset", "close", "open default 22050 1"));
    EXPECT_EQ(out.frames_written(), 0u);
    EXPECT_EQ(world.playback.format.sample_rate, 22050u);
    EXPECT_EQ(world.playback.format.channels, 1u);

    write_block(2 * 2205, 3, 1); // 2205 mono frames: 100 ms at 22050 Hz
    EXPECT_EQ(out.frames_written(), 2205u);
    uint32_t delay = 0;
    out.delay(delay);
    EXPECT_EQ(delay, 100u);
}

TEST_F(WaveOutputTest, FailedReopenLeavesTheDeviceClosed) {
    WaveOutput &out = open_output();
    // The device is already open here, so this answer meets the reopen that the format change
    // causes.
    world.default_device.open_results = {PlatformResult::bad_device};
    const OutputControl record{2, 22050, 1, 0, 0, 0, 0};
    // The control call reports success even when the reopen fails. A caller learns of the failure
    // from the next write, which returns -1, while the delay reads 0.
    EXPECT_EQ(out.control(&record, CONTROL_FORMAT), STATUS_OK);
    EXPECT_FALSE(out.device_open());
    void *memory = out.get_buffer(BLOCK);
    EXPECT_EQ(out.write(memory, BLOCK, 2, 1), -1);
    uint32_t delay = 5;
    out.delay(delay);
    EXPECT_EQ(delay, 0u);
}

TEST_F(WaveOutputTest, StreamEndWithoutRecordOnlyLetsTheDevicePlayOut) {
    WaveOutput &out = open_output();
    // Stream end must work without a record, so the null pointer may not be read. The port request
    // is answered with STATUS_OK too, but adds no event and leaves the mixer value as it was.
    EXPECT_EQ(out.control(nullptr, CONTROL_STREAM_END), STATUS_OK);
    const OutputControl port{0, 0, 0, 0, 0, 0, 4};
    EXPECT_EQ(out.control(&port, CONTROL_PORT), STATUS_OK);
    EXPECT_THAT(world.events, ElementsAre("play_out"));
    EXPECT_EQ(world.default_device.mixer.value, 0);
}

TEST_F(WaveOutputTest, PlaybackRateFollowsTheEnginePropertyWhileTheDeviceIsOpen) {
    PropertyList *settings = engine_properties(engine);
    WaveOutput &out = make_output();
    ASSERT_EQ(property_set_integer(settings, PLAYBACK_RATE_PROPERTY, 0x20000), STATUS_OK);
    EXPECT_TRUE(world.events.empty()); // no device yet

    ASSERT_EQ(out.open(), STATUS_OK);
    // Removes the events of the open, so the lists below hold only the rate changes.
    world.events.clear();
    property_set_integer(settings, PLAYBACK_RATE_PROPERTY, 0x20000);
    EXPECT_THAT(world.events, ElementsAre("set_rate 0x00020000"));
    // Removing the property is passed on as rate 0, while a value that is not an integer is
    // ignored.
    property_remove(settings, PLAYBACK_RATE_PROPERTY);
    EXPECT_THAT(world.events, ElementsAre("set_rate 0x00020000", "set_rate 0x00000000"));
    property_set_string(settings, PLAYBACK_RATE_PROPERTY, "fast"); // not a rate
    EXPECT_EQ(world.events.size(), 2u);

    out.close();
    world.events.clear();
    // The watcher outlives the close but must not pass a rate to a closed device.
    property_set_integer(settings, PLAYBACK_RATE_PROPERTY, 0x8000);
    EXPECT_TRUE(world.events.empty());

    output.reset(); // the watcher goes with the instance
    // The engine's properties outlive the output. This change would call into a destroyed instance
    // if the watcher had stayed registered.
    property_set_integer(settings, PLAYBACK_RATE_PROPERTY, 0x10000);
}

TEST_F(WaveOutputTest, DoubleRatePlaysBuffersInHalfTheTime) {
    WaveOutput &out = open_output();
    // 0x20000 is twice 0x10000, the normal rate, so the 100 ms of audio must be played in full
    // after 50 ms.
    property_set_integer(engine_properties(engine), PLAYBACK_RATE_PROPERTY, 0x20000);
    write_block(4 * 4410, 1); // 100 ms at normal speed
    world.sleep(50);
    EXPECT_EQ(world.played.size(), 4u * 4410);
    (void)out;
}

} // namespace
} // namespace sotto::testing
