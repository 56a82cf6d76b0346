// Frame synchronisation and loading: finds the next MPEG audio frame in the input,
// verifies it by its successor after any resynchronisation, and loads its bytes into
// the frame buffer (and, for Layer III, its main data into the reservoir ring).
#pragma once

#include <cstdint>

#include "codecs/mpeg/bit_stream.h"
#include "codecs/mpeg/frame_header.h"

struct Engine;

namespace sotto::mpeg {

// Values of BitStream::read_state.
inline constexpr uint32_t kNeedHeader = 0;
inline constexpr uint32_t kNeedBody = 1;
inline constexpr uint32_t kNeedMainData = 2;
inline constexpr uint32_t kNeedWrappedMainData = 3;
inline constexpr uint32_t kNeedLookahead = 4;

// Binds the stream to the engine whose input_read service delivers its bytes.
void stream_init(BitStream &stream, Engine *engine);
// Drops the cursor, the reservoir contents, a partly loaded frame and the look-ahead.
void stream_reset(BitStream &stream);
// Reads up to the next sync pattern and parses the header there: 0 or a read status.
int32_t sync_header(BitStream &stream, FrameHeader &header);
// 0 when `header` and its loaded frame are ready to decode; otherwise the read status
// (STATUS_END_OF_INPUT at the end). An interrupted call resumes on the next one.
int32_t read_frame(BitStream &stream, FrameHeader &header);

} // namespace sotto::mpeg
