// The sample codings of AIFF and AIFC files that are stored sample by sample, by the
// compression type of the "COMM" chunk. AIFF files have no type and are "NONE". Types
// not listed (ima4, MAC3, MAC6, QDMC, QDM2, Qclp, G722, DWVW, GSM, ...) are refused.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "codecs/wave/byte_order.h"
#include "codecs/wave/wave_coding.h"

namespace sotto::aiff {

struct CompressionType {
    std::string_view type;
    WaveEncoding encoding;
    ByteOrder order;
    uint32_t sample_bytes; // 0: as many bytes as the "COMM" sample size needs
};

using namespace std::string_view_literals;

inline constexpr std::array compression_types{
    CompressionType{"NONE"sv, WaveEncoding::signed_integer, ByteOrder::big, 0},
    CompressionType{"twos"sv, WaveEncoding::signed_integer, ByteOrder::big, 0},
    CompressionType{"sowt"sv, WaveEncoding::signed_integer, ByteOrder::little, 0},
    CompressionType{"in24"sv, WaveEncoding::signed_integer, ByteOrder::big, 3},
    CompressionType{"in32"sv, WaveEncoding::signed_integer, ByteOrder::big, 4},
    CompressionType{"raw "sv, WaveEncoding::unsigned_integer, ByteOrder::big, 1},
    CompressionType{"fl32"sv, WaveEncoding::ieee_float, ByteOrder::big, 4},
    CompressionType{"FL32"sv, WaveEncoding::ieee_float, ByteOrder::big, 4},
    CompressionType{"fl64"sv, WaveEncoding::ieee_float, ByteOrder::big, 8},
    CompressionType{"FL64"sv, WaveEncoding::ieee_float, ByteOrder::big, 8},
    CompressionType{"ulaw"sv, WaveEncoding::mulaw, ByteOrder::big, 1},
    CompressionType{"ULAW"sv, WaveEncoding::mulaw, ByteOrder::big, 1},
    CompressionType{"alaw"sv, WaveEncoding::alaw, ByteOrder::big, 1},
    CompressionType{"ALAW"sv, WaveEncoding::alaw, ByteOrder::big, 1},
};

// The widest sample a "COMM" sample size may declare for the integer types.
inline constexpr uint32_t largest_sample_bits = 32;

} // namespace sotto::aiff
