/*
 * Feeds the same random subband rows to pairs of synthesis states in four ways and requires the
 * results to agree exactly. One synthesize call per state and slot is the reference; paired calls,
 * stereo batches and per-channel batches are held against it. Each way has its own Outputs, built
 * from the same case and lead row, so all four start out equal. They also work on separate copies
 * of the rows, because applying gains changes the rows, and those changes are compared at the end
 * too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "codecs/mpeg/synthesis/subband_rows.h"
#include "codecs/mpeg/synthesis/synthesis.h"

namespace {

using namespace sotto::mpeg;

using Row = std::array<float, 32>;

// One arrangement of the two states. The name ends up in the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct StereoCase {
    const char *name;
    int32_t rate_shift;
    bool interleaved; // else each channel in its own buffer
    bool gains;
    bool out_of_step; // the right channel one call ahead, as after single-channel frames
};

class SynthesisStereo : public testing::TestWithParam<StereoCase> {};

// The fields are set after the reset, so that they hold whatever it does to them. Gains differ by
// subband and by channel (0.8 to 1.11 on the left, 1.2 to 1.51 on the right), so mixing up bands
// or channels would change the output.
void set_up(SynthesisState &state, const StereoCase &c, float gain) {
    synthesis_reset(state);
    state.rate_shift = c.rate_shift;
    if (c.gains) {
        state.gain_row = new float[32];
        for (int k = 0; k < 32; ++k) state.gain_row[k] = gain + 0.01f * float(k);
    }
}

constexpr int kSlots = 40;

// Two states writing into one PCM block, driven one way.
struct Outputs {
    // Both states hold raw pointers into pcm, so an Outputs is built in place: the pointers in a
    // copy would still lead to the first object's block.
    SynthesisState left, right;
    // 5120 samples, twice what two channels of 40 slots need at full rate. The fill pattern is the
    // same in every Outputs, so a sample that only one way writes, or leaves out, shows up in the
    // comparison unless it happens to equal the pattern.
    std::vector<int16_t> pcm = std::vector<int16_t>(4 * 32 * kSlots, 0x5A5A);

    Outputs(const StereoCase &c, const Row &lead) {
        set_up(left, c, 0.8f);
        set_up(right, c, 1.2f);
        left.pcm_out = pcm.data();
        // Interleaved, the left channel takes samples 0, 2, 4 and the right 1, 3, 5. Separate, the
        // right starts at sample 2560, beyond the 1280 the left can fill.
        right.pcm_out = c.interleaved ? pcm.data() + 1 : pcm.data() + pcm.size() / 2;
        left.pcm_stride = right.pcm_stride = c.interleaved ? 2 : 1;
        if (c.out_of_step) run_ahead(right, lead);
    }

    // Advances the state's history by one slot without touching the shared block: the output goes
    // to a scratch buffer, then pointer and stride are put back. The row is taken by value because
    // synthesize may scale it in place, and the caller's lead row serves all four Outputs.
    static void run_ahead(SynthesisState &state, Row row) {
        std::vector<int16_t> scratch(32);
        int16_t *out = state.pcm_out;
        const int32_t stride = state.pcm_stride;
        state.pcm_out = scratch.data();
        state.pcm_stride = 1;
        state.input_row = row.data();
        synthesize(state);
        state.pcm_out = out;
        state.pcm_stride = stride;
    }
};

void expect_same(const Outputs &driven, const Outputs &single, const char *how) {
    SCOPED_TRACE(how);
    EXPECT_EQ(driven.pcm, single.pcm);
    // Each Outputs has its own block, so the pointers are compared as offsets from its start. This
    // checks that every way moves the output on by the same amount.
    EXPECT_EQ(driven.left.pcm_out - driven.pcm.data(), single.left.pcm_out - single.pcm.data());
    EXPECT_EQ(driven.right.pcm_out - driven.pcm.data(), single.right.pcm_out - single.pcm.data());
    EXPECT_EQ(driven.left.buffer_a, single.left.buffer_a);
    EXPECT_EQ(driven.right.buffer_b, single.right.buffer_b);
}

// A channel's rows one after another, as synthesize_rows takes them.
std::vector<float> channel_rows(const std::vector<Row> &rows, size_t channel) {
    std::vector<float> out;
    // Rows alternate between channels, with slot s of a channel at index 2s + channel: channel 1
    // takes rows 1, 3, 5 up to 79.
    for (size_t t = channel; t < rows.size(); t += 2) out.insert(out.end(), rows[t].begin(), rows[t].end());
    return out;
}

// Every way of driving two states must leave the same PCM and the same histories as
// one synthesize call per state and slot: pairs of calls, and batches of rows (of the
// most slots a batch takes, and what is left) for both states or for each alone.
TEST_P(SynthesisStereo, EqualsTwoSingleCalls) {
    const StereoCase &c = GetParam();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-0.6f, 0.6f);
    std::vector<Row> rows(2 * kSlots);
    for (Row &row : rows)
        for (float &v : row) v = value(random);
    const Row lead = rows[0];

    Outputs single(c, lead), pair(c, lead), stereo_batch(c, lead), channel_batch(c, lead);
    std::vector<Row> pair_rows = rows, single_rows = rows; // gains scale rows in place
    for (int slot = 0; slot < kSlots; ++slot) {
        pair.left.input_row = pair_rows[size_t(2 * slot)].data();
        pair.right.input_row = pair_rows[size_t(2 * slot + 1)].data();
        synthesize_stereo(pair.left, pair.right);
        single.left.input_row = single_rows[size_t(2 * slot)].data();
        single.right.input_row = single_rows[size_t(2 * slot + 1)].data();
        synthesize(single.left);
        synthesize(single.right);
    }
    // Taken from rows, which the loop above left alone, so the batches start from unscaled values.
    std::vector<float> stereo_left = channel_rows(rows, 0), stereo_right = channel_rows(rows, 1);
    std::vector<float> alone_left = stereo_left, alone_right = stereo_right;
    for (int first = 0; first < kSlots; first += kMaxRowSlots) {
        // The last batch is cut to the slots that remain when kMaxRowSlots does not divide 40.
        // State carries over from one batch to the next, so the seams are tested as well.
        const int32_t count = std::min(kMaxRowSlots, kSlots - first);
        const size_t at = 32 * size_t(first);
        synthesize_stereo_rows(stereo_batch.left, stereo_batch.right, stereo_left.data() + at, stereo_right.data() + at,
                               count);
        synthesize_rows(channel_batch.left, alone_left.data() + at, count);
        synthesize_rows(channel_batch.right, alone_right.data() + at, count);
    }
    expect_same(pair, single, "pairs");
    expect_same(stereo_batch, single, "stereo batches");
    expect_same(channel_batch, single, "batches per channel");
    // The input rows must end up the same too, whether gains scaled them or not.
    EXPECT_EQ(pair_rows, single_rows);
    EXPECT_EQ(stereo_left, channel_rows(single_rows, 0));
    EXPECT_EQ(stereo_right, channel_rows(single_rows, 1));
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
