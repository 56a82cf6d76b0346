// Header bytes of the WAV, AIFF and Sun files: the unknown-length first writing, the
// final sizes, and sizes too large for the 32-bit fields.
#include <gtest/gtest.h>

#include "modules/output/audio_file_header.h"
#include "tests/support/riff_reader.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

// 2^32 + 16: cut to 32 bits it would read as 16, a believable size, so a wrapped field is easy to
// tell from the "unknown" value. It is also a multiple of 4, a whole number of stereo frames.
constexpr uint64_t beyond_32_bits = 0x1'0000'0010ull;

TEST(AudioFileHeader, WavFields) {
    const std::vector<uint8_t> h = build_audio_file_header({OutputFileFormat::wav, 22050, 1, 1000});
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    // The RIFF size leaves out its own id and size field: 1000 + 44 - 8 = 1036.
    EXPECT_EQ(le32_at(h, 4), 1036u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32_at(h, 16), 16u);
    EXPECT_EQ(le16_at(h, 20), 1u);
    EXPECT_EQ(le16_at(h, 22), 1u);
    EXPECT_EQ(le32_at(h, 24), 22050u);
    // Bytes per second: 22050 frames of one 2-byte sample. The next field is the size of one such
    // frame.
    EXPECT_EQ(le32_at(h, 28), 44100u);
    EXPECT_EQ(le16_at(h, 32), 2u);
    EXPECT_EQ(le16_at(h, 34), 16u);
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    EXPECT_EQ(le32_at(h, 40), 1000u);
}

TEST(AudioFileHeader, AiffFields) {
    const std::vector<uint8_t> h = build_audio_file_header({OutputFileFormat::aiff, 44100, 2, 4000});
    // 12 bytes of FORM header, 26 of COMM chunk and 16 in front of the SSND samples.
    ASSERT_EQ(h.size(), 54u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "FORM");
    // As in RIFF, the first 8 bytes are not counted: 4000 + 54 - 8 = 4046. Unlike WAV, the fields
    // are big-endian.
    EXPECT_EQ(be32_at(h, 4), 4046u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "AIFFCOMM");
    EXPECT_EQ(be32_at(h, 16), 18u);
    EXPECT_EQ(be16_at(h, 20), 2u);
    // AIFF stores the length a second time, in frames: 4000 bytes / (2 channels * 2 bytes) = 1000.
    EXPECT_EQ(be32_at(h, 22), 1000u) << "sample frames";
    EXPECT_EQ(be16_at(h, 26), 16u);
    const std::vector<uint8_t> rate(h.begin() + 28, h.begin() + 38);
    // The rate is an 80-bit extended float: the exponent 0x400E is 16383 + 15, and 44100 = 0xAC44
    // already has its top bit at bit 15, so it becomes the mantissa unshifted.
    EXPECT_EQ(rate, (std::vector<uint8_t>{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::string(h.begin() + 38, h.begin() + 42), "SSND");
    // The SSND size includes the offset and block size fields, 8 bytes that come before the
    // samples and are both zero here.
    EXPECT_EQ(be32_at(h, 42), 4008u);
    EXPECT_EQ(be32_at(h, 46), 0u);
    EXPECT_EQ(be32_at(h, 50), 0u);
}

TEST(AudioFileHeader, SunFields) {
    const std::vector<uint8_t> first = build_audio_file_header({OutputFileFormat::sun, 8000, 1, std::nullopt});
    ASSERT_EQ(first.size(), 28u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), ".snd");
    // The header states its own length, which is where the samples start.
    EXPECT_EQ(be32_at(first, 4), 28u);
    EXPECT_EQ(be32_at(first, 8), 0xFFFFFFFFu) << "size unknown while writing";
    EXPECT_EQ(be32_at(first, 12), 3u);
    EXPECT_EQ(be32_at(first, 16), 8000u);
    EXPECT_EQ(be32_at(first, 20), 1u);
    const std::vector<uint8_t> final = build_audio_file_header({OutputFileFormat::sun, 8000, 1, 512});
    EXPECT_EQ(be32_at(final, 8), 512u);
}

// Before the length is known every header says "unknown", which readers take as "to the
// end of the file"; the final writing has the same length, so it fits in its place.
TEST(AudioFileHeader, FirstWritingDeclaresAnUnknownLength) {
    const std::vector<uint8_t> wav = build_audio_file_header({OutputFileFormat::wav, 44100, 2, std::nullopt});
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(le32_at(wav, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le32_at(wav, 40), 0xFFFFFFFFu);
    const std::vector<uint8_t> aiff = build_audio_file_header({OutputFileFormat::aiff, 44100, 2, std::nullopt});
    EXPECT_EQ(be32_at(aiff, 4), 0xFFFFFFFFu) << "FORM size";
    // The frame count has no "unknown" value here and is written as 0, while both size fields are
    // all ones.
    EXPECT_EQ(be32_at(aiff, 22), 0u) << "sample frames";
    EXPECT_EQ(be32_at(aiff, 42), 0xFFFFFFFFu) << "SSND size";
    // Raw output has no header at all, even when the length is known.
    EXPECT_TRUE(build_audio_file_header({OutputFileFormat::raw, 44100, 2, 100}).empty());

    for (OutputFileFormat format : {OutputFileFormat::wav, OutputFileFormat::aiff, OutputFileFormat::sun}) {
        const std::size_t first = build_audio_file_header({format, 8000, 1, std::nullopt}).size();
        EXPECT_EQ(build_audio_file_header({format, 8000, 1, 1000}).size(), first);
        // No room is passed here, so even a size beyond 32 bits must keep the plain header length.
        EXPECT_EQ(build_audio_file_header({format, 8000, 1, beyond_32_bits}).size(), first);
    }
}

// Data past the RIFF sizes get an RF64 header that takes the room inserted in front of
// the 44-byte header: ds64 with the 64-bit sizes, then a JUNK pad up to the data, which
// stay where they were. Data that fit keep the 44-byte header, whatever the room.
TEST(AudioFileHeader, WavBecomesRf64InTheInsertedRoom) {
    // The fifth value is the room in front of the plain header. Data this small leave it unused,
    // and the result has 44 bytes, not 4140.
    const std::vector<uint8_t> small = build_audio_file_header({OutputFileFormat::wav, 44100, 2, 1000, 4096});
    ASSERT_EQ(small.size(), 44u);
    EXPECT_EQ(read_riff_layout(small).form_size, 1036u);

    const std::vector<uint8_t> large = build_audio_file_header({OutputFileFormat::wav, 44100, 2, beyond_32_bits, 4096});
    ASSERT_EQ(large.size(), 4096u + 44u);
    const RiffLayout layout = read_riff_layout(large);
    EXPECT_EQ(layout.form, "RF64");
    EXPECT_EQ(layout.form_size, 0xFFFFFFFFu);
    ASSERT_TRUE(layout.chunk("ds64"));
    // Body offset 20 is the 12-byte form header plus the 8-byte chunk header, so nothing can stand
    // in front of ds64.
    EXPECT_EQ(layout.chunk("ds64")->body, 20u) << "ds64 first";
    const std::size_t ds64 = layout.chunk("ds64")->body;
    auto le64_at = [&](std::size_t at) { return le32_at(large, at) | uint64_t{le32_at(large, at + 4)} << 32; };
    // The whole file less 8 bytes: 4096 + 44 - 8 = 4096 + 36 on top of the data.
    EXPECT_EQ(le64_at(ds64), beyond_32_bits + 4096 + 36) << "RIFF size";
    EXPECT_EQ(le64_at(ds64 + 8), beyond_32_bits) << "data size";
    // Stereo 16-bit frames take 4 bytes each, so the count is 1073741828.
    EXPECT_EQ(le64_at(ds64 + 16), beyond_32_bits / 4) << "sample frames";
    EXPECT_EQ(le32_at(large, ds64 + 24), 0u) << "table length";
    EXPECT_EQ(le16_at(large, layout.chunk("fmt ")->body + 2), 2u);
    ASSERT_TRUE(layout.chunk("JUNK"));
    // The 32-bit size is all ones, which sends the reader to the data size in ds64.
    EXPECT_EQ(layout.chunk("data")->size, 0xFFFFFFFFu);
    EXPECT_EQ(layout.chunk("data")->body, 4096u + 44u);

    // The limit applies to the RIFF size, which is 36 more than the data. Here it would be exactly
    // 0xFFFFFFFF; one byte less gives 0xFFFFFFFE, which still fits the plain header.
    const std::vector<uint8_t> edge =
        build_audio_file_header({OutputFileFormat::wav, 44100, 2, 0xFFFFFFFFull - 36, 4096});
    EXPECT_EQ(read_riff_layout(edge).form, "RF64") << "a RIFF size of 0xFFFFFFFF would read as unknown";
    EXPECT_EQ(
        read_riff_layout(build_audio_file_header({OutputFileFormat::wav, 44100, 2, 0xFFFFFFFFull - 37, 4096})).form,
        "RIFF");
}

// Without room for RF64 and in AIFF, sizes too large for the fields say "unknown" rather than a wrapped number; AIFF output stops at its largest
// size, which still fits; Sun declares an unknown size.
TEST(AudioFileHeader, SizesBeyondTheFieldsNeverWrap) {
    // No room is given, so RF64 is not possible. Wrapped fields would read 52 and 16 here.
    const std::vector<uint8_t> wav = build_audio_file_header({OutputFileFormat::wav, 44100, 2, beyond_32_bits});
    EXPECT_EQ(le32_at(wav, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le32_at(wav, 40), 0xFFFFFFFFu);

    // Together the three checks allow just one value per channel count, the largest whole number
    // of frames that fits: 4294967248 bytes for 1, 2 and 8 channels, and 4294967244 for 3, whose
    // frames take 6 bytes.
    for (uint32_t channels : {1u, 2u, 3u, 8u}) {
        const std::optional<uint64_t> most = largest_data_bytes(OutputFileFormat::aiff, channels);
        ASSERT_TRUE(most);
        const uint64_t frame = channels * 2u;
        EXPECT_EQ(*most % frame, 0u) << channels;
        EXPECT_LT(*most + 46, 0xFFFFFFFFull) << "FORM size below the unknown value";
        EXPECT_GE(*most + frame + 46, 0xFFFFFFFFull) << "one frame more would not fit";
    }
    const uint64_t largest = *largest_data_bytes(OutputFileFormat::aiff, 2);
    const std::vector<uint8_t> full = build_audio_file_header({OutputFileFormat::aiff, 44100, 2, largest});
    // With the largest data size this is 0xFFFFFFFE, one below the "unknown" value.
    EXPECT_EQ(be32_at(full, 4), largest + 46);
    EXPECT_EQ(be32_at(full, 22), largest / 4);
    EXPECT_EQ(be32_at(full, 42), largest + 8);
    // The other formats report no limit: the result is empty rather than a very large number.
    for (OutputFileFormat format : {OutputFileFormat::wav, OutputFileFormat::sun, OutputFileFormat::raw})
        EXPECT_FALSE(largest_data_bytes(format, 2));

    const std::vector<uint8_t> sun = build_audio_file_header({OutputFileFormat::sun, 44100, 2, beyond_32_bits});
    EXPECT_EQ(be32_at(sun, 8), 0xFFFFFFFFu);
}

TEST(AudioFileHeader, ExtendedRates) {
    struct Case {
        uint32_t rate;
        std::array<uint8_t, 10> bytes;
    };
    // The exponent is 16383 plus the position of the highest set bit, and the mantissa is shifted
    // until that bit is on top. For 8000 the bit is 12, so the exponent is 0x400B and 8000 << 3 =
    // 0xFA00. Zero has no set bit and is stored as ten zero bytes.
    const Case cases[] = {
        {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0, {}},
    };
    for (const Case &c : cases) EXPECT_EQ(extended_from_integer(c.rate), c.bytes) << c.rate;
}

TEST(OutputFileName, PrefixSelectsTheFormat) {
    struct Case {
        const char *name;
        OutputFileFormat format;
        const char *path;
    };
    // Only a recognised lower-case prefix is cut off. "WAV:x" therefore counts as a raw file with
    // the whole text as its path, and "-" passes through as a path with or without a prefix.
    const Case cases[] = {
        {"out.pcm", OutputFileFormat::raw, "out.pcm"},
        {"raw:out.pcm", OutputFileFormat::raw, "out.pcm"},
        {"wav:out.wav", OutputFileFormat::wav, "out.wav"},
        {"aiff:out.aif", OutputFileFormat::aiff, "out.aif"},
        {"sun:out.au", OutputFileFormat::sun, "out.au"},
        {"-", OutputFileFormat::raw, "-"},
        {"wav:-", OutputFileFormat::wav, "-"},
        {"WAV:x", OutputFileFormat::raw, "WAV:x"},
    };
    for (const Case &c : cases) {
        const OutputFileName parsed = parse_output_file_name(c.name);
        EXPECT_EQ(parsed.format, c.format) << c.name;
        EXPECT_EQ(parsed.path, c.path) << c.name;
    }
}

} // namespace
} // namespace sotto::testing
