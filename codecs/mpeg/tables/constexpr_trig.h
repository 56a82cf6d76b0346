// Sine, cosine, square and cube root usable in constant expressions, so that tables
// derived from them are computed by the compiler (and the program needs no math library). Evaluated in double precision, far beyond the
// float accuracy the tables are stored in.
#pragma once

#include <cstdint>

namespace sotto::mpeg::constexpr_trig {

inline constexpr double pi = 3.14159265358979323846264338327950288;

namespace detail {

// Taylor series, for |x| <= pi/4 (18 terms leave the error far below 1e-17).
constexpr double sin_near_zero(double x) {
    double term = x;
    double sum = x;
    for (int n = 1; n < 18; ++n) {
        term *= -x * x / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

constexpr double cos_near_zero(double x) {
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 18; ++n) {
        term *= -x * x / static_cast<double>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

struct Reduced {
    double remainder; // in [-pi/4, pi/4]
    int quadrant;     // 0..3: x = remainder + quadrant * pi/2 (mod 2 pi)
};

// Meant for the moderate arguments of table formulas; the reduction loses accuracy
// only for arguments far larger than any table uses.
constexpr Reduced reduce(double x) {
    const double half_pi = pi / 2.0;
    const double q = x / half_pi;
    const auto k = static_cast<int64_t>(q >= 0.0 ? q + 0.5 : q - 0.5);
    const int quadrant = static_cast<int>(((k % 4) + 4) % 4);
    return {x - static_cast<double>(k) * half_pi, quadrant};
}

} // namespace detail

constexpr double sin(double x) {
    const auto [r, quadrant] = detail::reduce(x);
    switch (quadrant) {
    case 0: return detail::sin_near_zero(r);
    case 1: return detail::cos_near_zero(r);
    case 2: return -detail::sin_near_zero(r);
    default: return -detail::cos_near_zero(r);
    }
}

constexpr double cos(double x) {
    const auto [r, quadrant] = detail::reduce(x);
    switch (quadrant) {
    case 0: return detail::cos_near_zero(r);
    case 1: return -detail::sin_near_zero(r);
    case 2: return -detail::cos_near_zero(r);
    default: return detail::sin_near_zero(r);
    }
}

// Newton's iteration; 0 for arguments that are not positive.
constexpr double sqrt(double x) {
    if (!(x > 0.0)) {
        return 0.0;
    }
    double guess = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 200; ++i) {
        const double next = 0.5 * (guess + x / guess);
        if (next == guess) {
            break;
        }
        guess = next;
    }
    return guess;
}

// Newton's iteration from `guess` (any positive value; a close one saves steps); 0 for
// arguments that are not positive.
constexpr double cbrt(double x, double guess = 1.0) {
    if (!(x > 0.0)) {
        return 0.0;
    }
    if (!(guess > 0.0)) {
        guess = 1.0;
    }
    // From above the root the iteration falls monotonically until rounding stops it.
    while (guess * guess * guess < x) {
        guess *= 2.0;
    }
    for (int i = 0; i < 200; ++i) {
        const double next = guess - (guess * guess * guess - x) / (3.0 * guess * guess);
        if (!(next < guess)) {
            break;
        }
        guess = next;
    }
    return guess;
}

} // namespace sotto::mpeg::constexpr_trig
