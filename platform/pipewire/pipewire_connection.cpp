#include "platform/pipewire/pipewire_connection.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/async_signals_blocked.h"
#include "platform/sound_server_socket.h"

namespace sotto::platform {

namespace {

// How long the server may take to list its nodes.
constexpr int REGISTRY_ANSWER_SECONDS = 2;

PlatformResult connect_error(int error) {
    if (error == ENOMEM) {
        return PlatformResult::no_memory;
    }
    // A server whose queue of waiting connections is full refuses like one that is not
    // there: only its socket tells them apart.
    return error == EAGAIN || sound_server_present(sound_server_sockets()) ? PlatformResult::already_allocated
                                                                           : PlatformResult::no_driver;
}

struct NodeLookup {
    const PipewireLibrary *library;
    pw_thread_loop *loop;
    const std::string *name;
    int sequence = 0;
    bool found = false;
    bool answered = false;
};

void on_global(void *data, uint32_t, uint32_t, const char *type, uint32_t, const spa_dict *props) {
    auto *lookup = static_cast<NodeLookup *>(data);
    if (props == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) {
        return;
    }
    const char *name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
    lookup->found = lookup->found || (name != nullptr && *lookup->name == name);
}

void on_done(void *data, uint32_t id, int sequence) {
    auto *lookup = static_cast<NodeLookup *>(data);
    if (id == PW_ID_CORE && sequence == lookup->sequence) {
        lookup->answered = true;
        lookup->library->pw_thread_loop_signal(lookup->loop, false);
    }
}

void on_error(void *data, uint32_t id, int, int, const char *) {
    auto *lookup = static_cast<NodeLookup *>(data);
    if (id == PW_ID_CORE) {
        lookup->answered = true;
        lookup->library->pw_thread_loop_signal(lookup->loop, false);
    }
}

pw_registry_events registry_events() {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = on_global;
    return events;
}

pw_core_events core_events() {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.done = on_done;
    events.error = on_error;
    return events;
}

} // namespace

PlatformResult PipewireConnection::open(SharedPipewireLibrary library, const std::string &address,
                                        const std::string &application_name,
                                        std::unique_ptr<PipewireConnection> &connection) {
    // libpipewire's threads (its loop, and the data thread that plays) start in here.
    const AsyncSignalsBlocked blocked;
    std::unique_ptr<PipewireConnection> made(new (std::nothrow)
                                                 PipewireConnection(std::move(library), application_name));
    if (made == nullptr) {
        return PlatformResult::no_memory;
    }
    const PipewireLibrary &pw = made->library();
    made->loop_ = pw.pw_thread_loop_new("sotto-pipewire", nullptr);
    if (made->loop_ == nullptr) {
        return PlatformResult::no_memory;
    }
    made->context_ =
        pw.pw_context_new(pw.pw_thread_loop_get_loop(made->loop_),
                          pw.pw_properties_new(PW_KEY_APP_NAME, made->application_name_.c_str(), nullptr), 0);
    if (made->context_ == nullptr || pw.pw_thread_loop_start(made->loop_) < 0) {
        return PlatformResult::failed;
    }
    {
        const PipewireLock lock(*made);
        pw_properties *properties =
            address.empty() ? nullptr : pw.pw_properties_new(PW_KEY_REMOTE_NAME, address.c_str(), nullptr);
        made->core_ = pw.pw_context_connect(made->context_, properties, 0);
        if (made->core_ == nullptr) {
            return connect_error(errno);
        }
    }
    connection = std::move(made);
    return PlatformResult::ok;
}

PipewireConnection::~PipewireConnection() {
    const PipewireLibrary &pw = *library_;
    if (core_ != nullptr) {
        const PipewireLock lock(*this);
        pw.pw_core_disconnect(core_);
    }
    if (loop_ != nullptr) {
        pw.pw_thread_loop_stop(loop_);
    }
    if (context_ != nullptr) {
        pw.pw_context_destroy(context_);
    }
    if (loop_ != nullptr) {
        pw.pw_thread_loop_destroy(loop_);
    }
}

bool PipewireConnection::has_node(const std::string &node_name) {
    NodeLookup lookup{library_.get(), loop_, &node_name};
    const pw_registry_events on_registry = registry_events();
    const pw_core_events on_core = core_events();
    pw_registry *registry = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    if (registry == nullptr) {
        return false;
    }
    spa_hook registry_listener{};
    spa_hook core_listener{};
    pw_registry_add_listener(registry, &registry_listener, &on_registry, &lookup);
    pw_core_add_listener(core_, &core_listener, &on_core, &lookup);
    // The server lists every object it has before it answers the sync.
    lookup.sequence = pw_core_sync(core_, PW_ID_CORE, 0);
    while (!lookup.answered && library_->pw_thread_loop_timed_wait(loop_, REGISTRY_ANSWER_SECONDS) == 0) {}
    spa_hook_remove(&core_listener);
    spa_hook_remove(&registry_listener);
    library_->pw_proxy_destroy(reinterpret_cast<pw_proxy *>(registry));
    return lookup.found;
}

} // namespace sotto::platform
