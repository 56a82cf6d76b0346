// The production sound system: ALSA's playback devices.
#pragma once

#include <memory>
#include <string>

#include "platform/sound_system.h"

namespace sotto::platform {

// "default" is ALSA's default device; numbered devices are the playback devices of the
// sound cards in ALSA's order, opened through the plug layer. A named device
// is the ALSA PCM of that name.
// libasound is opened only when a device or the device list is first needed; without
// it there are no numbered devices and the default one has no driver.
std::unique_ptr<SoundSystem> make_alsa_sound_system();
// The same with libasound taken from `library_name` (a file name for dlopen).
std::unique_ptr<SoundSystem> make_alsa_sound_system(std::string library_name);

} // namespace sotto::platform
