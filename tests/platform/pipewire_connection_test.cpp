// Opening a PipeWire stream without a working server: no socket and a socket nothing
// listens on mean no server (exit at once); a server whose queue of connections is full
// is busy (asked again). Real servers are played on by tests/sound_servers.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pipewire/pipewire_wave_device.h"

namespace sotto::platform {
namespace {

// Sets an environment variable for a scope, and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const char *value) : name_(name) {
        if (const char *old = std::getenv(name)) {
            old_ = old;
        }
        value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { old_ ? setenv(name_.c_str(), old_->c_str(), 1) : unsetenv(name_.c_str()); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

enum class Socket { none, unbound_file, full_queue };

struct Case {
    const char *what;
    Socket socket;
    PlatformResult expected;
};

int unix_socket(const std::string &path, sockaddr_un &address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

class PipewireConnectionTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        runtime_ = std::filesystem::temp_directory_path() / ("sotto-pw-" + std::to_string(getpid()));
        std::filesystem::create_directories(runtime_);
        // A runtime folder is the user's alone; libpipewire looks for no socket in another.
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        variables_.emplace_back("XDG_RUNTIME_DIR", runtime_.c_str());
        variables_.emplace_back("PIPEWIRE_RUNTIME_DIR", runtime_.c_str());
        variables_.emplace_back("PIPEWIRE_REMOTE", nullptr);
        variables_.emplace_back("PULSE_SERVER", (runtime_ / "no-pulse").c_str());
    }

    void TearDown() override {
        for (int fd : fds_) {
            ::close(fd);
        }
        variables_.clear();
        std::filesystem::remove_all(runtime_);
    }

    // The server's socket as the case has it.
    void make_socket(Socket kind) {
        if (kind == Socket::none) {
            return;
        }
        sockaddr_un address;
        const int server = unix_socket((runtime_ / "pipewire-0").string(), address);
        fds_.push_back(server);
        ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        if (kind == Socket::unbound_file) {
            return; // bound, never listening: connections are refused
        }
        ASSERT_EQ(::listen(server, 0), 0);
        // Clients that are never accepted, until the queue takes no more.
        for (int i = 0; i < 16; ++i) {
            sockaddr_un to;
            const int client = unix_socket((runtime_ / "pipewire-0").string(), to);
            fds_.push_back(client);
            if (::connect(client, reinterpret_cast<const sockaddr *>(&to), sizeof to) < 0 && errno == EAGAIN) {
                return;
            }
        }
        FAIL() << "the queue of connections never filled";
    }

    std::filesystem::path runtime_;
    std::list<ScopedVariable> variables_; // never moved: each puts its variable back once
    std::vector<int> fds_;
};

TEST_P(PipewireConnectionTest, TellsABusyServerFromNone) {
    const Case &c = GetParam();
    make_socket(c.socket);
    ServerRoute route;
    route.server = ServerRoute::Server::pipewire;
    std::unique_ptr<WaveDevice> device;
    const PlatformResult result =
        open_pipewire_wave_device(route, PcmFormat{}, std::make_shared<std::atomic<uint32_t>>(FULL_VOLUME), device);
    if (result == PlatformResult::not_supported) {
        GTEST_SKIP() << "libpipewire is not installed";
    }
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_EQ(device, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sockets, PipewireConnectionTest,
                         ::testing::Values(Case{"no socket", Socket::none, PlatformResult::no_driver},
                                           Case{"nothing listens", Socket::unbound_file, PlatformResult::no_driver},
                                           Case{"queue full", Socket::full_queue, PlatformResult::already_allocated}));

} // namespace
} // namespace sotto::platform
