// One MPEG codec instance: the frame input, the current frame, one synthesis state per
// output channel, and what the instance has learnt and published about the stream.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "codecs/mpeg/bits/bit_stream.h"
#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/stream/gapless_trim.h"
#include "codecs/tags/id3v2_publishing.h"
#include "codecs/mpeg/layer_decoders.h"
#include "codecs/mpeg/synthesis/synthesis.h"
#include "sotto/builtin.h"
#include "sotto/types.h"

namespace sotto::mpeg {

struct EncoderGains;

inline constexpr const char *kMpegMimeType = "audio/mpeg";

// Byte positions, in 256ths of the audio length, at which 0..99 percent of the playing
// time is reached.
using VbrTable = std::array<uint8_t, 100>;

struct Layer3StateDeleter {
    void operator()(Layer3State *state) const { layer3_state_free(state); }
};

struct MpegDecoder {
    Engine *engine = nullptr;
    int32_t mono_mode = 0;
    int32_t rate_reduction = 0;
    SynthesisState synth_left;
    const char *mime_type = kMpegMimeType;
    SynthesisState synth_right;
    BitStream stream;
    MpegFrame frame;
    // Made for the first Layer III frame (null until then).
    std::unique_ptr<Layer3State, Layer3StateDeleter> layer3;
    uint32_t vbr_header_found = 0;
    FrameInfo published{};
    uint32_t bitrate_average = 0; // kbit/s with 10 fraction bits; 0 = not started
    std::unique_ptr<VbrTable> vbr_table;
    uint64_t audio_length = 0; // input bytes after the ID3v2 tag (0 = unknown)
    uint64_t tag_size = 0;     // bytes of an ID3v2 tag at the start of the input
    uint32_t scanned_tag = 0;  // bytes of that tag when the scan published its fields
    uint32_t frames_since_seek = 0;
    uint64_t seek_position = 0;
    uint32_t header_frame_bytes = 0; // a header frame that starts the audio (0 = none)
    bool gapless = true;             // "MPEG.GAPLESS" at the stream's start
    bool at_stream_start = false;    // no seek or reset since the stream started
    bool first_frame_pending = true; // the next frame is the first since a start, seek or reset
    GaplessTrim trim;
    uint32_t declared_frames = 0;       // audio frames the header frame counts (0 = not known)
    uint32_t frames_read = 0;           // audio frames read since the last start, seek or reset
    Id3v2Published id3v2_published = 0; // fields an ID3v2 tag of this stream has set
    // A seek to a sample under way: the decoded frame (before the start trim, once the
    // first audio frame has taken it in) that the next delivered frame must be, and
    // the decoded frames read so far.
    std::optional<uint64_t> sample_target;
    bool target_trimmed = false;
    uint64_t decoded_frames = 0;
};

// The most of a leading ID3v2 tag that is read for its fields.
inline constexpr uint32_t kLeadingTagBytes = 256 * 1024;

// Publishes the fields of an ID3v2 tag in front of the stream's first frame (`tag`:
// its first bytes, header included).
void take_leading_id3v2_tag(MpegDecoder &decoder, std::span<const uint8_t> tag);

// The engine property that turns gapless trimming off (0) or on (any other value, and
// when it is absent).
inline constexpr const char *kGaplessProperty = MPEG_GAPLESS_PROPERTY;

// Returned by decode_frame for a header frame, which was read but yields no audio.
inline constexpr int32_t kHeaderFrameSkipped = 1;
// Returned on the way to a seek target for a frame that yields nothing to deliver.
inline constexpr int32_t kFramePassedOver = 2;

// Drops all decoding history: synthesis, Layer III overlap, frame input.
void full_reset(MpegDecoder &decoder);

// Decodes one frame into `pcm`: 0, kHeaderFrameSkipped, or the status with which frame
// input stopped.
int32_t decode_frame(MpegDecoder &decoder, PcmBlock &pcm);

// Decodes frames until some audio is left after gapless trimming: 0 with the block in
// `pcm`, or the status with which frame input stopped.
int32_t decode_audio(MpegDecoder &decoder, PcmBlock &pcm);

// Where the audio starts in the input (after an ID3v2 tag and a header frame) and how
// many input bytes it spans from there.
uint64_t audio_start(const MpegDecoder &decoder);
uint64_t audio_bytes(const MpegDecoder &decoder);

// After a decoded frame: level, layer, mode, sample rate, smoothed bit rate and the
// duration estimate, with the change flags of what moved.
void publish_frame_info(MpegDecoder &decoder, const PcmBlock &pcm, CodecStreamInfo &info);

// The ReplayGain values the encoder tag holds, as the stream's properties.
void publish_encoder_gains(MpegDecoder &decoder, const EncoderGains &gains);

// Sets an integer stream property (ignored without a property list).
void publish_property(CodecStreamInfo &info, const char *name, int32_t value);

// Stream scan (ID3v2 tag, first frame, VBR header) of a seekable input.
int32_t scan_stream(MpegDecoder &decoder, CodecStreamInfo &info);
// Progress fraction of an input byte position.
float byte_to_fraction(const MpegDecoder &decoder, uint64_t position);
// Fraction of the whole input at which the time fraction x is reached.
float time_to_byte_fraction(const MpegDecoder &decoder, float x);

} // namespace sotto::mpeg
