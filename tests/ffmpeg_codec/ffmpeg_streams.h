// Streams made by Debian's ffmpeg from samples generated here (a tone of its own per
// channel, an exact number of frames), with what ffmpeg itself decodes them to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sotto::testing {

struct Tones {
    uint32_t sample_rate = 44100;
    uint32_t channels = 2;
    uint32_t frames = 22050;
    uint32_t bits = 16; // 16 or 24
};

struct MadeStream {
    std::vector<uint8_t> bytes;
    std::vector<int16_t> source;    // the samples encoded (of 24-bit ones the top 16 bits)
    std::vector<int16_t> reference; // ffmpeg -threads 1 decoding the stream to 16 bits
};

// Encodes `tones` with `options` (for example "-c:a aac") into a file of `extension`;
// empty bytes when a step fails.
MadeStream ffmpeg_stream(const Tones &tones, const std::string &options, const std::string &extension);

// What ffmpeg -threads 1 decodes the file at `path` to (16-bit, the first audio stream).
std::vector<int16_t> ffmpeg_decoded(const std::string &path);

bool have_ffmpeg();

} // namespace sotto::testing
