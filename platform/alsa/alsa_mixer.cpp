#include "platform/alsa/alsa_mixer.h"

#include <algorithm>
#include <cstring>

namespace sotto::platform {

namespace {

// The card's mixer name as ALSA reports it, or the control device's name.
std::string card_name_of(const std::string &name)
{
    snd_ctl_t *ctl = nullptr;
    if (snd_ctl_open(&ctl, name.c_str(), 0) < 0) {
        return name;
    }
    std::string result = name;
    snd_ctl_card_info_t *info = nullptr;
    snd_ctl_card_info_alloca(&info);
    if (snd_ctl_card_info(ctl, info) == 0) {
        const char *mixer = snd_ctl_card_info_get_mixername(info);
        result = mixer != nullptr && mixer[0] != '\0' ? mixer : snd_ctl_card_info_get_name(info);
    }
    snd_ctl_close(ctl);
    return result;
}

uint32_t playback_channels(snd_mixer_elem_t *element)
{
    uint32_t count = 0;
    for (int c = SND_MIXER_SCHN_FRONT_LEFT; c <= SND_MIXER_SCHN_LAST; ++c) {
        if (snd_mixer_selem_has_playback_channel(element, static_cast<snd_mixer_selem_channel_id_t>(c))) {
            ++count;
        }
    }
    return count;
}

} // namespace

PlatformResult AlsaMixer::open(const std::string &name, std::unique_ptr<MixerDevice> &mixer)
{
    snd_mixer_t *handle = nullptr;
    if (snd_mixer_open(&handle, 0) < 0) {
        return PlatformResult::failed;
    }
    if (snd_mixer_attach(handle, name.c_str()) < 0 || snd_mixer_selem_register(handle, nullptr, nullptr) < 0 ||
        snd_mixer_load(handle) < 0) {
        snd_mixer_close(handle);
        return PlatformResult::bad_device;
    }
    try {
        mixer.reset(new AlsaMixer(handle, card_name_of(name)));
    } catch (...) {
        snd_mixer_close(handle);
        return PlatformResult::no_memory;
    }
    return PlatformResult::ok;
}

AlsaMixer::AlsaMixer(snd_mixer_t *mixer, std::string card_name) : mixer_(mixer), card_name_(std::move(card_name))
{
    for (snd_mixer_elem_t *e = snd_mixer_first_elem(mixer_); e != nullptr; e = snd_mixer_elem_next(e)) {
        if (snd_mixer_selem_is_active(e) && snd_mixer_selem_has_playback_volume(e)) {
            volumes_.push_back(e);
        }
    }
}

AlsaMixer::~AlsaMixer() { snd_mixer_close(mixer_); }

PlatformResult AlsaMixer::caps(MixerCaps &caps)
{
    // ALSA has no manufacturer, product or driver version for a mixer: they stay 0.
    caps = MixerCaps{};
    caps.name = card_name_;
    caps.destinations = static_cast<uint32_t>(volumes_.size());
    return PlatformResult::ok;
}

int AlsaMixer::find(const char *element_name) const
{
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        if (std::strcmp(snd_mixer_selem_get_name(volumes_[i]), element_name) == 0 &&
            snd_mixer_selem_get_index(volumes_[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

snd_mixer_elem_t *AlsaMixer::element(uint32_t id) const { return id < volumes_.size() ? volumes_[id] : nullptr; }

PlatformResult AlsaMixer::line_info(MixerComponent component, MixerLine &line)
{
    if (component != MixerComponent::speakers) {
        return PlatformResult::no_such_line;
    }
    int found = find("Speaker");
    if (found < 0) {
        found = find("Master");
    }
    if (found < 0) {
        return PlatformResult::no_such_line;
    }
    snd_mixer_elem_t *e = volumes_[static_cast<std::size_t>(found)];
    line = MixerLine{};
    line.line_id = static_cast<uint32_t>(found);
    line.component = component;
    line.name = snd_mixer_selem_get_name(e);
    line.channels = playback_channels(e);
    line.controls = 1 + (snd_mixer_selem_has_playback_switch(e) ? 1 : 0);
    return PlatformResult::ok;
}

PlatformResult AlsaMixer::line_control(uint32_t line_id, MixerControlType type, MixerControl &control)
{
    snd_mixer_elem_t *e = element(line_id);
    if (e == nullptr || type != MixerControlType::volume) {
        return PlatformResult::no_such_control;
    }
    long minimum = 0;
    long maximum = 0;
    if (snd_mixer_selem_get_playback_volume_range(e, &minimum, &maximum) < 0) {
        return PlatformResult::failed;
    }
    control = MixerControl{};
    control.control_id = line_id;
    control.type = type;
    control.name = std::string(snd_mixer_selem_get_name(e)) + " Playback Volume";
    control.minimum = static_cast<int32_t>(minimum);
    control.maximum = static_cast<int32_t>(maximum);
    control.steps = static_cast<uint32_t>(maximum - minimum);
    return PlatformResult::ok;
}

PlatformResult AlsaMixer::control_value(uint32_t control_id, int32_t &value)
{
    snd_mixer_elem_t *e = element(control_id);
    if (e == nullptr) {
        return PlatformResult::no_such_control;
    }
    snd_mixer_handle_events(mixer_);
    long level = 0;
    if (snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &level) < 0) {
        return PlatformResult::failed;
    }
    value = static_cast<int32_t>(level);
    return PlatformResult::ok;
}

PlatformResult AlsaMixer::set_control_value(uint32_t control_id, int32_t value)
{
    snd_mixer_elem_t *e = element(control_id);
    if (e == nullptr) {
        return PlatformResult::no_such_control;
    }
    long minimum = 0;
    long maximum = 0;
    snd_mixer_selem_get_playback_volume_range(e, &minimum, &maximum);
    const long level = std::clamp(static_cast<long>(value), minimum, maximum);
    return snd_mixer_selem_set_playback_volume_all(e, level) < 0 ? PlatformResult::failed : PlatformResult::ok;
}

} // namespace sotto::platform
