/*
 * Converts PCM in two steps: the channels are mapped first and the rate is changed second, so the
 * resampler is created for the target channel count. With equal rates no resampler exists and the
 * mapped samples go straight to the caller's vector. Output is appended in both cases, and `drain`
 * comes after the last `convert`.
 */
#include "modules/output/format_converter.h"

namespace sotto {
namespace {

int16_t mean_of(std::span<const int16_t> frame) {
    int64_t sum = 0;
    for (int16_t sample : frame) sum += sample;
    // Rounded half away from zero, in integers.
    const auto count = static_cast<int64_t>(frame.size());
    // Integer division truncates, so half the count is added to the magnitude first: {3, 4} gives
    // (7 + 1) / 2 = 4, and {-3, -4} gives -4.
    const int64_t mean = sum >= 0 ? (sum + count / 2) / count : -((-sum + count / 2) / count);
    return static_cast<int16_t>(mean);
}

} // namespace

void mix_channels(std::span<const int16_t> in, uint32_t from_channels, uint32_t to_channels,
                  std::vector<int16_t> &out) {
    const std::size_t frames = in.size() / from_channels;
    out.reserve(out.size() + frames * to_channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::span<const int16_t> frame = in.subspan(i * from_channels, from_channels);
        for (uint32_t c = 0; c < to_channels; ++c) {
            if (to_channels == 1)
                out.push_back(mean_of(frame));
            else if (from_channels == 1)
                out.push_back(frame[0]);
            else
                out.push_back(c < from_channels ? frame[c] : int16_t{0});
        }
    }
}

std::unique_ptr<FormatConverter> FormatConverter::create(PcmShape from, PcmShape to) {
    // `mix_channels` divides by the input channel count.
    if (from.channels == 0 || to.channels == 0) return nullptr;
    std::unique_ptr<Resampler> resampler;
    if (from.sample_rate != to.sample_rate) {
        resampler = Resampler::create(from.sample_rate, to.sample_rate, to.channels);
        if (!resampler) return nullptr;
    }
    return std::unique_ptr<FormatConverter>(new FormatConverter(from, to, std::move(resampler)));
}

bool FormatConverter::convert(std::span<const int16_t> in, std::vector<int16_t> &out) {
    if (!resampler_) {
        mix_channels(in, from_.channels, to_.channels, out);
        return true;
    }
    // `mix_channels` appends, so samples left from the previous call would be resampled again.
    mixed_.clear();
    mix_channels(in, from_.channels, to_.channels, mixed_);
    return resampler_->process(mixed_, out);
}

bool FormatConverter::drain(std::vector<int16_t> &out) { return !resampler_ || resampler_->drain(out); }

} // namespace sotto
