// Opening libasound at run time, and what the sound system offers when it cannot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/alsa/alsa_library.h"
#include "platform/alsa/alsa_sound_system.h"

namespace sotto::testing {
namespace {

using platform::AlsaLibrary;
using platform::DEFAULT_DEVICE;
using platform::PcmFormat;
using platform::PlatformResult;

// A file that does not exist, and a library that exists but is not ALSA.
const char *const UNUSABLE_LIBRARIES[] = {"libsotto-no-such-sound-library.so.0", "libm.so.6"};

TEST(AlsaLibrary, LoadsEveryFunctionOfTheInstalledLibrary) {
    const std::shared_ptr<const AlsaLibrary> alsa = AlsaLibrary::load();
    ASSERT_NE(alsa, nullptr);
    // The pointers lead into the same library the test itself is linked with.
    EXPECT_EQ(alsa->snd_pcm_open, &::snd_pcm_open);
    EXPECT_EQ(alsa->snd_mixer_selem_set_playback_volume_all, &::snd_mixer_selem_set_playback_volume_all);
}

TEST(AlsaLibrary, RefusesAMissingOrForeignLibrary) {
    for (const char *name : UNUSABLE_LIBRARIES) {
        EXPECT_EQ(AlsaLibrary::load(name), nullptr) << name;
    }
}

TEST(AlsaLibrary, SoundSystemWithoutTheLibraryHasNoDevices) {
    for (const char *name : UNUSABLE_LIBRARIES) {
        SCOPED_TRACE(name);
        const std::unique_ptr<platform::SoundSystem> system = platform::make_alsa_sound_system(name);
        EXPECT_EQ(system->device_count(), 0u);
        std::string product;
        EXPECT_EQ(system->device_name(DEFAULT_DEVICE, product), PlatformResult::ok);
        EXPECT_EQ(system->device_name(0, product), PlatformResult::bad_device);
        std::unique_ptr<platform::WaveDevice> device;
        EXPECT_EQ(system->open(DEFAULT_DEVICE, PcmFormat{44100, 2}, device), PlatformResult::no_driver);
        EXPECT_EQ(system->open(0, PcmFormat{44100, 2}, device), PlatformResult::bad_device);
        EXPECT_EQ(device, nullptr);
        // Asking again gives the same answers.
        EXPECT_EQ(system->open(DEFAULT_DEVICE, PcmFormat{44100, 2}, device), PlatformResult::no_driver);
    }
}

} // namespace
} // namespace sotto::testing
