// The play control options through the player on every format it decodes: WAVE, FLAC,
// MP3 (lame, gapless), Vorbis and Opus, each made from one stereo tone. Every output is
// held against the same stream decoded with no option at all.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/library_codecs/encoded_streams.h"
#include "tests/player/player_process.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kSeconds = 1.0;

struct Format {
    const char *file;
    // Turns the seconds of an option into frames. Opus gives 48000 although the tone's other
    // encodings give 44100, so 0.1 s is 4800 frames there and 4410 elsewhere.
    uint32_t rate;   // of the decoded output
    bool exact_seek; // a seek to a frame gives what decoding up to it gives
};

// libopusfile's seek lands on the frame, but its decoder state there only comes close
// to that of a decode from the start (about 26 dB in the first 50 ms, 74 dB after
// 200 ms on this tone).
const Format kFormats[] = {
    {"tone.wav", 44100, true}, {"tone.flac", 44100, true},  {"tone.mp3", 44100, true},
    {"tone.ogg", 44100, true}, {"tone.opus", 48000, false},
};

// Signal-to-noise ratio in dB of `out` against `reference`; infinite when they are equal.
double snr_db(const std::vector<int16_t> &out, const std::vector<int16_t> &reference) {
    // Samples past the end of the shorter vector do not count, so a caller has to compare the
    // lengths itself. The sums are kept as double because the squares of a second of audio would
    // overflow an int.
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < std::min(out.size(), reference.size()); ++i) {
        signal += double(reference[i]) * reference[i];
        noise += double(out[i] - reference[i]) * (out[i] - reference[i]);
    }
    return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

// Equal where the format's seek is exact, close where it is not; the same length
// either way.
void expect_same_audio(const Format &format, const std::vector<int16_t> &out, const std::vector<int16_t> &expected) {
    // A failed ASSERT leaves only this helper, not the test that called it. It keeps the
    // comparison below from judging streams of unequal length by their common part.
    ASSERT_EQ(out.size(), expected.size());
    // 20 dB means that the noise has at most a hundredth of the signal's power, which leaves a
    // margin under the 26 dB measured just after a seek.
    if (format.exact_seek)
        EXPECT_TRUE(out == expected);
    else
        EXPECT_GT(snr_db(out, expected), 20.0);
}

// The raw output is taken in the byte order of the host, and an odd last byte is dropped. The copy
// is skipped for an empty vector, whose data pointer may be null.
std::vector<int16_t> samples_of(const std::vector<uint8_t> &bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<int16_t> repeated(const std::vector<int16_t> &part, int times) {
    std::vector<int16_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Frames [from, from + count) of stereo samples, as far as there are any.
std::vector<int16_t> slice(const std::vector<int16_t> &samples, std::size_t from, std::size_t count) {
    // From here on `from` counts samples, not frames: frames [10, 15) are samples 20 to 30. Both
    // ends are clamped, so a start past the end gives an empty slice. Callers pass SIZE_MAX / 4
    // for "to the end", which can still be doubled and added to without overflow.
    from = std::min(from * 2, samples.size());
    return {samples.begin() + long(from), samples.begin() + long(std::min(samples.size(), from + count * 2))};
}

// The clamp has to come before the cast, because converting a double that does not fit in int16_t
// is undefined. 20000 scaled by 2 becomes 32767.
int16_t scaled(int16_t x, double factor) {
    return static_cast<int16_t>(std::clamp(std::round(x * factor), -32768.0, 32767.0));
}

// The largest difference to `reference` scaled frame by frame by `factor_of(frame)`.
int worst_difference(const std::vector<int16_t> &out, const std::vector<int16_t> &reference,
                     const std::function<double(std::size_t)> &factor_of) {
    // Two 16-bit samples differ by at most 65535, so this value exceeds any real difference and
    // fails every tolerance when the lengths are not equal.
    if (out.size() != reference.size()) return 1 << 20;
    int worst = 0;
    // Dividing the sample index by two gives the frame, so both channels of a frame get the same
    // factor.
    for (std::size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(out[i] - scaled(reference[i], factor_of(i / 2))));
    return worst;
}

// Decibels as an amplitude ratio, not a power ratio: 20 dB is a factor of 10 and -6 dB about
// 0.501.
double db(double decibels) { return std::pow(10.0, decibels / 20.0); }

// The encoded tones are made once and shared by the tests through static members. Each run writes
// its output under the same name in the same directory, so the tests must not run in parallel
// within one process.
class PlayControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The encoders start only if all the programs were found, since the && stops at the first
        // failure.
        dir_ = new TempDir;
        made_ = have_programs({"sox", "lame", "flac", "oggenc", "opusenc", "metaflac", "vorbiscomment"}) &&
                make_tone_in_every_format(*dir_, kSeconds);
    }
    static void TearDownTestSuite() {
        // The pointer is cleared so that a repeated run of the suite starts from a fresh directory
        // and not from a dangling one.
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!made_) GTEST_SKIP() << "sox, lame, flac, oggenc, opusenc, metaflac or vorbiscomment is missing";
    }

    struct Played {
        int exit_code;
        // Tells a missing file from an empty one; `samples` is empty for both. A start past the
        // end makes an empty file, while a bad option makes none.
        bool output_made;
        std::vector<int16_t> samples;
    };

    static Played play(std::vector<std::string> arguments) {
        std::error_code ignored;
        // Without this a run that writes nothing would be judged by the samples of the run before
        // it.
        fs::remove(dir_->file("out.raw"), ignored);
        PlayerRun run;
        // The output option goes first so that an -output= among the arguments, coming later,
        // takes its place. out.raw is then not made and the returned samples are empty.
        run.arguments = {"-output=raw:out.raw"};
        run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
        run.working_directory = dir_->path().string();
        // The player keeps its marker file in the temporary directory, so this puts it beside the
        // streams, away from the system's own.
        run.tmpdir = dir_->path().string();
        const PlayerResult result = run_player(run);
        const bool made = fs::exists(dir_->file("out.raw"));
        return {result.exit_code, made, made ? samples_of(read_file(dir_->file("out.raw"))) : std::vector<int16_t>{}};
    }

    // The decode with no control option, in the same raw form as the outputs compared with it.
    static std::vector<int16_t> reference(const Format &format) { return play({format.file}).samples; }

    static TempDir *dir_;
    static bool made_;
};

TempDir *PlayControls::dir_ = nullptr;
bool PlayControls::made_ = false;

// A gain of 0 dB has to leave each sample as it is. The other gains may be off by one step, which
// allows for a rounding that differs from that of `scaled`.
TEST_F(PlayControls, GainIsExactAndSaturates) {
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::vector<int16_t> full = reference(format);
        ASSERT_FALSE(full.empty());
        EXPECT_EQ(play({"-gain=0", format.file}).samples, full);
        for (const char *gain : {"-6.5", "+3", "-60", "20"}) {
            const std::vector<int16_t> out = play({std::string("-gain=") + gain, format.file}).samples;
            EXPECT_LE(worst_difference(out, full, [&](std::size_t) { return db(std::atof(gain)); }), 1) << gain;
        }
        // The tone peaks at half of full scale: +20 dB saturates it, never wraps.
        const std::vector<int16_t> loud = play({"-gain=20", format.file}).samples;
        // At ten times its size the peak of about 16384 becomes 163840, whose low 16 bits would
        // read as -32768. Reaching both limits shows that each sign saturates on its own side.
        EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
        EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -32768);
    }
}

TEST_F(PlayControls, RangeIsTheSameSliceAsTheWholeDecode) {
    struct Range {
        std::vector<std::string> options;
        // A length of 0 also stands for a requested length that runs past the end, as with one
        // minute from 0.999 s.
        double start, length; // seconds; length 0: to the end
    };
    const Range ranges[] = {
        {{"-start=0.25", "-length=0.5"}, 0.25, 0.5},
        {{"-start=0:00.123456789"}, 0.123456789, 0},
        {{"-length=0.3"}, 0, 0.3},
        {{"-start=0.999", "-length=1:00"}, 0.999, 0},
    };
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::vector<int16_t> full = reference(format);
        for (const Range &range : ranges) {
            std::vector<std::string> arguments = range.options;
            arguments.push_back(format.file);
            const Played out = play(arguments);
            EXPECT_EQ(out.exit_code, 0);
            // The player is expected to round a time to the nearest frame, not down. 0.123456789 s
            // is 5444.44 frames at 44100 Hz, so 5444, but 5925.93 at 48000 Hz, so 5926.
            const std::size_t from = std::size_t(std::llround(range.start * format.rate));
            const std::size_t count =
                range.length > 0 ? std::size_t(std::llround(range.length * format.rate)) : SIZE_MAX / 4;
            SCOPED_TRACE(range.options[0]);
            expect_same_audio(format, out.samples, slice(full, from, count));
        }
        // A start past the end is no error: the run succeeds and plays nothing.
        const Played past = play({"-start=5", format.file});
        EXPECT_EQ(past.exit_code, 0);
        EXPECT_TRUE(past.samples.empty());
    }
}

// The MPEG codec's seek to a frame passes over the frames well before it and decodes a
// few before it again: the slice is the whole decode's, bit for bit, at every layer,
// rate and bit rate, bit reservoir and all. Mixed to one channel, so that streams that
// change their mode have one frame size.
TEST_F(PlayControls, MpegRangesAreExactOnTheConformanceStreams) {
    const fs::path conformance = SOTTO_CONFORMANCE_DIR;
    if (!fs::is_directory(conformance)) GTEST_SKIP() << "no conformance streams at " << conformance;
    // Counts the comparisons made, so that a directory with no usable stream cannot let the test
    // pass without testing anything.
    int checked = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(conformance)) {
        if (entry.path().extension() != ".bit") continue;
        const std::string stream = entry.path().string();
        SCOPED_TRACE(stream);
        // This -output= replaces the one `play` puts first. A WAVE file is wanted here because its
        // header tells the stream's sample rate, which raw output does not hold.
        const Played full = play({"-mono=mix", "-output=wav:full.wav", stream});
        const std::vector<uint8_t> wave = read_file(dir_->file("full.wav"));
        // With a 44-byte header, a file this short holds fewer than 20 bytes of samples, too few
        // to cut ranges from.
        if (wave.size() < 64) continue;
        const std::vector<int16_t> decoded = wave_samples(dir_->file("full.wav"));
        uint32_t rate = 0;
        // Walks the chunks from behind the 12-byte RIFF header. Each step passes an 8-byte chunk
        // header and the body, whose size is little-endian. The bound keeps the reads below inside
        // the file, since the rate ends 16 bytes into the chunk.
        for (std::size_t at = 12; at + 16 <= wave.size(); at += 8 + (wave[at + 4] | wave[at + 5] << 8)) {
            if (std::memcmp(wave.data() + at, "fmt ", 4) == 0) {
                // The rate follows the chunk header, the format code and the channel count: 8 + 2
                // + 2 = 12 bytes in.
                std::memcpy(&rate, wave.data() + at + 12, 4);
                break;
            }
        }
        ASSERT_NE(rate, 0u);
        // One start near the beginning, one inside the stream and one near the end, where half a
        // second may run past the last sample.
        for (double share : {0.013, 0.37, 0.81}) {
            const std::size_t from = std::size_t(share * double(decoded.size()));
            char start[32];
            // The time is built with integers and cut to microseconds. Frame 50000 at 44100 Hz is
            // one second and 5900 frames, and 5900 * 1000000 / 44100 is 133786, so the option
            // reads -start=1.133786.
            std::snprintf(start, sizeof start, "-start=%zu.%06zu", from / rate, (from % rate) * 1000000 / rate);
            // The expected first frame comes from the printed time, which is all the player gets,
            // and not from `from`. For 1.133786 s it is 49999.96 frames, rounded to 50000.
            const std::size_t first =
                std::size_t(std::llround((double(from / rate) + double((from % rate) * 1000000 / rate) / 1e6) * rate));
            const std::vector<int16_t> part = play({"-mono=mix", start, "-length=0.5", stream}).samples;
            const std::size_t count = std::size_t(std::llround(0.5 * rate));
            // The output is mono, so a frame is one sample and the indexes are not doubled here.
            // Both ends are clamped for ranges that pass the end of the stream.
            const std::vector<int16_t> expected(decoded.begin() + long(std::min(first, decoded.size())),
                                                decoded.begin() + long(std::min(first + count, decoded.size())));
            EXPECT_TRUE(part == expected) << start;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(PlayControls, LoopsAreCopiesJoinedWithoutAGap) {
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::vector<int16_t> full = reference(format);
        // Whole passes must match bit for bit even for Opus, because each pass starts at the
        // beginning of the stream and not at a frame inside it.
        EXPECT_TRUE(play({"-loop=3", format.file}).samples == repeated(full, 3));
        const std::size_t from = std::size_t(std::llround(0.1 * format.rate));
        const std::size_t count = std::size_t(std::llround(0.2 * format.rate));
        const std::vector<int16_t> passes = play({"-start=0.1", "-length=0.2", "-loop=2", format.file}).samples;
        // Two passes of `count` stereo frames: at 44100 Hz 0.2 s is 8820 frames, so 35280 samples.
        // A gap or a lost frame at the join would already show here.
        ASSERT_EQ(passes.size(), 2 * count * 2);
        // The passes are compared one by one, since each starts with a seek of its own and an
        // inexact format may differ slightly in both.
        expect_same_audio(format, slice(passes, 0, count), slice(full, from, count));
        expect_same_audio(format, slice(passes, count, count), slice(full, from, count));
    }
}

TEST_F(PlayControls, FadesShapeTheEndsAndLeaveTheMiddle) {
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::vector<int16_t> full = reference(format);
        const std::size_t frames = full.size() / 2;
        const std::size_t ramp = std::size_t(std::llround(0.1 * format.rate));
        // The factor is 0 at the first and last frame and reaches 1 at `ramp` frames from either
        // end. With a ramp of 4410 frames, frame 2205 gets 0.5, and so does the frame 2205 before
        // the last.
        const auto envelope = [&](std::size_t i) {
            if (i < ramp) return double(i) / double(ramp);
            if (frames - 1 - i < ramp) return double(frames - 1 - i) / double(ramp);
            return 1.0;
        };
        const std::vector<int16_t> faded = play({"-fade=100", format.file}).samples;
        EXPECT_LE(worst_difference(faded, full, envelope), 1);
        // Between the ramps the samples must be untouched, not just within one step.
        EXPECT_TRUE(slice(faded, ramp, frames - 2 * ramp) == slice(full, ramp, frames - 2 * ramp));
        EXPECT_EQ(faded[0], 0);
        EXPECT_EQ(faded[faded.size() - 1], 0);
        // With a gain, both apply before the one rounding.
        const std::vector<int16_t> both = play({"-fade=100", "-gain=-6", format.file}).samples;
        EXPECT_LE(worst_difference(both, full, [&](std::size_t i) { return envelope(i) * db(-6); }), 1);
    }
}

// Tags written by the formats' own tools; the expected gain in decibels.
TEST_F(PlayControls, ReplayGainComesFromTheTags) {
    struct Tagged {
        // When null, the command encodes tone.wav itself, because the tag is given to the encoder.
        const char *source; // copied to `file` before the command, unless null
        const char *file;
        const char *tagging; // a command on FILE
        const char *mode;
        // The gain after all rules: album mode falls back to the track gain, and a peak limits the
        // gain so that the peak stays within full scale. +10 dB with a peak of 0.5 is held to 6.02
        // dB. R128 gains count in 1/256 dB and get 5 dB added for ReplayGain's louder reference,
        // so -2048 is -8 + 5 = -3 dB. A REPLAYGAIN tag goes before an R128 one.
        double gain_db;
    };
    const Tagged cases[] = {
        {"tone.flac", "t1.flac", "metaflac --set-tag='REPLAYGAIN_TRACK_GAIN=-3.00 dB' FILE", "track", -3},
        {"tone.flac", "t2.flac",
         "metaflac --set-tag='REPLAYGAIN_TRACK_GAIN=-3.00 dB' --set-tag='replaygain_album_gain=-5.5 dB' FILE", "album",
         -5.5},
        {"tone.flac", "t3.flac", "metaflac --set-tag='REPLAYGAIN_TRACK_GAIN=-3.00 dB' FILE", "album", -3},
        {"tone.flac", "t4.flac",
         "metaflac --set-tag='REPLAYGAIN_TRACK_GAIN=+10.00 dB' --set-tag='REPLAYGAIN_TRACK_PEAK=0.5' FILE", "track",
         -20 * std::log10(0.5)},
        {"tone.ogg", "t5.ogg", "vorbiscomment -w -t 'REPLAYGAIN_TRACK_GAIN=-4.25 dB' FILE", "track", -4.25},
        {"tone.ogg", "t6.ogg", "vorbiscomment -w -t 'REPLAYGAIN_ALBUM_GAIN=2 dB' -t 'REPLAYGAIN_ALBUM_PEAK=0.9' FILE",
         "album", -20 * std::log10(0.9)},
        {nullptr, "t7.opus", "opusenc --quiet --comment R128_TRACK_GAIN=-2048 tone.wav FILE", "track", -3},
        {nullptr, "t8.opus",
         "opusenc --quiet --comment 'REPLAYGAIN_TRACK_GAIN=-1 dB' --comment R128_TRACK_GAIN=-2048 tone.wav FILE",
         "track", -1},
        {nullptr, "t9.mp3", "lame --quiet --tv 'TXXX=REPLAYGAIN_TRACK_GAIN=-2.50 dB' tone.wav FILE", "track", -2.5},
        {nullptr, "t10.mp3", "lame --quiet --tv 'TXXX=REPLAYGAIN_TRACK_GAIN=-2.50 dB' tone.wav FILE", "album", -2.5},
        {"tone.flac", "t11.flac", "metaflac --remove-tag=REPLAYGAIN_TRACK_GAIN FILE", "track", 0},
    };
    for (const Tagged &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.mode);
        if (c.source != nullptr)
            fs::copy_file(dir_->file(c.source), dir_->file(c.file), fs::copy_options::overwrite_existing);
        std::string command = c.tagging;
        command.replace(command.find("FILE"), 4, c.file);
        ASSERT_TRUE(run_command("cd '" + dir_->path().string() + "' && " + command));
        // The tagged file is its own reference. The MP3 and Opus cases are encoded anew, so
        // comparing with the shared tone could mix encoding differences with the gain.
        const std::vector<int16_t> plain = play({c.file}).samples;
        const std::vector<int16_t> out = play({std::string("-replaygain=") + c.mode, c.file}).samples;
        EXPECT_LE(worst_difference(out, plain, [&](std::size_t) { return db(c.gain_db); }), 1);
        // -gain= adds to it.
        const std::vector<int16_t> more = play({std::string("-replaygain=") + c.mode, "-gain=-2", c.file}).samples;
        // The peak limits the tag's gain before -gain= is added: the case of +10 dB with a peak of
        // 0.5 ends at 6.02 - 2 = 4.02 dB, not at 6.02.
        EXPECT_LE(worst_difference(more, plain, [&](std::size_t) { return db(c.gain_db - 2); }), 1);
    }
}

// The gain lame measured and stored in its header frame, as tenths of a decibel.
TEST_F(PlayControls, ReplayGainFromTheEncoderHeaderWhenThereIsNoTag) {
    const std::vector<uint8_t> bytes = read_file(dir_->file("tone.mp3"));
    // The end is moved back by one so that the literal's terminating zero is not part of the
    // search.
    const auto tag = std::search(bytes.begin(), bytes.end(), std::begin("LAME"), std::end("LAME") - 1);
    ASSERT_NE(tag, bytes.end());
    // The track gain lies behind the 9-byte encoder name, two single bytes and the 4-byte peak: 9
    // + 1 + 1 + 4 = 15. It is stored as a big-endian 16-bit word.
    const std::size_t at = std::size_t(tag - bytes.begin()) + 15;
    const uint32_t word = uint32_t(bytes[at]) << 8 | bytes[at + 1];
    // The top three bits say which gain the word holds; 1 is the radio, or track, gain.
    ASSERT_EQ(word >> 13, 1u) << "lame stored no radio gain";
    // Bit 9 is the sign and the low nine bits the size. 0x2E41 has the sign set and a size of 65,
    // so it means -6.5 dB.
    const double gain_db = ((word & 0x200) ? -1 : 1) * double(word & 0x1FF) / 10;
    const std::vector<int16_t> plain = play({"tone.mp3"}).samples;
    const std::vector<int16_t> out = play({"-replaygain=track", "tone.mp3"}).samples;
    EXPECT_LE(worst_difference(out, plain, [&](std::size_t) { return db(gain_db); }), 1);
}

TEST_F(PlayControls, BadValuesEndTheRunBeforeAnyOutput) {
    // Beside plain nonsense the list holds values just past a limit, such as 21 dB or a fade of
    // 10001. The start with ten decimals is refused although nine are accepted in the range test.
    const char *bad[] = {
        "-gain=21",  "-gain=-6dB",         "-gain=1e1", "-replaygain=loud", "-start=1:60", "-start=-1",
        "-length=0", "-length=",           "-loop=0",   "-loop=forever",    "-fade=0",     "-fade=10001",
        "-fade=1.5", "-start=0.1234567891"};
    for (const char *option : bad) {
        const Played out = play({option, "tone.wav"});
        EXPECT_EQ(out.exit_code, 1) << option;
        // `play` removes the old file first, so a file found here would come from this run.
        EXPECT_FALSE(out.output_made) << option;
    }
}

TEST_F(PlayControls, StandardInputPlaysOnceAndReachesTheStartByDecoding) {
    for (const Format &format : kFormats) {
        SCOPED_TRACE(format.file);
        const std::vector<int16_t> full = reference(format);
        // This test starts the player itself, as `play` cannot supply standard input, and so has
        // to remove the old output too.
        std::error_code ignored;
        fs::remove(dir_->file("out.raw"), ignored);
        PlayerRun run;
        // With no stream named, the player reads standard input. That input cannot be played
        // again, so the three passes asked for come out as one.
        run.arguments = {"-output=raw:out.raw", "-loop=3", "-start=0.5"};
        run.standard_input = read_file(dir_->file(format.file));
        run.working_directory = dir_->path().string();
        run.tmpdir = dir_->path().string();
        EXPECT_EQ(run_player(run).exit_code, 0);
        // Compared exactly for Opus too: with no seek, the decoder state at the start is that of
        // the whole decode.
        EXPECT_TRUE(samples_of(read_file(dir_->file("out.raw"))) ==
                    slice(full, std::size_t(std::llround(0.5 * format.rate)), SIZE_MAX / 4));
    }
}

// Endless passes end with the stop signal, into a file too; the marker goes.
TEST_F(PlayControls, EndlessLoopEndsOnTheStopSignal) {
    const std::vector<int16_t> full = reference(kFormats[0]);
    const std::string marker = dir_->file("WAVETEMP.TMP");
    // The marker is made in advance, so its absence at the end proves that the player removed it.
    write_file(marker, {});
    PlayerRun run;
    run.arguments = {"-output=raw:out.raw", "-loop=inf", "-fade=50", "tone.wav"};
    run.working_directory = dir_->path().string();
    run.tmpdir = dir_->path().string();
    PlayerProcess player(run);
    // A signal sent before the handler is installed would kill the player at once, with no chance
    // to remove the marker.
    ASSERT_TRUE(player.wait_until_catching(SIGTERM, std::chrono::milliseconds(2000)));
    // Long enough for several passes into the file.
    for (int i = 0; i < 100 && fs::file_size(dir_->file("out.raw")) < 4 * full.size() * 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(player.pid(), SIGTERM);
    const PlayerResult result = player.finish(std::chrono::seconds(5));
    EXPECT_FALSE(result.timed_out);
    // After its cleanup the player still ends by the signal, so its parent sees a stopped run and
    // not an ordinary exit.
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_FALSE(fs::exists(marker));
    const std::vector<int16_t> out = samples_of(read_file(dir_->file("out.raw")));
    // Also guarantees that the output reaches past the fade-in, which the comparison below starts
    // after.
    ASSERT_GT(out.size(), 3 * full.size());
    // Past the fade-in, pass after pass of the whole stream.
    const std::size_t ramp = 2205 * 2;
    // One pass more than fit whole, so that the expected samples cover a last pass cut short by
    // the signal.
    const std::vector<int16_t> passes = repeated(full, int(out.size() / full.size()) + 1);
    // Comparing to the very end shows that there is neither a fade at the joins nor a fade-out
    // after the stop signal.
    EXPECT_TRUE(std::equal(out.begin() + long(ramp), out.end(), passes.begin() + long(ramp)));
}

// Gains, ramps and ReplayGain are worked out without the C math library, which the
// player therefore does not load.
TEST(PlayControlsBuild, ThePlayerNeedsNoMathLibrary) {
    if (!have_programs({"readelf"})) GTEST_SKIP() << "readelf is not installed";
    TempDir dir;
    ASSERT_TRUE(run_command(std::string("readelf -d '") + SOTTO_PLAYER_PATH + "' > '" + dir.file("needed") + "'"));
    const std::vector<uint8_t> listing = read_file(dir.file("needed"));
    const std::string needed(listing.begin(), listing.end());
    // Shows that the listing has entries at all; an empty one would pass the check for libm below.
    EXPECT_NE(needed.find("NEEDED"), std::string::npos);
    EXPECT_EQ(needed.find("libm.so"), std::string::npos);
}

} // namespace
} // namespace sotto::testing
