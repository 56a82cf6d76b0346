// Builders of small hand-made inputs: RIFF/WAVE, AIFF and Sun audio files of any shape
// (including broken ones), ID3 tags, VBR header patches and serialised property blocks. Used to seed the
// fuzzers and by the tests of hostile input.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sotto::seeds {

using Bytes = std::vector<uint8_t>;

inline void put_le16(Bytes &out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void put_le32(Bytes &out, uint32_t value) {
    put_le16(out, value & 0xFFFF);
    put_le16(out, value >> 16);
}

inline void put_be16(Bytes &out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void put_be32(Bytes &out, uint32_t value) {
    put_be16(out, value >> 16);
    put_be16(out, value & 0xFFFF);
}

inline void put_text(Bytes &out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

inline void append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

// One RIFF chunk. `size` is the size field written; by default the body's length.
struct Chunk {
    std::string id;
    Bytes body;
    std::optional<uint32_t> size{};
};

struct WaveFormat {
    uint16_t format_tag = 1; // 1 PCM, 3 IEEE float, 0xFFFE extensible
    uint16_t channels = 2;
    uint32_t sample_rate = 44100;
    uint16_t bits_per_sample = 16;
    std::optional<uint32_t> byte_rate{};   // derived when absent
    std::optional<uint16_t> block_align{}; // derived when absent
};

inline Bytes fmt_body(const WaveFormat &format) {
    const uint16_t align =
        format.block_align.value_or(static_cast<uint16_t>(format.channels * ((format.bits_per_sample + 7) / 8)));
    Bytes body;
    put_le16(body, format.format_tag);
    put_le16(body, format.channels);
    put_le32(body, format.sample_rate);
    put_le32(body, format.byte_rate.value_or(format.sample_rate * align));
    put_le16(body, align);
    put_le16(body, format.bits_per_sample);
    if (format.format_tag == 0xFFFE) {
        put_le16(body, 22);                                 // extension size
        put_le16(body, format.bits_per_sample);             // valid bits
        put_le32(body, format.channels == 1 ? 0x4u : 0x3u); // speaker positions
        put_le32(body, 1);                                  // sub-format GUID: PCM
        put_le32(body, 0x00100000);
        put_le32(body, 0xAA000080);
        put_le32(body, 0x719B3800);
    }
    return body;
}

// "RIFF" size "WAVE" followed by the chunks as given.
inline Bytes riff(std::initializer_list<Chunk> chunks, std::string_view form = "WAVE") {
    Bytes body;
    put_text(body, form);
    for (const Chunk &chunk : chunks) {
        put_text(body, chunk.id);
        put_le32(body, chunk.size.value_or(static_cast<uint32_t>(chunk.body.size())));
        append(body, chunk.body);
    }
    Bytes out;
    put_text(out, "RIFF");
    put_le32(out, static_cast<uint32_t>(body.size()));
    append(out, body);
    return out;
}

// "FORM" size form-type followed by the chunks, with big-endian sizes and a pad byte
// after each body of odd length.
inline Bytes aiff_form(std::initializer_list<Chunk> chunks, std::string_view form = "AIFF",
                       std::optional<uint32_t> form_size = {}) {
    Bytes body;
    put_text(body, form);
    for (const Chunk &chunk : chunks) {
        put_text(body, chunk.id);
        put_be32(body, chunk.size.value_or(static_cast<uint32_t>(chunk.body.size())));
        append(body, chunk.body);
        if (chunk.body.size() % 2 != 0) body.push_back(0);
    }
    Bytes out;
    put_text(out, "FORM");
    put_be32(out, form_size.value_or(static_cast<uint32_t>(body.size())));
    append(out, body);
    return out;
}

// The 80-bit extended form of `value` / 2^fraction_bits, as AIFF stores its rate.
inline std::array<uint8_t, 10> extended_number(uint64_t value, int fraction_bits = 0) {
    std::array<uint8_t, 10> out{};
    if (value == 0) return out;
    int top = 63;
    while (!(value >> top)) --top;
    const uint32_t exponent = static_cast<uint32_t>(16383 + top - fraction_bits);
    const uint64_t mantissa = value << (63 - top);
    out[0] = static_cast<uint8_t>(exponent >> 8);
    out[1] = static_cast<uint8_t>(exponent);
    for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
    return out;
}

// A "COMM" body; an AIFC one when a compression type is given (with an empty name).
inline Bytes aiff_common(uint32_t channels, uint32_t frames, uint32_t bits, const std::array<uint8_t, 10> &rate,
                         std::string_view compression = {}) {
    Bytes body;
    put_be16(body, channels);
    put_be32(body, frames);
    put_be16(body, bits);
    body.insert(body.end(), rate.begin(), rate.end());
    if (!compression.empty()) {
        put_text(body, compression);
        put_be16(body, 0);
    }
    return body;
}

// An "SSND" body: the offset and block size fields, `offset` filler bytes, the samples.
inline Bytes aiff_sound(const Bytes &samples, uint32_t offset = 0) {
    Bytes body;
    put_be32(body, offset);
    put_be32(body, 0);
    body.insert(body.end(), offset, 0xEE);
    append(body, samples);
    return body;
}

struct SunFields {
    uint32_t offset = 24;
    uint32_t size = 0xFFFFFFFF; // unknown
    uint32_t encoding = 3;      // 16-bit linear
    uint32_t rate = 8000;
    uint32_t channels = 1;
};

// A Sun/NeXT header, `annotation` bytes, then the samples.
inline Bytes sun_file(const SunFields &f, const Bytes &samples, size_t annotation = 0) {
    Bytes out;
    put_text(out, ".snd");
    for (uint32_t field : {f.offset, f.size, f.encoding, f.rate, f.channels}) put_be32(out, field);
    out.insert(out.end(), annotation, 'a');
    append(out, samples);
    return out;
}

// Deterministic bytes that look like sample data.
inline Bytes sample_bytes(size_t count, uint32_t seed = 1) {
    Bytes out(count);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t &byte : out) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return out;
}

inline Bytes wave_file(const WaveFormat &format, size_t data_bytes) {
    return riff({{"fmt ", fmt_body(format)}, {"data", sample_bytes(data_bytes)}});
}

// A 10-byte ID3v2 header whose four size bytes are given as they are stored (each
// normally carries 7 bits).
inline Bytes id3v2_header(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3) {
    return Bytes{'I', 'D', '3', 3, 0, 0, s0, s1, s2, s3};
}

// A 128-byte ID3v1 tag with the given fields (cut to their widths) and genre.
inline Bytes id3v1_tag(std::string_view title, std::string_view artist, std::string_view album, std::string_view year,
                       std::string_view comment, uint8_t genre) {
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    const auto field = [&](size_t offset, size_t width, std::string_view text) {
        std::copy_n(text.begin(), std::min(width, text.size()), tag.begin() + static_cast<long>(offset));
    };
    field(3, 30, title);
    field(33, 30, artist);
    field(63, 30, album);
    field(93, 4, year);
    field(97, 30, comment);
    tag[127] = genre;
    return tag;
}

// Where a "Xing", "Info", "Lame" or "VBRI" tag sits within the first `limit` bytes.
inline std::optional<size_t> find_vbr_tag(const Bytes &stream, size_t limit = 200) {
    for (size_t i = 0; i + 4 <= std::min(limit, stream.size()); ++i) {
        for (const char *tag : {"Xing", "Info", "Lame", "VBRI"}) {
            if (std::memcmp(stream.data() + i, tag, 4) == 0) {
                return i;
            }
        }
    }
    return std::nullopt;
}

inline void store_be32(Bytes &out, size_t offset, uint32_t value) {
    if (offset + 4 <= out.size()) {
        out[offset] = static_cast<uint8_t>(value >> 24);
        out[offset + 1] = static_cast<uint8_t>(value >> 16);
        out[offset + 2] = static_cast<uint8_t>(value >> 8);
        out[offset + 3] = static_cast<uint8_t>(value);
    }
}

// Rewrites a "Xing"-style header found in the first frame: its tag, flags and the
// frame and byte counts that follow the flags.
inline std::optional<Bytes> with_xing(Bytes stream, std::string_view tag, uint32_t flags, uint32_t frames,
                                      uint32_t byte_count) {
    const auto at = find_vbr_tag(stream);
    if (!at || *at + 16 > stream.size()) {
        return std::nullopt;
    }
    std::memcpy(stream.data() + *at, tag.data(), 4);
    store_be32(stream, *at + 4, flags);
    store_be32(stream, *at + 8, frames);
    store_be32(stream, *at + 12, byte_count);
    return stream;
}

// Turns the first frame's VBR header into a "VBRI" one with the given frame count.
inline std::optional<Bytes> with_vbri(Bytes stream, uint32_t frames) {
    const auto at = find_vbr_tag(stream);
    if (!at || *at + 18 > stream.size()) {
        return std::nullopt;
    }
    std::memcpy(stream.data() + *at, "VBRI", 4);
    store_be32(stream, *at + 14, frames);
    return stream;
}

// Serialised property blocks: count, then kind, name and value records.
struct PropertyRecord {
    uint8_t kind;
    std::string name;
    std::string text{};
    int32_t integer = 0;
};

inline Bytes property_block(std::initializer_list<PropertyRecord> records, std::optional<uint32_t> count = {}) {
    Bytes out;
    put_be32(out, count.value_or(static_cast<uint32_t>(records.size())));
    for (const PropertyRecord &record : records) {
        out.push_back(record.kind);
        put_be16(out, static_cast<uint32_t>(record.name.size()));
        put_text(out, record.name);
        out.push_back(0);
        if (record.kind == 0) {
            put_be16(out, static_cast<uint32_t>(record.text.size()));
            put_text(out, record.text);
            out.push_back(0);
        } else if (record.kind == 1) {
            put_be32(out, static_cast<uint32_t>(record.integer));
        }
    }
    return out;
}

} // namespace sotto::seeds
