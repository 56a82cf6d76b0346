// Bit rates (kbit/s) and sample rates (Hz) of the MPEG audio frame header.
#pragma once

#include <array>
#include <cstdint>

namespace sotto::mpeg {

// Row 3 * version + (3 - layer_code), column bitrate_index. Rows 0..2 MPEG-2 Layers
// I..III (ISO/IEC 13818-3), 3..5 MPEG-1 (ISO/IEC 11172-3), 6..8 MPEG-2.5, which uses
// the MPEG-2 values.
inline constexpr std::array<std::array<int32_t, 16>, 9> kBitrateTable = {{
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
}};

// Row version (MPEG-2, MPEG-1, MPEG-2.5), column sampling_frequency.
inline constexpr std::array<std::array<int32_t, 4>, 3> kSampleRateTable = {{
    {22050, 24000, 16000, 0},
    {44100, 48000, 32000, 0},
    {11025, 12000, 8000, 0},
}};

} // namespace sotto::mpeg
