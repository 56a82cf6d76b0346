// The volume of one device, kept by the sound system across the device's opens (as a
// sound card keeps its level) and read by the device's playback thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace sotto::platform {

using SharedVolume = std::shared_ptr<std::atomic<uint32_t>>;

} // namespace sotto::platform
