// Sample-rate conversion of interleaved 16-bit PCM with libsoxr, which is opened at run
// time on first use: a run that never converts neither maps it nor the libraries it
// pulls in.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sotto {

class Resampler {
public:
    // None when libsoxr cannot be loaded or refuses the rates.
    static std::unique_ptr<Resampler> create(uint32_t from_rate, uint32_t to_rate, uint32_t channels);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    // Appends the converted samples to `out`; the resampler keeps a few milliseconds
    // of history, which `drain` gives out at the end.
    bool process(std::span<const int16_t> in, std::vector<int16_t> &out);
    bool drain(std::vector<int16_t> &out);

private:
    Resampler(void *state, uint32_t channels) : state_(state), channels_(channels) {}
    bool run(const int16_t *in, std::size_t in_frames, std::vector<int16_t> &out);

    void *state_;
    uint32_t channels_;
};

} // namespace sotto
