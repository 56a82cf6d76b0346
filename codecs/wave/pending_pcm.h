// Decoded samples not yet delivered: a decode delivers at most one block, and one
// ADPCM block or MPEG frame may decode to more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sotto/types.h"

namespace sotto {

// Largest PCM byte count of one decode, and the width of the samples delivered.
inline constexpr uint32_t pcm_block_bytes = 4096;
inline constexpr uint32_t pcm_sample_bytes = 2;

inline uint32_t frames_per_block(uint32_t channels) { return pcm_block_bytes / (channels * pcm_sample_bytes); }

struct PendingPcm {
    std::vector<int16_t> samples;
    std::size_t next = 0; // first sample not yet delivered
    std::size_t end = 0;
    uint32_t channels = 0;
    uint32_t sample_rate = 0;

    bool empty() const { return next >= end; }
    void clear() { next = end = 0; }

    // Moves the next block's worth of samples into `pcm`.
    void deliver(PcmBlock &pcm);
};

} // namespace sotto
