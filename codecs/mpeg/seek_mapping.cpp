// Mappings between input byte positions, progress fractions and time fractions.
#include <cstddef>

#include "codecs/mpeg/mpeg_decoder.h"

namespace sotto::mpeg {

// Progress counts the audio frames only: a header frame before them is not played.
float byte_to_fraction(const MpegDecoder &d, uint64_t position) {
    const uint64_t start = audio_start(d), bytes = audio_bytes(d);
    if (bytes == 0 || position < start) return 0.0f;
    return float(double(position - start) / double(bytes));
}

// With a seek table the time fraction is interpolated between its percent points;
// then the fraction of the audio is turned into a fraction of the whole input.
float time_to_byte_fraction(const MpegDecoder &d, float x) {
    float fraction = x;
    if (d.vbr_table) {
        const VbrTable &table = *d.vbr_table;
        const float y = 100.0f * x;
        int i = int(y);
        i = i < 0 ? 0 : i > 100 ? 100 : i;
        float upper = 0.0f;
        if (i == 100) {
            i = 99;
            upper = 256.0f;
        } else {
            upper = i == 99 ? 256.0f : float(table[size_t(i + 1)]);
        }
        const float lower = float(table[size_t(i)]);
        fraction = (lower + (y - float(i)) * (upper - lower)) / 256.0f;
    }
    if (d.tag_size != 0 && d.audio_length != 0)
        fraction = float((double(fraction) * double(d.audio_length) + double(d.tag_size)) /
                         (double(d.audio_length) + double(d.tag_size)));
    return fraction;
}

} // namespace sotto::mpeg
