/*
 * Looks a tag's key up in a fixed table, by exact and case-sensitive match, and appends the
 * comment; a key not in the table adds nothing.
 */
#include "codecs/ffmpeg/metadata_comments.h"

#include <array>

namespace sotto {
namespace {

struct KeyName {
    std::string_view key; // FFmpeg's
    const char *comment;  // the Vorbis comment name it stands for
};

constexpr std::array<KeyName, 7> key_names{{
    {"title", "TITLE"},
    {"artist", "ARTIST"},
    {"album", "ALBUM"},
    {"date", "DATE"},
    {"comment", "COMMENT"},
    {"genre", "GENRE"},
    {"track", "TRACKNUMBER"},
}};

} // namespace

void add_metadata_comment(std::string_view key, std::string_view value, std::vector<std::string> &comments) {
    for (const KeyName &name : key_names) {
        if (key != name.key) continue;
        // Without a slash, find gives npos and the whole value stays; "/12" becomes empty and is
        // dropped below.
        if (key == "track") value = value.substr(0, value.find('/'));
        if (!value.empty()) comments.push_back(std::string(name.comment) + "=" + std::string(value));
        return;
    }
}

} // namespace sotto
