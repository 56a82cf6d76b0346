// A sound card's simple mixer seen as a mixer device: the speakers line is the card's
// speaker playback volume, or its master one where it has no speaker control.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/alsa/alsa_library.h"
#include "platform/mixer_device.h"

namespace sotto::platform {

class AlsaMixer final : public MixerDevice {
public:
    // `name` is an ALSA control device name such as "hw:0" or "default".
    static PlatformResult open(SharedAlsaLibrary alsa, const std::string &name, std::unique_ptr<MixerDevice> &mixer);
    ~AlsaMixer() override;
    AlsaMixer(const AlsaMixer &) = delete;
    AlsaMixer &operator=(const AlsaMixer &) = delete;

    PlatformResult caps(MixerCaps &caps) override;
    PlatformResult line_info(MixerComponent component, MixerLine &line) override;
    PlatformResult line_control(uint32_t line_id, MixerControlType type, MixerControl &control) override;
    PlatformResult control_value(uint32_t control_id, int32_t &value) override;
    PlatformResult set_control_value(uint32_t control_id, int32_t value) override;

private:
    AlsaMixer(SharedAlsaLibrary alsa, snd_mixer_t *mixer, std::string card_name);
    snd_mixer_elem_t *element(uint32_t id) const;
    int find(const char *element_name) const;

    SharedAlsaLibrary alsa_;
    snd_mixer_t *mixer_;
    std::string card_name_;
    std::vector<snd_mixer_elem_t *> volumes_; // elements with a playback volume
};

} // namespace sotto::platform
