// The same streams through the sotto executable: its raw standard output must match the
// reference exactly as the engine's decode does.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "conformance_vectors.h"
#include "mpeg/engine_harness.h"
#include "pcm_comparison.h"
#include "player/player_process.h"

namespace {

using conformance::kFolder;
using conformance::Vector;

// A scratch folder for the player's marker file, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the X characters in place, so it needs a writable string, which then
        // holds the real folder name. On failure `path_` stays empty, and the test checks for
        // that.
        std::string pattern = (std::filesystem::temp_directory_path() / "sotto-conformance-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        // With an error code remove_all reports failure without throwing, which matters in a
        // destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, perhaps while the other still uses it.
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Joins byte pairs with the low byte first: 0x34 0x12 becomes 0x1234. An odd last byte is dropped.
std::vector<int16_t> as_samples(const std::vector<uint8_t> &bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(bytes[2 * i]) | uint16_t(bytes[2 * i + 1]) << 8);
    return samples;
}

class PlayerConformance : public testing::TestWithParam<Vector> {};

TEST_P(PlayerConformance, RawOutputMatchesReference) {
    const Vector &v = GetParam();
    if (kFolder.empty()) GTEST_SKIP() << "SOTTO_CONFORMANCE_DIR is not set: conformance streams skipped";
    // Layer 0 marks the placeholder that `read_vectors` returns when its list is empty; a row
    // whose layer field does not start with "Layer " also ends here.
    if (v.layer == 0) GTEST_SKIP() << "no vectors.tsv in " << kFolder;

    ScratchFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string stream = kFolder + "/" + v.name + ".bit";
    sotto::testing::PlayerRun run;
    run.arguments = {"-output=-", stream};
    run.working_directory = scratch.path();
    run.tmpdir = scratch.path();
    const sotto::testing::PlayerResult result = sotto::testing::run_player(run);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_error, "");

    const std::vector<int16_t> decoded = as_samples(result.standard_output);
    const std::vector<int16_t> reference = mpeg_test::read_pcm(kFolder + "/" + v.name + ".pcm");
    const std::vector<size_t> frames = conformance::frame_sizes(mpeg_test::read_file(stream));
    ASSERT_FALSE(frames.empty());
    const size_t expected = std::accumulate(frames.begin(), frames.end(), size_t(0));
    // The output may fall short by at most one frame of the largest size: for ten frames of 2304
    // samples, 20736 are enough. Adding on the left avoids an unsigned subtraction that could
    // wrap.
    EXPECT_GE(decoded.size() + *std::max_element(frames.begin(), frames.end()), expected)
        << "the output does not cover every frame";
    // The frame sizes let the comparison drop up to four silent leading frames where that aligns
    // better.
    const conformance::Comparison c = conformance::compare_aligned(decoded, frames, reference);
    std::printf("%-22s player: max diff %d, PSNR %.2f dB\n", v.name.c_str(), c.max_difference, c.psnr);
    EXPECT_TRUE(conformance::passes(c)) << v.name << ": max diff " << c.max_difference << ", PSNR " << c.psnr;
}

// The list is read when the tests are registered, before any of them runs. GoogleTest allows only
// letters, digits and underscores in these names, hence the name function.
INSTANTIATE_TEST_SUITE_P(Streams, PlayerConformance, testing::ValuesIn(conformance::read_vectors()),
                         conformance::vector_test_name);

} // namespace
