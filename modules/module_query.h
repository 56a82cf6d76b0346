// The common part of a module's `query` answer: its identity, its number of devices
// and the description of one device. An identity request is answered alone (with a
// device count when that is asked for as well); a count together with a device
// request describes the device whose number is the count just stored.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "sotto/types.h"

namespace sotto {

struct DeviceDescription {
    const char *name;
    const char *text;
    uint32_t flags;
};

struct ModuleIdentity {
    const char *name;
    const char *version;
    std::span<const DeviceDescription> devices;
};

inline void copy_info_text(char *out, std::size_t capacity, const char *text) {
    std::snprintf(out, capacity, "%s", text);
}

// Returns STATUS_OK, or STATUS_BAD_PARAMETER for a device number that does not exist.
// `finished` tells the caller that the identity was answered and nothing more may be
// filled in this call.
inline int32_t answer_module_query(const ModuleIdentity &identity, ModuleInfo *info, uint32_t flags, bool &finished) {
    finished = false;
    if (info == nullptr) return STATUS_BAD_PARAMETER;
    if (flags & QUERY_IDENTITY) {
        copy_info_text(info->name, sizeof info->name, identity.name);
        copy_info_text(info->text, sizeof info->text, identity.version);
    }
    if (flags & QUERY_DEVICE_COUNT) info->index = static_cast<int32_t>(identity.devices.size());
    if (flags & QUERY_IDENTITY) {
        finished = true;
        return STATUS_OK;
    }
    if (flags & QUERY_DEVICE) {
        if (info->index < 0 || static_cast<std::size_t>(info->index) >= identity.devices.size())
            return STATUS_BAD_PARAMETER;
        const DeviceDescription &device = identity.devices[static_cast<std::size_t>(info->index)];
        copy_info_text(info->name, sizeof info->name, device.name);
        copy_info_text(info->text, sizeof info->text, device.text);
        info->flags = device.flags;
    }
    return STATUS_OK;
}

// A codec's whole `query` answer: the common part, then its block size and codec flags.
inline int32_t answer_codec_query(const ModuleIdentity &identity, ModuleInfo *info, uint32_t flags, uint32_t block_size,
                                  uint32_t codec_flags) {
    bool finished = false;
    const int32_t status = answer_module_query(identity, info, flags, finished);
    if (status != STATUS_OK || finished) return status;
    if (flags & QUERY_BLOCK_SIZE) info->block_size = block_size;
    if (flags & QUERY_CODEC_FLAGS) info->flags = codec_flags;
    return STATUS_OK;
}

} // namespace sotto
