// How the AIFF and Sun codecs find the samples in files built here byte by byte: chunk
// order, offsets, sizes left unknown, tags, the 80-bit rate, and what they refuse.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codecs/aiff/aiff_common.h"
#include "fuzz/seeds/made_inputs.h"
#include "tests/support/temp_dir.h"
#include "wave_decode_harness.h"

namespace sotto::testing {
namespace {

using seeds::aiff_form;
using seeds::Bytes;
using seeds::Chunk;
using seeds::put_be16;
using seeds::put_be32;
using seeds::put_text;
using seeds::sun_file;
using seeds::SunFields;

// Mono samples that differ from sample to sample, as 16-bit big-endian bytes, and the
// PCM they decode to.
Bytes ramp_be16(int count) {
    Bytes out;
    // The cast wraps modulo 65536: sample 0 is -3000, stored as F4 48. Since 97 is odd, no value
    // repeats within 3000 samples, so samples read from a wrong position cannot pass for the right
    // ones.
    for (int i = 0; i < count; ++i) put_be16(out, static_cast<uint16_t>(i * 97 - 3000));
    return out;
}

Bytes ramp_pcm(int count) {
    Bytes out;
    // Must use the same formula as ramp_be16; only the byte order differs, so sample 0 is 48 F4
    // here.
    for (int i = 0; i < count; ++i) seeds::put_le16(out, static_cast<uint16_t>(i * 97 - 3000));
    return out;
}

// The number encoded is value / 2^fraction_bits: extended(21193, 2) stands for 5298.25.
std::array<uint8_t, 10> extended(uint64_t value, int fraction_bits = 0) {
    return seeds::extended_number(value, fraction_bits);
}

Chunk common(uint32_t channels, uint32_t frames, uint32_t bits, const std::array<uint8_t, 10> &rate,
             const char *compression = "") {
    return {"COMM", seeds::aiff_common(channels, frames, bits, rate, compression)};
}

// A given `size` is the one the chunk header states, whatever the samples really take; without it
// the chunk is described as it is.
Chunk sound(const Bytes &samples, uint32_t offset = 0, std::optional<uint32_t> size = std::nullopt) {
    return {"SSND", seeds::aiff_sound(samples, offset), size};
}

// An ID3v2.3 tag with one title frame.
Chunk id3_chunk(const std::string &title) {
    Bytes frame;
    put_text(frame, "TIT2");
    // The extra one counts the encoding byte in front of the text: "Before" gives 7.
    put_be32(frame, static_cast<uint32_t>(title.size() + 1));
    put_be16(frame, 0);
    frame.push_back(0); // ISO-8859-1
    put_text(frame, title);
    Bytes tag;
    put_text(tag, "ID3");
    tag.insert(tag.end(), {3, 0, 0});
    // The tag size is stored as four bytes of 7 bits each, highest first, unlike the plain 32-bit
    // frame size above. The frame for "Before" is 10 + 7 = 17 bytes, stored as 0 0 0 17; a size of
    // 200 would be 0 0 1 72.
    for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<uint8_t>((frame.size() >> shift) & 0x7F));
    seeds::append(tag, frame);
    return {"ID3 ", tag};
}

Bytes aiff(const char *form_type, std::initializer_list<Chunk> chunks, std::optional<uint32_t> form_size = {}) {
    return aiff_form(chunks, form_type, form_size);
}

Bytes sun(const SunFields &f, const Bytes &samples, std::size_t annotation = 0) {
    return sun_file(f, samples, annotation);
}

const auto rate_8000 = extended(8000);
// The same 3000 mono samples in both byte orders, 6000 bytes each; the frame counts and sizes
// written in the tests below rely on these numbers.
const Bytes samples = ramp_be16(3000);
const Bytes pcm = ramp_pcm(3000);

// Adds two checks to the decoding harness: a file that must yield exact PCM at 8000 Hz, and one
// that must fail at its start.
class ContainerTest : public WaveDecodeTest {
protected:
    // Decodes the same bytes from a file, which can seek, and then from a pipe, which cannot. Pass
    // false for layouts that need to go back. A failed ASSERT leaves only this helper, so the
    // calling test goes on to its next file.
    void expect_samples(const Bytes &file, const Bytes &expected, const char *name, bool from_pipe_too = true) {
        const DecodedStream from_file = decode(file, name);
        ASSERT_EQ(from_file.start_status, STATUS_OK) << name << " from the file";
        // The size in the message tells samples cut short or run over from samples with wrong
        // values.
        EXPECT_TRUE(from_file.pcm == expected) << name << " from the file: " << from_file.pcm.size() << " bytes";
        EXPECT_EQ(from_file.sample_rate, 8000u) << name;
        if (!from_pipe_too) return;
        const DecodedStream from_pipe = decode_from_pipe(file);
        ASSERT_EQ(from_pipe.start_status, STATUS_OK) << name << " from a pipe";
        EXPECT_TRUE(from_pipe.pcm == expected) << name << " from a pipe: " << from_pipe.pcm.size() << " bytes";
    }

    // Reads from a file only. The exact status matters, and no PCM may have come out before the
    // refusal.
    void expect_refused(const Bytes &file, const char *name, int32_t status = STATUS_BAD_STREAM) {
        const DecodedStream out = decode(file, name);
        EXPECT_EQ(out.start_status, status) << name;
        EXPECT_TRUE(out.pcm.empty()) << name;
    }
};

TEST_F(ContainerTest, AiffChunksInAnyOrder) {
    const Chunk name{"NAME", {'o', 'd', 'd'}, std::nullopt}; // odd size: a pad byte follows
    expect_samples(aiff("AIFF", {name, common(1, 3000, 16, rate_8000), sound(samples)}), pcm, "plain.aiff");
    // Here the samples come before the format and 6 bytes into their chunk, so the decoder must
    // remember where they lie and seek back.
    expect_samples(aiff("AIFF", {sound(samples, 6), name, common(1, 3000, 16, rate_8000)}), pcm, "late.aiff", false);
    // A pipe cannot come back to samples it has passed: the format must come first.
    const DecodedStream piped = decode_from_pipe(aiff("AIFF", {sound(samples), common(1, 3000, 16, rate_8000)}));
    EXPECT_EQ(piped.start_status, STATUS_BAD_STREAM);
}

TEST_F(ContainerTest, AiffSamplesEndWhereTheHeaderSays) {
    const Bytes with_junk = [] {
        Bytes b = samples;
        // The chunk then holds 6100 bytes, or 3050 frames; the 3000 frames of COMM must win and
        // leave the last 100 bytes out.
        b.insert(b.end(), 100, 0x7F);
        return b;
    }();
    // An offset before the samples; a frame count shorter than the chunk.
    expect_samples(aiff("AIFF", {common(1, 3000, 16, rate_8000), sound(samples, 13)}), pcm, "offset.aiff");
    expect_samples(aiff("AIFF", {common(1, 3000, 16, rate_8000), sound(with_junk)}), pcm, "counted.aiff");
    // Sizes left unknown and no frames counted, as a writer that cannot go back to
    // its header leaves them: the samples run to the end.
    expect_samples(aiff("AIFF", {common(1, 0, 16, rate_8000), sound(samples, 0, 0xFFFFFFFF)}, 0xFFFFFFFF), pcm,
                   "unknown.aiff");
}

TEST_F(ContainerTest, AiffTagsArePublished) {
    const Bytes before = aiff("AIFF", {id3_chunk("Before"), common(1, 3000, 16, rate_8000), sound(samples)});
    EXPECT_EQ(decode(before, "before.aiff").title, "Before");
    EXPECT_EQ(decode_from_pipe(before).title, "Before");
    // After the samples the tag is read where the input can seek.
    const Bytes after = aiff("AIFF", {common(1, 3000, 16, rate_8000), sound(samples), id3_chunk("After")});
    const DecodedStream out = decode(after, "after.aiff");
    // The samples are compared as well, because reading a tag behind them must not disturb their
    // decoding.
    EXPECT_EQ(out.title, "After");
    EXPECT_TRUE(out.pcm == pcm);
}

TEST_F(ContainerTest, AiffCodingsThatAreRefused) {
    // Everything but the compression type matches a file that plays, so the type alone can cause
    // the refusal.
    for (const char *type : {"ima4", "MAC3", "MAC6", "QDMC", "QDM2", "Qclp", "G722", "DWVW", "GSM "}) {
        SCOPED_TRACE(type);
        expect_refused(aiff("AIFC", {common(1, 3000, 16, rate_8000, type), sound(samples)}), "c.aifc");
    }
    expect_refused(aiff("AIFF", {common(1, 3000, 33, rate_8000), sound(samples)}), "33-bits.aiff");
    // 300 frames of 9 channels at 2 bytes take 5400 of the 6000 bytes present, so the refusal is
    // not for want of data.
    expect_refused(aiff("AIFF", {common(9, 300, 16, rate_8000), sound(samples)}), "9-channels.aiff");
    expect_refused(aiff("AIFF", {sound(samples)}), "no-comm.aiff");
    // Without SSND the search runs to the end of the input, so the status differs from that of a
    // missing COMM.
    expect_refused(aiff("AIFF", {common(1, 3000, 16, rate_8000)}), "no-ssnd.aiff", STATUS_END_OF_INPUT);
    expect_refused(aiff("AIFX", {common(1, 3000, 16, rate_8000), sound(samples)}), "not.aiff");
}

TEST_F(ContainerTest, AiffRatesOutsideTheBoundsAreRefused) {
    struct Case {
        uint64_t rate;
        bool plays;
    };
    // Both bounds belong to the accepted range; each is paired with the rate one hertz outside it.
    for (const Case c : {Case{999, false}, Case{1000, true}, Case{768000, true}, Case{768001, false}}) {
        const DecodedStream out =
            decode(aiff("AIFF", {common(1, 3000, 16, extended(c.rate)), sound(samples)}), "r.aiff");
        EXPECT_EQ(out.start_status, c.plays ? STATUS_OK : STATUS_BAD_STREAM) << c.rate;
    }
}

TEST(AiffRate, RoundedToTheNearestHertz) {
    struct Case {
        std::array<uint8_t, 10> bytes;
        std::optional<uint32_t> hertz;
    };
    // An exponent of all ones with only the top mantissa bit set is infinity; the bytes not listed
    // are zero.
    std::array<uint8_t, 10> infinite{0x7F, 0xFF, 0x80};
    std::array<uint8_t, 10> negative = extended(44100);
    // The sign is the top bit of the first byte: 44100 begins with 40 0E, and its negative with C0
    // 0E.
    negative[0] |= 0x80;
    // Halves go up, so 44101 / 2 = 22050.5 gives 22051, while 5298.25 goes down to 5298. Zero and
    // 0.25 give a real 0; none is kept for numbers that are negative, infinite or too big for 32
    // bits.
    const Case cases[] = {
        {extended(44100), 44100},
        {extended(21193, 2), 5298}, // 5298.25
        {extended(44101, 1), 22051},
        {extended(1, 1), 1}, // 22050.5 and 0.5 round up
        {extended(1, 2), 0},
        {extended(uint64_t{1} << 32), {}}, // 0.25; past 32 bits
        {infinite, {}},
        {negative, {}},
        {std::array<uint8_t, 10>{}, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(aiff::rounded_extended(c.bytes), c.hertz);
}

TEST_F(ContainerTest, SunSamplesEndWhereTheHeaderSays) {
    expect_samples(sun({}, samples), pcm, "unknown.au");
    // The offset is the 24 bytes of header fields plus the 16 of annotation.
    expect_samples(sun({.offset = 40, .size = 6000}, samples, 16), pcm, "annotated.au");
    Bytes with_junk = samples;
    with_junk.insert(with_junk.end(), 99, 0x7F);
    // The stated 6000 bytes must keep the 99 bytes of junk out of the PCM.
    expect_samples(sun({.size = 6000}, with_junk), pcm, "sized.au");
    // An offset inside the header's own fields: the samples follow the fields.
    expect_samples(sun({.offset = 8}, samples), pcm, "offset-8.au");
}

TEST_F(ContainerTest, SunLittleEndianFiles) {
    Bytes file;
    // The magic ".snd" with its bytes reversed, which marks every header field and the samples as
    // little-endian.
    put_text(file, "dns.");
    // In order: data offset, data size, encoding 3 (16-bit linear), rate and channels. With the
    // magic they fill 4 + 5 * 4 = 24 bytes, which is the offset stated.
    for (uint32_t v : {24u, 6000u, 3u, 8000u, 1u}) seeds::put_le32(file, v);
    seeds::append(file, pcm);
    expect_samples(file, pcm, "little.snd");
}

TEST_F(ContainerTest, SunEncodingsAndHeadersThatAreRefused) {
    for (uint32_t encoding : {0u, 8u, 10u, 23u, 24u, 25u, 26u, 28u}) {
        // All these files share one name, so the trace is what tells which encoding failed.
        SCOPED_TRACE(encoding);
        expect_refused(sun({.encoding = encoding}, samples), "e.au");
    }
    expect_refused(sun({.rate = 0}, samples), "rate-0.au");
    // 44100 is AC44 in hexadecimal; widened as a signed 16-bit number it becomes this value, which
    // must not be cut back to a playable rate.
    expect_refused(sun({.rate = 0xFFFFAC44}, samples), "rate-wrapped.au");
    expect_refused(sun({.channels = 0}, samples), "channels-0.au");
    // Read as signed this would be -1, so a check for zero alone would not catch it.
    expect_refused(sun({.channels = 0xFFFFFFFF}, samples), "channels-all.au");
}

// The content decides, whatever the name says.
TEST_F(ContainerTest, KnownByContent) {
    // An AIFF file under a WAVE name, then a Sun file under a name that suggests no format; both
    // must still give the exact samples.
    expect_samples(aiff("AIFF", {common(1, 3000, 16, rate_8000), sound(samples)}), pcm, "aiff.wav");
    expect_samples(sun({}, samples), pcm, "sun.bin");
}

} // namespace
} // namespace sotto::testing
