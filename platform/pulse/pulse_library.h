// libpulse, opened the first time a stream is played on a PulseAudio server (or a
// server that speaks its protocol) rather than when the program starts: a machine
// without it still plays through ALSA. The backend calls libpulse only through this
// table.
#pragma once

#include <pulse/pulseaudio.h>

#include <memory>

namespace sotto::platform {

inline constexpr char PULSE_LIBRARY_NAME[] = "libpulse.so.0";

// Every libpulse function the backend calls.
#define SOTTO_PULSE_FUNCTIONS(X)             \
    X(pa_threaded_mainloop_new)              \
    X(pa_threaded_mainloop_free)             \
    X(pa_threaded_mainloop_start)            \
    X(pa_threaded_mainloop_stop)             \
    X(pa_threaded_mainloop_lock)             \
    X(pa_threaded_mainloop_unlock)           \
    X(pa_threaded_mainloop_wait)             \
    X(pa_threaded_mainloop_signal)           \
    X(pa_threaded_mainloop_get_api)          \
    X(pa_proplist_new)                       \
    X(pa_proplist_free)                      \
    X(pa_proplist_sets)                      \
    X(pa_context_new_with_proplist)          \
    X(pa_context_unref)                      \
    X(pa_context_connect)                    \
    X(pa_context_disconnect)                 \
    X(pa_context_get_state)                  \
    X(pa_context_errno)                      \
    X(pa_context_set_state_callback)         \
    X(pa_context_get_sink_info_by_name)      \
    X(pa_stream_new_with_proplist)           \
    X(pa_stream_unref)                       \
    X(pa_stream_connect_playback)            \
    X(pa_stream_disconnect)                  \
    X(pa_stream_get_state)                   \
    X(pa_stream_set_state_callback)          \
    X(pa_stream_set_write_callback)          \
    X(pa_stream_set_underflow_callback)      \
    X(pa_stream_set_latency_update_callback) \
    X(pa_stream_write)                       \
    X(pa_stream_writable_size)               \
    X(pa_stream_drain)                       \
    X(pa_stream_flush)                       \
    X(pa_stream_cork)                        \
    X(pa_stream_update_timing_info)          \
    X(pa_stream_get_timing_info)             \
    X(pa_stream_get_time)                    \
    X(pa_stream_set_name)                    \
    X(pa_operation_unref)                    \
    X(pa_operation_cancel)                   \
    X(pa_operation_get_state)

class PulseLibrary {
public:
    // The library in `file_name` with all of its functions found, or nullptr.
    static std::shared_ptr<const PulseLibrary> load(const char *file_name = PULSE_LIBRARY_NAME) noexcept;

    ~PulseLibrary();
    PulseLibrary(const PulseLibrary &) = delete;
    PulseLibrary &operator=(const PulseLibrary &) = delete;

#define SOTTO_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    SOTTO_PULSE_FUNCTIONS(SOTTO_PULSE_POINTER)
#undef SOTTO_PULSE_POINTER

    // Drops an operation the backend does not follow; a null one is fine.
    void forget(pa_operation *operation) const {
        if (operation != nullptr) {
            pa_operation_unref(operation);
        }
    }

private:
    PulseLibrary() = default;
    bool resolve_all();

    void *handle_ = nullptr;
};

using SharedPulseLibrary = std::shared_ptr<const PulseLibrary>;

// The library, loaded at the first call and kept for the program's life; nullptr when
// it cannot be loaded (then never tried again).
SharedPulseLibrary pulse_library();

} // namespace sotto::platform
