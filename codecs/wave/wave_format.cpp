#include "codecs/wave/wave_format.h"

#include <algorithm>
#include <array>

namespace sotto {
namespace {

constexpr uint16_t format_pcm = 1;
constexpr uint16_t format_ieee_float = 3;
constexpr uint16_t format_extensible = 0xFFFE;

constexpr std::size_t basic_body_bytes = 16;
constexpr std::size_t extensible_body_bytes = 40;
constexpr std::size_t sub_format_offset = 24;

// Bytes 2 to 15 of every sub-format GUID that stands for a plain format code.
constexpr std::array<uint8_t, 14> guid_suffix{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t le16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t le32(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t{le16(b, at)} | (uint32_t{le16(b, at + 2)} << 16);
}

std::optional<uint16_t> parse_sub_format(std::span<const uint8_t> body) {
    if (body.size() < extensible_body_bytes)
        return std::nullopt;
    const auto suffix = body.subspan(sub_format_offset + 2, guid_suffix.size());
    if (!std::equal(suffix.begin(), suffix.end(), guid_suffix.begin()))
        return std::nullopt;
    return le16(body, sub_format_offset);
}

std::optional<SampleEncoding> integer_encoding(uint16_t bits) {
    switch ((bits + 7) / 8) {
    case 1:
        return SampleEncoding::unsigned_8;
    case 2:
        return SampleEncoding::signed_16;
    case 3:
        return SampleEncoding::signed_24;
    case 4:
        return SampleEncoding::signed_32;
    default:
        return std::nullopt;
    }
}

std::optional<SampleEncoding> encoding_of_code(uint16_t code, uint16_t bits) {
    if (code == format_pcm)
        return integer_encoding(bits);
    if (code == format_ieee_float && bits == 32)
        return SampleEncoding::float_32;
    return std::nullopt;
}

} // namespace

uint32_t encoded_sample_bytes(SampleEncoding encoding) {
    switch (encoding) {
    case SampleEncoding::unsigned_8:
        return 1;
    case SampleEncoding::signed_16:
        return 2;
    case SampleEncoding::signed_24:
        return 3;
    case SampleEncoding::signed_32:
    case SampleEncoding::float_32:
        return 4;
    }
    return 0;
}

std::optional<WaveFormat> parse_wave_format(std::span<const uint8_t> body) {
    if (body.size() < basic_body_bytes)
        return std::nullopt;
    WaveFormat format;
    format.format_tag = le16(body, 0);
    format.channels = le16(body, 2);
    format.sample_rate = le32(body, 4);
    format.byte_rate = le32(body, 8);
    format.block_align = le16(body, 12);
    format.bits_per_sample = le16(body, 14);
    if (format.format_tag == format_extensible)
        format.sub_format = parse_sub_format(body);
    return format;
}

std::optional<SampleEncoding> sample_encoding(const WaveFormat &format) {
    if (format.format_tag == format_extensible) {
        if (!format.sub_format)
            return std::nullopt;
        return encoding_of_code(*format.sub_format, format.bits_per_sample);
    }
    return encoding_of_code(format.format_tag, format.bits_per_sample);
}

} // namespace sotto
