// How a caller's thread waits for a device's own thread to give a buffer back: it
// sleeps in poll on an eventfd that the device's thread signals whenever it marks the
// awaited buffer done, so that a signal handler running on the caller's thread ends
// the wait (EINTR) as the device interface promises.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/platform_result.h"

namespace sotto::platform {

// `check()` (with the device's lock held by it) answers the wait's result once there is
// one, or nothing after noting the buffer as awaited; `forget()` drops that note when
// the wait ends for a timeout or a signal.
template <typename Check, typename Forget>
PlatformResult wait_for_buffer_return(int returned_fd, uint32_t timeout_ms, Check check, Forget forget) {
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (const std::optional<PlatformResult> result = check()) {
            return *result;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) {
            forget();
            return PlatformResult::timed_out;
        }
        // A buffer done after the check still ends this poll: the eventfd stays set.
        pollfd returned{returned_fd, POLLIN, 0};
        const int ready = ::poll(&returned, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            forget();
            return PlatformResult::interrupted;
        }
        if (ready > 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(returned_fd, &count, sizeof count);
        }
    }
}

} // namespace sotto::platform
