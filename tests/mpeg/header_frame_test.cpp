// The header frame: which first frames hold a header instead of audio, where the
// encoder tag's delay and padding are read, and what decoding makes of such a stream
// (the frame never played; the encoder's delay and padding trimmed, from files and
// pipes alike, at the true end after a seek; nothing trimmed with "MPEG.GAPLESS" 0).
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "codecs/mpeg/stream/gapless_trim.h"
#include "codecs/mpeg/stream/header_frame.h"
#include "engine_harness.h"
#include "layer1_streams.h"

namespace {

using namespace sotto::mpeg;
using mpeg_test::HeaderFields;

void put_text(std::vector<uint8_t> &b, const char *text) { b.insert(b.end(), text, text + std::strlen(text)); }

void put_word(std::vector<uint8_t> &b, uint32_t w) { mpeg_test::append_word(b, w); }

// A Xing/Info header at `at` with the fields that `flags` announce, then an encoder tag
// named `encoder` with the given delay and padding.
std::vector<uint8_t> xing_body(size_t at, const char *tag, uint32_t flags, const char *encoder, uint32_t delay,
                               uint32_t padding, uint32_t frames = 1000) {
    std::vector<uint8_t> b(at, 0);
    put_text(b, tag);
    put_word(b, flags);
    if (flags & 1) put_word(b, frames);
    if (flags & 2) put_word(b, 200000);
    if (flags & 4) b.resize(b.size() + 100, 7);
    if (flags & 8) put_word(b, 57);
    if (encoder != nullptr) {
        put_text(b, encoder);
        b.resize(b.size() + 12, 0);
        b.push_back(uint8_t(delay >> 4));
        b.push_back(uint8_t((delay & 0x0F) << 4 | padding >> 8));
        b.push_back(uint8_t(padding));
    }
    return b;
}

const HeaderFields kMpeg1Stereo{.layer_code = kLayer3Code, .bitrate_index = 9, .sampling_frequency = 0};
const HeaderFields kMpeg1Mono{
    .layer_code = kLayer3Code, .bitrate_index = 9, .sampling_frequency = 0, .mode = kModeSingleChannel};
const HeaderFields kMpeg2Stereo{.version = kMpeg2, .layer_code = kLayer3Code, .bitrate_index = 8};
const HeaderFields kMpeg1Crc{
    .layer_code = kLayer3Code, .protection_bit = 0, .bitrate_index = 9, .sampling_frequency = 0};

FrameHeader header_of(const HeaderFields &f) { return parse_header(mpeg_test::header_word(f)); }

TEST(HeaderFrame, RecognisedWhereEachHeaderSits) {
    struct Case {
        const char *name;
        HeaderFields fields;
        std::vector<uint8_t> body;
        bool found;
        std::optional<EncoderGap> gap;
    };
    std::vector<uint8_t> vbri(32, 0);
    put_text(vbri, "VBRI");
    vbri.resize(60, 0);
    std::vector<uint8_t> audio(200, 0x5A);
    const Case cases[] = {
        {"lame, MPEG-1 stereo", kMpeg1Stereo, xing_body(32, "Info", 15, "LAME3.100", 576, 1404), true,
         EncoderGap{576, 1404}},
        {"lame, MPEG-1 mono", kMpeg1Mono, xing_body(17, "Xing", 15, "LAME3.99r", 576, 4095), true,
         EncoderGap{576, 4095}},
        {"MPEG-2 stereo", kMpeg2Stereo, xing_body(17, "Xing", 15, "LAME3.100", 1105, 0), true, EncoderGap{1105, 0}},
        {"the largest delay", kMpeg1Stereo, xing_body(32, "Xing", 15, "Lavc59.37", 4095, 1), true, EncoderGap{4095, 1}},
        {"Lavf", kMpeg1Stereo, xing_body(32, "Info", 15, "Lavf58.76", 1105, 2), true, EncoderGap{1105, 2}},
        // The tag follows only the fields the flags announce.
        {"frame count only", kMpeg1Stereo, xing_body(32, "Xing", 1, "LAME3.100", 576, 700), true, EncoderGap{576, 700}},
        {"no fields", kMpeg1Stereo, xing_body(32, "Info", 0, "LAME3.100", 576, 700), true, EncoderGap{576, 700}},
        {"an unknown encoder", kMpeg1Stereo, xing_body(32, "Xing", 15, "GOGO3.13", 576, 700), true, std::nullopt},
        {"no encoder tag", kMpeg1Stereo, xing_body(32, "Xing", 15, nullptr, 0, 0), true, std::nullopt},
        // The CRC does not move the header; where a writer put it after the CRC it is
        // found there too.
        {"CRC, header after the side information", kMpeg1Crc, xing_body(32, "Info", 15, "LAME3.100", 576, 9), true,
         EncoderGap{576, 9}},
        {"CRC, header after the CRC", kMpeg1Crc, xing_body(34, "Info", 15, "LAME3.100", 576, 9), true,
         EncoderGap{576, 9}},
        {"two bytes late without a CRC", kMpeg1Stereo, xing_body(34, "Info", 15, "LAME3.100", 576, 9), false,
         std::nullopt},
        {"VBRI", kMpeg1Stereo, vbri, true, std::nullopt},
        {"a stereo offset in a mono frame", kMpeg1Mono, xing_body(32, "Xing", 15, "LAME3.100", 576, 9), false,
         std::nullopt},
        {"audio", kMpeg1Stereo, audio, false, std::nullopt},
    };
    for (const Case &c : cases) {
        const HeaderFrame frame = read_header_frame(c.body, header_of(c.fields));
        EXPECT_EQ(frame.found, c.found) << c.name;
        EXPECT_EQ(frame.gap.has_value(), c.gap.has_value()) << c.name;
        if (frame.gap && c.gap) {
            EXPECT_EQ(frame.gap->delay, c.gap->delay) << c.name;
            EXPECT_EQ(frame.gap->padding, c.gap->padding) << c.name;
        }
    }
}

TEST(HeaderFrame, FrameCountWhenTheFlagsAnnounceIt) {
    const FrameHeader h = header_of(kMpeg1Stereo);
    EXPECT_EQ(read_header_frame(xing_body(32, "Xing", 15, "LAME3.100", 576, 9, 1234), h).frames, 1234u);
    EXPECT_EQ(read_header_frame(xing_body(32, "Xing", 14, "LAME3.100", 576, 9), h).frames, std::nullopt);
}

// The gain fields of the encoder tag: a name (1 radio, 2 audiophile), who set it, a
// sign and tenths of a decibel; a field with another name is unset.
TEST(HeaderFrame, EncoderGainsWhereTheTagNamesThem) {
    struct Case {
        uint16_t radio, audiophile;
        std::optional<int32_t> track, album;
    };
    const Case cases[] = {
        {0x2E72, 0x4C14, -114, 20},
        {0x0000, 0x0000, {}, {}},
        {0x2000, 0x5FFF, 0, -511},
        {0x4C14, 0x2E72, {}, {}},
    };
    const FrameHeader h = header_of(kMpeg1Stereo);
    for (const Case &c : cases) {
        std::vector<uint8_t> body = xing_body(32, "Info", 15, "LAME3.100", 576, 1404);
        const size_t tag = 32 + 8 + 4 + 4 + 100 + 4;
        body[tag + 15] = uint8_t(c.radio >> 8);
        body[tag + 16] = uint8_t(c.radio);
        body[tag + 17] = uint8_t(c.audiophile >> 8);
        body[tag + 18] = uint8_t(c.audiophile);
        const HeaderFrame frame = read_header_frame(body, h);
        EXPECT_EQ(frame.gains.track, c.track) << std::hex << c.radio;
        EXPECT_EQ(frame.gains.album, c.album) << std::hex << c.audiophile;
    }
}

// A body cut anywhere is read up to its end and no further (the sanitizer build
// catches a read past it): the tag is found when its four letters are there, the gap
// only when all of it is.
TEST(HeaderFrame, CutBodiesAreReadWithinTheirBytes) {
    const std::vector<uint8_t> whole = xing_body(32, "Info", 15, "LAME3.100", 576, 1404);
    for (size_t size = 0; size <= whole.size(); ++size) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
        const HeaderFrame frame = read_header_frame(cut, header_of(kMpeg1Stereo));
        EXPECT_EQ(frame.found, size >= 36) << size;
        EXPECT_EQ(frame.gap.has_value(), size == whole.size()) << size;
    }
}

// Layer I at 48 kHz (384 samples a frame) keeps the stream short: a header frame with
// an encoder tag, then `frames` frames of audio.
constexpr HeaderFields kLayer1{.bitrate_index = 14, .sampling_frequency = 1, .mode = kModeStereo};
constexpr uint32_t kDelay = 100, kPadding = 1000;
constexpr uint32_t kSkip = kDelay + 529, kHold = kPadding - 529;

// `declared` is the header's count of audio frames.
std::vector<uint8_t> header_frame(const char *encoder = "LAME3.100", uint32_t declared = 1000) {
    return mpeg_test::frame_bytes(kLayer1, xing_body(32, "Info", 15, encoder, kDelay, kPadding, declared));
}

std::vector<uint8_t> tagged_stream(int frames, int declared = -1) {
    std::vector<uint8_t> s = header_frame("LAME3.100", uint32_t(declared < 0 ? frames : declared));
    mpeg_test::append_bytes(s, mpeg_test::random_layer1_stream(frames, kLayer1));
    return s;
}

struct Decoded {
    std::vector<int16_t> pcm;
    size_t blocks = 0;
    int32_t status = 0;
};

Decoded decode(const std::vector<uint8_t> &input, bool seekable = true, std::optional<int32_t> gapless = {}) {
    mpeg_test::Harness h;
    h.input = input;
    h.seekable = seekable;
    if (gapless) property_set_integer(engine_properties(h.engine), "MPEG.GAPLESS", *gapless);
    h.start();
    Decoded d;
    d.status = h.decode_all();
    d.pcm = h.pcm;
    d.blocks = h.blocks.size();
    return d;
}

std::vector<int16_t> slice(const std::vector<int16_t> &pcm, size_t first_frame, size_t frames) {
    return {pcm.begin() + long(2 * first_frame), pcm.begin() + long(2 * (first_frame + frames))};
}

TEST(HeaderFrameDecoding, AFileOfOnlyAHeaderFrameGivesNoAudio) {
    for (bool seekable : {true, false}) {
        const Decoded d = decode(header_frame(), seekable);
        EXPECT_EQ(d.status, STATUS_END_OF_INPUT);
        EXPECT_EQ(d.blocks, 0u);
        EXPECT_TRUE(d.pcm.empty());
    }
}

TEST(HeaderFrameDecoding, DelayAndPaddingAreTrimmedFromFilesAndPipes) {
    const int frames = 8; // 3072 samples: the skip spans two frames, the hold more than one
    const Decoded plain = decode(mpeg_test::random_layer1_stream(frames, kLayer1));
    ASSERT_EQ(plain.pcm.size(), 2u * 384 * frames);
    const std::vector<int16_t> expected = slice(plain.pcm, kSkip, 384 * frames - kSkip - kHold);
    for (bool seekable : {true, false}) {
        const Decoded trimmed = decode(tagged_stream(frames), seekable);
        EXPECT_EQ(trimmed.status, STATUS_END_OF_INPUT);
        EXPECT_EQ(trimmed.pcm, expected) << (seekable ? "file" : "pipe");
    }
}

TEST(HeaderFrameDecoding, WithoutAnEncoderTagOrWithTrimmingOffOnlyTheHeaderFrameGoes) {
    const int frames = 4;
    const Decoded plain = decode(mpeg_test::random_layer1_stream(frames, kLayer1));
    std::vector<uint8_t> untagged = header_frame("GOGO3.13");
    mpeg_test::append_bytes(untagged, mpeg_test::random_layer1_stream(frames, kLayer1));
    EXPECT_EQ(decode(untagged).pcm, plain.pcm);
    EXPECT_EQ(decode(tagged_stream(frames), true, 0).pcm, plain.pcm);
    EXPECT_EQ(decode(tagged_stream(frames), true, 1).pcm.size(), 2u * (384 * frames - kSkip - kHold));
}

// A file cut short of the frame count its header frame gives does not end with the
// encoder's padding: only the start is trimmed (from a file or a pipe alike).
TEST(HeaderFrameDecoding, AStreamCutShortKeepsItsEnd) {
    const int frames = 8;
    const Decoded plain = decode(mpeg_test::random_layer1_stream(frames, kLayer1));
    for (bool seekable : {true, false}) {
        const Decoded cut = decode(tagged_stream(frames, frames + 5), seekable);
        EXPECT_EQ(cut.status, STATUS_END_OF_INPUT);
        EXPECT_EQ(cut.pcm, slice(plain.pcm, kSkip, 384 * frames - kSkip)) << (seekable ? "file" : "pipe");
    }
}

// A gap of no less than the audio the header frame counts (frames × 384 here) would
// leave nothing: it does not describe the stream, which plays untrimmed, from a file or
// a pipe alike. One frame more and the gap fits and is trimmed.
TEST(HeaderFrameDecoding, AGapNotShorterThanTheAudioIsIgnored) {
    static_assert(kDelay + kPadding >= 2 * 384 && kDelay + kPadding < 3 * 384);
    for (bool seekable : {true, false}) {
        const Decoded plain = decode(mpeg_test::random_layer1_stream(2, kLayer1));
        const Decoded d = decode(tagged_stream(2), seekable);
        EXPECT_EQ(d.status, STATUS_END_OF_INPUT);
        EXPECT_EQ(d.pcm, plain.pcm) << (seekable ? "file" : "pipe");
        EXPECT_EQ(decode(tagged_stream(3), seekable).pcm.size(), 2u * (3 * 384 - kSkip - kHold));
    }
}

// After a seek into the audio the start is not trimmed (it is not the stream's start)
// but the end still is; a seek back to the start plays the stream as from its start.
TEST(HeaderFrameDecoding, AfterASeekOnlyTheTrueEndIsTrimmed) {
    const int frames = 8;
    const std::vector<uint8_t> stream = tagged_stream(frames);
    const uint32_t header_bytes = uint32_t(header_frame().size());
    const uint32_t into_audio = header_bytes + 3 * uint32_t((stream.size() - header_bytes) / frames);
    const auto after_seek = [&](uint32_t position, int32_t gapless) {
        mpeg_test::Harness h;
        h.input = stream;
        property_set_integer(engine_properties(h.engine), "MPEG.GAPLESS", gapless);
        h.start();
        EXPECT_EQ(decode_step(h.engine), STATUS_OK);
        EXPECT_EQ(input_seek(h.engine, position), STATUS_OK);
        h.pcm.clear();
        EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
        return h.pcm;
    };
    const std::vector<int16_t> untrimmed = after_seek(into_audio, 0);
    ASSERT_EQ(untrimmed.size(), 2u * 5 * 384);
    EXPECT_EQ(after_seek(into_audio, 1), slice(untrimmed, 0, 5 * 384 - kHold));

    const Decoded plain = decode(mpeg_test::random_layer1_stream(frames, kLayer1));
    EXPECT_EQ(after_seek(0, 1), slice(plain.pcm, kSkip, 384 * frames - kSkip - kHold));
}

// At half rate the trim is halved with the samples.
TEST(HeaderFrameDecoding, ReducedRateTrimsInOutputSamples) {
    const int frames = 8;
    const auto half_rate = [](const std::vector<uint8_t> &input) {
        mpeg_test::Harness h;
        h.input = input;
        h.set_reduction(1);
        h.start();
        h.decode_all();
        return h.pcm;
    };
    const std::vector<int16_t> plain = half_rate(mpeg_test::random_layer1_stream(frames, kLayer1));
    ASSERT_EQ(plain.size(), 2u * 192 * frames);
    EXPECT_EQ(half_rate(tagged_stream(frames)), slice(plain, kSkip / 2, 192 * frames - kSkip / 2 - kHold / 2));
}

// Samples of another format after the held ones: a stream was joined on, so what is
// held was the first one's padding, and the new one is not trimmed at its end.
TEST(GaplessTrim, AFormatChangeDropsTheHeldPaddingAndEndsTheHold) {
    GaplessTrim trim;
    trim.configure(0, 100);
    std::vector<int16_t> block(2 * 1152, 1);
    EXPECT_EQ(trim.apply(block.data(), 60, 2, 44100), 0u);
    EXPECT_EQ(trim.apply(block.data(), 60, 2, 44100), 20u);
    std::vector<int16_t> mono(1152, 2);
    EXPECT_EQ(trim.apply(mono.data(), 50, 1, 44100), 50u);
    EXPECT_EQ(mono[0], 2);
    EXPECT_EQ(trim.apply(mono.data(), 50, 1, 44100), 50u);
}

// Blocks of any size, many times the hold: what comes out is the input in order from
// the skip on, less the last `hold` frames, which release gives when the input ended early.
TEST(GaplessTrim, BlocksOfAnySizeComeOutInOrderWithTheLastFramesHeld) {
    struct Case {
        uint32_t skip, hold, channels;
    };
    const std::vector<uint32_t> sizes = {1152, 576, 1, 1152, 1000, 384, 1152, 7};
    for (const Case c : {Case{0, 1, 2}, Case{529, 1105, 2}, Case{1200, 4095, 1}, Case{0, 1152, 2}}) {
        GaplessTrim trim;
        trim.configure(c.skip, c.hold);
        std::vector<int16_t> out, block(2 * 1152);
        uint32_t next = 0;
        for (int round = 0; round < 40; ++round) {
            const uint32_t frames = sizes[size_t(round) % sizes.size()];
            for (uint32_t i = 0; i < frames * c.channels; ++i) block[i] = int16_t(next++);
            const uint32_t kept = trim.apply(block.data(), frames, c.channels, 44100);
            out.insert(out.end(), block.begin(), block.begin() + kept * c.channels);
        }
        const size_t delivered = out.size();
        for (uint32_t kept; (kept = trim.release(block.data())) != 0;)
            out.insert(out.end(), block.begin(), block.begin() + kept * c.channels);
        ASSERT_EQ(delivered, next - (c.skip + c.hold) * c.channels) << "hold " << c.hold;
        ASSERT_EQ(out.size(), next - c.skip * c.channels) << "hold " << c.hold;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], int16_t(c.skip * c.channels + i)) << "hold " << c.hold << " sample " << i;
    }
}

// The header frame is not played: progress starts after it, and the duration counts
// the audio frames (the header frame's frame count of 1000 excludes it).
TEST(HeaderFrameDecoding, ProgressStartsAfterTheHeaderFrame) {
    mpeg_test::Harness h;
    h.input = tagged_stream(4, 1000);
    h.start();
    EXPECT_EQ(h.info().duration_ms, uint32_t(384.0 * 1000 * 1000 / 48000));
    ASSERT_EQ(input_seek(h.engine, uint32_t(header_frame().size())), STATUS_OK);
    EXPECT_FLOAT_EQ(h.engine->stream->progress, 0.0f);
}

} // namespace
