// Output names of the wave device output: empty, or "/dev/wave/" and one character.
#pragma once

#include <cstdint>

namespace sotto {

inline constexpr char WAVE_DEVICE_PREFIX[] = "/dev/wave/";

// 0 for a name this output handles (none, empty, or one starting with the prefix); -1
// otherwise.
int32_t probe_wave_device_name(const char *name);

// The device number a name selects: platform::DEFAULT_DEVICE for no name, the empty
// name and "/dev/wave/0"; character c selects device c - '1'. STATUS_BAD_DEVICE for a
// name that is not exactly prefix plus one character long.
int32_t wave_device_for_name(const char *name, uint32_t &device_id);

} // namespace sotto
