#include "codecs/mpeg/stream/header_frame.h"

#include <cstring>

namespace sotto::mpeg {
namespace {

constexpr uint32_t kVbriBodyOffset = 32;
// Within the encoder tag: a 9-byte version string, then revision, low-pass, peak,
// two replay gains, flags and bit rate (12 bytes), then 12 bits of delay and 12 of
// padding.
constexpr uint32_t kGapOffset = 9 + 12;
constexpr uint32_t kGainsOffset = 9 + 1 + 1 + 4;
// A gain field: 3 bits naming it (1 radio, 2 audiophile), 3 bits saying who set it, a
// sign bit and 9 bits of tenths of a decibel.
constexpr uint32_t kRadioGain = 1, kAudiophileGain = 2;
constexpr const char *kEncoderTags[] = {"LAME", "Lavc", "Lavf"};

bool has_text(std::span<const uint8_t> b, size_t at, const char *text) {
    const size_t n = std::strlen(text);
    return at <= b.size() && b.size() - at >= n && std::memcmp(b.data() + at, text, n) == 0;
}

uint32_t big_endian(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A named gain field holding a gain; none for an unset one.
std::optional<int32_t> gain_field(const uint8_t *field, uint32_t name) {
    const uint32_t word = uint32_t(field[0]) << 8 | field[1];
    if (word >> 13 != name) return std::nullopt;
    const int32_t tenths = int32_t(word & 0x1FF);
    return (word & 0x200) ? -tenths : tenths;
}

// Where the encoder tag begins: after the Xing fields that the flags announce.
std::optional<size_t> encoder_tag_at(std::span<const uint8_t> b, size_t xing) {
    if (xing + 8 > b.size()) return std::nullopt;
    const uint32_t flags = big_endian(b, xing + 4);
    size_t at = xing + 8;
    if (flags & kXingFrameCount) at += 4;
    if (flags & kXingByteCount) at += 4;
    if (flags & kXingSeekTable) at += kXingSeekTableBytes;
    if (flags & kXingQuality) at += 4;
    bool known = false;
    for (const char *tag : kEncoderTags) known = known || has_text(b, at, tag);
    if (!known || at + kGapOffset + 3 > b.size()) return std::nullopt;
    return at;
}

EncoderGap read_encoder_gap(std::span<const uint8_t> b, size_t tag) {
    const uint8_t *g = b.data() + tag + kGapOffset;
    return EncoderGap{uint32_t(g[0]) << 4 | uint32_t(g[1]) >> 4, (uint32_t(g[1]) & 0x0F) << 8 | g[2]};
}

// Whether trimming the gap from the audio of `frames` frames leaves any. A gap that
// leaves none does not describe this stream (its frames hold real audio), so it is
// not applied.
bool leaves_audio(const EncoderGap &gap, uint32_t frames, const FrameHeader &header) {
    return uint64_t{gap.delay} + gap.padding < uint64_t{frames} * frame_samples(header);
}

EncoderGains read_encoder_gains(std::span<const uint8_t> b, size_t tag) {
    const uint8_t *g = b.data() + tag + kGainsOffset;
    return EncoderGains{gain_field(g, kRadioGain), gain_field(g + 2, kAudiophileGain)};
}

} // namespace

HeaderFrame read_header_frame(std::span<const uint8_t> body, const FrameHeader &header) {
    HeaderFrame result;
    // The tag normally starts right after the side information, even where a CRC
    // precedes it; some writers leave the CRC's two bytes before it too.
    const size_t side = side_info_length(header);
    for (size_t at : {side, side + 2}) {
        if (at == side + 2 && header.protection_bit != 0) break;
        if (has_text(body, at, "Xing") || has_text(body, at, "Info")) {
            result.found = true;
            if (at + 12 <= body.size() && (big_endian(body, at + 4) & kXingFrameCount))
                result.frames = big_endian(body, at + 8);
            if (const std::optional<size_t> tag = encoder_tag_at(body, at)) {
                result.gap = read_encoder_gap(body, *tag);
                result.gains = read_encoder_gains(body, *tag);
            }
            if (result.gap && result.frames && !leaves_audio(*result.gap, *result.frames, header)) result.gap.reset();
            return result;
        }
    }
    result.found = has_text(body, kVbriBodyOffset, "VBRI");
    return result;
}

} // namespace sotto::mpeg
