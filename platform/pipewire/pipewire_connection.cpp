/*
 * Connects to a PipeWire server and waits for its answers. open builds the loop, the context and
 * the core in that order, then uses round_trip to prove that the server really took the
 * connection; has_node uses the same round trip to know when the registry listing is complete. The
 * callbacks run on the loop's thread and write into structs on the waiting caller's stack, so each
 * listener is removed before its function returns.
 */
#include "platform/pipewire/pipewire_connection.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/async_signals_blocked.h"
#include "platform/sound_server_socket.h"

namespace sotto::platform {

namespace {

// How long the server may take to answer: to a new connection, and with its nodes.
constexpr int64_t CONNECT_ANSWER_MS = 500;
constexpr int64_t REGISTRY_ANSWER_MS = 2000;

// Takes a positive errno value. An unanswered connection arrives as ETIMEDOUT, which matches
// neither special case, so the presence of a socket decides between already_allocated and
// no_driver.
PlatformResult connect_error(int error) {
    if (error == ENOMEM) {
        return PlatformResult::no_memory;
    }
    // A connection the server has not answered yet: busy, if it is there.
    // A server whose queue of waiting connections is full refuses like one that is not
    // there: only its socket tells them apart.
    return error == EAGAIN || sound_server_present(sound_server_sockets()) ? PlatformResult::already_allocated
                                                                           : PlatformResult::no_driver;
}

struct NodeLookup {
    const std::string *name;
    bool found = false;
};

void on_global(void *data, uint32_t, uint32_t, const char *type, uint32_t, const spa_dict *props) {
    auto *lookup = static_cast<NodeLookup *>(data);
    if (props == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) {
        return;
    }
    const char *name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
    // Called once per object, so a match must survive the later objects that have other names. The
    // null check comes first because a std::string must not be compared with a null pointer.
    lookup->found = lookup->found || (name != nullptr && *lookup->name == name);
}

struct Answer {
    const PipewireLibrary *library;
    pw_thread_loop *loop;
    int sequence = 0;
    bool answered = false;
    int error = 0;
};

void on_done(void *data, uint32_t id, int sequence) {
    auto *answer = static_cast<Answer *>(data);
    // Only the reply to this round trip's own sync counts; a done event for another sequence is
    // ignored.
    if (id == PW_ID_CORE && sequence == answer->sequence) {
        answer->answered = true;
        answer->library->pw_thread_loop_signal(answer->loop, false);
    }
}

void on_error(void *data, uint32_t id, int, int result, const char *) {
    auto *answer = static_cast<Answer *>(data);
    if (id == PW_ID_CORE) {
        // The waiter reads 0 as no error, so a result that is not negative is replaced to keep the
        // failure visible.
        answer->error = result < 0 ? result : -EPIPE;
        answer->library->pw_thread_loop_signal(answer->loop, false);
    }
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
        // Released before `made` is destroyed on the early returns below: the destructor stops the
        // loop, which joins its thread and would deadlock if this thread still held the lock.
        const PipewireLock lock(*made);
        pw_properties *properties =
            address.empty() ? nullptr : pw.pw_properties_new(PW_KEY_REMOTE_NAME, address.c_str(), nullptr);
        // The call takes ownership of the properties, so they are not freed here, even on failure.
        made->core_ = pw.pw_context_connect(made->context_, properties, 0);
        if (made->core_ == nullptr) {
            return connect_error(errno);
        }
        // A server whose queue of connections is full leaves the connection pending; the
        // first answer shows whether it took it.
        if (const int error = made->round_trip(CONNECT_ANSWER_MS); error != 0) {
            return connect_error(-error);
        }
    }
    connection = std::move(made);
    return PlatformResult::ok;
}

// Also cleans up after an open that failed midway, hence the null checks. The core is disconnected
// under the lock while the loop's thread may still run; the thread is then stopped without the
// lock. Only after that is the context destroyed, and the loop it was created on goes last.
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
    NodeLookup lookup{&node_name};
    static const pw_registry_events on_registry = [] {
        pw_registry_events events{};
        events.version = PW_VERSION_REGISTRY_EVENTS;
        events.global = on_global;
        return events;
    }();
    pw_registry *registry = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    if (registry == nullptr) {
        return false;
    }
    spa_hook registry_listener{};
    pw_registry_add_listener(registry, &registry_listener, &on_registry, &lookup);
    // The server lists every object it has before it answers.
    const bool answered = round_trip(REGISTRY_ANSWER_MS) == 0;
    spa_hook_remove(&registry_listener);
    library_->pw_proxy_destroy(reinterpret_cast<pw_proxy *>(registry));
    // A listing that failed or timed out counts as no node, even if the name had already been
    // seen.
    return answered && lookup.found;
}

int PipewireConnection::round_trip(int64_t timeout_ms) {
    static const pw_core_events on_core = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.done = on_done;
        events.error = on_error;
        return events;
    }();
    Answer answer{library_.get(), loop_};
    spa_hook core_listener{};
    pw_core_add_listener(core_, &core_listener, &on_core, &answer);
    // The sequence is stored after the request is sent, but the caller's lock keeps on_done from
    // running until the wait below releases it, so the answer cannot be missed.
    answer.sequence = pw_core_sync(core_, PW_ID_CORE, 0);
    timespec deadline{};
    // The deadline is an absolute time, so a wake-up for some other signal goes round the loop
    // again without extending the total wait.
    library_->pw_thread_loop_get_time(loop_, &deadline, timeout_ms * SPA_NSEC_PER_MSEC);
    while (!answer.answered && answer.error == 0 && library_->pw_thread_loop_timed_wait_full(loop_, &deadline) == 0) {}
    spa_hook_remove(&core_listener);
    // An error takes precedence over an answer that arrived as well.
    return answer.error != 0 ? answer.error : answer.answered ? 0 : -ETIMEDOUT;
}

} // namespace sotto::platform
