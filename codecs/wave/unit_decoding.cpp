#include "codecs/wave/unit_decoding.h"

#include "codecs/wave/ima_adpcm.h"
#include "codecs/wave/ms_adpcm.h"
#include "codecs/wave/sample_conversion.h"

namespace sotto {

int32_t decode_wave_units(const WaveCoding &coding, std::span<const uint8_t> data, int16_t *out) {
    if (coding.encoding != WaveEncoding::ima_adpcm && coding.encoding != WaveEncoding::ms_adpcm) {
        const std::size_t frames = data.size() / coding.unit_bytes;
        convert_to_pcm16(coding, data.data(), frames * coding.channels, out);
        return static_cast<int32_t>(frames);
    }
    int32_t frames = 0;
    for (std::size_t at = 0; at < data.size(); at += coding.unit_bytes) {
        const std::span<const uint8_t> block = data.subspan(at, std::min<std::size_t>(coding.unit_bytes, data.size() - at));
        int16_t *block_out = out + static_cast<std::size_t>(frames) * coding.channels;
        const int32_t decoded = coding.encoding == WaveEncoding::ima_adpcm
                                    ? static_cast<int32_t>(decode_ima_block(block, coding.channels, block_out))
                                    : decode_ms_block(block, coding.channels, coding.predictors, block_out);
        if (decoded < 0)
            return -1;
        frames += decoded;
    }
    return frames;
}

} // namespace sotto
