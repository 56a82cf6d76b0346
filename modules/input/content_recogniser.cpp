// Matching a stream's first bytes against the table of signatures.
#include "modules/input/content_recogniser.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "modules/format_rules/flac_frame_header.h"
#include "modules/format_rules/mpeg_frame_header.h"
#include "modules/format_rules/ogg_page.h"
#include "modules/input/content_signatures.h"

namespace sotto {
namespace {

using Bytes = std::span<const uint8_t>;

// Where an anchor lies in the stream, or nothing when the head is too short to say.
bool anchor_offset(Bytes head, content::Anchor anchor, std::size_t &offset) {
    switch (anchor) {
    case content::Anchor::stream_start: offset = 0; return true;
    case content::Anchor::first_ogg_packet:
        if (head.size() <= content::ogg_segment_count_offset) return false;
        offset = content::ogg_page_header_bytes + head[content::ogg_segment_count_offset];
        return true;
    }
    return false;
}

bool matches(Bytes head, const content::Magic &magic) {
    if (magic.bytes.empty()) return true;
    std::size_t base = 0;
    if (!anchor_offset(head, magic.anchor, base)) return false;
    const std::size_t at = base + magic.offset;
    if (at > head.size() || head.size() - at < magic.bytes.size()) return false;
    return std::equal(magic.bytes.begin(), magic.bytes.end(), head.begin() + std::ptrdiff_t(at),
                      [](char want, uint8_t got) { return uint8_t(want) == got; });
}

const char *signature_type(Bytes head) {
    for (const content::Signature &signature : content::signatures) {
        if (matches(head, signature.first) && matches(head, signature.second)) return signature.mime_type;
    }
    return nullptr;
}

// The frame header at `at`, when the head holds one that the decoder would take.
bool frame_header_at(Bytes head, std::size_t at, mpeg::FrameHeader &header) {
    if (head.size() < 4 || at > head.size() - 4) return false;
    const uint32_t word =
        uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | uint32_t(head[at + 3]);
    if (!mpeg::has_sync(word)) return false;
    header = mpeg::parse_header(word);
    return mpeg::header_valid(header);
}

bool same_stream(const mpeg::FrameHeader &a, const mpeg::FrameHeader &b) {
    return a.version == b.version && a.layer_code == b.layer_code && a.sampling_frequency == b.sampling_frequency;
}

// A frame header at `at` whose frame is followed by the header of another frame of the
// same stream, or, as the decoder takes it, by the end of the stream (a head shorter
// than content_peek_bytes is the whole stream) with fewer bytes left than a header.
// A header with no room for the next one after it in the head is also confirmed at the
// first byte, where a stream of a single short frame would end.
bool confirmed_frame_at(Bytes head, std::size_t at) {
    mpeg::FrameHeader header;
    if (!frame_header_at(head, at, header)) return false;
    const std::size_t next = at + mpeg::frame_length(header);
    const bool whole_stream = head.size() < content_peek_bytes;
    if (next + 4 > head.size()) return at == 0 || (whole_stream && next <= head.size());
    mpeg::FrameHeader following;
    return frame_header_at(head, next, following) && same_stream(header, following);
}

bool holds_mpeg_frames(Bytes head) {
    mpeg::FrameHeader header;
    if (frame_header_at(head, 0, header)) return true;
    for (std::size_t at = 1; at + 4 <= head.size(); ++at) {
        if (head[at] == 0xFF && confirmed_frame_at(head, at)) return true;
    }
    return false;
}

// A FLAC stream without its metadata starts at a frame: a header whose CRC-8 holds,
// followed by the header of another frame of the same stream. A frame can be longer
// than the head; then the first header's CRC-8 has to do, but a header of another
// stream after it refutes it.
bool starts_with_flac_frames(Bytes head) {
    const auto first = flac::frame_header_at(head);
    if (!first) return false;
    for (std::size_t at = first->bytes; at + 2 <= head.size(); ++at) {
        if (head[at] != 0xFF) continue;
        if (const auto next = flac::frame_header_at(head.subspan(at))) return flac::same_stream(*first, *next);
    }
    return true;
}

std::array<std::string_view, content::ogg_audio_mappings.size()> ogg_audio_magics() {
    std::array<std::string_view, content::ogg_audio_mappings.size()> magics;
    for (std::size_t i = 0; i < magics.size(); ++i) magics[i] = content::ogg_audio_mappings[i].magic;
    return magics;
}

// The type of the first audio stream among the beginning-of-stream pages an Ogg
// stream opens with, or null when the head shows none.
const char *first_ogg_audio_type(Bytes head) {
    const auto first = ogg::page_at(head, 0);
    if (!first) return nullptr;
    const auto magics = ogg_audio_magics();
    std::size_t which = 0;
    if (!ogg::beginning_page_with(head, *first, magics, which)) return nullptr;
    return content::ogg_audio_mappings[which].mime_type;
}

// The framed format whose confirmed frame lies at `at`, or, with `anywhere`, at any
// byte of the head.
const char *framed_type(Bytes head, bool anywhere) {
    for (const content::FramedFormat &format : content::framed_formats) {
        for (std::size_t at = 0; at < (anywhere ? head.size() : 1); ++at)
            if (format.confirmed_frame_at(head, at)) return format.mime_type;
    }
    return nullptr;
}

} // namespace

uint64_t id3v2_tag_bytes(Bytes head) {
    if (head.size() < content::id3v2_header_bytes ||
        !std::equal(content::id3v2_magic.begin(), content::id3v2_magic.end(), head.begin(),
                    [](char want, uint8_t got) { return uint8_t(want) == got; }))
        return 0;
    uint64_t body = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        if (head[i] & 0x80) return 0; // not a 7-bit size: not a tag
        body = body << 7 | head[i];
    }
    const uint64_t footer = (head[5] & content::id3v2_footer_flag) ? content::id3v2_header_bytes : 0;
    return content::id3v2_header_bytes + body + footer;
}

const char *recognise_content(Bytes head) {
    // Tags in a row are passed one after the other; each is at least a header long.
    bool tagged = false;
    for (uint64_t tag = id3v2_tag_bytes(head); tag != 0; tag = id3v2_tag_bytes(head)) {
        tagged = true;
        if (tag >= head.size()) return content::mpeg_type;
        head = head.subspan(std::size_t(tag));
    }
    if (const char *type = signature_type(head)) {
        if (type != content::ogg_type) return type;
        const char *audio = first_ogg_audio_type(head);
        return audio != nullptr ? audio : type;
    }
    if (const char *type = framed_type(head, false)) return type;
    if (starts_with_flac_frames(head)) return content::flac_type;
    if (tagged || holds_mpeg_frames(head)) return content::mpeg_type;
    return framed_type(head, true);
}

const char *recognise_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return nullptr;
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const content::Extension &known : content::extensions) {
        if (known.name == extension) return known.mime_type;
    }
    return nullptr;
}

const char *offered_mime_type(Bytes head, std::string_view name) {
    if (const char *type = recognise_content(head)) return type;
    if (const char *type = recognise_extension(name)) return type;
    return content::unknown_content_type;
}

} // namespace sotto
