#include "modules/output/wave_output_name.h"

#include <cstring>

#include "platform/sound_system.h"
#include "sotto/status.h"

namespace sotto {

int32_t probe_wave_device_name(const char *name) {
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    return std::strncmp(name, WAVE_DEVICE_PREFIX, sizeof WAVE_DEVICE_PREFIX - 1) == 0 ? 0 : -1;
}

int32_t wave_device_for_name(const char *name, uint32_t &device_id) {
    if (name == nullptr || name[0] == '\0') {
        device_id = platform::DEFAULT_DEVICE;
        return STATUS_OK;
    }
    // Only the length is checked here: the prefix was checked by the probe.
    constexpr std::size_t length = sizeof WAVE_DEVICE_PREFIX; // prefix and one character
    if (std::strlen(name) != length) {
        return STATUS_BAD_DEVICE;
    }
    const char c = name[length - 1];
    device_id = c == '0' ? platform::DEFAULT_DEVICE : static_cast<uint32_t>(static_cast<unsigned char>(c) - '1');
    return STATUS_OK;
}

} // namespace sotto
