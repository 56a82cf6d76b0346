// The ALSA sound system opens libasound only once a device or the device list is
// needed. This test binary is not linked with libasound, so it can watch the library
// being mapped.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/alsa/alsa_library.h"
#include "platform/alsa/alsa_sound_system.h"

namespace sotto::testing {
namespace {

bool alsa_is_mapped() {
    void *handle = dlopen(platform::ALSA_LIBRARY_NAME, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

TEST(AlsaLoading, OnlyTheDeviceListOrAnOpenMapsTheLibrary) {
    if (alsa_is_mapped()) {
        GTEST_SKIP() << "libasound was mapped before the test";
    }
    const std::unique_ptr<platform::SoundSystem> system = platform::make_alsa_sound_system();
    std::string product;
    EXPECT_EQ(system->device_name(platform::DEFAULT_DEVICE, product), platform::PlatformResult::ok);
    system->sleep(0);
    EXPECT_FALSE(alsa_is_mapped());

    system->device_count();
    const bool mapped = alsa_is_mapped();
    EXPECT_EQ(mapped, platform::AlsaLibrary::load() != nullptr); // mapped if installed
}

} // namespace
} // namespace sotto::testing
