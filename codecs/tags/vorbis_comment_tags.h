// Vorbis comments (the tags of FLAC, Vorbis and Opus streams) published as the same
// stream properties as the tags of MP3 files:
//   TITLE → "id3/title", ARTIST → "id3/artist", ALBUM → "id3/album", DATE → "id3/year",
//   COMMENT → "id3/comment", GENRE → "id3/genre", TRACKNUMBER → "id3/track";
// and REPLAYGAIN_TRACK_GAIN, _TRACK_PEAK, _ALBUM_GAIN, _ALBUM_PEAK, R128_TRACK_GAIN and
// R128_ALBUM_GAIN as the ReplayGain properties of sotto/play_controls.h.
// All are strings, "id3/genre" too: these streams name their genre in words. Names are
// matched without regard to case; a name given more than once has its values joined by
// "; ". Properties of the previous stream of a chain that this one lacks are removed.
#pragma once

#include <string>
#include <vector>

#include "sotto/engine.h"

namespace sotto {

void publish_vorbis_comments(Engine *engine, const std::vector<std::string> &comments);

// The comments of a library's tag record (libvorbis' vorbis_comment, libopusfile's
// OpusTags: `comments` entries of `user_comments` with their `comment_lengths`).
template <typename Tags> std::vector<std::string> comment_list(const Tags *tags) {
    std::vector<std::string> list;
    if (tags == nullptr) return list;
    for (int i = 0; i < tags->comments; ++i)
        if (tags->user_comments[i] != nullptr && tags->comment_lengths[i] >= 0)
            list.emplace_back(tags->user_comments[i], static_cast<std::size_t>(tags->comment_lengths[i]));
    return list;
}

} // namespace sotto
