// Knowing streams by their first bytes, and by their names when the bytes say nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/format_rules/crc.h"
#include "modules/input/content_recogniser.h"

namespace sotto::testing {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The left side is taken by value, so joining parts leaves shared constants such as layer3_header
// unchanged.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// n must not exceed the size of b, or the end iterator would lie past its data.
Bytes first_bytes(const Bytes &b, std::size_t n) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(n)); }

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, no padding: frames of 417 bytes.
const Bytes layer3_header = {0xFF, 0xFB, 0x90, 0x64};
// 144 * 128000 / 44100 is 417.9, rounded down because the frame has no padding.
constexpr std::size_t layer3_frame_bytes = 417;

Bytes layer3_frames(int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) out = out + layer3_header + zeros(layer3_frame_bytes - 4);
    return out;
}

// The header of an ID3v2.4 tag with the given body size, optionally with a footer.
Bytes id3v2_header(uint32_t body, bool footer = false) {
    // The size is spread over four bytes of 7 bits each, highest first, with every top bit clear:
    // 300 becomes 0, 0, 2, 44, since 2 * 128 + 44 = 300. 0x10 is the footer flag.
    return {'I',
            'D',
            '3',
            4,
            0,
            uint8_t(footer ? 0x10 : 0),
            uint8_t(body >> 21 & 0x7F),
            uint8_t(body >> 14 & 0x7F),
            uint8_t(body >> 7 & 0x7F),
            uint8_t(body & 0x7F)};
}

// The footer's ten bytes are not counted in the body size, so a tag with a body of 20 and a footer
// takes 10 + 20 + 10 = 40 bytes.
Bytes id3v2_tag(uint32_t body, bool footer = false) {
    Bytes tag = id3v2_header(body, footer) + zeros(body);
    if (footer) tag = tag + text("3DI") + zeros(7);
    return tag;
}

// The first Ogg page, whose segment table has `segments` entries, and its packet.
Bytes ogg_page(const std::string &packet, uint8_t segments = 1) {
    // The segment count sits at offset 26, after "OggS" and 22 zero bytes, which leave the page's
    // flags and CRC at zero. The packet is divided evenly over the segments, so its size must be a
    // multiple of their number: 16 bytes in 2 segments gives two entries of 8.
    Bytes page = text("OggS") + zeros(22);
    page.push_back(segments);
    page = page + Bytes(segments, uint8_t(packet.size() / segments));
    return page + text(packet) + zeros(16);
}

// A whole Ogg page of one packet, with its CRC; beginning-of-stream unless `later`.
Bytes checked_ogg_page(uint32_t serial, const std::string &packet, bool later = false) {
    // The packet must stay below 255 bytes, because it has a single table entry and an entry of
    // 255 would mean that the packet goes on.
    Bytes page = text("OggS") + Bytes{0, uint8_t(later ? 0 : 2)} + zeros(8) +
                 Bytes{uint8_t(serial), uint8_t(serial >> 8), uint8_t(serial >> 16), uint8_t(serial >> 24)} + zeros(8) +
                 Bytes{1, uint8_t(packet.size())} + text(packet);
    // The CRC is taken while its own field, bytes 22 to 25, is still zero, as Ogg requires, and is
    // then stored there lowest byte first.
    const uint32_t crc = crc::ogg(page);
    for (int i = 0; i < 4; ++i) page[22 + std::size_t(i)] = uint8_t(crc >> (8 * i));
    return page;
}

// A FLAC frame header (4096 samples, 44.1 kHz, stereo, 16 bits; `rate_code` 9 for
// 44.1 kHz) of frame `number` (below 128), with its CRC-8 (or a wrong one).
Bytes flac_frame_header(uint8_t number, uint8_t rate_code = 9, bool right_crc = true) {
    // The high half of the third byte, 12, stands for 256 * 2^(12 - 8) = 4096 samples. A frame
    // number below 128 fits in one byte of FLAC's variable-length coding.
    Bytes header{0xFF, 0xF8, uint8_t(0xC0 | rate_code), 0x18, number};
    // Flipping one bit of the right CRC-8 is certain to give a wrong one.
    header.push_back(uint8_t(crc::flac_header(header) ^ (right_crc ? 0 : 1)));
    return header;
}

// The size field comes from Bytes, not text(), because a string made from a literal ends at its
// first null byte.
Bytes riff(const char *id, const char *form) { return text(id) + Bytes{36, 0, 0, 0} + text(form) + zeros(24); }

const char *recognise(const Bytes &bytes) { return recognise_content(bytes); }

// In Ogg the first pages of several streams may stand in a row, and the search passes over
// Skeleton and Theora to find an audio codec. It ends at the first data page, so Vorbis after that
// leaves plain audio/ogg. An ID3v2 tag alone means audio/mpeg, unless the bytes behind it name
// another format.
TEST(ContentRecogniser, KnowsStreamsByTheirFirstBytes) {
    struct Case {
        const char *label;
        Bytes bytes;
        const char *type; // null: the content says nothing
    };
    // A Layer III header at the first byte is enough, but after junk a frame needs confirmation: a
    // second header 417 bytes on, or the stream ending right behind it. Three bytes after the
    // frame still count as the end, since no header fits in them; four do not. When the frame ends
    // exactly at content_peek_bytes, more of the stream may follow, so it stays unconfirmed.
    const Case cases[] = {
        {"RIFF WAVE", riff("RIFF", "WAVE"), "audio/x-wave"},
        {"RF64 WAVE", riff("RF64", "WAVE"), "audio/x-wave"},
        {"RIFX WAVE", riff("RIFX", "WAVE"), "audio/x-wave"},
        {"RIFF of another form", riff("RIFF", "AVI "), nullptr},
        {"WAVE cut before its form", text("RIFF\x24\0\0"), nullptr},
        {"FLAC", text("fLaC") + zeros(38), "audio/flac"},
        {"FLAC in Ogg",
         ogg_page("\x7f"
                  "FLAC\x01"),
         "audio/flac"},
        {"Vorbis in Ogg", ogg_page("\x01vorbis"), "audio/ogg; codecs=vorbis"},
        {"Opus in Ogg", ogg_page("OpusHead"), "audio/ogg; codecs=opus"},
        {"Opus packet behind a longer segment table", ogg_page("OpusHeadOpusHead", 2), "audio/ogg; codecs=opus"},
        {"another codec in Ogg", ogg_page("Speex   "), "audio/ogg"},
        {"Ogg page cut in its header", text("OggS") + zeros(10), "audio/ogg"},
        {"Skeleton, then Opus", checked_ogg_page(1, "fishead") + checked_ogg_page(2, "OpusHead"),
         "audio/ogg; codecs=opus"},
        {"Theora, then Vorbis", checked_ogg_page(7, "\x80theora") + checked_ogg_page(8, "\x01vorbis"),
         "audio/ogg; codecs=vorbis"},
        {"Vorbis only after the first stream's data",
         checked_ogg_page(1, "\x80theora") + checked_ogg_page(1, "data", true) + checked_ogg_page(2, "\x01vorbis"),
         "audio/ogg"},
        {"Skeleton with no audio stream", checked_ogg_page(1, "fishead"), "audio/ogg"},
        {"FLAC frames without metadata", flac_frame_header(0) + zeros(300) + flac_frame_header(1) + zeros(300),
         "audio/flac"},
        {"one FLAC frame longer than the head", flac_frame_header(0) + zeros(4000), "audio/flac"},
        {"FLAC frame header failing its CRC-8", flac_frame_header(0, 9, false) + zeros(300), nullptr},
        {"FLAC frames of two streams", flac_frame_header(0) + zeros(300) + flac_frame_header(1, 10) + zeros(300),
         nullptr},
        {"AIFF", riff("FORM", "AIFF"), "audio/aiff"},
        {"Sun audio", text(".snd") + zeros(20), "audio/basic"},
        {"Sun audio, little-endian", text("dns.") + zeros(20), "audio/basic"},
        {"frame header at the first byte", layer3_header + zeros(20), "audio/mpeg"},
        {"frames after junk", text("not a frame, just text") + layer3_frames(2), "audio/mpeg"},
        {"one frame header after junk, unconfirmed", text("junk") + layer3_header + zeros(500), nullptr},
        {"one frame after junk, ending the stream", zeros(417) + layer3_frames(1), "audio/mpeg"},
        {"one frame after junk, then fewer bytes than a header", zeros(417) + layer3_frames(1) + zeros(3),
         "audio/mpeg"},
        {"one frame after junk, then a header's bytes", zeros(417) + layer3_frames(1) + zeros(4), nullptr},
        {"one frame after junk, cut short", zeros(417) + first_bytes(layer3_frames(1), 400), nullptr},
        {"one frame after junk at the end of a full head",
         zeros(content_peek_bytes - layer3_frame_bytes) + layer3_frames(1), nullptr},
        {"two headers too close together", text("junk") + layer3_header + layer3_header + zeros(500), nullptr},
        {"reserved bit rate at the first byte", Bytes{0xFF, 0xFF, 0xF0, 0x00}, nullptr},
        {"ADTS sync (layer 0) at the first byte", Bytes{0xFF, 0xF1, 0x50, 0x80, 0, 0x1F, 0xFC}, nullptr},
        {"ID3v2 tag, then frames", id3v2_tag(100) + layer3_frames(1), "audio/mpeg"},
        {"ID3v2 tag, then junk", id3v2_tag(100) + text("junk"), "audio/mpeg"},
        {"ID3v2 tag longer than what was read", first_bytes(id3v2_tag(100), 50), "audio/mpeg"},
        {"ID3v2 tag, then FLAC", id3v2_tag(100) + text("fLaC"), "audio/flac"},
        {"ID3v2 tag with a footer, then WAVE", id3v2_tag(20, true) + riff("RIFF", "WAVE"), "audio/x-wave"},
        {"two ID3v2 tags, then FLAC", id3v2_tag(5) + id3v2_tag(7) + text("fLaC"), "audio/flac"},
        {"ID3 without a 7-bit size", text("ID3\x04\0\0\x80\0\0\0") + text("fLaC"), nullptr},
        {"text", text("Hello, this is not audio at all."), nullptr},
        {"nothing", {}, nullptr},
    };
    for (const Case &c : cases) {
        const char *type = recognise(c.bytes);
        // The message is built only when the check fails, and then type is not null and can be
        // printed.
        if (c.type == nullptr)
            EXPECT_EQ(type, nullptr) << c.label << ": " << type;
        else
            EXPECT_STREQ(type, c.type) << c.label;
    }
}

TEST(ContentRecogniser, MeasuresAnId3v2Tag) {
    // Only the header is passed, so the size must come from its fields and not from the bytes
    // present. 0x0FFFFFFF is the largest value that four 7-bit bytes can hold.
    EXPECT_EQ(id3v2_tag_bytes(id3v2_header(0x0FFFFFFF)), 10u + 0x0FFFFFFFu);
    EXPECT_EQ(id3v2_tag_bytes(id3v2_tag(300, true)), 10u + 300u + 10u);
    EXPECT_EQ(id3v2_tag_bytes(text("ID3\x04\0")), 0u) << "a header cut short is no tag";
    EXPECT_EQ(id3v2_tag_bytes(riff("RIFF", "WAVE")), 0u);
}

TEST(ContentRecogniser, NamesStandForTheirFormatOnlyWhenTheContentSaysNothing) {
    struct Case {
        const char *name;
        const char *type; // null: the name says nothing
    };
    // Case does not matter and only the last extension counts, so x.wav.txt says nothing. The dot
    // in music.d/take belongs to the folder and is no extension.
    const Case names[] = {
        {"song.wav", "audio/x-wave"},
        {"SONG.WAV", "audio/x-wave"},
        {"take.Wave", "audio/x-wave"},
        {"a.mp3", "audio/mpeg"},
        {"a.MP2", "audio/mpeg"},
        {"a.flac", "audio/flac"},
        {"a.ogg", "audio/ogg"},
        {"a.opus", "audio/ogg; codecs=opus"},
        {"a.aif", "audio/aiff"},
        {"a.AIFF", "audio/aiff"},
        {"a.aifc", "audio/aiff"},
        {"a.au", "audio/basic"},
        {"a.snd", "audio/basic"},
        {"take", nullptr},
        {"-", nullptr},
        {"music.d/take", nullptr},
        {"notes.txt", nullptr},
        {"x.wav.txt", nullptr},
        {"", nullptr},
    };
    for (const Case &c : names) {
        const char *type = recognise_extension(c.name);
        if (c.type == nullptr)
            EXPECT_EQ(type, nullptr) << c.name << ": " << type;
        else
            EXPECT_STREQ(type, c.type) << c.name;
    }

    // The content is asked first, then the name, and application/octet-stream is the answer when
    // neither says anything.
    const Bytes junk = text("no known content");
    EXPECT_STREQ(offered_mime_type(junk, "song.mp3"), "audio/mpeg");
    EXPECT_STREQ(offered_mime_type(junk, "notes.txt"), "application/octet-stream");
    EXPECT_STREQ(offered_mime_type(riff("RIFF", "WAVE"), "song.mp3"), "audio/x-wave") << "content wins";
}

} // namespace
} // namespace sotto::testing
