// Finds the "moov" box of an MP4 stream before the decoding library reads it. A file is
// walked box by box with seeks and left at its start. On a pipe the boxes up to the
// movie box are read and kept, to be handed to the library first: where the media data
// come before the movie box (the index at the end, as encoders write by default), they
// are held too, up to largest_held_box bytes in all; a pipe with more media before its
// index cannot be played, since the index can only be reached past all of the audio.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/library_codec/engine_stream.h"

namespace sotto::mp4 {

struct MovieBox {
    bool found = false;
    bool after_media = false;    // a pipe whose "mdat" before the movie is too large
    std::vector<uint8_t> body;   // the "moov" body
    std::vector<uint8_t> replay; // pipe: every byte read, to be read again
};

// A movie box larger than this is not read (a file: the stream plays untrimmed); a pipe
// whose boxes up to the movie box hold more is refused.
inline constexpr uint64_t largest_held_box = 64u << 20;

MovieBox read_movie_box(EngineStream &stream);

} // namespace sotto::mp4
