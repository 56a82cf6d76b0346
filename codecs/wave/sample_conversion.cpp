/*
 * Picks a conversion by encoding and writes one 16-bit value per stored sample, leaving the
 * channel order as it is. Integers are widened or cut to 16 bits, floats are scaled, rounded and
 * clipped, and companded codes are looked up in a table. The caller must provide the input bytes
 * for all samples and room for as many output values.
 */
#include "codecs/wave/sample_conversion.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <span>

#include "codecs/integer_rounding.h"
#include "codecs/wave/companding.h"

namespace sotto {
namespace {

int16_t from_float(double value) {
    if (std::isnan(value)) return 0;
    // 0.5 becomes 16384, and 1.0 would become 32768, so it is clipped to 32767. The limits are
    // tested before the cast, which is undefined for values out of range.
    const double scaled = value * 32768.0;
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    return static_cast<int16_t>(round_to_integer(scaled));
}

// The two most significant bytes of a sample of `width` bytes.
uint16_t top_bytes(const uint8_t *sample, uint32_t width, ByteOrder order) {
    // The 24-bit little-endian bytes 56 34 12 give 0x1234; the low byte is cut off, not rounded.
    // Needs a width of at least 2.
    if (order == ByteOrder::little) return static_cast<uint16_t>(sample[width - 2] | (sample[width - 1] << 8));
    return static_cast<uint16_t>((sample[0] << 8) | sample[1]);
}

void convert_integers(const WaveCoding &coding, const uint8_t *in, std::size_t samples, int16_t *out) {
    const uint32_t width = coding.sample_bytes;
    if (width == 2 && coding.order == ByteOrder::little) {
        // On a little-endian host these bytes are already int16_t values.
        std::memcpy(out, in, samples * 2);
        return;
    }
    if (width == 1) { // signed bytes (AIFF, Sun); WAVE's 8-bit samples are unsigned
        for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<int16_t>(static_cast<int8_t>(in[i]) * 256);
        return;
    }
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<int16_t>(top_bytes(in + i * width, width, coding.order));
}

void convert_floats(const WaveCoding &coding, const uint8_t *in, std::size_t samples, int16_t *out) {
    const uint32_t width = coding.sample_bytes;
    const std::span<const uint8_t> bytes(in, samples * width);
    for (std::size_t i = 0; i < samples; ++i) {
        const uint64_t bits = read_unsigned(bytes, i * width, width, coding.order);
        // Any width but 4 is taken as a double.
        out[i] = width == 4 ? from_float(std::bit_cast<float>(static_cast<uint32_t>(bits)))
                            : from_float(std::bit_cast<double>(bits));
    }
}

void expand_codes(const std::array<int16_t, 256> &table, const uint8_t *in, std::size_t samples, int16_t *out) {
    for (std::size_t i = 0; i < samples; ++i) out[i] = table[in[i]];
}

} // namespace

void convert_to_pcm16(const WaveCoding &coding, const uint8_t *in, std::size_t samples, int16_t *out) {
    switch (coding.encoding) {
    case WaveEncoding::unsigned_integer:
        // Silence is stored as 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
        for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<int16_t>((in[i] - 128) * 256);
        break;
    case WaveEncoding::signed_integer: convert_integers(coding, in, samples, out); break;
    case WaveEncoding::ieee_float: convert_floats(coding, in, samples, out); break;
    case WaveEncoding::alaw: expand_codes(alaw_table, in, samples, out); break;
    case WaveEncoding::mulaw: expand_codes(mulaw_table, in, samples, out); break;
    // Other encodings leave the output untouched.
    default: break;
    }
}

} // namespace sotto
