/*
 * Walks the sound cards and, for each one, its PCM devices, collecting those that can play. A card
 * that cannot be opened or queried adds nothing and does not stop the walk.
 */
#include "platform/alsa/alsa_device_list.h"

namespace sotto::platform {

namespace {

using Ctl = AlsaObject<snd_ctl_t, &AlsaLibrary::snd_ctl_close>;
using CardInfo = AlsaObject<snd_ctl_card_info_t, &AlsaLibrary::snd_ctl_card_info_free>;
using PcmInfo = AlsaObject<snd_pcm_info_t, &AlsaLibrary::snd_pcm_info_free>;

void list_card_devices(const AlsaLibrary &alsa, int card, std::vector<AlsaPlaybackDevice> &devices) {
    snd_ctl_t *raw_ctl = nullptr;
    const std::string ctl_name = "hw:" + std::to_string(card);
    if (alsa.snd_ctl_open(&raw_ctl, ctl_name.c_str(), 0) < 0) {
        return;
    }
    // Owned from here on, so the early returns below release what was obtained. Destruction runs
    // in reverse order, which closes the control handle after both info objects are freed.
    const Ctl ctl(raw_ctl, {&alsa});
    snd_ctl_card_info_t *raw_card_info = nullptr;
    snd_pcm_info_t *raw_pcm_info = nullptr;
    if (alsa.snd_ctl_card_info_malloc(&raw_card_info) < 0) {
        return;
    }
    const CardInfo card_info(raw_card_info, {&alsa});
    if (alsa.snd_pcm_info_malloc(&raw_pcm_info) < 0) {
        return;
    }
    const PcmInfo pcm_info(raw_pcm_info, {&alsa});
    const std::string card_name = alsa.snd_ctl_card_info(ctl.get(), card_info.get()) == 0
                                      ? alsa.snd_ctl_card_info_get_name(card_info.get())
                                      : ctl_name;

    // -1 asks ALSA for the first device; it sets the number back to -1 after the last one, which
    // ends the loop.
    int device = -1;
    while (alsa.snd_ctl_pcm_next_device(ctl.get(), &device) == 0 && device >= 0) {
        // Device, subdevice and stream select what the query below looks up, so they must be set
        // before it.
        alsa.snd_pcm_info_set_device(pcm_info.get(), static_cast<unsigned>(device));
        alsa.snd_pcm_info_set_subdevice(pcm_info.get(), 0);
        alsa.snd_pcm_info_set_stream(pcm_info.get(), SND_PCM_STREAM_PLAYBACK);
        if (alsa.snd_ctl_pcm_info(ctl.get(), pcm_info.get()) < 0) {
            continue; // a capture-only device
        }
        AlsaPlaybackDevice entry;
        // Device 0 of card 1 becomes "plughw:1,0".
        entry.pcm_name = "plughw:" + std::to_string(card) + "," + std::to_string(device);
        entry.product = card_name + ": " + alsa.snd_pcm_info_get_name(pcm_info.get());
        entry.card = card;
        devices.push_back(std::move(entry));
    }
}

} // namespace

std::vector<AlsaPlaybackDevice> list_alsa_playback_devices(const AlsaLibrary &alsa) {
    std::vector<AlsaPlaybackDevice> devices;
    int card = -1;
    while (alsa.snd_card_next(&card) == 0 && card >= 0) {
        list_card_devices(alsa, card, devices);
    }
    return devices;
}

// A negative card number, such as the initial value of `AlsaPlaybackDevice::card`, selects the
// default mixer.
std::string alsa_mixer_name(int card) {
    return card >= 0 ? "hw:" + std::to_string(card) : std::string(ALSA_DEFAULT_PCM);
}

} // namespace sotto::platform
