// The WAVE codec through a real engine: chunk walk, sample conversion, where the
// samples end, and the formats it refuses.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "sotto/sotto.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file_builder.h"
#include "wave_decode_harness.h"

namespace sotto::testing {
namespace {

// Builds small WAVE files in memory, decodes them through the engine and compares the start
// status, the PCM, the sizes of the writes and the stream's description with stated values. Sample
// conversion is a parameterized suite with one test per format; refusals, chunk layouts and the
// places where samples may end are tables looped over inside single tests, whose labels name the
// failing row. Layouts that depend on seeking or on a known length are decoded from a pipe as
// well. The mono mode test and the last two tests also call the codec's function table directly,
// after registering it.
std::vector<uint8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    // The list is of int so that hex values and characters can be mixed without narrowing errors;
    // the cast keeps the low 8 bits.
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Little-endian bytes of IEEE floats of the type's width.
template <typename Float> std::vector<uint8_t> ieee_bytes(std::initializer_list<Float> values) {
    std::vector<uint8_t> out;
    for (Float v : values) {
        uint8_t bytes[sizeof(Float)];
        // Copies the value in the host's byte order: on a little-endian machine 0.5f, which is
        // 0x3F000000, becomes 00 00 00 3F.
        std::memcpy(bytes, &v, sizeof(Float));
        out.insert(out.end(), std::begin(bytes), std::end(bytes));
    }
    return out;
}

// Naming the type here fixes the width whatever literals are passed: a float literal given to
// double_bytes still takes 8 bytes.
std::vector<uint8_t> float_bytes(std::initializer_list<float> values) { return ieee_bytes(values); }
std::vector<uint8_t> double_bytes(std::initializer_list<double> values) { return ieee_bytes(values); }

// Works on its own copy, so it can wrap another format helper in a table row. Only the count of
// valid bits changes; the container width stays as it was.
FormatFields with_valid_bits(FormatFields f, uint16_t bits) {
    f.valid_bits = bits;
    return f;
}

using WaveCodecTest = WaveDecodeTest;

// One format with the bytes stored in the file and the samples they must become. The rows fill it
// by position, so the order of the fields matters.
struct ConversionCase {
    // Used as the test's name, so it must be unique in the table and hold only letters, digits and
    // underscores.
    const char *label;
    FormatFields format;
    // Raw contents of the data chunk, in the byte order of the container: big-endian in the RIFX
    // rows.
    std::vector<uint8_t> samples;
    std::vector<int16_t> expected;
    // Defaulted so that a row for a plain RIFF file can leave it out.
    RiffForm form = RiffForm::riff;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConversionCase. Without it a failure would print the object's raw bytes.
void PrintTo(const ConversionCase &c, std::ostream *out) { *out << c.label; }

// The parameter comes from WithParamInterface because WaveCodecTest is already a gtest fixture;
// TestWithParam would add a second Test base.
class SampleFormatTest : public WaveCodecTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(SampleFormatTest, ConvertsToSixteenBitPcm) {
    const ConversionCase &c = GetParam();
    // The chunk after the data is a guard: if decoding ran past the data size, its 12 bytes,
    // header and body, would show up as extra samples.
    const DecodedStream out =
        decode(WaveFileBuilder(c.form).format(c.format).data(c.samples).chunk("LIST", {1, 2, 3, 4}).bytes());
    ASSERT_EQ(out.start_status, STATUS_OK);
    EXPECT_EQ(out.end_status, STATUS_END_OF_INPUT);
    // The output is compared as little-endian 16-bit samples for the RIFX rows too, so those prove
    // the byte swap.
    EXPECT_EQ(out.pcm, pcm16_bytes(c.expected));
    EXPECT_EQ(out.channels, c.format.channels);
    EXPECT_EQ(out.sample_rate, c.format.rate);
}

// Must come out as 0 in the float32 row. A NaN compares false with both limits, so clamping alone
// does not catch it, and converting it to an integer is undefined in C++.
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// 8-bit samples are unsigned around 128: 1 gives (1 - 128) * 256 = -32512. Wider integers keep
// their top 16 bits without rounding: FF 34 12 is 0x1234FF and gives 0x1234, not 0x1235. Floats
// are scaled by 32768 and clamped, so 0.5 gives 16384 while 1.0 gives 32767. In the float64 row,
// 1.5 and 2.5 steps both give 2, and -0.7 gives -1.
INSTANTIATE_TEST_SUITE_P(
    Formats, SampleFormatTest,
    ::testing::Values(
        ConversionCase{"pcm16", pcm_format(2, 16), pcm16_bytes({1, -2, 32767, -32768}), {1, -2, 32767, -32768}},
        ConversionCase{
            "pcm8", with_rate(pcm_format(1, 8), 8000), bytes_of({0, 128, 255, 1}), {-32768, 0, 32512, -32512}},
        ConversionCase{"pcm24",
                       pcm_format(1, 24),
                       bytes_of({0xFF, 0x34, 0x12, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF}),
                       {0x1234, -32768, -1}},
        ConversionCase{
            "pcm32", pcm_format(1, 32), bytes_of({0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80}), {0x1234, -32768}},
        ConversionCase{"float32",
                       tagged_format(wave_format_float, 1, 32),
                       float_bytes({0.0f, 0.5f, -1.0f, 1.0f, 2.0f, -3.0f, nan_value, -0.25f}),
                       {0, 16384, -32768, 32767, 32767, -32768, 0, -8192}},
        ConversionCase{"extensible_pcm24",
                       extensible_format(1, 2, 24),
                       bytes_of({0x00, 0x00, 0x40, 0x00, 0xFF, 0xBF}),
                       {0x4000, -16385}},
        ConversionCase{"extensible_float", extensible_format(3, 1, 32), float_bytes({0.25f}), {8192}},
        // Values that fall between two 16-bit steps round to the nearest, ties to even.
        ConversionCase{"float64",
                       tagged_format(wave_format_float, 1, 64),
                       double_bytes({0.5, -1.0, 1.5, -7.0, 1.5 / 32768, 2.5 / 32768, -0.7 / 32768, 1e300}),
                       {16384, -32768, 32767, -32768, 2, 2, -1, 32767}},
        ConversionCase{"pcm48",
                       extensible_format(1, 1, 48),
                       bytes_of({0x00, 0x00, 0x00, 0x00, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}),
                       {0x1234, -32513}},
        // Fewer valid bits than the container holds: the samples sit at its top.
        ConversionCase{"extensible_20_in_24",
                       with_valid_bits(extensible_format(1, 1, 24), 20),
                       bytes_of({0x50, 0x34, 0x12, 0xF0, 0xFF, 0xFF}),
                       {0x1234, -1}},
        ConversionCase{"extensible_12_in_16",
                       with_valid_bits(extensible_format(1, 1, 16), 12),
                       bytes_of({0x30, 0x12, 0x00, 0x80}),
                       {0x1230, -32768}},
        ConversionCase{"extensible_pcm8",
                       extensible_format(1, 2, 8),
                       bytes_of({0x00, 0xFF, 0x80, 0x7F}),
                       {-32768, 32512, 0, -256}},
        ConversionCase{
            "alaw", tagged_format(6, 1, 8), bytes_of({0xD5, 0x55, 0xAA, 0x2A, 0x80}), {8, -8, 32256, -32256, 5504}},
        ConversionCase{
            "mulaw", tagged_format(7, 1, 8), bytes_of({0xFF, 0x7F, 0x00, 0x80, 0xF0}), {0, 0, -32124, 32124, 120}},
        ConversionCase{"extensible_mulaw", extensible_format(7, 1, 8), bytes_of({0x00, 0x80}), {-32124, 32124}},
        // RIFX: the samples are big-endian like every number of the header.
        ConversionCase{
            "rifx_pcm16", pcm_format(1, 16), bytes_of({0x12, 0x34, 0xFF, 0xFE}), {0x1234, -2}, RiffForm::rifx},
        ConversionCase{"rifx_pcm24",
                       pcm_format(1, 24),
                       bytes_of({0x12, 0x34, 0x56, 0x80, 0x00, 0x01}),
                       {0x1234, -32768},
                       RiffForm::rifx},
        ConversionCase{"rifx_float32",
                       tagged_format(wave_format_float, 1, 32),
                       bytes_of({0x3F, 0, 0, 0}),
                       {16384},
                       RiffForm::rifx}),
    [](const auto &info) { return std::string(info.param.label); });

// Each format must be turned down at the start, before any PCM is written. The checks do not stop
// the loop, so one run reports all the rows that fail.
TEST_F(WaveCodecTest, RefusesFormatsItCannotDescribeAsPcm) {
    struct Case {
        const char *label;
        FormatFields format;
    };
    // Two channel headers of 4 bytes leave 22 of the 30 bytes, which is two groups of 8 and 6
    // bytes over.
    FormatFields ima_bad_block = tagged_format(0x11, 2, 4);
    ima_bad_block.block_align = 30; // not a whole number of 8-byte groups
    // Each channel's header takes 7 bytes, so two channels need 14 and this block is one byte
    // short.
    FormatFields ms_short_block = tagged_format(2, 2, 4);
    ms_short_block.block_align = 13; // shorter than the two channels' headers
    // Several rows sit just across a border from something that decodes: A-law is accepted at 8
    // bits and refused at 16, and 20 valid bits are accepted in a container of 24 but not in one
    // of 20. The last row sets a byte rate of 4 so that the sample rate is the field that is zero.
    const Case cases[] = {
        {"GSM 6.10", tagged_format(0x31, 1, 0)},
        {"G.723 ADPCM", tagged_format(0x14, 1, 3)},
        {"unknown code", tagged_format(0x1234, 2, 16)},
        {"16-bit float", tagged_format(wave_format_float, 2, 16)},
        {"A-law of 16 bits", tagged_format(6, 1, 16)},
        {"IMA ADPCM of 3 bits", tagged_format(0x11, 1, 3)},
        {"IMA ADPCM block of partial groups", ima_bad_block},
        {"MS ADPCM block shorter than its header", ms_short_block},
        {"extensible GSM", extensible_format(0x31, 1, 8)},
        {"extensible without sub-format", tagged_format(wave_format_extensible, 2, 16)},
        {"extensible container of 20 bits", extensible_format(1, 1, 20)},
        {"more valid bits than the container", with_valid_bits(extensible_format(1, 1, 16), 24)},
        {"integer of 72 bits", pcm_format(1, 72)},
        {"nine channels", pcm_format(9, 16)},
        {"no channels", pcm_format(0, 16)},
        {"sample rate 0", with_byte_rate(with_rate(pcm_format(), 0), 4)},
    };
    for (const Case &c : cases) {
        // Real samples follow the format, so the refusal cannot come from a missing data chunk,
        // which would end with STATUS_END_OF_INPUT.
        const DecodedStream out = decode(WaveFileBuilder().format(c.format).data(ramp_pcm16(64)).bytes());
        EXPECT_EQ(out.start_status, STATUS_BAD_STREAM) << c.label;
        EXPECT_TRUE(out.pcm.empty()) << c.label;
    }
}

// Two kinds of failure are told apart: STATUS_BAD_STREAM when the bytes present are wrong, and
// STATUS_END_OF_INPUT when the input runs out before the samples are found.
TEST_F(WaveCodecTest, RefusesStreamsWithoutTheStructureItNeeds) {
    struct Case {
        const char *label;
        std::vector<uint8_t> file;
        int32_t status;
    };
    std::vector<uint8_t> not_wave = WaveFileBuilder().format(pcm_format()).data(ramp_pcm16(8)).bytes();
    // The form type stands at offset 8, after the 4-byte container id and the 4-byte size. Four
    // bytes are copied, without the string's terminator.
    std::memcpy(not_wave.data() + 8, "AVI ", 4);
    const Case cases[] = {
        {"not RIFF/WAVE", not_wave, STATUS_BAD_STREAM},
        {"no format before the data", WaveFileBuilder().data(ramp_pcm16(8)).bytes(), STATUS_BAD_STREAM},
        {"format body of 14 bytes",
         WaveFileBuilder().chunk("fmt ", std::vector<uint8_t>(14, 1)).data(ramp_pcm16(8)).bytes(), STATUS_BAD_STREAM},
        {"RF64 without WAVE",
         [] {
             // Built in a lambda called on the spot, because patching the finished file takes
             // statements that a table row cannot hold.
             std::vector<uint8_t> f = WaveFileBuilder(RiffForm::rf64).format(pcm_format()).data(ramp_pcm16(8)).bytes();
             std::memcpy(f.data() + 8, "WAVX", 4);
             return f;
         }(),
         STATUS_BAD_STREAM},
        {"no data chunk", WaveFileBuilder().format(pcm_format()).bytes(), STATUS_END_OF_INPUT},
        {"zeros where the next chunk should be",
         [] {
             std::vector<uint8_t> f = WaveFileBuilder().format(pcm_format()).bytes();
             // Taken as chunks, these 64 bytes would be eight empty ones with 8-byte headers, and
             // the walk would reach the end of the input. The expected STATUS_BAD_STREAM shows
             // that it stops at the zeros instead.
             f.insert(f.end(), 64, 0);
             return f;
         }(),
         STATUS_BAD_STREAM},
        {"short file", bytes_of({'R', 'I', 'F', 'F'}), STATUS_END_OF_INPUT},
    };
    for (const Case &c : cases) EXPECT_EQ(decode(c.file).start_status, c.status) << c.label;
}

TEST_F(WaveCodecTest, CanonicalFileDeliversFullBlocksAndScanDescribesIt) {
    // 176400 samples of 2 bytes are 352800 bytes; at 176400 bytes per second that is the 2000 ms
    // expected below.
    const std::vector<uint8_t> samples = ramp_pcm16(2 * 44100 * 2); // two seconds of stereo
    const DecodedStream out = decode(WaveFileBuilder().format(pcm_format()).data(samples).bytes());
    ASSERT_EQ(out.start_status, STATUS_OK);
    EXPECT_EQ(out.pcm, samples);
    // A full block is 4096 bytes, here 1024 stereo frames.
    EXPECT_EQ(out.write_sizes.front(), 4096u);
    EXPECT_EQ(out.info.duration_ms, 2000u);
    // 44100 frames of 4 bytes are 1411200 bits per second, given in thousands with the fraction
    // dropped.
    EXPECT_EQ(out.info.bit_rate, 1411u);
    EXPECT_EQ(out.info.sample_rate, 44100u);
    EXPECT_EQ(out.info.channels, 2u);
    EXPECT_STREQ(out.info.mime_type, "audio/pcm");
}

// The duration counts the data's bytes (RF64: as ds64 gives them) at the header's byte
// rate, or at the rate the samples imply when the header gives none.
TEST_F(WaveCodecTest, ScanTakesTheDurationFromTheDataSize) {
    // 32000 bytes: one second of 16-bit stereo at 8000 Hz, but two seconds in mono.
    const std::vector<uint8_t> one_second = ramp_pcm16(2 * 8000);
    struct Case {
        const char *label;
        std::vector<uint8_t> file;
        uint32_t duration_ms;
        uint32_t bit_rate;
    };
    // With a byte rate of 0 the mono row needs 8000 * 2 = 16000 bytes per second from the format,
    // hence 2000 ms and 128 kbit/s. In the RF64 row the data chunk's size is the marker 0xFFFFFFFF
    // and the real 32000 bytes stand in ds64. Counting to the end of the file would take in the
    // trailing 64000 bytes and give about 3000 ms instead of 1000.
    const Case cases[] = {
        {"byte rate 0",
         WaveFileBuilder().format(with_byte_rate(with_rate(pcm_format(1), 8000), 0)).data(one_second).bytes(), 2000,
         128},
        {"RF64 with a trailing chunk",
         WaveFileBuilder(RiffForm::rf64)
             .ds64(0, one_second.size(), 8000)
             .format(with_rate(pcm_format(), 8000))
             .data(one_second, 0xFFFFFFFFu)
             .chunk("LIST", std::vector<uint8_t>(64000, 0))
             .bytes(),
         1000, 256},
    };
    for (const Case &c : cases) {
        const DecodedStream out = decode(c.file);
        ASSERT_EQ(out.start_status, STATUS_OK) << c.label;
        EXPECT_EQ(out.info.duration_ms, c.duration_ms) << c.label;
        EXPECT_EQ(out.info.bit_rate, c.bit_rate) << c.label;
    }
}

TEST_F(WaveCodecTest, DeliversTheShortLastPieceAsWholeFrames) {
    const std::vector<uint8_t> samples = ramp_pcm16(5000); // 10000 bytes
    const DecodedStream out = decode(WaveFileBuilder().format(pcm_format()).data(samples).bytes());
    EXPECT_EQ(out.pcm, samples);
    // 10000 bytes are two full blocks and 1808 bytes, which is 452 whole frames of 4 bytes.
    EXPECT_EQ(out.write_sizes, (std::vector<uint32_t>{4096, 4096, 1808}));
}

// Conversion changes the number of bytes: 4096 bytes of 8-bit input become 8192 of output, so the
// limit has to hold for what is written, not for what is read.
TEST_F(WaveCodecTest, NeverDeliversMoreThanOneBlockWhateverTheSourceWidth) {
    for (uint16_t bits : {8, 24, 32}) {
        // 9000 mono samples whatever the width, so the output is 18000 bytes in all three rounds.
        // The fill value does not matter, since only sizes are checked.
        const std::vector<uint8_t> source(9000 * (bits / 8), 0x11);
        const DecodedStream out = decode(WaveFileBuilder().format(pcm_format(1, bits)).data(source).bytes());
        ASSERT_EQ(out.start_status, STATUS_OK) << bits;
        EXPECT_EQ(out.pcm.size(), 18000u) << bits;
        for (uint32_t size : out.write_sizes) EXPECT_LE(size, 4096u) << bits;
    }
}

TEST_F(WaveCodecTest, WhereTheSamplesEnd) {
    // 1200 bytes, or 300 stereo frames.
    const std::vector<uint8_t> samples = ramp_pcm16(600);
    // A well-formed LIST chunk whose 12 bytes also make three whole frames, so that if it is
    // played as samples it appears complete in the output.
    const std::vector<uint8_t> trailer = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    // The trailer is appended to the finished bytes rather than added as a chunk, so the builder
    // does not take it into account. With no size given, the data chunk states its true size.
    auto with_trailer = [&](std::optional<uint32_t> size_field) {
        WaveFileBuilder builder;
        builder.format(pcm_format()).data(samples, size_field);
        std::vector<uint8_t> file = builder.bytes();
        file.insert(file.end(), trailer.begin(), trailer.end());
        return file;
    };
    std::vector<uint8_t> to_input_end = samples;
    to_input_end.insert(to_input_end.end(), trailer.begin(), trailer.end()); // 12 bytes: 3 frames
    std::vector<uint8_t> partial = samples;                                  // 300 stereo frames and half of one more
    partial.insert(partial.end(), {0x11, 0x22});
    // 1200 bytes of samples, the 12-byte trailer and 2 more bytes make 1214: 303 frames are
    // delivered and the last 2 bytes dropped.
    std::vector<uint8_t> partial_at_input_end = with_trailer(0xFFFFFFFFu);
    partial_at_input_end.insert(partial_at_input_end.end(), {0x33, 0x44});

    struct Case {
        const char *label;
        std::vector<uint8_t> file;
        std::vector<uint8_t> expected;
    };
    // The sizes 0 and 0xFFFFFFFF are what a writer leaves when it cannot go back to fill in the
    // length, so both mean that the length is unknown and the trailer is played too. Only a size
    // that fits in the file ends the samples before it.
    const Case cases[] = {
        {"data size ends the samples", with_trailer(std::nullopt), samples},
        {"size 0xFFFFFFFF plays to the end of the input", with_trailer(0xFFFFFFFFu), to_input_end},
        {"size 0 plays to the end of the input", with_trailer(0), to_input_end},
        {"size beyond the file ends with the file", with_trailer(100000),
         std::vector<uint8_t>(to_input_end.begin(), to_input_end.end())},
        {"a partial last frame of the data is left out", WaveFileBuilder().format(pcm_format()).data(partial).bytes(),
         samples},
        {"input ending inside a frame keeps the whole frames", partial_at_input_end, to_input_end},
    };
    for (const Case &c : cases) {
        // A pipe has no length to compare the data size with, so there the end has to be found by
        // reading until the input stops.
        for (bool pipe : {false, true}) {
            const DecodedStream out = pipe ? decode_from_pipe(c.file) : decode(c.file);
            ASSERT_EQ(out.start_status, STATUS_OK) << c.label << (pipe ? " (pipe)" : "");
            EXPECT_EQ(out.pcm, c.expected) << c.label << (pipe ? " (pipe)" : "");
        }
    }
}

TEST_F(WaveCodecTest, WalksOverOtherChunksAndPadBytes) {
    const std::vector<uint8_t> samples = ramp_pcm16(300);
    // The 7-byte LIST body is followed by a pad byte that its size does not count. A walk that
    // ignored it would look for the format one byte too early. Chunks may stand before the format,
    // as here, but the format must come before the data.
    const std::vector<uint8_t> file = WaveFileBuilder()
                                          .chunk("LIST", std::vector<uint8_t>(7, 'x')) // odd: padded
                                          .format(with_extra_bytes(pcm_format(), 2))
                                          .chunk("fact", std::vector<uint8_t>(26, 0))
                                          .data(samples)
                                          .bytes();
    const DecodedStream out = decode(file);
    ASSERT_EQ(out.start_status, STATUS_OK);
    EXPECT_EQ(out.pcm, samples);
}

TEST_F(WaveCodecTest, MonoModeIsKeptButDoesNotChangeTheSamples) {
    const std::vector<uint8_t> samples = ramp_pcm16(1000);
    const std::string path = dir_.file("stereo.wav");
    write_file(path, WaveFileBuilder().format(pcm_format()).data(samples).bytes());
    // The second argument asks for mono mode 2; the stereo samples must still come out unchanged.
    EXPECT_EQ(decode_with_engine(path, 2).pcm, samples);

    // The engine run shows the samples but not the stored setting, so the codec is now driven
    // directly: register, create an instance, set, get, delete.
    CodecModule codec{};
    wave_codec_register(&codec);
    void *instance = nullptr;
    // Fatal, because the calls below all use the instance.
    ASSERT_EQ(codec.new_instance(&instance, "unknown", "x.wav", nullptr, nullptr), STATUS_OK);
    CodecSettings settings{2, 0, nullptr};
    EXPECT_EQ(codec.set_settings(instance, &settings, SETTINGS_MONO_MODE), STATUS_OK);
    // Starts zeroed, so the 2 checked below can only have come from the codec.
    CodecSettings read_back{};
    EXPECT_EQ(codec.get_settings(instance, &read_back, SETTINGS_MONO_MODE), STATUS_OK);
    EXPECT_EQ(read_back.mono_mode, 2);
    codec.delete_instance(instance);
}

// A named pipe cannot seek: chunks are skipped by reading, and with no known size
// the last frames still arrive.
TEST_F(WaveCodecTest, ReadsAStreamThatCannotSeek) {
    // 3001 stereo frames are 12004 bytes: two full blocks and 3812 bytes that must be delivered
    // when the input ends.
    const std::vector<uint8_t> samples = ramp_pcm16(3001 * 2);
    // The LIST chunk has an odd size, so its pad byte must also be read past, and the data size
    // gives no length.
    const std::vector<uint8_t> file = WaveFileBuilder()
                                          .format(with_extra_bytes(pcm_format(), 2))
                                          .chunk("LIST", std::vector<uint8_t>(5, 'y'))
                                          .data(samples, 0xFFFFFFFFu)
                                          .bytes();
    const DecodedStream out = decode_from_pipe(file);
    ASSERT_EQ(out.start_status, STATUS_OK);
    EXPECT_EQ(out.pcm, samples);
}

// Each container form from a file and from a pipe: the samples and nothing else.
TEST_F(WaveCodecTest, ContainersDeliverExactlyTheirSamples) {
    // 3000 bytes, or 750 stereo frames. Each row carries these same samples, so one expected value
    // serves the whole table.
    const std::vector<uint8_t> samples = ramp_pcm16(1500);
    const std::vector<uint8_t> trailer(40, 0x5A);
    std::vector<uint8_t> big_endian;
    // Swaps the two bytes of each sample for the RIFX row, whose output must again equal the
    // little-endian original.
    for (std::size_t i = 0; i < samples.size(); i += 2)
        big_endian.insert(big_endian.end(), {samples[i + 1], samples[i]});
    struct Case {
        const char *label;
        std::vector<uint8_t> file;
    };
    // The two RF64 rows cover both sources of the size: 0xFFFFFFFF in the data chunk sends the
    // codec to ds64, while a data chunk with its own size is used even though ds64 says 0. The
    // large chunks exceed one 4096-byte block, so skipping them from a pipe takes more than one
    // block of input.
    const Case cases[] = {
        {"RF64 with the data size in ds64", WaveFileBuilder(RiffForm::rf64)
                                                .ds64(0, samples.size(), samples.size() / 4)
                                                .format(pcm_format())
                                                .data(samples, 0xFFFFFFFFu)
                                                .chunk("LIST", trailer)
                                                .bytes()},
        {"RF64 whose data chunk has its own size", WaveFileBuilder(RiffForm::rf64)
                                                       .ds64(0, 0, 0)
                                                       .format(pcm_format())
                                                       .data(samples)
                                                       .chunk("LIST", trailer)
                                                       .bytes()},
        {"RIFX", WaveFileBuilder(RiffForm::rifx).format(pcm_format()).data(big_endian).chunk("LIST", trailer).bytes()},
        {"large chunks before the format and the data", WaveFileBuilder()
                                                            .chunk("bext", std::vector<uint8_t>(20001, 'b'))
                                                            .format(pcm_format())
                                                            .chunk("JUNK", std::vector<uint8_t>(70000, 0))
                                                            .chunk("iXML", std::vector<uint8_t>(9, 'x'))
                                                            .data(samples)
                                                            .chunk("LIST", trailer)
                                                            .bytes()},
        {"many small chunks",
         [&] {
             WaveFileBuilder builder;
             builder.format(pcm_format());
             // Body sizes run from 0 to 4, which mixes empty, odd and even chunks. Five of them
             // take 52 bytes with headers and padding, so the 500 fill 5200 bytes, and an error of
             // one byte anywhere would lose the data chunk.
             for (int i = 0; i < 500; ++i)
                 builder.chunk("cue ", std::vector<uint8_t>(static_cast<std::size_t>(i % 5), 'c'));
             return builder.data(samples).bytes();
         }()},
    };
    for (const Case &c : cases) {
        for (bool pipe : {false, true}) {
            const DecodedStream out = pipe ? decode_from_pipe(c.file) : decode(c.file);
            ASSERT_EQ(out.start_status, STATUS_OK) << c.label << (pipe ? " (pipe)" : "");
            EXPECT_EQ(out.pcm, samples) << c.label << (pipe ? " (pipe)" : "");
        }
    }
}

TEST(WaveCodecModule, ProbeDecidesByTypeOrExtension) {
    CodecModule codec{};
    ASSERT_EQ(wave_codec_register(&codec), STATUS_OK);
    struct Case {
        const char *type;
        const char *name;
        int32_t expected;
    };
    // A WAVE type is accepted whatever the name, even song.mp3 or none, and audio/mpeg is refused
    // despite x.wav. The types unknown, audio/unknown and audio leave the choice to the name,
    // which must end in .wav: the last extension counts, in lower case, with its dot.
    const Case cases[] = {
        {"audio/x-wave", "song.mp3", STATUS_OK}, {"audio/wave", nullptr, STATUS_OK},
        {"unknown", "a.b.wav", STATUS_OK},       {"audio/unknown", "x.wav", STATUS_OK},
        {"audio", "x.wav", STATUS_OK},           {"unknown", "wav", STATUS_FAILED},
        {"unknown", "x.wav.mp3", STATUS_FAILED}, {"unknown", "song.WAV", STATUS_FAILED},
        {"unknown", "song.wave", STATUS_FAILED}, {"unknown", "", STATUS_FAILED},
        {"unknown", nullptr, STATUS_FAILED},     {"audio/mpeg", "x.wav", STATUS_FAILED},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codec.probe(c.type, c.name), c.expected) << c.type << " " << (c.name ? c.name : "(none)");
}

TEST(WaveCodecModule, QueryAnswers) {
    CodecModule codec{};
    wave_codec_register(&codec);
    ModuleInfo info{};
    // The identity is answered alone: the block size is asked for in the same call and must stay
    // 0.
    EXPECT_EQ(codec.query(&info, QUERY_IDENTITY | QUERY_DEVICE_COUNT | QUERY_BLOCK_SIZE), STATUS_OK);
    EXPECT_STREQ(info.name, "WAVE Audio Codec");
    EXPECT_STREQ(info.text, "Version 1.0");
    EXPECT_EQ(info.index, 1);
    EXPECT_EQ(info.block_size, 0u) << "nothing else is answered with the identity";

    // Cleared so that nothing from the last answer can pass for this one, and so that index is 0,
    // which the device query takes as input.
    info = {};
    EXPECT_EQ(codec.query(&info, QUERY_DEVICE | QUERY_BLOCK_SIZE | QUERY_CODEC_FLAGS), STATUS_OK);
    EXPECT_STREQ(info.name, "any wav stream");
    EXPECT_STREQ(info.text, "");
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.block_size, 4096u);

    info = {};
    // Index 0 was answered above; 1 is past the last device, and the refusal must leave the block
    // size untouched.
    info.index = 1;
    EXPECT_EQ(codec.query(&info, QUERY_DEVICE | QUERY_BLOCK_SIZE), STATUS_BAD_PARAMETER);
    EXPECT_EQ(info.block_size, 0u);
}

} // namespace
} // namespace sotto::testing
