// What the input and the output channel do alike with their module instance: check
// that it is there and in the wanted state, replace it by another module's instance for
// a new name, and release it.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/owned_text.h"
#include "engine/report.h"
#include "sotto/engine.h"

namespace sotto {

// The reports that name the channel.
struct ChannelReports {
    const char *null_module;
    const char *null_instance;
    const char *not_open;
    const char *not_closed;
};

template <typename Channel>
int32_t check_channel_state(Engine *engine, const Channel &channel, const ChannelReports &reports, uint32_t wanted) {
    if (channel.descriptor == nullptr) {
        return report_internal(engine, reports.null_module);
    }
    if (channel.instance == nullptr) {
        return report_internal(engine, reports.null_instance);
    }
    if (channel.state == wanted) {
        return STATUS_OK;
    }
    return report_internal(engine, wanted == 1 ? reports.not_open : reports.not_closed);
}

// The channel already holds an instance of `descriptor` made for `name`.
template <typename Channel, typename Module>
bool holds_instance(const Channel &channel, const Module *descriptor, const char *name) {
    return channel.instance != nullptr && channel.descriptor == descriptor && channel.name != nullptr &&
           std::strcmp(channel.name, name) == 0;
}

// Gives the channel `entry`'s instance for `name` (whose module is `descriptor`), after
// `release` has let go of the one it held, unless it holds that instance already.
template <typename Channel, typename Module>
int32_t replace_instance(Engine *engine, Channel &channel, ModuleEntry *entry, const Module *descriptor,
                         const char *name, int32_t (*release)(Engine *)) {
    if (holds_instance(channel, descriptor, name)) {
        return STATUS_OK;
    }
    OwnedText copy = copy_text(name);
    release(engine);
    channel.state = 0;
    if (!copy) {
        return STATUS_NO_MEMORY;
    }
    delete[] channel.name;
    channel.name = copy.release();
    channel.descriptor = descriptor;
    const int32_t status = descriptor->new_instance(&channel.instance, channel.name, entry, engine);
    if (status != STATUS_OK) {
        channel.instance = nullptr;
        return status;
    }
    channel.capabilities = 0;
    return STATUS_OK;
}

// Forgets the name and deletes the instance, stopping the channel first with `stop`
// when it is started.
template <typename Channel>
int32_t release_instance(Engine *engine, Channel &channel, const ChannelReports &reports, int32_t (*stop)(Engine *)) {
    delete[] channel.name;
    channel.name = nullptr;
    if (channel.instance == nullptr) {
        return STATUS_OK;
    }
    if (channel.descriptor == nullptr) {
        return report_internal(engine, reports.null_module);
    }
    if (channel.state == 1) {
        stop(engine);
    }
    channel.descriptor->delete_instance(channel.instance);
    channel.instance = nullptr;
    return STATUS_OK;
}

} // namespace sotto
