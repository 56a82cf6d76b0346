#include "codecs/mpeg/stream/stream_tags.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace sotto::mpeg {
namespace {

constexpr uint32_t kId3v2HeaderBytes = 10;
constexpr uint32_t kId3v2FooterFlag = 0x10;
constexpr uint32_t kId3v1Bytes = 128;
constexpr uint32_t kEnhancedId3v1Bytes = 227; // "TAG+", in front of an ID3v1 tag
constexpr uint32_t kApeFrameBytes = 32;       // an APE header or footer
constexpr uint32_t kApeIsHeaderFlag = 1u << 29;
constexpr uint32_t kApeMaxTagBytes = 16u << 20;

constexpr std::string_view kSignatures[] = {"ID3", "3DI", "TAG", "APETAGEX", "LYRICSBEGIN", "LYRICS200", "LYRICSEND"};

bool starts_with(std::span<const uint8_t> b, std::string_view text) {
    return b.size() >= text.size() && std::memcmp(b.data(), text.data(), text.size()) == 0;
}

uint32_t little_endian(std::span<const uint8_t> b, uint32_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// "ID3" (or "3DI" for a footer), a version below 0xFF, a revision below 0xFF, flags and
// four size bytes of which the low seven bits count: the size of the body after the
// ten bytes (a set top bit, which writers must not produce, is ignored).
bool id3v2_frame_valid(std::span<const uint8_t> b, std::string_view id) {
    if (b.size() < kId3v2HeaderBytes || !starts_with(b, id)) return false;
    return b[3] != 0xFF && b[4] != 0xFF;
}

uint32_t id3v2_body_size(std::span<const uint8_t> b) {
    uint32_t size = 0;
    for (uint32_t i = 6; i < 10; ++i) size = size << 7 | (b[i] & 0x7Fu);
    return size;
}

// An APE header announces the items and footer after it; a footer ends the tag, whose
// items have been passed over already.
TagAt ape_tag_at(std::span<const uint8_t> b) {
    if (b.size() < kApeFrameBytes) return {true, kApeFrameBytes}; // cut off by the input's end
    const uint32_t size = little_endian(b, 12);                   // items and footer, without the header
    const uint32_t flags = little_endian(b, 20);
    if ((flags & kApeIsHeaderFlag) == 0) return {true, kApeFrameBytes};
    return {true, kApeFrameBytes + std::min(size, kApeMaxTagBytes)};
}

} // namespace

uint32_t ape_item_size(std::span<const uint8_t> b) {
    constexpr uint32_t kItemTypeBits = 7;
    if (b.size() < 8 + 3) return 0;
    const uint32_t value = little_endian(b, 0);
    if (value > kApeMaxTagBytes || (little_endian(b, 4) & ~kItemTypeBits) != 0) return 0;
    const uint32_t end = uint32_t(std::min<size_t>(b.size(), kApeItemProbeBytes));
    uint32_t at = 8;
    while (at < end && b[at] >= 0x20 && b[at] <= 0x7E) ++at;
    const uint32_t key = at - 8;
    if (at >= end || b[at] != 0 || key < 2 || key > 255) return 0;
    return at + 1 + value;
}

uint32_t id3v2_tag_size(std::span<const uint8_t> b) {
    if (!id3v2_frame_valid(b, "ID3")) return 0;
    const uint32_t footer = b[3] >= 4 && (b[5] & kId3v2FooterFlag) != 0 ? kId3v2HeaderBytes : 0;
    return kId3v2HeaderBytes + id3v2_body_size(b) + footer;
}

TagAt tag_at(std::span<const uint8_t> b) {
    if (const uint32_t size = id3v2_tag_size(b); size != 0) return {true, size};
    if (id3v2_frame_valid(b, "3DI")) return {true, kId3v2HeaderBytes};
    if (starts_with(b, "TAG+")) return {true, kEnhancedId3v1Bytes};
    if (starts_with(b, "TAG")) return {true, kId3v1Bytes};
    if (starts_with(b, "APETAGEX")) return ape_tag_at(b);
    // Lyrics3 text holds no sync pattern: the search passes over it between the
    // signatures that begin and end it.
    for (std::string_view lyrics : {"LYRICSBEGIN", "LYRICS200", "LYRICSEND"})
        if (starts_with(b, lyrics)) return {true, uint32_t(lyrics.size())};
    return {};
}

bool may_start_tag(std::span<const uint8_t> b) {
    for (std::string_view signature : kSignatures) {
        const size_t n = std::min(b.size(), signature.size());
        if (n != 0 && std::memcmp(b.data(), signature.data(), n) == 0) return true;
    }
    return false;
}

} // namespace sotto::mpeg
