// Checks a module's `query` answer for each of its devices, asked for by number.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "sotto/types.h"

namespace sotto::testing {

// Asks a module about its devices one by one and compares each name, text and flags with a list.
// The list must be in device order, since an entry's position, from 0, is the number asked for.
struct DeviceAnswer {
    const char *name;
    const char *text;
    uint32_t flags;
};

inline void expect_device_answers(int32_t (*query)(ModuleInfo *, uint32_t),
                                  std::initializer_list<DeviceAnswer> devices) {
    int32_t index = 0;
    for (const DeviceAnswer &device : devices) {
        // Zeroed for each device, so no field can pass on the previous answer.
        ModuleInfo info{};
        info.index = index;
        EXPECT_EQ(query(&info, QUERY_DEVICE), STATUS_OK) << "device " << index;
        EXPECT_STREQ(info.name, device.name) << "device " << index;
        EXPECT_STREQ(info.text, device.text) << "device " << index;
        EXPECT_EQ(info.flags, device.flags) << "device " << index;
        ++index;
    }
}

} // namespace sotto::testing
