// Results of the sound-device layer. The values are this layer's own; the wave output
// passes a failing mixer result on in its reports as a plain number.
#pragma once

#include <cstdint>

namespace sotto::platform {

enum class PlatformResult : int32_t {
    ok = 0,
    failed = 1,
    bad_device = 2,        // no device with that number
    already_allocated = 3, // the device is in use; trying again later may succeed
    no_driver = 4,         // nothing can play on this machine
    no_memory = 5,
    bad_format = 6,    // the device refuses the sample format
    still_playing = 7, // the buffer is queued on the device
    not_prepared = 8,
    no_such_line = 9,
    no_such_control = 10,
    not_supported = 11,
    timed_out = 12,   // a wait ended before what it waited for happened
    interrupted = 13, // a wait was cut short by a signal delivered to the waiting thread
    device_lost = 14, // the device failed (unplugged, its server gone) and plays nothing more
};

constexpr int32_t result_code(PlatformResult result) { return static_cast<int32_t>(result); }

} // namespace sotto::platform
