#include "codecs/wave/wave_coding.h"

#include "codecs/wave/adpcm_tables.h"

namespace sotto {
namespace {

constexpr uint32_t ima_header_bytes = 4; // per channel: first sample, step index, reserved
constexpr uint32_t ima_group_bytes = 4;  // per channel: eight 4-bit codes
constexpr uint32_t ms_header_bytes = 7;  // per channel: predictor, delta, two samples
constexpr uint32_t largest_sample_bytes = 8;

WaveCoding per_sample(WaveEncoding encoding, const WaveFormat &format, uint32_t bytes, ByteOrder order) {
    return sample_by_sample_coding(encoding, format.channels, bytes, order);
}

// Plain PCM names its sample width in bits and packs each sample into whole bytes; an
// extensible header names the container width, and the valid bits sit at its top.
std::optional<WaveCoding> integer_coding(const WaveFormat &format, ByteOrder order) {
    const uint32_t bits = format.bits_per_sample;
    if (bits == 0 || bits > 8 * largest_sample_bytes) return std::nullopt;
    if (format.format_tag == WAVE_FORMAT_EXTENSIBLE && (bits % 8 != 0 || format.valid_bits > bits)) return std::nullopt;
    const uint32_t bytes = (bits + 7) / 8;
    return per_sample(bytes == 1 ? WaveEncoding::unsigned_integer : WaveEncoding::signed_integer, format, bytes, order);
}

std::optional<WaveCoding> float_coding(const WaveFormat &format, ByteOrder order) {
    if (format.bits_per_sample != 32 && format.bits_per_sample != 64) return std::nullopt;
    return per_sample(WaveEncoding::ieee_float, format, format.bits_per_sample / 8u, order);
}

std::optional<WaveCoding> companded_coding(WaveEncoding encoding, const WaveFormat &format) {
    if (format.bits_per_sample != 8) return std::nullopt;
    return per_sample(encoding, format, 1, ByteOrder::little);
}

WaveCoding block_coding(WaveEncoding encoding, const WaveFormat &format, uint32_t frames, uint32_t granule) {
    WaveCoding coding;
    coding.encoding = encoding;
    coding.channels = format.channels;
    coding.unit_bytes = format.block_align;
    coding.unit_frames = frames;
    coding.granule_bytes = granule;
    return coding;
}

// A block holds each channel's header, then groups of four bytes per channel in turn.
std::optional<WaveCoding> ima_coding(const WaveFormat &format) {
    const uint32_t group = ima_group_bytes * format.channels;
    const uint32_t header = ima_header_bytes * format.channels;
    if (format.bits_per_sample != 4 || format.block_align < header || format.block_align % group != 0)
        return std::nullopt;
    const uint32_t frames = (format.block_align - header) / group * 8 + 1;
    return block_coding(WaveEncoding::ima_adpcm, format, frames, group);
}

// A block holds each channel's header, then one 4-bit code per sample, the channels
// in turn; the header's two samples come first.
std::optional<WaveCoding> ms_coding(const WaveFormat &format) {
    const uint32_t header = ms_header_bytes * format.channels;
    if (format.bits_per_sample != 4 || format.block_align < header) return std::nullopt;
    const uint32_t frames = (format.block_align - header) * 2 / format.channels + 2;
    WaveCoding coding = block_coding(WaveEncoding::ms_adpcm, format, frames, format.channels);
    coding.predictors = format.predictors;
    if (coding.predictors.empty())
        coding.predictors.assign(ms_adpcm_standard_predictors.begin(), ms_adpcm_standard_predictors.end());
    return coding;
}

WaveCoding mpeg_coding(const WaveFormat &format) {
    WaveCoding coding;
    coding.encoding = WaveEncoding::mpeg;
    coding.channels = format.channels;
    return coding;
}

} // namespace

WaveCoding sample_by_sample_coding(WaveEncoding encoding, uint16_t channels, uint32_t sample_bytes, ByteOrder order) {
    WaveCoding coding;
    coding.encoding = encoding;
    coding.channels = channels;
    coding.sample_bytes = sample_bytes;
    coding.order = order;
    coding.unit_bytes = sample_bytes * channels;
    coding.unit_frames = 1;
    coding.granule_bytes = coding.unit_bytes;
    return coding;
}

std::optional<WaveCoding> plan_wave_coding(const WaveFormat &format, ByteOrder order) {
    if (format.channels == 0 || format.channels > largest_channel_count || format.sample_rate == 0) return std::nullopt;
    const std::optional<uint16_t> code = format.code();
    if (!code) return std::nullopt;
    switch (*code) {
    case WAVE_FORMAT_PCM: return integer_coding(format, order);
    case WAVE_FORMAT_IEEE_FLOAT: return float_coding(format, order);
    case WAVE_FORMAT_ALAW: return companded_coding(WaveEncoding::alaw, format);
    case WAVE_FORMAT_MULAW: return companded_coding(WaveEncoding::mulaw, format);
    case WAVE_FORMAT_IMA_ADPCM: return ima_coding(format);
    case WAVE_FORMAT_MS_ADPCM: return ms_coding(format);
    case WAVE_FORMAT_MPEG:
    case WAVE_FORMAT_MPEGLAYER3: return mpeg_coding(format);
    default: return std::nullopt;
    }
}

} // namespace sotto
