// The 32-bit MPEG audio frame header and what is derived from it.
#pragma once

#include <cstdint>

namespace sotto::mpeg {

// Values of FrameHeader::version.
inline constexpr int32_t kMpeg2 = 0;
inline constexpr int32_t kMpeg1 = 1;
inline constexpr int32_t kMpeg25 = 2;

// Values of FrameHeader::layer_code.
inline constexpr int32_t kLayer1Code = 3;
inline constexpr int32_t kLayer2Code = 2;
inline constexpr int32_t kLayer3Code = 1;

// Values of FrameHeader::mode.
inline constexpr int32_t kModeStereo = 0;
inline constexpr int32_t kModeJointStereo = 1;
inline constexpr int32_t kModeDualChannel = 2;
inline constexpr int32_t kModeSingleChannel = 3;

struct FrameHeader {
    int32_t version = 0;
    int32_t layer_code = 0;
    int32_t protection_bit = 0;
    int32_t bitrate_index = 0;
    int32_t sampling_frequency = 0;
    int32_t padding_bit = 0;
    int32_t private_bit = 0;
    int32_t mode = 0;
    int32_t mode_extension = 0;
    int32_t copy_flag = 0;
    int32_t home_flag = 0;
    int32_t emphasis = 0;
};

struct FrameInfo {
    int32_t level = 0;
    int32_t layer = 0;
    int32_t bitrate = 0;
    int32_t sample_rate = 0;
    int32_t mode = 0;
};

} // namespace sotto::mpeg

namespace sotto::mpeg {

// Splits a 32-bit header word (first stream byte in bits 31..24) into its fields.
FrameHeader parse_header(uint32_t word);
// True when the sync pattern's 11 top bits of a header word are all set.
constexpr bool has_sync(uint32_t word) { return (word & 0xFFE00000u) == 0xFFE00000u; }
// False for the forbidden bit rate, reserved values, padding at 48/32 kHz (and their
// lower-rate versions), MPEG-1 Layer II rate/mode pairs the standard forbids, and
// MPEG-2.5 below Layer III. Free format (bit-rate index 0) is valid: its frame length
// comes from the distance between headers, not from the header.
bool header_valid(const FrameHeader &header);
// Bit rate in kbit/s and sample rate in Hz; 0 for reserved or out-of-range fields.
int32_t header_bitrate(const FrameHeader &header);
int32_t header_sample_rate(const FrameHeader &header);
FrameInfo frame_info(const FrameHeader &header);
// Bytes of the whole frame including its 4 header bytes (0 for an invalid header and
// for free format).
uint32_t frame_length(const FrameHeader &header);
// Bytes of Layer III side information for this version and mode.
uint32_t side_info_length(const FrameHeader &header);
// PCM frames (samples per channel) that one frame of this header decodes to.
uint32_t frame_samples(const FrameHeader &header);

} // namespace sotto::mpeg
