// Header bytes of the WAV, AIFF and Sun files, including sizes too large for their
// 32-bit fields.
#include <gtest/gtest.h>

#include "modules/output/audio_file_header.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

constexpr uint64_t beyond_32_bits = 0x1'0000'0010ull;

TEST(AudioFileHeader, WavFields) {
    const std::vector<uint8_t> h = build_audio_file_header({OutputFileFormat::wav, 22050, 1, 1000});
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    EXPECT_EQ(le32_at(h, 4), 1036u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32_at(h, 16), 16u);
    EXPECT_EQ(le16_at(h, 20), 1u);
    EXPECT_EQ(le16_at(h, 22), 1u);
    EXPECT_EQ(le32_at(h, 24), 22050u);
    EXPECT_EQ(le32_at(h, 28), 44100u);
    EXPECT_EQ(le16_at(h, 32), 2u);
    EXPECT_EQ(le16_at(h, 34), 16u);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(le32_at(h, 40), 1000u);
}

TEST(AudioFileHeader, AiffFields) {
    const std::vector<uint8_t> h = build_audio_file_header({OutputFileFormat::aiff, 44100, 2, 4000});
    ASSERT_EQ(h.size(), 54u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "FORM");
    EXPECT_EQ(be32_at(h, 4), 4046u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "AIFFCOMM");
    EXPECT_EQ(be32_at(h, 16), 18u);
    EXPECT_EQ(be16_at(h, 20), 2u);
    EXPECT_EQ(be32_at(h, 22), 1000u) << "sample frames";
    EXPECT_EQ(be16_at(h, 26), 16u);
    const std::vector<uint8_t> rate(h.begin() + 28, h.begin() + 38);
    EXPECT_EQ(rate, (std::vector<uint8_t>{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(h.begin() + 38, h.begin() + 42), "SSND");
    EXPECT_EQ(be32_at(h, 42), 4008u);
    EXPECT_EQ(be32_at(h, 46), 0u);
    EXPECT_EQ(be32_at(h, 50), 0u);
}

TEST(AudioFileHeader, SunFields) {
    const std::vector<uint8_t> first = build_audio_file_header({OutputFileFormat::sun, 8000, 1, std::nullopt});
    ASSERT_EQ(first.size(), 28u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), ".snd");
    EXPECT_EQ(be32_at(first, 4), 28u);
    EXPECT_EQ(be32_at(first, 8), 0xFFFFFFFFu) << "size unknown while writing";
    EXPECT_EQ(be32_at(first, 12), 3u);
    EXPECT_EQ(be32_at(first, 16), 8000u);
    EXPECT_EQ(be32_at(first, 20), 1u);
    const std::vector<uint8_t> final = build_audio_file_header({OutputFileFormat::sun, 8000, 1, 512});
    EXPECT_EQ(be32_at(final, 8), 512u);
}

TEST(AudioFileHeader, FirstWritingDeclaresNoData) {
    const std::vector<uint8_t> wav = build_audio_file_header({OutputFileFormat::wav, 44100, 2, std::nullopt});
    EXPECT_EQ(le32_at(wav, 4), 36u);
    EXPECT_EQ(le32_at(wav, 40), 0u);
    const std::vector<uint8_t> aiff = build_audio_file_header({OutputFileFormat::aiff, 44100, 2, std::nullopt});
    EXPECT_EQ(be32_at(aiff, 4), 46u);
    EXPECT_EQ(be32_at(aiff, 22), 0u);
    EXPECT_TRUE(build_audio_file_header({OutputFileFormat::raw, 44100, 2, 100}).empty());
}

TEST(AudioFileHeader, SizesBeyondTheFieldsKeepTheLargestValue) {
    const std::vector<uint8_t> wav = build_audio_file_header({OutputFileFormat::wav, 44100, 2, beyond_32_bits});
    EXPECT_EQ(le32_at(wav, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le32_at(wav, 40), 0xFFFFFFFFu);
    const std::vector<uint8_t> near = build_audio_file_header({OutputFileFormat::wav, 44100, 2, 0xFFFFFFF0ull});
    EXPECT_EQ(le32_at(near, 4), 0xFFFFFFFFu) << "RIFF size would wrap";
    EXPECT_EQ(le32_at(near, 40), 0xFFFFFFF0u);

    const std::vector<uint8_t> aiff = build_audio_file_header({OutputFileFormat::aiff, 44100, 1, beyond_32_bits * 4});
    EXPECT_EQ(be32_at(aiff, 4), 0xFFFFFFFFu);
    EXPECT_EQ(be32_at(aiff, 22), 0xFFFFFFFFu);
    EXPECT_EQ(be32_at(aiff, 42), 0xFFFFFFFFu);
    const std::vector<uint8_t> sun = build_audio_file_header({OutputFileFormat::sun, 44100, 2, beyond_32_bits});
    EXPECT_EQ(be32_at(sun, 8), 0xFFFFFFFFu);
}

TEST(AudioFileHeader, ExtendedRates) {
    struct Case {
        uint32_t rate;
        std::array<uint8_t, 10> bytes;
    };
    const Case cases[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(extended_from_integer(c.rate), c.bytes) << c.rate;
}

TEST(OutputFileName, PrefixSelectsTheFormat) {
    struct Case {
        const char *name;
        OutputFileFormat format;
        const char *path;
    };
    const Case cases[] = {
        {"out.pcm", OutputFileFormat::raw, "out.pcm"}, {"raw:out.pcm", OutputFileFormat::raw, "out.pcm"},
        {"wav:out.wav", OutputFileFormat::wav, "out.wav"}, {"aiff:out.aif", OutputFileFormat::aiff, "out.aif"},
        {"sun:out.au", OutputFileFormat::sun, "out.au"},   {"-", OutputFileFormat::raw, "-"},
        {"wav:-", OutputFileFormat::wav, "-"},             {"WAV:x", OutputFileFormat::raw, "WAV:x"},
    };
    for (const Case &c : cases) {
        const OutputFileName parsed = parse_output_file_name(c.name);
        EXPECT_EQ(parsed.format, c.format) << c.name;
        EXPECT_EQ(parsed.path, c.path) << c.name;
    }
}

} // namespace
} // namespace sotto::testing
