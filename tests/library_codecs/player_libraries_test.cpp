// The player maps a decoding library only when a stream of its format plays: a run of
// MP3 files never loads libFLAC, libvorbisfile, libopusfile or FFmpeg's libraries, and
// the executable does not depend on them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "encoded_streams.h"
#include "tests/player/player_process.h"

namespace sotto::testing {
namespace {

const char *const library_names[] = {"libFLAC.so", "libvorbisfile.so", "libopusfile.so", "libavformat.so"};

std::string read_text(const std::string &path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool has_open(pid_t pid, const std::string &path) {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
    }
    return false;
}

// Waits until the process has opened the named pipe `fifo` and waits for its writer
// (which it does after its first stream, with that stream's codec still in place);
// false when that is not seen.
bool waiting_for_writer(pid_t pid, const std::string &fifo) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (has_open(pid, fifo)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(PlayerLibraries, OnlyTheFormatsPlayedAreMapped) {
    if (!have_encoders() || !have_programs({"lame", "ffmpeg"}))
        GTEST_SKIP() << "sox, lame, ffmpeg, flac, oggenc or opusenc is not installed";
    TempDir dir;
    ASSERT_TRUE(make_tone_in_every_format(dir, 0.2));
    ASSERT_TRUE(run_command("ffmpeg -nostdin -v error -i '" + dir.file("tone.wav") + "' -c:a aac '" +
                            dir.file("tone.m4a") + "'"));

    struct MapCase {
        const char *first_stream;
        const char *mapped; // the one library the run maps, or none
        bool alone = true;  // false: FFmpeg's libraries bring some of the others with them
    };
    const MapCase cases[] = {{"tone.mp3", nullptr},           {"tone.wav", nullptr},
                             {"tone.flac", "libFLAC.so"},     {"tone.ogg", "libvorbisfile.so"},
                             {"tone.opus", "libopusfile.so"}, {"tone.m4a", "libavformat.so", false}};
    for (const MapCase &c : cases) {
        SCOPED_TRACE(c.first_stream);
        // After the first stream the player waits on a named pipe: its maps are read then.
        const std::string fifo = dir.file("wait.mp3");
        ::unlink(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        PlayerRun run;
        run.arguments = {"-output=raw:out.raw", c.first_stream, "wait.mp3"};
        run.working_directory = dir.path().string();
        run.tmpdir = dir.path().string();
        PlayerProcess player(run);
        const bool blocked = waiting_for_writer(player.pid(), fifo);
        const std::string maps = read_text("/proc/" + std::to_string(player.pid()) + "/maps");
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC); // lets the player end
        if (writer >= 0) ::close(writer);
        const PlayerResult result = player.finish();
        if (!blocked) GTEST_SKIP() << "this system does not show a process's open files (/proc/PID/fd)";
        EXPECT_EQ(result.exit_code, 0);
        ASSERT_FALSE(maps.empty());
        for (const char *library : library_names) {
            const bool expected = c.mapped != nullptr && std::string(c.mapped) == library;
            if (!c.alone && !expected) continue;
            EXPECT_EQ(maps.find(library) != std::string::npos, expected) << library;
        }
    }
}

TEST(PlayerLibraries, TheExecutableDoesNotNeedThem) {
    if (!have_programs({"readelf"})) GTEST_SKIP() << "readelf is not installed";
    const std::string listing = ::testing::TempDir() + "sotto-needed.txt";
    ASSERT_TRUE(run_command(std::string("readelf -d '") + SOTTO_PLAYER_PATH + "' > '" + listing + "'"));
    const std::string needed = read_text(listing);
    EXPECT_NE(needed.find("NEEDED"), std::string::npos);
    for (const char *library : library_names) EXPECT_EQ(needed.find(library), std::string::npos) << library;
}

} // namespace
} // namespace sotto::testing
