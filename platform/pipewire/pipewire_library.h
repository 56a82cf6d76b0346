// libpipewire, opened the first time a native PipeWire stream is wanted, as libasound
// is: a machine without it still plays through ALSA. The backend calls libpipewire only
// through this table; SPA's helpers (the format builder) are inline in its headers.
#pragma once

#include <pipewire/pipewire.h>

#include <memory>

namespace sotto::platform {

inline constexpr char PIPEWIRE_LIBRARY_NAME[] = "libpipewire-0.3.so.0";

// Every libpipewire function the backend calls.
#define SOTTO_PIPEWIRE_FUNCTIONS(X)   \
    X(pw_init)                        \
    X(pw_log_set_level)               \
    X(pw_properties_new)              \
    X(pw_properties_set)              \
    X(pw_thread_loop_new)             \
    X(pw_thread_loop_destroy)         \
    X(pw_thread_loop_start)           \
    X(pw_thread_loop_stop)            \
    X(pw_thread_loop_lock)            \
    X(pw_thread_loop_unlock)          \
    X(pw_thread_loop_signal)          \
    X(pw_thread_loop_wait)            \
    X(pw_thread_loop_timed_wait_full) \
    X(pw_thread_loop_get_time)        \
    X(pw_thread_loop_get_loop)        \
    X(pw_context_new)                 \
    X(pw_context_destroy)             \
    X(pw_context_connect)             \
    X(pw_core_disconnect)             \
    X(pw_proxy_destroy)               \
    X(pw_stream_new)                  \
    X(pw_stream_destroy)              \
    X(pw_stream_add_listener)         \
    X(pw_stream_connect)              \
    X(pw_stream_disconnect)           \
    X(pw_stream_dequeue_buffer)       \
    X(pw_stream_queue_buffer)         \
    X(pw_stream_update_properties)    \
    X(pw_stream_set_active)           \
    X(pw_stream_get_time_n)

class PipewireLibrary {
public:
    // The library, initialised and with its log silenced, or nullptr when it cannot be
    // opened or lacks one of the functions. Loaded once per process: libpipewire keeps
    // global state and is never unloaded.
    static std::shared_ptr<const PipewireLibrary> shared(const char *file_name = PIPEWIRE_LIBRARY_NAME) noexcept;

    PipewireLibrary(const PipewireLibrary &) = delete;
    PipewireLibrary &operator=(const PipewireLibrary &) = delete;

#define SOTTO_PIPEWIRE_POINTER(name) decltype(&::name) name = nullptr;
    SOTTO_PIPEWIRE_FUNCTIONS(SOTTO_PIPEWIRE_POINTER)
#undef SOTTO_PIPEWIRE_POINTER

private:
    PipewireLibrary() = default;
    static std::shared_ptr<const PipewireLibrary> load(const char *file_name) noexcept;
    bool resolve_all(void *handle);
};

using SharedPipewireLibrary = std::shared_ptr<const PipewireLibrary>;

} // namespace sotto::platform
