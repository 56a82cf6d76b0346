#include "codecs/mpeg/layer3/value_placement.h"

#include <algorithm>

#include "codecs/mpeg/cpu_features.h"

namespace sotto::mpeg {

int32_t place_values_portable(const BandPlan &plan, const CodedValues &coded, const float *pow43, float *xr) {
    const uint16_t *value = coded.values.data();
    int32_t left = coded.count;
    for (int32_t b = 0; b < plan.count && left > 0; ++b) {
        const BandStep &band = plan.bands[size_t(b)];
        const int32_t n = std::min(left, 2 * int32_t(band.pairs));
        place_one_by_one(value, n, pow43, band, xr);
        value += n;
        left -= n;
    }
    return coded.count - left;
}

ValuePlacement value_placement() {
#if defined(__x86_64__) || defined(__i386__)
    if (SOTTO_CPU_SUPPORTS("avx512f") && SOTTO_CPU_SUPPORTS("avx2")) return place_values_avx512;
    if (SOTTO_CPU_SUPPORTS("avx2")) return place_values_avx2;
    return place_values_sse2;
#else
    return place_values_portable;
#endif
}

} // namespace sotto::mpeg
