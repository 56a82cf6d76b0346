// Conversions between seconds and ElapsedTime (hours, minutes, seconds, hundredths).
#include <cmath>

#include "sotto/channels.h"

namespace {

// Keeps every truncation below within the range of the fields (and defined).
double clamp_seconds(float seconds) {
    // NaN compares false with both limits below, so it would slip through to the integer casts; it
    // becomes zero here instead.
    if (std::isnan(seconds)) {
        return 0.0;
    }
    // At this limit the split gives 596523 hours, 14 minutes and 7 seconds, which the 32-bit
    // fields can hold.
    constexpr double limit = 2147483647.0;
    if (seconds > limit) {
        return limit;
    }
    if (seconds < -limit) {
        return -limit;
    }
    return seconds;
}

} // namespace

extern "C" {

void split_seconds(float seconds, ElapsedTime *out) {
    if (out == nullptr) {
        return;
    }
    // Each step takes its unit out of the rest: 3725.5 gives 1 hour and leaves 125.5, then 2
    // minutes and leaves 5.5, then 5 whole seconds and 550 - 500 = 50 hundredths.
    double rest = clamp_seconds(seconds);
    const auto hours = static_cast<int64_t>(std::trunc(rest)) / 3600;
    rest -= static_cast<double>(hours) * 3600.0;
    const auto minutes = static_cast<int64_t>(std::trunc(rest)) / 60;
    rest -= static_cast<double>(minutes) * 60.0;
    const auto whole = static_cast<int64_t>(std::trunc(rest));
    out->hours = static_cast<uint32_t>(hours);
    out->minutes = static_cast<uint32_t>(minutes);
    out->seconds = static_cast<int32_t>(whole);
    out->hundredths =
        static_cast<uint32_t>(static_cast<int64_t>(std::trunc(rest * 100.0 - static_cast<double>(whole) * 100.0)));
}

float time_to_seconds(const ElapsedTime *time) {
    if (time == nullptr) {
        return 0.0f;
    }
    // The double factors widen the integer fields before they are multiplied, so a large hour
    // count does not wrap at 32 bits.
    const double seconds =
        time->hundredths * 0.01 + time->minutes * 60.0 + time->hours * 3600.0 + static_cast<double>(time->seconds);
    return static_cast<float>(seconds);
}

} // extern "C"
