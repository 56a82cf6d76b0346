/*
 * Walks the stream from frame header to frame header, seeking over the audio between them, and
 * adds up the samples. The list built on the way is in rising sample order, which frame_before
 * needs for its binary search. Running out of memory for that list gives no result instead of an
 * exception.
 */
#include "codecs/ffmpeg/adts_length.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>

#include "modules/format_rules/adts_header.h"
#include "modules/input/content_recogniser.h"

namespace sotto::adts {
namespace {

constexpr uint64_t most_frames = uint64_t{1} << 24; // some 100 hours at 44.1 kHz
constexpr uint32_t samples_per_block = 1024;

} // namespace

FramePosition StreamLength::frame_before(uint64_t sample) const {
    // upper_bound finds the first entry past `sample`, so the one before it is wanted: with
    // entries at 0, 16384 and 32768, sample 20000 gives 16384.
    const auto after = std::upper_bound(frames.begin(), frames.end(), sample,
                                        [](uint64_t at, const FramePosition &frame) { return at < frame.sample; });
    return after == frames.begin() ? FramePosition{} : *std::prev(after);
}

namespace {

std::optional<StreamLength> measure_frames(EngineStream &stream) {
    if (!stream.seekable() || !stream.seek(0, SEEK_SET)) return std::nullopt;
    uint8_t bytes[10] = {};
    uint64_t position = stream.read(bytes, sizeof bytes) == sizeof bytes ? id3v2_tag_bytes(bytes) : 0;
    StreamLength length;
    for (uint64_t frame = 0; frame < most_frames; ++frame) {
        if (!stream.seek(static_cast<int64_t>(position), SEEK_SET) || stream.read(bytes, header_bytes) != header_bytes)
            break;
        const std::optional<Header> header = parse_header({bytes, header_bytes});
        if (!header) break;
        if (length.header_rate == 0) length.header_rate = sampling_rate(header->sampling_index);
        // Noted before this frame's samples are added, so an entry holds the samples ahead of its
        // frame.
        if (frame % frame_step == 0) length.frames.push_back({position, length.samples});
        length.samples += uint64_t{samples_per_block} * header->raw_blocks;
        position += header->frame_length;
    }
    stream.seek(0, SEEK_SET);
    if (length.samples == 0) return std::nullopt;
    return length;
}

} // namespace

std::optional<StreamLength> measure_stream(EngineStream &stream) {
    try {
        return measure_frames(stream);
    } catch (const std::bad_alloc &) {
        stream.seek(0, SEEK_SET);
        return std::nullopt;
    }
}

} // namespace sotto::adts
