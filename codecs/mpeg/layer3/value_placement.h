// Requantisation of a granule's coded spectrum values: each value's magnitude raised to
// the power 4/3 (pow43) times its band's scale, negated for a negative value, written to
// the band's lines. Kernels for wider vectors are chosen at run time; all of them write
// the same bits.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/layer3/band_plan.h"

namespace sotto::mpeg {

// Values as the Huffman decoder read them, magnitude << 1 | negative, in bitstream
// order. The vector kernels may read (never use) up to 15 entries past the last value;
// the two-line tail of a band reads (never uses) two more.
inline constexpr int32_t kCodedValuePadding = 16;

struct CodedValues {
    std::array<uint16_t, kSpectrumLines + kCodedValuePadding> values;
    int32_t count = 0;
};

// Places the first `coded.count` values band after band in the plan's order and returns
// how many it placed (fewer only when the plan's bands hold fewer lines). Lines after
// them are left as they were.
using ValuePlacement = int32_t (*)(const BandPlan &plan, const CodedValues &coded, const float *pow43, float *xr);

int32_t place_values_portable(const BandPlan &plan, const CodedValues &coded, const float *pow43, float *xr);
#if defined(__x86_64__) || defined(__i386__)
int32_t place_values_sse2(const BandPlan &plan, const CodedValues &coded, const float *pow43, float *xr);
int32_t place_values_avx2(const BandPlan &plan, const CodedValues &coded, const float *pow43, float *xr);
int32_t place_values_avx512(const BandPlan &plan, const CodedValues &coded, const float *pow43, float *xr);
#endif

// The fastest kernel this processor runs.
ValuePlacement value_placement();

// One value: the power of its magnitude times the scale, with the sign bit flipped for
// a negative value (the same bits as multiplying by the negated scale).
inline float requantised_value(uint32_t value, const float *pow43, float scale) {
    const float product = pow43[value >> 1] * scale;
    uint32_t bits;
    __builtin_memcpy(&bits, &product, sizeof bits);
    bits ^= value << 31;
    float result;
    __builtin_memcpy(&result, &bits, sizeof bits);
    return result;
}

// A band's values one by one, `step` lines apart (the windows of short bands).
inline void place_one_by_one(const uint16_t *value, int32_t n, const float *pow43, const BandStep &band, float *xr) {
    float *line = xr + band.position;
    for (int32_t i = 0; i < n; ++i) line[i * band.step] = requantised_value(value[i], pow43, band.scale);
}

// The walk every kernel shares: the values band after band, the bands with a step of
// one line through `contiguous(value, n, scale, line)`, the others one by one. Returns
// how many values it placed. A vector kernel passes a lambda with its own target: the
// walk is inlined into the kernel first, and the lambda into that.
template <class Contiguous>
[[gnu::always_inline]] inline int32_t place_in_bands(const BandPlan &plan, const CodedValues &coded, const float *pow43,
                                                     float *xr, Contiguous &&contiguous) {
    const uint16_t *value = coded.values.data();
    int32_t left = coded.count;
    for (int32_t b = 0; b < plan.count && left > 0; ++b) {
        const BandStep &band = plan.bands[size_t(b)];
        const int32_t n = std::min(left, 2 * int32_t(band.pairs));
        if (band.step != 1)
            place_one_by_one(value, n, pow43, band, xr);
        else
            contiguous(value, n, band.scale, xr + band.position);
        value += n;
        left -= n;
    }
    return coded.count - left;
}

} // namespace sotto::mpeg
