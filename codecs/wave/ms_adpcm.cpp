/*
 * Turns one block into interleaved 16-bit samples with a small predictor per channel. The block
 * header loads each channel's state, and its two samples are also the first two frames of output.
 * Each later code goes through its channel's expand, which updates the state the next code depends
 * on, so codes must be taken in order.
 */
#include "codecs/wave/ms_adpcm.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "codecs/wave/adpcm_tables.h"

namespace sotto {
namespace {

constexpr uint32_t header_bytes = 7;
constexpr int32_t smallest_step = 16;
// The step grows by up to three times per code; damaged blocks could grow it without
// end.
constexpr int64_t largest_step = INT32_MAX;

struct MsChannel {
    AdpcmCoefficients weights;
    int32_t step;
    int32_t last;
    int32_t before_last;

    // With weights 256 and 0, last 100 and step 16, code 3 gives 100 + 3 * 16 = 148, and code 15,
    // read as -1, gives 84. The sample uses the old step; only then is the step scaled for the
    // next code.
    int16_t expand(uint8_t code) {
        const int32_t signed_code = code >= 8 ? code - 16 : code;
        const int64_t predicted = (int64_t{last} * weights.first + int64_t{before_last} * weights.second) >> 8;
        const int32_t sample =
            static_cast<int32_t>(std::clamp<int64_t>(predicted + int64_t{signed_code} * step, -32768, 32767));
        before_last = last;
        last = sample;
        step = static_cast<int32_t>(
            std::clamp<int64_t>((int64_t{ms_adpcm_adaptation[code]} * step) >> 8, smallest_step, largest_step));
        return static_cast<int16_t>(sample);
    }
};

int16_t le16_at(const uint8_t *bytes) { return static_cast<int16_t>(bytes[0] | (bytes[1] << 8)); }

} // namespace

int32_t decode_ms_block(std::span<const uint8_t> block, uint32_t channels,
                        std::span<const AdpcmCoefficients> predictors, int16_t *out) {
    if (channels == 0 || block.size() < header_bytes * channels) return 0;
    // The header holds all channels' predictor numbers, then all steps, then all last
    // samples, then all samples before the last.
    std::array<MsChannel, 8> state{};
    const uint8_t *h = block.data();
    // For two channels the predictor numbers lie at 0 and 1, the steps at 2 and 4, the last
    // samples at 6 and 8, the earlier ones at 10 and 12, and the codes start at 14.
    for (uint32_t c = 0; c < channels; ++c) {
        if (h[c] >= predictors.size()) return -1;
        state[c].weights = predictors[h[c]];
        state[c].step = le16_at(h + channels + 2 * c);
        state[c].last = le16_at(h + 3 * channels + 2 * c);
        state[c].before_last = le16_at(h + 5 * channels + 2 * c);
        out[c] = static_cast<int16_t>(state[c].before_last);
        out[channels + c] = static_cast<int16_t>(state[c].last);
    }
    const std::span<const uint8_t> codes = block.subspan(header_bytes * channels);
    // Codes that do not fill a frame are dropped: five bytes for three channels hold ten codes, of
    // which nine are used.
    const std::size_t code_count = codes.size() * 2 / channels * channels;
    int16_t *samples = out + 2 * channels;
    for (std::size_t i = 0; i < code_count; ++i) {
        const uint8_t byte = codes[i / 2];
        const uint8_t code = (i & 1) ? byte & 0x0F : byte >> 4;
        samples[i] = state[i % channels].expand(code);
    }
    return static_cast<int32_t>(2 + code_count / channels);
}

} // namespace sotto
