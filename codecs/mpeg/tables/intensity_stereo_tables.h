// Left and right factors of the intensity stereo positions, computed by the compiler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/mpeg/tables/constexpr_trig.h"

namespace sotto::mpeg {

struct IntensityFactors {
    float left;
    float right;
};

inline constexpr int32_t kMpeg1IntensityPositions = 7; // 0..6; 7 and above are not intensity
inline constexpr int32_t kLsfIntensityPositions = 32;  // 5-bit scale factors

struct IntensityStereoTables {
    // MPEG-1: ratio tan(pos * pi / 12) split as ratio / (1 + ratio) and 1 / (1 + ratio).
    std::array<IntensityFactors, kMpeg1IntensityPositions> mpeg1;
    // Lower sampling frequencies, [intensity_scale][pos]: powers of 2^-1/4 (scale 0) or
    // 2^-1/2 (scale 1), on the left for odd positions and on the right for even ones.
    std::array<std::array<IntensityFactors, kLsfIntensityPositions>, 2> lsf;
};

namespace detail {

constexpr IntensityStereoTables make_intensity_stereo_tables() {
    namespace trig = constexpr_trig;
    IntensityStereoTables t{};
    for (int32_t pos = 0; pos < kMpeg1IntensityPositions; ++pos) {
        if (pos == 6) {
            t.mpeg1[6] = {1.0f, 0.0f}; // tan(pi/2): everything on the left
            continue;
        }
        const double angle = pos * trig::pi / 12.0;
        const double ratio = trig::sin(angle) / trig::cos(angle);
        t.mpeg1[size_t(pos)] = {float(ratio / (1.0 + ratio)), float(1.0 / (1.0 + ratio))};
    }
    for (int32_t scale = 0; scale < 2; ++scale) {
        const double half_root = trig::sqrt(0.5);
        const double base = scale == 0 ? trig::sqrt(half_root) : half_root; // 2^-1/4, 2^-1/2
        double power = 1.0;                                                 // base^((pos + 1) / 2)
        for (int32_t pos = 0; pos < kLsfIntensityPositions; ++pos) {
            IntensityFactors &f = t.lsf[size_t(scale)][size_t(pos)];
            if (pos % 2 == 1) power *= base;
            if (pos == 0)
                f = {1.0f, 1.0f};
            else if (pos % 2 == 1)
                f = {float(power), 1.0f};
            else
                f = {1.0f, float(power)};
        }
    }
    return t;
}

} // namespace detail

inline constexpr IntensityStereoTables kIntensityStereoTables = detail::make_intensity_stereo_tables();

inline const IntensityStereoTables &intensity_stereo_tables() { return kIntensityStereoTables; }

} // namespace sotto::mpeg
