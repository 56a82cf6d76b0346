/*
 * Presents an ALSA mixer as lines and controls. Opening loads the mixer, and the constructor
 * collects the active elements that have a playback volume. The position in that list serves as
 * both line id and control id, so a caller finds a line, asks for its volume control, and then
 * reads or sets the value with the same number. The list is filled once and must keep its order,
 * or ids already handed out would point to other elements.
 */
#include "platform/alsa/alsa_mixer.h"

#include <algorithm>
#include <cstring>

namespace sotto::platform {

namespace {

// The card's mixer name as ALSA reports it, or the control device's name.
std::string card_name_of(const AlsaLibrary &alsa, const std::string &name) {
    snd_ctl_t *raw_ctl = nullptr;
    if (alsa.snd_ctl_open(&raw_ctl, name.c_str(), 0) < 0) {
        return name;
    }
    const AlsaObject<snd_ctl_t, &AlsaLibrary::snd_ctl_close> ctl(raw_ctl, {&alsa});
    snd_ctl_card_info_t *raw_info = nullptr;
    if (alsa.snd_ctl_card_info_malloc(&raw_info) < 0) {
        return name;
    }
    const AlsaObject<snd_ctl_card_info_t, &AlsaLibrary::snd_ctl_card_info_free> info(raw_info, {&alsa});
    if (alsa.snd_ctl_card_info(ctl.get(), info.get()) != 0) {
        return name;
    }
    const char *mixer = alsa.snd_ctl_card_info_get_mixername(info.get());
    // The result is copied into a string before `info` is freed, so the returned name does not
    // depend on ALSA's memory.
    return mixer != nullptr && mixer[0] != '\0' ? mixer : alsa.snd_ctl_card_info_get_name(info.get());
}

uint32_t playback_channels(const AlsaLibrary &alsa, snd_mixer_elem_t *element) {
    uint32_t count = 0;
    // Asks about each channel position ALSA defines, because an element reports its channels one
    // by one; a plain stereo element counts 2.
    for (int c = SND_MIXER_SCHN_FRONT_LEFT; c <= SND_MIXER_SCHN_LAST; ++c) {
        if (alsa.snd_mixer_selem_has_playback_channel(element, static_cast<snd_mixer_selem_channel_id_t>(c))) {
            ++count;
        }
    }
    return count;
}

} // namespace

PlatformResult AlsaMixer::open(SharedAlsaLibrary alsa, const std::string &name, std::unique_ptr<MixerDevice> &mixer) {
    snd_mixer_t *handle = nullptr;
    if (alsa->snd_mixer_open(&handle, 0) < 0) {
        return PlatformResult::failed;
    }
    // The order matters: the mixer is attached to a card, the simple element class is registered,
    // and only then can loading create the elements the constructor walks.
    if (alsa->snd_mixer_attach(handle, name.c_str()) < 0 ||
        alsa->snd_mixer_selem_register(handle, nullptr, nullptr) < 0 || alsa->snd_mixer_load(handle) < 0) {
        alsa->snd_mixer_close(handle);
        return PlatformResult::bad_device;
    }
    try {
        // `alsa` is copied rather than moved because `card_name_of` and the catch block still need
        // it. If the constructor throws, its destructor does not run, so the catch block is the
        // one place that closes the handle.
        mixer.reset(new AlsaMixer(alsa, handle, card_name_of(*alsa, name)));
    } catch (...) {
        alsa->snd_mixer_close(handle);
        return PlatformResult::no_memory;
    }
    return PlatformResult::ok;
}

AlsaMixer::AlsaMixer(SharedAlsaLibrary alsa, snd_mixer_t *mixer, std::string card_name)
    : alsa_(std::move(alsa)), mixer_(mixer), card_name_(std::move(card_name)) {
    for (snd_mixer_elem_t *e = alsa_->snd_mixer_first_elem(mixer_); e != nullptr; e = alsa_->snd_mixer_elem_next(e)) {
        // These pointers belong to the mixer handle and are valid until it is closed.
        if (alsa_->snd_mixer_selem_is_active(e) && alsa_->snd_mixer_selem_has_playback_volume(e)) {
            volumes_.push_back(e);
        }
    }
}

AlsaMixer::~AlsaMixer() { alsa_->snd_mixer_close(mixer_); }

PlatformResult AlsaMixer::caps(MixerCaps &caps) {
    // ALSA has no manufacturer, product or driver version for a mixer: they stay 0.
    caps = MixerCaps{};
    caps.name = card_name_;
    caps.destinations = static_cast<uint32_t>(volumes_.size());
    return PlatformResult::ok;
}

// Returns a position in `volumes_`, or -1. ALSA tells elements of the same name apart by an index,
// and only the one with index 0 matches.
int AlsaMixer::find(const char *element_name) const {
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        if (std::strcmp(alsa_->snd_mixer_selem_get_name(volumes_[i]), element_name) == 0 &&
            alsa_->snd_mixer_selem_get_index(volumes_[i]) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

snd_mixer_elem_t *AlsaMixer::element(uint32_t id) const { return id < volumes_.size() ? volumes_[id] : nullptr; }

PlatformResult AlsaMixer::line_info(MixerComponent component, MixerLine &line) {
    if (component != MixerComponent::speakers) {
        return PlatformResult::no_such_line;
    }
    // "Speaker" is preferred and "Master" is the fallback; a card with neither has no speakers
    // line.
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
    line.name = alsa_->snd_mixer_selem_get_name(e);
    line.channels = playback_channels(*alsa_, e);
    // One for the volume, which each element in the list has, and one more if it can be muted.
    // `line_control` hands out only the volume.
    line.controls = 1 + (alsa_->snd_mixer_selem_has_playback_switch(e) ? 1 : 0);
    return PlatformResult::ok;
}

PlatformResult AlsaMixer::line_control(uint32_t line_id, MixerControlType type, MixerControl &control) {
    snd_mixer_elem_t *e = element(line_id);
    if (e == nullptr || type != MixerControlType::volume) {
        return PlatformResult::no_such_control;
    }
    long minimum = 0;
    long maximum = 0;
    if (alsa_->snd_mixer_selem_get_playback_volume_range(e, &minimum, &maximum) < 0) {
        return PlatformResult::failed;
    }
    control = MixerControl{};
    // A line has a single volume control here, so the line's id is enough to find the element
    // again in `control_value` and `set_control_value`.
    control.control_id = line_id;
    control.type = type;
    control.name = std::string(alsa_->snd_mixer_selem_get_name(e)) + " Playback Volume";
    control.minimum = static_cast<int32_t>(minimum);
    control.maximum = static_cast<int32_t>(maximum);
    // The values are in the card's own units: a range of 0 to 87 gives 87 steps.
    control.steps = static_cast<uint32_t>(maximum - minimum);
    return PlatformResult::ok;
}

PlatformResult AlsaMixer::control_value(uint32_t control_id, int32_t &value) {
    snd_mixer_elem_t *e = element(control_id);
    if (e == nullptr) {
        return PlatformResult::no_such_control;
    }
    // Takes in pending changes, such as another program moving the volume, so that the read below
    // does not return an outdated level.
    alsa_->snd_mixer_handle_events(mixer_);
    long level = 0;
    // The front left channel stands for the whole element; `set_control_value` writes the same
    // level to all channels.
    if (alsa_->snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &level) < 0) {
        return PlatformResult::failed;
    }
    value = static_cast<int32_t>(level);
    return PlatformResult::ok;
}

PlatformResult AlsaMixer::set_control_value(uint32_t control_id, int32_t value) {
    snd_mixer_elem_t *e = element(control_id);
    if (e == nullptr) {
        return PlatformResult::no_such_control;
    }
    long minimum = 0;
    long maximum = 0;
    alsa_->snd_mixer_selem_get_playback_volume_range(e, &minimum, &maximum);
    // With a range of 0 to 87, a request for 100 sets 87 and a request for -5 sets 0.
    const long level = std::clamp(static_cast<long>(value), minimum, maximum);
    return alsa_->snd_mixer_selem_set_playback_volume_all(e, level) < 0 ? PlatformResult::failed : PlatformResult::ok;
}

} // namespace sotto::platform
