// What a codec module over a decoding library asks of that library: open a stream,
// decode 16-bit interleaved PCM in the channel order of WAVE files, say what the stream
// holds, and move to a time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "codecs/library_codec/engine_stream.h"

namespace sotto {

inline constexpr uint32_t largest_channel_count = 8;

struct PcmFormat {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
    bool operator==(const PcmFormat &) const = default;
};

// One stream of a chain: its format, its tags and the overall figures.
struct StreamFacts {
    PcmFormat format;
    double total_seconds = 0;          // the whole input; 0 when unknown
    uint32_t bit_rate_kbps = 0;        // 0 when unknown
    std::vector<std::string> comments; // "NAME=value" as the stream stores them
    const char *mime_type = nullptr;   // where it differs from the codec's one type
};

class FormatDecoder {
public:
    virtual ~FormatDecoder() = default;

    // Decodes whole frames into `out` (16-bit samples, interleaved). Returns the
    // number of frames (their format in `format`), 0 at the end of the stream, or
    // STATUS_DECODE_ERROR for data that could not be decoded (decoding may go on).
    virtual int32_t read(std::span<int16_t> out, PcmFormat &format) = 0;

    // A number that changes whenever a new stream of a chain begins.
    virtual uint64_t link_id() = 0;
    virtual StreamFacts facts() = 0;

    // Moves to `seconds` from the start; false when the stream cannot get there.
    virtual bool seek_seconds(double seconds) = 0;
    // Moves so that the next frame read is frame `frame` of the stream, counted from
    // the first frame read; false when the stream cannot get there.
    virtual bool seek_frame(uint64_t frame) = 0;
};

// Opens decoders for one format: holds the loaded library.
class DecoderFactory {
public:
    virtual ~DecoderFactory() = default;
    // A decoder that has read the stream's headers, or nullptr (the stream is not of
    // this format or is damaged beyond use).
    virtual std::unique_ptr<FormatDecoder> open(EngineStream &stream) const = 0;
};

// Loads the format's library from `file_name`; nullptr when it is missing or lacks a
// function.
using FactoryLoader = std::unique_ptr<DecoderFactory> (*)(const char *file_name);

} // namespace sotto
