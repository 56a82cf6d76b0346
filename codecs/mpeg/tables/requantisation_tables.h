// Layer III requantisation tables, computed once on first use and constant afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sotto::mpeg {

inline constexpr int32_t kPow43Entries = 8207; // 15 + 2^13 - 1, the largest escape value, + 1
inline constexpr int32_t kGainEntries = 512;
inline constexpr int32_t kGainOffset = 256; // entry of gain index 0

struct RequantisationTables {
    // n^(4/3) for n = 0..8206.
    std::array<float, kPow43Entries> pow43;
    // 2^(-52.5 - j/4) for j = -256..255 at gain[j + kGainOffset]; gain index -210 is 1.
    std::array<float, kGainEntries> gain;

    float gain_at(int32_t j) const { return gain[size_t(j + kGainOffset)]; }
};

const RequantisationTables &requantisation_tables();

} // namespace sotto::mpeg
