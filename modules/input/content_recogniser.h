// Knowing a stream by its content: the MIME type that its first bytes declare, with the
// name's extension as the fallback when they declare nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sotto {

// How many leading bytes of a stream are enough for recognise_content.
inline constexpr std::size_t content_peek_bytes = 4096;

// The MIME type declared by the first bytes of a stream (fewer bytes than
// content_peek_bytes when the stream is that short), or null when they declare none.
// An ID3v2 tag declares MPEG audio unless the bytes after it, where they are given,
// declare another format. MPEG audio is also known by a frame header at the first
// byte, or by one further on that the next frame's header confirms.
const char *recognise_content(std::span<const uint8_t> head);

// Bytes of the ID3v2 tag (header, body, footer) the stream begins with, or 0.
uint64_t id3v2_tag_bytes(std::span<const uint8_t> head);

// The MIME type that the extension of a stream name stands for (any letter case), or
// null.
const char *recognise_extension(std::string_view name);

// What the input offers to codec selection: the type of the content, else of the
// name's extension, else the type for unknown content.
const char *offered_mime_type(std::span<const uint8_t> head, std::string_view name);

} // namespace sotto
