// Constant tables of the two ADPCM codings found in WAVE files.
//
// The IMA step sizes grow by about 10 % per index from 7 to 32767. They are checked,
// with the index and adaptation tables, by decoding blocks that drive the step index
// through all 89 values and streams that sox encoded, and comparing the samples with
// sox's decoding of the same bytes (tests/wave/encoded_formats_test.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "codecs/wave/wave_format.h"

namespace sotto {

inline constexpr std::array<int16_t, 89> ima_step_sizes{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Change of the step index after a code, by the code's three magnitude bits.
inline constexpr std::array<int8_t, 8> ima_index_changes{-1, -1, -1, -1, 2, 4, 6, 8};

// MS ADPCM: factor (in 1/256) applied to the step after each 4-bit code.
inline constexpr std::array<int16_t, 16> ms_adpcm_adaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                                             768, 614, 512, 409, 307, 230, 230, 230};

// MS ADPCM's seven standard predictors, used when a header lists none.
inline constexpr std::array<AdpcmCoefficients, 7> ms_adpcm_standard_predictors{
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

} // namespace sotto
