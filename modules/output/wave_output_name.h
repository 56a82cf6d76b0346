// Output names of the wave device output: empty, "/dev/wave/" and one character (a
// device number), or "/dev/wave/" and the sound system's own name of a device.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sound_system.h"

namespace sotto {

inline constexpr char WAVE_DEVICE_PREFIX[] = "/dev/wave/";

// 0 for a name this output handles (none, empty, or one starting with the prefix); -1
// otherwise.
int32_t probe_wave_device_name(const char *name);

// The device a name selects.
struct WaveDeviceChoice {
    uint32_t device_id = platform::DEFAULT_DEVICE; // when there is no device name
    std::string device_name;                       // for ALSA a PCM name ("hw:1,0", "pulse", one of ~/.asoundrc)
};

// No name, the empty name and "/dev/wave/0" select the default device; a name of
// prefix plus one character c selects device number c - '1'. A longer name that starts
// with the prefix names a device by what follows it, unless that is only digits (there
// are no numbered devices beyond 9). STATUS_BAD_DEVICE for the prefix alone, for digits,
// and for other names that are not exactly prefix plus one character long.
int32_t wave_device_for_name(const char *name, WaveDeviceChoice &choice);

} // namespace sotto
