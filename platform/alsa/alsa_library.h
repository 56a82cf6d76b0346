// libasound, opened the first time a sound device is needed instead of when the program
// starts: a run that only writes files never maps or initialises it, and a machine
// without it can still decode to files. The backend calls ALSA only through this table.
#pragma once

#include <alsa/asoundlib.h>

#include <memory>

namespace sotto::platform {

inline constexpr char ALSA_LIBRARY_NAME[] = "libasound.so.2";

// Every ALSA function the backend calls.
#define SOTTO_ALSA_FUNCTIONS(X)                  \
    X(snd_lib_error_set_handler)                 \
    X(snd_card_next)                             \
    X(snd_ctl_open)                              \
    X(snd_ctl_close)                             \
    X(snd_ctl_card_info)                         \
    X(snd_ctl_card_info_malloc)                  \
    X(snd_ctl_card_info_free)                    \
    X(snd_ctl_card_info_get_name)                \
    X(snd_ctl_card_info_get_mixername)           \
    X(snd_ctl_pcm_next_device)                   \
    X(snd_ctl_pcm_info)                          \
    X(snd_pcm_info_malloc)                       \
    X(snd_pcm_info_free)                         \
    X(snd_pcm_info_set_device)                   \
    X(snd_pcm_info_set_subdevice)                \
    X(snd_pcm_info_set_stream)                   \
    X(snd_pcm_info_get_name)                     \
    X(snd_pcm_info_get_card)                     \
    X(snd_pcm_info)                              \
    X(snd_pcm_open)                              \
    X(snd_pcm_close)                             \
    X(snd_pcm_nonblock)                          \
    X(snd_pcm_set_params)                        \
    X(snd_pcm_get_params)                        \
    X(snd_pcm_hw_params_malloc)                  \
    X(snd_pcm_hw_params_free)                    \
    X(snd_pcm_hw_params_current)                 \
    X(snd_pcm_hw_params_can_pause)               \
    X(snd_pcm_writei)                            \
    X(snd_pcm_wait)                              \
    X(snd_pcm_recover)                           \
    X(snd_pcm_state)                             \
    X(snd_pcm_delay)                             \
    X(snd_pcm_prepare)                           \
    X(snd_pcm_start)                             \
    X(snd_pcm_drop)                              \
    X(snd_pcm_rewindable)                        \
    X(snd_pcm_rewind)                            \
    X(snd_pcm_drain)                             \
    X(snd_pcm_pause)                             \
    X(snd_pcm_type)                              \
    X(snd_pcm_avail_update)                      \
    X(snd_pcm_hw_free)                           \
    X(snd_pcm_poll_descriptors_count)            \
    X(snd_pcm_poll_descriptors)                  \
    X(snd_pcm_poll_descriptors_revents)          \
    X(snd_mixer_open)                            \
    X(snd_mixer_close)                           \
    X(snd_mixer_attach)                          \
    X(snd_mixer_load)                            \
    X(snd_mixer_handle_events)                   \
    X(snd_mixer_first_elem)                      \
    X(snd_mixer_elem_next)                       \
    X(snd_mixer_selem_register)                  \
    X(snd_mixer_selem_is_active)                 \
    X(snd_mixer_selem_get_name)                  \
    X(snd_mixer_selem_get_index)                 \
    X(snd_mixer_selem_has_playback_volume)       \
    X(snd_mixer_selem_has_playback_switch)       \
    X(snd_mixer_selem_has_playback_channel)      \
    X(snd_mixer_selem_get_playback_volume_range) \
    X(snd_mixer_selem_get_playback_volume)       \
    X(snd_mixer_selem_set_playback_volume_all)   \
    X(snd_config_update_ref)                     \
    X(snd_config_unref)                          \
    X(snd_config_search_definition)              \
    X(snd_config_search)                         \
    X(snd_config_get_string)                     \
    X(snd_config_delete)

class AlsaLibrary {
public:
    // The library in `file_name`, with all of its functions found, or nullptr when it
    // cannot be opened or lacks one of them. ALSA's own messages on standard error are
    // silenced.
    static std::shared_ptr<const AlsaLibrary> load(const char *file_name = ALSA_LIBRARY_NAME) noexcept;

    ~AlsaLibrary();
    AlsaLibrary(const AlsaLibrary &) = delete;
    AlsaLibrary &operator=(const AlsaLibrary &) = delete;

#define SOTTO_ALSA_POINTER(name) decltype(&::name) name = nullptr;
    SOTTO_ALSA_FUNCTIONS(SOTTO_ALSA_POINTER)
#undef SOTTO_ALSA_POINTER

private:
    AlsaLibrary() = default;
    bool resolve_all();

    void *handle_ = nullptr;
};

using SharedAlsaLibrary = std::shared_ptr<const AlsaLibrary>;

// Owns an ALSA object and frees it with the library's `release` function.
template <typename Object, auto AlsaLibrary::*release> struct AlsaRelease {
    const AlsaLibrary *alsa;
    void operator()(Object *object) const { (alsa->*release)(object); }
};
template <typename Object, auto AlsaLibrary::*release>
using AlsaObject = std::unique_ptr<Object, AlsaRelease<Object, release>>;

} // namespace sotto::platform
