// Every FLAC and Ogg file of the real-world collection (../shared/realworld-formats
// beside the source tree) played by the player from the file and from standard input:
// it gives the frames, format and PCM stated here, which are what the reference named
// beside it gives (as 16-bit samples), or nothing where the references refuse it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/player/player_process.h"
#include "tests/support/riff_reader.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

// The path leaves the source tree by "..", so the collection is optional: a checkout without it
// still builds, and the test skips when this folder does not exist.
const fs::path folder = fs::path(SOTTO_SOURCE_DIR) / ".." / "shared" / "realworld-formats";

// Frames, channels, rate and the FNV-1a hash of the 16-bit PCM the player writes; no
// frames where the file is refused (or holds no sound), whatever the format then says.
struct Expected {
    // Name inside `folder`; the test joins the two and also puts the name in every failure
    // message.
    const char *file;
    // Samples per channel, not samples in all: one second of sound at 44100 Hz is 44100 here, in
    // mono and in stereo. Zero makes the test leave the format and the hash uncompared.
    uint32_t frames;
    uint32_t channels;
    uint32_t sample_rate;
    // Taken over the bytes of the WAV data chunk in file order, header left out. It demands exact
    // samples: one changed bit fails the row, and the hash does not tell where or by how much.
    uint64_t hash;
    // Text for the failure message only. No reference decoder runs in this test, so the values of
    // a row must be worked out anew by hand when the expected sound changes.
    const char *reference;
};

// Rows with equal hashes hold the same PCM: mutagen__empty.ogg and mutagen__no-tags.flac both give
// 0x01af04669110ff25, whatever their containers and tags. Rows with 0 frames carry the hash of no
// bytes at all, and their 2 channels at 44100 Hz are never compared. In the Opus rows the hash
// holds the player to exact samples; the tolerance of 16 against opusdec is only noted in the
// text, as a hash cannot measure closeness.
const Expected expected_outcomes[] = {
    {"beets__coverart.ogg", 44100, 1, 44100, 0xa05947a7fb204132ull, "oggdec"},
    {"beets__date_with_slashes.ogg", 44100, 1, 44100, 0xa05947a7fb204132ull, "oggdec"},
    {"beets__discc.ogg", 44100, 1, 44100, 0xa05947a7fb204132ull, "oggdec"},
    {"beets__empty.flac", 44100, 1, 44100, 0x651e81265bce9994ull, "flac -d and ffmpeg"},
    {"beets__empty.ogg", 44100, 1, 44100, 0xa05947a7fb204132ull, "oggdec"},
    {"beets__empty.opus", 48000, 1, 48000, 0x63e2d5ae19413967ull, "opusdec within 16 (it dithers)"},
    {"beets__full.flac", 44100, 1, 44100, 0x651e81265bce9994ull, "flac -d and ffmpeg"},
    {"beets__full.ogg", 44100, 1, 44100, 0xa05947a7fb204132ull, "oggdec"},
    {"beets__full.opus", 48000, 1, 48000, 0xb39259bf8fe59ae4ull, "opusdec within 16 (it dithers)"},
    {"beets__image.flac", 44100, 1, 44100, 0x651e81265bce9994ull, "flac -d and ffmpeg"},
    {"beets__image.ogg", 44100, 1, 44100, 0xa05947a7fb204132ull, "oggdec"},
    {"beets__min.flac", 44100, 1, 44100, 0x651e81265bce9994ull, "flac -d and ffmpeg"},
    {"beets__partial.flac", 44100, 1, 44100, 0x651e81265bce9994ull, "flac -d and ffmpeg"},
    {"beets__unparseable.flac", 44100, 1, 44100, 0x651e81265bce9994ull, "flac -d and ffmpeg"},
    {"beets__unparseable.ogg", 44100, 1, 44100, 0xa05947a7fb204132ull, "oggdec"},
    {"beets__unparseable.opus", 48000, 1, 48000, 0x63e2d5ae19413967ull, "opusdec within 16 (it dithers)"},
    {"beets__whitenoise.flac", 96000, 1, 48000, 0x26a4e2ea848942eeull, "flac -d and ffmpeg"},
    {"beets__whitenoise.opus", 96000, 1, 48000, 0x277b504d2d1eb637ull, "opusdec within 16 (it dithers)"},
    {"beets__year.ogg", 44100, 1, 44100, 0xa05947a7fb204132ull, "oggdec"},
    {"flac-test-files__faulty-01_-_wrong_max_blocksize.flac", 101999, 1, 24000, 0xee0b561ce4214468ull, "flac -d -F"},
    {"flac-test-files__faulty-02_-_wrong_maximum_framesize.flac", 195891, 1, 44100, 0x8d422985d01a3b34ull,
     "flac -d -F"},
    {"flac-test-files__faulty-03_-_wrong_bit_depth.flac", 89903, 1, 24000, 0x7d1d91eb9ec9fab3ull, "flac -d -F"},
    {"flac-test-files__faulty-04_-_wrong_number_of_channels.flac", 97391, 1, 24000, 0x539d9e6bb54442edull,
     "flac -d -F"},
    {"flac-test-files__faulty-05_-_wrong_total_number_of_samples.flac", 109487, 1, 24000, 0xcd94390e20de22f0ull,
     "flac -d -F"},
    {"flac-test-files__faulty-06_-_missing_streaminfo_metadata_block.flac", 69743, 1, 24000, 0x2029bfc65b09bea3ull,
     "flac -d -F (format from the frame headers; ffmpeg refuses it)"},
    {"flac-test-files__faulty-07_-_other_metadata_blocks_preceding_streaminfo_metadata_block.flac", 106031, 1, 24000,
     0xf75cc75920806d88ull, "flac -d -F"},
    {"flac-test-files__faulty-08_-_blocksize_65536.flac", 202347, 1, 44100, 0xabb4c768bf31ac57ull, "flac -d -F"},
    {"flac-test-files__faulty-09_-_blocksize_1.flac", 41519, 1, 24000, 0xef6b21dc71a17750ull, "flac -d -F"},
    {"flac-test-files__faulty-10_-_invalid_vorbis_comment_metadata_block.flac", 119279, 1, 24000, 0x5b93a627ec20b8e0ull,
     "flac -d -F"},
    {"flac-test-files__faulty-11_-_incorrect_metadata_block_length.flac", 0, 2, 44100, 0xcbf29ce484222325ull,
     "refused, as by flac -d -F (ffmpeg gives nothing)"},
    {"mutagen__106-invalid-streaminfo.flac", 0, 2, 44100, 0xcbf29ce484222325ull,
     "refused, as by flac -d -F and ffmpeg"},
    {"mutagen__106-short-picture-block-size.flac", 0, 2, 44100, 0xcbf29ce484222325ull,
     "refused, as by flac -d -F and ffmpeg"},
    {"mutagen__52-overwritten-metadata.flac", 0, 2, 44100, 0xcbf29ce484222325ull,
     "nothing, as flac -d -F and ffmpeg give"},
    {"mutagen__52-too-short-block-size.flac", 18432, 2, 44100, 0x0ec569987a85afa7ull,
     "flac -d -F and ffmpeg (flac -d stops at the damage)"},
    {"mutagen__empty.ogg", 162496, 2, 44100, 0x01af04669110ff25ull, "oggdec"},
    {"mutagen__empty.spx", 0, 2, 44100, 0xcbf29ce484222325ull,
     "refused: Speex (ffmpeg plays it; Speex may be refused)"},
    {"mutagen__example.opus", 545026, 1, 48000, 0x18f6ae4193ec0809ull, "opusdec within 16 (it dithers)"},
    {"mutagen__flac_application.flac", 0, 2, 44100, 0xcbf29ce484222325ull, "nothing, as flac -d -F and ffmpeg give"},
    {"mutagen__multipage-setup.ogg", 182080, 2, 44100, 0x7851a48566a06b76ull, "oggdec"},
    {"mutagen__multipagecomment.ogg", 162496, 2, 44100, 0x01af04669110ff25ull, "oggdec"},
    {"mutagen__multiplexed.spx", 0, 2, 44100, 0xcbf29ce484222325ull,
     "refused: Speex and an unknown stream, no Vorbis, Opus or FLAC (ffmpeg plays the Speex)"},
    {"mutagen__no-tags.flac", 162496, 2, 44100, 0x01af04669110ff25ull, "flac -d and ffmpeg"},
    {"mutagen__ooming-header.flac", 0, 2, 44100, 0xcbf29ce484222325ull, "refused, as by flac -d -F and ffmpeg"},
    {"mutagen__silence-44-s.flac", 162496, 2, 44100, 0x0b2a63f21c575e1dull, "flac -d and ffmpeg"},
    {"mutagen__variable-block.flac", 39936, 2, 44100, 0xc38e11fe90f1d71eull,
     "flac -d -F and ffmpeg (flac -d stops at the damage)"},
    {"pydub__bach.ogg", 133632, 1, 44100, 0x0ce1119ca8805e72ull, "flac -d --ogg -F and ffmpeg (Ogg FLAC named .ogg)"},
    {"pydub__test-192khz-32bit.flac", 1336184, 2, 192000, 0xd58c7a249670a20eull, "flac -d and ffmpeg"},
    {"taglib__correctness_gain_silent_output.opus", 371369, 1, 48000, 0x7a2d7eef06e1e6a7ull,
     "opusdec within 16 (it dithers)"},
    {"taglib__empty-seektable.flac", 24576, 2, 88200, 0xf5edab31b6802325ull,
     "flac -d -F and ffmpeg (flac -d stops at the damage)"},
    {"taglib__empty_flac.oga", 163392, 2, 44100, 0xb2aafb6249a71725ull, "flac -d --ogg -F and ffmpeg"},
    {"taglib__lowercase-fields.ogg", 0, 2, 44100, 0xcbf29ce484222325ull, "refused, as by oggdec, opusdec and ffmpeg"},
    {"taglib__mpeg-sync-flac.flac", 223488, 2, 44100, 0x5c62e5e890a8f325ull, "flac -d and ffmpeg"},
    {"taglib__multiple-vc.flac", 162496, 2, 44100, 0x01af04669110ff25ull, "flac -d and ffmpeg"},
    {"taglib__multiplex.ogg", 96000, 2, 48000, 0x0e444c5d4043abd5ull, "oggdec and ffmpeg (Theora first, then Vorbis)"},
    {"taglib__segfault.oga", 0, 2, 44100, 0xcbf29ce484222325ull, "refused, as by oggdec, opusdec and ffmpeg"},
    {"taglib__sinewave.flac", 156556, 2, 44100, 0x25ebfe280bb1c31dull, "flac -d and ffmpeg"},
    {"taglib__test.ogg", 162496, 2, 44100, 0x01af04669110ff25ull, "oggdec"},
    {"taglib__zero-sized-padding.flac", 162496, 2, 44100, 0x01af04669110ff25ull, "flac -d and ffmpeg"},
    {"xiph-flac__Pr_ve.flac", 4000, 1, 4000, 0x752ceda6b5c11025ull, "flac -d and ffmpeg"},
    {"xiph-flac____47bda363.flac", 9984, 1, 8000, 0xa1760ae2178ef831ull, "flac -d and ffmpeg"},
    {"xiph-flac____854e8856.flac", 8298, 1, 8298, 0x40cfa2f41cd2eabdull, "flac -d and ffmpeg"},
    {"xiph-flac__input-SCPAP.flac", 5880, 2, 44100, 0xc96f96e73c1bc0a5ull, "flac -d and ffmpeg"},
    {"xiph-flac__input-SCVA.flac", 5880, 2, 44100, 0xc96f96e73c1bc0a5ull, "flac -d and ffmpeg"},
    {"xiph-flac__input-SCVAUP.flac", 5880, 2, 44100, 0xc96f96e73c1bc0a5ull, "flac -d and ffmpeg"},
    {"xiph-flac__input-SCVPAP.flac", 5880, 2, 44100, 0xc96f96e73c1bc0a5ull, "flac -d and ffmpeg"},
    {"xiph-flac__input-SVAUP.flac", 5880, 2, 44100, 0xc96f96e73c1bc0a5ull, "flac -d and ffmpeg"},
    {"xiph-flac__input-VA.flac", 5880, 2, 44100, 0xc96f96e73c1bc0a5ull, "flac -d and ffmpeg"},
};

// What one run of the player left in its WAV file. The defaults describe no sound, so an output
// that cannot be read as WAV counts as zero frames: right for a refused file, a failure for any
// other row.
struct Decoded {
    uint32_t frames = 0;
    uint32_t channels = 0;
    uint32_t sample_rate = 0;
    // The 64-bit FNV-1a offset basis, which is also the hash of empty input. The table rows
    // without sound show this same value.
    uint64_t hash = 0xcbf29ce484222325ull;
};

// Finds the "fmt " and "data" chunks by name instead of trusting a fixed 44-byte header, then
// hashes the data and derives the frame count from its length.
Decoded read_output(const std::vector<uint8_t> &wav) {
    Decoded decoded;
    const RiffLayout layout = read_riff_layout(wav);
    const auto format = layout.chunk("fmt ");
    const auto data = layout.chunk("data");
    // Without both chunks nothing can be measured, so the defaults go back: zero frames and the
    // hash of no bytes.
    if (!format || !data) return decoded;
    // The "fmt " body starts with a 2-byte format tag; the channel count follows at offset 2 and
    // the sample rate at offset 4, both little-endian.
    decoded.channels = le16_at(wav, format->body + 2);
    decoded.sample_rate = le32_at(wav, format->body + 4);
    // The chunk's size field may claim more than the file holds; the smaller end keeps the loop
    // below inside the vector and counts only bytes really written.
    const std::size_t end = std::min<std::size_t>(wav.size(), data->body + data->size);
    // FNV-1a takes the XOR before the multiplication; swapping them gives FNV-1 and other hashes
    // than the table's. The product wraps modulo 2^64 by design.
    for (std::size_t at = data->body; at < end; ++at) decoded.hash = (decoded.hash ^ wav[at]) * 0x100000001b3ull;
    // Two bytes per sample, so 649984 data bytes in stereo are 649984 / 2 / 2 = 162496 frames. The
    // check keeps a header with zero channels from dividing by zero. A partial frame at the end is
    // not counted, though its bytes are in the hash.
    if (decoded.channels != 0) decoded.frames = static_cast<uint32_t>((end - data->body) / 2 / decoded.channels);
    return decoded;
}

// Runs the player once inside `dir` and measures what it wrote. The caller uses one directory for
// all runs, so each run has to start without the output of the one before.
Decoded play(const TempDir &dir, const fs::path &file, bool from_standard_input) {
    // A player that refuses its input may write no file; an old out.wav would then be read as this
    // run's result. Removing a file that is not there is no error.
    fs::remove(dir.file("out.wav"));
    PlayerRun run;
    run.arguments = {"-output=wav:out.wav"};
    // Standard input brings the bytes without any file name or argument, so the player has to
    // recognise the format by its content, even where the name misleads, as with the Ogg FLAC
    // named .ogg.
    if (from_standard_input)
        run.standard_input = read_file(file.string());
    else
        run.arguments.push_back(file.string());
    // The output is given as a relative name, so the working directory decides that it lands where
    // read_output's input is looked for.
    run.working_directory = dir.path().string();
    run.tmpdir = dir.path().string();
    const PlayerResult result = run_player(run);
    // Holds for refused files too: the player may decline them but must not die by a signal. The
    // exit code is not compared.
    EXPECT_EQ(result.signal, 0);
    EXPECT_FALSE(fs::exists(dir.file("WAVETEMP.TMP")));
    return read_output(read_file(dir.file("out.wav")));
}

// Uses EXPECT checks throughout, so one file that fails does not keep the rest of the table from
// being tried.
TEST(RealworldFormats, FlacAndOggFilesPlayAsTheReferencesPlayThem) {
    if (!fs::exists(folder)) GTEST_SKIP() << "no real-world collection at " << folder << ": skipped";
    TempDir dir;
    for (const Expected &e : expected_outcomes) {
        const fs::path file = folder / e.file;
        // Once the folder exists, every listed file must be there. An absent one is a failure and
        // not a skip, or its row would go unchecked without notice.
        if (!fs::exists(file)) {
            ADD_FAILURE() << e.file << " is missing from the collection";
            continue;
        }
        // Both ways of input must meet the same row, refusals included.
        for (const bool from_standard_input : {false, true}) {
            // The loop shares one test body, so only this trace tells which file and which way of
            // input a failed check belongs to.
            SCOPED_TRACE(std::string(e.file) + (from_standard_input ? " from standard input" : " from the file") +
                         "; reference: " + e.reference);
            const Decoded got = play(dir, file, from_standard_input);
            EXPECT_EQ(got.frames, e.frames);
            // Ends this pass only; the pass from standard input still follows. The format is not
            // compared because a refused file may leave no header, which reads as 0 channels at 0
            // Hz against the row's 2 and 44100.
            if (e.frames == 0) continue;
            EXPECT_EQ(got.channels, e.channels);
            EXPECT_EQ(got.sample_rate, e.sample_rate);
            EXPECT_EQ(got.hash, e.hash);
        }
    }
}

} // namespace
} // namespace sotto::testing
