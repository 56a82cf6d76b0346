// The frame search and loading. Every byte comes through the read-ahead, so a candidate
// header can be checked against the bytes after its frame and, when it fails, the
// search goes on one byte after the candidate's first byte with nothing lost.
#include "codecs/mpeg/stream/frame_reader.h"

#include <algorithm>
#include <utility>

#include "codecs/mpeg/stream/stream_tags.h"
#include "sotto/engine.h"

namespace sotto::mpeg {
namespace {

// Internal outcomes, never returned by read_frame.
constexpr int32_t kRejected = 1;
constexpr int32_t kLostSync = 2;
constexpr int32_t kKeepSearching = 3;

// A tag is passed over in reads of at most this size.
constexpr uint32_t kTagReadBytes = 4096;

int32_t read_input(BitStream &s, void *buffer, uint32_t count) {
    if (count == 0) return STATUS_OK;
    return s.engine->services.input_read(s.engine, buffer, count);
}

uint32_t big_endian_word(const uint8_t *b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Bytes left in a seekable input of known size (at most 4 GiB counted); 0 when unknown.
uint32_t known_remaining(const BitStream &s) {
    const InputChannel *input = s.engine != nullptr ? s.engine->input : nullptr;
    if (input == nullptr || !(input->capabilities & INPUT_SEEKABLE) || input->position64 >= input->size64) return 0;
    return uint32_t(std::min<uint64_t>(input->size64 - input->position64, UINT32_MAX));
}

// Makes the read-ahead hold at least `count` bytes. The input delivers whole requests
// only, so bytes asked for past its end are lost: `careful` reads never ask for more
// than the input still holds (one byte at a time when its size is unknown), while
// other reads ask for the missing bytes at once, as they belong to a frame or a tag
// that is lost anyway when the input ends inside it. STATUS_END_OF_INPUT when the
// input ends first; the bytes read before stay.
int32_t fill(BitStream &s, uint32_t count, bool careful) {
    while (s.ahead.size() < count) {
        if (s.input_ended) return STATUS_END_OF_INPUT;
        uint32_t want = count - s.ahead.size();
        if (careful) {
            const uint32_t known = known_remaining(s);
            want = known == 0 ? 1 : std::min(want, known);
        }
        const int32_t status = read_input(s, s.ahead.append_area(want), want);
        if (status == STATUS_END_OF_INPUT) s.input_ended = 1;
        if (status != STATUS_OK) return status;
        s.ahead.commit(want);
    }
    return STATUS_OK;
}

bool same_stream(const FrameHeader &a, const FrameHeader &b) {
    return a.version == b.version && a.layer_code == b.layer_code && a.sampling_frequency == b.sampling_frequency &&
           (a.bitrate_index == 0) == (b.bitrate_index == 0);
}

// A valid header at `at` of the read-ahead (which holds 4 bytes there).
bool header_at(const BitStream &s, uint32_t at, FrameHeader &header) {
    const uint32_t word = big_endian_word(s.ahead.data() + at);
    header = parse_header(word);
    return has_sync(word) && header_valid(header);
}

uint32_t side_information_bytes(const FrameHeader &h) { return side_info_length(h) + (h.protection_bit == 0 ? 2 : 0); }

uint32_t padding_bytes(const FrameHeader &h) {
    if (h.padding_bit == 0) return 0;
    return h.layer_code == kLayer1Code ? 4 : 1;
}

// Bytes of the frame; 0 for a free-format frame whose length is not known yet.
uint32_t frame_bytes(const BitStream &s, const FrameHeader &h) {
    if (h.bitrate_index != 0) return frame_length(h);
    return s.free_format_bytes != 0 ? s.free_format_bytes + padding_bytes(h) : 0;
}

// Appends the frame's main data to the ring, wrapping at its end.
void append_main_data(BitStream &s, const uint8_t *bytes, uint32_t count) {
    count = std::min(count, kReservoirBytes);
    s.reservoir_frame_start = s.reservoir_write;
    const uint32_t first = std::min(count, kReservoirBytes - s.reservoir_write);
    std::copy_n(bytes, first, s.reservoir.data() + s.reservoir_write);
    std::copy_n(bytes + first, count - first, s.reservoir.data());
    s.reservoir_write = (s.reservoir_write + count) % kReservoirBytes;
}

// Loads the frame at the start of the read-ahead for decoding and consumes it. Main
// data of a frame that follows a gap cannot lean on what the ring held before it.
void deliver(BitStream &s, const FrameHeader &h, uint32_t length, FrameHeader &out) {
    if (s.discontinuity) s.reservoir_fill = 0;
    s.discontinuity = 0;
    s.before_first_frame = 0;
    const uint8_t *body = s.ahead.data() + 4;
    const uint32_t body_bytes = length - 4;
    reset_cursor(s);
    if (h.layer_code != kLayer3Code) {
        load_frame_bytes(s, body, body_bytes);
    } else {
        const uint32_t side = std::min(side_information_bytes(h), body_bytes);
        load_frame_bytes(s, body, side);
        append_main_data(s, body + side, body_bytes - side);
    }
    if (h.protection_bit == 0) get_bits(s, 16);
    s.ahead.drop(length);
    s.frame_bytes = length;
    s.last = h;
    s.in_sync = 1;
    s.at_boundary = 0;
    out = h;
}

void pass_over(BitStream &s, uint32_t count) {
    s.ahead.drop(count);
    s.search_budget -= std::min(count, s.search_budget);
    s.in_sync = 0;
    s.discontinuity = 1;
}

void finish_capture(BitStream &s) {
    if (!s.capturing_tag) return;
    s.capturing_tag = 0;
    if (s.on_leading_id3v2_tag) s.on_leading_id3v2_tag(std::span<const uint8_t>(s.tag_capture));
}

void start_tag(BitStream &s, uint32_t bytes, bool id3v2_header) {
    s.tag_bytes_left = bytes;
    s.in_sync = 0;
    s.discontinuity = 1;
    const uint32_t published = std::exchange(s.published_first_tag, 0);
    if (id3v2_header && s.before_first_frame && s.on_leading_id3v2_tag && bytes != published) {
        s.capturing_tag = 1;
        s.capture_wanted = std::min(bytes, kLeadingTagCapture);
        s.tag_capture.clear();
        s.tag_capture.reserve(s.capture_wanted);
    }
}

// Passes over the rest of a tag, within the call's budget.
int32_t pass_over_tag(BitStream &s) {
    while (s.tag_bytes_left > 0) {
        if (s.search_budget == 0) return STATUS_AGAIN;
        if (s.ahead.empty()) {
            const int32_t status = fill(s, std::min({s.tag_bytes_left, s.search_budget, kTagReadBytes}), false);
            if (status == STATUS_END_OF_INPUT && s.ahead.empty())
                s.tag_bytes_left = 0;
            else if (status != STATUS_OK && status != STATUS_END_OF_INPUT)
                return status;
        }
        const uint32_t count = std::min({s.tag_bytes_left, s.ahead.size(), s.search_budget});
        if (s.capturing_tag) {
            const uint32_t take = std::min<uint32_t>(count, s.capture_wanted - uint32_t(s.tag_capture.size()));
            s.tag_capture.insert(s.tag_capture.end(), s.ahead.data(), s.ahead.data() + take);
            if (s.tag_capture.size() == s.capture_wanted) finish_capture(s);
        }
        pass_over(s, count);
        s.tag_bytes_left -= count;
    }
    finish_capture(s);
    s.at_boundary = 1;
    return STATUS_OK;
}

// A tag beginning at `at` of the read-ahead. Read errors other than the input's end
// are returned in `status`.
bool tag_follows(BitStream &s, uint32_t at, TagAt &tag, int32_t &status) {
    status = STATUS_OK;
    if (!may_start_tag(s.ahead.view(at))) return false;
    status = fill(s, at + kTagProbeBytes, true);
    if (status == STATUS_END_OF_INPUT) status = STATUS_OK;
    if (status != STATUS_OK) return false;
    tag = tag_at(s.ahead.view(at));
    return tag.found;
}

// Bytes of an APE item beginning at `at` of the read-ahead, or 0.
uint32_t ape_item_follows(BitStream &s, uint32_t at, int32_t &status) {
    status = fill(s, at + kApeItemProbeBytes, true);
    if (status == STATUS_END_OF_INPUT) status = STATUS_OK;
    return status == STATUS_OK ? ape_item_size(s.ahead.view(at)) : 0;
}

// Whether the frame of `length` bytes at the start of the read-ahead ends where the
// next header of the same stream, a tag or the end of the input begins.
int32_t check_successor(BitStream &s, const FrameHeader &h, uint32_t length) {
    int32_t status = fill(s, length + 4, true);
    if (status == STATUS_END_OF_INPUT) return s.ahead.size() >= length ? STATUS_OK : kRejected;
    if (status != STATUS_OK) return status;
    FrameHeader next;
    if (header_at(s, length, next) && same_stream(next, h)) return STATUS_OK;
    TagAt tag;
    if (tag_follows(s, length, tag, status)) return STATUS_OK;
    if (status != STATUS_OK) return status;
    if (ape_item_follows(s, length, status) != 0) return STATUS_OK;
    return status != STATUS_OK ? status : kRejected;
}

// A free-format frame's length is the distance to the next header of the same stream;
// it holds for the rest of the stream, give or take the padding slot.
int32_t check_free_format(BitStream &s, const FrameHeader &h, uint32_t &length) {
    if (s.free_format_bytes != 0 && same_stream(h, s.last)) {
        length = s.free_format_bytes + padding_bytes(h);
        return check_successor(s, h, length);
    }
    // Read only as far as the next header, so that little is held ahead of decoding.
    const uint32_t longest = h.layer_code == kLayer3Code ? kMaxFrameBytes : 4 + kFrameBufferBytes;
    const uint32_t shortest = 4 + side_information_bytes(h) + padding_bytes(h) + 1;
    for (uint32_t at = shortest; at <= longest; ++at) {
        const int32_t status = fill(s, at + 4, true);
        if (status == STATUS_END_OF_INPUT) break;
        if (status != STATUS_OK) return status;
        FrameHeader next;
        if (header_at(s, at, next) && same_stream(next, h) && next.mode == h.mode) {
            length = at;
            s.free_format_bytes = at - padding_bytes(h);
            return STATUS_OK;
        }
    }
    return kRejected;
}

// The header expected right after the last frame: delivered when it is valid and of
// the same stream, without looking further ahead.
int32_t next_in_sync(BitStream &s, FrameHeader &out) {
    FrameHeader h;
    if (!header_at(s, 0, h) || !same_stream(h, s.last)) return kLostSync;
    const uint32_t length = frame_bytes(s, h);
    if (length == 0) return kLostSync;
    const int32_t status = fill(s, length, false);
    if (status == STATUS_END_OF_INPUT) s.ahead.clear(); // a frame cut off by the end
    if (status != STATUS_OK) return status;
    deliver(s, h, length, out);
    return STATUS_OK;
}

// One position of the search: a tag to pass over, a frame to deliver, or one byte
// that begins neither.
int32_t search_step(BitStream &s, FrameHeader &out) {
    TagAt tag;
    int32_t status = STATUS_OK;
    if (tag_follows(s, 0, tag, status)) {
        start_tag(s, tag.skip, id3v2_tag_size(s.ahead.view()) != 0);
        return kKeepSearching;
    }
    if (status != STATUS_OK) return status;
    if (s.at_boundary) {
        // Right after the audio, the items of an APE tag without a header.
        const uint32_t item = ape_item_follows(s, 0, status);
        if (status != STATUS_OK) return status;
        if (item != 0) {
            start_tag(s, item, false);
            return kKeepSearching;
        }
    }
    FrameHeader h;
    if (header_at(s, 0, h)) {
        uint32_t length = frame_length(h);
        status = h.bitrate_index == 0 ? check_free_format(s, h, length) : check_successor(s, h, length);
        if (status == STATUS_OK) {
            deliver(s, h, length, out);
            return STATUS_OK;
        }
        if (status != kRejected) return status;
    }
    pass_over(s, 1);
    s.at_boundary = 0;
    return kKeepSearching;
}

} // namespace

void stream_init(BitStream &stream, Engine *engine) {
    stream.engine = engine;
    stream_reset(stream);
}

void stream_reset(BitStream &s) {
    reset_cursor(s);
    set_loaded_bytes(s, 0);
    s.reservoir_frame_start = 0;
    s.reservoir_write = 0;
    s.reservoir_fill = 0;
    s.ahead.clear();
    s.in_sync = 0;
    s.discontinuity = 1;
    s.at_boundary = 0;
    s.input_ended = 0;
    s.last = FrameHeader{};
    s.free_format_bytes = 0;
    s.tag_bytes_left = 0;
    s.before_first_frame = 0;
    s.published_first_tag = 0;
    s.capturing_tag = 0;
}

void stream_begin(BitStream &s) {
    stream_reset(s);
    s.before_first_frame = 1;
}

int32_t read_frame(BitStream &s, FrameHeader &header) {
    s.search_budget = kSearchBudgetBytes;
    for (;;) {
        if (s.tag_bytes_left > 0) {
            const int32_t status = pass_over_tag(s);
            if (status != STATUS_OK) return status;
        }
        int32_t status = fill(s, 4, !s.in_sync);
        if (status == STATUS_END_OF_INPUT) s.ahead.clear(); // too few bytes for a header
        if (status != STATUS_OK) return status;
        if (s.in_sync) {
            status = next_in_sync(s, header);
            if (status != kLostSync) return status;
            s.in_sync = 0;
            s.discontinuity = 1;
            s.at_boundary = 1;
        }
        status = search_step(s, header);
        if (status != kKeepSearching) return status;
        if (s.search_budget == 0) return STATUS_AGAIN;
    }
}

} // namespace sotto::mpeg
