// The fixture of the tests that run the sotto executable: a temporary directory that is
// the working directory and TMPDIR of each run, with a quarter second of 22050 Hz
// stereo WAVE in in.wav.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "player_process.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {

class PlayerTest : public ::testing::Test {
protected:
    PlayerTest() {
        pcm_ = ramp_pcm16(5512 * 2); // a quarter second of 22050 Hz stereo
        write_file(path("in.wav"), WaveFileBuilder().format(with_rate(pcm_format(), 22050)).data(pcm_).bytes());
    }

    std::string path(const std::string &name) const { return dir_.file(name); }
    std::string marker() const { return path("WAVETEMP.TMP"); }
    void create_marker() const { write_file(marker(), {'x'}); }

    PlayerRun run_in_dir(std::vector<std::string> arguments) const {
        PlayerRun run;
        run.arguments = std::move(arguments);
        run.working_directory = dir_.path().string();
        run.tmpdir = dir_.path().string();
        return run;
    }

    // Runs with a marker present and checks what every run must leave: nothing on the
    // terminal, no marker.
    PlayerResult run_checked(const PlayerRun &run, bool with_marker = true) const {
        if (with_marker) create_marker();
        PlayerResult result = run_player(run);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.standard_error, "");
        EXPECT_FALSE(std::filesystem::exists(marker())) << "marker left behind";
        return result;
    }

    TempDir dir_;
    std::vector<uint8_t> pcm_;
};

// Feeds a named pipe with a 44100 Hz stereo WAVE of unknown length, 8 KiB every 5 ms,
// until stopped; it stalls, keeping the pipe open, after `stall_after` bytes if given.
class SlowWaveWriter {
public:
    SlowWaveWriter(const std::string &fifo, std::optional<std::size_t> stall_after) {
        if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make the pipe " << fifo;
        thread_ = std::thread([this, fifo, stall_after] { feed(fifo, stall_after); });
    }
    ~SlowWaveWriter() { stop(); }

    static std::vector<uint8_t> block() { return ramp_pcm16(2048); }
    std::size_t sent() const { return sent_; }
    // Waits until `bytes` of samples have been sent; false after 10 seconds.
    bool wait_for(std::size_t bytes) const {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (sent_ < bytes && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return sent_ >= bytes;
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    void feed(const std::string &fifo, std::optional<std::size_t> stall_after) {
        const int fd = open_pipe_for_writing(fifo);
        if (fd < 0) return;
        const std::vector<uint8_t> header = WaveFileBuilder().format(pcm_format()).data({}, 0xFFFFFFFFu).bytes();
        const std::vector<uint8_t> samples = block();
        bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
        while (ok && !stop_) {
            if (!stall_after || sent_ < *stall_after) {
                ok = ::write(fd, samples.data(), samples.size()) == static_cast<ssize_t>(samples.size());
                sent_ += samples.size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(fd);
    }

    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace sotto::testing
