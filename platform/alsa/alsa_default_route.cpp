#include "platform/alsa/alsa_default_route.h"

#include <cstring>
#include <initializer_list>

namespace sotto::platform {

namespace {

// The string value of the first of `keys` that `node` holds, or "".
std::string setting(const AlsaLibrary &alsa, snd_config_t *node, std::initializer_list<const char *> keys) {
    for (const char *key : keys) {
        snd_config_t *child = nullptr;
        const char *value = nullptr;
        if (alsa.snd_config_search(node, key, &child) == 0 && alsa.snd_config_get_string(child, &value) == 0 &&
            value != nullptr) {
            return value;
        }
    }
    return "";
}

ServerRoute route_of(const AlsaLibrary &alsa, snd_config_t *definition) {
    ServerRoute route;
    const std::string type = setting(alsa, definition, {"type"});
    if (type == "pulse") {
        route.server = ServerRoute::Server::pulse;
        route.address = setting(alsa, definition, {"server"});
        route.sink = setting(alsa, definition, {"device"});
    } else if (type == "pipewire") {
        route.server = ServerRoute::Server::pipewire;
        route.sink = setting(alsa, definition, {"playback_node"});
        if (route.sink == "-1") { // the plugin's own word for the default target
            route.sink.clear();
        }
    }
    return route;
}

} // namespace

ServerRoute alsa_default_route(const AlsaLibrary &alsa) {
    snd_config_t *top = nullptr;
    if (alsa.snd_config_update_ref(&top) < 0 || top == nullptr) {
        return {};
    }
    // The definition with its arguments and references expanded: a copy of our own.
    // (Both calls answer 0 or 1 when they succeed.)
    snd_config_t *definition = nullptr;
    ServerRoute route;
    if (alsa.snd_config_search_definition(top, "pcm", "default", &definition) >= 0 && definition != nullptr) {
        route = route_of(alsa, definition);
        alsa.snd_config_delete(definition);
    }
    alsa.snd_config_unref(top);
    return route;
}

} // namespace sotto::platform
