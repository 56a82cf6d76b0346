// The production sound system: ALSA's playback devices.
#pragma once

#include <memory>

#include "platform/sound_system.h"

namespace sotto::platform {

// "default" is ALSA's default device; numbered devices are the playback devices of the
// sound cards in ALSA's order, opened through the plug layer.
std::unique_ptr<SoundSystem> make_alsa_sound_system();

} // namespace sotto::platform
