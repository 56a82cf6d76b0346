// A playback stream of its own on a PulseAudio server, through libpulse (loaded at first
// use, as libasound is): the native route when ALSA's default device is that server.
//
// Queued buffers are converted (volume and playback rate in software, as on ALSA) and
// written whenever the server asks for more, into a buffer of about half a second with
// large requests, so the stream wakes the process a few times a second. A buffer is done
// once the server's timing reports it played; the one that ends the audio written so far
// only once the server's drain of the stream has finished (or the stream ran dry), so
// that closing after the last buffer loses nothing. A reset replaces what the server
// still holds with a short fall to silence, so that a stop does not click.
#pragma once

#include <memory>
#include <string>

#include "platform/platform_result.h"
#include "platform/server_route.h"
#include "platform/shared_volume.h"
#include "platform/wave_device.h"

namespace sotto::platform {

// Opens a stream on the server and sink of `route` (empty: the defaults).
// not_supported when libpulse cannot be loaded (the caller then plays through ALSA);
// no_driver when no server runs; already_allocated when the server is there but busy;
// bad_device when it has no sink of that name.
PlatformResult open_pulse_wave_device(const ServerRoute &route, const PcmFormat &format, SharedVolume volume,
                                      std::unique_ptr<WaveDevice> &device);

} // namespace sotto::platform
