/*
 * Connects a libpulse context and turns its asynchronous answers into calls that block for a
 * limited time. Callbacks on the loop's thread note what happened and wake the caller through an
 * eventfd; the caller then tests its condition again under the loop's lock. Errors become platform
 * results in one function, which checks for the server's socket to tell a busy server from an
 * absent one.
 */
#include "platform/pulse/pulse_connection.h"

#include <sys/eventfd.h>

#include "platform/async_signals_blocked.h"
#include "platform/sound_server_socket.h"

namespace sotto::platform {

namespace {

// How long a server may take to answer a connection or a request before it counts as
// busy: one whose queue of connections is full, or that has stopped, never answers.
constexpr auto ANSWER_LIMIT = std::chrono::milliseconds(500);

// Failure counts as settled too, so that a refused connection ends the wait at once; connect()
// must then test for READY itself.
bool context_settled(pa_context_state_t state) {
    return state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

// A refused connection is a busy server when its socket is there: a full queue of
// waiting connections refuses as well as no server at all. The sockets are those of
// `address`, or the ones the environment names.
PlatformResult error_result(int error, const std::string &address) {
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_TIMEOUT:
        return sound_server_present(address.empty() ? sound_server_sockets() : pulse_server_sockets(address))
                   ? PlatformResult::already_allocated
                   : PlatformResult::no_driver;
    case PA_ERR_INVALIDSERVER: return PlatformResult::no_driver;
    case PA_ERR_BUSY:
    case PA_ERR_TOOLARGE: return PlatformResult::already_allocated;
    case PA_ERR_NOENTITY: return PlatformResult::bad_device;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID: return PlatformResult::bad_format;
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED: return PlatformResult::device_lost;
    default: return PlatformResult::failed;
    }
}

} // namespace

PlatformResult PulseConnection::connect(SharedPulseLibrary pulse, const std::string &address,
                                        const std::string &application_name,
                                        std::unique_ptr<PulseConnection> &connection) {
    // Non-blocking, so that neither signal() nor the read that clears it can stall a thread.
    const int woken_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (woken_fd < 0) {
        return PlatformResult::failed;
    }
    pa_threaded_mainloop *loop = pulse->pa_threaded_mainloop_new();
    if (loop == nullptr) {
        ::close(woken_fd);
        return PlatformResult::no_memory;
    }
    std::unique_ptr<PulseConnection> made;
    try {
        // From here the object owns the loop and the descriptor, and a later failure just returns;
        // if this throws, both are still freed by hand. `pulse` is copied because it is used
        // below.
        made.reset(new PulseConnection(pulse, loop, address, woken_fd));
    } catch (...) {
        pulse->pa_threaded_mainloop_free(loop);
        ::close(woken_fd);
        return PlatformResult::no_memory;
    }
    pa_proplist *properties = pulse->pa_proplist_new();
    if (properties == nullptr) {
        return PlatformResult::no_memory;
    }
    pulse->pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, application_name.c_str());
    made->context_ = pulse->pa_context_new_with_proplist(pulse->pa_threaded_mainloop_get_api(loop),
                                                         application_name.c_str(), properties);
    pulse->pa_proplist_free(properties);
    if (made->context_ == nullptr) {
        return PlatformResult::no_memory;
    }
    // Moving `made` to the caller later leaves the object where it is, so this raw pointer stays
    // good.
    pulse->pa_context_set_state_callback(
        made->context_, [](pa_context *, void *self) { static_cast<PulseConnection *>(self)->signal(); }, made.get());
    {
        // A thread inherits the signal mask of the one that starts it, so the block need only
        // cover this call.
        const AsyncSignalsBlocked quiet;
        if (pulse->pa_threaded_mainloop_start(loop) < 0) {
            return PlatformResult::failed;
        }
    }
    // Tells the destructor that there is a thread to stop; it stays false when the start failed.
    made->running_ = true;
    PlatformResult result = PlatformResult::ok;
    {
        // The lock must be released before `made` can be destroyed on failure: stopping the loop
        // waits for its thread, which needs the lock to finish.
        const PulseLock lock(*made);
        if (pulse->pa_context_connect(made->context_, address.empty() ? nullptr : address.c_str(),
                                      PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            result = made->last_error();
        } else {
            pa_context *context = made->context_;
            result = made->wait_until([&] { return context_settled(pulse->pa_context_get_state(context)); },
                                      std::chrono::steady_clock::now() + ANSWER_LIMIT);
            if (result == PlatformResult::timed_out) {
                result = made->busy_or_gone();
            } else if (result == PlatformResult::ok && pulse->pa_context_get_state(context) != PA_CONTEXT_READY) {
                result = made->last_error();
            }
        }
    }
    if (result == PlatformResult::ok) {
        connection = std::move(made);
    }
    return result;
}

PlatformResult PulseConnection::find_sink(const std::string &name) const {
    struct Search {
        const PulseConnection *connection;
        bool found = false;
        bool ended = false;
    } search{this};
    const PulseLock lock(*this);
    pa_operation *lookup = pulse_->pa_context_get_sink_info_by_name(
        context_, name.c_str(),
        [](pa_context *, const pa_sink_info *sink, int end, void *data) {
            auto *search = static_cast<Search *>(data);
            // The sink comes in one call and the end of the list in another, so a later call must
            // not clear `found`.
            search->found = search->found || (end == 0 && sink != nullptr);
            search->ended = end != 0;
            search->connection->signal();
        },
        &search);
    if (lookup == nullptr) {
        return last_error();
    }
    PlatformResult answered =
        wait_until([&] { return search.ended || pulse_->pa_operation_get_state(lookup) != PA_OPERATION_RUNNING; },
                   std::chrono::steady_clock::now() + ANSWER_LIMIT);
    // The callback writes to `search` on this stack. After a timeout or a signal the lookup may
    // still be running, so it is cancelled, under the lock, before the function returns.
    pulse_->pa_operation_cancel(lookup);
    pulse_->pa_operation_unref(lookup);
    if (answered == PlatformResult::timed_out) {
        return busy_or_gone();
    }
    if (answered != PlatformResult::ok) {
        return answered;
    }
    return search.found ? PlatformResult::ok : PlatformResult::bad_device;
}

PlatformResult PulseConnection::last_error() const {
    return error_result(pulse_->pa_context_errno(context_), address_);
}

// A wait that ran out leaves no error in the context, so the timeout code is passed in directly.
PlatformResult PulseConnection::busy_or_gone() const { return error_result(PA_ERR_TIMEOUT, address_); }

PulseConnection::~PulseConnection() {
    if (running_) {
        // Comes first: once the thread has ended no callback runs, and the context can be taken
        // down without the lock.
        pulse_->pa_threaded_mainloop_stop(loop_);
    }
    if (context_ != nullptr) {
        // Disconnecting changes the state, which would otherwise call back into this
        // half-destroyed object.
        pulse_->pa_context_set_state_callback(context_, nullptr, nullptr);
        pulse_->pa_context_disconnect(context_);
        pulse_->pa_context_unref(context_);
    }
    // The context uses the loop's API, so the loop goes after it.
    pulse_->pa_threaded_mainloop_free(loop_);
    ::close(woken_fd_);
}

} // namespace sotto::platform
