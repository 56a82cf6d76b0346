// Rounding to whole numbers for the codecs, without calls into the C math library (the
// player then does not load it): adding and taking away 2^52 (2^23 for floats) leaves a
// value that the addition rounded to an integer in the current rounding mode, as
// nearbyint does, for every magnitude below that power of two.
#pragma once

namespace sotto {

// nearbyint(x) for |x| < 2^52 (a zero may lose its sign).
inline double round_to_integer(double x) {
    constexpr double shift = 0x1p52;
    return x >= 0.0 ? (x + shift) - shift : (x - shift) + shift;
}

// nearbyintf(x) for |x| < 2^23; larger magnitudes stay at least as large as 2^23.
inline float round_to_integer(float x) {
    constexpr float shift = 0x1p23f;
    return x >= 0.0f ? (x + shift) - shift : (x - shift) + shift;
}

// lround(x) for |x| < 2^31: halves away from zero.
inline long round_half_away(double x) {
    long whole = long(x);                  // toward zero
    const double rest = x - double(whole); // exact
    if (rest >= 0.5) ++whole;
    if (rest <= -0.5) --whole;
    return whole;
}

} // namespace sotto
