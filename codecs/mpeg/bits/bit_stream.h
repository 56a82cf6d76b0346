// The decoder's input record: the loaded frame, its bit cursor and the Layer III
// main-data reservoir, with the bit reader working on it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/stream/read_ahead.h"

struct Engine;

namespace sotto::mpeg {

inline constexpr uint32_t kFrameBufferBytes = 2048;
inline constexpr uint32_t kFrameBufferWords = kFrameBufferBytes / 4;
// Zero words that always follow the loaded data: a reader that has checked that a run
// of reads stays among them (BitWindow::within_guard) reads without the per-word bound.
inline constexpr uint32_t kFrameGuardWords = 192;
inline constexpr uint32_t kReservoirBytes = 4096;
inline constexpr uint32_t kLeadingTagCapture = 256 * 1024;

struct BitStream {
    Engine *engine = nullptr;
    // The loaded bytes as 32-bit words whose values are the stream's big-endian
    // words (first stream byte in bits 31..24). `loaded_words` words hold data and
    // the kFrameGuardWords words after them are zero; reads clamp their word index at
    // loaded_words, so reads past the loaded data yield zero bits and never leave the
    // buffer whatever a damaged frame asks for.
    std::array<uint32_t, kFrameBufferWords + kFrameGuardWords> frame_words{};
    uint32_t loaded_words = 0;
    uint32_t word = 0;       // index of the word being read
    uint32_t bits_left = 32; // unread bits of that word, 1..32

    // Ring of Layer III main data, stored as read. Both offsets stay below
    // kReservoirBytes: a write that reaches the ring's end continues at offset 0.
    std::array<uint8_t, kReservoirBytes> reservoir{};
    uint32_t reservoir_frame_start = 0; // offset of this frame's own main data
    uint32_t reservoir_write = 0;       // offset where the next main data goes
    uint32_t reservoir_fill = 0;        // bytes of the ring that hold main data

    // Frame input state (frame_reader.h). `in_sync`: the last frame delivered was
    // trusted and the next header is expected right after it. `discontinuity`: bytes
    // were passed over since that frame (or nothing was delivered yet), so the next
    // frame's main data cannot reach back into the ring. `last` is the header of the
    // last frame delivered; `free_format_bytes` the length of a free-format frame
    // without its padding slot, once two headers have shown it (0 until then).
    ReadAhead ahead;
    uint32_t in_sync = 0;
    uint32_t discontinuity = 1;
    uint32_t at_boundary = 0; // the search stands right after a frame or a tag
    uint32_t input_ended = 0;
    FrameHeader last{};
    uint32_t frame_bytes = 0; // of the frame delivered last, header included
    uint32_t free_format_bytes = 0;
    uint32_t tag_bytes_left = 0; // of a tag being passed over
    uint32_t search_budget = 0;  // bytes one read_frame call may still pass over

    // Called with the first bytes (up to kLeadingTagCapture, header included) of each
    // ID3v2 tag in front of the first frame of a stream.
    std::function<void(std::span<const uint8_t>)> on_leading_id3v2_tag;
    uint32_t before_first_frame = 0; // set by stream_begin, cleared by the first frame
    // Bytes of the ID3v2 tag at the stream's start when its fields were published from
    // elsewhere (the scan of a seekable input): that tag is passed over uncaptured.
    uint32_t published_first_tag = 0;
    uint32_t capturing_tag = 0; // the tag being passed over goes to the callback
    uint32_t capture_wanted = 0;
    std::vector<uint8_t> tag_capture;
};

// Puts the cursor on the first loaded bit.
inline void reset_cursor(BitStream &s) {
    s.word = 0;
    s.bits_left = 32;
}

// Declares how many bytes of frame_words hold data: the rest of the last word and
// the guard words after it become zero, so reads beyond them see zero bits.
inline void set_loaded_bytes(BitStream &s, uint32_t bytes) {
    bytes = std::min(bytes, kFrameBufferBytes);
    uint32_t full = bytes / 4, rest = bytes % 4;
    if (rest != 0) {
        s.frame_words[full] &= ~(0xFFFFFFFFu >> (8 * rest));
        ++full;
    }
    s.loaded_words = full;
    std::fill_n(s.frame_words.begin() + full, kFrameGuardWords, 0u);
}

// Copies `count` stream bytes into frame_words starting at byte offset 0, in the
// word order the bit reader expects, and declares them loaded.
void load_frame_bytes(BitStream &s, const uint8_t *bytes, uint32_t count);

inline uint32_t loaded_word(const BitStream &s, uint32_t index) {
    return s.frame_words[std::min(index, s.loaded_words)];
}

// Next n bits (0..16) as an unsigned value; n from 17 to 32 only advances the cursor.
inline uint32_t get_bits(BitStream &s, uint32_t n) {
    if (n == 0) return 0;
    uint32_t w = loaded_word(s, s.word);
    int32_t d = int32_t(s.bits_left) - int32_t(n);
    uint32_t mask = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
    if (d > 0) {
        s.bits_left = uint32_t(d);
        return (w >> d) & mask;
    }
    s.word = std::min(s.word + 1, s.loaded_words);
    if (d == 0) {
        s.bits_left = 32;
        return w & mask;
    }
    uint32_t next = loaded_word(s, s.word);
    s.bits_left = uint32_t(32 + d);
    return ((w << -d) | (next >> (32 + d))) & mask;
}

// Moves the cursor back by n bits (1..32).
inline void unget_bits(BitStream &s, uint32_t n) {
    s.bits_left += n;
    if (s.bits_left > 32) {
        s.bits_left -= 32;
        if (s.word > 0) --s.word;
    }
}

// Puts the cursor `bits` bits after the start of the loaded data.
inline void set_bit_position(BitStream &s, uint32_t bits) {
    s.word = std::min(bits / 32, s.loaded_words);
    s.bits_left = 32 - bits % 32;
}

// Bits consumed since the start of the loaded data (saturates at the loaded end).
inline uint32_t bit_position(const BitStream &s) { return s.word * 32 + (32 - s.bits_left); }

} // namespace sotto::mpeg
