// Reads the unsigned integers of RIFF structures, which are little-endian in RIFF and
// RF64 streams and big-endian in RIFX streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sotto {

enum class ByteOrder { little, big };

inline uint64_t read_unsigned(std::span<const uint8_t> bytes, std::size_t at, std::size_t width, ByteOrder order) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t index = order == ByteOrder::little ? at + width - 1 - i : at + i;
        value = (value << 8) | bytes[index];
    }
    return value;
}

inline uint16_t read_u16(std::span<const uint8_t> bytes, std::size_t at, ByteOrder order) {
    return static_cast<uint16_t>(read_unsigned(bytes, at, 2, order));
}

inline uint32_t read_u32(std::span<const uint8_t> bytes, std::size_t at, ByteOrder order) {
    return static_cast<uint32_t>(read_unsigned(bytes, at, 4, order));
}

inline uint64_t read_u64(std::span<const uint8_t> bytes, std::size_t at, ByteOrder order) {
    return read_unsigned(bytes, at, 8, order);
}

} // namespace sotto
