// Decodes every conformance stream of the layers built so far through the engine (file
// input, MPEG codec, a capturing output) and compares it with the reference output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "pcm_comparison.h"
#include "conformance_vectors.h"
#include "mpeg/engine_harness.h"

namespace {

using conformance::kFolder;
using conformance::Vector;

class Conformance : public testing::TestWithParam<Vector> {};

TEST_P(Conformance, MatchesReference) {
    const Vector &v = GetParam();
    if (kFolder.empty()) GTEST_SKIP() << "SOTTO_CONFORMANCE_DIR is not set: conformance streams skipped";
    // Layer 0 marks the placeholder entry, and also a row whose second column does not begin with
    // "Layer ", because read_vectors leaves the default there.
    if (v.layer == 0) GTEST_SKIP() << "no vectors.tsv in " << kFolder;

    const std::string stream = kFolder + "/" + v.name + ".bit";
    const std::vector<int16_t> reference = mpeg_test::read_pcm(kFolder + "/" + v.name + ".pcm");
    ASSERT_FALSE(reference.empty()) << "no reference output for " << v.name;

    mpeg_test::Harness harness(mpeg_test::Harness::Input::file);
    ASSERT_EQ(harness.start(stream.c_str()), STATUS_OK);
    EXPECT_EQ(harness.decode_all(), STATUS_END_OF_INPUT);

    const std::vector<size_t> stream_frames = conformance::frame_sizes(mpeg_test::read_file(stream));
    const size_t expected = std::accumulate(stream_frames.begin(), stream_frames.end(), size_t(0));
    const size_t largest = *std::max_element(stream_frames.begin(), stream_frames.end());
    // The output may fall short by as much as the largest single frame. With ten stereo frames of
    // 2304 samples, 23040 are expected and 20736 are still enough.
    EXPECT_GE(harness.pcm.size() + largest, expected) << "the decoded output does not cover every frame";

    // The sizes come from the blocks the harness captured, in samples of all channels, so
    // compare_aligned drops leading silence only in whole decoded blocks.
    std::vector<size_t> frame_sizes;
    for (const auto &block : harness.blocks) frame_sizes.push_back(size_t(block.frames) * block.channels);
    const conformance::Comparison result = conformance::compare_aligned(harness.pcm, frame_sizes, reference);
    std::printf("%-22s compared %zu samples, dropped %zu frames, max diff %d, PSNR %.2f dB\n", v.name.c_str(),
                result.compared, result.dropped_frames, result.max_difference, result.psnr);
    // A difference of one in every sample gives about 90.3 dB and fails the 96 dB limit, so only
    // about 27 percent of the samples may be off by one.
    EXPECT_TRUE(conformance::passes(result))
        << v.name << ": max diff " << result.max_difference << ", PSNR " << result.psnr << " dB";
}

INSTANTIATE_TEST_SUITE_P(Streams, Conformance, testing::ValuesIn(conformance::read_vectors()),
                         conformance::vector_test_name);

} // namespace
