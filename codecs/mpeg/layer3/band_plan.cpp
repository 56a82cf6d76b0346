/*
 * Turns a granule's gains and scale factors into one step per long band or short-band window. The
 * scale object works out once what a granule's bands share; the plan builder walks the band layout
 * and asks it for each scale.
 */
#include "codecs/mpeg/layer3/band_plan.h"

#include "codecs/mpeg/layer3/band_layout.h"
#include "codecs/mpeg/tables/layer3_scale_factor_tables.h"
#include "codecs/mpeg/tables/requantisation_tables.h"

namespace sotto::mpeg {

namespace {

// Mid/side frames carry their 1/sqrt(2) in the gain index.
int32_t ms_index(bool ms_stereo) { return ms_stereo ? 2 : 0; }

// The scale of every band of a granule: the gain table entry (k - global_gain), k from
// the band's scale factor, the pre-emphasis, the subblock gain and mid/side.
class BandScales {
public:
    // Moving the table pointer by global_gain here leaves one index to add per band. The granule
    // is kept by reference and must outlive this object.
    BandScales(const GranuleInfo &granule, bool ms_stereo)
        : granule_(granule), gain_(requantisation_tables().gain.data() + kGainOffset - granule.global_gain),
          pretab_(kPretabTable[size_t(granule.preflag != 0)].data()), shift_(granule.scalefac_scale + 1),
          ms_(ms_index(ms_stereo)) {}

    // Scale factor 3, pre-emphasis 2, scalefac_scale 0 and mid/side give (5 << 1) + 2 = 12.
    float long_band(int32_t band) const {
        return gain_[((granule_.scalefac_l[size_t(band)] + pretab_[band]) << shift_) + ms_];
    }

    float short_band(int32_t band, int32_t window) const {
        return gain_[(granule_.scalefac_s[size_t(band)][size_t(window)] << shift_) +
                     8 * granule_.subblock_gain[size_t(window)] + ms_];
    }

private:
    const GranuleInfo &granule_;
    const float *gain_;
    const uint8_t *pretab_;
    int32_t shift_;
    int32_t ms_;
};

} // namespace

float long_band_scale(const GranuleInfo &granule, int32_t band, bool ms_stereo) {
    return BandScales(granule, ms_stereo).long_band(band);
}

float short_band_scale(const GranuleInfo &granule, int32_t band, int32_t window, bool ms_stereo) {
    return BandScales(granule, ms_stereo).short_band(band, window);
}

void build_band_plan(const FrameHeader &header, const GranuleInfo &granule, bool ms_stereo, BandPlan &plan,
                     int32_t lines) {
    const BandLayout layout = band_layout(header, granule);
    const BandScales scales(granule, ms_stereo);
    int32_t n = 0, covered = 0;
    // Coverage is tested before each band, so the last may reach past `lines`: with widths of 4,
    // 10 lines take three bands.
    for (int32_t b = 0; b < layout.long_count && covered < lines; ++b) {
        const SfbEntry &e = layout.long_bands[b];
        plan.bands[size_t(n++)] = {e.start, 1, int16_t(e.width / 2), scales.long_band(b)};
        covered += e.width;
    }
    for (int32_t b = layout.first_short_band; b < kShortBands && covered < lines; ++b) {
        // Each window is a step of its own, so the plan can end inside a short band.
        for (int32_t w = 0; w < 3 && covered < lines; ++w) {
            const SfbEntry &e = layout.short_bands[3 * b + w];
            plan.bands[size_t(n++)] = {e.position, 3, int16_t(e.width / 2), scales.short_band(b, w)};
            covered += e.width;
        }
    }
    plan.count = n;
}

} // namespace sotto::mpeg
