// Comparison of a decoded stream with its reference output: the common length, up to
// four leading silent frames of the decoded output dropped where that aligns better,
// the largest sample difference and the PSNR against 16-bit full scale.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

namespace conformance {

struct Comparison {
    size_t compared = 0;
    int max_difference = 0;
    double psnr = std::numeric_limits<double>::infinity();
    size_t dropped_frames = 0;
};

inline Comparison compare_samples(std::span<const int16_t> decoded, std::span<const int16_t> reference) {
    Comparison result;
    result.compared = std::min(decoded.size(), reference.size());
    double squares = 0.0;
    for (size_t i = 0; i < result.compared; ++i) {
        const int difference = std::abs(int(decoded[i]) - int(reference[i]));
        result.max_difference = std::max(result.max_difference, difference);
        squares += double(difference) * double(difference);
    }
    if (result.compared != 0 && squares > 0.0)
        result.psnr = 10.0 * std::log10(32768.0 * 32768.0 / (squares / double(result.compared)));
    return result;
}

inline bool all_zero(std::span<const int16_t> samples) {
    for (int16_t s : samples)
        if (s != 0) return false;
    return true;
}

// `frame_sizes` are the decoded output's frames in samples (all channels), in order.
inline Comparison compare_aligned(std::span<const int16_t> decoded, std::span<const size_t> frame_sizes,
                                  std::span<const int16_t> reference) {
    Comparison best = compare_samples(decoded, reference);
    size_t skip = 0;
    for (size_t dropped = 1; dropped <= 4 && dropped <= frame_sizes.size(); ++dropped) {
        const size_t size = frame_sizes[dropped - 1];
        if (skip + size > decoded.size() || !all_zero(decoded.subspan(skip, size))) break;
        skip += size;
        Comparison candidate = compare_samples(decoded.subspan(skip), reference);
        candidate.dropped_frames = dropped;
        if (candidate.psnr > best.psnr ||
            (candidate.psnr == best.psnr && candidate.max_difference < best.max_difference))
            best = candidate;
    }
    return best;
}

inline bool passes(const Comparison &c) { return c.compared != 0 && c.psnr >= 96.0 && c.max_difference <= 1; }

} // namespace conformance
