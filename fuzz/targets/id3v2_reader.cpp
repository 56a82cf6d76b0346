// The input is an ID3v2 tag (or what claims to be one) for the tag reader, and the
// same bytes through the publishing next to the values of an ID3v1 tag.
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "codecs/tags/id3v2_publishing.h"
#include "codecs/tags/id3v2_reader.h"
#include "fuzz/targets/targets.h"
#include "sotto/engine.h"

namespace sotto::fuzz {
namespace {

struct EngineDeleter {
    void operator()(Engine *engine) const { engine_delete(engine); }
};

// Every text the reader gives is well-formed UTF-8 without a NUL.
void check_utf8(const std::optional<std::string> &text) {
    if (!text) {
        return;
    }
    const auto *s = reinterpret_cast<const unsigned char *>(text->data());
    const size_t n = text->size();
    for (size_t i = 0; i < n;) {
        const unsigned char lead = s[i];
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        if (length == 0 || lead == 0 || i + length > n) {
            __builtin_trap();
        }
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                __builtin_trap();
            }
        }
        i += length;
    }
}

} // namespace

int fuzz_id3v2_reader(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> tag(data, size);
    const mpeg::Id3v2Fields fields = mpeg::read_id3v2_tag(tag);
    for (const auto *text : {&fields.title, &fields.artist, &fields.album, &fields.year, &fields.comment}) {
        check_utf8(*text);
    }
    if (fields.genre && !fields.genre->number) {
        check_utf8(fields.genre->text);
    }

    Engine *raw_engine = nullptr;
    if (engine_new(&raw_engine) != STATUS_OK || raw_engine == nullptr) {
        return 0;
    }
    std::unique_ptr<Engine, EngineDeleter> engine(raw_engine);
    engine->services.stream_set_integer(engine.get(), "id3/genre", 17);
    engine->services.stream_set_string(engine.get(), "id3/title", "v1");
    mpeg::Id3v2Published published = 0;
    mpeg::publish_id3v2_tag(engine.get(), tag, published);
    mpeg::publish_id3v2_tag(engine.get(), tag, published);
    return 0;
}

} // namespace sotto::fuzz
