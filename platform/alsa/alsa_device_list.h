// The playback devices ALSA knows: every playback PCM of every sound card, in ALSA's
// order of cards and devices.
#pragma once

#include <string>
#include <vector>

#include "platform/alsa/alsa_library.h"

namespace sotto::platform {

inline constexpr char ALSA_DEFAULT_PCM[] = "default";

struct AlsaPlaybackDevice {
    std::string pcm_name; // "plughw:CARD,DEVICE": any rate and channel count opens
    std::string product;  // card and device names
    int card = -1;
};

std::vector<AlsaPlaybackDevice> list_alsa_playback_devices(const AlsaLibrary &alsa);

// The name of the mixer device of a card ("hw:CARD"), or of the default one.
std::string alsa_mixer_name(int card);

} // namespace sotto::platform
