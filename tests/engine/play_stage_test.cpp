// The play stage on made-up frames: ranges across block boundaries, passes, the fade
// envelope, the gain and its limits; the settings read from the engine properties and
// the ReplayGain chosen from the stream properties.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "engine/gain_factor.h"
#include "engine/play_settings.h"
#include "engine/play_stage.h"
#include "engine/replay_gain.h"

namespace sotto {
namespace {

constexpr uint32_t kRate = 1000; // a frame per millisecond keeps the counts readable
// Settings hold nanoseconds and the cases milliseconds: 10 ms becomes 10,000,000 ns, which is
// frame 10 at kRate.
constexpr uint64_t kMs = 1'000'000;

// Mono frames whose values are their indices, fed in blocks of `block` frames; the
// stage's output.
std::vector<int16_t> run_pass(PlayStage &stage, int16_t frames, int16_t block) {
    std::vector<int16_t> out;
    std::vector<int16_t> samples(static_cast<std::size_t>(frames));
    std::iota(samples.begin(), samples.end(), int16_t{0});
    for (int16_t at = 0; at < frames; at += block) {
        // The last block is cut to what is left: 200 frames in blocks of 7 end with a block of 4
        // at frame 196.
        const std::size_t n = std::min<std::size_t>(std::size_t(block), std::size_t(frames - at));
        // A true result means the stage wants no more frames, so feeding stops there as the decode
        // loop would.
        if (stage.take(std::span(samples).subspan(std::size_t(at), n), 1, out)) break;
    }
    return out;
}

// The values from `from` up to but not including `to`. Equal bounds give an empty vector, which
// stands for a range that plays nothing; `to` must not be below `from`, since the difference
// becomes an unsigned size.
std::vector<int16_t> indices(int16_t from, int16_t to) {
    std::vector<int16_t> v(std::size_t(to - from));
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST(PlayStage, RangeIsTheSameSliceWhateverTheBlocks) {
    struct Case {
        uint64_t start_ms;
        std::optional<uint64_t> length_ms;
        int16_t block;
        int16_t from, to;
    };
    // Start 10 and length 15 in blocks of 7 begin inside the second block and end inside the
    // fourth, giving frames 10 to 24. Without a length the range runs to the end of the stream,
    // and 150 plus 1000 is cut at frame 200. A start at or after the end gives nothing.
    const Case cases[] = {
        {10, 15, 7, 10, 25},    {10, 15, 1, 10, 25},       {0, 5, 100, 0, 5},  {0, {}, 9, 0, 200},
        {195, {}, 7, 195, 200}, {150, 1000, 64, 150, 200}, {200, {}, 8, 0, 0}, {500, 3, 8, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start_ms) + " block " + std::to_string(c.block));
        PlaySettings settings;
        settings.start_ns = c.start_ms * kMs;
        if (c.length_ms) settings.length_ns = *c.length_ms * kMs;
        PlayStage stage(settings);
        // The range is given in time and turned into frames with the rate, so the rate is set
        // before the first block.
        stage.set_rate(kRate);
        EXPECT_EQ(run_pass(stage, 200, c.block), indices(c.from, c.to));
    }
}

TEST(PlayStage, TimesRoundToTheNearestFrame) {
    struct Case {
        uint64_t start_ns;
        uint32_t rate;
        uint64_t frame;
    };
    // At 44100 Hz, 11,337 ns are 0.49996 frames and round to 0, while 11,338 ns are 0.500006 and
    // round to 1. In the last case nanoseconds times rate is about 1.4e25, far more than 64 bits
    // hold, so a plain 64-bit product would give a wrong frame.
    const Case cases[] = {
        {22'675, 44100, 1},
        {11'337, 44100, 0},
        {11'338, 44100, 1},
        {34'014, 44100, 2},
        {12'250'000'000, 44100, 540225},
        {90'000'000'000, 48000, 4'320'000},
        {UINT64_MAX, 768000, 14'167'099'448'608'936}, // no overflow on the way
    };
    for (const Case &c : cases) {
        PlaySettings settings;
        settings.start_ns = c.start_ns;
        PlayStage stage(settings);
        stage.set_rate(c.rate);
        EXPECT_EQ(stage.range_begin(), c.frame) << c.start_ns << " ns at " << c.rate;
    }
}

TEST(PlayStage, PassesEndAsAsked) {
    struct Case {
        int32_t passes;
        bool can_rewind;
        bool played;
        std::vector<bool> again;
    };
    // The number of passes counts the first one too, so 3 allows two more. An endless loop still
    // ends when the input cannot be rewound or when a pass played nothing; otherwise it could
    // never get any further.
    const Case cases[] = {
        {3, true, true, {true, true, false}},
        {1, true, true, {false}},
        {PLAY_LOOP_FOREVER, true, true, {true, true, true, true}},
        {PLAY_LOOP_FOREVER, false, true, {false}},
        {PLAY_LOOP_FOREVER, true, false, {false}},
    };
    for (const Case &c : cases) {
        PlaySettings settings;
        settings.passes = c.passes;
        // A start at frame 1000 is beyond the 100 frames fed, so the pass yields no output.
        if (!c.played) settings.start_ns = 1000 * kMs;
        PlayStage stage(settings);
        stage.set_rate(kRate);
        for (bool again : c.again) {
            run_pass(stage, 100, 10);
            ASSERT_EQ(stage.next_pass(c.can_rewind), again) << "passes " << c.passes;
            stage.begin_pass(0);
        }
    }
}

// Every frame of a constant signal against the envelope the fades describe.
void expect_envelope(const std::vector<int16_t> &out, std::size_t total, std::size_t fade_in, std::size_t fade_out) {
    // The size is checked first because the loop indexes out up to total.
    ASSERT_EQ(out.size(), total);
    for (std::size_t i = 0; i < total; ++i) {
        double ramp = 1.0;
        // The first frame is silent and frame fade_in is the first at full level: with 100, frame
        // 50 is 5000 and frame 100 is 10000. A fade of 0 never gets to the division.
        if (i < fade_in) ramp = double(i) / double(fade_in);
        // Counted so that the very last frame is 0: with 1000 frames and a fade of 100, frame 900
        // is 9900 and frame 999 is silent.
        const std::size_t from_end = total - 1 - i;
        if (from_end < fade_out) ramp = double(from_end) / double(fade_out);
        ASSERT_EQ(out[i], int16_t(std::round(10000 * ramp))) << "frame " << i;
    }
}

// The output of a constant signal of 10000 after fading. `passes` is the setting the stage works
// by and `pass_count` the number of passes really fed, so both have to agree for the fade-out to
// fall on the last pass.
std::vector<int16_t> faded(uint32_t fade_ms, int32_t passes, std::size_t frames, std::size_t block,
                           std::size_t pass_count) {
    PlaySettings settings;
    settings.fade_ms = fade_ms;
    settings.passes = passes;
    PlayStage stage(settings);
    stage.set_rate(kRate);
    std::vector<int16_t> out, signal(frames, 10000);
    for (std::size_t pass = 0; pass < pass_count; ++pass) {
        for (std::size_t at = 0; at < frames; at += block)
            stage.take(std::span(signal).subspan(at, std::min(block, frames - at)), 1, out);
        // The stage is asked for another pass only between passes, and each time it must agree.
        if (pass + 1 < pass_count) {
            EXPECT_TRUE(stage.next_pass(true));
            stage.begin_pass(0);
        }
    }
    // The stage holds back the latest frames because it cannot know yet whether they belong to the
    // fade-out. This last release tells it that the end has come, and the held frames come out
    // faded.
    stage.release(out, true);
    return out;
}

TEST(PlayStage, FadesRampLinearlyAndLeaveTheMiddle) {
    expect_envelope(faded(100, 1, 1000, 37, 1), 1000, 100, 100);
    // The two ramps just meet here: 100 frames up and 100 down fill all 200.
    expect_envelope(faded(100, 1, 200, 1000, 1), 200, 100, 100);
    // Where the ramps would overlap, each takes half; the fade-in the smaller one.
    expect_envelope(faded(100, 1, 150, 16, 1), 150, 75, 75);
    // Half of 151 is 75, and the odd frame goes to the fade-out.
    expect_envelope(faded(100, 1, 151, 16, 1), 151, 75, 76);
    // A single frame gets no fade-in and is the last frame of the fade-out, so it is silent.
    expect_envelope(faded(100, 1, 1, 16, 1), 1, 0, 1);
    // Passes fade as one: in on the first, out on the last.
    expect_envelope(faded(100, 3, 400, 64, 3), 1200, 100, 100);
}

TEST(PlayStage, WithoutAnEndOnlyTheFadeInIsMadeAndNothingIsHeld) {
    PlaySettings settings;
    settings.fade_ms = 100;
    // An endless loop has no last pass, so there is no fade-out to hold frames for.
    settings.passes = PLAY_LOOP_FOREVER;
    PlayStage stage(settings);
    stage.set_rate(kRate);
    std::vector<int16_t> out, signal(150, 10000);
    stage.take(signal, 1, out);
    EXPECT_FALSE(stage.holds());
    // All 150 frames are out without a release: 0 to 99 rise and 100 to 149 are at full level.
    expect_envelope(out, 150, 100, 0);
}

// A block in another format releases what is held first; every frame still comes out
// once, whatever the fade holds when the format changes.
TEST(PlayStage, EveryFrameComesOutOnceAcrossFormatChanges) {
    // Lengths below, above and far above the 100 frames of the fade, so that the stage holds
    // everything or just a part when the format changes.
    for (std::size_t before : {10u, 150u, 250u, 1000u}) {
        PlaySettings settings;
        settings.fade_ms = 100;
        PlayStage stage(settings);
        stage.set_rate(kRate);
        // The stereo block is 60 frames, or 120 samples; fed twice it makes 120 frames, just
        // longer than the fade.
        std::vector<int16_t> out, mono(before, 1000), stereo(2 * 60, 1000);
        stage.take(mono, 1, out);
        // False means that the stream goes on, so the held frames come out without ending the
        // play. All mono frames must be out before the first stereo block.
        stage.release(out, false);
        const std::size_t mono_out = out.size();
        EXPECT_EQ(mono_out, before);
        stage.take(stereo, 2, out);
        stage.take(stereo, 2, out);
        stage.release(out, true);
        EXPECT_EQ(out.size() - mono_out, stereo.size() * 2) << before;
        // The final release did fade out, since the last sample is silent.
        EXPECT_EQ(out.back(), 0) << before;
    }
}

TEST(PlayStage, GainRoundsAndSaturates) {
    struct Case {
        double gain_db;
        int16_t in, out;
    };
    // 6 dB is a factor of about 1.995, so 30000 would be 59858 and stops at 32767. At -6 dB 1001
    // becomes 501.7 and rounds to 502, and -1001 mirrors it. The gain itself is limited to -60 and
    // 20 dB: -200 dB gives the same 33 as -60, and 100 dB turns 1 into just 10.
    const Case cases[] = {
        {0, 12345, 12345}, {0, -32768, -32768}, {6, 30000, 32767}, {6, -30000, -32768},
        {-6, 1001, 502},   {-6, -1001, -502},   {20, 3277, 32767}, {-60, 32767, 33},
        {-200, 32767, 33}, {100, 1, 10},        {2.5, 1000, 1334},
    };
    for (const Case &c : cases) {
        PlaySettings settings;
        settings.gain_db = c.gain_db;
        PlayStage stage(settings);
        stage.set_rate(kRate);
        // The factor is handed over beside the setting and must count once: 1000 at 2.5 dB gives
        // 1334, where applying it twice would give 1778.
        stage.set_gain_factor(std::pow(10.0, c.gain_db / 20));
        std::vector<int16_t> out;
        const int16_t in[2] = {c.in, c.in};
        stage.take(in, 2, out);
        EXPECT_EQ(out, (std::vector<int16_t>{c.out, c.out})) << c.gain_db << " dB on " << c.in;
    }
}

TEST(GainFactor, MatchesTheMathLibrary) {
    for (double db = -400; db <= 400; db += 0.0137) {
        const double expected = std::pow(10.0, db / 20);
        // The ratio is compared rather than the difference, because the factors run from 1e-20 to
        // 1e20 and no absolute tolerance would suit both ends.
        ASSERT_NEAR(gain_factor(db) / expected, 1.0, 5e-14) << db;
    }
    EXPECT_EQ(gain_factor(0), 1.0);
    EXPECT_NEAR(gain_factor(20), 10.0, 1e-13);
    EXPECT_NEAR(gain_factor(-60), 0.001, 1e-17);
    EXPECT_EQ(gain_factor(1e9), gain_factor(400));
    // Not a number counts as the lowest gain, so a broken value leads to near silence and not to
    // noise.
    EXPECT_EQ(gain_factor(NAN), gain_factor(-400));
}

// Owns a property list for one scope and frees it even when an assertion leaves the test early. It
// must not be copied, as both copies would free the same list.
struct PropertyListHandle {
    PropertyListHandle() { property_list_new(&list); }
    ~PropertyListHandle() { property_list_free(list); }
    PropertyList *list = nullptr;
};

TEST(PlaySettings, RefusesValuesOutsideTheRules) {
    struct Case {
        const char *name;
        std::optional<int32_t> integer;
        const char *text;
        bool valid;
    };
    // Each case sets one property, either as an integer or as text, so a value of the wrong kind
    // is refused like one out of range: the gain must be text and the ReplayGain mode an integer.
    // The limits are tried on both sides, such as a fade of 10000 and 10001, and "1:60" fails
    // because 60 seconds make a new minute.
    const Case cases[] = {
        {PLAY_GAIN_PROPERTY, {}, "-6.5", true},        {PLAY_GAIN_PROPERTY, {}, "21", false},
        {PLAY_GAIN_PROPERTY, 3, nullptr, false},       {PLAY_REPLAYGAIN_PROPERTY, 2, nullptr, true},
        {PLAY_REPLAYGAIN_PROPERTY, 3, nullptr, false}, {PLAY_REPLAYGAIN_PROPERTY, {}, "track", false},
        {PLAY_START_PROPERTY, {}, "1:00:00.25", true}, {PLAY_START_PROPERTY, {}, "1:60", false},
        {PLAY_LENGTH_PROPERTY, {}, "0", false},        {PLAY_LENGTH_PROPERTY, {}, "0.5", true},
        {PLAY_LOOP_PROPERTY, -1, nullptr, true},       {PLAY_LOOP_PROPERTY, 0, nullptr, false},
        {PLAY_LOOP_PROPERTY, -2, nullptr, false},      {PLAY_FADE_PROPERTY, 0, nullptr, true},
        {PLAY_FADE_PROPERTY, 10000, nullptr, true},    {PLAY_FADE_PROPERTY, 10001, nullptr, false},
        {PLAY_FADE_PROPERTY, -5, nullptr, false},
    };
    for (const Case &c : cases) {
        PropertyListHandle properties;
        if (c.integer) property_set_integer(properties.list, c.name, *c.integer);
        if (c.text) property_set_string(properties.list, c.name, c.text);
        EXPECT_EQ(read_play_settings(properties.list).has_value(), c.valid) << c.name;
    }
    PropertyListHandle empty;
    const std::optional<PlaySettings> none = read_play_settings(empty.list);
    ASSERT_TRUE(none);
    // An empty list is valid and gives settings that ask for nothing.
    EXPECT_FALSE(none->active());
}

// A readable ReplayGain tag comes before the R128 gain, and the encoder's value is used when the
// tag cannot be read. Album mode falls back to the track's gain when there is no album gain.
TEST(ReplayGain, ComesFromTheBestSourceThereIs) {
    struct Value {
        const char *name;
        const char *text; // null: an integer
        int32_t integer = 0;
    };
    struct Case {
        const char *label;
        std::vector<Value> values;
        double track_db, album_db;
    };
    // A peak of 0.8 allows 1.94 dB before clipping, so 6 dB is cut to that, while 0.5 allows 6.02
    // dB and leaves 1 dB alone. An R128 gain counts in 1/256 dB against a reference 5 dB lower:
    // -512 is -2 dB, and 5 more make 3. The encoder's integers are tenths of a decibel, so -65 is
    // -6.5 dB.
    const Case cases[] = {
        {"nothing", {}, 0, 0},
        {"track tag", {{REPLAYGAIN_TRACK_GAIN_PROPERTY, "-6.20 dB"}}, -6.2, -6.2},
        {"both tags",
         {{REPLAYGAIN_TRACK_GAIN_PROPERTY, "-6.20 dB"}, {REPLAYGAIN_ALBUM_GAIN_PROPERTY, "+1.5 dB"}},
         -6.2,
         1.5},
        {"peak limits",
         {{REPLAYGAIN_TRACK_GAIN_PROPERTY, "6 dB"}, {REPLAYGAIN_TRACK_PEAK_PROPERTY, "0.8"}},
         -20 * std::log10(0.8),
         -20 * std::log10(0.8)},
        {"peak leaves", {{REPLAYGAIN_TRACK_GAIN_PROPERTY, "1 dB"}, {REPLAYGAIN_TRACK_PEAK_PROPERTY, "0.5"}}, 1, 1},
        {"album peak",
         {{REPLAYGAIN_ALBUM_GAIN_PROPERTY, "3 dB"},
          {REPLAYGAIN_ALBUM_PEAK_PROPERTY, "1.0"},
          {REPLAYGAIN_TRACK_GAIN_PROPERTY, "2 dB"}},
         2,
         0},
        {"r128", {{R128_TRACK_GAIN_PROPERTY, "-512"}}, 3, 3},
        {"tag before r128", {{R128_TRACK_GAIN_PROPERTY, "-512"}, {REPLAYGAIN_TRACK_GAIN_PROPERTY, "-1"}}, -1, -1},
        {"encoder",
         {{ENCODER_TRACK_GAIN_PROPERTY, nullptr, -65}, {ENCODER_ALBUM_GAIN_PROPERTY, nullptr, 12}},
         -6.5,
         1.2},
        {"unreadable tag",
         {{REPLAYGAIN_TRACK_GAIN_PROPERTY, "loud"}, {ENCODER_TRACK_GAIN_PROPERTY, nullptr, 10}},
         1,
         1},
    };
    for (const Case &c : cases) {
        PropertyListHandle properties;
        for (const Value &v : c.values) {
            if (v.text)
                property_set_string(properties.list, v.name, v.text);
            else
                property_set_integer(properties.list, v.name, v.integer);
        }
        const auto factor = [](double db) { return std::pow(10.0, db / 20); };
        EXPECT_NEAR(replay_gain_factor(properties.list, PLAY_REPLAYGAIN_TRACK), factor(c.track_db), 1e-12) << c.label;
        EXPECT_NEAR(replay_gain_factor(properties.list, PLAY_REPLAYGAIN_ALBUM), factor(c.album_db), 1e-12) << c.label;
        // With ReplayGain off the tags do not matter, and the factor is exactly 1.
        EXPECT_EQ(replay_gain_factor(properties.list, PLAY_REPLAYGAIN_NONE), 1.0) << c.label;
    }
}

} // namespace
} // namespace sotto
