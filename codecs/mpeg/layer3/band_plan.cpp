#include "codecs/mpeg/layer3/band_plan.h"

#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/tables/layer3_scale_factor_tables.h"
#include "codecs/mpeg/tables/requantisation_tables.h"

namespace sotto::mpeg {

namespace {

// Mid/side frames carry their 1/sqrt(2) in the gain index.
int32_t ms_index(bool ms_stereo) { return ms_stereo ? 2 : 0; }

float gain(const GranuleInfo &granule, int32_t k) {
    return requantisation_tables().gain_at(k - granule.global_gain);
}

} // namespace

float long_band_scale(const GranuleInfo &granule, int32_t band, bool ms_stereo) {
    int32_t shift = granule.scalefac_scale + 1;
    int32_t pretab = kPretabTable[size_t(granule.preflag != 0)][size_t(band)];
    int32_t k = ((granule.scalefac_l[size_t(band)] + pretab) << shift) + ms_index(ms_stereo);
    return gain(granule, k);
}

float short_band_scale(const GranuleInfo &granule, int32_t band, int32_t window, bool ms_stereo) {
    int32_t shift = granule.scalefac_scale + 1;
    int32_t k = (granule.scalefac_s[size_t(band)][size_t(window)] << shift) +
                8 * granule.subblock_gain[size_t(window)] + ms_index(ms_stereo);
    return gain(granule, k);
}

void build_band_plan(const FrameHeader &header, const GranuleInfo &granule, bool ms_stereo, BandPlan &plan) {
    BandLayout layout = band_layout(header, granule);
    int32_t n = 0;
    for (int32_t b = 0; b < layout.long_count; ++b) {
        const SfbEntry &e = layout.long_bands[b];
        plan.bands[size_t(n++)] = {e.start, 1, int16_t(e.width / 2), long_band_scale(granule, b, ms_stereo)};
    }
    for (int32_t b = layout.first_short_band; b < kShortBands; ++b) {
        for (int32_t w = 0; w < 3; ++w) {
            const SfbEntry &e = layout.short_bands[3 * b + w];
            plan.bands[size_t(n++)] = {e.position, 3, int16_t(e.width / 2),
                                       short_band_scale(granule, b, w, ms_stereo)};
        }
    }
    plan.count = n;
}

} // namespace sotto::mpeg
