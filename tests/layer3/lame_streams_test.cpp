// Streams made by lame at run time (every sample rate, CBR, VBR, ABR and free format,
// stereo, joint stereo and mono, and sources shorter than one frame) decode through the
// engine without a decode error, to the length of their source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sotto/sotto.h"
#include "tests/conformance/pcm_comparison.h"
#include "tests/support/temp_dir.h"

namespace sotto::mpeg {
namespace {

using sotto::testing::TempDir;

bool lame_available() { return std::system("lame --version > /dev/null 2>&1") == 0; }

void put_le(std::vector<uint8_t> &out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// 0.7 s of a rising tone with clicks (short blocks) on the left and noise with a low
// tone on the right, so that joint stereo has something to code in every way.
std::vector<uint8_t> test_wave(uint32_t rate, uint32_t frames, uint16_t channels) {
    std::vector<uint8_t> pcm;
    uint32_t noise = 12345;
    for (uint32_t i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        double sweep = std::sin(2 * M_PI * (200 + 1500 * t) * t) * 9000;
        if (i % (rate / 5) < 40) sweep += (i % 2 != 0 ? 20000 : -20000);
        noise = noise * 1103515245u + 12345u;
        double right = std::sin(2 * M_PI * 90 * t) * 7000 + double(int32_t(noise >> 16) % 6000);
        put_le(pcm, uint32_t(int16_t(std::lround(std::clamp(sweep, -32000.0, 32000.0)))), 2);
        if (channels == 2) put_le(pcm, uint32_t(int16_t(std::lround(right))), 2);
    }
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    put_le(file, uint32_t(36 + pcm.size()), 4);
    for (char c : std::string("WAVEfmt ")) file.push_back(uint8_t(c));
    put_le(file, 16, 4);
    put_le(file, 1, 2);
    put_le(file, channels, 2);
    put_le(file, rate, 4);
    put_le(file, rate * channels * 2, 4);
    put_le(file, channels * 2u, 2);
    put_le(file, 16, 2);
    for (char c : std::string("data")) file.push_back(uint8_t(c));
    put_le(file, uint32_t(pcm.size()), 4);
    file.insert(file.end(), pcm.begin(), pcm.end());
    return file;
}

struct FrameCount {
    int frames = 0;          // every Layer III frame in the file
    bool info_frame = false; // the first one is lame's "Xing"/"Info" header frame
    int samples_per_frame = 0;
    size_t free_format_length = 0; // without the padding slot
};

// Bytes from the header at `at` to the next one with the same version, layer and rate.
size_t distance_to_next_header(const std::vector<uint8_t> &bytes, size_t at) {
    for (size_t next = at + 4; next + 3 <= bytes.size(); ++next)
        if (bytes[next] == 0xFF && bytes[next + 1] == bytes[at + 1] &&
            (bytes[next + 2] & 0xFC) == (bytes[at + 2] & 0xFC))
            return next - at;
    return bytes.size() - at;
}

// Walks the frame headers of a file made by lame (no tags, no damage).
FrameCount count_frames(const std::vector<uint8_t> &bytes) {
    static const int kBitrates[2][15] = {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int kRates[3][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}, {11025, 12000, 8000}};
    FrameCount count;
    size_t at = 0;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF && (bytes[at + 1] & 0xE0) == 0xE0) {
        const int version_bits = (bytes[at + 1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
        const bool mpeg1 = version_bits == 3;
        const int version = mpeg1 ? 1 : version_bits == 2 ? 0 : 2;
        const int bitrate = kBitrates[mpeg1 ? 1 : 0][bytes[at + 2] >> 4] * 1000;
        const int rate = kRates[version][(bytes[at + 2] >> 2) & 3];
        const int padding = (bytes[at + 2] >> 1) & 1;
        size_t length = size_t((mpeg1 ? 144 : 72) * bitrate / rate + padding);
        if (bitrate == 0) { // free format: every frame as long as the first, give or take padding
            if (count.frames == 0) count.free_format_length = distance_to_next_header(bytes, at) - size_t(padding);
            length = count.free_format_length + size_t(padding);
        }
        if (count.frames == 0) {
            std::string body(bytes.begin() + long(at), bytes.begin() + long(std::min(bytes.size(), at + 64)));
            count.info_frame = body.find("Xing") != std::string::npos || body.find("Info") != std::string::npos;
            count.samples_per_frame = mpeg1 ? 1152 : 576;
        }
        ++count.frames;
        at += length;
    }
    return count;
}

struct DecodeResult {
    int decode_errors = 0;
    long samples = 0; // per channel
    int channels = 0;
};

DecodeResult decode_file(const std::string &input, const std::string &output, bool gapless = true) {
    DecodeResult result;
    Engine *engine = nullptr;
    if (engine_new(&engine) != STATUS_OK) return result;
    if (!gapless) property_set_integer(engine_properties(engine), "MPEG.GAPLESS", 0);
    CodecModule codec{};
    mpeg_codec_register(&codec);
    register_codec_module(engine, &codec);
    InputModule in{};
    file_input_register(&in);
    register_input_module(engine, &in);
    OutputModule out{};
    file_output_register(&out);
    register_output_module(engine, &out);
    const std::string target = "raw:" + output;
    if (output_open(engine, target.c_str(), -1) == STATUS_OK && output_start(engine) == STATUS_OK &&
        input_open(engine, input.c_str(), -1) == STATUS_OK && input_start(engine) == STATUS_OK) {
        for (int32_t status = STATUS_OK;
             status == STATUS_OK || status == STATUS_DECODE_ERROR || status == STATUS_AGAIN;) {
            status = decode_step(engine);
            if (status == STATUS_DECODE_ERROR) ++result.decode_errors;
        }
        result.channels = engine->stream->info.channels;
        input_stop(engine);
    }
    engine_delete(engine);
    const auto bytes = sotto::testing::read_file(output);
    if (result.channels > 0) result.samples = long(bytes.size()) / (2 * result.channels);
    return result;
}

struct LameCase {
    uint32_t rate;
    const char *mode;     // lame -m: s stereo, j joint stereo, m mono
    const char *encoding; // cbr, vbr, abr, free
    uint32_t frames = 0;  // of the source; 0: 0.7 s
    bool crc = false;     // lame -p: every frame, the header frame too, carries a CRC
};

uint32_t source_frames(const LameCase &c) { return c.frames != 0 ? c.frames : c.rate * 7 / 10; }

std::string case_name(const LameCase &c) {
    const std::string mode = std::string(c.mode) == "s" ? "stereo" : std::string(c.mode) == "j" ? "joint" : "mono";
    std::string name = std::to_string(c.rate) + "_" + mode + "_" + c.encoding;
    if (c.frames != 0) name += "_" + std::to_string(c.frames) + "_samples";
    if (c.crc) name += "_crc";
    return name;
}

void PrintTo(const LameCase &c, std::ostream *out) { *out << case_name(c); }

std::string bitrate_option(const LameCase &c) {
    const int kbps = c.rate >= 32000 ? 128 : c.rate >= 16000 ? 64 : 32;
    if (std::string(c.encoding) == "cbr") return "-b " + std::to_string(kbps);
    if (std::string(c.encoding) == "abr") return "--abr " + std::to_string(kbps);
    if (std::string(c.encoding) == "free") return "--freeformat -b " + std::to_string(kbps + 8);
    return "-V 4";
}

class LameStreams : public ::testing::TestWithParam<LameCase> {};

// What another decoder makes of the file, trimmed the same way; empty when mpg123 is
// not installed.
std::vector<int16_t> reference_decoding(const TempDir &dir) {
    if (std::system("mpg123 --version > /dev/null 2>&1") != 0) return {};
    const std::string command = "mpg123 -q -s " + dir.file("out.mp3") + " > " + dir.file("reference.pcm");
    if (std::system(command.c_str()) != 0) return {};
    const auto bytes = sotto::testing::read_file(dir.file("reference.pcm"));
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The encoder's delay and padding are trimmed: the file decodes to exactly as many
// samples as the WAV it was made from, lined up with them as another decoder lines
// them up. With trimming off, every audio frame comes out, but never the header frame.
TEST_P(LameStreams, DecodeToTheLengthOfTheirSource) {
    if (!lame_available()) GTEST_SKIP() << "lame is not installed: skipped";
    const LameCase &c = GetParam();
    TempDir dir;
    const uint16_t channels = std::string(c.mode) == "m" ? 1 : 2;
    sotto::testing::write_file(dir.file("in.wav"), test_wave(c.rate, source_frames(c), channels));
    const std::string command = "lame --quiet " + std::string(c.crc ? "-p " : "") + "-m " + std::string(c.mode) + " " +
                                bitrate_option(c) + " " + dir.file("in.wav") + " " + dir.file("out.mp3");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const FrameCount frames = count_frames(sotto::testing::read_file(dir.file("out.mp3")));
    ASSERT_TRUE(frames.info_frame);

    const DecodeResult decoded = decode_file(dir.file("out.mp3"), dir.file("out.pcm"));
    EXPECT_EQ(decoded.decode_errors, 0);
    EXPECT_EQ(decoded.channels, channels);
    EXPECT_EQ(decoded.samples, long(source_frames(c))) << command;

    const std::vector<int16_t> reference = reference_decoding(dir);
    if (!reference.empty()) {
        const auto bytes = sotto::testing::read_file(dir.file("out.pcm"));
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        ASSERT_EQ(samples.size(), reference.size());
        const conformance::Comparison match = conformance::compare_samples(samples, reference);
        EXPECT_TRUE(conformance::passes(match)) << command << ": PSNR " << match.psnr;
    }

    const DecodeResult untrimmed = decode_file(dir.file("out.mp3"), dir.file("untrimmed.pcm"), false);
    EXPECT_EQ(untrimmed.samples, long(frames.frames - 1) * frames.samples_per_frame);
}

std::vector<LameCase> all_cases() {
    std::vector<LameCase> cases;
    for (uint32_t rate : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u, 48000u})
        for (const char *mode : {"s", "j", "m"})
            for (const char *encoding : {"cbr", "vbr", "abr"}) cases.push_back({rate, mode, encoding});
    // Less audio than one frame holds.
    cases.push_back({44100, "j", "cbr", 300});
    cases.push_back({8000, "m", "vbr", 100});
    cases.push_back({22050, "s", "abr", 1});
    cases.push_back({44100, "j", "vbr", 0, true});
    cases.push_back({16000, "m", "cbr", 0, true});
    // Free format (bit-rate index 0) at a rate no table holds: the frame length comes
    // from the distance between headers.
    for (uint32_t rate : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u, 44100u, 48000u})
        cases.push_back({rate, "j", "free"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryRate, LameStreams, ::testing::ValuesIn(all_cases()),
                         [](const auto &info) { return case_name(info.param); });

} // namespace
} // namespace sotto::mpeg
