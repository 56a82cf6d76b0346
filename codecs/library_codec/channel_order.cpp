#include "codecs/library_codec/channel_order.h"

#include <array>
#include <cstddef>

#include "codecs/library_codec/format_decoder.h"

namespace sotto {
namespace {

using Order = std::array<uint8_t, largest_channel_count>;

// For each channel count, the Vorbis position of every WAVE position.
constexpr std::array<Order, largest_channel_count + 1> vorbis_source{{
    {},
    {0},
    {0, 1},
    {0, 2, 1},                // L C R → L R C
    {0, 1, 2, 3},             // quadraphonic: the same
    {0, 2, 1, 3, 4},          // L C R BL BR → L R C BL BR
    {0, 2, 1, 5, 3, 4},       // L C R BL BR LFE → L R C LFE BL BR
    {0, 2, 1, 6, 5, 3, 4},    // L C R SL SR BC LFE → L R C LFE BC SL SR
    {0, 2, 1, 7, 5, 6, 3, 4}, // L C R SL SR BL BR LFE → L R C LFE BL BR SL SR
}};

} // namespace

void vorbis_to_wave_order(int16_t *samples, uint32_t frames, uint32_t channels) {
    if (channels < 3 || channels > largest_channel_count || channels == 4) return;
    const Order &source = vorbis_source[channels];
    std::array<int16_t, largest_channel_count> frame{};
    for (uint32_t f = 0; f < frames; ++f) {
        int16_t *at = samples + static_cast<std::size_t>(f) * channels;
        for (uint32_t c = 0; c < channels; ++c) frame[c] = at[source[c]];
        for (uint32_t c = 0; c < channels; ++c) at[c] = frame[c];
    }
}

} // namespace sotto
