/*
 * Decides whether an output name belongs to the wave output and which device it selects, either by
 * number or by the sound system's own name.
 */
#include "modules/output/wave_output_name.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "sotto/status.h"

namespace sotto {

namespace {

constexpr std::string_view PREFIX = WAVE_DEVICE_PREFIX;

bool only_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int32_t probe_wave_device_name(const char *name) {
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    return std::strncmp(name, WAVE_DEVICE_PREFIX, PREFIX.size()) == 0 ? 0 : -1;
}

int32_t wave_device_for_name(const char *name, WaveDeviceChoice &choice) {
    choice = WaveDeviceChoice{};
    if (name == nullptr || name[0] == '\0') {
        return STATUS_OK;
    }
    const std::string_view text = name;
    // Prefix plus one character is a device number; only its length is checked here,
    // the prefix was checked by the probe.
    if (text.size() == PREFIX.size() + 1) {
        // '1' gives device 0 and '3' gives device 2; '0' keeps the default set above. The
        // character need not be a digit: 'a' gives 48.
        const char c = text.back();
        if (c != '0') {
            choice.device_id = static_cast<uint32_t>(static_cast<unsigned char>(c) - '1');
        }
        return STATUS_OK;
    }
    // "/dev/wave/hw:1,0" passes and leaves "hw:1,0" as the name, while "/dev/wave/12" is refused.
    if (text.size() <= PREFIX.size() || !text.starts_with(PREFIX) || only_digits(text.substr(PREFIX.size()))) {
        return STATUS_BAD_DEVICE;
    }
    choice.device_name = text.substr(PREFIX.size());
    return STATUS_OK;
}

} // namespace sotto
