// Left and right factors of the intensity stereo positions, computed once on first use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sotto::mpeg {

struct IntensityFactors {
    float left;
    float right;
};

inline constexpr int32_t kMpeg1IntensityPositions = 7;  // 0..6; 7 and above are not intensity
inline constexpr int32_t kLsfIntensityPositions = 32;   // 5-bit scale factors

struct IntensityStereoTables {
    // MPEG-1: ratio tan(pos * pi / 12) split as ratio / (1 + ratio) and 1 / (1 + ratio).
    std::array<IntensityFactors, kMpeg1IntensityPositions> mpeg1;
    // Lower sampling frequencies, [intensity_scale][pos]: powers of 2^-1/4 (scale 0) or
    // 2^-1/2 (scale 1), on the left for odd positions and on the right for even ones.
    std::array<std::array<IntensityFactors, kLsfIntensityPositions>, 2> lsf;
};

const IntensityStereoTables &intensity_stereo_tables();

} // namespace sotto::mpeg
