// Every input saved under fuzz/corpus-regressions/<target>/ once made a target fail;
// replaying them, the hand-made seeds and the conformance streams through the same
// entry functions keeps those faults fixed in both the plain and the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/seeds/made_seeds.h"
#include "fuzz/targets/targets.h"

namespace sotto::fuzz {

void PrintTo(const FuzzTarget &target, std::ostream *out) { *out << target.name; }

} // namespace sotto::fuzz

namespace {

namespace fs = std::filesystem;
using sotto::fuzz::FuzzTarget;

std::vector<uint8_t> read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the target on a heap copy of exactly the input's size, as libFuzzer does, so
// that a read past the end is caught.
void run_exactly_sized(const FuzzTarget &target, const std::vector<uint8_t> &bytes) {
    auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    EXPECT_EQ(target.run(copy.get(), bytes.size()), 0);
}

std::vector<fs::path> files_in(const fs::path &folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder)) {
        for (const auto &entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename().string().front() != '.') {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzTargetReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzTargetReplay, SavedRegressionInputs) {
    const fs::path folder = fs::path(SOTTO_SOURCE_DIR) / "fuzz" / "corpus-regressions" / GetParam().name;
    const auto files = files_in(folder);
    if (files.empty()) {
        GTEST_SKIP() << "no saved inputs in " << folder;
    }
    for (const fs::path &file : files) {
        SCOPED_TRACE(file.string());
        run_exactly_sized(GetParam(), read_file(file));
    }
}

TEST_P(FuzzTargetReplay, HandMadeSeeds) {
    const auto seeds = sotto::seeds::made_seeds(GetParam().name);
    ASSERT_FALSE(seeds.empty());
    for (const auto &seed : seeds) {
        SCOPED_TRACE(seed.name);
        run_exactly_sized(GetParam(), seed.bytes);
        // Every prefix of a short seed, and a few of a long one: truncation is where
        // bounds checks go wrong.
        const size_t step = std::max<size_t>(1, seed.bytes.size() / 64);
        for (size_t length = 0; length < seed.bytes.size(); length += step) {
            run_exactly_sized(GetParam(), std::vector<uint8_t>(seed.bytes.begin(), seed.bytes.begin() + length));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzTargetReplay, testing::ValuesIn(sotto::fuzz::kFuzzTargets),
                         [](const testing::TestParamInfo<FuzzTarget> &info) { return std::string(info.param.name); });

// The conformance streams through the MPEG targets under every routing and rate
// reduction, each option byte in front of the whole stream.
TEST(FuzzTargetReplayConformance, StreamsUnderEveryOption) {
    if (std::string(SOTTO_CONFORMANCE_DIR).empty() || !fs::is_directory(SOTTO_CONFORMANCE_DIR)) {
        GTEST_SKIP() << "no conformance streams (SOTTO_CONFORMANCE_DIR not set)";
    }
    const FuzzTarget &mpeg = sotto::fuzz::kFuzzTargets[0];
    const FuzzTarget &scan = sotto::fuzz::kFuzzTargets[3];
    ASSERT_STREQ(mpeg.name, "mpeg_engine");
    ASSERT_STREQ(scan.name, "stream_scan");
    // mono mode (bits 0-1), rate reduction (bits 2-3), seekable (bit 4)
    const uint8_t options[] = {0x00, 0x15, 0x0A, 0x1F};
    for (const fs::path &file : files_in(SOTTO_CONFORMANCE_DIR)) {
        if (file.extension() != ".bit") {
            continue;
        }
        SCOPED_TRACE(file.string());
        const auto stream = read_file(file);
        for (const uint8_t option : options) {
            std::vector<uint8_t> input{option};
            input.insert(input.end(), stream.begin(), stream.end());
            run_exactly_sized(mpeg, input);
        }
        std::vector<uint8_t> input{0x00, 0x40, 0xC0, 0xFF};
        input.insert(input.end(), stream.begin(), stream.end());
        run_exactly_sized(scan, input);
    }
}

} // namespace
