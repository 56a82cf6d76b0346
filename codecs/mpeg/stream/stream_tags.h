// Tags that files carry between, before and after MPEG audio frames: ID3v2 (header or
// footer), ID3v1, APE (header, footer or items) and Lyrics3 (its begin and end marks). The frame reader passes over them
// and takes one that begins right after a frame as the proof that the frame ended there.
#pragma once

#include <cstdint>
#include <span>

namespace sotto::mpeg {

// The most bytes tag_at looks at (an APE header or footer).
inline constexpr uint32_t kTagProbeBytes = 32;

struct TagAt {
    bool found = false;
    // Bytes to pass over from the signature on, at least the signature: the whole tag
    // where its size is known, else the signature (Lyrics3), or the footer alone (an APE
    // footer, whose items lie behind it).
    uint32_t skip = 0;
};

// Whether `bytes` begins with a tag signature, and how many bytes of the tag follow from
// there. `bytes` may be shorter than kTagProbeBytes: a signature cut off by the end
// of the span is not recognised.
TagAt tag_at(std::span<const uint8_t> bytes);

// True when `bytes` could begin a tag: its first bytes match the start of a signature.
// Lets a caller read further only where a tag may start.
bool may_start_tag(std::span<const uint8_t> bytes);

// The most bytes ape_item_size looks at: value size, flags, the longest key and its end.
inline constexpr uint32_t kApeItemProbeBytes = 8 + 256;

// Bytes of an APE tag item (value included) at the start of `bytes`, or 0 when they do
// not look like one: a value size, flags with only the defined bits, and a key of 2 to
// 255 printable ASCII characters ended by a zero. An APE tag without a header (APEv1
// always) shows nothing else in front of its footer.
uint32_t ape_item_size(std::span<const uint8_t> bytes);

// Total bytes of an ID3v2 tag at the start of `bytes` (header, body and a footer when
// its flag says so), or 0 when the bytes do not begin with one.
uint32_t id3v2_tag_size(std::span<const uint8_t> bytes);

} // namespace sotto::mpeg
