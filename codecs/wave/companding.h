// A-law and µ-law (G.711) expanded to 16-bit linear samples. The tables are computed
// at compile time from the segment and mantissa bits of each code.
#pragma once

#include <array>
#include <cstdint>

namespace sotto {

// A-law: the even bits are inverted; the sign bit set means a positive sample. The
// first segment is linear, each further one doubles the step.
constexpr int16_t expand_alaw(uint8_t code) {
    const uint8_t a = code ^ 0x55;
    const int32_t segment = (a >> 4) & 7;
    const int32_t mantissa = a & 0x0F;
    const int32_t magnitude = segment == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? magnitude : -magnitude);
}

// µ-law: all bits are inverted; the sign bit set means a negative sample. Each segment
// doubles the step, with a bias of 132 taken off again.
constexpr int16_t expand_mulaw(uint8_t code) {
    const uint8_t u = static_cast<uint8_t>(~code);
    const int32_t segment = (u >> 4) & 7;
    const int32_t mantissa = u & 0x0F;
    const int32_t magnitude = (((mantissa << 3) + 0x84) << segment) - 0x84;
    return static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
}

template <int16_t (*Expand)(uint8_t)> constexpr std::array<int16_t, 256> expansion_table() {
    std::array<int16_t, 256> table{};
    for (int code = 0; code < 256; ++code) table[static_cast<std::size_t>(code)] = Expand(static_cast<uint8_t>(code));
    return table;
}

inline constexpr std::array<int16_t, 256> alaw_table = expansion_table<expand_alaw>();
inline constexpr std::array<int16_t, 256> mulaw_table = expansion_table<expand_mulaw>();

} // namespace sotto
