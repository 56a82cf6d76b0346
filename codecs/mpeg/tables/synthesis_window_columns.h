// The synthesis window rearranged for windowing one history column at a time: for each
// window phase a (the column's distance from the ring position, 0..15) the coefficients
// of all outputs side by side, as doubles ready for double-precision products. The 16
// phases are stored twice over (a and a + 16 hold the same), so that the phases of
// columns 0..15 at ring position p are the consecutive entries from 16 - p.
#pragma once

#include <array>
#include <cstddef>

#include "codecs/mpeg/tables/synthesis_window.h"

namespace sotto::mpeg {

struct SynthesisWindowColumns {
    // direct[a][j]: win[j][a], the coefficient of output j (0..15).
    alignas(64) std::array<std::array<double, 16>, 32> direct;
    // mirrored[a][m]: (-1)^a * win[m][15 - a], the coefficient of output 32 - m (m = 1..15);
    // entry m = 0 is zero.
    alignas(64) std::array<std::array<double, 16>, 32> mirrored;
    // middle[a]: win[16][a], the coefficient of output 16.
    alignas(64) std::array<double, 32> middle;
};

inline constexpr SynthesisWindowColumns kSynthesisWindowColumns = [] {
    SynthesisWindowColumns columns{};
    auto win = [](int row, int a) { return double(kSynthesisWindow[size_t(32 * row + a)]); };
    for (int phase = 0; phase < 32; ++phase) {
        const int a = phase % 16;
        for (int j = 0; j < 16; ++j) {
            columns.direct[size_t(phase)][size_t(j)] = win(j, a);
            const double mirrored = j == 0 ? 0.0 : win(j, 15 - a);
            columns.mirrored[size_t(phase)][size_t(j)] = a % 2 == 0 ? mirrored : -mirrored;
        }
        columns.middle[size_t(phase)] = win(16, a);
    }
    return columns;
}();

} // namespace sotto::mpeg
