// The input is the head of a stream given to the content recogniser, which must answer
// with one of its own types (or nothing) and always the same for the same bytes.
#include <algorithm>
#include <span>
#include <string_view>

#include "fuzz/targets/targets.h"
#include "modules/input/content_recogniser.h"
#include "modules/input/content_signatures.h"

namespace sotto::fuzz {
namespace {

bool is_known_type(const char *type) {
    const std::string_view t(type);
    const bool in_signatures = std::any_of(content::signatures.begin(), content::signatures.end(),
                                           [&](const content::Signature &s) { return t == s.mime_type; });
    const bool framed = std::any_of(content::framed_formats.begin(), content::framed_formats.end(),
                                    [&](const content::FramedFormat &f) { return t == f.mime_type; });
    const bool ogg_audio = std::any_of(content::ogg_audio_mappings.begin(), content::ogg_audio_mappings.end(),
                                       [&](const content::OggAudioMapping &m) { return t == m.mime_type; });
    return in_signatures || framed || ogg_audio || t == content::mpeg_type;
}

} // namespace

int fuzz_content_recogniser(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> head(data, std::min(size, content_peek_bytes));
    const char *type = recognise_content(head);
    if (type != nullptr && !is_known_type(type)) {
        __builtin_trap();
    }
    if (recognise_content(head) != type) {
        __builtin_trap();
    }
    // The tag's size field holds 28 bits; header and footer add 10 bytes each.
    if (id3v2_tag_bytes(head) > 10 + 0x0FFFFFFFu + 10) {
        __builtin_trap();
    }
    const char *offered = offered_mime_type(head, "stream.mp3");
    if (offered == nullptr || (type != nullptr && offered != type)) {
        __builtin_trap();
    }
    return 0;
}

} // namespace sotto::fuzz
