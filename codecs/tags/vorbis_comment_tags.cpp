/*
 * Turns a list of NAME=value comments into stream properties, driven by a fixed table of name
 * pairs. For each row of the table the whole list is scanned and the matching values are gathered
 * into one string, which becomes the property. A row without a match has its property removed, so
 * a call settles every property of the table and leaves none from an earlier call.
 */
#include "codecs/tags/vorbis_comment_tags.h"

#include <array>
#include <cctype>
#include <string_view>

#include "sotto/play_controls.h"

namespace sotto {
namespace {

struct TagName {
    const char *comment;
    const char *property;
};

constexpr std::array<TagName, 13> tag_names{{
    {"TITLE", "id3/title"},
    {"ARTIST", "id3/artist"},
    {"ALBUM", "id3/album"},
    {"DATE", "id3/year"},
    {"COMMENT", "id3/comment"},
    {"GENRE", "id3/genre"},
    {"TRACKNUMBER", "id3/track"},
    {"REPLAYGAIN_TRACK_GAIN", REPLAYGAIN_TRACK_GAIN_PROPERTY},
    {"REPLAYGAIN_TRACK_PEAK", REPLAYGAIN_TRACK_PEAK_PROPERTY},
    {"REPLAYGAIN_ALBUM_GAIN", REPLAYGAIN_ALBUM_GAIN_PROPERTY},
    {"REPLAYGAIN_ALBUM_PEAK", REPLAYGAIN_ALBUM_PEAK_PROPERTY},
    {"R128_TRACK_GAIN", R128_TRACK_GAIN_PROPERTY},
    {"R128_ALBUM_GAIN", R128_ALBUM_GAIN_PROPERTY},
}};

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The values of every comment called `name`, joined; false when there is none.
bool joined_values(const std::vector<std::string> &comments, std::string_view name, std::string &out) {
    bool found = false;
    out.clear();
    for (const std::string &comment : comments) {
        const std::size_t equals = comment.find('=');
        // An entry without '=' is skipped. The name ends at the first '=', so a value may contain
        // further ones.
        if (equals == std::string::npos || !same_name(std::string_view(comment).substr(0, equals), name)) continue;
        // Tests found, not whether out is empty, because an empty value counts too: "ARTIST=" and
        // "artist=B" give "; B".
        if (found) out += "; ";
        out.append(comment, equals + 1);
        found = true;
    }
    return found;
}

} // namespace

void publish_vorbis_comments(Engine *engine, const std::vector<std::string> &comments) {
    const ModuleServices &services = engine->services;
    std::string value;
    for (const TagName &tag : tag_names) {
        if (joined_values(comments, tag.comment, value))
            services.stream_set_string(engine, tag.property, value.c_str());
        else
            services.stream_remove(engine, tag.property);
    }
}

} // namespace sotto
