// The texts of the play controls: a gain in decibels and a time, as a user types them,
// and the leading number of a ReplayGain tag.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sotto {

inline constexpr double kLowestGainDb = -60.0;
inline constexpr double kHighestGainDb = 20.0;

// An optional sign, digits and an optional fraction ("-6", "2.5", "+3"), within
// kLowestGainDb..kHighestGainDb; nothing else around it.
std::optional<double> parse_gain_db(std::string_view text);

// Seconds ("90", "12.25"), "M:SS" or "H:MM:SS", each with an optional fraction of 1 to
// 9 digits; digits only, SS and MM of two digits below 60. In nanoseconds; none when
// the text breaks a rule or the time does not fit in 64 bits.
std::optional<uint64_t> parse_time_ns(std::string_view text);

// The number a tag value starts with, after blanks: an optional sign, digits and an
// optional fraction ("-6.20 dB" gives -6.2, "+1.5", "0.988"). Read the same whatever
// locale the host set.
std::optional<double> leading_number(std::string_view text);

} // namespace sotto
