/*
 * Reads the body of a "fmt " chunk into a WaveFormat. The 16 basic bytes are required; the format
 * tag then decides how the extension after them is read, and fields an extension is too short to
 * hold keep their defaults. Values are stored as declared, and plan_wave_coding judges later
 * whether they can be played.
 */
#include "codecs/wave/wave_format.h"

#include <algorithm>
#include <array>

namespace sotto {
namespace {

constexpr std::size_t basic_body_bytes = 16;
constexpr std::size_t extension_size_at = 16;
constexpr std::size_t extension_at = 18;
constexpr std::size_t extensible_body_bytes = 40;
constexpr std::size_t sub_format_at = 24;

// Bytes 2 to 15 of every sub-format GUID that stands for a plain format code. The GUID
// is stored in the same byte order whatever the container's.
constexpr std::array<uint8_t, 14> guid_suffix{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void parse_extensible(std::span<const uint8_t> body, ByteOrder order, WaveFormat &format) {
    if (body.size() < extensible_body_bytes) return;
    format.valid_bits = read_u16(body, extension_at, order);
    const auto suffix = body.subspan(sub_format_at + 2, guid_suffix.size());
    // Another suffix leaves sub_format empty, so code() returns nothing and plan_wave_coding
    // refuses the stream.
    if (std::equal(suffix.begin(), suffix.end(), guid_suffix.begin()))
        format.sub_format = read_u16(body, sub_format_at, ByteOrder::little);
}

// MS ADPCM's extension: samples per block, the number of predictors, then each
// predictor's two weights.
void parse_ms_adpcm(std::span<const uint8_t> body, ByteOrder order, WaveFormat &format) {
    if (body.size() < extension_at + 4) return;
    format.samples_per_block = read_u16(body, extension_at, order);
    const std::size_t count = read_u16(body, extension_at + 2, order);
    const std::size_t first = extension_at + 4;
    // Trusts the declared count only as far as the bytes reach: 9 predictors declared in 50 bytes
    // give min(9, (50 - 22) / 4) = 7. The size check above keeps the subtraction from wrapping.
    const std::size_t present = std::min(count, (body.size() - first) / 4);
    for (std::size_t i = 0; i < present; ++i)
        format.predictors.push_back({static_cast<int16_t>(read_u16(body, first + 4 * i, order)),
                                     static_cast<int16_t>(read_u16(body, first + 4 * i + 2, order))});
}

} // namespace

std::optional<WaveFormat> parse_wave_format(std::span<const uint8_t> body, ByteOrder order) {
    if (body.size() < basic_body_bytes) return std::nullopt;
    WaveFormat format;
    format.format_tag = read_u16(body, 0, order);
    format.channels = read_u16(body, 2, order);
    format.sample_rate = read_u32(body, 4, order);
    format.byte_rate = read_u32(body, 8, order);
    format.block_align = read_u16(body, 12, order);
    format.bits_per_sample = read_u16(body, 14, order);
    // A body of 16 or 17 bytes has no complete extension size, so the basic fields are all there
    // is.
    if (body.size() < extension_at) return format;
    const std::size_t extension_bytes = read_u16(body, extension_size_at, order);
    // Ends at the declared extension size or the body's end, whichever comes first, so padding
    // after the extension is not read as ADPCM fields.
    const auto extension = body.first(std::min(body.size(), extension_at + extension_bytes));
    if (format.format_tag == WAVE_FORMAT_EXTENSIBLE)
        parse_extensible(body, order, format);
    else if (format.format_tag == WAVE_FORMAT_MS_ADPCM)
        parse_ms_adpcm(extension, order, format);
    else if (format.format_tag == WAVE_FORMAT_IMA_ADPCM && extension.size() >= extension_at + 2)
        format.samples_per_block = read_u16(extension, extension_at, order);
    return format;
}

} // namespace sotto
