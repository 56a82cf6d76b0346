// The AAC/ALAC codec in the engine: the PCM of AAC in ADTS and MP4 and of ALAC, from an
// input that seeks like a file and from one that does not, against ffmpeg's; exact
// lengths, seeks, tags, channel order, refusals and a missing library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "codec_session.h"
#include "codecs/ffmpeg/ffmpeg_codec.h"
#include "encoded_streams.h"
#include "ffmpeg_streams.h"
#include "modules/input/content_recogniser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {
namespace {

constexpr const char *adts = "audio/aac";
constexpr const char *mp4 = "audio/mp4";

class AacCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    }

    Playback play(const MadeStream &made, const char *type, bool seekable = true, PlayOptions options = {}) {
        options.seekable = seekable;
        options.mime_type = type;
        return session_.play(made.bytes, "stream", options);
    }

    CodecSession session_{{aac_codec_register, wave_codec_register}};
};

// Largest difference between `a` and the start of `b`, which must be at least as long.
int largest_difference(const std::vector<int16_t> &a, const std::vector<int16_t> &b) {
    if (b.size() < a.size()) return INT32_MAX;
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

struct PcmCase {
    const char *name;
    Tones tones;
    const char *options;
    const char *extension;
    const char *type;
    bool lossless;
    bool streams; // plays from a pipe
};

// ffmpeg 5.1 plays an M4A from its edit list's start but does not cut its end: the
// codec's samples are the first of ffmpeg's, as many as were encoded.
TEST_F(AacCodecTest, PlaysAsFfmpegDecodesFromAFileAndFromAPipe) {
    const PcmCase cases[] = {
        {"AAC-LC in ADTS", {44100, 2, 30000}, "-c:a aac -b:a 128k", ".aac", adts, false, true},
        {"AAC-LC in M4A", {48000, 2, 30000}, "-c:a aac -b:a 128k -movflags +faststart", ".m4a", mp4, false, true},
        {"AAC-LC in M4A, index at the end", {44100, 1, 30000}, "-c:a aac", ".m4a", mp4, false, true},
        {"ALAC 16-bit", {44100, 2, 30000}, "-c:a alac", ".m4a", mp4, true, true},
        {"ALAC 24-bit", {96000, 2, 30000, 24}, "-c:a alac", ".m4a", mp4, true, true},
    };
    for (const PcmCase &c : cases) {
        const MadeStream made = ffmpeg_stream(c.tones, c.options, c.extension);
        ASSERT_FALSE(made.bytes.empty() || made.reference.empty()) << c.name;
        for (const bool seekable : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (seekable ? " from a file" : " from a pipe"));
            const Playback playback = play(made, c.type, seekable);
            EXPECT_EQ(playback.start_status, STATUS_OK);
            EXPECT_EQ(playback.end_status, STATUS_END_OF_INPUT);
            EXPECT_EQ(playback.decode_errors, 0);
            ASSERT_EQ(playback.runs.size(), 1u);
            EXPECT_EQ(playback.runs[0].sample_rate, c.tones.sample_rate);
            EXPECT_EQ(playback.runs[0].channels, c.tones.channels);
            const std::vector<int16_t> samples = playback.all_samples();
            if (c.type == mp4) {
                EXPECT_EQ(playback.runs[0].frames(), c.tones.frames);
            }
            EXPECT_LE(largest_difference(samples, made.reference), c.lossless ? 0 : 1);
            if (c.lossless) {
                EXPECT_TRUE(samples == made.source);
            }
            EXPECT_STREQ(playback.info.mime_type, c.type);
        }
    }
}

// ADTS behind an ID3v2 tag (whose title is read) or behind junk plays as without them.
TEST_F(AacCodecTest, AdtsBehindATagOrJunkPlaysTheSame) {
    const MadeStream plain = ffmpeg_stream({44100, 2, 20000}, "-c:a aac", ".aac");
    const std::vector<int16_t> expected = play(plain, adts).all_samples();
    ASSERT_FALSE(expected.empty());
    using namespace std::string_literals;
    const std::string title = "TIT2\0\0\0\x07\0\0\x03Tagged"s;
    std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, static_cast<uint8_t>(title.size())};
    tag.insert(tag.end(), title.begin(), title.end());
    const std::string junk = "some junk before the first frame";
    for (const bool tagged : {true, false}) {
        MadeStream prefixed = plain;
        const std::vector<uint8_t> prefix = tagged ? tag : std::vector<uint8_t>(junk.begin(), junk.end());
        prefixed.bytes.insert(prefixed.bytes.begin(), prefix.begin(), prefix.end());
        for (const bool seekable : {true, false}) {
            SCOPED_TRACE(std::string(tagged ? "tag" : "junk") + (seekable ? ", file" : ", pipe"));
            const Playback playback = play(prefixed, adts, seekable);
            EXPECT_TRUE(playback.all_samples() == expected);
            if (tagged) {
                EXPECT_EQ(playback.tags.count("id3/title") ? playback.tags.at("id3/title") : "", "Tagged");
            }
        }
    }
}

// The length an encoder's edit list gives in milliseconds is not a whole number of
// samples; the media's end is exact, and ffmpeg 5.1 itself plays some of these short.
TEST_F(AacCodecTest, AnM4AOfNSamplesPlaysNSamples) {
    for (const uint32_t frames : {1000u, 2048u, 40518u, 44101u, 100000u}) {
        for (const char *options : {"-c:a aac", "-c:a alac"}) {
            const MadeStream made = ffmpeg_stream({44100, 2, frames}, options, ".m4a");
            ASSERT_FALSE(made.bytes.empty());
            const Playback playback = play(made, mp4);
            ASSERT_EQ(playback.runs.size(), 1u);
            EXPECT_EQ(playback.runs[0].frames(), frames) << options << " " << frames;
            EXPECT_NEAR(playback.info.duration_ms, frames * 1000.0 / 44100, 1);
        }
    }
}

// After a seek by time the rest of the stream is what a whole decoding gives there:
// ALAC exactly, AAC (whose decoder starts again a few frames early) within the noise
// of a lossy decoder's restart, which a shift of a single sample would exceed.
TEST_F(AacCodecTest, SeekByTimeGoesToTheExactSample) {
    struct SeekCase {
        const char *name;
        const char *options;
        const char *extension;
        const char *type;
        bool lossless;
    };
    for (const SeekCase &c :
         {SeekCase{"AAC in M4A", "-c:a aac", ".m4a", mp4, false}, SeekCase{"ALAC", "-c:a alac", ".m4a", mp4, true},
          SeekCase{"AAC in ADTS", "-c:a aac", ".aac", adts, false}}) {
        SCOPED_TRACE(c.name);
        const bool lossless = c.lossless;
        // ADTS: the whole of every frame, 88064 samples of priming and tones, plays.
        const MadeStream made = ffmpeg_stream({44100, 2, c.type == adts ? 88064u : 88200u}, c.options, c.extension);
        const std::vector<int16_t> whole = play(made, c.type).all_samples();
        PlayOptions options;
        options.steps_before_action = 3;
        options.action = [](Engine *engine) { ASSERT_EQ(input_seek_fraction(engine, 0.5f), STATUS_OK); };
        const Playback playback = play(made, c.type, true, options);
        EXPECT_EQ(playback.end_status, STATUS_END_OF_INPUT);
        const std::vector<int16_t> played = playback.all_samples();
        const std::size_t tail = (whole.size() / 2 + 1) / 2 * 2;
        ASSERT_GT(played.size(), tail);
        const std::vector<int16_t> played_tail(played.end() - static_cast<std::ptrdiff_t>(tail), played.end());
        const std::vector<int16_t> whole_tail(whole.end() - static_cast<std::ptrdiff_t>(tail), whole.end());
        if (lossless) {
            EXPECT_TRUE(played_tail == whole_tail);
        } else {
            EXPECT_GT(channel_snr(whole_tail, played_tail, 2, 0), 60.0);
        }
        EXPECT_LE(played.size() - tail, 3u * 8192 / 2); // the blocks before the seek, then the half
    }
}

TEST_F(AacCodecTest, TagsReadBackAsSet) {
    const std::string tags = " -metadata title='A Title' -metadata artist='The Artist' -metadata album='The Album'"
                             " -metadata date=2024 -metadata track=3/12 -metadata comment='Said once'"
                             " -metadata genre=Ambient";
    const std::map<std::string, std::string> expected = {
        {"id3/title", "A Title"}, {"id3/artist", "The Artist"}, {"id3/album", "The Album"}, {"id3/year", "2024"},
        {"id3/track", "3"},       {"id3/comment", "Said once"}, {"id3/genre", "Ambient"}};
    for (const char *codec : {"-c:a aac", "-c:a alac"}) {
        const MadeStream made = ffmpeg_stream({44100, 2, 4410}, codec + tags, ".m4a");
        for (const bool seekable : {true, false})
            EXPECT_EQ(play(made, mp4, seekable).tags, expected) << codec << (seekable ? " file" : " pipe");
    }
}

// The channels of 5.1 and 7.1 come in WAVE order: ALAC as ffmpeg decodes it (5.1: the
// source), and each AAC channel carries its own tone.
TEST_F(AacCodecTest, MultichannelStreamsKeepTheWaveOrder) {
    for (const uint32_t channels : {6u, 8u}) {
        const Tones tones{48000, channels, 24000};
        const MadeStream alac = ffmpeg_stream(tones, "-c:a alac", ".m4a");
        EXPECT_TRUE(play(alac, mp4).all_samples() == alac.reference) << channels;
        // ffmpeg's ALAC encoder stores 7.1 as its 7.1(wide) and decodes it so.
        if (channels == 6) {
            EXPECT_TRUE(alac.reference == alac.source);
        }
        const MadeStream aac = ffmpeg_stream(tones, "-c:a aac -b:a 384k", ".m4a");
        const std::vector<int16_t> decoded = play(aac, mp4).all_samples();
        ASSERT_EQ(decoded.size(), aac.source.size());
        for (uint32_t c = 0; c < channels; ++c) {
            if (c == 3) continue; // the LFE channel is low-passed
            EXPECT_GT(channel_snr(aac.source, decoded, channels, c), 10.0) << channels << " channel " << c;
        }
    }
}

TEST_F(AacCodecTest, OtherCodecsInMp4AndDamagedStreamsAreRefused) {
    const MadeStream ac3 = ffmpeg_stream({48000, 2, 9600}, "-c:a ac3", ".m4a");
    const MadeStream mp3 = ffmpeg_stream({48000, 2, 9600}, "-c:a libmp3lame", ".mp4");
    const MadeStream lc = ffmpeg_stream({44100, 2, 9600}, "-c:a aac -movflags +faststart", ".m4a");
    ASSERT_FALSE(ac3.bytes.empty() || mp3.bytes.empty() || lc.bytes.empty());
    MadeStream noise;
    noise.bytes.resize(20000);
    for (std::size_t i = 0; i < noise.bytes.size(); ++i) noise.bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    MadeStream no_movie = lc; // an ftyp box, then nothing of use
    no_movie.bytes.resize(64);
    struct RefusedCase {
        const char *name;
        const MadeStream *made;
        const char *type;
    };
    const RefusedCase cases[] = {{"AC-3 in MP4", &ac3, mp4},
                                 {"MP3 in MP4", &mp3, mp4},
                                 {"noise as MP4", &noise, mp4},
                                 {"noise as ADTS", &noise, adts},
                                 {"no movie box", &no_movie, mp4}};
    for (const bool seekable : {true, false}) {
        for (const RefusedCase &c : cases) {
            const Playback playback = play(*c.made, c.type, seekable);
            EXPECT_NE(playback.start_status, STATUS_OK) << c.name << (seekable ? " file" : " pipe");
            EXPECT_TRUE(playback.runs.empty()) << c.name;
        }
    }
}

// Damaged packets are passed over as ffmpeg passes them over, and a cut stream plays up
// to the cut: the same decoder then gives the same samples.
TEST_F(AacCodecTest, DamagedStreamsPlayAsFfmpegPlaysThem) {
    struct DamageCase {
        const char *name;
        const char *options;
        const char *extension;
        const char *type;
    };
    const DamageCase cases[] = {{"AAC in M4A", "-c:a aac -movflags +faststart", ".m4a", mp4},
                                {"AAC in ADTS", "-c:a aac", ".aac", adts},
                                {"ALAC", "-c:a alac -movflags +faststart", ".m4a", mp4}};
    for (const DamageCase &c : cases) {
        const MadeStream clean = ffmpeg_stream({44100, 2, 88200}, c.options, c.extension);
        ASSERT_FALSE(clean.bytes.empty());
        MadeStream flipped = clean, cut = clean;
        for (std::size_t at = clean.bytes.size() / 2; at < clean.bytes.size() / 2 + 64; ++at) flipped.bytes[at] ^= 0x5a;
        cut.bytes.resize(clean.bytes.size() * 6 / 10);
        for (MadeStream *damaged : {&flipped, &cut}) {
            TempDir dir;
            write_file(dir.file(std::string("damaged") + c.extension), damaged->bytes);
            const std::vector<int16_t> reference = ffmpeg_decoded(dir.file(std::string("damaged") + c.extension));
            for (const bool seekable : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (damaged == &cut ? " cut" : " flipped") +
                             (seekable ? ", file" : ", pipe"));
                const Playback playback = play(*damaged, c.type, seekable);
                EXPECT_EQ(playback.end_status, STATUS_END_OF_INPUT);
                const std::vector<int16_t> played = playback.all_samples();
                EXPECT_GT(played.size(), reference.size() * 9 / 10);
                EXPECT_LE(largest_difference(played, reference), 1);
            }
        }
    }
}

TEST(AacCodecProbe, TakesOnlyTheRecognisersTypes) {
    CodecModule codec{};
    aac_codec_register(&codec);
    EXPECT_EQ(codec.probe("audio/aac", nullptr), STATUS_OK);
    EXPECT_EQ(codec.probe("audio/mp4", "x.mp3"), STATUS_OK);
    for (const char *name : {"x.m4a", "x.aac", "x.mp4", "x.m4b"}) EXPECT_NE(codec.probe("unknown", name), STATUS_OK);
    EXPECT_NE(codec.probe("application/octet-stream", "x.m4a"), STATUS_OK);
    EXPECT_NE(codec.probe(nullptr, "x.m4a"), STATUS_OK);
}

// A machine without FFmpeg: its streams are refused and the next stream plays.
TEST_F(AacCodecTest, WithoutTheLibrariesTheStreamIsRefusedAndPlayGoesOn) {
    static constexpr CodecFormat absent{"AAC Audio Codec",    "", "", "", "audio/mp4", {}, "libavformat-absent.so",
                                        load_ffmpeg_libraries};
    CodecSession session({wave_codec_register, register_library_codec<absent>});
    const MadeStream lc = ffmpeg_stream({44100, 2, 4410}, "-c:a aac", ".m4a");
    PlayOptions options;
    options.mime_type = mp4;
    const Playback refused = session.play(lc.bytes, "x.m4a", options);
    EXPECT_EQ(refused.start_status, STATUS_NO_CODEC);
    const std::vector<uint8_t> pcm(4096 * 2, 0x11);
    const Playback played = session.play(WaveFileBuilder().format(pcm_format()).data(pcm).bytes(), "x.wav");
    EXPECT_EQ(played.all_samples().size(), pcm.size() / 2);
}

} // namespace
} // namespace sotto::testing
