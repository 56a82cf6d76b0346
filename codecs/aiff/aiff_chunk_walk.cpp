#include "codecs/aiff/aiff_chunk_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "codecs/aiff/aiff_common.h"
#include "codecs/tags/id3v2_publishing.h"
#include "codecs/wave/byte_order.h"
#include "codecs/wave/input_skip.h"

namespace sotto::aiff {
namespace {

constexpr uint32_t form_header_bytes = 12;
constexpr uint32_t chunk_header_bytes = 8;
constexpr uint32_t sound_header_bytes = 8; // offset of the first sample, block size
constexpr uint32_t unknown_size = 0xFFFFFFFFu;
// Bytes of a "COMM" body that are read: the fields and the compression name.
constexpr uint32_t largest_common_body = 512;
// A tag chunk larger than this is read only this far (its first fields count).
constexpr uint32_t largest_tag_bytes = 1u << 20;

struct ChunkHeader {
    std::array<char, 4> id{};
    uint32_t size = 0;

    bool is(const char *name) const { return std::memcmp(id.data(), name, 4) == 0; }

    // Identifiers are four printable ASCII characters; anything else means the walk
    // has left the chunk structure.
    bool has_valid_id() const {
        return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    }
};

// What the walk has found so far.
struct Walk {
    Engine *engine = nullptr;
    bool aifc = false;
    std::optional<Common> common;
    std::optional<uint64_t> data_offset;
    std::optional<uint64_t> data_size;
    mpeg::Id3v2Published published = 0;
};

int32_t read_bytes(Engine *engine, void *out, uint32_t count) {
    return engine->services.input_read(engine, out, count);
}

bool can_seek(const Engine *engine) {
    return (engine->input->capabilities & INPUT_SEEKABLE) != 0 && input_size(engine) != 0;
}

int32_t read_form_header(Walk &walk) {
    std::array<uint8_t, form_header_bytes> bytes{};
    const int32_t status = read_bytes(walk.engine, bytes.data(), form_header_bytes);
    if (status != STATUS_OK) return status;
    if (std::memcmp(bytes.data(), "FORM", 4) != 0) return STATUS_BAD_STREAM;
    if (std::memcmp(bytes.data() + 8, "AIFC", 4) == 0)
        walk.aifc = true;
    else if (std::memcmp(bytes.data() + 8, "AIFF", 4) != 0)
        return STATUS_BAD_STREAM;
    return STATUS_OK;
}

int32_t read_chunk_header(Engine *engine, ChunkHeader &header) {
    std::array<uint8_t, chunk_header_bytes> bytes{};
    const int32_t status = read_bytes(engine, bytes.data(), chunk_header_bytes);
    if (status != STATUS_OK) return status;
    std::memcpy(header.id.data(), bytes.data(), 4);
    header.size = read_u32(bytes, 4, ByteOrder::big);
    return STATUS_OK;
}

int32_t read_common_chunk(Walk &walk, uint32_t size) {
    if (size < common_body_bytes) return STATUS_BAD_STREAM;
    std::vector<uint8_t> body(std::min(size, largest_common_body));
    const int32_t status = read_bytes(walk.engine, body.data(), static_cast<uint32_t>(body.size()));
    if (status != STATUS_OK) return status;
    walk.common = parse_common(body, walk.aifc);
    return walk.common ? STATUS_OK : STATUS_BAD_STREAM;
}

// The samples follow the chunk's offset and block size fields, after `offset` bytes
// that hold no samples. A size of 0xFFFFFFFF (what a writer that cannot go back to
// the header leaves) means the samples run to the end.
int32_t read_sound_chunk(Walk &walk, uint64_t body, uint32_t size) {
    if (size < sound_header_bytes) return STATUS_BAD_STREAM;
    std::array<uint8_t, sound_header_bytes> fields{};
    const int32_t status = read_bytes(walk.engine, fields.data(), sound_header_bytes);
    if (status != STATUS_OK) return status;
    const uint32_t offset = read_u32(fields, 0, ByteOrder::big);
    walk.data_offset = body + sound_header_bytes + offset;
    if (size != unknown_size) walk.data_size = size - sound_header_bytes - std::min(offset, size - sound_header_bytes);
    return STATUS_OK;
}

int32_t read_tag_chunk(Walk &walk, uint32_t size) {
    std::vector<uint8_t> tag(std::min(size, largest_tag_bytes));
    const int32_t status = read_bytes(walk.engine, tag.data(), static_cast<uint32_t>(tag.size()));
    if (status != STATUS_OK) return status;
    mpeg::publish_id3v2_tag(walk.engine, tag, walk.published);
    return STATUS_OK;
}

int32_t read_chunk_body(Walk &walk, const ChunkHeader &chunk, uint64_t body) {
    if (chunk.is("COMM")) return read_common_chunk(walk, chunk.size);
    if (chunk.is("SSND")) return read_sound_chunk(walk, body, chunk.size);
    if (chunk.is("ID3 ") || chunk.is("id3 ")) return read_tag_chunk(walk, chunk.size);
    return STATUS_OK;
}

// After the samples the walk goes on only where the input can seek and the chunk
// after them can be reached.
bool walk_on_after_samples(const Walk &walk, uint32_t sound_size, uint64_t next) {
    return sound_size != unknown_size && can_seek(walk.engine) && next < input_size(walk.engine);
}

// Reads chunk after chunk until the end of the input (or of the walk). The status
// that ends it matters only while no samples were found.
int32_t walk_chunks(Walk &walk) {
    uint64_t position = form_header_bytes;
    ChunkHeader chunk;
    int32_t status = STATUS_OK;
    while ((status = read_chunk_header(walk.engine, chunk)) == STATUS_OK) {
        if (!chunk.has_valid_id()) return STATUS_BAD_STREAM;
        const uint64_t body = position + chunk_header_bytes;
        const bool had_samples = walk.data_offset.has_value();
        status = read_chunk_body(walk, chunk, body);
        if (status != STATUS_OK) return status;
        // A chunk of odd size is followed by one pad byte.
        position = body + chunk.size + (chunk.size & 1u);
        if (!had_samples && walk.data_offset && !walk_on_after_samples(walk, chunk.size, position)) return STATUS_OK;
        status = advance_input_to(walk.engine, position);
        if (status != STATUS_OK) return status;
    }
    return status;
}

} // namespace

int32_t read_aiff_layout(Engine *engine, SampleLayout &layout) {
    Walk walk;
    walk.engine = engine;
    int32_t status = read_form_header(walk);
    if (status != STATUS_OK) return status;
    status = walk_chunks(walk);
    // Past the samples, whatever ends the walk (the end of the file, junk) ends only it.
    if (!walk.data_offset) return status;
    if (status != STATUS_OK && !walk.common) return status;
    if (!walk.common || !walk.common->sample_rate) return STATUS_BAD_STREAM;
    const std::optional<WaveCoding> coding = plan_aiff_coding(*walk.common);
    if (!coding) return STATUS_BAD_STREAM;
    layout.coding = *coding;
    layout.sample_rate = *walk.common->sample_rate;
    layout.data_offset = *walk.data_offset;
    layout.data_size = walk.data_size;
    // The frame count, where given, ends the samples when it comes before the chunk's end.
    if (walk.common->frames != 0) {
        const uint64_t counted = uint64_t{walk.common->frames} * coding->unit_bytes;
        layout.data_size = std::min(layout.data_size.value_or(counted), counted);
    }
    if (input_position(engine) > layout.data_offset && engine->services.input_seek64(engine, layout.data_offset) != 0)
        return STATUS_BAD_STREAM;
    return STATUS_OK;
}

} // namespace sotto::aiff
