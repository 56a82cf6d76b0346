// Synthetic Layer I streams for the codec tests.
#pragma once

#include <random>
#include <vector>

#include "stream_builder.h"

namespace mpeg_test {

// `count` frames of random valid content at the highest bit rate of the version.
inline std::vector<uint8_t> random_layer1_stream(int count, HeaderFields fields, unsigned seed = 1) {
    fields.layer_code = sotto::mpeg::kLayer1Code;
    fields.bitrate_index = 14;
    std::mt19937 random(seed);
    std::vector<uint8_t> stream;
    for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> frame = layer1_frame(fields, random_layer1_content(random));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

inline void append_bytes(std::vector<uint8_t> &to, const std::vector<uint8_t> &bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

} // namespace mpeg_test
