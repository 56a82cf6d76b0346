// The "COMM" chunk of an AIFF or AIFC file: channels, sample frames, sample size,
// sample rate (an 80-bit IEEE 754 extended number) and, in AIFC, the compression type.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "codecs/wave/wave_coding.h"

namespace sotto::aiff {

// Bytes of the body of an AIFF "COMM" chunk; AIFC adds the compression type and its
// name after them.
inline constexpr std::size_t common_body_bytes = 18;
inline constexpr std::size_t compression_type_at = 18;

struct Common {
    uint16_t channels = 0;
    uint32_t frames = 0;
    uint16_t sample_bits = 0;
    // Rounded to the nearest whole hertz; none for a rate that is infinite, not a
    // number, negative or past 32 bits.
    std::optional<uint32_t> sample_rate;
    std::array<char, 4> compression{'N', 'O', 'N', 'E'};
};

// The 80-bit extended number as the nearest whole number (halves rounded up).
std::optional<uint32_t> rounded_extended(std::span<const uint8_t, 10> bytes);

// The fields of a "COMM" body; none for a body shorter than it must be (18 bytes, 22
// in an AIFC file).
std::optional<Common> parse_common(std::span<const uint8_t> body, bool aifc);

// How the samples are coded; none for a compression type, sample size or channel
// count that cannot be played.
std::optional<WaveCoding> plan_aiff_coding(const Common &common);

} // namespace sotto::aiff
