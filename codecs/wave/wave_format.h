// The sample format a WAVE "fmt " chunk declares, and the encodings the codec can turn
// into 16-bit PCM.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace sotto {

struct WaveFormat {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint32_t byte_rate = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    // For WAVE_FORMAT_EXTENSIBLE: the format code of the sub-format GUID, when the GUID
    // has the standard suffix shared by the plain format codes.
    std::optional<uint16_t> sub_format;
};

enum class SampleEncoding { unsigned_8, signed_16, signed_24, signed_32, float_32 };

// Bytes of one sample of the encoding in the stream.
uint32_t encoded_sample_bytes(SampleEncoding encoding);

// The bytes of a "fmt " chunk body (16 bytes or more); nothing for a shorter body.
std::optional<WaveFormat> parse_wave_format(std::span<const uint8_t> body);

// The encoding of a supported format; nothing for compressed or unknown formats.
std::optional<SampleEncoding> sample_encoding(const WaveFormat &format);

} // namespace sotto
