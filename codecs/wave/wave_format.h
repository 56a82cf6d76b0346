// The sample format a WAVE "fmt " chunk declares, with the parts of its extension that
// the decoders need.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "codecs/wave/byte_order.h"

namespace sotto {

// Format codes of the "fmt " chunk (and of the extensible sub-format GUID).
constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
constexpr uint16_t WAVE_FORMAT_MS_ADPCM = 0x0002;
constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
constexpr uint16_t WAVE_FORMAT_MPEG = 0x0050;
constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// One predictor of MS ADPCM: the weights of the last and the second-to-last sample,
// in units of 1/256.
struct AdpcmCoefficients {
    int16_t first;
    int16_t second;
};

struct WaveFormat {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t sample_rate = 0;
    uint32_t byte_rate = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    // WAVE_FORMAT_EXTENSIBLE: bits that carry the sample (0 when not given), and the
    // format code of the sub-format GUID when the GUID has the standard suffix shared
    // by the plain format codes.
    uint16_t valid_bits = 0;
    std::optional<uint16_t> sub_format;
    // ADPCM: the samples of one channel in one block, as the extension states them
    // (0 when not given), and MS ADPCM's predictors.
    uint16_t samples_per_block = 0;
    std::vector<AdpcmCoefficients> predictors;

    // The format code that decides the decoder: the sub-format's for extensible files.
    std::optional<uint16_t> code() const {
        if (format_tag == WAVE_FORMAT_EXTENSIBLE) return sub_format;
        return format_tag;
    }
};

// Bytes of the "fmt " body that parse_wave_format looks at; a longer body is skipped.
constexpr uint32_t largest_format_body = 1024;

// The bytes of a "fmt " chunk body (16 bytes or more); nothing for a shorter body.
std::optional<WaveFormat> parse_wave_format(std::span<const uint8_t> body, ByteOrder order);

} // namespace sotto
