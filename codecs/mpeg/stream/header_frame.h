// The header frame that many encoders put first: a frame of silence whose body holds
// "Xing" (VBR) or "Info" (CBR) right after the side information, or "VBRI" 32 bytes
// into the body, instead of audio. After the Xing fields an encoder tag may follow
// ("LAME", "Lavc", "Lavf"), which gives the samples the encoder added before and
// after the audio.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "modules/format_rules/mpeg_frame_header.h"

namespace sotto::mpeg {

// Flags of a Xing/Info header: which fields follow it, each of 4 bytes but the seek
// table.
inline constexpr uint32_t kXingFrameCount = 1;
inline constexpr uint32_t kXingByteCount = 2;
inline constexpr uint32_t kXingSeekTable = 4;
inline constexpr uint32_t kXingQuality = 8;
inline constexpr uint32_t kXingSeekTableBytes = 100;

// Samples (per channel) the encoder put before the first and after the last sample of
// the audio it was given.
struct EncoderGap {
    uint32_t delay = 0;
    uint32_t padding = 0;
};

// The loudness-matching gains an encoder tag may hold, in tenths of a decibel: the
// radio (track) and audiophile (album) ReplayGain.
struct EncoderGains {
    std::optional<int32_t> track;
    std::optional<int32_t> album;
};

struct HeaderFrame {
    bool found = false;             // the frame holds a header, not audio
    std::optional<uint32_t> frames; // audio frames of the stream, when the header counts them
    std::optional<EncoderGap> gap;
    EncoderGains gains;
};

// Reads the body of a frame (the bytes after its 4-byte header, as many as are at
// hand). Never reads outside `body`. An encoder gap that is not less than the audio
// the header counts (frames × samples per frame) is left out.
HeaderFrame read_header_frame(std::span<const uint8_t> body, const FrameHeader &header);

} // namespace sotto::mpeg
