// What a file of a real-world collection gives when it is decoded through the engine,
// as its test states it, and the check of it from the file and from a pipe.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "tests/support/temp_dir.h"
#include "wave_decode_harness.h"

namespace sotto::testing {

enum class Outcome { decoded, refused };

// What each file gives: its frames, channels, rate and the FNV-1a hash of its PCM, or
// the status it is refused with; and the reference decoder that gives the same PCM.
struct Expected {
    const char *file;
    Outcome outcome;
    int64_t frames_or_status;
    uint32_t channels;
    uint32_t sample_rate;
    uint64_t hash;
    const char *reference;
};

inline const Expected *expected_for(std::span<const Expected> outcomes, const std::string &file) {
    for (const Expected &e : outcomes)
        if (file == e.file) return &e;
    return nullptr;
}

inline void check_outcome(const Expected &e, const DecodedStream &out, const char *how) {
    if (e.outcome == Outcome::refused) {
        EXPECT_EQ(out.start_status, e.frames_or_status) << how << " (" << e.reference << ")";
        EXPECT_TRUE(out.pcm.empty()) << how;
        return;
    }
    ASSERT_EQ(out.start_status, STATUS_OK) << how;
    EXPECT_EQ(out.end_status, STATUS_END_OF_INPUT) << how;
    if (e.frames_or_status == 0) {
        EXPECT_TRUE(out.pcm.empty()) << how;
        return;
    }
    EXPECT_EQ(out.channels, e.channels) << how;
    EXPECT_EQ(out.sample_rate, e.sample_rate) << how;
    EXPECT_EQ(static_cast<int64_t>(out.pcm.size() / (2 * e.channels)), e.frames_or_status) << how;
    EXPECT_EQ(pcm_hash(out.pcm), e.hash) << how << ", the PCM of " << e.reference;
}

// Decodes the file at `path` from the file and from a pipe of the same name and checks
// both.
inline void check_file_and_pipe(const Expected &e, const std::filesystem::path &path) {
    check_outcome(e, decode_with_engine(path.string()), "from the file");
    TempDir dir;
    check_outcome(e, decode_through_pipe(dir.file(path.filename().string()), read_file(path.string())), "from a pipe");
}

// A test name from a file name ("absent" for the placeholder of a missing folder).
inline std::string file_test_name(const ::testing::TestParamInfo<std::string> &info) {
    std::string name = info.param.empty() ? "absent" : info.param;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

} // namespace sotto::testing
