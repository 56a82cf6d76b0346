/*
 * Scales between percent levels and the raw range of a mixer control, and drives one such control
 * through the mixer of an open wave device. `open` looks up the mixer, its speakers line and that
 * line's volume control in turn, and keeps the result only when every step succeeds. `set_level`
 * and `read_level` then use the stored control, which counts only while a mixer is held.
 */
#include "modules/output/mixer_control.h"

#include <cstdio>

namespace sotto {

using platform::PlatformResult;

int32_t mixer_value_for_level(const platform::MixerControl &control, uint32_t level) {
    const double range = static_cast<double>(control.maximum) - control.minimum;
    // With a range of 0 to 65535, level 50 gives 32767.5, stored as 32767; reading that back gives
    // 49, since both directions truncate.
    return static_cast<int32_t>(control.minimum + range * level * 0.01);
}

uint32_t mixer_level_for_value(const platform::MixerControl &control, int32_t value) {
    const double range = static_cast<double>(control.maximum) - control.minimum;
    if (range == 0.0) {
        return 100;
    }
    const double level = (static_cast<double>(value) - control.minimum) * 100.0 / range;
    // A negative result, from a value below the minimum, becomes 0: converting a negative double
    // to an unsigned type can be undefined.
    return level > 0.0 ? static_cast<uint32_t>(level) : 0;
}

int32_t MasterVolume::open(platform::SoundSystem &system, platform::WaveDevice &device, const Reporter &report) {
    mixer_.reset();
    std::unique_ptr<platform::MixerDevice> mixer;
    PlatformResult result = system.open_mixer(device, mixer);
    // An ok result without a mixer object counts as failed, so the caller does not get 0 for it.
    if (result != PlatformResult::ok || mixer == nullptr) {
        return result != PlatformResult::ok ? platform::result_code(result)
                                            : platform::result_code(PlatformResult::failed);
    }

    platform::MixerCaps caps;
    if ((result = mixer->caps(caps)) != PlatformResult::ok) {
        return platform::result_code(result);
    }
    char text[512];
    std::snprintf(text, sizeof text, "mixer caps: mid=%d, pid=%d, version=%d.%d, name=%s, %d destinations",
                  static_cast<int>(caps.manufacturer_id), static_cast<int>(caps.product_id),
                  static_cast<int>(caps.driver_version >> 8), static_cast<int>(caps.driver_version & 0xFF),
                  caps.name.c_str(), static_cast<int>(caps.destinations));
    report(text);

    platform::MixerLine line;
    if ((result = mixer->line_info(platform::MixerComponent::speakers, line)) != PlatformResult::ok) {
        return platform::result_code(result);
    }
    platform::MixerControl control;
    result = mixer->line_control(line.line_id, platform::MixerControlType::volume, control);
    if (result != PlatformResult::ok) {
        return platform::result_code(result);
    }
    std::snprintf(text, sizeof text, "mixer control: name=%s, min=%d, max=%d, steps=%d", control.name.c_str(),
                  static_cast<int>(control.minimum), static_cast<int>(control.maximum),
                  static_cast<int>(control.steps));
    report(text);

    // Reached only after every lookup; an earlier return destroys the local mixer and leaves this
    // object closed.
    control_ = control;
    mixer_ = std::move(mixer);
    return 0;
}

void MasterVolume::close() { mixer_.reset(); }

void MasterVolume::set_level(uint32_t level) {
    if (mixer_ != nullptr) {
        mixer_->set_control_value(control_.control_id, mixer_value_for_level(control_, level));
    }
}

void MasterVolume::read_level(uint32_t &level) {
    if (mixer_ == nullptr) {
        return;
    }
    int32_t value = 0;
    // A failed read gives 0, unlike a missing mixer, which leaves `level` untouched.
    level = mixer_->control_value(control_.control_id, value) == PlatformResult::ok
                ? mixer_level_for_value(control_, value)
                : 0;
}

} // namespace sotto
