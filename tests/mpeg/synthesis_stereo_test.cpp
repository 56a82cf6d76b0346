#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "codecs/mpeg/synthesis.h"

namespace {

using namespace sotto::mpeg;

using Row = std::array<float, 32>;

struct StereoCase {
    const char *name;
    int32_t rate_shift;
    bool interleaved; // else each channel in its own buffer
    bool gains;
    bool out_of_step; // the right channel one call ahead, as after single-channel frames
};

class SynthesisStereo : public testing::TestWithParam<StereoCase> {};

void set_up(SynthesisState &state, const StereoCase &c, float gain) {
    synthesis_reset(state);
    state.rate_shift = c.rate_shift;
    if (c.gains) {
        state.gain_row = new float[32];
        for (int k = 0; k < 32; ++k) state.gain_row[k] = gain + 0.01f * float(k);
    }
}

// Both ways of driving two states must leave the same PCM and the same histories.
TEST_P(SynthesisStereo, EqualsTwoSingleCalls) {
    const StereoCase &c = GetParam();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-0.6f, 0.6f);
    constexpr int kSlots = 40;
    std::vector<Row> rows(2 * kSlots);
    for (Row &row : rows)
        for (float &v : row) v = value(random);

    SynthesisState pair_left, pair_right, single_left, single_right;
    set_up(pair_left, c, 0.8f);
    set_up(pair_right, c, 1.2f);
    set_up(single_left, c, 0.8f);
    set_up(single_right, c, 1.2f);
    std::vector<int16_t> pair_pcm(4 * 32 * kSlots, 0x5A5A), single_pcm(pair_pcm);
    auto place = [&](SynthesisState &l, SynthesisState &r, std::vector<int16_t> &pcm) {
        l.pcm_out = pcm.data();
        r.pcm_out = c.interleaved ? pcm.data() + 1 : pcm.data() + pcm.size() / 2;
        l.pcm_stride = r.pcm_stride = c.interleaved ? 2 : 1;
    };
    place(pair_left, pair_right, pair_pcm);
    place(single_left, single_right, single_pcm);
    if (c.out_of_step) {
        Row lead = rows[0];
        std::vector<int16_t> scratch(32);
        for (SynthesisState *state : {&pair_right, &single_right}) {
            int16_t *out = state->pcm_out;
            const int32_t stride = state->pcm_stride;
            state->pcm_out = scratch.data();
            state->pcm_stride = 1;
            Row copy = lead;
            state->input_row = copy.data();
            synthesize(*state);
            state->pcm_out = out;
            state->pcm_stride = stride;
        }
    }

    std::vector<Row> pair_rows = rows, single_rows = rows; // gains scale rows in place
    for (int slot = 0; slot < kSlots; ++slot) {
        pair_left.input_row = pair_rows[size_t(2 * slot)].data();
        pair_right.input_row = pair_rows[size_t(2 * slot + 1)].data();
        synthesize_stereo(pair_left, pair_right);
        single_left.input_row = single_rows[size_t(2 * slot)].data();
        single_right.input_row = single_rows[size_t(2 * slot + 1)].data();
        synthesize(single_left);
        synthesize(single_right);
    }
    EXPECT_EQ(pair_pcm, single_pcm);
    EXPECT_EQ(pair_left.pcm_out - pair_pcm.data(), single_left.pcm_out - single_pcm.data());
    EXPECT_EQ(pair_right.pcm_out - pair_pcm.data(), single_right.pcm_out - single_pcm.data());
    EXPECT_EQ(pair_left.buffer_a, single_left.buffer_a);
    EXPECT_EQ(pair_right.buffer_b, single_right.buffer_b);
    EXPECT_EQ(pair_rows, single_rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, SynthesisStereo,
                         testing::Values(StereoCase{"interleaved", 0, true, false, false},
                                         StereoCase{"separate", 0, false, false, false},
                                         StereoCase{"interleaved_half_rate", 1, true, false, false},
                                         StereoCase{"separate_quarter_rate", 2, false, false, false},
                                         StereoCase{"interleaved_gains", 0, true, true, false},
                                         StereoCase{"interleaved_out_of_step", 0, true, false, true}),
                         [](const testing::TestParamInfo<StereoCase> &info) { return std::string(info.param.name); });

} // namespace
