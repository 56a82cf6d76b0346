/*
 * Turns the leading arguments that begin with '-' into a PlayerOptions and records where the
 * stream names start. parse_options hands each one to apply_option, which tries the mono, output,
 * port and volume forms and leaves the rest to apply_play_option. The helpers that read a value
 * return none for one they refuse; that becomes a false, and the false ends the parse. Mono modes
 * go out through the callback at once instead of into the result, so they have taken effect even
 * when a later argument turns out invalid.
 */
#include "player/options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "player/name_substitution.h"
#include "sotto/play_controls.h"

namespace sotto {
namespace {

constexpr std::string_view output_prefix = "-output=";
constexpr std::string_view port_prefix = "-port=";
constexpr std::string_view volume_prefix = "-volume=";
constexpr std::string_view gain_prefix = "-gain=";
constexpr std::string_view replaygain_prefix = "-replaygain=";
constexpr std::string_view start_prefix = "-start=";
constexpr std::string_view length_prefix = "-length=";
constexpr std::string_view loop_prefix = "-loop=";
constexpr std::string_view fade_prefix = "-fade=";
constexpr int32_t longest_fade_ms = 10000;

struct MonoOption {
    std::string_view argument;
    int32_t mode;
};

// Compared whole, not as prefixes: "-mono" alone means the same as "-mono=left", and "-mono=" with
// any other value matches nothing here.
constexpr MonoOption mono_options[] = {{"-mono", 1}, {"-mono=left", 1}, {"-mono=right", 2}, {"-mono=mix", 3}};

struct PortOption {
    std::string_view value;
    int32_t flag;
};

constexpr PortOption port_options[] = {{"line", port_line}, {"speaker", port_speaker}, {"headphone", port_headphone}};

std::optional<int32_t> mono_mode_of(std::string_view argument) {
    for (const MonoOption &option : mono_options) {
        if (argument == option.argument) return option.mode;
    }
    return std::nullopt;
}

std::optional<int32_t> port_flag_of(std::string_view value) {
    for (const PortOption &option : port_options) {
        if (value == option.value) return option.flag;
    }
    return std::nullopt;
}

// Decimal, "0x" hexadecimal or leading-0 octal; trailing characters are ignored and
// no digits at all read as 0.
std::optional<int32_t> volume_of(const char *text) {
    errno = 0;
    char *end = nullptr;
    // Base 0 lets the prefix choose the base: "50" is 50, "0x32" is also 50, and "050" is 40.
    const long value = std::strtol(text, &end, 0);
    // A number too big for a long comes back as LONG_MAX or LONG_MIN, so the range test refuses it
    // without a look at ERANGE.
    if (errno == EINVAL || value < 0 || value > 100) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Digits only, as a value of at least 1 that fits 32 bits.
std::optional<int32_t> count_of(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Tested after each digit, so the next multiplication starts from at most INT32_MAX and
        // cannot overflow 64 bits; "2147483648" is refused at its last digit.
        if (value > INT32_MAX) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> replaygain_of(std::string_view text) {
    if (text == "track") return PLAY_REPLAYGAIN_TRACK;
    if (text == "album") return PLAY_REPLAYGAIN_ALBUM;
    return std::nullopt;
}

std::optional<int32_t> passes_of(std::string_view text) {
    if (text == "inf") return PLAY_LOOP_FOREVER;
    return count_of(text);
}

std::optional<int32_t> fade_of(std::string_view text) {
    const std::optional<int32_t> ms = count_of(text);
    // count_of has already refused 0, so 1 and 10000 are the ends of the range and 10001 is out.
    if (!ms || *ms > longest_fade_ms) return std::nullopt;
    return ms;
}

bool valid_gain(const char *text) {
    double decibels = 0;
    return play_gain_from_text(text, &decibels) == STATUS_OK;
}

// A start of zero is valid, but a length must be above zero; `above_zero` makes that difference.
bool valid_time(const char *text, bool above_zero) {
    uint64_t nanoseconds = 0;
    return play_time_from_text(text, &nanoseconds) == STATUS_OK && (!above_zero || nanoseconds > 0);
}

// Leaves `into` alone when there is no value and overwrites it otherwise, so the last of a
// repeated option wins.
template <typename Value> bool keep(std::optional<Value> value, std::optional<Value> &into) {
    if (!value) return false;
    into = std::move(value);
    return true;
}

// The play control options; none when `text` is not one of them.
std::optional<bool> apply_play_option(std::string_view text, PlayControlOptions &play) {
    const auto value_after = [&](std::string_view prefix) { return text.substr(prefix.size()); };
    const auto text_if = [](bool valid, std::string_view value) {
        return valid ? std::optional<std::string>(value) : std::nullopt;
    };
    if (text.starts_with(gain_prefix)) {
        // The check needs a terminated string, hence the copy. What is kept is the text as typed;
        // the parsed number serves only to accept or refuse it.
        const std::string value(value_after(gain_prefix));
        return keep(text_if(valid_gain(value.c_str()), value), play.gain);
    }
    if (text.starts_with(replaygain_prefix))
        return keep(replaygain_of(value_after(replaygain_prefix)), play.replaygain);
    if (text.starts_with(start_prefix)) {
        const std::string value(value_after(start_prefix));
        return keep(text_if(valid_time(value.c_str(), false), value), play.start);
    }
    if (text.starts_with(length_prefix)) {
        const std::string value(value_after(length_prefix));
        return keep(text_if(valid_time(value.c_str(), true), value), play.length);
    }
    if (text.starts_with(loop_prefix)) return keep(passes_of(value_after(loop_prefix)), play.passes);
    if (text.starts_with(fade_prefix)) return keep(fade_of(value_after(fade_prefix)), play.fade_ms);
    return std::nullopt;
}

// Applies one option; false when the option is invalid.
bool apply_option(char *argument, PlayerOptions &options, const std::function<void(int32_t)> &set_mono_mode) {
    const std::string_view text(argument);
    if (const auto mode = mono_mode_of(text)) {
        set_mono_mode(*mode);
        return true;
    }
    if (text.starts_with(output_prefix)) {
        // Points into the caller's argument, so the substitution below also changes the bytes
        // `text` views.
        char *name = argument + output_prefix.size();
        if (*name == '\0') return false;
        substitute_name_characters(name);
        options.output_name = name;
        return true;
    }
    if (text.starts_with(port_prefix)) {
        const auto flag = port_flag_of(text.substr(port_prefix.size()));
        if (!flag) return false;
        // Ports add up over repeated options: "-port=line -port=headphone" gives 1 | 4 = 5.
        options.port_flags |= *flag;
        return true;
    }
    if (text.starts_with(volume_prefix)) {
        const auto volume = volume_of(argument + volume_prefix.size());
        if (!volume) return false;
        options.volume = volume;
        return true;
    }
    // An unknown option is none here and ends as the same false as a bad value.
    return apply_play_option(text, options.play).value_or(false);
}

} // namespace

ParseResult parse_options(std::span<char *> arguments, const std::function<void(int32_t)> &set_mono_mode) {
    ParseResult result{ParseOutcome::play, {}};
    std::size_t index = 0;
    for (; index < arguments.size(); ++index) {
        char *argument = arguments[index];
        // An empty argument holds only its terminator, so it ends the options and counts as a
        // stream name.
        if (argument[0] != '-') break;
        const std::string_view text(argument);
        if (text == "-h" || text == "-help") {
            result.outcome = ParseOutcome::help;
            return result;
        }
        if (!apply_option(argument, result.options, set_mono_mode)) {
            result.outcome = ParseOutcome::invalid;
            return result;
        }
    }
    // Equals arguments.size() when no name follows, which gives the caller an empty span of names.
    // Help and invalid results leave it at 0.
    result.options.first_stream = index;
    return result;
}

} // namespace sotto
