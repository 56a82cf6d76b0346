// Every MP4 and ADTS file of the real-world collection through the player, opened by
// name and read from standard input: the player ends normally and silently, both ways
// give the same PCM, and that PCM is ffmpeg's (within ±1), all of it or as much as the
// file's iTunSMPB tag says, or nothing where the file holds another codec or ffmpeg
// plays nothing either.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "ffmpeg_streams.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

const fs::path folder = fs::path(SOTTO_SOURCE_DIR) / ".." / "shared" / "realworld-formats";

enum class Gives {
    as_ffmpeg, // every sample ffmpeg decodes
    trimmed,   // the first `frames` of them: ffmpeg 5.1 does not cut the end the tag gives
    refused,   // another codec (AC-3, E-AC-3, FLAC, Opus in MP4) or ADIF
    nothing,   // damaged: ffmpeg decodes nothing either
};

struct Expected {
    Gives gives;
    uint32_t frames = 0; // trimmed: how many, of how many channels
    uint32_t channels = 0;
};

const std::map<std::string, Expected> expected = {
    {"beets__empty.alac.m4a", {Gives::as_ffmpeg}},
    {"beets__empty.m4a", {Gives::as_ffmpeg}},
    {"beets__full.alac.m4a", {Gives::as_ffmpeg}},
    {"beets__full.m4a", {Gives::trimmed, 44100, 1}},
    {"beets__image.m4a", {Gives::as_ffmpeg}},
    {"beets__min.m4a", {Gives::trimmed, 44100, 1}},
    {"beets__partial.m4a", {Gives::trimmed, 44100, 1}},
    {"beets__soundcheck-nonascii.m4a", {Gives::trimmed, 44100, 1}},
    {"beets__t_time.m4a", {Gives::trimmed, 44100, 1}},
    {"beets__unparseable.alac.m4a", {Gives::as_ffmpeg}},
    {"beets__unparseable.m4a", {Gives::as_ffmpeg}},
    {"mutagen__alac.m4a", {Gives::as_ffmpeg}},
    {"mutagen__covr-with-name.m4a", {Gives::as_ffmpeg}},
    {"mutagen__has-tags.m4a", {Gives::as_ffmpeg}},
    {"mutagen__no-tags.m4a", {Gives::as_ffmpeg}},
    {"taglib__ac3.m4a", {Gives::refused}},
    {"taglib__covr-junk.m4a", {Gives::as_ffmpeg}},
    {"taglib__eac3.m4a", {Gives::refused}},
    {"taglib__empty_alac.m4a", {Gives::as_ffmpeg}},
    {"taglib__flac.m4a", {Gives::refused}},
    {"taglib__flac96.m4a", {Gives::refused}},
    {"taglib__gnre.m4a", {Gives::as_ffmpeg}},
    {"taglib__ilst-is-last.m4a", {Gives::nothing}},
    {"taglib__infloop.m4a", {Gives::nothing}},
    {"taglib__non-full-meta.m4a", {Gives::as_ffmpeg}},
    {"taglib__nonprintable-atom-type.m4a", {Gives::as_ffmpeg}},
    {"taglib__opus.m4a", {Gives::refused}},
    {"taglib__zero-length-mdat.m4a", {Gives::as_ffmpeg}}, // HE-AAC
    {"mutagen__ep7.m4b", {Gives::as_ffmpeg}},
    {"mutagen__ep9.m4b", {Gives::as_ffmpeg}},
    {"mutagen__nero-chapters.m4b", {Gives::nothing}},
    {"mutagen__64bit.mp4", {Gives::nothing}},
    {"mutagen__truncated-64bit.mp4", {Gives::nothing}},
    {"mutagen__adif.aac", {Gives::refused}},
    {"mutagen__empty.aac", {Gives::as_ffmpeg}},
    {"taglib__empty1s.aac", {Gives::as_ffmpeg}},
};

std::string quoted(const std::string &text) { return "'" + text + "'"; }

std::string contents(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_mp4_or_adts(const fs::path &path) {
    const std::string extension = path.extension().string();
    return extension == ".m4a" || extension == ".m4b" || extension == ".mp4" || extension == ".aac";
}

std::vector<std::string> collection() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error))
        if (is_mp4_or_adts(entry.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back(""); // one test that says it was skipped
    return names;
}

class RealWorldMp4 : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam().empty()) GTEST_SKIP() << folder.string() << " is absent: real-world files skipped";
        if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
        dir_ = fs::temp_directory_path() / ("sotto-realworld-mp4-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // The PCM the player writes for the file, named or on standard input; it must end
    // normally and silently and remove its marker.
    std::string play(bool from_file) {
        const std::string file = quoted((folder / GetParam()).string());
        const fs::path pcm = dir_ / "out.pcm", said = dir_ / "said.txt";
        fs::remove(pcm);
        std::string line = "TMPDIR=" + quoted(dir_.string()) + " " + quoted(SOTTO_PLAYER_PATH) +
                           " -output=raw:" + quoted(pcm.string()) + (from_file ? " " + file : " <" + file) + " >" +
                           quoted(said.string()) + " 2>&1";
        const int status = std::system(line.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(contents(said), "");
        EXPECT_FALSE(fs::exists(dir_ / "WAVETEMP.TMP"));
        return contents(pcm);
    }

    fs::path dir_;
};

TEST_P(RealWorldMp4, PlaysAsFfmpegOrIsRefused) {
    const auto known = expected.find(GetParam());
    ASSERT_NE(known, expected.end()) << "a file the table does not list";
    const std::string from_file = play(true);
    const std::string from_pipe = play(false);
    EXPECT_TRUE(from_file == from_pipe) << "file " << from_file.size() << " bytes, pipe " << from_pipe.size();
    std::vector<int16_t> played(from_file.size() / 2);
    if (!played.empty()) std::memcpy(played.data(), from_file.data(), played.size() * 2);
    const Expected &want = known->second;
    if (want.gives == Gives::refused || want.gives == Gives::nothing) {
        EXPECT_TRUE(played.empty());
        return;
    }
    std::vector<int16_t> reference = ffmpeg_decoded((folder / GetParam()).string());
    ASSERT_FALSE(reference.empty());
    if (want.gives == Gives::trimmed) {
        ASSERT_EQ(played.size(), std::size_t{want.frames} * want.channels);
        ASSERT_LE(played.size(), reference.size());
        reference.resize(played.size());
    }
    ASSERT_EQ(played.size(), reference.size());
    int largest = 0;
    for (std::size_t i = 0; i < played.size(); ++i) largest = std::max(largest, std::abs(played[i] - reference[i]));
    EXPECT_LE(largest, 1);
}

INSTANTIATE_TEST_SUITE_P(Collection, RealWorldMp4, ::testing::ValuesIn(collection()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param.empty() ? "absent" : info.param;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
} // namespace sotto::testing
