#include "platform/alsa/alsa_device_list.h"

#include <alsa/asoundlib.h>

#include <memory>

namespace sotto::platform {

namespace {

struct CtlCloser {
    void operator()(snd_ctl_t *ctl) const { snd_ctl_close(ctl); }
};
struct CardInfoFree {
    void operator()(snd_ctl_card_info_t *info) const { snd_ctl_card_info_free(info); }
};
struct PcmInfoFree {
    void operator()(snd_pcm_info_t *info) const { snd_pcm_info_free(info); }
};

void list_card_devices(int card, std::vector<AlsaPlaybackDevice> &devices)
{
    snd_ctl_t *raw_ctl = nullptr;
    const std::string ctl_name = "hw:" + std::to_string(card);
    if (snd_ctl_open(&raw_ctl, ctl_name.c_str(), 0) < 0) {
        return;
    }
    const std::unique_ptr<snd_ctl_t, CtlCloser> ctl(raw_ctl);
    snd_ctl_card_info_t *raw_card_info = nullptr;
    snd_pcm_info_t *raw_pcm_info = nullptr;
    if (snd_ctl_card_info_malloc(&raw_card_info) < 0) {
        return;
    }
    const std::unique_ptr<snd_ctl_card_info_t, CardInfoFree> card_info(raw_card_info);
    if (snd_pcm_info_malloc(&raw_pcm_info) < 0) {
        return;
    }
    const std::unique_ptr<snd_pcm_info_t, PcmInfoFree> pcm_info(raw_pcm_info);
    const std::string card_name =
        snd_ctl_card_info(ctl.get(), card_info.get()) == 0 ? snd_ctl_card_info_get_name(card_info.get()) : ctl_name;

    int device = -1;
    while (snd_ctl_pcm_next_device(ctl.get(), &device) == 0 && device >= 0) {
        snd_pcm_info_set_device(pcm_info.get(), static_cast<unsigned>(device));
        snd_pcm_info_set_subdevice(pcm_info.get(), 0);
        snd_pcm_info_set_stream(pcm_info.get(), SND_PCM_STREAM_PLAYBACK);
        if (snd_ctl_pcm_info(ctl.get(), pcm_info.get()) < 0) {
            continue; // a capture-only device
        }
        AlsaPlaybackDevice entry;
        entry.pcm_name = "plughw:" + std::to_string(card) + "," + std::to_string(device);
        entry.product = card_name + ": " + snd_pcm_info_get_name(pcm_info.get());
        entry.card = card;
        devices.push_back(std::move(entry));
    }
}

} // namespace

std::vector<AlsaPlaybackDevice> list_alsa_playback_devices()
{
    std::vector<AlsaPlaybackDevice> devices;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        list_card_devices(card, devices);
    }
    return devices;
}

std::string alsa_mixer_name(int card)
{
    return card >= 0 ? "hw:" + std::to_string(card) : std::string(ALSA_DEFAULT_PCM);
}

} // namespace sotto::platform
