// One device buffer as the sound device sees it. The memory belongs to whoever queued
// the header; the device reads it from `write` until it sets the done bit, and touches
// nothing after that.
#pragma once

#include <atomic>
#include <cstdint>

namespace sotto::platform {

inline constexpr uint32_t HEADER_DONE = 0x1;     // set by the device once the last frame played
inline constexpr uint32_t HEADER_PREPARED = 0x2; // set by prepare, cleared by unprepare
inline constexpr uint32_t HEADER_QUEUED = 0x10;  // set by the device from write until done

struct WaveHeader {
    uint8_t *data = nullptr;
    uint32_t length = 0;   // bytes to play
    uint32_t recorded = 0; // unused for playback
    uintptr_t user = 0;    // the owner's word
    // Written by the device's playback thread as well as by the owner.
    std::atomic<uint32_t> flags{0};
    uint32_t loops = 0;
    WaveHeader *link = nullptr; // the device's own use
    uintptr_t reserved = 0;

    bool has(uint32_t bit) const { return (flags.load(std::memory_order_acquire) & bit) != 0; }
    void set(uint32_t bit) { flags.fetch_or(bit, std::memory_order_acq_rel); }
    void clear(uint32_t bit) { flags.fetch_and(~bit, std::memory_order_acq_rel); }
};

} // namespace sotto::platform
