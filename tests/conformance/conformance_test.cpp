// Decodes every conformance stream of the layers built so far through the engine (file
// input, MPEG codec, a capturing output) and compares it with the reference output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/mpeg/frame_header.h"
#include "built_layers.h"
#include "pcm_comparison.h"
#include "mpeg/engine_harness.h"

namespace {

using namespace sotto::mpeg;

struct Vector {
    std::string name;
    int layer = 0;
};

const std::string kFolder = SOTTO_CONFORMANCE_DIR;

std::vector<Vector> read_vectors() {
    std::vector<Vector> vectors;
    if (kFolder.empty()) return {{"skipped", 0}};
    std::ifstream file(kFolder + "/vectors.tsv");
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        Vector v;
        std::string layer;
        if (!std::getline(fields, v.name, '\t') || !std::getline(fields, layer, '\t')) continue;
        if (layer.rfind("Layer ", 0) == 0) v.layer = std::atoi(layer.c_str() + 6);
        vectors.push_back(v);
    }
    if (vectors.empty()) return {{"missing", 0}};
    return vectors;
}

// SOTTO_CONFORMANCE_LAYERS (for example "23") runs the streams of the named layers
// whatever built_layers.h says, for checking a layer while it is being written.
bool layer_built(int layer) {
    if (const char *forced = std::getenv("SOTTO_CONFORMANCE_LAYERS"))
        return std::string(forced).find(char('0' + layer)) != std::string::npos;
    switch (layer) {
    case 1: return sotto::conformance::kLayer1Built;
    case 2: return sotto::conformance::kLayer2Built;
    case 3: return sotto::conformance::kLayer3Built;
    default: return false;
    }
}

struct StreamFrames {
    size_t samples = 0;         // all channels, every frame
    size_t largest_frame = 0;
};

// Walks the stream's frame headers (searching past anything that is not a header).
StreamFrames count_stream_samples(const std::vector<uint8_t> &bytes) {
    StreamFrames frames;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const uint32_t word = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                              uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const FrameHeader header = parse_header(word);
        const uint32_t length = has_sync(word) && header_valid(header) ? frame_length(header) : 0;
        if (length == 0 || at + length > bytes.size()) {
            ++at;
            continue;
        }
        const size_t samples = frame_samples(header) * (header.mode == kModeSingleChannel ? 1u : 2u);
        frames.samples += samples;
        frames.largest_frame = std::max(frames.largest_frame, samples);
        at += length;
    }
    return frames;
}

class Conformance : public testing::TestWithParam<Vector> {};

TEST_P(Conformance, MatchesReference) {
    const Vector &v = GetParam();
    if (kFolder.empty()) GTEST_SKIP() << "SOTTO_CONFORMANCE_DIR is not set: conformance streams skipped";
    if (v.layer == 0) GTEST_SKIP() << "no vectors.tsv in " << kFolder;
    if (!layer_built(v.layer)) GTEST_SKIP() << "Layer " << v.layer << " is not built yet";

    const std::string stream = kFolder + "/" + v.name + ".bit";
    const std::vector<int16_t> reference = mpeg_test::read_pcm(kFolder + "/" + v.name + ".pcm");
    ASSERT_FALSE(reference.empty()) << "no reference output for " << v.name;

    mpeg_test::Harness harness(mpeg_test::Harness::Input::file);
    ASSERT_EQ(harness.start(stream.c_str()), STATUS_OK);
    EXPECT_EQ(harness.decode_all(), STATUS_END_OF_INPUT);

    const StreamFrames expected = count_stream_samples(mpeg_test::read_file(stream));
    EXPECT_GE(harness.pcm.size() + expected.largest_frame, expected.samples)
        << "the decoded output does not cover every frame";

    std::vector<size_t> frame_sizes;
    for (const auto &block : harness.blocks) frame_sizes.push_back(size_t(block.frames) * block.channels);
    const conformance::Comparison result = conformance::compare_aligned(harness.pcm, frame_sizes, reference);
    std::printf("%-22s compared %zu samples, dropped %zu frames, max diff %d, PSNR %.2f dB\n", v.name.c_str(),
                result.compared, result.dropped_frames, result.max_difference, result.psnr);
    EXPECT_TRUE(conformance::passes(result))
        << v.name << ": max diff " << result.max_difference << ", PSNR " << result.psnr << " dB";
}

std::string test_name(const testing::TestParamInfo<Vector> &info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Streams, Conformance, testing::ValuesIn(read_vectors()), test_name);

} // namespace
