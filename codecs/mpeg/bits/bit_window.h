// A faster reader for long runs of fields: the next bits of the loaded frame are kept
// left-aligned in a 64-bit window that is refilled a whole word at a time, so a field
// costs a shift instead of the word arithmetic of get_bits. It reads exactly what
// get_bits would (zero bits past the loaded data) and hands the cursor back on
// destruction, as get_bits would have left it.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "codecs/mpeg/bits/bit_stream.h"

namespace sotto::mpeg {

class BitWindow {
public:
    // The unread part of the current word first.
    explicit BitWindow(BitStream &stream)
        : stream_(stream), window_(uint64_t(loaded_word(stream, stream.word)) << (64 - stream.bits_left)),
          available_(stream.bits_left), next_word_(stream.word + 1) {}

    BitWindow(const BitWindow &) = delete;
    BitWindow &operator=(const BitWindow &) = delete;

    ~BitWindow() { put_back(); }

    // True when a run of reads of at most `bits` bits in all loads only words within the
    // loaded data or its zero guard: the run's reads may then skip the bound (InGuard).
    bool within_guard(uint32_t bits) const {
        // The window holds at least one bit and loads a word when it holds fewer than 32,
        // so such a run loads at most ceil(bits / 32) + 1 words.
        return next_word_ + (bits + 31) / 32 + 1 <= stream_.loaded_words + kFrameGuardWords;
    }

    // The most bits a run of reads may take and still pass within_guard.
    uint32_t bits_within_guard() const {
        const int64_t words = int64_t(stream_.loaded_words) + kFrameGuardWords - next_word_ - 1;
        return words > 0 ? uint32_t(words) * 32 : 0;
    }

    // The next n bits (1..32) as an unsigned value.
    template <bool InGuard = false> uint32_t get(uint32_t n) {
        assert(n >= 1 && n <= 32);
        top_up<InGuard>();
        const uint32_t value = uint32_t(window_ >> (64 - n));
        window_ <<= n;
        available_ -= n;
        return value;
    }

    // The next 32 bits, first in bit 31, without consuming them.
    template <bool InGuard = false> uint32_t peek32() {
        top_up<InGuard>();
        return uint32_t(window_ >> 32);
    }

    // Consumes n bits (0..32) of those the last peek32 showed.
    void skip(uint32_t n) {
        window_ <<= n;
        available_ -= n;
    }

    // Bits consumed from the start of the loaded data.
    uint32_t position() const { return next_word_ * 32 - available_; }

private:
    // Leaves at least 32 bits in the window: with fewer, the next word goes in below
    // them. Without a branch, which would be mispredicted about every third time.
    template <bool InGuard> void top_up() {
        assert(!InGuard || next_word_ < stream_.loaded_words + kFrameGuardWords);
        const uint64_t word = InGuard ? stream_.frame_words[next_word_] : loaded_word(stream_, next_word_);
        const uint32_t low = (available_ - 32) >> 31; // 1 when fewer than 32 bits are left
        window_ |= (word << ((32 - available_) & 63)) & (0 - uint64_t(low));
        next_word_ += low;
        available_ += 32 * low;
    }

    // get_bits stops its word index at the loaded end and counts the bits beyond it
    // within that last word.
    void put_back() {
        const uint32_t position = this->position();
        const uint32_t end = stream_.loaded_words * 32;
        if (position < end) {
            stream_.word = position / 32;
            stream_.bits_left = 32 - position % 32;
        } else {
            stream_.word = stream_.loaded_words;
            stream_.bits_left = 32 - (position - end) % 32;
        }
    }

    BitStream &stream_;
    uint64_t window_;    // unread bits, first in bit 63
    uint32_t available_; // valid bits in window_
    uint32_t next_word_; // index of the word the next refill loads
};

} // namespace sotto::mpeg
