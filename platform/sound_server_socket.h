// Whether a sound server is there to be asked again. A sound server's ALSA plugin
// answers "connection refused" both when no server runs and when the server's queue of
// waiting connections is full (many programs starting at once); only the socket itself
// tells the two apart.
#pragma once

#include <string>
#include <vector>

namespace sotto::platform {

// The local sockets the environment names for the PulseAudio protocol (PULSE_SERVER, or
// the runtime folder's pulse/native) and for PipeWire (PIPEWIRE_REMOTE in its runtime
// folder, or pipewire-0).
std::vector<std::string> sound_server_sockets();

// The local sockets of a list of PulseAudio server addresses as PULSE_SERVER gives them
// ("unix:/path", "/path"; network addresses are left out).
std::vector<std::string> pulse_server_sockets(const std::string &server_list);

// True when one of `sockets` has a server behind it that accepts connections or whose
// queue of connections is full; false when none exists or nothing listens on it.
bool sound_server_present(const std::vector<std::string> &sockets);

} // namespace sotto::platform
