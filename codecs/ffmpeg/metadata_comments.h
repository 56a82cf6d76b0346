// The tags FFmpeg's demuxers read (MP4 "ilst" items, ID3v2 frames in front of ADTS),
// under FFmpeg's generic keys, as the "NAME=value" comments the shared tag code
// publishes: title, artist, album, date, comment, genre, and the track number (of
// "3/12" the 3).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sotto {

// Adds the comment for one dictionary entry, when its key is one of those above.
void add_metadata_comment(std::string_view key, std::string_view value, std::vector<std::string> &comments);

} // namespace sotto
