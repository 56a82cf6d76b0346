// Reads where ALSA's default PCM leads from ALSA's configuration (the system's files
// and the user's ~/.asoundrc), without opening it.
#pragma once

#include "platform/alsa/alsa_library.h"
#include "platform/server_route.h"

namespace sotto::platform {

// The sound server behind ALSA's "default" PCM (a "pulse" or "pipewire" plugin, with its
// "server" and "device" or "target.object" settings), or Server::none for anything else.
ServerRoute alsa_default_route(const AlsaLibrary &alsa);

} // namespace sotto::platform
