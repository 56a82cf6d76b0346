// Small builders of MPEG audio test data: header words, a bit writer for frame bodies,
// Layer I frames, ID3v2 tags.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "modules/format_rules/mpeg_frame_header.h"

namespace mpeg_test {

struct HeaderFields {
    int version = sotto::mpeg::kMpeg1;
    int layer_code = sotto::mpeg::kLayer1Code;
    int protection_bit = 1; // 1: no CRC
    int bitrate_index = 1;
    int sampling_frequency = 1; // 48 kHz for MPEG-1
    int padding_bit = 0;
    int mode = sotto::mpeg::kModeStereo;
    int mode_extension = 0;
};

inline uint32_t header_word(const HeaderFields &f) {
    const uint32_t version_bits = f.version == sotto::mpeg::kMpeg1    ? 3
                                  : f.version == sotto::mpeg::kMpeg2  ? 2
                                  : f.version == sotto::mpeg::kMpeg25 ? 0
                                                                      : 1;
    return 0xFFE00000u | version_bits << 19 | uint32_t(f.layer_code) << 17 | uint32_t(f.protection_bit) << 16 |
           uint32_t(f.bitrate_index) << 12 | uint32_t(f.sampling_frequency) << 10 | uint32_t(f.padding_bit) << 9 |
           uint32_t(f.mode) << 6 | uint32_t(f.mode_extension) << 4;
}

inline void append_word(std::vector<uint8_t> &out, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(word >> shift));
}

class BitWriter {
public:
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= uint8_t(0x80u >> (used_ % 8));
            ++used_;
        }
    }
    size_t bits() const { return used_; }
    std::vector<uint8_t> take(size_t bytes) {
        bytes_.resize(bytes, 0);
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

// A whole frame: the header and `body` padded or cut to the frame's length.
inline std::vector<uint8_t> frame_bytes(const HeaderFields &f, std::vector<uint8_t> body = {}) {
    const uint32_t word = header_word(f);
    const uint32_t length = sotto::mpeg::frame_length(sotto::mpeg::parse_header(word));
    body.resize(length - 4, 0);
    std::vector<uint8_t> out;
    append_word(out, word);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// What a Layer I frame carries: one allocation per subband (the same for every
// channel present), scale factors and sample codes per channel.
struct Layer1Content {
    std::vector<uint32_t> allocation = std::vector<uint32_t>(32, 0);   // 0..15
    std::vector<uint32_t> scalefactors = std::vector<uint32_t>(64, 3); // [ch][sb], 0..63
    std::vector<uint32_t> codes;                                       // [ch][slot][sb]; empty: all 0
    uint32_t scalefactor(int ch, int sb) const { return scalefactors[size_t(ch * 32 + sb)]; }
    uint32_t code(int ch, int slot, int sb) const {
        return codes.empty() ? 0 : codes[size_t((ch * 12 + slot) * 32 + sb)];
    }
};

// A Layer I frame. In joint stereo the subbands from the bound on carry one
// allocation and channel 0's codes for both channels, with two scale factors.
inline std::vector<uint8_t> layer1_frame(const HeaderFields &f, const Layer1Content &c) {
    const int channels = f.mode == sotto::mpeg::kModeSingleChannel ? 1 : 2;
    const int bound = f.mode == sotto::mpeg::kModeJointStereo ? f.mode_extension * 4 + 4 : 32;
    BitWriter w;
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) w.put(c.allocation[size_t(sb)], 4);
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < channels; ++ch)
            if (c.allocation[size_t(sb)] != 0) w.put(c.scalefactor(ch, sb), 6);
    for (int slot = 0; slot < 12; ++slot)
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
                if (c.allocation[size_t(sb)] != 0) w.put(c.code(ch, slot, sb), int(c.allocation[size_t(sb)] + 1));
    const uint32_t length = sotto::mpeg::frame_length(sotto::mpeg::parse_header(header_word(f)));
    return frame_bytes(f, w.take(length - 4));
}

// Random but valid Layer I content with small allocations, so that it fits any frame
// of at least 192 kbit/s.
inline Layer1Content random_layer1_content(std::mt19937 &random) {
    Layer1Content c;
    std::uniform_int_distribution<uint32_t> allocation(0, 3), scalefactor(0, 62), code(0, 0xFFFF);
    for (int sb = 0; sb < 32; ++sb) c.allocation[size_t(sb)] = sb < 20 ? allocation(random) : 0;
    for (uint32_t &s : c.scalefactors) s = scalefactor(random);
    c.codes.resize(2 * 12 * 32);
    for (int ch = 0; ch < 2; ++ch)
        for (int slot = 0; slot < 12; ++slot)
            for (int sb = 0; sb < 32; ++sb)
                c.codes[size_t((ch * 12 + slot) * 32 + sb)] = code(random) & ((2u << c.allocation[size_t(sb)]) - 1u);
    return c;
}

// An ID3v2 tag of `total` bytes (header included), filled with zeros.
inline std::vector<uint8_t> id3v2_tag(uint32_t total) {
    const uint32_t size = total - 10;
    std::vector<uint8_t> tag = {'I',
                                'D',
                                '3',
                                4,
                                0,
                                0,
                                uint8_t(size >> 21 & 0x7F),
                                uint8_t(size >> 14 & 0x7F),
                                uint8_t(size >> 7 & 0x7F),
                                uint8_t(size & 0x7F)};
    tag.resize(total, 0);
    return tag;
}

// An ID3v2 tag of the given version and flags around `body` (a footer is added when
// the flags ask for one).
inline std::vector<uint8_t> id3v2_tag(uint8_t version, uint8_t flags, const std::vector<uint8_t> &body) {
    const uint32_t size = uint32_t(body.size());
    const std::vector<uint8_t> sizes = {uint8_t(size >> 21 & 0x7F), uint8_t(size >> 14 & 0x7F),
                                        uint8_t(size >> 7 & 0x7F), uint8_t(size & 0x7F)};
    std::vector<uint8_t> tag = {'I', 'D', '3', version, 0, flags};
    tag.insert(tag.end(), sizes.begin(), sizes.end());
    tag.insert(tag.end(), body.begin(), body.end());
    if (flags & 0x10) {
        const std::vector<uint8_t> footer = {'3', 'D', 'I', version, 0, flags};
        tag.insert(tag.end(), footer.begin(), footer.end());
        tag.insert(tag.end(), sizes.begin(), sizes.end());
    }
    return tag;
}

// A 128-byte ID3v1 tag whose text fields hold `inside` (cut to fit).
inline std::vector<uint8_t> id3v1_tag(const std::vector<uint8_t> &inside = {}) {
    std::vector<uint8_t> tag = {'T', 'A', 'G'};
    tag.insert(tag.end(), inside.begin(), inside.begin() + std::ptrdiff_t(std::min<size_t>(inside.size(), 124)));
    tag.resize(128, 0);
    return tag;
}

// An APE tag with one item holding `value`: the items and a footer, with a header in
// front when `with_header` (APEv2; APEv1 has the footer only).
inline std::vector<uint8_t> ape_tag(const std::vector<uint8_t> &value, bool with_header) {
    auto le32 = [](std::vector<uint8_t> &out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> items;
    le32(items, uint32_t(value.size()));
    le32(items, 2); // binary item
    for (char c : std::string("Cover Art (Front)")) items.push_back(uint8_t(c));
    items.push_back(0);
    items.insert(items.end(), value.begin(), value.end());
    auto frame = [&](bool header) {
        std::vector<uint8_t> out = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
        le32(out, with_header ? 2000 : 1000);
        le32(out, uint32_t(items.size()) + 32);
        le32(out, 1);
        le32(out, (with_header ? 1u << 31 : 0u) | (header ? 1u << 29 : 0u));
        out.resize(out.size() + 8, 0);
        return out;
    };
    std::vector<uint8_t> tag;
    if (with_header) tag = frame(true);
    tag.insert(tag.end(), items.begin(), items.end());
    const std::vector<uint8_t> footer = frame(false);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

// A Lyrics3v2 block with an indications field and one line of lyrics.
inline std::vector<uint8_t> lyrics3v2_tag() {
    const std::string fields = "IND0000210LYR00012la la la la.";
    const std::string body = "LYRICSBEGIN" + fields;
    char size[7];
    std::snprintf(size, sizeof size, "%06zu", body.size());
    const std::string tag = body + size + "LYRICS200";
    return std::vector<uint8_t>(tag.begin(), tag.end());
}

// A free-format frame: the header and `length` - 4 bytes of `mark`.
inline std::vector<uint8_t> free_format_frame(HeaderFields fields, uint32_t length, uint8_t mark) {
    fields.bitrate_index = 0;
    std::vector<uint8_t> out;
    append_word(out, header_word(fields));
    out.resize(length, mark);
    return out;
}

} // namespace mpeg_test
