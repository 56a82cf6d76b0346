// Publishes the fields of a leading ID3v2 tag as the stream's "id3/..." properties,
// the same keys an ID3v1 tag fills, and its ReplayGain values as the "replaygain/..."
// ones. ID3v2 values replace ID3v1 ones; ID3v1 values stay
// where the ID3v2 tag has none. Of several ID3v2 tags in a row the first value of each
// field stands.
#pragma once

#include <cstdint>
#include <span>

struct Engine;

namespace sotto::mpeg {

// Bits of the fields already published from an ID3v2 tag of the current stream.
using Id3v2Published = uint32_t;

void publish_id3v2_tag(Engine *engine, std::span<const uint8_t> tag, Id3v2Published &published);

} // namespace sotto::mpeg
