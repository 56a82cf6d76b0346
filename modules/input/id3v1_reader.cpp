/*
 * Reads the last 128 bytes of an open file and, when they start with TAG, hands five trimmed text
 * fields and a genre number to the engine's stream services. read_id3v1_tag makes all the checks,
 * so publish uses the engine and both setters untested. If any check fails, no property is set.
 */
#include "modules/input/id3v1_reader.h"

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "modules/input/descriptor_status.h"

namespace sotto {
namespace {

constexpr long tag_size = 128;

struct TextField {
    const char *property;
    std::size_t offset;
    std::size_t width;
};

constexpr std::array<TextField, 5> text_fields{{
    {"id3/title", 3, 30},
    {"id3/artist", 33, 30},
    {"id3/album", 63, 30},
    {"id3/year", 93, 4},
    {"id3/comment", 97, 30},
}};

constexpr std::size_t genre_offset = 127;

// A field ends at its first NUL or its width; trailing blanks are not part of it.
std::string field_text(const std::array<unsigned char, tag_size> &tag, const TextField &field) {
    std::string_view raw(reinterpret_cast<const char *>(tag.data()) + field.offset, field.width);
    // Without a NUL, find gives npos and substr keeps the full width.
    raw = raw.substr(0, raw.find('\0'));
    const std::size_t end = raw.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : raw.substr(0, end + 1));
}

void publish(const std::array<unsigned char, tag_size> &tag, Engine *engine) {
    for (const TextField &field : text_fields) {
        // A blank field is still published, as an empty string.
        const std::string text = field_text(tag, field);
        engine->services.stream_set_string(engine, field.property, text.c_str());
    }
    // The cast through int8_t makes the byte signed, so 255 is published as -1.
    const auto genre = static_cast<int32_t>(static_cast<int8_t>(tag[genre_offset]));
    engine->services.stream_set_integer(engine, "id3/genre", genre);
}

} // namespace

void read_id3v1_tag(int descriptor, Engine *engine) {
    struct stat status {};
    // A size under 128 would make the pread offset below negative.
    if (descriptor_status(descriptor, status) != 0 || status.st_size < tag_size) return;
    std::array<unsigned char, tag_size> tag{};
    const bool complete = pread(descriptor, tag.data(), tag.size(), status.st_size - tag_size) == tag_size;
    if (complete && std::memcmp(tag.data(), "TAG", 3) == 0 && engine != nullptr &&
        engine->services.stream_set_string != nullptr && engine->services.stream_set_integer != nullptr)
        publish(tag, engine);
}

} // namespace sotto
