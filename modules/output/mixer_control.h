// The master volume of the wave device output: the volume control of the speakers line
// of the mixer that belongs to the open device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/mixer_device.h"
#include "platform/sound_system.h"

namespace sotto {

// The control value for a level in percent, truncated toward zero.
int32_t mixer_value_for_level(const platform::MixerControl &control, uint32_t level);
// The level in percent a control value stands for, truncated toward zero. A control
// with a single value (maximum equal to minimum) reads as 100.
uint32_t mixer_level_for_value(const platform::MixerControl &control, int32_t value);

class MasterVolume {
public:
    // Receives the informational lines (the report's category text).
    using Reporter = std::function<void(const char *text)>;

    // Finds the mixer of `device` and its speakers volume control, reporting the
    // mixer's capabilities and the control found. Returns 0, or the platform's result
    // code of the step that failed (the mixer is then closed again).
    int32_t open(platform::SoundSystem &system, platform::WaveDevice &device, const Reporter &report);
    void close();
    bool is_open() const { return mixer_ != nullptr; }

    // Both do nothing without an open mixer.
    void set_level(uint32_t level);
    void read_level(uint32_t &level);

private:
    std::unique_ptr<platform::MixerDevice> mixer_;
    platform::MixerControl control_;
};

} // namespace sotto
