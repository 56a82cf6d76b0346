// The scan of a seekable stream's start: skip an ID3v2 tag, check that a valid frame
// header follows, and read a "Xing", "Info", "Lame" or "VBRI" header from that first
// frame for the duration, the average bit rate and the seek table.
#include "codecs/mpeg/stream_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "codecs/mpeg/stream/header_frame.h"
#include "codecs/mpeg/stream/transient_buffer.h"
#include "sotto/engine.h"

namespace sotto::mpeg {
namespace {

constexpr uint32_t kVbriFrameCountOffset = 14;

uint32_t big_endian(std::span<const uint8_t> b, uint32_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

bool has_tag(std::span<const uint8_t> b, uint32_t at, const char *tag) {
    return at + 4 <= b.size() && std::memcmp(b.data() + at, tag, 4) == 0;
}

// The VBR header sits right after the side information, whose Layer III length is
// used whatever the layer.
uint32_t vbr_header_offset(const FrameHeader &header) { return 4 + side_info_length(header); }

// The frame count excludes the header frame; each frame holds the samples of its layer
// and version (384 for Layer I, 576 for Layer III below 32 kHz, else 1152).
void take_frame_count(uint32_t frames, uint32_t samples_per_frame, uint64_t audio_length, FirstFrame &out) {
    const double duration = double(samples_per_frame) * 1000.0 * double(frames) / double(out.info.sample_rate);
    out.duration_ms = duration < 4294967295.0 ? uint32_t(duration) : UINT32_MAX;
    out.info.bitrate = out.duration_ms != 0 ? int32_t((audio_length / out.duration_ms) << 3) : 0;
    out.vbr_header_found = true;
}

bool read_xing(std::span<const uint8_t> b, uint32_t at, uint32_t samples_per_frame, uint64_t audio_length,
               FirstFrame &out) {
    if (at + 8 + 4 > b.size()) return false;
    const uint32_t flags = big_endian(b, at + 4);
    uint32_t cursor = at + 8;
    if (flags & kXingFrameCount) {
        take_frame_count(big_endian(b, cursor), samples_per_frame, audio_length, out);
        cursor += 4;
    }
    if (flags & kXingByteCount) cursor += 4;
    if (cursor + kXingSeekTableBytes > b.size()) return false;
    if (flags & kXingSeekTable) {
        out.vbr_table.reset(new (std::nothrow) VbrTable);
        if (out.vbr_table) std::memcpy(out.vbr_table->data(), b.data() + cursor, kXingSeekTableBytes);
    }
    return true;
}

int32_t read_input(Engine *engine, uint8_t *buffer, uint32_t count) {
    return engine->services.input_read(engine, buffer, count);
}

// Publishes the fields of the ID3v2 tag at the input's start from its first bytes;
// false when they could not be read.
bool publish_leading_tag(MpegDecoder &d) {
    const auto count = uint32_t(std::min<uint64_t>(d.tag_size, kLeadingTagBytes));
    const TransientBuffer tag(count);
    if (tag.data() == nullptr) return false;
    d.engine->services.input_seek64(d.engine, 0);
    if (read_input(d.engine, tag.data(), count) != STATUS_OK) return false;
    take_leading_id3v2_tag(d, std::span(tag.data(), count));
    return true;
}

} // namespace

bool examine_first_frame(std::span<const uint8_t> b, uint64_t audio_length, FirstFrame &out) {
    if (b.size() < 4) return false;
    const uint32_t word = big_endian(b, 0);
    const FrameHeader header = parse_header(word);
    if (!has_sync(word) || !header_valid(header)) return false;
    out.info = frame_info(header);
    out.header_frame_bytes = read_header_frame(b.subspan(4), header).found ? frame_length(header) : 0;
    audio_length = audio_length > out.header_frame_bytes ? audio_length - out.header_frame_bytes : 0;
    const uint32_t bytes_per_ms = uint32_t(out.info.bitrate) >> 3;
    const uint64_t duration = bytes_per_ms != 0 ? audio_length / bytes_per_ms : 0;
    out.duration_ms = duration < UINT32_MAX ? uint32_t(duration) : UINT32_MAX;
    out.vbr_header_found = false;

    const uint32_t at = vbr_header_offset(header);
    if (at + 18 > b.size()) return false;
    if (has_tag(b, at, "Xing") || has_tag(b, at, "Info") || has_tag(b, at, "Lame"))
        return read_xing(b, at, frame_samples(header), audio_length, out);
    if (has_tag(b, at, "VBRI"))
        take_frame_count(big_endian(b, at + kVbriFrameCountOffset), frame_samples(header), audio_length, out);
    return true;
}

int32_t scan_stream(MpegDecoder &d, CodecStreamInfo &info) {
    info.mime_type = d.mime_type;
    d.audio_length = d.engine->input->size64;
    d.vbr_table.reset();

    // A failed read (a stream shorter than the scan buffer) must not leave the input
    // past the audio it consumed: decoding then starts where the audio starts.
    std::array<uint8_t, kScanBytes> bytes{};
    int32_t status = read_input(d.engine, bytes.data(), kScanBytes);
    if (status != STATUS_OK) {
        d.engine->services.input_seek64(d.engine, 0);
        return status;
    }
    const uint32_t tag = id3v2_tag_size(bytes);
    if (tag != 0) {
        d.tag_size = tag;
        if (tag > d.audio_length) {
            d.tag_size = d.audio_length;
            d.audio_length = 0;
        } else {
            d.audio_length -= tag;
        }
        // Decoding passes over this tag without reading it again (the tags after it
        // are still read), unless it runs past the input's end.
        if (publish_leading_tag(d) && d.tag_size == tag) d.scanned_tag = tag;
        d.engine->services.input_seek64(d.engine, d.tag_size);
        status = read_input(d.engine, bytes.data(), kScanBytes);
        if (status != STATUS_OK) {
            d.engine->services.input_seek64(d.engine, 0);
            return status;
        }
    }
    // Decoding starts at the input's start, whatever the scan found: the frame reader
    // passes over the tags itself, as it must for an input that cannot seek.
    d.engine->services.input_seek64(d.engine, 0);

    FirstFrame first;
    if (!examine_first_frame(bytes, d.audio_length, first)) {
        info.changes = 0;
        return STATUS_FAILED;
    }
    d.published = first.info;
    d.vbr_header_found = first.vbr_header_found ? 1 : 0;
    d.vbr_table = std::move(first.vbr_table);
    d.header_frame_bytes = first.header_frame_bytes;
    info.duration_ms = first.duration_ms;
    info.bit_rate = uint32_t(d.published.bitrate);
    info.sample_rate = uint32_t(d.published.sample_rate);
    publish_property(info, "mpeg/level", d.published.level);
    publish_property(info, "mpeg/layer", d.published.layer);
    publish_property(info, "mpeg/mode", d.published.mode);
    info.channels = d.published.mode == kModeSingleChannel ? 1 : 2;
    info.changes = INFO_METADATA_CHANGED | INFO_FORMAT_CHANGED | INFO_TYPE_CHANGED;
    return STATUS_OK;
}

} // namespace sotto::mpeg
