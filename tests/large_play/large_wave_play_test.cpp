// The player plays a WAVE file past 4 GiB to its very end: every sample byte comes out,
// the last ones included.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include "tests/large_input/sparse_file.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

TEST(LargeWavePlay, EverySampleOfAWaveFilePast4GiBIsPlayed) {
    TempDir dir;
    // 44 bytes of header, 4 GiB and 256 MiB make 4563402796 bytes, so the samples alone pass what
    // a 32-bit size can hold.
    const uint64_t size = 44 + (uint64_t{4} << 30) + (uint64_t{1} << 28);
    const std::vector<uint8_t> ending = pattern_bytes(4096, 3);
    const std::string path = dir.file("big.wav");
    if (!make_sparse_file(path, size, {{0, open_ended_wave_header()}, {size - ending.size(), ending}}))
        GTEST_SKIP() << "the file system holds no sparse file of 4.25 GiB";

    // SOTTO_PLAYER_PATH has to be a string literal, as it is joined to its neighbours at compile
    // time. The single quotes keep each path one word for the shell, and the samples arrive
    // through the pipe.
    const std::string command = "TMPDIR='" + dir.path().string() + "' '" SOTTO_PLAYER_PATH "' -output=- '" + path + "'";
    std::FILE *output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    uint64_t played = 0;
    std::deque<uint8_t> last;
    std::vector<uint8_t> buffer(1 << 16);
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), output)) != 0;) {
        played += got;
        // Only the newest 4096 bytes are kept, so memory stays small while more than 4 GiB pass
        // through, and a tail split over two reads is still whole.
        last.insert(last.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
        while (last.size() > ending.size()) last.pop_front();
    }
    EXPECT_EQ(pclose(output), 0);
    EXPECT_EQ(played, size - 44);
    EXPECT_EQ(std::vector<uint8_t>(last.begin(), last.end()), ending);
}

} // namespace
} // namespace sotto::testing
