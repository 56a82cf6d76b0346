// Streams as other programs write them, and damaged as they are found: each plays
// through the player, from the file and from standard input, as the reference decoder
// (flac -d -F, oggdec, ffmpeg) plays it, and a library error ends the stream instead
// of the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "encoded_streams.h"
#include "modules/format_rules/crc.h"
#include "modules/format_rules/flac_frame_header.h"
#include "tests/player/player_process.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path data_folder = fs::path(SOTTO_SOURCE_DIR) / "tests" / "library_codecs" / "data";

bool equal_bytes(const Bytes &a, const Bytes &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// What the player writes as raw 16-bit PCM, and how it ended. The marker is made
// before each run and must be gone after it.
struct Played {
    int exit_code = -1;
    int signal = 0;
    bool marker_left = false;
    Bytes pcm;
};

Played play(const TempDir &dir, const std::vector<std::string> &files, const Bytes *standard_input = nullptr) {
    write_file(dir.file("WAVETEMP.TMP"), {'x'});
    fs::remove(dir.file("out.raw"));
    PlayerRun run;
    run.arguments = {"-output=raw:out.raw"};
    run.arguments.insert(run.arguments.end(), files.begin(), files.end());
    if (standard_input != nullptr) run.standard_input = *standard_input;
    run.working_directory = dir.path().string();
    run.tmpdir = dir.path().string();
    const PlayerResult result = run_player(run);
    return {result.exit_code, result.signal, fs::exists(dir.file("WAVETEMP.TMP")), read_file(dir.file("out.raw"))};
}

// The positions of the frames of a native FLAC stream that has no metadata.
std::vector<std::size_t> flac_frame_starts(const Bytes &frames) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 2 <= frames.size(); ++at)
        if (frames[at] == 0xFF && flac::frame_header_at(std::span(frames).subspan(at))) starts.push_back(at);
    return starts;
}

// A FLAC file made by flac, without its metadata: it starts at the first frame.
Bytes frames_only(const Bytes &file) {
    const auto starts = flac_frame_starts(file);
    return starts.empty() ? Bytes{} : Bytes(file.begin() + static_cast<std::ptrdiff_t>(starts.front()), file.end());
}

// Every frame's header says "the sample size is STREAMINFO's", CRCs made right.
Bytes frames_deferring_sample_size(Bytes frames) {
    auto starts = flac_frame_starts(frames);
    starts.push_back(frames.size());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        const std::span frame = std::span(frames).subspan(starts[i], starts[i + 1] - starts[i]);
        const std::size_t header_bytes = flac::frame_header_at(frame)->bytes;
        frame[3] &= 0xF1;
        frame[header_bytes - 1] = crc::flac_header(frame.first(header_bytes - 1));
        const uint16_t crc16 = crc::flac_frame(frame.first(frame.size() - 2));
        frame[frame.size() - 2] = uint8_t(crc16 >> 8);
        frame[frame.size() - 1] = uint8_t(crc16);
    }
    return frames;
}

// 64 bytes of junk inserted where the file's second frame starts.
Bytes junk_at_second_frame(const Bytes &file) {
    const auto starts = flac_frame_starts(file);
    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(starts.at(1)));
    for (int i = 0; i < 64; ++i) out.push_back(uint8_t(i * 37 + 11));
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(starts.at(1)), file.end());
    return out;
}

// An Ogg page of one whole packet.
Bytes ogg_page(uint32_t serial, uint8_t flags, uint32_t sequence, const Bytes &packet) {
    Bytes page = {'O', 'g', 'g', 'S', 0, flags};
    page.resize(27, 0);
    for (int i = 0; i < 4; ++i) page[14 + i] = uint8_t(serial >> (8 * i));
    for (int i = 0; i < 4; ++i) page[18 + i] = uint8_t(sequence >> (8 * i));
    std::size_t left = packet.size();
    do {
        page.push_back(uint8_t(std::min<std::size_t>(left, 255)));
        left = left >= 255 ? left - 255 : 0;
    } while (page.back() == 255);
    page[26] = uint8_t(page.size() - 27);
    page.insert(page.end(), packet.begin(), packet.end());
    const uint32_t crc32 = crc::ogg(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = uint8_t(crc32 >> (8 * i));
    return page;
}

// An Ogg Opus file with a Skeleton stream first: its fishead page opens the file, the
// Opus stream's own pages follow, and the Skeleton's end-of-stream page comes after
// the Opus header pages.
Bytes with_skeleton(const Bytes &opus) {
    Bytes fishead = {'f', 'i', 's', 'h', 'e', 'a', 'd', 0, 3, 0, 0, 0};
    fishead.resize(64, 0);
    Bytes out = ogg_page(0x5E1E7011, 0x02, 0, fishead);
    const std::size_t first_page_end = 27 + opus.at(26) + std::size_t{opus.at(27)};
    out.insert(out.end(), opus.begin(), opus.begin() + static_cast<std::ptrdiff_t>(first_page_end));
    const Bytes end = ogg_page(0x5E1E7011, 0x04, 1, {});
    out.insert(out.end(), end.begin(), end.end());
    out.insert(out.end(), opus.begin() + static_cast<std::ptrdiff_t>(first_page_end), opus.end());
    return out;
}

Bytes junk(std::size_t count) {
    Bytes bytes(count);
    uint32_t x = 12345;
    for (uint8_t &b : bytes) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return bytes;
}

Bytes concatenated(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decodes `file` in `dir` with a reference command line that writes raw 16-bit PCM
// to "ref.raw".
Bytes reference(const TempDir &dir, const std::string &command) {
    fs::remove(dir.file("ref.raw"));
    run_command("cd '" + dir.path().string() + "' && " + command + " >/dev/null 2>&1");
    return read_file(dir.file("ref.raw"));
}

struct StreamCase {
    const char *name;
    std::function<Bytes(const TempDir &)> make;
    std::string reference; // writes ref.raw from the file `name` (or where % stands)
    bool by_content;       // standard input gives the same (else nothing, as it has no name)
};

class StreamsAsOthersWriteThem : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_programs({"sox", "flac", "oggenc", "opusenc", "oggdec", "ffmpeg"}))
            GTEST_SKIP() << "sox, flac, oggenc, opusenc, oggdec or ffmpeg is not installed";
        ASSERT_TRUE(make_tone_in_every_format(dir_, 1.0));
    }
    Bytes file(const std::string &name) const { return read_file(dir_.file(name)); }
    Bytes ffmpeg_mux(const std::string &audio_codec, const std::string &name) const {
        run_command("cd '" + dir_.path().string() +
                    "' && ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -i tone.wav -map 0:v "
                    "-map 1:a -c:v libtheora -c:a " +
                    audio_codec + " -f ogg " + name);
        return file(name);
    }
    TempDir dir_;
};

TEST_F(StreamsAsOthersWriteThem, PlayAsTheReferenceDecoderPlaysThem) {
    const char *flac_reference = "flac -s -d -F -f --force-raw-format --endian=little --sign=signed -o ref.raw ";
    // No other decoder gives libopusfile's samples exactly: the reference is the Opus
    // stream alone, as the player plays it (opusdec plays the multiplexed file too).
    const std::string opus_reference =
        std::string("TMPDIR=. '") + SOTTO_PLAYER_PATH + "' -output=raw:ref.raw tone.opus && true ";
    const StreamCase cases[] = {
        {"junk-at-second-frame.flac", [&](const TempDir &) { return junk_at_second_frame(file("tone.flac")); },
         flac_reference, true},
        {"no-streaminfo.flac", [&](const TempDir &) { return frames_only(file("tone.flac")); }, flac_reference, true},
        {"frames-leave-sample-size-to-streaminfo.flac",
         [&](const TempDir &) { return frames_deferring_sample_size(frames_only(file("tone.flac"))); }, flac_reference,
         true},
        {"theora-then-vorbis.ogg", [&](const TempDir &) { return ffmpeg_mux("libvorbis", "tv.ogg"); },
         // oggdec plays nothing of some of ffmpeg's Theora muxes: it decodes the Vorbis
         // stream copied out of the file instead.
         "ffmpeg -v error -y -i % -map 0:a -c copy -f ogg alone.ogg && oggdec -Q -R -o ref.raw alone.ogg", true},
        {"theora-then-flac.oga", [&](const TempDir &) { return ffmpeg_mux("flac", "tf.oga"); },
         "ffmpeg -v error -i '%' -map 0:a -f s16le ref.raw && true ", true},
        {"skeleton-then-opus.opus", [&](const TempDir &) { return with_skeleton(file("tone.opus")); }, opus_reference,
         true},
        {"junk-then-vorbis.ogg", [&](const TempDir &) { return concatenated(junk(100'000), file("tone.ogg")); },
         "oggdec -Q -R -o ref.raw tone.ogg && true ", false},
        {"junk-then-opus.oga", [&](const TempDir &) { return concatenated(junk(200'000), file("tone.opus")); },
         opus_reference, false},
    };
    for (const StreamCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.make(dir_);
        ASSERT_FALSE(bytes.empty());
        write_file(dir_.file(c.name), bytes);
        std::string command = c.reference;
        ASSERT_FALSE(command.empty());
        if (const auto at = command.find('%'); at != std::string::npos)
            command.replace(at, 1, c.name);
        else
            command += std::string("'") + c.name + "'";
        const Bytes expected = reference(dir_, command);
        const Played from_file = play(dir_, {c.name});
        EXPECT_EQ(from_file.exit_code, 0);
        EXPECT_FALSE(from_file.marker_left);
        EXPECT_TRUE(equal_bytes(from_file.pcm, expected))
            << from_file.pcm.size() << " bytes, reference " << expected.size();
        const Played from_pipe = play(dir_, {}, &bytes);
        EXPECT_EQ(from_pipe.signal, 0);
        EXPECT_FALSE(from_pipe.marker_left);
        EXPECT_TRUE(equal_bytes(from_pipe.pcm, c.by_content ? expected : Bytes{})) << from_pipe.pcm.size() << " bytes";
    }
}

// A one-byte change in a Vorbis setup header (page CRC made right) makes libvorbisfile
// report a broken link; reading on would divide by zero inside libvorbis. The stream
// ends with nothing played, as oggdec plays nothing, and the next file plays.
TEST_F(StreamsAsOthersWriteThem, ALibraryErrorEndsTheStreamNotThePlayer) {
    const Bytes damaged = read_file((data_folder / "vorbis-setup-broken-link.ogg").string());
    ASSERT_FALSE(damaged.empty());
    write_file(dir_.file("damaged.ogg"), damaged);
    const Played alone = play(dir_, {"damaged.ogg"});
    EXPECT_EQ(alone.signal, 0);
    EXPECT_EQ(alone.exit_code, 0);
    EXPECT_FALSE(alone.marker_left);
    EXPECT_TRUE(alone.pcm.empty());
    EXPECT_TRUE(reference(dir_, "oggdec -Q -R -o ref.raw damaged.ogg").empty());

    const Played piped = play(dir_, {}, &damaged);
    EXPECT_EQ(piped.signal, 0);
    EXPECT_FALSE(piped.marker_left);

    const Played then_good = play(dir_, {"damaged.ogg", "tone.ogg"});
    EXPECT_EQ(then_good.exit_code, 0);
    EXPECT_TRUE(equal_bytes(then_good.pcm, reference(dir_, "oggdec -Q -R -o ref.raw tone.ogg")));
}

} // namespace
} // namespace sotto::testing
