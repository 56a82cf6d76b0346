/*
 * Reads the play controls from the engine properties into a PlaySettings that starts with its
 * defaults. Each reader returns true for a good value and also for an absent property, which
 * leaves the default in place. It returns false for a value of the wrong type or out of range, and
 * the first false ends the reading without any settings. Texts are parsed by play_values, while
 * integers are checked against their limits here.
 */
#include "engine/play_settings.h"

#include <string>

#include "engine/play_values.h"

namespace sotto {
namespace {

constexpr uint32_t kLongestFadeMs = 10000;

enum class Found { absent, good, bad };

// The property's text, when it holds one.
Found read_text(PropertyList *list, const char *name, std::string &out) {
    char small[1];
    // With room for the terminator alone, only an empty text succeeds. A longer one gives
    // STATUS_BAD_PARAMETER, which leads to the loop below.
    const int32_t status = property_get_string_bounded(list, name, small, sizeof small);
    if (status == STATUS_NO_PROPERTY) return Found::absent;
    if (status == STATUS_OK) {
        out.clear();
        return Found::good;
    }
    if (status != STATUS_BAD_PARAMETER) return Found::bad; // an integer where a text belongs
    // Doubles the buffer until text and terminator fit: a text of 100 characters fails at 64 and
    // is read at 128.
    for (std::size_t capacity = 64;; capacity *= 2) {
        out.assign(capacity, '\0');
        if (property_get_string_bounded(list, name, out.data(), capacity) == STATUS_OK) break;
    }
    // Drops the terminator and the zero bytes left over from the fill.
    out.resize(out.find('\0'));
    return Found::good;
}

Found read_integer(PropertyList *list, const char *name, int32_t &out) {
    const int32_t status = property_get_integer(list, name, &out);
    if (status == STATUS_NO_PROPERTY) return Found::absent;
    return status == STATUS_OK ? Found::good : Found::bad;
}

bool read_gain(PropertyList *list, PlaySettings &settings) {
    std::string text;
    const Found found = read_text(list, PLAY_GAIN_PROPERTY, text);
    if (found != Found::good) return found == Found::absent;
    const std::optional<double> gain = parse_gain_db(text);
    if (gain) settings.gain_db = *gain;
    return gain.has_value();
}

bool read_time(PropertyList *list, const char *name, std::optional<uint64_t> &out) {
    std::string text;
    const Found found = read_text(list, name, text);
    if (found != Found::good) return found == Found::absent;
    out = parse_time_ns(text);
    return out.has_value();
}

bool read_range(PropertyList *list, PlaySettings &settings) {
    std::optional<uint64_t> start;
    if (!read_time(list, PLAY_START_PROPERTY, start) || !read_time(list, PLAY_LENGTH_PROPERTY, settings.length_ns))
        return false;
    settings.start_ns = start.value_or(0);
    // A length of 0 is refused. The 1 only lets an absent length pass; length_ns itself stays
    // empty, which means to the end of the stream.
    return settings.length_ns.value_or(1) > 0;
}

bool read_replaygain(PropertyList *list, PlaySettings &settings) {
    const Found found = read_integer(list, PLAY_REPLAYGAIN_PROPERTY, settings.replaygain);
    if (found != Found::good) return found == Found::absent;
    return settings.replaygain >= PLAY_REPLAYGAIN_NONE && settings.replaygain <= PLAY_REPLAYGAIN_ALBUM;
}

bool read_passes(PropertyList *list, PlaySettings &settings) {
    const Found found = read_integer(list, PLAY_LOOP_PROPERTY, settings.passes);
    if (found != Found::good) return found == Found::absent;
    return settings.passes >= 1 || settings.passes == PLAY_LOOP_FOREVER;
}

bool read_fade(PropertyList *list, PlaySettings &settings) {
    int32_t fade = 0;
    const Found found = read_integer(list, PLAY_FADE_PROPERTY, fade);
    if (found != Found::good) return found == Found::absent;
    settings.fade_ms = static_cast<uint32_t>(fade);
    // The sign is tested on the value before its cast: 10000 passes, 10001 and -1 are refused.
    return fade >= 0 && settings.fade_ms <= kLongestFadeMs;
}

} // namespace

bool PlaySettings::active() const {
    // A length counts by its presence, whatever its value, because the stream's own length is not
    // known here. When this is false, start_play_controls creates no PlayState.
    return gain_db != 0 || replaygain != PLAY_REPLAYGAIN_NONE || start_ns != 0 || length_ns || passes != 1 ||
           fade_ms != 0;
}

std::optional<PlaySettings> read_play_settings(PropertyList *engine_properties) {
    PlaySettings settings;
    if (!read_gain(engine_properties, settings) || !read_replaygain(engine_properties, settings) ||
        !read_range(engine_properties, settings) || !read_passes(engine_properties, settings) ||
        !read_fade(engine_properties, settings))
        return std::nullopt;
    return settings;
}

} // namespace sotto
