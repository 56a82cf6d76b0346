/*
 * Copies out the oldest undelivered samples, in whole frames and at most one block, and moves the
 * read mark past them; the channel count must not be zero, since it divides.
 */
#include "codecs/wave/pending_pcm.h"

#include <algorithm>
#include <cstring>

namespace sotto {

void PendingPcm::deliver(PcmBlock &pcm) {
    const std::size_t frames = std::min<std::size_t>((end - next) / channels, frames_per_block(channels));
    const std::size_t count = frames * channels;
    std::memcpy(pcm.data, samples.data() + next, count * pcm_sample_bytes);
    next += count;
    pcm.bytes_per_sample = pcm_sample_bytes;
    pcm.frames = static_cast<uint32_t>(frames);
    pcm.channels = channels;
    pcm.sample_rate = sample_rate;
}

} // namespace sotto
