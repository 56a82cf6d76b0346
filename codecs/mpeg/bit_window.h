// A faster reader for long runs of fields: the next bits of the loaded frame are kept
// left-aligned in a 64-bit window that is refilled a whole word at a time, so a field
// costs a shift instead of the word arithmetic of get_bits. It reads exactly what
// get_bits would (zero bits past the loaded data) and hands the cursor back on
// destruction, as get_bits would have left it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "codecs/mpeg/bit_stream.h"

namespace sotto::mpeg {

class BitWindow {
  public:
    explicit BitWindow(BitStream &stream)
        : stream_(stream), position_(std::min(stream.word, stream.loaded_words) * 32 + 32 - stream.bits_left),
          next_word_(stream.word) {
        // The unread part of the current word, then whole words.
        window_ = uint64_t(loaded_word(stream, next_word_++)) << (64 - stream.bits_left);
        available_ = stream.bits_left;
    }

    BitWindow(const BitWindow &) = delete;
    BitWindow &operator=(const BitWindow &) = delete;

    ~BitWindow() { put_back(); }

    // The next n bits (0..32) as an unsigned value.
    uint32_t get(uint32_t n) {
        if (n == 0) return 0;
        if (available_ < n) refill();
        const uint32_t value = uint32_t(window_ >> (64 - n));
        window_ <<= n;
        available_ -= n;
        position_ += n;
        return value;
    }

  private:
    void refill() {
        window_ |= uint64_t(loaded_word(stream_, next_word_++)) << (32 - available_);
        available_ += 32;
    }

    // get_bits stops its word index at the loaded end and counts the bits beyond it
    // within that last word.
    void put_back() {
        const uint32_t end = stream_.loaded_words * 32;
        if (position_ < end) {
            stream_.word = position_ / 32;
            stream_.bits_left = 32 - position_ % 32;
        } else {
            stream_.word = stream_.loaded_words;
            stream_.bits_left = 32 - (position_ - end) % 32;
        }
    }

    BitStream &stream_;
    uint64_t window_ = 0;    // unread bits, first in bit 63
    uint32_t available_ = 0; // valid bits in window_
    uint32_t position_;      // bits consumed from the start of the loaded data
    uint32_t next_word_;     // index of the word the next refill loads
};

} // namespace sotto::mpeg
