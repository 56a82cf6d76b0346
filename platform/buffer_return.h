// How a sound device's own thread tells the caller's thread that buffers came back: an
// eventfd the thread signals, and the caller's wait on it, which a signal handler
// running on the caller's thread cuts short.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/platform_result.h"
#include "platform/wave_header.h"

namespace sotto::platform {

class BufferReturn {
public:
    BufferReturn() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~BufferReturn() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    BufferReturn(const BufferReturn &) = delete;
    BufferReturn &operator=(const BufferReturn &) = delete;

    bool valid() const { return fd_ >= 0; }

    void signal() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
    }

    // Waits until `check` gives a result (it returns std::nullopt to go on waiting, and
    // is called again after every signal), `timeout_ms` pass (timed_out) or a signal
    // handler runs on this thread (interrupted); `give_up` runs before either of the last
    // two is returned. A signal sent after `check` still ends the poll that follows it.
    template <typename Check, typename GiveUp>
    PlatformResult wait(uint32_t timeout_ms, Check check, GiveUp give_up) const {
        using clock = std::chrono::steady_clock;
        const clock::time_point deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (const std::optional<PlatformResult> result = check()) {
                return *result;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
            if (left.count() <= 0) {
                give_up();
                return PlatformResult::timed_out;
            }
            pollfd returned{fd_, POLLIN, 0};
            const int ready = ::poll(&returned, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) {
                give_up();
                return PlatformResult::interrupted;
            }
            if (ready > 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
            }
        }
    }

    // A device's wait for `header`: done (ok) or the device broken (device_lost), both
    // read under `mutex` (a std::mutex, or any lock with lock() and unlock(), such as a
    // library's main-loop lock); `awaited` names the header meanwhile, for the thread to
    // know whom to wake.
    template <typename Mutex>
    PlatformResult wait_for(const WaveHeader &header, uint32_t timeout_ms, Mutex &mutex, const bool &broken,
                            const WaveHeader *&awaited) const {
        return wait(
            timeout_ms,
            [&]() -> std::optional<PlatformResult> {
                std::lock_guard lock(mutex);
                if (broken || header.has(HEADER_DONE)) {
                    awaited = nullptr;
                    return broken ? PlatformResult::device_lost : PlatformResult::ok;
                }
                awaited = &header;
                return std::nullopt;
            },
            [&] {
                std::lock_guard lock(mutex);
                awaited = nullptr;
            });
    }

private:
    int fd_;
};

} // namespace sotto::platform
