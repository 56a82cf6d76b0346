/*
 * Turns the body of a "COMM" chunk into a sample coding in two steps. parse_common reads the
 * big-endian fields and rounds the extended rate to whole hertz; plan_aiff_coding then looks up
 * the compression type in a fixed table and works out the bytes per sample. No state is kept
 * between them. Unusable input gives an empty optional, but a bad rate only leaves Common's
 * sample_rate empty, so callers must check that too.
 */
#include "codecs/aiff/aiff_common.h"

#include <algorithm>
#include <string_view>

#include "codecs/aiff/aiff_compression_types.h"
#include "codecs/wave/byte_order.h"

namespace sotto::aiff {
namespace {

constexpr uint32_t exponent_bias = 16383;
constexpr uint32_t infinite_exponent = 0x7FFF;
constexpr std::size_t rate_at = 8;

const CompressionType *find_type(const std::array<char, 4> &code) {
    const std::string_view type(code.data(), code.size());
    const auto *found = std::find_if(compression_types.begin(), compression_types.end(),
                                     [&](const CompressionType &known) { return known.type == type; });
    return found == compression_types.end() ? nullptr : found;
}

} // namespace

std::optional<uint32_t> rounded_extended(std::span<const uint8_t, 10> bytes) {
    const uint32_t sign_and_exponent = read_u16(bytes, 0, ByteOrder::big);
    const uint64_t mantissa = read_u64(bytes, 2, ByteOrder::big);
    const uint32_t exponent = sign_and_exponent & 0x7FFF;
    // The sign is tested before the zero mantissa, so negative zero is refused as well.
    if (exponent == infinite_exponent || (sign_and_exponent & 0x8000) != 0) return std::nullopt;
    if (mantissa == 0) return 0;
    // The mantissa's top bit stands for 2^power; below 2^-1 the value rounds to 0.
    const int32_t power = static_cast<int32_t>(exponent) - static_cast<int32_t>(exponent_bias);
    if (power < -1) return 0;
    if (power > 31) return std::nullopt;
    // The value in halves, then rounded: a half goes up.
    const uint64_t halves = mantissa >> (62 - power);
    // For 44100 the exponent is 16398, so power is 15 and the shift 47; halves is 88200 and the
    // value 44100.
    const uint64_t value = (halves + 1) >> 1;
    // Reached only when rounding up carries to 2^32, as for 4294967295.5.
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<Common> parse_common(std::span<const uint8_t> body, bool aifc) {
    // This check keeps the reads below in bounds: the rate ends at byte 18 and the compression
    // type at 22.
    if (body.size() < common_body_bytes + (aifc ? 4 : 0)) return std::nullopt;
    Common common;
    common.channels = read_u16(body, 0, ByteOrder::big);
    common.frames = read_u32(body, 2, ByteOrder::big);
    common.sample_bits = read_u16(body, 6, ByteOrder::big);
    common.sample_rate = rounded_extended(body.subspan(rate_at).first<10>());
    if (aifc) std::copy_n(body.begin() + compression_type_at, 4, common.compression.begin());
    return common;
}

std::optional<WaveCoding> plan_aiff_coding(const Common &common) {
    const CompressionType *type = find_type(common.compression);
    if (type == nullptr || common.channels == 0 || common.channels > largest_channel_count) return std::nullopt;
    uint32_t bytes = type->sample_bytes;
    if (bytes == 0) {
        if (common.sample_bits == 0 || common.sample_bits > largest_sample_bits) return std::nullopt;
        // Rounds up to whole bytes: 12 bits take 2 bytes, 20 bits take 3.
        bytes = (common.sample_bits + 7u) / 8u;
    }
    return sample_by_sample_coding(type->encoding, common.channels, bytes, type->order);
}

} // namespace sotto::aiff
