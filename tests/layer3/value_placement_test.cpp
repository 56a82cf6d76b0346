// Every requantisation kernel the processor runs places the coded values of each band
// layout exactly as the formula gives, leaves the lines after the last value alone, and
// never looks past the values it was given.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/layer3/value_placement.h"
#include "codecs/mpeg/tables/requantisation_tables.h"

namespace sotto::mpeg {
namespace {

struct Kernel {
    const char *name;
    ValuePlacement place;
    bool available;
};

std::vector<Kernel> kernels() {
    std::vector<Kernel> all = {{"portable", place_values_portable, true}, {"selected", value_placement(), true}};
#if defined(__x86_64__) || defined(__i386__)
    all.push_back({"sse2", place_values_sse2, true});
    all.push_back({"avx2", place_values_avx2, SOTTO_CPU_SUPPORTS("avx2") != 0});
    all.push_back({"avx512", place_values_avx512, SOTTO_CPU_SUPPORTS("avx512f") && SOTTO_CPU_SUPPORTS("avx2")});
#endif
    return all;
}

// Mostly small magnitudes, some escapes up to the largest (8206); zero is never negative.
CodedValues random_values(std::mt19937 &random, int32_t count) {
    CodedValues coded;
    // Past the values: what a kernel must not use, including magnitudes far beyond the table.
    coded.values.fill(0xffff);
    std::uniform_int_distribution<uint32_t> small(0, 15), large(16, 8206), pick(0, 9);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t magnitude = pick(random) == 0 ? large(random) : small(random);
        coded.values[size_t(i)] = uint16_t(magnitude << 1 | (magnitude != 0 ? random() & 1 : 0));
    }
    coded.count = count;
    return coded;
}

TEST(ValuePlacement, EveryKernelPlacesEachLayoutsValuesByTheFormula) {
    const float *pow43 = requantisation_tables().pow43.data();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> scale(0.001f, 4.0f);
    for (const Kernel &kernel : kernels()) {
        if (!kernel.available) continue;
        for (int32_t kind = 0; kind < 3; ++kind) {
            FrameHeader header{};
            header.version = kMpeg1;
            GranuleInfo granule{};
            granule.block_type = kind == 0 ? 0 : 2;
            granule.mixed_block_flag = kind == 2 ? 1 : 0;
            BandPlan plan;
            build_band_plan(header, granule, false, plan);
            for (int32_t b = 0; b < plan.count; ++b) plan.bands[size_t(b)].scale = scale(random);
            // Counts end within a band, on a band's end, and cover the whole spectrum.
            for (int32_t count : {0, 2, 6, 10, 38, 170, 418, 574, 576}) {
                const CodedValues coded = random_values(random, count);
                std::array<float, kSpectrumLines> xr;
                xr.fill(-7.0f);
                ASSERT_EQ(kernel.place(plan, coded, pow43, xr.data()), count) << kernel.name;
                std::array<float, kSpectrumLines> expected;
                expected.fill(-7.0f);
                int32_t n = 0;
                for (int32_t b = 0; b < plan.count; ++b) {
                    const BandStep &band = plan.bands[size_t(b)];
                    for (int32_t i = 0; i < 2 * band.pairs && n < count; ++i, ++n) {
                        const uint32_t v = coded.values[size_t(n)];
                        const float negated = (v & 1) != 0 ? -band.scale : band.scale;
                        expected[size_t(band.position + i * band.step)] = pow43[v >> 1] * negated;
                    }
                }
                for (size_t line = 0; line < xr.size(); ++line)
                    ASSERT_EQ(std::bit_cast<uint32_t>(xr[line]), std::bit_cast<uint32_t>(expected[line]))
                        << kernel.name << ", block kind " << kind << ", " << count << " values, line " << line;
            }
        }
    }
}

} // namespace
} // namespace sotto::mpeg
