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
