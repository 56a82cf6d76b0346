// An open sound device that plays queued 16-bit PCM buffers in order.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform_result.h"
#include "platform/wave_header.h"

namespace sotto::platform {

// Volume word: left level in the low 16 bits, right level in the high 16 bits.
inline constexpr uint32_t FULL_VOLUME = 0xFFFFFFFFu;
// Playback rate: a 16.16 fixed-point speed factor; 0 also means normal speed.
inline constexpr uint32_t NORMAL_RATE = 0x10000u;

struct PcmFormat {
    uint32_t sample_rate = 44100;
    uint32_t channels = 2; // 16-bit samples, interleaved
};

class WaveDevice {
public:
    virtual ~WaveDevice() = default; // closes the device; reset it first

    // A header must be prepared before it is queued and unprepared before its memory
    // is freed or resized.
    virtual PlatformResult prepare(WaveHeader &header) = 0;
    virtual PlatformResult unprepare(WaveHeader &header) = 0;
    // Queues a prepared header behind the ones already queued.
    virtual PlatformResult write(WaveHeader &header) = 0;
    // Stops at once, marks every queued header done and sets the position to 0.
    virtual PlatformResult reset() = 0;
    virtual PlatformResult pause() = 0;
    virtual PlatformResult restart() = 0;
    // Sample frames played since the device was opened or reset; device_lost once the
    // device has failed.
    virtual PlatformResult position(uint32_t &frames) = 0;
    // Blocks the calling thread until `header` is done (ok), `timeout_ms` pass
    // (timed_out), a signal handler runs on the thread (interrupted) or the device fails
    // (device_lost; every queued header is then done).
    virtual PlatformResult wait(const WaveHeader &header, uint32_t timeout_ms) = 0;
    // Nothing more is coming for now: once every queued buffer is handed to the device,
    // play all of it out instead of waiting for more audio to complete the device's last
    // period. The next write cancels this.
    virtual void play_out() = 0;
    virtual PlatformResult volume(uint32_t &word) = 0;
    virtual PlatformResult set_volume(uint32_t word) = 0;
    virtual PlatformResult set_playback_rate(uint32_t rate) = 0;
    // The stream now playing is called `media_name` (see stream_naming.h). A backend
    // whose sound server shows each stream's name renames its stream; others ignore it.
    virtual void name_stream(const std::string &media_name) { (void)media_name; }
    // Plays another format on the same connection; only with nothing queued. A device
    // that cannot answers not_supported and is closed and opened anew instead.
    virtual PlatformResult reformat(const PcmFormat &format) {
        (void)format;
        return PlatformResult::not_supported;
    }
};

} // namespace sotto::platform
