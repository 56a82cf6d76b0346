/*
 * Converts one decoded frame to 16-bit samples and adds them to the caller's vector. append_pcm16
 * checks the channel count, asks wave_order which source channel belongs in each output position,
 * and grows the vector once. It then picks the interleave instance for the sample type, which
 * writes straight into the new space.
 */
#include "codecs/ffmpeg/pcm_interleaving.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>

#include "codecs/integer_rounding.h"
#include "codecs/library_codec/format_decoder.h"

namespace sotto {
namespace {

// Rounded to the nearest, ties to even, and clipped; NaN gives the lowest value. No call
// into the C math library, which the player then need not load.
int16_t from_float(float sample) {
    const float scaled = sample * 32768.0f;
    // Written as a negation so that NaN, which fails every comparison, also returns here and never
    // reaches the integer conversion.
    if (!(scaled > -32768.0f)) return INT16_MIN;
    // Full scale, 1.0, becomes 32768, one more than int16_t holds, and is clipped here.
    if (scaled >= 32767.0f) return INT16_MAX;
    return static_cast<int16_t>(round_to_integer(scaled));
}
int16_t from_s16(int16_t sample) { return sample; }
int16_t from_s32(int32_t sample) { return static_cast<int16_t>(sample >> 16); }

using Order = std::array<int, largest_channel_count>;

// For each output position, the frame's channel that goes there.
Order wave_order(const AVChannelLayout &layout, int channels) {
    Order order{};
    std::iota(order.begin(), order.begin() + channels, 0);
    // Sorts channel indexes, not samples: map ids 2, 0, 1 give the order 1, 2, 0. Other layouts
    // keep the identity order.
    if (layout.order == AV_CHANNEL_ORDER_CUSTOM && layout.u.map != nullptr)
        std::stable_sort(order.begin(), order.begin() + channels,
                         [&](int a, int b) { return layout.u.map[a].id < layout.u.map[b].id; });
    return order;
}

template <typename Sample, int16_t (*convert)(Sample)>
void interleave(const AVFrame &frame, bool planar, const Order &order, int channels, int16_t *out) {
    const auto frames = static_cast<std::size_t>(frame.nb_samples);
    for (int c = 0; c < channels; ++c) {
        const int source = order[static_cast<std::size_t>(c)];
        // Planar channels are reached through extended_data because data has room for only eight
        // plane pointers. Interleaved samples share one plane: in stereo, source 1 starts at 1 and
        // steps by 2.
        const auto *plane = reinterpret_cast<const Sample *>(planar ? frame.extended_data[source] : frame.data[0]);
        const std::size_t first = planar ? 0 : static_cast<std::size_t>(source);
        const std::size_t step = planar ? 1 : static_cast<std::size_t>(channels);
        for (std::size_t i = 0; i < frames; ++i) out[i * channels + c] = convert(plane[first + i * step]);
    }
}

} // namespace

bool append_pcm16(const AVFrame &frame, std::vector<int16_t> &out) {
    const int channels = frame.ch_layout.nb_channels;
    // This must precede wave_order, whose array holds at most largest_channel_count entries.
    if (channels < 1 || channels > static_cast<int>(largest_channel_count) || frame.nb_samples < 0) return false;
    const std::size_t at = out.size();
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S32P;
    const Order order = wave_order(frame.ch_layout, channels);
    out.resize(at + static_cast<std::size_t>(frame.nb_samples) * static_cast<std::size_t>(channels));
    int16_t *to = out.data() + at;
    switch (format) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP: interleave<float, from_float>(frame, planar, order, channels, to); return true;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P: interleave<int16_t, from_s16>(frame, planar, order, channels, to); return true;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P: interleave<int32_t, from_s32>(frame, planar, order, channels, to); return true;
    // The space added above is taken back, so a refused format leaves the caller's samples as they
    // were.
    default: out.resize(at); return false;
    }
}

} // namespace sotto
