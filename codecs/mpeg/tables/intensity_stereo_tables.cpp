/*
 * Computes the left and right factors of each intensity stereo position on the first request and
 * returns the same tables from then on.
 */
#include "codecs/mpeg/tables/intensity_stereo_tables.h"

#include <cmath>
#include <numbers>

namespace sotto::mpeg {

namespace {

IntensityStereoTables make_tables() {
    IntensityStereoTables t{};
    for (int32_t pos = 0; pos < kMpeg1IntensityPositions; ++pos) {
        if (pos == 6) {
            t.mpeg1[6] = {1.0f, 0.0f}; // tan(pi/2): everything on the left
            continue;
        }
        double ratio = std::tan(pos * std::numbers::pi / 12.0);
        // The two factors sum to 1: position 0 gives 0 and 1, position 3 (ratio 1) gives 0.5 each.
        t.mpeg1[size_t(pos)] = {float(ratio / (1.0 + ratio)), float(1.0 / (1.0 + ratio))};
    }
    for (int32_t scale = 0; scale < 2; ++scale) {
        double base = scale == 0 ? std::exp2(-0.25) : std::exp2(-0.5);
        for (int32_t pos = 0; pos < kLsfIntensityPositions; ++pos) {
            IntensityFactors &f = t.lsf[size_t(scale)][size_t(pos)];
            // Integer halving pairs the positions: 3 and 4 both get exponent 2, at scale 0 about
            // 0.707, on opposite sides.
            if (pos == 0)
                f = {1.0f, 1.0f};
            else if (pos % 2 == 1)
                f = {float(std::pow(base, (pos + 1) / 2)), 1.0f};
            else
                f = {1.0f, float(std::pow(base, pos / 2))};
        }
    }
    return t;
}

} // namespace

const IntensityStereoTables &intensity_stereo_tables() {
    // Built once, even if several threads make the first call together.
    static const IntensityStereoTables tables = make_tables();
    return tables;
}

} // namespace sotto::mpeg
