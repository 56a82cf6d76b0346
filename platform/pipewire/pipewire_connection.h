// One connection to a PipeWire server: a thread loop of libpipewire's own (started with
// the process's signals blocked), a context and the core. Every call into libpipewire
// from another thread holds the loop's lock (PipewireLock).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pipewire/pipewire_library.h"
#include "platform/platform_result.h"

namespace sotto::platform {

class PipewireConnection {
public:
    // Connects to `address` (empty: the library's own choice of server) as
    // `application_name`. no_driver when no server is there; already_allocated when its
    // socket is there but the server takes no connection now.
    static PlatformResult open(SharedPipewireLibrary library, const std::string &address,
                               const std::string &application_name, std::unique_ptr<PipewireConnection> &connection);
    ~PipewireConnection();
    PipewireConnection(const PipewireConnection &) = delete;
    PipewireConnection &operator=(const PipewireConnection &) = delete;

    const PipewireLibrary &library() const { return *library_; }
    pw_thread_loop *loop() const { return loop_; }
    pw_core *core() const { return core_; }
    const std::string &application_name() const { return application_name_; }

    // Whether the server has a node called `node_name`; asks the server's registry and
    // waits for its answer. Call with the loop locked.
    bool has_node(const std::string &node_name);
    // Waits until the server has answered everything sent before: 0, or the connection's
    // error, or -ETIMEDOUT after `timeout_ms`. Call with the loop locked.
    int round_trip(int64_t timeout_ms);

private:
    PipewireConnection(SharedPipewireLibrary library, std::string application_name)
        : library_(std::move(library)), application_name_(std::move(application_name)) {}

    SharedPipewireLibrary library_;
    std::string application_name_;
    pw_thread_loop *loop_ = nullptr;
    pw_context *context_ = nullptr;
    pw_core *core_ = nullptr;
};

// Holds the loop's lock for a scope.
class PipewireLock {
public:
    explicit PipewireLock(const PipewireConnection &connection) : connection_(connection) {
        connection_.library().pw_thread_loop_lock(connection_.loop());
    }
    ~PipewireLock() { connection_.library().pw_thread_loop_unlock(connection_.loop()); }
    PipewireLock(const PipewireLock &) = delete;
    PipewireLock &operator=(const PipewireLock &) = delete;

private:
    const PipewireConnection &connection_;
};

} // namespace sotto::platform
