// Decodes a file through a real engine with the file input, the MPEG and WAVE codecs
// and an output that keeps everything written to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sotto/sotto.h"

namespace sotto::testing {

struct DecodedStream {
    int32_t start_status = STATUS_OK;
    int32_t end_status = STATUS_OK;
    std::vector<uint8_t> pcm;
    std::vector<uint32_t> write_sizes;
    uint32_t decode_errors = 0;
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    CodecStreamInfo info{}; // as left by the codec's scan
};

DecodedStream decode_with_engine(const std::string &path, int32_t mono_mode = 0);

// The bytes written into a named pipe made at `fifo_path`, which the input cannot seek
// and whose size it does not know, and decoded from there.
DecodedStream decode_through_pipe(const std::string &fifo_path, const std::vector<uint8_t> &bytes);

} // namespace sotto::testing
