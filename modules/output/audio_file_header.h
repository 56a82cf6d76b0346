// The headers of the WAV, AIFF and Sun/NeXT files the file output writes. All declare
// 16-bit linear PCM; WAV holds little-endian samples, AIFF and Sun big-endian ones.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "modules/output/output_file_name.h"

namespace sotto {

struct AudioFileHeaderFields {
    OutputFileFormat format;
    uint32_t sample_rate;
    uint32_t channels;
    // Unknown while the file is being written for the first time; WAV and AIFF then
    // declare no data, Sun declares its "unknown size" value. Sizes too large for
    // the 32-bit fields are stored as the largest value the field holds.
    std::optional<uint64_t> data_bytes;
};

// The header bytes to write before the samples; empty for raw PCM.
std::vector<uint8_t> build_audio_file_header(const AudioFileHeaderFields &fields);

bool stores_big_endian_samples(OutputFileFormat format);

// The IEEE 754 80-bit extended form of a whole number, as AIFF stores its sample rate.
std::array<uint8_t, 10> extended_from_integer(uint32_t value);

} // namespace sotto
