/*
 * Parses the texts of the play controls: gains in decibels, and times such as 1:02:03.5 into
 * nanoseconds. Most helpers take what they recognise off the front of a string_view passed by
 * reference, so the next step goes on where the last one stopped. What remains at the end tells
 * whether the whole text was understood: parse_gain_db and parse_time_ns refuse a remainder,
 * leading_number ignores it. The two C functions wrap the strict parsers and write their result
 * only on success.
 */
#include "engine/play_values.h"

#include <charconv>
#include <limits>

#include "sotto/play_controls.h"

namespace sotto {
namespace {

constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::size_t kMostFractionDigits = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at the front of `text`, taken off it.
std::string_view take_digits(std::string_view &text) {
    std::size_t n = 0;
    while (n < text.size() && is_digit(text[n])) ++n;
    const std::string_view digits = text.substr(0, n);
    text.remove_prefix(n);
    return digits;
}

// No digits at all give 0, so the caller has to refuse an empty run itself, as parse_time_ns does.
std::optional<uint64_t> whole_number(std::string_view digits) {
    uint64_t value = 0;
    for (char c : digits) {
        const uint64_t digit = uint64_t(c - '0');
        // Tested before the multiplication, which could wrap: 18446744073709551615 passes, and one
        // more is refused at its last digit.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A field after a colon: two digits below 60.
std::optional<uint64_t> sexagesimal_field(std::string_view &text) {
    const std::string_view digits = take_digits(text);
    if (digits.size() != 2) return std::nullopt;
    const uint64_t value = uint64_t(digits[0] - '0') * 10 + uint64_t(digits[1] - '0');
    if (value >= 60) return std::nullopt;
    return value;
}

// ".fff" at the end of a time: 1 to 9 digits, in nanoseconds.
std::optional<uint64_t> fraction_ns(std::string_view text) {
    if (text.empty()) return 0;
    if (text[0] != '.') return std::nullopt;
    text.remove_prefix(1);
    const std::string_view digits = take_digits(text);
    // A lone '.', a tenth digit or anything after the digits spoils the whole time.
    if (digits.empty() || digits.size() > kMostFractionDigits || !text.empty()) return std::nullopt;
    uint64_t value = 0;
    // Always runs through nine places and fills the missing ones with zeros, so ".25" becomes
    // 250000000.
    for (std::size_t i = 0; i < kMostFractionDigits; ++i)
        value = value * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return value;
}

// An optional sign, digits, then an optional '.' and digits; the number's text, with
// the part of `text` after it left in `text`.
std::optional<double> signed_decimal(std::string_view &text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Starts after the sign, because from_chars accepts no '+'; the minus is applied to the result
    // instead.
    const char *begin = text.data();
    if (take_digits(text).empty()) return std::nullopt;
    // A '.' without a digit after it is left in the text: "6." is refused by parse_gain_db but
    // gives 6 in leading_number.
    if (text.size() >= 2 && text[0] == '.' && is_digit(text[1])) {
        text.remove_prefix(1);
        take_digits(text);
    }
    double value = 0;
    // The range ends where take_digits stopped, and the conversion has to use all of it.
    const auto [end, error] = std::from_chars(begin, text.data(), value, std::chars_format::fixed);
    if (error != std::errc{} || end != text.data()) return std::nullopt;
    return negative ? -value : value;
}

} // namespace

std::optional<double> parse_gain_db(std::string_view text) {
    const std::optional<double> value = signed_decimal(text);
    if (!value || !text.empty() || *value < kLowestGainDb || *value > kHighestGainDb) return std::nullopt;
    return value;
}

std::optional<uint64_t> parse_time_ns(std::string_view text) {
    const std::string_view first_digits = take_digits(text);
    const std::optional<uint64_t> first = whole_number(first_digits);
    if (first_digits.empty() || !first) return std::nullopt;
    // Whole seconds: the first field, then up to two fields after colons.
    unsigned __int128 seconds = *first;
    for (int colons = 0; colons < 2 && !text.empty() && text[0] == ':'; ++colons) {
        text.remove_prefix(1);
        const std::optional<uint64_t> field = sexagesimal_field(text);
        if (!field) return std::nullopt;
        // 1:02:03 goes from 1 to 62 to 3723 seconds. The first field has no limit of 60, so 90:00
        // is 5400 seconds.
        seconds = seconds * 60 + *field;
    }
    const std::optional<uint64_t> fraction = fraction_ns(text);
    if (!fraction) return std::nullopt;
    // The largest first field times 3600 and 1,000,000,000 needs about 106 bits, so the sum fits
    // in 128 and one test at the end is enough.
    const unsigned __int128 total = seconds * kNanosecondsPerSecond + *fraction;
    if (total > std::numeric_limits<uint64_t>::max()) return std::nullopt;
    return static_cast<uint64_t>(total);
}

std::optional<double> leading_number(std::string_view text) {
    while (!text.empty() && (text[0] == ' ' || text[0] == '\t')) text.remove_prefix(1);
    // Whatever follows the number is dropped: "-7.30 dB" gives -7.3.
    return signed_decimal(text);
}

} // namespace sotto

extern "C" int32_t play_gain_from_text(const char *text, double *decibels) {
    // Null has to be caught before the call below, where the text turns into a string_view and its
    // length is measured.
    if (text == nullptr || decibels == nullptr) return STATUS_BAD_PARAMETER;
    const std::optional<double> value = sotto::parse_gain_db(text);
    if (!value) return STATUS_BAD_PARAMETER;
    *decibels = *value;
    return STATUS_OK;
}

extern "C" int32_t play_time_from_text(const char *text, uint64_t *nanoseconds) {
    if (text == nullptr || nanoseconds == nullptr) return STATUS_BAD_PARAMETER;
    const std::optional<uint64_t> value = sotto::parse_time_ns(text);
    if (!value) return STATUS_BAD_PARAMETER;
    *nanoseconds = *value;
    return STATUS_OK;
}
