// The sample encodings of Sun/NeXT audio files that are stored sample by sample, by
// the encoding number of the header. Numbers not listed (G.721, G.722, G.723, DSP
// programs, fragmented samples, ...) are refused.
#pragma once

#include <array>
#include <cstdint>

#include "codecs/wave/wave_coding.h"

namespace sotto::sun {

struct Encoding {
    uint32_t number;
    WaveEncoding encoding;
    uint32_t sample_bytes;
};

inline constexpr std::array encodings{
    Encoding{1, WaveEncoding::mulaw, 1},          Encoding{2, WaveEncoding::signed_integer, 1},
    Encoding{3, WaveEncoding::signed_integer, 2}, Encoding{4, WaveEncoding::signed_integer, 3},
    Encoding{5, WaveEncoding::signed_integer, 4}, Encoding{6, WaveEncoding::ieee_float, 4},
    Encoding{7, WaveEncoding::ieee_float, 8},     Encoding{27, WaveEncoding::alaw, 1},
};

} // namespace sotto::sun
