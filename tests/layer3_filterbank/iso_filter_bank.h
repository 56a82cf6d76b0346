// The hybrid filter bank's transforms and windows evaluated directly from their
// defining sums in double precision: the reference the fast code is held to.
#pragma once

#include <array>
#include <cmath>

namespace sotto::mpeg::testing {

inline constexpr double pi = 3.14159265358979323846;

// ISO window of a block type (0, 1, 3: 36 entries; 2: the 12-entry short window).
inline double iso_window(int block_type, int i) {
    auto sine = [](double position, double length) { return std::sin(pi * (position + 0.5) / length); };
    switch (block_type) {
    case 1: return i < 18 ? sine(i, 36) : i < 24 ? 1.0 : i < 30 ? sine(i - 18, 12) : 0.0;
    case 2: return sine(i, 12);
    case 3: return i < 6 ? 0.0 : i < 12 ? sine(i - 6, 12) : i < 18 ? 1.0 : sine(i, 36);
    default: return sine(i, 36);
    }
}

inline std::array<double, 36> iso_imdct36(const float *in) {
    std::array<double, 36> out{};
    for (int i = 0; i < 36; ++i) {
        for (int k = 0; k < 18; ++k) {
            out[static_cast<std::size_t>(i)] += in[k] * std::cos(pi * (2 * i + 19) * (2 * k + 1) / 72.0);
        }
    }
    return out;
}

inline std::array<double, 12> iso_imdct12(const float *in, int stride) {
    std::array<double, 12> out{};
    for (int i = 0; i < 12; ++i) {
        for (int k = 0; k < 6; ++k) {
            out[static_cast<std::size_t>(i)] += in[k * stride] * std::cos(pi * (2 * i + 7) * (2 * k + 1) / 24.0);
        }
    }
    return out;
}

// The windowed 36-line block of one subband before overlap-add, without the
// frequency inversion.
inline std::array<double, 36> iso_windowed_block(const float *lines, int block_type) {
    std::array<double, 36> block{};
    if (block_type != 2) {
        const auto x = iso_imdct36(lines);
        for (int i = 0; i < 36; ++i) {
            block[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] * iso_window(block_type, i);
        }
        return block;
    }
    for (int w = 0; w < 3; ++w) {
        const auto y = iso_imdct12(lines + w, 3);
        for (int i = 0; i < 12; ++i) {
            block[static_cast<std::size_t>(6 + 6 * w + i)] += y[static_cast<std::size_t>(i)] * iso_window(2, i);
        }
    }
    return block;
}

} // namespace sotto::mpeg::testing
