// A short fall to silence, played instead of the rest of the audio when playback is
// stopped, so that the stop does not click.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sotto::platform {

// Length of the fall, where the device still holds that much audio to fade.
inline constexpr uint32_t FADE_OUT_MILLISECONDS = 5;

inline std::size_t fade_out_frames(uint32_t sample_rate) {
    return static_cast<std::size_t>(sample_rate) * FADE_OUT_MILLISECONDS / 1000;
}

// Scales `frames` interleaved frames of `channels` samples down in a straight line,
// from full level at the first frame to silence after the last.
void fade_out(int16_t *samples, std::size_t frames, uint32_t channels);

} // namespace sotto::platform
