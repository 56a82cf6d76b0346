/*
 * Reads the stream header, which fixes the byte order, and then goes from chunk to chunk until
 * "data" is found. The walk keeps its own position and moves the input to the next chunk after
 * each body, so the chunk readers may take less than the whole body. What they learn goes into the
 * layout, or into the ds64 size that is consulted when the data chunk is reached.
 */
#include "codecs/wave/riff_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/wave/input_skip.h"

namespace sotto {
namespace {

constexpr uint32_t riff_header_bytes = 12;
constexpr uint32_t chunk_header_bytes = 8;
constexpr uint32_t open_size = 0xFFFFFFFFu;
constexpr uint32_t ds64_bytes = 24; // RIFF size, data size, sample count: 64 bits each

enum class Container { riff, rifx, rf64 };

struct ChunkHeader {
    std::array<char, 4> id;
    uint32_t size;

    bool is(const char *name) const { return std::memcmp(id.data(), name, 4) == 0; }

    // Chunk identifiers are four printable ASCII characters. Anything else means the
    // walk has left the chunk structure (junk, or zeros that would read as an endless
    // run of empty chunks).
    bool has_valid_id() const {
        return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    }
};

int32_t read_bytes(Engine *engine, void *out, uint32_t count) {
    return engine->services.input_read(engine, out, count);
}

int32_t read_chunk_header(Engine *engine, ByteOrder order, ChunkHeader &header) {
    std::array<uint8_t, chunk_header_bytes> bytes{};
    const int32_t status = read_bytes(engine, bytes.data(), chunk_header_bytes);
    if (status != STATUS_OK) return status;
    std::memcpy(header.id.data(), bytes.data(), 4);
    header.size = read_u32(bytes, 4, order);
    return STATUS_OK;
}

// "RIFF" (little-endian), "RIFX" (big-endian) or "RF64"/"BW64" (little-endian, true
// sizes in a "ds64" chunk), followed by "WAVE".
int32_t read_riff_header(Engine *engine, Container &container) {
    std::array<uint8_t, riff_header_bytes> bytes{};
    const int32_t status = read_bytes(engine, bytes.data(), riff_header_bytes);
    if (status != STATUS_OK) return status;
    // The size in bytes 4 to 7 is not looked at and has no effect on the walk.
    if (std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) return STATUS_BAD_STREAM;
    if (std::memcmp(bytes.data(), "RIFF", 4) == 0)
        container = Container::riff;
    else if (std::memcmp(bytes.data(), "RIFX", 4) == 0)
        container = Container::rifx;
    else if (std::memcmp(bytes.data(), "RF64", 4) == 0 || std::memcmp(bytes.data(), "BW64", 4) == 0)
        container = Container::rf64;
    else
        return STATUS_BAD_STREAM;
    return STATUS_OK;
}

int32_t read_format_chunk(Engine *engine, uint32_t size, WaveLayout &layout) {
    if (size < 16) return STATUS_BAD_STREAM;
    // The cap keeps a damaged size field from causing a huge allocation; the walk skips the bytes
    // beyond it.
    std::vector<uint8_t> body(std::min(size, largest_format_body));
    const int32_t status = read_bytes(engine, body.data(), static_cast<uint32_t>(body.size()));
    if (status != STATUS_OK) return status;
    // The order must already be set from the stream header, since the fields are read with it.
    layout.format = parse_wave_format(body, layout.order);
    return layout.format ? STATUS_OK : STATUS_BAD_STREAM;
}

int32_t read_ds64_chunk(Engine *engine, uint32_t size, std::optional<uint64_t> &data_size) {
    if (size < ds64_bytes) return STATUS_BAD_STREAM;
    std::array<uint8_t, ds64_bytes> body{};
    const int32_t status = read_bytes(engine, body.data(), ds64_bytes);
    if (status != STATUS_OK) return status;
    // The data size is the second of the three values; the other two are not used.
    data_size = read_u64(body, 8, ByteOrder::little);
    return STATUS_OK;
}

// The 64-bit size counts only when an RF64 stream's field is 0xFFFFFFFF and a ds64 chunk came
// earlier; a field of 1000 is taken as 1000 even there. A field of 0, or 0xFFFFFFFF without that
// size, gives none.
std::optional<uint64_t> data_size_of(uint32_t field, Container container, std::optional<uint64_t> ds64_size) {
    if (container == Container::rf64 && field == open_size && ds64_size) return ds64_size;
    if (field == 0 || field == open_size) return std::nullopt;
    return field;
}

} // namespace

int32_t walk_riff_chunks(Engine *engine, WaveLayout &layout) {
    Container container = Container::riff;
    int32_t status = read_riff_header(engine, container);
    if (status != STATUS_OK) return status;
    layout.order = container == Container::rifx ? ByteOrder::big : ByteOrder::little;
    std::optional<uint64_t> ds64_size;
    // Kept in 64 bits, because chunk sizes near 4 GiB would wrap a 32-bit sum.
    uint64_t position = riff_header_bytes;
    ChunkHeader chunk{};
    while ((status = read_chunk_header(engine, layout.order, chunk)) == STATUS_OK) {
        if (!chunk.has_valid_id()) return STATUS_BAD_STREAM;
        const uint64_t body = position + chunk_header_bytes;
        // Success does not promise a format: without an earlier "fmt " chunk, layout.format stays
        // as the caller passed it.
        if (chunk.is("data")) {
            layout.data_size = data_size_of(chunk.size, container, ds64_size);
            layout.data_offset = body;
            return STATUS_OK;
        }
        if (chunk.is("fmt "))
            status = read_format_chunk(engine, chunk.size, layout);
        else if (chunk.is("ds64") && container == Container::rf64)
            status = read_ds64_chunk(engine, chunk.size, ds64_size);
        if (status != STATUS_OK) return status;
        // A chunk of odd size is followed by one pad byte.
        position = body + chunk.size + (chunk.size & 1u);
        // A "fmt " chunk of 16 bytes at offset 12 has its body at 20 and the next header at 36; a
        // size of 17 would put that header at 38.
        status = advance_input_to(engine, position);
        if (status != STATUS_OK) return status;
    }
    return status;
}

} // namespace sotto
