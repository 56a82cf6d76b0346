// The mixer that belongs to an open sound device: its lines and their controls.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_result.h"

namespace sotto::platform {

struct MixerCaps {
    uint32_t manufacturer_id = 0;
    uint32_t product_id = 0;
    uint32_t driver_version = 0; // major in bits 8 to 15, minor in bits 0 to 7
    std::string name;
    uint32_t destinations = 0;
};

enum class MixerComponent { speakers, headphones, line_out };

struct MixerLine {
    uint32_t line_id = 0;
    MixerComponent component = MixerComponent::speakers;
    std::string name;
    uint32_t channels = 0;
    uint32_t controls = 0;
};

enum class MixerControlType { volume, mute };

struct MixerControl {
    uint32_t control_id = 0;
    MixerControlType type = MixerControlType::volume;
    std::string name;
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t steps = 0;
};

class MixerDevice {
public:
    virtual ~MixerDevice() = default; // closes the mixer

    virtual PlatformResult caps(MixerCaps &caps) = 0;
    // The destination line of the given component type.
    virtual PlatformResult line_info(MixerComponent component, MixerLine &line) = 0;
    // The line's first control of the given type.
    virtual PlatformResult line_control(uint32_t line_id, MixerControlType type, MixerControl &control) = 0;
    // One value for all channels of the control.
    virtual PlatformResult control_value(uint32_t control_id, int32_t &value) = 0;
    virtual PlatformResult set_control_value(uint32_t control_id, int32_t value) = 0;
};

} // namespace sotto::platform
