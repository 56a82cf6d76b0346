// Layer III scale factor lengths and counts: the MPEG-1 slen pairs, the decoding of the
// 9-bit scalefac_compress of the lower sampling frequencies, the partition sizes, and
// the pre-emphasis table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sotto::mpeg {

struct SlenPair {
    uint8_t slen1;
    uint8_t slen2;
};

// Indexed by the 4-bit MPEG-1 scalefac_compress.
inline constexpr std::array<SlenPair, 16> kSlenTable = {{
    {0, 0},
    {0, 1},
    {0, 2},
    {0, 3},
    {3, 0},
    {1, 1},
    {1, 2},
    {1, 3},
    {2, 1},
    {2, 2},
    {2, 3},
    {3, 1},
    {3, 2},
    {3, 3},
    {4, 2},
    {4, 3},
}};

struct LsfSlenEntry {
    std::array<uint8_t, 4> slen;
    uint8_t preflag;
    uint8_t partition_table; // 0..2, selects the NrOfSfb row
};

inline constexpr int32_t kLsfIntensityEntries = 512; // index of the first intensity entry

// 512 plain entries indexed by scalefac_compress, then 256 entries for the right
// channel under intensity stereo, indexed by scalefac_compress >> 1.
inline constexpr std::array<LsfSlenEntry, 768> kLsfSlenTable = [] {
    std::array<LsfSlenEntry, 768> t{};
    auto set = [&](int index, int a, int b, int c, int d, int preflag, int table) {
        t[index] = {{uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)}, uint8_t(preflag), uint8_t(table)};
    };
    for (int c = 0; c < 512; ++c) {
        if (c < 400) {
            set(c, (c >> 4) / 5, (c >> 4) % 5, (c % 16) >> 2, c % 4, 0, 0);
        } else if (c < 500) {
            int d = c - 400;
            set(c, (d >> 2) / 5, (d >> 2) % 5, d % 4, 0, 0, 1);
        } else {
            int d = c - 500;
            set(c, d / 3, d % 3, 0, 0, 1, 2);
        }
    }
    for (int i = 0; i < 256; ++i) {
        int index = kLsfIntensityEntries + i;
        if (i < 180) {
            set(index, i / 36, (i % 36) / 6, i % 6, 0, 0, 0);
        } else if (i < 244) {
            int d = i - 180;
            set(index, (d % 64) >> 4, (d % 16) >> 2, d % 4, 0, 0, 1);
        } else {
            int d = i - 244;
            set(index, d / 3, d % 3, 0, 0, 0, 2);
        }
    }
    return t;
}();

enum class SfbBlockKind : int32_t { kLong = 0, kShort = 1, kMixed = 2 };

// Scale factors per partition: [intensity group 0/1][block kind][partition table][partition].
// Short and mixed counts are of single window values (three per short band); a mixed
// row begins with the six long bands.
inline constexpr std::array<std::array<std::array<std::array<uint8_t, 4>, 3>, 3>, 2> kNrOfSfbTable = {{
    {{
        {{{6, 5, 5, 5}, {6, 5, 7, 3}, {11, 10, 0, 0}}},
        {{{9, 9, 9, 9}, {9, 9, 12, 6}, {18, 18, 0, 0}}},
        {{{6, 9, 9, 9}, {6, 9, 12, 6}, {15, 18, 0, 0}}},
    }},
    {{
        {{{7, 7, 7, 0}, {6, 6, 6, 3}, {8, 8, 5, 0}}},
        {{{12, 12, 12, 0}, {12, 9, 9, 6}, {15, 12, 9, 0}}},
        {{{6, 15, 12, 0}, {6, 12, 9, 6}, {6, 18, 9, 0}}},
    }},
}};

inline constexpr int32_t kLsfMixedLongScaleFactors = 6;

// Pre-emphasis added to the long-band scale factors when preflag is set; the zero row
// serves preflag 0 so that the band walk needs no branch.
inline constexpr std::array<std::array<uint8_t, 22>, 2> kPretabTable = {{
    {},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0},
}};

} // namespace sotto::mpeg
