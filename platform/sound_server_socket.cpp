/*
 * Works out which local sockets a PulseAudio or PipeWire server would listen on, and tests them by
 * connecting. sound_server_sockets reads the environment while pulse_server_sockets takes a given
 * list; both leave the parsing of PulseAudio addresses to add_pulse_servers. Such paths go to
 * sound_server_present, which tries them in order and stops at the first that answers; each test
 * connection is closed at once.
 */
#include "platform/sound_server_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace sotto::platform {

namespace {

std::string environment(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The entries of a list separated by white space. (A string stream would do, but would
// bring the C++ library's locale machinery into the player, a quarter of its size.)
std::vector<std::string> words(std::string_view list) {
    std::vector<std::string> found;
    constexpr std::string_view blanks = " \t\n\r\f\v";
    for (std::size_t at = list.find_first_not_of(blanks); at != std::string_view::npos;) {
        // The last word has no blank after it: end is then npos, which takes the rest of the list
        // and also ends the loop.
        const std::size_t end = list.find_first_of(blanks, at);
        found.emplace_back(list.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? end : list.find_first_not_of(blanks, end);
    }
    return found;
}

// The unix-socket entries of a PULSE_SERVER list ("unix:/path", "/path"); network
// entries are not ours to probe.
void add_pulse_servers(const std::string &list, std::vector<std::string> &sockets) {
    for (std::string entry : words(list)) {
        // "{id}unix:/run/p" loses its prefix here and is listed below as "/run/p"; without a
        // closing brace the entry becomes empty and matches neither form.
        if (entry.rfind('{', 0) == 0) {
            const std::size_t end = entry.find('}'); // "{machine-id}address"
            entry = end == std::string::npos ? "" : entry.substr(end + 1);
        }
        if (entry.rfind("unix:", 0) == 0) {
            sockets.push_back(entry.substr(5));
        } else if (entry.rfind('/', 0) == 0) {
            sockets.push_back(entry);
        }
    }
}

bool listening(const std::string &path) {
    sockaddr_un address{};
    // The path must leave room for its terminating zero, which the copy below includes. A longer
    // one is refused, since a shortened path would name another socket.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(fd);
    // A full queue of connections answers EAGAIN on a non-blocking connect.
    return result == 0 || error == EAGAIN || error == EINPROGRESS;
}

} // namespace

std::vector<std::string> pulse_server_sockets(const std::string &server_list) {
    std::vector<std::string> sockets;
    add_pulse_servers(server_list, sockets);
    return sockets;
}

std::vector<std::string> sound_server_sockets() {
    std::vector<std::string> sockets;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    const std::string pulse_list = environment("PULSE_SERVER");
    // A PULSE_SERVER that is set wins even when it holds only network entries: no PulseAudio
    // socket is listed then, and the runtime folders are not tried for one.
    if (!pulse_list.empty()) {
        add_pulse_servers(pulse_list, sockets);
    } else if (const std::string pulse_runtime = environment("PULSE_RUNTIME_PATH"); !pulse_runtime.empty()) {
        sockets.push_back(pulse_runtime + "/native");
    } else if (!runtime.empty()) {
        sockets.push_back(runtime + "/pulse/native");
    }
    std::string remote = environment("PIPEWIRE_REMOTE");
    if (remote.empty()) {
        remote = "pipewire-0";
    }
    // An absolute path needs no folder; a bare name does, and without one no PipeWire socket is
    // listed.
    if (remote.rfind('/', 0) == 0) {
        sockets.push_back(remote);
    } else {
        const std::string pipewire_runtime = environment("PIPEWIRE_RUNTIME_DIR");
        const std::string folder = !pipewire_runtime.empty() ? pipewire_runtime : runtime;
        if (!folder.empty()) {
            sockets.push_back(folder + "/" + remote);
        }
    }
    return sockets;
}

bool sound_server_present(const std::vector<std::string> &sockets) {
    for (const std::string &path : sockets) {
        if (listening(path)) {
            return true;
        }
    }
    return false;
}

} // namespace sotto::platform
