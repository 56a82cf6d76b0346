// The last frames written to a device, kept so that what the device holds but has not
// yet played can be written again in another form (faded out, at a stop).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sotto::platform {

class RecentFrames {
public:
    // Keeps up to `capacity` frames of `channels` samples; forgets what it held.
    void reset(std::size_t capacity, uint32_t channels) {
        channels_ = channels;
        samples_.assign(capacity * channels, 0);
        capacity_ = capacity;
        end_ = 0;
        held_ = 0;
    }

    void clear() { held_ = 0; }

    // How many of the last frames it can give back.
    std::size_t held() const { return held_; }

    void append(const int16_t *samples, std::size_t frames) {
        if (capacity_ == 0) {
            return;
        }
        if (frames > capacity_) {
            samples += (frames - capacity_) * channels_;
            frames = capacity_;
        }
        for (std::size_t done = 0; done < frames;) {
            const std::size_t run = std::min(frames - done, capacity_ - end_);
            std::copy_n(samples + done * channels_, run * channels_,
                        samples_.begin() + static_cast<std::ptrdiff_t>(end_ * channels_));
            done += run;
            end_ = (end_ + run) % capacity_;
        }
        held_ = std::min(capacity_, held_ + frames);
    }

    // Copies `frames` frames to `out`, starting `back` frames before the last one's end
    // (frames <= back <= held()).
    void copy_back(std::size_t back, std::size_t frames, int16_t *out) const {
        std::size_t at = (end_ + capacity_ - back) % capacity_;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t run = std::min(frames - done, capacity_ - at);
            std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at * channels_), run * channels_,
                        out + done * channels_);
            done += run;
            at = (at + run) % capacity_;
        }
    }

private:
    std::vector<int16_t> samples_;
    std::size_t capacity_ = 0;
    std::size_t end_ = 0; // where the next frame goes
    std::size_t held_ = 0;
    uint32_t channels_ = 0;
};

} // namespace sotto::platform
