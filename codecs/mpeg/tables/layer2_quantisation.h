// Layer II quantisation classes, the grouping tables of the 3-, 5- and 9-level
// classes, and the shape of one line of an allocation table. Everything here follows
// from a formula and is built at compile time; the allocation tables themselves are
// generated (layer2_allocation_tables.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

namespace sotto::mpeg {

// Three dequantised values (before scaling) per grouped code; the first sample is the
// least significant base-L digit of the code.
using GroupedValues = std::array<float, 3>;

// How the samples of one allocation value are coded.
struct QuantClass {
    int32_t bits = 0;                           // bits per sample, or per group of three
    const GroupedValues *group_table = nullptr; // null for ungrouped samples
    float multiplier = 0.0f;                    // ungrouped: 2 / (2^bits - 1)
    int32_t offset = 0;                         // ungrouped: 2^(bits-1) - 1
};

// One line of an allocation table: the width of the allocation field and the class of
// every allocation value (row 0: no samples; rows from 2^nbal on are never selected).
struct AllocationEntry {
    int32_t nbal = 0;
    std::array<QuantClass, 16> classes{};
};

// The table a frame uses: one entry pointer per coded subband.
struct AllocationTable {
    int32_t sblimit = 0;
    std::array<const AllocationEntry *, 32> entries{};
};

template <int32_t Levels, int32_t Codes> constexpr std::array<GroupedValues, Codes> make_grouping_table() {
    std::array<GroupedValues, Codes> table{};
    constexpr int32_t valid_codes = Levels * Levels * Levels;
    for (int32_t code = 0; code < valid_codes; ++code) {
        int32_t rest = code;
        for (int32_t k = 0; k < 3; ++k) {
            int32_t digit = rest % Levels;
            rest /= Levels;
            // (d - (L - 1) / 2) * 2 / L, kept exact until the final rounding
            table[code][k] = float(double(2 * digit - (Levels - 1)) / double(Levels));
        }
    }
    return table; // codes from L^3 on stay all zero
}

inline constexpr std::array<GroupedValues, 32> kGrouping3Levels = make_grouping_table<3, 32>();
inline constexpr std::array<GroupedValues, 128> kGrouping5Levels = make_grouping_table<5, 128>();
inline constexpr std::array<GroupedValues, 1024> kGrouping9Levels = make_grouping_table<9, 1024>();

// The class that codes samples with the given number of quantisation levels: 3, 5 or 9
// (grouped), or 2^b - 1 for b = 3..16 (ungrouped). Other counts do not compile.
constexpr QuantClass quant_class_for_levels(int32_t levels) {
    switch (levels) {
    case 3: return {5, kGrouping3Levels.data(), 2.0f / 3.0f, 1};
    case 5: return {7, kGrouping5Levels.data(), 2.0f / 5.0f, 3};
    case 9: return {10, kGrouping9Levels.data(), 2.0f / 9.0f, 7};
    default: break;
    }
    for (int32_t bits = 3; bits <= 16; ++bits) {
        int32_t steps = (int32_t(1) << bits) - 1;
        if (levels == steps) return {bits, nullptr, float(2.0 / double(steps)), (int32_t(1) << (bits - 1)) - 1};
    }
    throw std::logic_error("no Layer II quantisation class has this many levels");
}

// An allocation line from its field width and the level counts of values 1, 2, ...
constexpr AllocationEntry make_allocation_entry(int32_t nbal, std::initializer_list<int32_t> levels) {
    if (levels.size() != (size_t(1) << nbal) - 1) throw std::logic_error("an allocation line needs 2^nbal - 1 classes");
    AllocationEntry entry{};
    entry.nbal = nbal;
    size_t value = 1;
    for (int32_t count : levels) entry.classes[value++] = quant_class_for_levels(count);
    return entry;
}

// The five tables a frame can select from.
extern const AllocationTable kAllocationTableA;   // MPEG-1, 27 subbands
extern const AllocationTable kAllocationTableB;   // MPEG-1, 30 subbands
extern const AllocationTable kAllocationTableC;   // MPEG-1, 8 subbands
extern const AllocationTable kAllocationTableD;   // MPEG-1, 12 subbands
extern const AllocationTable kAllocationTableLsf; // MPEG-2 lower sample rates, 30 subbands

} // namespace sotto::mpeg
