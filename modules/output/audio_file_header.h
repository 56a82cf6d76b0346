// The headers of the WAV, AIFF and Sun/NeXT files the file output writes. All declare
// 16-bit linear PCM; WAV holds little-endian samples, AIFF and Sun big-endian ones.
//
// A header is written twice: first before the samples, when their amount is unknown,
// and again at close with the final sizes when the file can be rewritten. The first
// form is each format's "unknown length" convention, which readers take as "read to
// the end": a pipe consumer gets every sample, and so does a reader of a conversion
// that was killed before it could patch its header.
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
    // None while the length is unknown.
    std::optional<uint64_t> data_bytes;
    // WAV only, for data too large for the RIFF sizes: the bytes inserted in front of
    // the 44-byte header, which become an RF64 header (a "ds64" chunk with the 64-bit
    // sizes and a "JUNK" pad up to the "data" chunk). 0: the 44-byte header, whose
    // sizes then stay unknown.
    uint32_t rf64_room = 0;
};

// The 44-byte RIFF header: "fmt " of 16 bytes, data from byte 44.
constexpr std::size_t wav_header_bytes = 44;

// The header bytes to write before the samples; empty for raw PCM. Both writings of
// one file's header have the same length, but for the room an RF64 header takes.
std::vector<uint8_t> build_audio_file_header(const AudioFileHeaderFields &fields);

// Whether `data_bytes` of samples fit the 32-bit sizes of the 44-byte WAV header.
bool fits_wav_sizes(uint64_t data_bytes);

// The most sample bytes a file of this format can describe, or none when it has no
// limit (WAV becomes RF64; Sun declares an unknown size and is read to its end).
std::optional<uint64_t> largest_data_bytes(OutputFileFormat format, uint32_t channels);

bool stores_big_endian_samples(OutputFileFormat format);

// The IEEE 754 80-bit extended form of a whole number, as AIFF stores its sample rate.
std::array<uint8_t, 10> extended_from_integer(uint32_t value);

} // namespace sotto
