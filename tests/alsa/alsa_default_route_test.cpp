// Where ALSA's default device leads, read from a user's configuration.
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <cstdlib>

#include "alsa_capture.h"
#include "platform/alsa/alsa_default_route.h"

namespace sotto::testing {
namespace {

using platform::ServerRoute;

// Writes one definition of the default PCM into a temporary home for each case and compares the
// server, address and sink that alsa_default_route reads back from it. The environment and ALSA's
// global configuration belong to the whole process, so each test sets them up afresh before it
// asks. Definitions that lead to no sound server expect none and empty strings.
struct RouteCase {
    const char *definition; // the body of pcm.!default
    ServerRoute::Server server;
    const char *address;
    const char *sink;
};

class AlsaDefaultRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(AlsaDefaultRouteTest, ReadsTheDefaultPcmsPlugin) {
    const RouteCase &c = GetParam();
    AlsaCapture home(c.definition);
    setenv("HOME", home.home().c_str(), 1);
    // Either variable could lead ALSA to configuration outside this home.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("ALSA_CONFIG_PATH");
    // Frees the configuration that an earlier case in this process may have loaded, so that this
    // case's file is parsed anew.
    snd_config_update_free_global();
    const auto alsa = platform::AlsaLibrary::load();
    ASSERT_NE(alsa, nullptr);

    const ServerRoute route = platform::alsa_default_route(*alsa);

    EXPECT_EQ(route.server, c.server);
    EXPECT_EQ(route.address, c.address);
    EXPECT_EQ(route.sink, c.sink);
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, AlsaDefaultRouteTest,
    ::testing::Values(RouteCase{"  type pulse\n", ServerRoute::Server::pulse, "", ""},
                      RouteCase{"  type pulse\n  server \"unix:/run/x/native\"\n  device \"sink2\"\n",
                                ServerRoute::Server::pulse, "unix:/run/x/native", "sink2"},
                      RouteCase{"  type pipewire\n  playback_node \"-1\"\n", ServerRoute::Server::pipewire, "", ""},
                      RouteCase{"  type pipewire\n  playback_node \"speakers\"\n", ServerRoute::Server::pipewire, "",
                                "speakers"},
                      // A reference to another definition is followed.
                      RouteCase{"  @func refer\n  name pcm.pulse\n", ServerRoute::Server::pulse, "", ""},
                      RouteCase{"  type null\n", ServerRoute::Server::none, "", ""},
                      RouteCase{"  type plug\n  slave.pcm \"null\"\n", ServerRoute::Server::none, "", ""}));

} // namespace
} // namespace sotto::testing
