// The compressed encodings of WAVE: IMA and MS ADPCM blocks decoded as the reference
// decoders decode them, and MPEG audio inside WAVE decoded as the same stream on its
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "sotto/sotto.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file_builder.h"
#include "wave_decode_harness.h"

namespace sotto::testing {
namespace {

bool have_tool(const char *name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Code bytes that send the step index up and down across its whole range.
std::vector<uint8_t> pseudo_random_bytes(std::size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    for (uint8_t &b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

struct ChannelStart {
    int16_t sample;
    uint8_t index_or_predictor;
    int16_t step;        // MS ADPCM only
    int16_t before_last; // MS ADPCM only
};

// One IMA block: each channel's header, then `groups` groups of four code bytes per
// channel.
std::vector<uint8_t> ima_block(const std::vector<ChannelStart> &starts, std::size_t groups, uint32_t seed) {
    std::vector<uint8_t> block;
    for (const ChannelStart &c : starts) {
        put_le16(block, static_cast<uint16_t>(c.sample));
        block.push_back(c.index_or_predictor);
        block.push_back(0);
    }
    const std::vector<uint8_t> codes = pseudo_random_bytes(groups * 4 * starts.size(), seed);
    block.insert(block.end(), codes.begin(), codes.end());
    return block;
}

// A mono IMA block that starts at the largest step and walks the index down by one
// per code to the smallest, so that every step size is used, then goes on with random
// codes.
std::vector<uint8_t> ima_descent_block(std::size_t groups) {
    std::vector<uint8_t> block = ima_block({{0, 88, 0, 0}}, groups, 14);
    for (std::size_t i = 0; i < 48; ++i) block[4 + i] = 0x91; // codes 1 and 9: a small step up, a small step down
    return block;
}

// MS ADPCM codes that keep the step within what an encoder produces: mostly small
// codes, which shrink it, and now and then a large one, which grows it. Every code
// value occurs.
std::vector<uint8_t> ms_codes(std::size_t count, uint32_t seed) {
    constexpr uint8_t small[] = {0, 1, 2, 3, 12, 13, 14, 15};
    std::vector<uint8_t> out(count);
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    auto code = [&] {
        const uint32_t r = next();
        return r % 20 == 0 ? static_cast<uint8_t>(4 + (r / 20) % 8) : small[(r / 20) % 8];
    };
    for (uint8_t &b : out) b = static_cast<uint8_t>(code() << 4 | code());
    return out;
}

std::vector<uint8_t> ms_block(const std::vector<ChannelStart> &starts, std::size_t code_bytes, uint32_t seed) {
    std::vector<uint8_t> block;
    for (const ChannelStart &c : starts) block.push_back(c.index_or_predictor);
    for (const ChannelStart &c : starts) put_le16(block, static_cast<uint16_t>(c.step));
    for (const ChannelStart &c : starts) put_le16(block, static_cast<uint16_t>(c.sample));
    for (const ChannelStart &c : starts) put_le16(block, static_cast<uint16_t>(c.before_last));
    const std::vector<uint8_t> codes = ms_codes(code_bytes, seed);
    block.insert(block.end(), codes.begin(), codes.end());
    return block;
}

FormatFields ima_format(uint16_t channels, uint16_t block_align) {
    FormatFields f = tagged_format(0x11, channels, 4);
    f.block_align = block_align;
    f.byte_rate = 4055;
    put_le16(f.extension, 2);
    put_le16(f.extension, static_cast<uint32_t>((block_align / channels - 4) * 2 + 1));
    return f;
}

// MS ADPCM with its seven standard predictors listed in the header.
FormatFields ms_format(uint16_t channels, uint16_t block_align) {
    FormatFields f = tagged_format(2, channels, 4);
    f.block_align = block_align;
    f.byte_rate = 4096;
    const int16_t predictors[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    put_le16(f.extension, 32);
    put_le16(f.extension, static_cast<uint32_t>((block_align - 7 * channels) * 2 / channels + 2));
    put_le16(f.extension, 7);
    for (const auto &p : predictors) {
        put_le16(f.extension, static_cast<uint16_t>(p[0]));
        put_le16(f.extension, static_cast<uint16_t>(p[1]));
    }
    return f;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct AdpcmCase {
    const char *label;
    std::vector<uint8_t> file;
    uint32_t frames;
    uint64_t hash; // of the PCM that sox decodes from the file
};

std::vector<AdpcmCase> adpcm_cases() {
    return {
        {"IMA mono",
         WaveFileBuilder()
             .format(ima_format(1, 256))
             .data(concat({ima_block({{0, 0, 0, 0}}, 63, 1), ima_block({{-20000, 88, 0, 0}}, 63, 2),
                           ima_block({{32767, 40, 0, 0}}, 63, 3), ima_descent_block(63)}))
             .bytes(),
         4 * 505, 0x9e6edee0e275cee5ull},
        {"IMA stereo",
         WaveFileBuilder()
             .format(ima_format(2, 512))
             .data(concat({ima_block({{0, 0, 0, 0}, {-1000, 88, 0, 0}}, 63, 4),
                           ima_block({{32767, 20, 0, 0}, {-32768, 60, 0, 0}}, 63, 5)}))
             .bytes(),
         2 * 505, 0x160eb819740a307dull},
        {"MS ADPCM mono",
         WaveFileBuilder()
             .format(ms_format(1, 256))
             .data(concat({ms_block({{100, 0, 16, -100}}, 249, 6), ms_block({{-30000, 1, 5000, 20000}}, 249, 7),
                           ms_block({{0, 4, 300, 0}}, 249, 8), ms_block({{32000, 6, 1200, 31000}}, 249, 9)}))
             .bytes(),
         4 * 500, 0xdee59dbbb2664bacull},
        {"MS ADPCM stereo",
         WaveFileBuilder()
             .format(ms_format(2, 512))
             .data(concat({ms_block({{0, 2, 700, 0}, {1000, 3, 16, 900}}, 498, 10),
                           ms_block({{-5000, 5, 2000, -4000}, {20000, 1, 9000, -20000}}, 498, 11)}))
             .bytes(),
         2 * 500, 0x95d592d0877448bfull},
    };
}

using EncodedFormatsTest = WaveDecodeTest;

TEST_F(EncodedFormatsTest, AdpcmBlocksDecodeAsTheReferenceDecodes) {
    for (const AdpcmCase &c : adpcm_cases()) {
        const DecodedStream out = decode(c.file);
        ASSERT_EQ(out.start_status, STATUS_OK) << c.label;
        EXPECT_EQ(out.pcm.size() / (2 * out.channels), c.frames) << c.label;
        EXPECT_EQ(pcm_hash(out.pcm), c.hash) << c.label << std::hex << " hash 0x" << pcm_hash(out.pcm);
    }
}

// A last block cut short still gives the samples of its whole groups of codes, the
// same samples as the start of the block decoded whole; a block naming a predictor the
// header does not list fails alone, and the blocks after it still play.
TEST_F(EncodedFormatsTest, DamagedAndShortBlocks) {
    const std::vector<uint8_t> whole = ima_block({{500, 30, 0, 0}, {-500, 50, 0, 0}}, 63, 12);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + 8 + 3 * 8 + 5);
    const DecodedStream full = decode(WaveFileBuilder().format(ima_format(2, 512)).data(whole).bytes());
    const DecodedStream part = decode(WaveFileBuilder().format(ima_format(2, 512)).data(cut).bytes());
    ASSERT_EQ(part.start_status, STATUS_OK);
    ASSERT_EQ(part.pcm.size(), (1 + 3 * 8) * 4u);
    EXPECT_TRUE(std::equal(part.pcm.begin(), part.pcm.end(), full.pcm.begin()));

    const std::vector<uint8_t> good = ms_block({{0, 2, 700, 0}}, 249, 13);
    std::vector<uint8_t> bad = good;
    bad[0] = 7; // the header lists predictors 0 to 6
    const DecodedStream alone = decode(WaveFileBuilder().format(ms_format(1, 256)).data(good).bytes());
    const DecodedStream after_bad =
        decode(WaveFileBuilder().format(ms_format(1, 256)).data(concat({bad, good, bad, bad, bad, bad})).bytes());
    ASSERT_EQ(after_bad.start_status, STATUS_OK);
    EXPECT_EQ(after_bad.end_status, STATUS_END_OF_INPUT);
    EXPECT_EQ(after_bad.pcm, alone.pcm);
}

// MPEG audio inside WAVE decodes to exactly what the same stream gives on its own,
// and the chunks after the data do not add noise. The streams are made by lame
// (format code 0x55) and twolame (0x50) where they are installed.
TEST_F(EncodedFormatsTest, MpegInsideWaveDecodesAsTheStreamAlone) {
    if (!have_tool("sox")) GTEST_SKIP() << "sox is not installed";
    const std::string tone = dir_.file("tone.wav");
    ASSERT_EQ(std::system(("sox -q -n -r 32000 -c 2 -b 16 '" + tone + "' synth 0.5 sine 300-2000 2>/dev/null").c_str()),
              0);
    struct Case {
        const char *encoder;
        std::string command;
        uint16_t code;
    };
    const std::string mpeg = dir_.file("stream.mpa");
    const Case cases[] = {
        {"lame", "lame --quiet -b 96 '" + tone + "' '" + mpeg + "'", 0x55},
        {"twolame", "twolame --quiet -b 128 '" + tone + "' '" + mpeg + "'", 0x50},
    };
    for (const Case &c : cases) {
        if (!have_tool(c.encoder)) {
            std::cout << c.encoder << " is not installed: its case is skipped\n";
            continue;
        }
        ASSERT_EQ(std::system(c.command.c_str()), 0) << c.command;
        const std::vector<uint8_t> stream = read_file(mpeg);
        FormatFields format = tagged_format(c.code, 2, 0);
        format.rate = 32000;
        format.block_align = 1;
        format.byte_rate = 12000;
        const DecodedStream alone = decode(stream, "alone.mp3");
        const DecodedStream wrapped = decode(WaveFileBuilder()
                                                 .format(format)
                                                 .chunk("fact", {0, 0x7D, 0, 0})
                                                 .data(stream)
                                                 .chunk("LIST", std::vector<uint8_t>(300, 0xFF))
                                                 .bytes());
        ASSERT_EQ(wrapped.start_status, STATUS_OK) << c.encoder;
        ASSERT_FALSE(alone.pcm.empty()) << c.encoder;
        EXPECT_EQ(wrapped.pcm, alone.pcm) << c.encoder;
        EXPECT_EQ(wrapped.sample_rate, 32000u) << c.encoder;
        EXPECT_EQ(wrapped.channels, 2u) << c.encoder;
        for (uint32_t size : wrapped.write_sizes) EXPECT_LE(size, 4096u) << c.encoder;
    }
}

// Where sox is installed, the same fixtures and streams that sox itself encodes are
// compared with sox's decoding.
TEST_F(EncodedFormatsTest, AdpcmAgreesWithSox) {
    if (!have_tool("sox")) GTEST_SKIP() << "sox is not installed";
    std::vector<AdpcmCase> cases = adpcm_cases();
    const std::string tone = dir_.file("tone.wav");
    ASSERT_EQ(std::system(("sox -q -n -r 11025 -c 2 -b 16 '" + tone +
                           "' synth 0.4 sine 100-4000 whitenoise vol 0.9 2>/dev/null")
                              .c_str()),
              0);
    for (const char *encoding : {"ima-adpcm", "ms-adpcm"}) {
        const std::string encoded = dir_.file(std::string(encoding) + ".wav");
        ASSERT_EQ(std::system(("sox -q '" + tone + "' -e " + encoding + " '" + encoded + "'").c_str()), 0);
        cases.push_back({encoding, read_file(encoded), 0, 0});
    }
    for (const AdpcmCase &c : cases) {
        const std::string path = dir_.file("case.wav");
        const std::string reference = dir_.file("case.raw");
        write_file(path, c.file);
        ASSERT_EQ(std::system(("sox -q -D '" + path + "' -t raw -e signed -b 16 -L '" + reference + "'").c_str()), 0)
            << c.label;
        const DecodedStream out = decode_with_engine(path);
        ASSERT_EQ(out.start_status, STATUS_OK) << c.label;
        EXPECT_EQ(out.pcm, read_file(reference)) << c.label;
    }
}

} // namespace
} // namespace sotto::testing
