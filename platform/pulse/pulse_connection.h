// One connection to a PulseAudio server: a libpulse main loop running on a thread of
// its own (which never receives the process's stop signals) and a context connected on
// it. Everything that touches the context or its streams holds the loop's lock.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform_result.h"
#include "platform/pulse/pulse_library.h"

namespace sotto::platform {

class PulseConnection {
public:
    // Connects to `address` (empty: libpulse's own choice) as `application_name`,
    // never starting a server. no_driver when no server is there, already_allocated
    // when one is there but refuses for now (its queue of connections is full).
    static PlatformResult connect(SharedPulseLibrary pulse, const std::string &address,
                                  const std::string &application_name, std::unique_ptr<PulseConnection> &connection);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    const PulseLibrary &pulse() const { return *pulse_; }
    pa_context *context() const { return context_; }

    void lock() const { pulse_->pa_threaded_mainloop_lock(loop_); }
    void unlock() const { pulse_->pa_threaded_mainloop_unlock(loop_); }
    // Called by the callbacks (on the loop's thread) whenever something a waiter may be
    // waiting for has happened.
    void signal() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(woken_fd_, &one, sizeof one);
    }
    // With the lock held: waits, the lock released meanwhile, until `settled()` holds
    // (ok), `deadline` passes (timed_out) or a signal handler runs on the calling thread
    // (interrupted). A server that stops answering, or a stop signal, so never holds up
    // the caller for longer than it allows.
    template <typename Settled>
    PlatformResult wait_until(Settled settled, std::chrono::steady_clock::time_point deadline) const;

    // ok when the server has a sink called `name`, bad_device when it has none. (Some
    // servers take a stream for a sink they lack and play it on another.)
    PlatformResult find_sink(const std::string &name) const;

    // The result a failed request of the context stands for.
    PlatformResult last_error() const;
    // What a server that did not answer in time stands for: busy while its socket is
    // there, else gone.
    PlatformResult busy_or_gone() const;

private:
    PulseConnection(SharedPulseLibrary pulse, pa_threaded_mainloop *loop, std::string address, int woken_fd)
        : pulse_(std::move(pulse)), loop_(loop), address_(std::move(address)), woken_fd_(woken_fd) {}

    SharedPulseLibrary pulse_;
    pa_threaded_mainloop *loop_;
    std::string address_;
    int woken_fd_; // an eventfd that signal() sets
    pa_context *context_ = nullptr;
    bool running_ = false;
};

// Holds a connection's loop lock for a scope.
class PulseLock {
public:
    explicit PulseLock(const PulseConnection &connection) : connection_(connection) { connection_.lock(); }
    ~PulseLock() { connection_.unlock(); }
    PulseLock(const PulseLock &) = delete;
    PulseLock &operator=(const PulseLock &) = delete;

private:
    const PulseConnection &connection_;
};

template <typename Settled>
PlatformResult PulseConnection::wait_until(Settled settled, std::chrono::steady_clock::time_point deadline) const {
    for (;;) {
        if (settled()) {
            return PlatformResult::ok;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return PlatformResult::timed_out;
        }
        // A signal() after the check above leaves the eventfd set: the poll returns at once.
        pollfd woken{woken_fd_, POLLIN, 0};
        unlock();
        const int ready = ::poll(&woken, 1, static_cast<int>(left));
        const bool cut_short = ready < 0 && errno == EINTR;
        lock();
        if (cut_short) {
            return PlatformResult::interrupted;
        }
        if (ready > 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(woken_fd_, &count, sizeof count);
        }
    }
}

} // namespace sotto::platform
