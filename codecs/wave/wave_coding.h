// How the sample data of a WAVE stream become 16-bit PCM: which decoder, and in which
// pieces the data are read and decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/wave/byte_order.h"
#include "codecs/wave/wave_format.h"

namespace sotto {

enum class WaveEncoding {
    unsigned_integer, // 8-bit samples, 128 for silence
    signed_integer,   // 1 to 8 bytes, the most significant bits used
    ieee_float,       // 4 or 8 bytes
    alaw,
    mulaw,
    ima_adpcm,
    ms_adpcm,
    mpeg // handed to the MPEG decoder
};

// Streams with more channels than this are refused.
constexpr uint16_t largest_channel_count = 8;

struct WaveCoding {
    WaveEncoding encoding = WaveEncoding::signed_integer;
    uint16_t channels = 0;
    uint32_t sample_bytes = 0; // bytes of one sample, for the sample-per-sample encodings
    ByteOrder order = ByteOrder::little;
    // The data are decoded in units: one frame of samples, or one ADPCM block.
    uint32_t unit_bytes = 0;
    uint32_t unit_frames = 0;
    // The smallest piece of a unit that still decodes: reading stops at a multiple of
    // it when the stream ends inside a unit.
    uint32_t granule_bytes = 0;
    std::vector<AdpcmCoefficients> predictors; // MS ADPCM
};

// Samples stored one after the other, each of `sample_bytes` bytes (integer, float,
// A-law, µ-law), as WAVE, AIFF and Sun files hold them.
WaveCoding sample_by_sample_coding(WaveEncoding encoding, uint16_t channels, uint32_t sample_bytes, ByteOrder order);

// The coding of a format the codec can play; nothing for a format it cannot, which is
// refused rather than played as noise.
std::optional<WaveCoding> plan_wave_coding(const WaveFormat &format, ByteOrder order);

} // namespace sotto
