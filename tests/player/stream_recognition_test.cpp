// The player knows WAVE and MPEG audio by their content, whatever a file is called and
// from standard input, and plays nothing of a stream that no codec can play.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "player_process.h"
#include "tests/mpeg/layer1_streams.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

class StreamRecognitionTest : public ::testing::Test {
protected:
    // Plays one stream, by name or (with an empty name) from standard input, into a raw
    // file, and returns what the file holds.
    Bytes play(const std::string &name, const Bytes &stream) const {
        PlayerRun run;
        run.arguments = {"-output=raw:out.raw"};
        run.working_directory = dir_.path().string();
        run.tmpdir = dir_.path().string();
        if (name.empty()) {
            run.standard_input = stream;
        } else {
            write_file(dir_.file(name), stream);
            run.arguments.push_back(name);
        }
        fs::remove(dir_.file("out.raw"));
        const PlayerResult result = run_player(run);
        EXPECT_FALSE(result.timed_out) << name;
        EXPECT_EQ(result.exit_code, 0) << name;
        EXPECT_EQ(result.standard_error, "") << name;
        if (!name.empty()) fs::remove(dir_.file(name));
        return read_file(dir_.file("out.raw"));
    }

    TempDir dir_;
};

Bytes text_bytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

Bytes noise(std::size_t size) {
    std::mt19937 random(7);
    Bytes bytes(size);
    for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

TEST_F(StreamRecognitionTest, PlaysWaveAndMpegWhateverTheirNames) {
    const Bytes pcm = ramp_pcm16(4000);
    const Bytes wave = WaveFileBuilder().format(with_rate(pcm_format(), 22050)).data(pcm).bytes();
    const Bytes mpeg = mpeg_test::random_layer1_stream(5, {});
    const Bytes decoded = play("clean.mp1", mpeg);
    ASSERT_EQ(decoded.size(), 5u * 384 * 2 * 2);
    Bytes junk_then_mpeg = text_bytes("not a frame: some junk the encoder left here");
    mpeg_test::append_bytes(junk_then_mpeg, mpeg);
    // A single frame after junk: no second header confirms it, the end of the stream does.
    const Bytes one_frame = mpeg_test::random_layer1_stream(1, {});
    const Bytes one_decoded = play("one.mp1", one_frame);
    ASSERT_EQ(one_decoded.size(), 384u * 2 * 2);
    Bytes junk_then_one_frame(417, 0);
    mpeg_test::append_bytes(junk_then_one_frame, one_frame);

    struct Case {
        const char *name; // empty: standard input
        const Bytes &stream;
        const Bytes &expected;
    };
    const Case cases[] = {
        {"song.mp3", wave, pcm},
        {"SONG.WAV", wave, pcm},
        {"take", wave, pcm},
        {"", wave, pcm},
        {"song.wav", mpeg, decoded},
        {"TUNE", mpeg, decoded},
        {"", mpeg, decoded},
        {"junk.mp3", junk_then_mpeg, decoded},
        {"one.mp3", junk_then_one_frame, one_decoded},
        {"one", junk_then_one_frame, one_decoded},
        {"", junk_then_one_frame, one_decoded},
    };
    for (const Case &c : cases) EXPECT_EQ(play(c.name, c.stream), c.expected) << (*c.name ? c.name : "standard input");
}

TEST_F(StreamRecognitionTest, StreamsNoCodecCanPlayGiveNoOutput) {
    const Bytes text = text_bytes(std::string(3000, 'x') + "plain text, no audio");
    const Bytes random = noise(20000);
    struct Case {
        const char *name;
        const Bytes &stream;
    };
    const Case cases[] = {
        {"notes.txt", text}, {"notes", text}, {"", text}, {"noise.bin", random}, {"", random}, {"broken.wav", text},
    };
    for (const Case &c : cases) EXPECT_TRUE(play(c.name, c.stream).empty()) << (*c.name ? c.name : "standard input");
}

} // namespace
} // namespace sotto::testing
