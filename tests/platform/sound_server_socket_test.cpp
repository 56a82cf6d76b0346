#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sound_server_socket.h"

namespace sotto::platform {
namespace {

// A server address as ALSA's pulse plugin or PULSE_SERVER gives it, and the local
// sockets to probe when a connection to it is refused.
struct AddressCase {
    const char *address;
    std::vector<std::string> sockets;
};

TEST(PulseServerSockets, TakesTheLocalSocketsOfAnAddressList) {
    const AddressCase cases[] = {
        {"unix:/run/user/1000/pulse/native", {"/run/user/1000/pulse/native"}},
        {"/tmp/pulse-socket", {"/tmp/pulse-socket"}},
        {"{0123abcd}unix:/run/pulse/native", {"/run/pulse/native"}},
        {"tcp:desk.local:4713 unix:/a  /b", {"/a", "/b"}},
        {"desk.local", {}},
        {"", {}},
    };
    for (const AddressCase &c : cases) {
        EXPECT_EQ(pulse_server_sockets(c.address), c.sockets) << c.address;
    }
}

} // namespace
} // namespace sotto::platform
