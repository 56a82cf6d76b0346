// MPEG-2.5 at 8 kHz with transients: start, short and stop blocks whose first Huffman
// region ends where the 8 kHz bands put it (their bands are twice as wide as at 11.025
// and 12 kHz). The stream was made by lame from a tone with clicks; its reference PCM
// comes from an independent decoder.
#include <gtest/gtest.h>

#include <string>

#include "tests/conformance/pcm_comparison.h"
#include "tests/mpeg/engine_harness.h"

namespace {

const std::string kData = std::string(SOTTO_SOURCE_DIR) + "/tests/layer3/data/";

TEST(WindowSwitching8kHz, MatchesTheReferenceDecoding) {
    mpeg_test::Harness h;
    h.input = mpeg_test::read_file(kData + "mpeg25_8khz_transients.mp3");
    ASSERT_FALSE(h.input.empty());
    ASSERT_EQ(h.start(), STATUS_OK);
    int errors = 0;
    EXPECT_EQ(h.decode_all(&errors), STATUS_END_OF_INPUT);
    EXPECT_EQ(errors, 0);

    const std::vector<int16_t> reference = mpeg_test::read_pcm(kData + "mpeg25_8khz_transients.pcm");
    ASSERT_EQ(h.pcm.size(), reference.size());
    const conformance::Comparison c = conformance::compare_samples(h.pcm, reference);
    EXPECT_TRUE(conformance::passes(c)) << "PSNR " << c.psnr << " dB, largest difference " << c.max_difference;
}

} // namespace
