#include "engine/gain_factor.h"

#include <bit>
#include <cstdint>

namespace sotto {
namespace {

constexpr double kLog2Of10Over20 = 0.16609640474436811; // log2(10) / 20
constexpr double kLn2 = 0.69314718055994531;
constexpr double kLargestDecibels = 400;

// 2^n for the whole numbers a factor of ±400 dB needs, built from its exponent bits.
double power_of_two(int64_t n) { return std::bit_cast<double>(static_cast<uint64_t>(n + 1023) << 52); }

// e^x for |x| <= ln(2) / 2, by its series: 18 terms leave less than 1e-17.
double small_exponential(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 18; ++k) {
        term *= x / k;
        sum += term;
    }
    return sum;
}

} // namespace

double gain_factor(double decibels) {
    if (!(decibels > -kLargestDecibels)) decibels = -kLargestDecibels; // a NaN too
    if (decibels > kLargestDecibels) decibels = kLargestDecibels;
    // 10^(dB/20) = 2^t with t = dB x log2(10) / 20: a whole power of two times 2^r,
    // |r| <= 1/2.
    const double t = decibels * kLog2Of10Over20;
    const int64_t whole = static_cast<int64_t>(t < 0 ? t - 0.5 : t + 0.5);
    return power_of_two(whole) * small_exponential((t - static_cast<double>(whole)) * kLn2);
}

} // namespace sotto
