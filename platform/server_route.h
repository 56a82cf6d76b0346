// Where the system's default sound device leads. On a desktop ALSA's default PCM is the
// plugin of a sound server; the sound system then talks to that server itself, with the
// server address and sink the configuration gives, instead of through the plugin.
#pragma once

#include <string>

namespace sotto::platform {

struct ServerRoute {
    enum class Server { none, pulse, pipewire };
    Server server = Server::none; // none: the default PCM is not a sound server's
    std::string address;          // the server to connect to; empty for the client library's own choice
    std::string sink;             // sink (PulseAudio) or target node (PipeWire); empty for the server's default
};

} // namespace sotto::platform
