/*
 * Decodes one block of IMA ADPCM into interleaved 16-bit samples. Each channel's header gives its
 * first sample and step index, and every 4-bit code then updates that state, so a channel's codes
 * must be expanded in order. No state passes from one block to the next. The result is the number
 * of frames written, 0 when the block cannot hold the headers.
 */
#include "codecs/wave/ima_adpcm.h"

#include <algorithm>

#include "codecs/wave/adpcm_tables.h"

namespace sotto {
namespace {

constexpr uint32_t header_bytes = 4;
constexpr uint32_t group_bytes = 4;
constexpr int32_t largest_index = static_cast<int32_t>(ima_step_sizes.size()) - 1;

struct ImaChannel {
    int32_t sample;
    int32_t index;

    // The difference is built from the code's bits as shifted copies of the step,
    // exactly as the encoder built it.
    int16_t expand(uint8_t code) {
        const int32_t step = ima_step_sizes[static_cast<std::size_t>(index)];
        // At index 0 the step is 7, so code 7 gives 0 + 1 + 3 + 7 = 11 and then moves the index to
        // 8.
        int32_t difference = step >> 3;
        if (code & 1) difference += step >> 2;
        if (code & 2) difference += step >> 1;
        if (code & 4) difference += step;
        sample += (code & 8) ? -difference : difference;
        sample = std::clamp(sample, -32768, 32767);
        index = std::clamp(index + ima_index_changes[code & 7], 0, largest_index);
        return static_cast<int16_t>(sample);
    }
};

} // namespace

uint32_t decode_ima_block(std::span<const uint8_t> block, uint32_t channels, int16_t *out) {
    if (channels == 0 || block.size() < header_bytes * channels) return 0;
    std::array<ImaChannel, 8> state{};
    for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t *h = block.data() + header_bytes * c;
        state[c].sample = static_cast<int16_t>(h[0] | (h[1] << 8));
        state[c].index = std::clamp<int32_t>(h[2], 0, largest_index);
        out[c] = static_cast<int16_t>(state[c].sample);
    }
    // The division drops an incomplete last group. A mono block of 256 bytes has 252 / 4 = 63
    // groups, hence 505 frames.
    const uint32_t groups = static_cast<uint32_t>(block.size() - header_bytes * channels) / (group_bytes * channels);
    const uint8_t *codes = block.data() + header_bytes * channels;
    for (uint32_t g = 0; g < groups; ++g) {
        int16_t *frames = out + (1 + 8 * g) * channels;
        for (uint32_t c = 0; c < channels; ++c) {
            const uint8_t *bytes = codes + (g * channels + c) * group_bytes;
            for (uint32_t i = 0; i < 8; ++i) {
                // The low four bits of a byte come before the high four.
                const uint8_t code = (i & 1) ? bytes[i / 2] >> 4 : bytes[i / 2] & 0x0F;
                frames[i * channels + c] = state[c].expand(code);
            }
        }
    }
    return 1 + 8 * groups;
}

} // namespace sotto
