/*
 * Opens a PipeWire playback device in three steps: it gets the shared library, connects to the
 * route's server, then makes a stream on the route's sink. A step that fails ends the attempt, and
 * its result tells the caller why.
 */
#include "platform/pipewire/pipewire_wave_device.h"

#include <cstdlib>

#include "platform/pipewire/pipewire_connection.h"
#include "platform/pipewire/pipewire_stream_device.h"
#include "platform/stream_naming.h"

namespace sotto::platform {

PlatformResult open_pipewire_wave_device(const ServerRoute &route, const PcmFormat &format, SharedVolume volume,
                                         std::unique_ptr<WaveDevice> &device) {
    SharedPipewireLibrary library = PipewireLibrary::shared();
    if (library == nullptr) {
        return PlatformResult::not_supported;
    }
    const std::string application = stream_application_name([](const char *name) { return std::getenv(name); });
    std::unique_ptr<PipewireConnection> connection;
    // `library` is given up here, so nothing below may use it.
    const PlatformResult connected =
        PipewireConnection::open(std::move(library), route.address, application, connection);
    if (connected != PlatformResult::ok) {
        return connected;
    }
    return PipewireStreamDevice::open(std::move(connection), route.sink, format, std::move(volume), device);
}

} // namespace sotto::platform
