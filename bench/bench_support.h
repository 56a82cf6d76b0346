// The conformance streams the frame benchmarks decode: read whole, then split into
// the frames of one layer by walking their headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "modules/format_rules/mpeg_frame_header.h"

namespace sotto::bench {

// The bytes of a stream in the configured conformance folder; none when no folder was
// configured or the stream cannot be read.
inline std::vector<uint8_t> conformance_stream(const std::string &name) {
    const std::string folder = SOTTO_CONFORMANCE_DIR;
    if (folder.empty()) return {};
    std::ifstream in(folder + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StreamFrame {
    mpeg::FrameHeader header;
    std::span<const uint8_t> bytes; // the whole frame, its header first
};

// The frames of layer `layer_code`, each a view into `stream`; anything that is not a
// complete frame of that layer is searched past byte by byte.
inline std::vector<StreamFrame> frames_of_layer(std::span<const uint8_t> stream, int32_t layer_code) {
    std::vector<StreamFrame> frames;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        const uint32_t word = uint32_t(stream[at]) << 24 | uint32_t(stream[at + 1]) << 16 |
                              uint32_t(stream[at + 2]) << 8 | stream[at + 3];
        const mpeg::FrameHeader header = mpeg::parse_header(word);
        const uint32_t length = mpeg::has_sync(word) && mpeg::header_valid(header) ? mpeg::frame_length(header) : 0;
        if (length == 0 || header.layer_code != layer_code || at + length > stream.size()) {
            ++at;
            continue;
        }
        frames.push_back({header, stream.subspan(at, length)});
        at += length;
    }
    return frames;
}

// Where the frame's own data starts: after the header and, when present, its CRC.
inline std::size_t frame_data_offset(const mpeg::FrameHeader &header) { return header.protection_bit == 0 ? 6 : 4; }

} // namespace sotto::bench
