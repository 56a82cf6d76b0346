// A playback stream of its own on a PipeWire server, through libpipewire (loaded at first
// use, as libasound is): the native route when ALSA's default device is that server.
#pragma once

#include <memory>

#include "platform/platform_result.h"
#include "platform/server_route.h"
#include "platform/shared_volume.h"
#include "platform/wave_device.h"

namespace sotto::platform {

// Opens a stream on the server and target node of `route` (empty: the defaults).
// not_supported when libpipewire cannot be loaded (the caller then plays through ALSA);
// no_driver when no server runs; already_allocated when the server is there but busy;
// bad_device when it has no target node of that name.
PlatformResult open_pipewire_wave_device(const ServerRoute &route, const PcmFormat &format, SharedVolume volume,
                                         std::unique_ptr<WaveDevice> &device);

} // namespace sotto::platform
