// Decoded samples that wait for the engine's next blocks: a library hands over a whole
// frame, often more than one block holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/library_codec/format_decoder.h"

namespace sotto {

// Copies as many whole frames of `queue` from `start` on as `out` holds, moves `start`
// past them, sets `format` to `queued_format` and returns how many frames were copied.
inline int32_t deliver_queued(const std::vector<int16_t> &queue, std::size_t &start, const PcmFormat &queued_format,
                              std::span<int16_t> out, PcmFormat &format) {
    const uint32_t channels = queued_format.channels;
    const std::size_t frames = std::min((queue.size() - start) / channels, out.size() / channels);
    std::copy_n(queue.begin() + static_cast<std::ptrdiff_t>(start), frames * channels, out.begin());
    start += frames * channels;
    format = queued_format;
    return static_cast<int32_t>(frames);
}

} // namespace sotto
