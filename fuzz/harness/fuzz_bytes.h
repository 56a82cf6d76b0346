// Splits a fuzz input into leading option bytes and the payload that follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sotto::fuzz {

class FuzzBytes {
public:
    FuzzBytes(const uint8_t *data, size_t size) : rest_(data, size) {}

    // The next byte, or 0 once the input is used up.
    uint8_t take_byte() {
        if (rest_.empty()) {
            return 0;
        }
        const uint8_t byte = rest_.front();
        rest_ = rest_.subspan(1);
        return byte;
    }

    // Up to `count` bytes (fewer at the end of the input).
    std::span<const uint8_t> take(size_t count) {
        const size_t n = count < rest_.size() ? count : rest_.size();
        const std::span<const uint8_t> taken = rest_.first(n);
        rest_ = rest_.subspan(n);
        return taken;
    }

    std::span<const uint8_t> rest() const { return rest_; }

private:
    std::span<const uint8_t> rest_;
};

} // namespace sotto::fuzz
