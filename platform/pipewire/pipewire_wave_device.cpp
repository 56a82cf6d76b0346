#include "platform/pipewire/pipewire_wave_device.h"

namespace sotto::platform {

PlatformResult open_pipewire_wave_device(const ServerRoute &route, const PcmFormat &format, SharedVolume volume,
                                         std::unique_ptr<WaveDevice> &device) {
    (void)route, (void)format, (void)volume, (void)device;
    return PlatformResult::not_supported;
}

} // namespace sotto::platform
