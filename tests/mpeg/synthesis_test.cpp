/*
 * Checks the PCM that synthesize() produces from rows of 32 float values, against a slow
 * double-precision model of the filter bank and against properties such as clipping, history
 * length and independence of states. Most cases go through synthesize_rows(), which resets a
 * state, points it at an output buffer and calls synthesize() once per row. The state is reset
 * before its pointers and rate are set, and input_row is set again for each call. pcm_out moves
 * forward by itself, so consecutive calls append, and its distance from the start tells how much
 * was written.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/mpeg/synthesis/synthesis.h"

namespace {

using namespace sotto::mpeg;

using Row = std::array<float, 32>;

// The generator is seeded by the caller, so equal arguments give equal rows and a failure can be
// repeated.
std::vector<Row> random_rows(int count, float amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-amplitude, amplitude);
    std::vector<Row> rows(static_cast<size_t>(count));
    for (Row &row : rows)
        for (float &v : row) v = value(random);
    return rows;
}

// Runs the rows through a fresh state and returns the samples it wrote.
std::vector<int16_t> synthesize_rows(std::vector<Row> rows, int32_t rate_shift = 0, const float *gains = nullptr) {
    SynthesisState state;
    synthesis_reset(state);
    state.rate_shift = rate_shift;
    if (gains != nullptr) {
        state.gain_row = new float[32];
        std::copy(gains, gains + 32, state.gain_row);
    }
    // Sized for the full rate plus one spare element; at a reduced rate the filler left at the end
    // is cut off by the resize below.
    std::vector<int16_t> pcm(rows.size() * 32 + 1, 0x5A5A);
    state.pcm_out = pcm.data();
    state.pcm_stride = 1;
    // rows is a by-value copy and input_row points into it as mutable data, so the caller's rows
    // stay unchanged even with a gain row in use.
    for (Row &row : rows) {
        state.input_row = row.data();
        synthesize(state);
    }
    // Each call must advance pcm_out by 32 >> rate_shift samples: 48 rows at shift 2 give 48 * 8 =
    // 384.
    EXPECT_EQ(state.pcm_out - pcm.data(), std::ptrdiff_t(rows.size() * (32u >> rate_shift)));
    pcm.resize(size_t(state.pcm_out - pcm.data()));
    return pcm;
}

// The filter bank written as the standard describes it: a 1024-value history shifted by
// 64 per call, matrixing, a 512-value vector windowed by D[] and summed in 16 terms.
class ReferenceSynthesis {
public:
    explicit ReferenceSynthesis(std::vector<double> d) : d_(std::move(d)) {}

    std::array<double, 32> run(const Row &s) {
        // Runs from the top down so that each value is read before it is overwritten; going
        // upwards would repeat the first 64 values through the whole history.
        for (int i = 1023; i >= 64; --i) v_[size_t(i)] = v_[size_t(i - 64)];
        for (int i = 0; i < 64; ++i) {
            double sum = 0.0;
            // For i = 16 the angle is an odd multiple of pi/2, so V[16] is zero apart from
            // rounding.
            for (int k = 0; k < 32; ++k) sum += std::cos((16 + i) * (2 * k + 1) * M_PI / 64.0) * s[size_t(k)];
            v_[size_t(i)] = sum;
        }
        std::array<double, 512> u{};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 32; ++j) {
                // Takes the first and the last quarter of each 128-value block: for i = 1,
                // u[64..95] comes from v[128..159] and u[96..127] from v[224..255].
                u[size_t(64 * i + j)] = v_[size_t(128 * i + j)];
                u[size_t(64 * i + 32 + j)] = v_[size_t(128 * i + 96 + j)];
            }
        std::array<double, 32> out{};
        // The factor 32768 brings the sums to 16-bit scale. They are neither rounded nor clamped
        // here, which is left to the caller.
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 16; ++i) out[size_t(j)] += u[size_t(j + 32 * i)] * d_[size_t(j + 32 * i)] * 32768.0;
        return out;
    }

private:
    std::vector<double> d_;
    std::array<double, 1024> v_{};
};

// Takes the third tab-separated column, the coefficients times 65536, and scales it back. A file
// that cannot be opened gives an empty vector, which the caller's size check catches.
std::vector<double> read_window() {
    std::ifstream file(std::string(SOTTO_TABLES_DIR) + "/synthesis_window.tsv");
    std::string line;
    std::getline(file, line);
    std::vector<double> d;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string index, printed, times_65536;
        std::getline(fields, index, '\t');
        std::getline(fields, printed, '\t');
        std::getline(fields, times_65536, '\t');
        d.push_back(std::stod(times_65536) / 65536.0);
    }
    return d;
}

TEST(Synthesis, MatchesTheStandardFilterBank) {
    if (std::string(SOTTO_TABLES_DIR).empty()) GTEST_SKIP() << "SOTTO_TABLES_DIR is not set: no reference window";
    const std::vector<double> d = read_window();
    ASSERT_EQ(d.size(), 512u);
    const std::vector<Row> rows = random_rows(64, 0.25f, 7);
    const std::vector<int16_t> pcm = synthesize_rows(rows);
    ReferenceSynthesis reference(d);
    int exact = 0;
    for (size_t call = 0; call < rows.size(); ++call) {
        const std::array<double, 32> expected = reference.run(rows[call]);
        for (size_t j = 0; j < 32; ++j) {
            // The model has no limits, so it is clamped to the 16-bit range first. The tolerance
            // below then allows 0.5 for rounding to an integer, plus the float error.
            const double want = std::clamp(expected[j], -32768.0, 32767.0);
            const int16_t got = pcm[call * 32 + j];
            // The matrixing runs in float: a relative error of about 1e-6 before rounding.
            EXPECT_NEAR(got, want, 0.5 + 1e-5 * std::abs(want) + 1e-3) << "call " << call << " sample " << j;
            exact += got == int16_t(std::nearbyint(want));
        }
    }
    // Of 2048 samples, 2048 * 99 / 100 = 2027 in integer arithmetic, so at least 2028 must match
    // exactly; the others may fall on the other side of a rounding boundary.
    EXPECT_GT(exact, int(rows.size() * 32 * 99 / 100));
}

TEST(Synthesis, ClipsInsteadOfWrapping) {
    std::vector<Row> rows(20);
    for (Row &row : rows) row.fill(0.0f);
    for (size_t i = 0; i < rows.size(); ++i) rows[i][0] = i % 2 == 0 ? 40.0f : -40.0f;
    const std::vector<int16_t> pcm = synthesize_rows(rows);
    bool high = false, low = false;
    // Both limits must be hit exactly; a conversion that wrapped would scatter the samples over
    // the range instead.
    for (int16_t s : pcm) {
        high |= s == 32767;
        low |= s == -32768;
    }
    EXPECT_TRUE(high);
    EXPECT_TRUE(low);
    // Same signal at a tenth of the level: no sample near the limits, so the clipped
    // run above really did exceed them.
    for (Row &row : rows) row[0] *= 0.001f;
    for (int16_t s : synthesize_rows(rows)) EXPECT_LT(std::abs(int(s)), 16000);
}

TEST(Synthesis, ZeroInputGivesZeroOutput) {
    std::vector<Row> rows(40);
    for (Row &row : rows) row.fill(0.0f);
    for (int16_t s : synthesize_rows(rows)) EXPECT_EQ(s, 0);
}

// The window spans 512 taps: one non-zero row reaches the output of its own call and
// of the 15 calls after it, and no later one.
TEST(Synthesis, ImpulseReachesSixteenCalls) {
    std::vector<Row> rows(40);
    for (Row &row : rows) row.fill(0.0f);
    rows[3] = random_rows(1, 4.0f, 3)[0];
    const std::vector<int16_t> pcm = synthesize_rows(rows);
    // Row 3 must show in calls 3 to 18, and 3 + 16 = 19 is the first silent call again. The calls
    // before 3 are checked for silence too.
    for (size_t call = 0; call < rows.size(); ++call) {
        bool any = false;
        for (size_t j = 0; j < 32; ++j) any |= pcm[call * 32 + j] != 0;
        EXPECT_EQ(any, call >= 3 && call < 19) << "call " << call;
    }
}

// At a reduced rate the outputs kept are every second (fourth) full-rate output,
// truncated instead of rounded.
TEST(Synthesis, ReducedRatesKeepEveryStepthOutput) {
    const std::vector<Row> rows = random_rows(48, 0.2f, 11);
    const std::vector<int16_t> full = synthesize_rows(rows, 0);
    for (int32_t shift : {1, 2}) {
        const std::vector<int16_t> reduced = synthesize_rows(rows, shift);
        // Shift 1 keeps every 2nd sample and shift 2 every 4th, so the 1536 full-rate samples
        // become 768 and 384. Truncating 2.7 gives 2 where rounding gives 3, hence the tolerance
        // of 1.
        const size_t step = size_t(1) << shift;
        ASSERT_EQ(reduced.size(), full.size() / step);
        for (size_t i = 0; i < reduced.size(); ++i) EXPECT_NEAR(reduced[i], full[i * step], 1) << i;
    }
}

TEST(Synthesis, TwoStatesInterleaveWithoutTouchingEachOther) {
    const std::vector<Row> left_rows = random_rows(8, 0.3f, 1), right_rows = random_rows(8, 0.3f, 2);
    const std::vector<int16_t> left_alone = synthesize_rows(left_rows), right_alone = synthesize_rows(right_rows);
    SynthesisState left, right;
    synthesis_reset(left);
    synthesis_reset(right);
    std::vector<int16_t> pcm(8 * 64);
    left.pcm_out = pcm.data();
    right.pcm_out = pcm.data() + 1;
    // Left fills the even places and right the odd ones; with a stride of 2, 8 calls of 32 samples
    // from two states fill the 512 elements.
    left.pcm_stride = right.pcm_stride = 2;
    std::vector<Row> l = left_rows, r = right_rows;
    for (size_t call = 0; call < 8; ++call) {
        left.input_row = l[call].data();
        synthesize(left);
        right.input_row = r[call].data();
        synthesize(right);
    }
    for (size_t i = 0; i < 8 * 32; ++i) {
        EXPECT_EQ(pcm[2 * i], left_alone[i]);
        EXPECT_EQ(pcm[2 * i + 1], right_alone[i]);
    }
}

TEST(Synthesis, GainRow) {
    const std::vector<Row> rows = random_rows(24, 0.2f, 5);
    std::array<float, 32> unity;
    unity.fill(1.0f);
    EXPECT_EQ(synthesize_rows(rows, 0, unity.data()), synthesize_rows(rows));

    std::array<float, 32> doubled;
    // Doubling a float is exact, so a gain of 2 must give the same samples as input doubled
    // beforehand, with no tolerance.
    doubled.fill(2.0f);
    std::vector<Row> twice = rows;
    for (Row &row : twice)
        for (float &v : row) v *= 2.0f;
    EXPECT_EQ(synthesize_rows(rows, 0, doubled.data()), synthesize_rows(twice));

    // Without a gain row the caller's samples are left as they were.
    SynthesisState state;
    synthesis_reset(state);
    std::vector<int16_t> pcm(32);
    Row row = rows[0];
    state.pcm_out = pcm.data();
    state.input_row = row.data();
    synthesize(state);
    EXPECT_EQ(row, rows[0]);
}

TEST(Synthesis, ResetForgetsTheHistory) {
    const std::vector<Row> rows = random_rows(20, 0.3f, 9);
    SynthesisState state;
    synthesis_reset(state);
    std::vector<int16_t> pcm(20 * 32);
    state.pcm_out = pcm.data();
    std::vector<Row> copy = rows;
    for (Row &row : copy) {
        state.input_row = row.data();
        synthesize(state);
    }
    // 20 calls have filled the history, so any of it that survived the reset would be added into
    // the next output and break the comparison with the first 32 samples.
    synthesis_reset(state);
    EXPECT_EQ(state.ring_position, 0);
    EXPECT_EQ(state.current_buffer, state.buffer_a.data());
    std::vector<int16_t> again(32);
    state.pcm_out = again.data();
    Row first = rows[0];
    state.input_row = first.data();
    synthesize(state);
    EXPECT_EQ(again, std::vector<int16_t>(pcm.begin(), pcm.begin() + 32));
}

TEST(Synthesis, SilenceWritesThePlaceOfOneCall) {
    for (int32_t shift : {0, 1, 2}) {
        SynthesisState state;
        synthesis_reset(state);
        state.rate_shift = shift;
        // Filled with 7 so that untouched elements can be told from written zeros. At shift 0 the
        // call covers 64 of the 80 elements, at shift 2 only 16.
        std::vector<int16_t> pcm(80, 7);
        state.pcm_out = pcm.data();
        state.pcm_stride = 2;
        write_silence(&state);
        const size_t written = 32u >> shift;
        EXPECT_EQ(state.pcm_out, pcm.data() + 2 * written);
        // Odd places must keep their 7: with a stride of 2 they belong to the other channel.
        for (size_t i = 0; i < pcm.size(); ++i) EXPECT_EQ(pcm[i], (i % 2 == 0 && i < 2 * written) ? 0 : 7) << i;
    }
    // A null state must be accepted; the check is that the call returns.
    write_silence(nullptr);
}

} // namespace
