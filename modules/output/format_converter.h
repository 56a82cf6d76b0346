// Converts PCM of one sample rate and channel count to another, so that a file whose
// header already declares a format keeps holding that format when a later stream (or
// a change inside a stream) brings another one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "modules/output/resampler.h"

namespace sotto {

struct PcmShape {
    uint32_t sample_rate;
    uint32_t channels;
    bool operator==(const PcmShape &) const = default;
};

class FormatConverter {
public:
    // None when the rates differ and no resampler is available.
    static std::unique_ptr<FormatConverter> create(PcmShape from, PcmShape to);

    PcmShape from() const { return from_; }

    // Appends the converted samples of whole frames of `in` to `out`.
    bool convert(std::span<const int16_t> in, std::vector<int16_t> &out);
    // Appends what the resampler still holds; the converter is done afterwards.
    bool drain(std::vector<int16_t> &out);

private:
    FormatConverter(PcmShape from, PcmShape to, std::unique_ptr<Resampler> resampler)
        : from_(from), to_(to), resampler_(std::move(resampler)) {}

    PcmShape from_;
    PcmShape to_;
    std::unique_ptr<Resampler> resampler_; // none when only the channels change
    std::vector<int16_t> mixed_;
};

// Maps interleaved frames of `from_channels` to `to_channels`: one output channel is
// the mean of all input channels, one input channel goes to every output channel, and
// otherwise each output channel takes the input channel of its number, silence where
// the input has none.
void mix_channels(std::span<const int16_t> in, uint32_t from_channels, uint32_t to_channels, std::vector<int16_t> &out);

} // namespace sotto
