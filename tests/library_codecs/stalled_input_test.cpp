// A stop signal while the writer of the input pipe stalls, in every format: the player
// ends at once by the signal, marker gone, even when the signal comes while it still
// works on the last bytes sent, just before it asks for more.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "encoded_streams.h"
#include "tests/player/player_process.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

// Busy-waits because a sleep can overrun by more than the waits wanted here, which are below 200
// microseconds.
void spin_for(std::chrono::microseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {}
}

TEST(StalledInput, StopSignalEndsTheRunWhateverTheMomentAndFormat) {
    if (!have_encoders() || !have_programs({"lame"}))
        GTEST_SKIP() << "sox, lame, flac, oggenc or opusenc is not installed";
    TempDir dir;
    ASSERT_TRUE(make_tone_in_every_format(dir, 4.0));

    constexpr std::size_t first_bytes = 16384;
    // Taken in turn by round number, so the 8 rounds send each size twice. The largest, 300, is
    // what the size check on the file allows for.
    constexpr std::size_t pieces[] = {1, 7, 64, 300};
    unsigned seed = 2024;
    for (const char *extension : {".wav", ".mp3", ".flac", ".ogg", ".opus"}) {
        const std::vector<uint8_t> bytes = read_file(dir.file(std::string("tone") + extension));
        ASSERT_GT(bytes.size(), first_bytes + 300);
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(std::string(extension) + " round " + std::to_string(round));
            const std::string stream = "stream" + std::to_string(round) + extension;
            // mkfifo fails on an existing path, hence a new name for each round.
            ASSERT_EQ(mkfifo(dir.file(stream).c_str(), 0600), 0);
            // Planted before the player starts, so that its absence at the end shows the player
            // removed it.
            write_file(dir.file("WAVETEMP.TMP"), {'x'});
            PlayerRun run;
            run.arguments = {"-output=raw:out.raw", stream};
            run.working_directory = dir.path().string();
            run.tmpdir = dir.path().string();
            PlayerProcess player(run);
            // Opening a FIFO for writing blocks until a reader opens it, so no byte is sent before
            // the player has the stream open.
            const int writer = ::open(dir.file(stream).c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(writer, 0);
            ASSERT_EQ(::write(writer, bytes.data(), first_bytes), static_cast<ssize_t>(first_bytes));
            std::this_thread::sleep_for(std::chrono::milliseconds(40)); // the player waits for more
            const std::size_t piece = pieces[round % std::size(pieces)];
            ASSERT_EQ(::write(writer, bytes.data() + first_bytes, piece), static_cast<ssize_t>(piece));
            // A fixed seed repeats the same delays in every run, from 0 to 199 microseconds; with
            // 32-bit unsigned wrap-around the first is 131874305 % 200 = 105.
            seed = seed * 1103515245 + 12345;
            spin_for(std::chrono::microseconds(seed % 200));
            const auto signalled = std::chrono::steady_clock::now();
            kill(player.pid(), SIGTERM);
            // The write end stays open until the player has finished. Closing it earlier would
            // give end of input, and the player could end without the signal's help.
            const PlayerResult result = player.finish(std::chrono::seconds(3));
            const auto took = std::chrono::steady_clock::now() - signalled;
            ::close(writer);
            EXPECT_FALSE(result.timed_out) << "the player waited for the writer";
            EXPECT_EQ(result.signal, SIGTERM);
            EXPECT_LT(took, std::chrono::seconds(1));
            EXPECT_FALSE(fs::exists(dir.file("WAVETEMP.TMP"))) << "marker left";
        }
    }
}

} // namespace
} // namespace sotto::testing
