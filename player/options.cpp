#include "player/options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "player/name_substitution.h"

namespace sotto {
namespace {

constexpr std::string_view output_prefix = "-output=";
constexpr std::string_view port_prefix = "-port=";
constexpr std::string_view volume_prefix = "-volume=";

struct MonoOption {
    std::string_view argument;
    int32_t mode;
};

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
    const long value = std::strtol(text, &end, 0);
    if (errno == EINVAL || value < 0 || value > 100) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Applies one option; false when the option is invalid.
bool apply_option(char *argument, PlayerOptions &options, const std::function<void(int32_t)> &set_mono_mode) {
    const std::string_view text(argument);
    if (const auto mode = mono_mode_of(text)) {
        set_mono_mode(*mode);
        return true;
    }
    if (text.starts_with(output_prefix)) {
        char *name = argument + output_prefix.size();
        if (*name == '\0') return false;
        substitute_name_characters(name);
        options.output_name = name;
        return true;
    }
    if (text.starts_with(port_prefix)) {
        const auto flag = port_flag_of(text.substr(port_prefix.size()));
        if (!flag) return false;
        options.port_flags |= *flag;
        return true;
    }
    if (text.starts_with(volume_prefix)) {
        const auto volume = volume_of(argument + volume_prefix.size());
        if (!volume) return false;
        options.volume = volume;
        return true;
    }
    return false;
}

} // namespace

ParseResult parse_options(std::span<char *> arguments, const std::function<void(int32_t)> &set_mono_mode) {
    ParseResult result{ParseOutcome::play, {}};
    std::size_t index = 0;
    for (; index < arguments.size(); ++index) {
        char *argument = arguments[index];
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
    result.options.first_stream = index;
    return result;
}

} // namespace sotto
