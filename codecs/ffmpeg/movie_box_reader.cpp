/*
 * Finds the "moov" box among the top-level boxes and copies its body out. A seekable stream is
 * walked by seeking from header to header and then put back at its start. A pipe cannot go back,
 * so each byte read from it is kept in `replay`, from which the decoder's input callback serves
 * the library first.
 */
#include "codecs/ffmpeg/movie_box_reader.h"

#include <cstdio>
#include <new>

#include "codecs/ffmpeg/mp4_boxes.h"

namespace sotto::mp4 {
namespace {

constexpr int most_top_level_boxes = 4096;

// Appends to `out`. After a short read it keeps just the bytes that arrived, so `replay` matches
// what a pipe has given up.
bool read_exactly(EngineStream &stream, std::vector<uint8_t> &out, std::size_t count) {
    const std::size_t at = out.size();
    out.resize(at + count);
    const std::size_t got = stream.read(out.data() + at, count);
    out.resize(at + got);
    return got == count;
}

// Reads a box header at the stream's position into `bytes` (appended).
std::optional<BoxHeader> next_header(EngineStream &stream, std::vector<uint8_t> &bytes) {
    const std::size_t at = bytes.size();
    if (!read_exactly(stream, bytes, box_header_bytes)) return std::nullopt;
    // A 32-bit size of 1 means that a 64-bit size follows the type.
    if (read_u32(bytes, at, ByteOrder::big) == 1 &&
        !read_exactly(stream, bytes, large_box_header_bytes - box_header_bytes))
        return std::nullopt;
    return box_header(std::span<const uint8_t>(bytes).subspan(at));
}

void read_from_file(EngineStream &stream, MovieBox &movie) {
    uint64_t position = 0;
    for (int box = 0; box < most_top_level_boxes && stream.seek(static_cast<int64_t>(position), SEEK_SET); ++box) {
        std::vector<uint8_t> header_bytes;
        const std::optional<BoxHeader> header = next_header(stream, header_bytes);
        if (!header) break;
        // A size of 0 means that the box runs to the end of the file.
        const uint64_t size = header->size == 0 ? stream.size() - position : header->size;
        if (header->type() == "moov") {
            const uint64_t body = size - header->header_size;
            if (body <= largest_held_box && read_exactly(stream, movie.body, static_cast<std::size_t>(body)))
                movie.found = true;
            break;
        }
        // Nothing can follow such a box, and adding 0 would read the same header again.
        if (header->size == 0) break;
        position += size;
    }
    stream.seek(0, SEEK_SET);
}

void read_from_pipe(EngineStream &stream, MovieBox &movie) {
    std::vector<uint8_t> &bytes = movie.replay;
    for (int box = 0; box < most_top_level_boxes; ++box) {
        const std::size_t start = bytes.size();
        const std::optional<BoxHeader> header = next_header(stream, bytes);
        if (!header) return;
        // A box of unknown length counts as one byte too large to hold, so the check below ends
        // the walk.
        const uint64_t body = header->size == 0 ? largest_held_box + 1 : header->size - header->header_size;
        // Tested before the body is read, so a refused box leaves only its header in `replay`. The
        // second sum could wrap for a huge 64-bit size; the first, this box alone, catches that
        // case.
        if (bytes.size() - start + body > largest_held_box || bytes.size() + body > largest_held_box) {
            movie.after_media = header->type() == "mdat";
            return;
        }
        const std::size_t body_start = bytes.size();
        if (!read_exactly(stream, bytes, static_cast<std::size_t>(body))) return;
        if (header->type() == "moov") {
            // Copied, not moved: the library still has to read this box from `replay`.
            movie.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body_start), bytes.end());
            movie.found = true;
            return;
        }
    }
}

} // namespace

MovieBox read_movie_box(EngineStream &stream) {
    MovieBox movie;
    try {
        if (stream.seekable())
            read_from_file(stream, movie);
        else
            read_from_pipe(stream, movie);
    } catch (const std::bad_alloc &) {
        // `replay` is kept, since its bytes cannot be read from the pipe again.
        movie.found = false;
        movie.body.clear();
    }
    return movie;
}

} // namespace sotto::mp4
