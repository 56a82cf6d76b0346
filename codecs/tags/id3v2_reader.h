// The text fields of an ID3v2 tag (versions 2.2, 2.3 and 2.4): title, artist, album,
// year, comment, genre, track and the ReplayGain values of user text frames, converted to UTF-8. Pure: the tag's bytes in, the
// fields out; nothing outside the given bytes is read, whatever sizes the tag declares.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sotto::mpeg {

// A genre is a number of the ID3v1 genre list ("(17)", "17") or a text of its own.
struct Id3v2Genre {
    std::optional<int32_t> number;
    std::string text; // when there is no number
};

// The ReplayGain values of TXXX frames (descriptions REPLAYGAIN_TRACK_GAIN and the
// like, in any letter case), as their texts.
struct Id3v2ReplayGain {
    std::optional<std::string> track_gain;
    std::optional<std::string> track_peak;
    std::optional<std::string> album_gain;
    std::optional<std::string> album_peak;
};

struct Id3v2Fields {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> year;
    std::optional<std::string> comment;
    std::optional<Id3v2Genre> genre;
    std::optional<int32_t> track;
    Id3v2ReplayGain replaygain;
};

// `tag` starts with the 10-byte tag header; it may end before the size the header
// declares (the fields up to there are read). Fields that are absent or empty stay
// unset; the first frame of each kind counts.
Id3v2Fields read_id3v2_tag(std::span<const uint8_t> tag);

} // namespace sotto::mpeg
