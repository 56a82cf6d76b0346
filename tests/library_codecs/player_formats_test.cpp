// The player plays FLAC, Vorbis and Opus streams by their content: under a misleading
// name, and from standard input, the output is what the codec makes of the stream.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_session.h"
#include "encoded_streams.h"
#include "tests/player/player_process.h"

namespace sotto::testing {
namespace {

// Runs the player as a separate process on encoded streams and compares its raw output, byte for
// byte, with what an in-process CodecSession makes of the same bytes under a fitting extension. A
// stream reaches the player as a file in the temporary directory, which is also its working
// directory, or through standard input.
struct ContentCase {
    Encoder encoder;
    const char *file_name; // empty: played from standard input
};

std::vector<uint8_t> as_bytes(const std::vector<int16_t> &samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST(PlayerFormats, StreamsPlayByTheirContent) {
    if (!have_encoders()) GTEST_SKIP() << "sox, flac, oggenc or opusenc is not installed";
    // The .oga and .ogg names are ones the Vorbis codec claims by extension, yet they hold FLAC
    // and Opus here.
    const ContentCase cases[] = {
        {Encoder::flac, "flac-named.mp3"},
        {Encoder::ogg_flac, "ogg-flac.oga"},
        {Encoder::vorbis, "vorbis-named.wav"},
        {Encoder::opus, "opus-named.ogg"},
        {Encoder::flac, ""},
        {Encoder::vorbis, ""},
        {Encoder::opus, ""},
    };
    TempDir dir;
    CodecSession session;
    for (const ContentCase &c : cases) {
        SCOPED_TRACE(std::string(extension(c.encoder)) + " as " + (*c.file_name ? c.file_name : "standard input"));
        const std::vector<uint8_t> bytes = encoded_signal(c.encoder, {48000, 2, 16, 0.3});
        ASSERT_FALSE(bytes.empty());
        const std::vector<uint8_t> expected =
            as_bytes(session.play(bytes, std::string("right") + extension(c.encoder)).all_samples());
        // Without this, a player that wrote nothing would match an empty expectation.
        ASSERT_FALSE(expected.empty());

        PlayerRun run;
        // Raw output has no header, so the file can be compared with the samples directly.
        run.arguments = {"-output=raw:out.raw"};
        if (*c.file_name) {
            write_file(dir.file(c.file_name), bytes);
            run.arguments.push_back(c.file_name);
        } else {
            run.standard_input = bytes;
        }
        run.working_directory = dir.path().string();
        run.tmpdir = dir.path().string();
        const PlayerResult result = run_player(run);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_TRUE(read_file(dir.file("out.raw")) == expected);
    }
}

} // namespace
} // namespace sotto::testing
