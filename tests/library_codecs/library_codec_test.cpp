// The FLAC, Vorbis and Opus codecs in the engine: which streams they take, chained
// streams, tags, seeks, damaged streams and a missing library.
#include <gtest/gtest.h>

#include <cstring>

#include "codec_session.h"
#include "codecs/flac/flac_codec.h"
#include "encoded_streams.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {
namespace {

// Encodes generated signals with the command-line encoders, plays the bytes in process through a
// CodecSession and checks the Playback that comes back: statuses, runs of output, tags, stream
// figures and samples. Expected values come from the signal's own parameters or from an
// undisturbed playback of the same bytes. googletest builds a new fixture, and with it a new
// session_, for each test, while the plays inside one test share it. The probe test stands outside
// the fixture, so it runs without the encoders.
class LibraryCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_encoders()) GTEST_SKIP() << "sox, flac, oggenc or opusenc is not installed";
    }

    static PlayOptions from(bool seekable) {
        PlayOptions options;
        options.seekable = seekable;
        return options;
    }

    CodecSession session_;
};

struct ProbeCase {
    int32_t (*fill)(CodecModule *);
    const char *mime_type;
    const char *name;
    bool accepted;
};

TEST(LibraryCodecProbe, TakesItsTypeAndByGenericTypeItsExtensions) {
    // A specific type decides whatever the name says: audio/flac with song.ogg goes to FLAC,
    // audio/mpeg with song.flac does not. For a generic type the extension counts, in upper or
    // lower case, and it is what follows the last dot of the last path component, so
    // song.flac.mp3, flac and dir.ogg/song are refused. Bare audio/ogg is taken by all three
    // codecs, even with an empty or null name. A null type is refused although the name fits.
    const ProbeCase cases[] = {
        {flac_codec_register, "audio/flac", "song.ogg", true},
        {flac_codec_register, "unknown", "song.flac", true},
        {flac_codec_register, "audio/unknown", "SONG.FLAC", true},
        {flac_codec_register, "unknown", "song.flac.mp3", false},
        {flac_codec_register, "unknown", "flac", false},
        {flac_codec_register, "unknown", nullptr, false},
        {flac_codec_register, "audio/mpeg", "song.flac", false},
        {vorbis_codec_register, "audio/ogg; codecs=vorbis", "song.mp3", true},
        {vorbis_codec_register, "unknown", "song.ogg", true},
        {vorbis_codec_register, "audio", "song.oga", true},
        {vorbis_codec_register, "audio/ogg", "song.ogg", true}, // bare Ogg: its first audio stream decides
        {flac_codec_register, "audio/ogg", "", true},
        {opus_codec_register, "audio/ogg", nullptr, true},
        {vorbis_codec_register, "audio/flac", "song.ogg", false},
        {vorbis_codec_register, "unknown", "dir.ogg/song", false},
        {opus_codec_register, "audio/ogg; codecs=opus", "", true},
        {opus_codec_register, "unknown", "song.opus", true},
        {opus_codec_register, "unknown", "song.ogg", false},
        {opus_codec_register, nullptr, "song.opus", false},
    };
    for (const ProbeCase &c : cases) {
        CodecModule codec{};
        c.fill(&codec);
        EXPECT_EQ(codec.probe(c.mime_type, c.name) == STATUS_OK, c.accepted)
            << (c.mime_type ? c.mime_type : "(none)") << " " << (c.name ? c.name : "(none)");
    }
}

// Two streams of different formats, one after the other in one Ogg file.
TEST_F(LibraryCodecTest, ChainedStreamsPlayInSequenceWithTheirOwnFormats) {
    struct ChainCase {
        Encoder encoder;
        Signal first, second;
    };
    const ChainCase cases[] = {
        {Encoder::vorbis, {22050, 1, 16, 0.3}, {44100, 2, 16, 0.4}},
        {Encoder::opus, {48000, 1, 16, 0.3}, {48000, 2, 16, 0.4}},
    };
    for (const ChainCase &c : cases) {
        std::vector<uint8_t> chain = encoded_signal(c.encoder, c.first, "--comment TITLE=One");
        const std::vector<uint8_t> second = encoded_signal(c.encoder, c.second, "--comment TITLE=Two");
        ASSERT_FALSE(chain.empty() || second.empty());
        chain.insert(chain.end(), second.begin(), second.end());
        for (const bool seekable : {true, false}) {
            SCOPED_TRACE(std::string(extension(c.encoder)) + (seekable ? " file" : " pipe"));
            const Playback playback = session_.play(chain, std::string("chain") + extension(c.encoder), from(seekable));
            EXPECT_EQ(playback.end_status, STATUS_END_OF_INPUT);
            ASSERT_EQ(playback.runs.size(), 2u);
            for (int link = 0; link < 2; ++link) {
                const Signal &signal = link == 0 ? c.first : c.second;
                EXPECT_EQ(playback.runs[link].sample_rate, signal.sample_rate);
                EXPECT_EQ(playback.runs[link].channels, signal.channels);
                // Vorbis and Opus code audio in blocks, so an exact count shows that padding was
                // cut off: 22050 Hz * 0.3 s gives 6615 frames, then 44100 * 0.4 gives 17640.
                EXPECT_EQ(playback.runs[link].frames(), static_cast<uint32_t>(signal.sample_rate * signal.seconds));
            }
            ASSERT_EQ(playback.format_masks.size(), 2u);
            // Both chains go from mono to stereo, but the Opus one stays at 48000 Hz, so the
            // channel bit is the change that both cases share.
            EXPECT_NE(playback.format_masks[1] & CONTROL_CHANNELS, 0u);
            EXPECT_EQ(playback.tags.at("id3/title"), "Two");
        }
    }
}

TEST_F(LibraryCodecTest, TagsReadBackAsSet) {
    // Compared as a whole map, so an extra key fails too: UNMAPPED must not show up, nor anything
    // an encoder adds itself. ARTIST and artist are one field, since Vorbis comment names ignore
    // case, and its two values are joined with "; " in stream order.
    const std::map<std::string, std::string> expected = {
        {"id3/title", "A Title"},   {"id3/artist", "First; second"}, {"id3/album", "The Album"},
        {"id3/year", "2024-05-01"}, {"id3/comment", "Said once"},    {"id3/genre", "Ambient"},
        {"id3/track", "7"}};
    const std::vector<std::string> comments = {"TITLE=A Title",   "ARTIST=First",    "artist=second",
                                               "ALBUM=The Album", "DATE=2024-05-01", "Comment=Said once",
                                               "GENRE=Ambient",   "TRACKNUMBER=7",   "UNMAPPED=x"};
    struct TagCase {
        Encoder encoder;
        const char *option;
    };
    for (const TagCase &c :
         {TagCase{Encoder::flac, "-T"}, TagCase{Encoder::vorbis, "-c"}, TagCase{Encoder::opus, "--comment"}}) {
        std::string options;
        for (const std::string &comment : comments) options += std::string(" ") + c.option + " '" + comment + "'";
        const std::vector<uint8_t> bytes = encoded_signal(c.encoder, {48000, 2, 16, 0.1}, options);
        ASSERT_FALSE(bytes.empty());
        for (const bool seekable : {true, false}) {
            const Playback playback =
                session_.play(bytes, std::string("tagged") + extension(c.encoder), from(seekable));
            EXPECT_EQ(playback.tags, expected) << extension(c.encoder) << (seekable ? " file" : " pipe");
        }
    }
}

TEST_F(LibraryCodecTest, PublishesTheStreamsFigures) {
    struct FigureCase {
        Encoder encoder;
        const char *mime_type;
        uint32_t sample_rate;
    };
    for (const FigureCase &c : {FigureCase{Encoder::flac, "audio/flac", 44100},
                                FigureCase{Encoder::vorbis, "audio/ogg; codecs=vorbis", 44100},
                                FigureCase{Encoder::opus, "audio/ogg; codecs=opus", 48000}}) {
        const std::vector<uint8_t> bytes = encoded_signal(c.encoder, {c.sample_rate, 2, 16, 2.0});
        const Playback playback = session_.play(bytes, std::string("figures") + extension(c.encoder));
        SCOPED_TRACE(c.mime_type);
        EXPECT_STREQ(playback.info.mime_type, c.mime_type);
        EXPECT_EQ(playback.info.sample_rate, c.sample_rate);
        EXPECT_EQ(playback.info.channels, 2u);
        EXPECT_NEAR(playback.info.duration_ms, 2000, 1);
        // At most the whole file's bits over its playing time (the libraries leave out the
        // headers), and in kbit/s.
        const double file_kbps = bytes.size() * 8 / 2.0 / 1000;
        // A 50000-byte file over 2 seconds is 200 kbit/s, so figures above 40 and up to 210 pass;
        // one given in bit/s would be 1000 times too large and fail. The 2.0 is the length of the
        // signal encoded above and has to change with it.
        EXPECT_GT(playback.info.bit_rate, file_kbps * 0.2);
        EXPECT_LE(playback.info.bit_rate, file_kbps * 1.05);
    }
}

// A seek by time lands on the exact sample: the rest of the stream follows from there.
TEST_F(LibraryCodecTest, SeekByTimeGoesToTheExactSample) {
    for (const Encoder encoder : {Encoder::flac, Encoder::vorbis, Encoder::opus}) {
        const Signal signal{48000, 2, 16, 1.0};
        const std::vector<uint8_t> bytes = encoded_signal(encoder, signal);
        const std::vector<int16_t> whole = session_.play(bytes, std::string("x") + extension(encoder)).all_samples();
        PlayOptions options;
        options.steps_before_action = 3;
        options.action = [](Engine *engine) { ASSERT_EQ(input_seek_fraction(engine, 0.75f), STATUS_OK); };
        const Playback playback = session_.play(bytes, std::string("x") + extension(encoder), options);
        SCOPED_TRACE(extension(encoder));
        EXPECT_EQ(playback.end_status, STATUS_END_OF_INPUT);
        const std::vector<int16_t> played = playback.all_samples();
        // One second of stereo at 48000 Hz is 96000 samples, so the part after 0.75 is the last
        // 24000, counted over both channels.
        const std::size_t tail = whole.size() / 4;
        // Guards the iterator arithmetic below, which would step in front of the beginning if
        // fewer samples had played.
        ASSERT_GT(played.size(), tail);
        const std::vector<int16_t> played_tail(played.end() - static_cast<std::ptrdiff_t>(tail), played.end());
        const std::vector<int16_t> expected_tail(whole.end() - static_cast<std::ptrdiff_t>(tail), whole.end());
        if (encoder == Encoder::flac)
            EXPECT_TRUE(played_tail == expected_tail);
        else // a lossy decoder restarting mid-stream converges on the same samples
            EXPECT_GT(channel_snr(expected_tail, played_tail, 2, 0), 20.0);
        // Blocks before the seek, then exactly the last quarter.
        const std::size_t before = played.size() - tail;
        // The tail alone can't prove the seek, since a stream played straight through ends in the
        // same samples. The count before it does: an ignored seek would leave 72000 samples there,
        // while three steps of at most 8192 bytes give at most 12288 16-bit samples. An odd count
        // would mean a split stereo frame.
        EXPECT_EQ(before % 2, 0u);
        EXPECT_LE(before, 3u * 8192 / 2);
    }
}

// Damaged bytes are decode errors; what can be decoded still plays and the stream ends.
TEST_F(LibraryCodecTest, DamagedStreamsPlayWhatCanBeDecodedAndEnd) {
    for (const Encoder encoder : {Encoder::flac, Encoder::vorbis, Encoder::opus}) {
        // Long enough for several Ogg pages, of which the damage spoils one or two.
        const Signal signal{48000, 2, 16, 4.0};
        const std::vector<uint8_t> clean = encoded_signal(encoder, signal);
        ASSERT_FALSE(clean.empty());
        // Counted over both channels: 48000 * 4 * 2 = 384000.
        const std::size_t source_samples = static_cast<std::size_t>(signal.sample_rate * signal.seconds) * 2;
        std::vector<uint8_t> flipped = clean;
        // XOR with a nonzero value changes each of the 64 bytes, and the middle of the file lies
        // behind the headers, so the stream still opens.
        for (std::size_t at = clean.size() / 2; at < clean.size() / 2 + 64; ++at) flipped[at] ^= 0x5a;
        const std::vector<uint8_t> truncated(clean.begin(),
                                             clean.begin() + static_cast<std::ptrdiff_t>(clean.size() * 6 / 10));
        for (const bool seekable : {true, false}) {
            SCOPED_TRACE(std::string(extension(encoder)) + (seekable ? " file" : " pipe"));
            const Playback damaged =
                session_.play(flipped, std::string("damaged") + extension(encoder), from(seekable));
            EXPECT_EQ(damaged.end_status, STATUS_END_OF_INPUT);
            EXPECT_GE(damaged.decode_errors, 1);
            EXPECT_GT(damaged.all_samples().size(), source_samples / 2);
            EXPECT_LE(damaged.all_samples().size(), source_samples);
            const Playback cut = session_.play(truncated, std::string("cut") + extension(encoder), from(seekable));
            EXPECT_EQ(cut.end_status, STATUS_END_OF_INPUT);
            // 60% of the bytes is about 60% of the playing time, 230400 samples, but not exactly
            // so with a varying bit rate, hence the wide window from 76800 to 249600. Decode
            // errors are not checked for the cut stream.
            EXPECT_GT(cut.all_samples().size(), source_samples * 2 / 10); // whole pages only
            EXPECT_LT(cut.all_samples().size(), source_samples * 65 / 100);
        }
    }
}

TEST_F(LibraryCodecTest, StreamsOfAnotherFormatAreRefused) {
    // The letter A repeated holds neither the fLaC nor the OggS mark, so the file name is all that
    // speaks for a codec, and the refusal has to come from reading the stream itself.
    const std::vector<uint8_t> noise(20000, 0x41);
    for (const char *name : {"noise.flac", "noise.ogg", "noise.opus"}) {
        const Playback playback = session_.play(noise, name);
        EXPECT_EQ(playback.start_status, STATUS_BAD_STREAM) << name;
        EXPECT_TRUE(playback.runs.empty());
    }
}

TEST_F(LibraryCodecTest, MonoModesTakeOneChannelOrMixBoth) {
    const std::vector<uint8_t> bytes = encoded_signal(Encoder::flac, {44100, 2, 16, 0.2});
    const std::vector<int16_t> stereo = session_.play(bytes, "x.flac").all_samples();
    for (const int32_t mode : {1, 2, 3}) {
        PlayOptions options;
        options.mono_mode = mode;
        const Playback mono = session_.play(bytes, "x.flac", options);
        ASSERT_EQ(mono.runs.size(), 1u);
        EXPECT_EQ(mono.runs[0].channels, 1u);
        const std::vector<int16_t> samples = mono.all_samples();
        // One mono sample per stereo frame; this also keeps the indexes 2 * i and 2 * i + 1 below
        // in range.
        ASSERT_EQ(samples.size() * 2, stereo.size());
        for (std::size_t i = 0; i < samples.size(); i += 997) {
            const int32_t left = stereo[2 * i], right = stereo[2 * i + 1];
            // The sum is formed in 32 bits, so 30000 + 30000 does not overflow; the shift rounds
            // down, so -3 gives -2 where a division would give -1. FLAC is lossless and both
            // playbacks decode the same bytes, which is why equality can be exact.
            const int32_t expected = mode == 1 ? left : mode == 2 ? right : (left + right) >> 1;
            ASSERT_EQ(samples[i], expected) << "mode " << mode << " frame " << i;
        }
    }
}

// A machine without the library: the codec refuses its streams, writes nothing, and
// the next stream plays.
constexpr CodecFormat flac_without_library{
    "FLAC Audio Codec", "Version 1.0",   "any flac stream",      "",
    "audio/flac",       flac_extensions, "libFLAC-absent.so.12", load_flac_library};

TEST_F(LibraryCodecTest, WithoutItsLibraryACodecRefusesItsStreamsAndPlayGoesOn) {
    // With just these two codecs registered, no other one can take the FLAC stream when its
    // library fails to load. One session plays both streams, so the second play shows that the
    // refusal left it usable.
    CodecSession session({wave_codec_register, register_library_codec<flac_without_library>});
    const std::vector<uint8_t> flac = encoded_signal(Encoder::flac, {44100, 2, 16, 0.2});
    const Playback refused = session.play(flac, "x.flac");
    EXPECT_EQ(refused.start_status, STATUS_NO_CODEC);
    EXPECT_TRUE(refused.runs.empty());
    const std::vector<uint8_t> pcm(4096 * 2, 0x11);
    const std::vector<uint8_t> wave = WaveFileBuilder().format(pcm_format()).data(pcm).bytes();
    const Playback played = session.play(wave, "x.wav");
    EXPECT_EQ(played.start_status, STATUS_OK);
    // 8192 bytes of 16-bit PCM are 4096 samples.
    EXPECT_EQ(played.all_samples().size(), pcm.size() / 2);
}

} // namespace
} // namespace sotto::testing
