// Bytes read from the input ahead of the frame being decoded. The input delivers only
// whole requests, so a frame candidate can be checked against what follows it only when
// those bytes are kept: a candidate that fails gives its bytes back and the search goes
// on one byte further, without asking the input for anything twice.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace sotto::mpeg {

// Room for two of the longest frames and the look at what follows them.
inline constexpr uint32_t kReadAheadBytes = 8192;

class ReadAhead {
public:
    uint32_t size() const { return end_ - begin_; }
    bool empty() const { return end_ == begin_; }
    const uint8_t *data() const { return bytes_.data() + begin_; }
    std::span<const uint8_t> view(uint32_t from = 0) const { return {data() + from, size() - from}; }
    uint8_t operator[](uint32_t i) const { return bytes_[begin_ + i]; }

    void drop(uint32_t count) {
        begin_ += count < size() ? count : size();
        if (begin_ == end_) begin_ = end_ = 0;
    }
    void clear() { begin_ = end_ = 0; }

    // Bytes that can still be appended at the end.
    uint32_t room() const { return kReadAheadBytes - size(); }
    // Where `count` more bytes are written (count <= room()); commit() makes them count.
    uint8_t *append_area(uint32_t count) {
        if (end_ + count > kReadAheadBytes) {
            std::memmove(bytes_.data(), data(), size());
            end_ -= begin_;
            begin_ = 0;
        }
        return bytes_.data() + end_;
    }
    void commit(uint32_t count) { end_ += count; }

private:
    std::array<uint8_t, kReadAheadBytes> bytes_{};
    uint32_t begin_ = 0;
    uint32_t end_ = 0;
};

} // namespace sotto::mpeg
