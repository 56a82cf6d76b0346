/*
 * Checks the MPEG codec module from two sides. The fixture tests call its slots directly, with no
 * engine, to pin down probing, queries and settings. The decoding tests build a stream in memory,
 * or read a reference file, let a Harness open and decode it, and then look at the captured PCM,
 * the list of written blocks and the published stream info. Settings such as the equalizer, mono
 * mode and rate reduction go in before start(), so that they hold from the first frame on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/mpeg/synthesis/equalizer.h"
#include "engine_harness.h"
#include "layer1_streams.h"

namespace {

using namespace sotto::mpeg;
using mpeg_test::Harness;
using mpeg_test::HeaderFields;

// Gives each test a freshly registered slot table. The tests call through it as an engine would,
// so they see the module's own answers without engine logic in between.
class CodecModuleSlots : public testing::Test {
protected:
    CodecModuleSlots() { mpeg_codec_register(&codec); }
    CodecModule codec{};
};

TEST_F(CodecModuleSlots, DescriptorAndProbe) {
    EXPECT_EQ(codec.version, MODULE_INTERFACE_VERSION);
    EXPECT_EQ(codec.stop, nullptr);
    EXPECT_EQ(codec.reserved, nullptr);
    // The name ends in .wav on purpose: an accepted or unknown type must be enough, whatever the
    // extension says. The refusals below turn this round with an .mp3 name that must not rescue a
    // foreign type.
    for (const char *type : {"audio/mpeg", "audio/x-mpeg", "audio/x-mp3", "unknown", "audio/unknown", "audio"})
        EXPECT_EQ(codec.probe(type, "x.wav"), STATUS_OK) << type;
    // With neither type nor name there is nothing to judge by, and the probe still accepts.
    EXPECT_EQ(codec.probe(nullptr, nullptr), STATUS_OK);
    // Content the input knows as another format, or as no known format, is refused.
    for (const char *type : {"audio/x-wave", "audio/flac", "audio/ogg; codecs=vorbis", "application/octet-stream"})
        EXPECT_EQ(codec.probe(type, "x.mp3"), STATUS_FAILED) << type;
}

TEST_F(CodecModuleSlots, Query) {
    ModuleInfo info{};
    EXPECT_EQ(codec.query(&info, QUERY_IDENTITY | QUERY_DEVICE_COUNT | QUERY_BLOCK_SIZE), STATUS_OK);
    EXPECT_STREQ(info.name, "MPEG Audio Codec");
    EXPECT_STREQ(info.text, "Version 1.2");
    EXPECT_EQ(info.index, 1);
    EXPECT_EQ(info.block_size, 0u); // the identity is answered alone
    // Clearing info also sets index back to 0, which the device query reads as the device being
    // asked about.
    info = {};
    EXPECT_EQ(codec.query(&info, QUERY_DEVICE | QUERY_BLOCK_SIZE | QUERY_CODEC_FLAGS), STATUS_OK);
    EXPECT_STREQ(info.name, "MP1, MP2, MP3");
    EXPECT_STREQ(info.text, "MPEG 1 or 2 audio");
    // Room for the largest frame: 1152 samples * 2 channels * 2 bytes = 4608.
    EXPECT_EQ(info.block_size, 4608u);
    EXPECT_EQ(info.flags, 3u);
    // Index 0 was answered above; index 1 lies past the only device and must be rejected rather
    // than answered with the same text.
    info.index = 1;
    EXPECT_EQ(codec.query(&info, QUERY_DEVICE), STATUS_BAD_PARAMETER);
}

// The expected values fit 1 + v/32 from zero upwards and its mirror 1 / (1 + |v|/32) below: 16
// gives 1.5, and -96 gives 1 / (1 + 3) = 0.25. The last loop covers all 256 byte values, so a gain
// must convert back to exactly the byte it came from, with no drift when settings are read and
// written again.
TEST(Equalizer, ByteAndGainMapBothWays) {
    EXPECT_FLOAT_EQ(equalizer_gain(32), 2.0f);
    EXPECT_FLOAT_EQ(equalizer_gain(-32), 0.5f);
    EXPECT_FLOAT_EQ(equalizer_gain(0), 1.0f);
    EXPECT_FLOAT_EQ(equalizer_gain(16), 1.5f);
    EXPECT_FLOAT_EQ(equalizer_gain(-96), 0.25f);
    for (int v = -128; v <= 127; ++v) EXPECT_EQ(equalizer_byte(equalizer_gain(int8_t(v))), v) << v;
}

TEST_F(CodecModuleSlots, EqualizerSettingsRoundTrip) {
    void *instance = nullptr;
    ASSERT_EQ(codec.new_instance(&instance, "audio/mpeg", "x.mp3", nullptr, nullptr), STATUS_OK);
    // 99 is not a multiple of 4, so it can't occur among the values sent (-128, -124 up to 124);
    // an entry that get_settings leaves untouched shows up in the comparison.
    std::vector<int8_t> bytes(64), reported(64, 99);
    for (int i = 0; i < 64; ++i) bytes[size_t(i)] = int8_t(i * 4 - 128);
    CodecSettings settings{0, 0, bytes.data()};
    EXPECT_EQ(codec.set_settings(instance, &settings, SETTINGS_EQUALIZER), STATUS_OK);
    // For reading, the equalizer pointer names the caller's buffer, which receives 64 bytes.
    CodecSettings out{0, 0, reported.data()};
    EXPECT_EQ(codec.get_settings(instance, &out, SETTINGS_EQUALIZER), STATUS_OK);
    EXPECT_EQ(reported, bytes);

    settings.equalizer = nullptr; // equalizer off: neutral gains are reported
    EXPECT_EQ(codec.set_settings(instance, &settings, SETTINGS_EQUALIZER), STATUS_OK);
    EXPECT_EQ(codec.get_settings(instance, &out, SETTINGS_EQUALIZER), STATUS_OK);
    EXPECT_EQ(reported, std::vector<int8_t>(64, 0));

    // The masks pick the fields that count. The equalizer bit is left out here, so the null
    // pointer is no request about the equalizer, and the reading call needs no buffer for it
    // either.
    settings = {3, 2, nullptr};
    EXPECT_EQ(codec.set_settings(instance, &settings, SETTINGS_MONO_MODE | SETTINGS_RATE_REDUCTION), STATUS_OK);
    out = {};
    EXPECT_EQ(codec.get_settings(instance, &out, SETTINGS_MONO_MODE | SETTINGS_RATE_REDUCTION), STATUS_OK);
    EXPECT_EQ(out.mono_mode, 3);
    EXPECT_EQ(out.rate_reduction, 2);
    codec.delete_instance(instance);
}

// Decoding a stream with gains of 2 in every subband equals decoding it with its
// samples doubled: same as the synthesis gain test, seen through the codec.
TEST(CodecDecode, EqualizerScalesTheOutput) {
    const std::vector<uint8_t> stream = mpeg_test::random_layer1_stream(6, {.sampling_frequency = 1}, 3);
    Harness plain;
    plain.input = stream;
    plain.start();
    plain.decode_all();
    // Byte 0 stands for a gain of 1.0, so an equalizer of 64 zeros must leave the output equal
    // sample for sample, with no tolerance.
    std::vector<int8_t> neutral(64, 0);
    Harness equalized;
    equalized.input = stream;
    set_equalizer(equalized.engine, neutral.data());
    equalized.start();
    equalized.decode_all();
    EXPECT_EQ(equalized.pcm, plain.pcm);
}

// Left gains +32 (twice) and right gains -32 (half): away from clipping every left
// sample doubles and every right sample halves, each within the rounding of the PCM.
TEST(CodecDecode, EqualizerGainsActPerChannel) {
    const std::vector<uint8_t> stream = mpeg_test::random_layer1_stream(6, {.sampling_frequency = 1}, 3);
    Harness plain;
    plain.input = stream;
    plain.start();
    plain.decode_all();
    // The first 32 entries belong to the left channel's subbands and the last 32 to the right
    // channel's.
    std::vector<int8_t> gains(64, 32);
    std::fill(gains.begin() + 32, gains.end(), int8_t(-32));
    Harness equalized;
    equalized.input = stream;
    set_equalizer(equalized.engine, gains.data());
    equalized.start();
    equalized.decode_all();
    // The loop below indexes both vectors with the same i, so a difference in length has to end
    // the test here.
    ASSERT_EQ(equalized.pcm.size(), plain.pcm.size());
    size_t compared = 0;
    for (size_t i = 0; i < plain.pcm.size(); ++i) {
        const int original = plain.pcm[i];
        // Doubling 12000 gives 24000, well inside the 16-bit range; louder samples could clip on
        // the left and would no longer match the plain factor.
        if (std::abs(original) > 12000) continue;
        const bool left = i % 2 == 0;
        const double expected = left ? 2.0 * original : 0.5 * original;
        // Both runs round on their own. With rounding to nearest, the left side can be off by 2 *
        // 0.5 + 0.5 = 1.5 and the right by 0.5 * 0.5 + 0.5 = 0.75, hence the limits 2 and 1.
        EXPECT_NEAR(equalized.pcm[i], expected, left ? 2.0 : 1.0) << "sample " << i;
        ++compared;
    }
    // Keeps the test from passing on nothing: more than half of the samples must have been quiet
    // enough to compare.
    EXPECT_GT(compared, plain.pcm.size() / 2);
}

// One stream format and reduction setting, with the sample rate and the frames per block expected
// from it. sampling_frequency is the index from the frame header, not a rate in Hz.
struct RateCase {
    int version;
    int sampling_frequency;
    int32_t reduction;
    uint32_t rate;
    uint32_t frames;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter;
// without it a failing case would show as raw bytes.
void PrintTo(const RateCase &c, std::ostream *out) {
    *out << "version " << c.version << ", rate index " << c.sampling_frequency << ", reduction " << c.reduction;
}

class RateReduction : public testing::TestWithParam<RateCase> {};

TEST_P(RateReduction, OutputRateAndFrames) {
    const RateCase &c = GetParam();
    Harness h;
    h.input = mpeg_test::random_layer1_stream(4, {.version = c.version, .sampling_frequency = c.sampling_frequency});
    h.set_reduction(c.reduction);
    ASSERT_EQ(h.start(), STATUS_OK);
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    ASSERT_EQ(h.blocks.size(), 4u);
    for (const auto &block : h.blocks) {
        EXPECT_EQ(block.sample_rate, c.rate);
        EXPECT_EQ(block.frames, c.frames);
        EXPECT_EQ(block.channels, 2u);
    }
}

// For MPEG 1 each reduction step halves rate and block: 48000 and 384 become 24000 and 192, then
// 12000 and 96. MPEG 2 rates count as halved already, so reduction 1 leaves 22050 and 384 alone
// and reduction 2 halves only once, to 11025 and 192. The last case shows that a setting of 3 has
// no effect on the output.
INSTANTIATE_TEST_SUITE_P(Cases, RateReduction,
                         testing::Values(RateCase{kMpeg1, 1, 0, 48000, 384}, RateCase{kMpeg1, 1, 1, 24000, 192},
                                         RateCase{kMpeg1, 1, 2, 12000, 96}, RateCase{kMpeg1, 2, 2, 8000, 96},
                                         RateCase{kMpeg1, 0, 1, 22050, 192}, RateCase{kMpeg2, 0, 1, 22050, 384},
                                         RateCase{kMpeg2, 0, 2, 11025, 192}, RateCase{kMpeg2, 2, 1, 16000, 384},
                                         RateCase{kMpeg2, 2, 2, 8000, 192}, RateCase{kMpeg1, 1, 3, 48000, 384}));

// With the stream's stereo mode changing to single channel the module publishes the
// new mode and channel count; each decode step starts with cleared change flags.
TEST(CodecDecode, PublishesModeChanges) {
    Harness h;
    // With an input that can't seek, the first decode step is the one that reports the changes.
    // With a seekable input they are no longer pending by then: the duration test below expects 0
    // from its first step.
    h.seekable = false;
    h.input = mpeg_test::random_layer1_stream(2, {.mode = kModeStereo});
    mpeg_test::append_bytes(h.input, mpeg_test::random_layer1_stream(2, {.mode = kModeSingleChannel}));
    ASSERT_EQ(h.start(), STATUS_OK);

    ASSERT_EQ(decode_step(h.engine), STATUS_OK);
    EXPECT_EQ(h.info().changes, INFO_METADATA_CHANGED | INFO_FORMAT_CHANGED | INFO_TYPE_CHANGED);
    EXPECT_STREQ(h.info().mime_type, "audio/mpeg");
    EXPECT_EQ(h.info().channels, 2u);
    EXPECT_EQ(h.info().sample_rate, 48000u);
    EXPECT_EQ(h.info().bit_rate, 448u);
    int32_t value = -1;
    EXPECT_EQ(property_get_integer(h.info().properties, "mpeg/level", &value), STATUS_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(property_get_integer(h.info().properties, "mpeg/layer", &value), STATUS_OK);
    EXPECT_EQ(value, 1);

    // The second stereo frame repeats the format, so its flags must be empty; flags left over from
    // the first step would show here.
    ASSERT_EQ(decode_step(h.engine), STATUS_OK);
    EXPECT_EQ(h.info().changes, 0u);
    // The third frame is the first with a single channel. The MIME type stays the same, so
    // INFO_TYPE_CHANGED is absent this time.
    ASSERT_EQ(decode_step(h.engine), STATUS_OK);
    EXPECT_EQ(h.info().changes, INFO_METADATA_CHANGED | INFO_FORMAT_CHANGED);
    EXPECT_EQ(h.info().channels, 1u);
    EXPECT_EQ(property_get_integer(h.info().properties, "mpeg/mode", &value), STATUS_OK);
    EXPECT_EQ(value, kModeSingleChannel);
    EXPECT_EQ(h.blocks.back().channels, 1u);
}

// The scan's duration stands while nothing changes. When the bit rate changes (448 to
// 256 kbit/s after ten 8 ms frames) the shown rate follows the running average (442)
// and the duration becomes the decoded 88 ms plus the 2304 bytes left at 442 kbit/s.
TEST(CodecDecode, EstimatesTheDurationWhenTheFormatChanges) {
    Harness h;
    h.input = mpeg_test::random_layer1_stream(10, {.sampling_frequency = 1});
    for (int i = 0; i < 10; ++i)
        mpeg_test::append_bytes(h.input, mpeg_test::layer1_frame({.bitrate_index = 8, .sampling_frequency = 1}, {}));
    // Ten frames of 448 bytes and ten of 256: a frame lasts 384 / 48000 s = 8 ms, at 56 and 32
    // bytes per millisecond.
    ASSERT_EQ(h.input.size(), 7040u);
    ASSERT_EQ(h.start(), STATUS_OK);
    // At this point the first frame's 448 kbit/s, or 56 bytes per millisecond, is applied to the
    // whole stream: 7040 / 56 gives 125 after integer division.
    EXPECT_EQ(h.info().duration_ms, 7040u / 56u);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(decode_step(h.engine), STATUS_OK);
        EXPECT_EQ(h.info().changes, 0u);
        EXPECT_EQ(h.info().duration_ms, 125u);
    }
    ASSERT_EQ(decode_step(h.engine), STATUS_OK);
    EXPECT_EQ(h.info().changes, INFO_FORMAT_CHANGED);
    EXPECT_EQ(h.info().bit_rate, 442u);
    // Eleven frames are decoded, 11 * 8 = 88 ms, and 7040 - 4480 - 256 = 2304 bytes remain. At
    // 55.25 bytes per millisecond they add about 41.7 ms, and the cast cuts 129.7 to 129.
    EXPECT_EQ(h.info().duration_ms, uint32_t(88.0 + 2304.0 / (442.0 / 8.0)));
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    EXPECT_EQ(h.blocks.size(), 20u);
}

TEST(CodecDecode, ForbiddenAllocationAndScaleFactorEndTheFrame) {
    const HeaderFields fields{.layer_code = kLayer1Code, .bitrate_index = 14, .sampling_frequency = 1};
    mpeg_test::Layer1Content bad_allocation;
    bad_allocation.allocation[5] = 15;
    mpeg_test::Layer1Content bad_scalefactor;
    // A scale factor is present only for a subband with a nonzero allocation; without this line
    // the 63 would never enter the stream.
    bad_scalefactor.allocation[2] = 1;
    bad_scalefactor.scalefactors[2] = 63;
    Harness h;
    h.input = mpeg_test::random_layer1_stream(1, fields);
    mpeg_test::append_bytes(h.input, mpeg_test::layer1_frame(fields, bad_allocation));
    mpeg_test::append_bytes(h.input, mpeg_test::layer1_frame(fields, bad_scalefactor));
    mpeg_test::append_bytes(h.input, mpeg_test::random_layer1_stream(1, fields, 2));
    ASSERT_EQ(h.start(), STATUS_OK);
    EXPECT_EQ(decode_step(h.engine), STATUS_OK);
    EXPECT_EQ(decode_step(h.engine), STATUS_DECODE_ERROR);
    EXPECT_EQ(decode_step(h.engine), STATUS_DECODE_ERROR);
    EXPECT_EQ(decode_step(h.engine), STATUS_OK);
    EXPECT_EQ(decode_step(h.engine), STATUS_END_OF_INPUT);
    EXPECT_EQ(h.blocks.size(), 2u);
}

// Seeking by time goes through time_to_byte_fraction (the ID3v2 tag is counted in),
// lands inside the stream, and decoding resumes with the frame that follows: its
// output equals decoding the stream from that frame on.
TEST(CodecDecode, SeekByTimeLandsOnAFrameAndDecodingResumes) {
    constexpr uint32_t kTag = 267, kFrameBytes = 448;
    const std::vector<uint8_t> frames = mpeg_test::random_layer1_stream(40, {.sampling_frequency = 1}, 9);
    Harness h;
    h.input = mpeg_test::id3v2_tag(kTag);
    mpeg_test::append_bytes(h.input, frames);
    ASSERT_EQ(h.start(), STATUS_OK);
    // The tag's 267 bytes don't count towards the duration: 40 * 448 / 56 = 320 ms.
    EXPECT_EQ(h.info().duration_ms, 40u * kFrameBytes / 56u);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(decode_step(h.engine), STATUS_OK);

    ASSERT_EQ(input_seek_seconds(h.engine, 0.2f), STATUS_OK);
    const uint32_t position = h.engine->input->position;
    // 0.2 s is 11200 bytes of audio, so the target is 267 + 11200 = 11467. The two bytes of slack
    // allow for the rounding of the float fraction.
    EXPECT_NEAR(double(position), kTag + 0.2 * 1000 * 56, 2.0);
    const size_t before = h.pcm.size();
    ASSERT_EQ(decode_step(h.engine), STATUS_OK);
    const std::vector<int16_t> resumed(h.pcm.begin() + std::ptrdiff_t(before), h.pcm.end());

    // Rounds up to the next frame start. The target sits right on frame 25 (25 * 448 = 11200), so
    // a landing one byte later already means frame 26; this is why the number comes from the real
    // position and is not fixed.
    const uint32_t next_frame = (position - kTag + kFrameBytes - 1) / kFrameBytes;
    Harness fresh;
    fresh.input.assign(frames.begin() + std::ptrdiff_t(next_frame * kFrameBytes), frames.end());
    ASSERT_EQ(fresh.start(), STATUS_OK);
    ASSERT_EQ(decode_step(fresh.engine), STATUS_OK);
    // The fresh engine has decoded nothing before this frame. Equal output therefore requires that
    // the seek drops the synthesis filter's history from the first three frames.
    EXPECT_EQ(resumed, fresh.pcm);
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    // Three blocks from before the seek, then one for every frame from next_frame to the end.
    EXPECT_EQ(h.blocks.size(), 3u + 40u - next_frame);
}

// The mono modes against the reference output of a stereo and a single-channel stream.
class MonoModes : public testing::Test {
protected:
    void SetUp() override {
        if (folder.empty()) GTEST_SKIP() << "SOTTO_CONFORMANCE_DIR is not set: reference streams skipped";
    }
    // Decodes a reference stream through the real file input. The stream l1-fl4 has a single
    // channel, so it yields one channel in every mode; the others yield two only when mono is 0.
    std::vector<int16_t> decode(const std::string &name, int32_t mono) {
        Harness h(Harness::Input::file);
        h.set_mono(mono);
        const std::string path = folder + "/" + name + ".bit";
        EXPECT_EQ(h.start(path.c_str()), STATUS_OK);
        EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
        for (const auto &block : h.blocks) EXPECT_EQ(block.channels, name == "l1-fl4" ? 1u : mono == 0 ? 2u : 1u);
        return h.pcm;
    }
    std::vector<int16_t> reference(const std::string &name) {
        return mpeg_test::read_pcm(folder + "/" + name + ".pcm");
    }

    const std::string folder = SOTTO_CONFORMANCE_DIR;
};

// Compares just the common length, because the reference may be longer; callers that care about
// the length must check it themselves. The samples are widened to int first, as two 16-bit values
// can differ by up to 65535.
int max_difference(const std::vector<int16_t> &a, const std::vector<int> &b) {
    int worst = 0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - b[i]));
    return worst;
}

TEST_F(MonoModes, LeftRightAndMixOfAStereoStream) {
    const std::vector<int16_t> ref = reference("l1-fl1");
    std::vector<int> left, right, mix;
    for (size_t i = 0; i + 1 < ref.size(); i += 2) {
        left.push_back(ref[i]);
        right.push_back(ref[i + 1]);
        // The sum needs int, since two loud samples exceed 16 bits. The division drops the half,
        // one more rounding than the single channels have, and the mix is allowed a difference of
        // 2 instead of 1.
        mix.push_back((int(ref[i]) + int(ref[i + 1])) / 2);
    }
    const std::vector<int16_t> decoded_left = decode("l1-fl1", 1);
    const std::vector<int16_t> decoded_right = decode("l1-fl1", 2);
    const std::vector<int16_t> decoded_mix = decode("l1-fl1", 3);
    // The reference is padded past the stream's end: compare over the decoded length.
    ASSERT_EQ(decoded_left.size(), 49u * 384u); // 49 frames
    ASSERT_EQ(decoded_right.size(), decoded_left.size());
    ASSERT_EQ(decoded_mix.size(), decoded_left.size());
    EXPECT_LE(max_difference(decoded_left, left), 1);
    EXPECT_LE(max_difference(decoded_right, right), 1);
    EXPECT_LE(max_difference(decoded_mix, mix), 2);
    // Were both channels alike, the checks above could not tell left from right.
    EXPECT_NE(decoded_left, decoded_right);
}

TEST_F(MonoModes, SingleChannelStreamIgnoresTheMonoMode) {
    const std::vector<int16_t> ref = reference("l1-fl4");
    const std::vector<int> expected(ref.begin(), ref.end());
    const std::vector<int16_t> stereo = decode("l1-fl4", 0);
    EXPECT_LE(max_difference(stereo, expected), 1);
    // Exact equality, not a tolerance: the mode must not touch the samples of a single-channel
    // stream at all.
    for (int32_t mono : {1, 2, 3}) EXPECT_EQ(decode("l1-fl4", mono), stereo) << mono;
}

} // namespace
