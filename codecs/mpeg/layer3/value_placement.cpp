/*
 * Places values one at a time through the shared band walk, and picks a kernel from the
 * processor's features.
 */
#include "codecs/mpeg/layer3/value_placement.h"

#include <algorithm>

#include "codecs/mpeg/cpu_features.h"

namespace sotto::mpeg {

int32_t place_values_portable(const BandPlan &plan, const CodedValues &coded, const float *pow43, float *xr) {
    return place_in_bands(plan, coded, pow43, xr, [&](const uint16_t *value, int32_t n, float scale, float *line) {
        // A coded 7 is magnitude 3 with the negative bit set, giving -(pow43[3] * scale).
        for (int32_t i = 0; i < n; ++i) line[i] = requantised_value(value[i], pow43, scale);
    });
}

ValuePlacement value_placement() {
#if defined(__x86_64__) || defined(__i386__)
    // This kernel is compiled for both features, so both must be present before it may run.
    if (SOTTO_CPU_SUPPORTS("avx512f") && SOTTO_CPU_SUPPORTS("avx2")) return place_values_avx512;
    if (SOTTO_CPU_SUPPORTS("avx2")) return place_values_avx2;
    return place_values_sse2;
#else
    return place_values_portable;
#endif
}

} // namespace sotto::mpeg
