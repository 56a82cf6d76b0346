// Streams encoded by flac, oggenc and opusenc from generated tones decode to their
// source: FLAC bit for bit, Vorbis and Opus with every sample and a high signal-to-
// noise ratio in every channel (which also shows the channels in their right order),
// from a file and from a pipe alike.
#include <gtest/gtest.h>

#include "codec_session.h"
#include "encoded_streams.h"

namespace sotto::testing {
namespace {

struct RoundTripCase {
    Encoder encoder;
    Signal signal;
    double min_snr_db; // 0: must be bit-exact
};

std::string describe(const RoundTripCase &c) {
    static const char *names[] = {"flac", "ogg_flac", "flac24", "vorbis", "opus"};
    return std::string(names[static_cast<int>(c.encoder)]) + "_" + std::to_string(c.signal.sample_rate) + "Hz_" +
           std::to_string(c.signal.channels) + "ch";
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, DecodesToTheSource) {
    if (!have_encoders()) GTEST_SKIP() << "sox, flac, oggenc or opusenc is not installed";
    const RoundTripCase &c = GetParam();
    TempDir dir;
    const std::string wave = dir.file("source.wav");
    const std::string encoded = dir.file(std::string("encoded") + extension(c.encoder));
    ASSERT_TRUE(make_wave(c.signal, wave));
    ASSERT_TRUE(encode(c.encoder, wave, encoded, ""));
    const std::vector<int16_t> source = wave_samples(wave);
    const std::vector<uint8_t> bytes = read_file(encoded);
    const std::string name = std::string("stream") + extension(c.encoder);

    CodecSession session;
    for (const bool seekable : {true, false}) {
        SCOPED_TRACE(seekable ? "file" : "pipe");
        PlayOptions options;
        options.seekable = seekable;
        const Playback playback = session.play(bytes, name, options);
        ASSERT_EQ(playback.start_status, STATUS_OK);
        EXPECT_EQ(playback.end_status, STATUS_END_OF_INPUT);
        EXPECT_EQ(playback.decode_errors, 0);
        ASSERT_EQ(playback.runs.size(), 1u);
        EXPECT_EQ(playback.runs[0].sample_rate, c.signal.sample_rate);
        EXPECT_EQ(playback.runs[0].channels, c.signal.channels);
        const std::vector<int16_t> decoded = playback.all_samples();
        ASSERT_EQ(decoded.size(), source.size());
        if (c.min_snr_db == 0) {
            EXPECT_TRUE(decoded == source);
            continue;
        }
        for (uint32_t channel = 0; channel < c.signal.channels; ++channel) {
            // The encoders low-pass the LFE channel hard; it must still be that channel.
            const bool lfe = c.signal.channels >= 6 && channel == 3;
            EXPECT_GE(channel_snr(source, decoded, c.signal.channels, channel), lfe ? 10.0 : c.min_snr_db)
                << "channel " << channel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, RoundTrip,
    ::testing::Values(RoundTripCase{Encoder::flac, {8000, 1}, 0}, RoundTripCase{Encoder::flac, {22050, 2}, 0},
                      RoundTripCase{Encoder::flac, {44100, 6}, 0}, RoundTripCase{Encoder::flac, {96000, 2}, 0},
                      RoundTripCase{Encoder::flac, {48000, 8, 16, 0.2}, 0},
                      RoundTripCase{Encoder::flac_24_bit, {48000, 2, 24}, 0},
                      RoundTripCase{Encoder::ogg_flac, {44100, 2}, 0}, RoundTripCase{Encoder::vorbis, {44100, 1}, 28},
                      RoundTripCase{Encoder::vorbis, {44100, 2}, 28}, RoundTripCase{Encoder::vorbis, {44100, 6}, 28},
                      RoundTripCase{Encoder::opus, {48000, 1}, 35}, RoundTripCase{Encoder::opus, {48000, 2}, 35},
                      RoundTripCase{Encoder::opus, {48000, 6}, 35}),
    [](const ::testing::TestParamInfo<RoundTripCase> &info) { return describe(info.param); });

} // namespace
} // namespace sotto::testing
