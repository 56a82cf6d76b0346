// A decoded FFmpeg frame as 16-bit interleaved PCM in the channel order of WAVE files.
// Float samples are scaled by 32768, rounded to the nearest and clipped, as FFmpeg's
// own conversion does; 32-bit samples keep their top 16 bits. FFmpeg's channel
// numbers are the bits of the WAVE channel mask, so a layout in FFmpeg's native order is
// already in WAVE order; a layout in a custom order is sorted into it.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace sotto {

// Appends the frame's samples (frames × channels) to `out`. False for a sample format
// other than float, 16-bit or 32-bit integer (planar or interleaved).
bool append_pcm16(const AVFrame &frame, std::vector<int16_t> &out);

} // namespace sotto
