#include "engine/replay_gain.h"

#include <cmath>
#include <optional>
#include <string>

#include "engine/gain_factor.h"
#include "engine/play_values.h"

namespace sotto {
namespace {

// R128 gains are relative to -23 LUFS, ReplayGain's reference is 5 dB louder.
constexpr double kR128ToReplayGainDb = 5.0;
constexpr double kR128Steps = 256.0;   // Q7.8
constexpr double kEncoderSteps = 10.0; // tenths of a decibel

struct GainSources {
    const char *tag_gain;
    const char *tag_peak;
    const char *r128_gain;
    const char *encoder_gain;
};

constexpr GainSources kTrack{REPLAYGAIN_TRACK_GAIN_PROPERTY, REPLAYGAIN_TRACK_PEAK_PROPERTY, R128_TRACK_GAIN_PROPERTY,
                             ENCODER_TRACK_GAIN_PROPERTY};
constexpr GainSources kAlbum{REPLAYGAIN_ALBUM_GAIN_PROPERTY, REPLAYGAIN_ALBUM_PEAK_PROPERTY, R128_ALBUM_GAIN_PROPERTY,
                             ENCODER_ALBUM_GAIN_PROPERTY};

// Tag values are short; a longer one is not a number a tag would hold.
constexpr std::size_t kLongestValue = 128;

std::optional<double> number_property(PropertyList *list, const char *name) {
    char text[kLongestValue];
    if (property_get_string_bounded(list, name, text, sizeof text) != STATUS_OK) return std::nullopt;
    const std::optional<double> value = leading_number(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// A peak above 0 that the gain would lift past full scale lowers the gain to match it.
double limited_by_peak(double factor, std::optional<double> peak) {
    if (!peak || *peak <= 0) return factor;
    const double ceiling = 1.0 / *peak;
    return factor > ceiling ? ceiling : factor;
}

std::optional<double> factor_of(PropertyList *list, const GainSources &sources) {
    if (const std::optional<double> tag = number_property(list, sources.tag_gain))
        return limited_by_peak(gain_factor(*tag), number_property(list, sources.tag_peak));
    if (const std::optional<double> r128 = number_property(list, sources.r128_gain))
        return gain_factor(*r128 / kR128Steps + kR128ToReplayGainDb);
    int32_t tenths = 0;
    if (property_get_integer(list, sources.encoder_gain, &tenths) == STATUS_OK)
        return gain_factor(tenths / kEncoderSteps);
    return std::nullopt;
}

} // namespace

double replay_gain_factor(PropertyList *stream_properties, int32_t mode) {
    if (mode == PLAY_REPLAYGAIN_ALBUM) {
        if (const std::optional<double> album = factor_of(stream_properties, kAlbum)) return *album;
    }
    if (mode == PLAY_REPLAYGAIN_NONE) return 1.0;
    return factor_of(stream_properties, kTrack).value_or(1.0);
}

} // namespace sotto
