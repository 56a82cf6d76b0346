// Finds the "moov" box of an MP4 stream before the decoding library reads it. A file is
// walked box by box with seeks and left at its start. On a pipe the boxes before the
// movie are read and kept, to be handed to the library first; a pipe whose media data
// come before the movie box (the index at the end, as encoders write by default) cannot
// be played, since that box can only be reached past all of the audio.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/library_codec/engine_stream.h"

namespace sotto::mp4 {

struct MovieBox {
    bool found = false;
    bool after_media = false;     // a pipe whose "mdat" comes first
    std::vector<uint8_t> body;    // the "moov" body
    std::vector<uint8_t> replay;  // pipe: every byte read, to be read again
};

// Boxes larger than this are not held in memory; the movie is then not read (a file)
// or the stream is refused (a pipe).
inline constexpr uint64_t largest_held_box = 64u << 20;

MovieBox read_movie_box(EngineStream &stream);

} // namespace sotto::mp4
