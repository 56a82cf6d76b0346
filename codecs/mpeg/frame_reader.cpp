// The read state machine: header (with search), body, Layer III main data into the
// ring, and the look-ahead that verifies a frame found by search.
#include "codecs/mpeg/frame_reader.h"

#include <algorithm>
#include <cstring>

#include "sotto/engine.h"

namespace sotto::mpeg {
namespace {

constexpr int32_t kFalseSync = STATUS_DECODE_ERROR; // internal only, never returned

int32_t read_input(BitStream &s, void *buffer, uint32_t count) {
    if (count == 0) return STATUS_OK;
    return s.engine->services.input_read(s.engine, buffer, count);
}

uint32_t big_endian_word(const uint8_t *b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

int32_t read_word(BitStream &s, uint32_t &word) {
    uint8_t bytes[4];
    const int32_t status = read_input(s, bytes, 4);
    if (status == STATUS_OK) word = big_endian_word(bytes);
    return status;
}

// Reads `count` stream bytes straight into the frame buffer, then turns each group of
// four into the word the bit reader expects.
int32_t read_into_frame_buffer(BitStream &s, uint32_t count) {
    count = std::min(count, kFrameBufferBytes);
    auto *bytes = reinterpret_cast<uint8_t *>(s.frame_words.data());
    const int32_t status = read_input(s, bytes, count);
    if (status != STATUS_OK) return status;
    // Rounds up so a trailing partial group is converted too: 34 bytes make 9 words, the last one
    // completed by two bytes already in the buffer, while the loaded count stays 34.
    const uint32_t words = (count + 3) / 4;
    for (uint32_t i = 0; i < words; ++i) {
        uint8_t group[4];
        std::memcpy(group, bytes + 4 * i, 4);
        s.frame_words[i] = big_endian_word(group);
    }
    set_loaded_bytes(s, count);
    return STATUS_OK;
}

// A zero protection bit means a 16-bit CRC precedes the side information, so its two bytes are
// loaded along with it.
uint32_t side_information_bytes(const FrameHeader &h) {
    return side_info_length(h) + (h.protection_bit == 0 ? 2 : 0);
}

// Appends the frame's main data to the ring, wrapping at its end. The write offset
// always stays inside the ring, so the frame's start offset does too.
int32_t read_main_data(BitStream &s, uint32_t count) {
    count = std::min(count, kReservoirBytes);
    if (s.read_state == kNeedMainData) {
        s.reservoir_frame_start = s.reservoir_write;
        const uint32_t room = kReservoirBytes - s.reservoir_write;
        // A frame that fills the room exactly takes the wrapped path: its second read is for zero
        // bytes, which succeeds without calling the engine, and the write offset becomes 0.
        if (count < room) {
            const int32_t status = read_input(s, s.reservoir.data() + s.reservoir_write, count);
            if (status != STATUS_OK) return status;
            s.reservoir_write += count;
            return STATUS_OK;
        }
        const int32_t status = read_input(s, s.reservoir.data() + s.reservoir_write, room);
        if (status != STATUS_OK) return status;
        // Records that the first part is in the ring, so a retry reads only the rest. The write
        // offset must not move before that, as the rest is computed from it: 250 bytes with 100 of
        // room leave 150, and the offset ends at 150.
        s.read_state = kNeedWrappedMainData;
    }
    const uint32_t rest = count - (kReservoirBytes - s.reservoir_write);
    const int32_t status = read_input(s, s.reservoir.data(), rest);
    if (status != STATUS_OK) return status;
    s.reservoir_write = rest;
    return STATUS_OK;
}

int32_t load_frame(BitStream &s, const FrameHeader &h) {
    const uint32_t body = frame_length(h) - 4;
    if (s.read_state == kNeedBody) {
        reset_cursor(s);
        if (h.layer_code != kLayer3Code) {
            const int32_t status = read_into_frame_buffer(s, body);
            if (status != STATUS_OK) return status;
        } else {
            const int32_t status = read_into_frame_buffer(s, side_information_bytes(h));
            if (status != STATUS_OK) return status;
            s.read_state = kNeedMainData;
        }
    }
    if (s.read_state == kNeedMainData || s.read_state == kNeedWrappedMainData) {
        const uint32_t side = side_information_bytes(h);
        // A frame too short for its side information gets no main data; the test keeps the
        // unsigned subtraction from wrapping.
        const int32_t status = read_main_data(s, body > side ? body - side : 0);
        if (status != STATUS_OK) return status;
    }
    // Steps over the CRC, whose value is not checked. This comes after the last read, so a load
    // resumed after an interruption cannot skip it twice.
    if (h.protection_bit == 0) get_bits(s, 16);
    return STATUS_OK;
}

// A frame found by search is delivered only when the next four bytes are a valid
// header too (or the input ends right after it).
int32_t verify_successor(BitStream &s) {
    uint32_t word = 0;
    const int32_t status = read_word(s, word);
    if (status == STATUS_END_OF_INPUT) {
        s.read_state = kNeedHeader;
        return STATUS_OK;
    }
    if (status != STATUS_OK) {
        // read_state stays at kNeedLookahead, so the next call retries only this check and keeps
        // the loaded frame.
        s.lookahead_valid = 0;
        return status;
    }
    s.read_state = kNeedHeader;
    if (!has_sync(word)) return kFalseSync;
    const FrameHeader next = parse_header(word);
    if (!header_valid(next)) return kFalseSync;
    // The four bytes are already consumed, so next_header hands out this copy instead of reading
    // them again.
    s.lookahead = next;
    s.lookahead_valid = 1;
    s.in_sync = 1;
    return STATUS_OK;
}

int32_t next_header(BitStream &s, FrameHeader &h) {
    if (s.lookahead_valid) {
        h = s.lookahead;
        s.lookahead_valid = 0;
        return STATUS_OK;
    }
    int32_t status = sync_header(s, h);
    while (status == STATUS_OK && !header_valid(h)) {
        // A bad header costs the sync, so the next frame found must pass verify_successor before
        // delivery.
        s.in_sync = 0;
        status = sync_header(s, h);
    }
    return status;
}

} // namespace

void stream_init(BitStream &stream, Engine *engine) {
    stream.engine = engine;
    stream_reset(stream);
}

// The engine binding survives. With in_sync cleared, the first frame afterwards goes through the
// look-ahead.
void stream_reset(BitStream &s) {
    reset_cursor(s);
    set_loaded_bytes(s, 0);
    s.reservoir_frame_start = 0;
    s.reservoir_write = 0;
    s.reservoir_fill = 0;
    s.in_sync = 0;
    s.read_state = kNeedHeader;
    s.lookahead_valid = 0;
}

int32_t sync_header(BitStream &s, FrameHeader &header) {
    uint32_t word = 0;
    int32_t status = read_word(s, word);
    if (status != STATUS_OK) {
        s.in_sync = 0;
        return status;
    }
    // Slides the four-byte window one byte at a time: 00 00 FF FB followed by 90 64 becomes FF FB
    // 90 64 after two steps.
    while (!has_sync(word)) {
        s.in_sync = 0;
        uint8_t byte = 0;
        status = read_input(s, &byte, 1);
        if (status != STATUS_OK) return status;
        word = word << 8 | byte;
    }
    header = parse_header(word);
    return STATUS_OK;
}

// In sync, a frame is returned as soon as it is loaded; otherwise it must pass the look-ahead, and
// a false sync restarts the search inside the loop. After an interruption the caller must pass
// `header` back unchanged, because a resumed load derives its sizes from it.
int32_t read_frame(BitStream &s, FrameHeader &header) {
    for (;;) {
        if (s.read_state == kNeedHeader) {
            const int32_t status = next_header(s, header);
            if (status != STATUS_OK) return status;
            s.read_state = kNeedBody;
        }
        if (s.read_state != kNeedLookahead) {
            const int32_t status = load_frame(s, header);
            if (status != STATUS_OK) return status;
            s.read_state = s.in_sync ? kNeedHeader : kNeedLookahead;
            if (s.in_sync) return STATUS_OK;
        }
        const int32_t status = verify_successor(s);
        if (status != kFalseSync) return status;
    }
}

} // namespace sotto::mpeg
