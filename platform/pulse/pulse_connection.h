// One connection to a PulseAudio server: a libpulse main loop running on a thread of
// its own (which never receives the process's stop signals) and a context connected on
// it. Everything that touches the context or its streams holds the loop's lock.
#pragma once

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
    // With the lock held: sleeps until a callback calls signal().
    void wait() const { pulse_->pa_threaded_mainloop_wait(loop_); }
    void signal() const { pulse_->pa_threaded_mainloop_signal(loop_, 0); }

    // ok when the server has a sink called `name`, bad_device when it has none. (Some
    // servers take a stream for a sink they lack and play it on another.)
    PlatformResult find_sink(const std::string &name) const;

    // The result a failed request of the context stands for.
    PlatformResult last_error() const;

private:
    PulseConnection(SharedPulseLibrary pulse, pa_threaded_mainloop *loop, std::string address)
        : pulse_(std::move(pulse)), loop_(loop), address_(std::move(address)) {}

    SharedPulseLibrary pulse_;
    pa_threaded_mainloop *loop_;
    std::string address_;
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

} // namespace sotto::platform
