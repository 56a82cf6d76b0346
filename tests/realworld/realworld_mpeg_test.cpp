// Every MPEG file of the real-world collection through the player, opened by name and
// read from a pipe: the player ends normally and silently each time, removes its
// marker, and both ways give the same PCM; files that hold no frame give no audio.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/realworld_manifest.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = sotto::testing::realworld_folder();

// Files of the collection that hold no MPEG audio frame at all.
const std::set<std::string> kWithoutFrames = {
    "taglib__compressed_id3_frame.mp3",
    "taglib__compressed_id3_frame_invalid.mp3",
    "taglib__excessive_alloc.mp3",
    "taglib__extended-header.mp3",
    "taglib__w000.mp3",
    "mutagen__emptyfile.mp3",
    "mp3agic__notanmp3.mp3",
};

// Files whose PCM length the test knows: an encoder tag whose delay and padding (576
// and 1452) exceed the three frames of audio it counts does not trim the stream to
// nothing; all three frames play.
const std::map<std::string, std::size_t> kPcmBytes = {
    {"mutagen__lame397v9short.mp3", 3 * 576 * 2 * 2},
};

std::string quoted(const std::string &text) { return "'" + text + "'"; }

std::string contents(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RealWorldMpeg : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam().empty()) GTEST_SKIP() << kFolder.string() << " is absent: real-world files skipped";
        dir_ = fs::temp_directory_path() / ("sotto-realworld-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Runs a shell command line with the player; expects a normal, silent end and no
    // marker left. Returns the PCM written.
    std::string play(const std::string &how, const std::string &command) {
        const fs::path pcm = dir_ / (how + ".pcm"), said = dir_ / (how + ".said");
        fs::remove(pcm);
        const std::string line = "TMPDIR=" + quoted(dir_.string()) + " " + command +
                                 " -output=raw:" + quoted(pcm.string()) +
                                 (how == "file" ? " " + quoted((kFolder / GetParam()).string()) : "") + " >" +
                                 quoted(said.string()) + " 2>&1";
        const std::string full = how == "file" ? line : "cat " + quoted((kFolder / GetParam()).string()) + " | " + line;
        const int status = std::system(full.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << how << ": status " << status;
        EXPECT_EQ(contents(said), "") << how;
        EXPECT_FALSE(fs::exists(dir_ / "WAVETEMP.TMP")) << how;
        return contents(pcm);
    }

    fs::path dir_;
};

TEST_P(RealWorldMpeg, PipeGivesTheSamePcmAsTheFile) {
    const std::string player = quoted(SOTTO_PLAYER_PATH);
    const std::string from_file = play("file", player);
    const std::string from_pipe = play("pipe", player);
    EXPECT_TRUE(from_file == from_pipe) << "file " << from_file.size() << " bytes, pipe " << from_pipe.size();
    if (kWithoutFrames.count(GetParam()) != 0) {
        EXPECT_EQ(from_file.size(), 0u);
    }
    if (const auto known = kPcmBytes.find(GetParam()); known != kPcmBytes.end()) {
        EXPECT_EQ(from_file.size(), known->second);
    }
}

std::vector<std::string> cases() {
    std::vector<std::string> files =
        fs::exists(kFolder / "manifest.tsv") ? sotto::testing::realworld_files("mpeg") : std::vector<std::string>{};
    if (files.empty()) files.push_back("");
    return files;
}

std::string case_name(const testing::TestParamInfo<std::string> &info) {
    std::string name = info.param.empty() ? "absent" : info.param;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, RealWorldMpeg, testing::ValuesIn(cases()), case_name);

} // namespace
