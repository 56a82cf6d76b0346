#include "codecs/wave/riff_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/wave/input_skip.h"

namespace sotto {
namespace {

// Chunk bodies must begin before this byte; it keeps the walk over a stream that is
// not really WAVE short.
constexpr uint64_t body_limit = 8192;
constexpr uint32_t riff_header_bytes = 12;
constexpr uint32_t chunk_header_bytes = 8;
constexpr uint32_t largest_format_body = 40;

struct ChunkHeader {
    std::array<char, 4> id;
    uint32_t size;

    bool is(const char *name) const { return std::memcmp(id.data(), name, 4) == 0; }
};

int32_t read_chunk_header(Engine *engine, ChunkHeader &header) {
    std::array<uint8_t, chunk_header_bytes> bytes{};
    const int32_t status = engine->services.input_read(engine, bytes.data(), chunk_header_bytes);
    if (status != STATUS_OK)
        return status;
    std::memcpy(header.id.data(), bytes.data(), 4);
    header.size = uint32_t{bytes[4]} | (uint32_t{bytes[5]} << 8) | (uint32_t{bytes[6]} << 16) |
                  (uint32_t{bytes[7]} << 24);
    return STATUS_OK;
}

int32_t read_riff_header(Engine *engine) {
    std::array<uint8_t, riff_header_bytes> bytes{};
    const int32_t status = engine->services.input_read(engine, bytes.data(), riff_header_bytes);
    if (status != STATUS_OK)
        return status;
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return STATUS_BAD_STREAM;
    return STATUS_OK;
}

int32_t read_format_chunk(Engine *engine, uint32_t size, WaveLayout &layout) {
    std::array<uint8_t, largest_format_body> body{};
    const uint32_t count = std::min(size, largest_format_body);
    if (count < 16)
        return STATUS_BAD_STREAM;
    const int32_t status = engine->services.input_read(engine, body.data(), count);
    if (status != STATUS_OK)
        return status;
    layout.format = parse_wave_format(std::span<const uint8_t>(body.data(), count));
    return STATUS_OK;
}

} // namespace

int32_t walk_riff_chunks(Engine *engine, WaveLayout &layout) {
    int32_t status = read_riff_header(engine);
    if (status != STATUS_OK)
        return status;
    uint64_t position = riff_header_bytes;
    ChunkHeader chunk{};
    while ((status = read_chunk_header(engine, chunk)) == STATUS_OK) {
        const uint64_t body = position + chunk_header_bytes;
        if (body >= body_limit)
            return STATUS_BAD_STREAM;
        if (chunk.is("data")) {
            layout.data_size = chunk.size;
            layout.data_offset = static_cast<uint32_t>(body);
            return STATUS_OK;
        }
        if (chunk.is("fmt ")) {
            status = read_format_chunk(engine, chunk.size, layout);
            if (status != STATUS_OK)
                return status;
        }
        // A chunk of odd size is followed by one pad byte.
        position = body + chunk.size + (chunk.size & 1u);
        if (position + chunk_header_bytes >= body_limit)
            return STATUS_BAD_STREAM;
        status = advance_input_to(engine, static_cast<uint32_t>(position));
        if (status != STATUS_OK)
            return status;
    }
    return status;
}

} // namespace sotto
