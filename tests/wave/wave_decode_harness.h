// Decodes a file through a real engine with the file input, the MPEG, WAVE, AIFF and
// Sun codecs and an output that keeps everything written to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sotto/sotto.h"
#include "tests/support/temp_dir.h"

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
    std::string title;      // the "id3/title" property after the start, if any
};

DecodedStream decode_with_engine(const std::string &path, int32_t mono_mode = 0);

// The bytes written into a named pipe made at `fifo_path`, which the input cannot seek
// and whose size it does not know, and decoded from there.
DecodedStream decode_through_pipe(const std::string &fifo_path, const std::vector<uint8_t> &bytes);

// FNV-1a hash of decoded PCM, to state the expected PCM of a stream in a few bytes.
inline uint64_t pcm_hash(const std::vector<uint8_t> &pcm) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t b : pcm) hash = (hash ^ b) * 0x100000001b3ull;
    return hash;
}

// Tests that decode streams written to a temporary folder.
class WaveDecodeTest : public ::testing::Test {
protected:
    DecodedStream decode(const std::vector<uint8_t> &file, const std::string &name = "in.wav") {
        const std::string path = dir_.file(name);
        write_file(path, file);
        return decode_with_engine(path);
    }

    DecodedStream decode_from_pipe(const std::vector<uint8_t> &file) {
        return decode_through_pipe(dir_.file("pipe.wav"), file);
    }

    TempDir dir_;
};

} // namespace sotto::testing
