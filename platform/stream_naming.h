// What a sound server shows for this program's playback: the application "sotto" (or
// the name the caller gave it through libpulse's variables) and, for each stream, a
// media name made from the stream's name. Backends name their streams with these.
#pragma once

#include <functional>
#include <string>

namespace sotto::platform {

inline constexpr char STREAM_APPLICATION_NAME[] = "sotto";
inline constexpr char STANDARD_INPUT_MEDIA_NAME[] = "standard input";
// The libpulse variable that sets the application name of the clients libpulse makes,
// over the name the client itself asks for.
inline constexpr char PULSE_APPLICATION_NAME_OVERRIDE[] = "PULSE_PROP_OVERRIDE_application.name";

// The value of an environment variable, or null.
using EnvironmentLookup = std::function<const char *(const char *)>;

// The media name of the stream called `stream_name` (an input name): its base name, or
// "standard input" for "-" and for no name.
std::string stream_media_name(const char *stream_name);

// The application name to show: the caller's own, where the environment gives one to
// libpulse (PULSE_PROP_OVERRIDE, PULSE_PROP_OVERRIDE_application.name,
// PULSE_PROP_application.name, PULSE_PROP, in that order), else "sotto".
std::string stream_application_name(const EnvironmentLookup &lookup);

// Makes every libpulse client this process creates from now on (ALSA's pulse plugin
// makes one per device open) show the application name above; the caller's other
// properties (a media role in PULSE_PROP, say) reach the server as they are. It changes
// the environment: call it before other threads run.
void name_pulse_clients();

} // namespace sotto::platform
