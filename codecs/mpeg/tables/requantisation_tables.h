// Layer III requantisation tables, computed by the compiler.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/mpeg/tables/constexpr_trig.h"

namespace sotto::mpeg {

inline constexpr int32_t kPow43Entries = 8207; // 15 + 2^13 - 1, the largest escape value, + 1
inline constexpr int32_t kGainEntries = 512;
inline constexpr int32_t kGainOffset = 256; // entry of gain index 0

// The gains, which every granule reads, come first: of the powers, the far end (values
// only the loudest escapes reach) is the part a run is least likely to touch.
struct RequantisationTables {
    // 2^(-52.5 - j/4) for j = -256..255 at gain[j + kGainOffset]; gain index -210 is 1.
    std::array<float, kGainEntries> gain;
    // n^(4/3) for n = 0..8206.
    std::array<float, kPow43Entries> pow43;

    constexpr float gain_at(int32_t j) const { return gain[size_t(j + kGainOffset)]; }
};

namespace detail {

// 2^(-m/4) for any integer m: a power of two times one of four roots of two.
constexpr double power_of_fourth_root_of_half(int32_t m) {
    const double half_root = constexpr_trig::sqrt(0.5);         // 2^(-1/2)
    const double fourth_root = constexpr_trig::sqrt(half_root); // 2^(-1/4)
    const double roots[4] = {1.0, fourth_root, half_root, half_root * fourth_root};
    const int32_t whole = m >= 0 ? m / 4 : -((-m + 3) / 4); // floor(m / 4)
    double value = roots[m - 4 * whole];
    for (int32_t i = 0; i < whole; ++i) value *= 0.5;
    for (int32_t i = 0; i > whole; --i) value *= 2.0;
    return value;
}

constexpr RequantisationTables make_requantisation_tables() {
    RequantisationTables t{};
    // n * cbrt(n) in double is within a few units of the last place of n^(4/3), far
    // finer than the float it is rounded to; each root starts from the one before.
    double root = 1.0;
    for (int32_t n = 0; n < kPow43Entries; ++n) {
        root = constexpr_trig::cbrt(double(n), root);
        t.pow43[size_t(n)] = float(double(n) * root);
    }
    // -52.5 - j/4 = -(210 + j)/4.
    for (int32_t j = -kGainOffset; j < kGainEntries - kGainOffset; ++j)
        t.gain[size_t(j + kGainOffset)] = float(power_of_fourth_root_of_half(210 + j));
    return t;
}

} // namespace detail

inline constexpr RequantisationTables kRequantisationTables = detail::make_requantisation_tables();

inline const RequantisationTables &requantisation_tables() { return kRequantisationTables; }

} // namespace sotto::mpeg
