/*
 * Turns a run of units into interleaved 16-bit PCM. Encodings stored sample by sample are
 * converted in one call, while ADPCM blocks are decoded one by one, each writing where the frames
 * before it ended.
 */
#include "codecs/wave/unit_decoding.h"

#include "codecs/wave/ima_adpcm.h"
#include "codecs/wave/ms_adpcm.h"
#include "codecs/wave/sample_conversion.h"

namespace sotto {

DecodedUnits decode_wave_units(const WaveCoding &coding, std::span<const uint8_t> data, int16_t *out) {
    DecodedUnits result;
    if (coding.encoding != WaveEncoding::ima_adpcm && coding.encoding != WaveEncoding::ms_adpcm) {
        // Rounds down, so a frame cut short gives nothing: 10 bytes in 4-byte units make 2 frames.
        // An MPEG coding, whose unit_bytes is 0, must not get here.
        result.frames = static_cast<uint32_t>(data.size() / coding.unit_bytes);
        convert_to_pcm16(coding, data.data(), std::size_t{result.frames} * coding.channels, out);
        return result;
    }
    for (std::size_t at = 0; at < data.size(); at += coding.unit_bytes) {
        const std::span<const uint8_t> block =
            data.subspan(at, std::min<std::size_t>(coding.unit_bytes, data.size() - at));
        int16_t *block_out = out + std::size_t{result.frames} * coding.channels;
        const int32_t decoded = coding.encoding == WaveEncoding::ima_adpcm
                                    ? static_cast<int32_t>(decode_ima_block(block, coding.channels, block_out))
                                    : decode_ms_block(block, coding.channels, coding.predictors, block_out);
        // A damaged block adds no frames, so the next block is written over its place.
        if (decoded < 0)
            ++result.damaged;
        else
            result.frames += static_cast<uint32_t>(decoded);
    }
    return result;
}

} // namespace sotto
