/*
 * Chooses the names a sound server shows. The application name comes from the first of several
 * environment variables that yields one, with a built-in name as the last resort;
 * name_pulse_clients writes the result back into the environment, where libpulse reads it. Media
 * names are made separately, from the stream's name alone.
 */
#include "platform/stream_naming.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/proplist_text.h"

namespace sotto::platform {

namespace {

constexpr char APPLICATION_NAME_KEY[] = "application.name";

struct NameSource {
    const char *variable;
    bool is_list; // a property list, or the bare value of the one key
};

// From the variable libpulse lets win to the one it lets lose.
constexpr NameSource CALLER_NAME_SOURCES[] = {
    {"PULSE_PROP_OVERRIDE", true},
    {PULSE_APPLICATION_NAME_OVERRIDE, false},
    {"PULSE_PROP_application.name", false},
    {"PULSE_PROP", true},
};

std::optional<std::string> caller_application_name(const EnvironmentLookup &lookup) {
    for (const NameSource &source : CALLER_NAME_SOURCES) {
        const char *value = lookup(source.variable);
        if (value == nullptr) {
            continue;
        }
        // A bare variable that is set but empty still yields a name, the empty one, and ends the
        // search; a list that yields none leaves it to the next source.
        std::optional<std::string> name =
            source.is_list ? proplist_text_value(value, APPLICATION_NAME_KEY) : std::optional<std::string>(value);
        if (name) {
            return name;
        }
    }
    return std::nullopt;
}

} // namespace

std::string stream_media_name(const char *stream_name) {
    if (stream_name == nullptr || stream_name[0] == '\0' || std::strcmp(stream_name, "-") == 0) {
        return STANDARD_INPUT_MEDIA_NAME;
    }
    const std::string name = stream_name;
    const std::size_t slash = name.find_last_of('/');
    // "music/a.wav" becomes "a.wav", but "music/" stays whole because nothing follows its last
    // slash.
    if (slash == std::string::npos || slash + 1 == name.size()) {
        return name;
    }
    return name.substr(slash + 1);
}

std::string stream_application_name(const EnvironmentLookup &lookup) {
    return caller_application_name(lookup).value_or(STREAM_APPLICATION_NAME);
}

void name_pulse_clients() {
    const std::string name = stream_application_name([](const char *variable) { return std::getenv(variable); });
    const char *current = std::getenv(PULSE_APPLICATION_NAME_OVERRIDE);
    // An override that already holds this name is left alone, so the environment changes only when
    // it must.
    if (current == nullptr || name != current) {
        setenv(PULSE_APPLICATION_NAME_OVERRIDE, name.c_str(), 1);
    }
}

} // namespace sotto::platform
