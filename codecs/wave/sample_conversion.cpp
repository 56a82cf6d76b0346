#include "codecs/wave/sample_conversion.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "codecs/integer_rounding.h"

namespace sotto {
namespace {

void store(uint8_t *out, std::size_t index, int32_t sample) {
    out[2 * index] = static_cast<uint8_t>(sample);
    out[2 * index + 1] = static_cast<uint8_t>(sample >> 8);
}

int32_t from_float(float value) {
    if (std::isnan(value))
        return 0;
    const float scaled = round_to_integer(value * 32768.0f);
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return static_cast<int32_t>(scaled);
}

} // namespace

void convert_to_pcm16(SampleEncoding encoding, const uint8_t *in, std::size_t samples,
                      uint8_t *out) {
    switch (encoding) {
    case SampleEncoding::unsigned_8:
        for (std::size_t i = 0; i < samples; ++i)
            store(out, i, (int32_t{in[i]} - 128) * 256);
        break;
    case SampleEncoding::signed_16:
        if (out != in)
            std::memmove(out, in, samples * 2);
        break;
    case SampleEncoding::signed_24:
        for (std::size_t i = 0; i < samples; ++i)
            store(out, i, in[3 * i + 1] | (in[3 * i + 2] << 8));
        break;
    case SampleEncoding::signed_32:
        for (std::size_t i = 0; i < samples; ++i)
            store(out, i, in[4 * i + 2] | (in[4 * i + 3] << 8));
        break;
    case SampleEncoding::float_32:
        for (std::size_t i = 0; i < samples; ++i) {
            uint32_t bits = 0;
            for (int b = 0; b < 4; ++b)
                bits |= uint32_t{in[4 * i + b]} << (8 * b);
            store(out, i, from_float(std::bit_cast<float>(bits)));
        }
        break;
    }
}

} // namespace sotto
