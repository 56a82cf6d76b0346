// Header fields, validity rules and the quantities that follow from a header.
#include "modules/format_rules/mpeg_frame_header.h"

#include <cstddef>

#include "modules/format_rules/mpeg_rate_tables.h"

namespace sotto::mpeg {
namespace {

int32_t field(uint32_t word, int shift, uint32_t mask) { return int32_t((word >> shift) & mask); }

// MPEG-1 Layer II allows the lowest rates only in single channel and the highest only
// with two channels.
bool layer2_rate_mode_allowed(const FrameHeader &h) {
    const bool single = h.mode == kModeSingleChannel;
    // Indices 1, 2, 3 and 5 are 32, 48, 56 and 80 kbit/s. Index 4, 64 kbit/s, is allowed in every
    // mode, hence the gap.
    switch (h.bitrate_index) {
    case 1:
    case 2:
    case 3:
    case 5: return single;
    case 11:
    case 12:
    case 13:
    case 14: return !single;
    default: return true;
    }
}

// Only column 0 of the rate table (44100, 22050 and 11025 Hz) takes padding. frame_length does not
// call header_valid, so the rule is applied here too.
bool padding_counts(const FrameHeader &h) { return h.padding_bit != 0 && h.sampling_frequency == 0; }

} // namespace

FrameHeader parse_header(uint32_t w) {
    FrameHeader h;
    h.emphasis = field(w, 0, 3);
    h.home_flag = field(w, 2, 1);
    h.copy_flag = field(w, 3, 1);
    h.mode_extension = field(w, 4, 3);
    h.mode = field(w, 6, 3);
    h.private_bit = field(w, 8, 1);
    h.padding_bit = field(w, 9, 1);
    h.sampling_frequency = field(w, 10, 3);
    h.bitrate_index = field(w, 12, 15);
    h.protection_bit = field(w, 16, 1);
    h.layer_code = field(w, 17, 3);
    // Bits 20 and 19 together choose the version: 11 gives 1 (MPEG-1), 10 gives 0 (MPEG-2), 00
    // gives 2 (MPEG-2.5), and the reserved 01 gives 3, which header_valid rejects.
    h.version = field(w, 19, 1) + (field(w, 20, 1) == 0 ? 2 : 0);
    return h;
}

bool header_valid(const FrameHeader &h) {
    if (h.bitrate_index == 15) return false;
    if (h.layer_code == 0) return false;
    if (h.padding_bit != 0 && h.sampling_frequency != 0) return false;
    if (h.sampling_frequency == 3) return false;
    if (h.version == kMpeg1 && h.layer_code == kLayer2Code && !layer2_rate_mode_allowed(h)) return false;
    if (h.version == 3) return false;
    if (h.version == kMpeg25 && h.layer_code != kLayer3Code) return false;
    return true;
}

int32_t header_bitrate(const FrameHeader &h) {
    // The fields are signed and a caller can fill them in by hand, so each is checked before it
    // becomes a table index.
    if (h.version < 0 || h.version > 2 || h.layer_code < 1 || h.layer_code > 3 || h.bitrate_index < 0 ||
        h.bitrate_index > 15)
        return 0;
    // MPEG-1 Layer III is row 3 * 1 + 3 - 1 = 5, where index 9 reads 128 kbit/s.
    return kBitrateTable[size_t(3 * h.version + 3 - h.layer_code)][size_t(h.bitrate_index)];
}

int32_t header_sample_rate(const FrameHeader &h) {
    if (h.version < 0 || h.version > 2 || h.sampling_frequency < 0 || h.sampling_frequency > 3) return 0;
    return kSampleRateTable[size_t(h.version)][size_t(h.sampling_frequency)];
}

FrameInfo frame_info(const FrameHeader &h) {
    // The codes run opposite to the usual numbering: layer code 1 becomes layer 3, and version 1
    // (MPEG-1) becomes level 1, MPEG-2 level 2 and MPEG-2.5 level 0.
    return FrameInfo{2 - h.version, 4 - h.layer_code, header_bitrate(h), header_sample_rate(h), h.mode};
}

uint32_t frame_length(const FrameHeader &h) {
    const uint32_t rate = uint32_t(header_bitrate(h));
    const uint32_t frequency = uint32_t(header_sample_rate(h));
    if (rate == 0 || frequency == 0) return 0;
    const uint32_t padding = padding_counts(h) ? 1 : 0;
    switch (h.layer_code) {
    case kLayer1Code: return (rate * 12000 / frequency) * 4 + 4 * padding;
    case kLayer2Code: return rate * 144000 / frequency + padding;
    case kLayer3Code: {
        const uint32_t length = rate * 144000 / frequency;
        // Below MPEG-1 a Layer III frame holds 576 samples instead of 1152, so its length is
        // halved before padding is added: 64 kbit/s at 22050 Hz gives 417, then 208 bytes.
        return (h.version == kMpeg1 ? length : length / 2) + padding;
    }
    default: return 0;
    }
}

uint32_t side_info_length(const FrameHeader &h) {
    const bool single = h.mode == kModeSingleChannel;
    // MPEG-2 and MPEG-2.5 share the shorter sizes. The layer is not checked, so the result has a
    // meaning only for Layer III headers.
    if (h.version == kMpeg1) return single ? 17 : 32;
    return single ? 9 : 17;
}

uint32_t frame_samples(const FrameHeader &h) {
    switch (h.layer_code) {
    case kLayer1Code: return 384;
    case kLayer2Code: return 1152;
    case kLayer3Code: return h.version == kMpeg1 ? 1152 : 576;
    default: return 0;
    }
}

} // namespace sotto::mpeg
