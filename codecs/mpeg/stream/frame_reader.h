// Frame synchronisation and loading: finds the next MPEG audio frame in the input,
// trusts a header found by search only when the next header (or a tag, or the end of
// the input) follows where its length says, passes over tags and junk, and loads the
// frame's bytes into the frame buffer (and, for Layer III, its main data into the
// reservoir ring).
#pragma once

#include <cstdint>

#include "codecs/mpeg/bits/bit_stream.h"
#include "modules/format_rules/mpeg_frame_header.h"

struct Engine;

namespace sotto::mpeg {

// The most bytes one read_frame call passes over (junk, tags) before it returns
// STATUS_AGAIN to let its caller go on; the next call continues where it stopped.
inline constexpr uint32_t kSearchBudgetBytes = 64 * 1024;
// The longest free-format frame looked for: Layer III at 640 kbit/s and 32 kHz (2880
// bytes) fits, its main data going to the reservoir; a Layer I or II body must fit the
// frame buffer.
inline constexpr uint32_t kMaxFrameBytes = kReservoirBytes;

// Binds the stream to the engine whose input_read service delivers its bytes.
void stream_init(BitStream &stream, Engine *engine);
// Drops the cursor, the reservoir contents, the bytes read ahead and a tag being
// passed over: the next frame is searched for from the input's current position.
void stream_reset(BitStream &stream);
// A reset at the start of a new stream: ID3v2 tags before its first frame go to
// on_leading_id3v2_tag.
void stream_begin(BitStream &stream);
// 0 when `header` and its loaded frame are ready to decode; STATUS_AGAIN when the call
// passed over kSearchBudgetBytes without finding one; otherwise the read status
// (STATUS_END_OF_INPUT at the end). An interrupted call resumes on the next one.
int32_t read_frame(BitStream &stream, FrameHeader &header);

} // namespace sotto::mpeg
