// The player playing on ALSA's default device, here the file plugin: the device gets
// exactly the samples that raw file output writes, at the stream's rate and channel
// count, with nothing cut at the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "alsa_capture.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {
namespace {

#ifdef SOTTO_PLAYER_PATH
constexpr const char *PLAYER = SOTTO_PLAYER_PATH;
#else
constexpr const char *PLAYER = "";
#endif

// Runs the player with the given ALSA home and arguments, and any further environment
// variables ("NAME='value' ..."); returns its exit code.
int run_player(const AlsaCapture &alsa, const std::string &arguments, const std::string &environment = "") {
    const std::string home = alsa.home();
    const std::string command = "env -u XDG_CONFIG_HOME -u ALSA_CONFIG_PATH HOME='" + home + "' TMPDIR='" + home +
                                "' " + environment + " '" + PLAYER + "' " + arguments + " </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_program(const char *name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<uint8_t> sine_pcm(std::size_t frames, uint32_t channels, uint32_t rate) {
    std::vector<int16_t> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
            // Two tones, a different one per channel, with a full-scale start.
            const double phase = 2.0 * 3.141592653589793 * (440.0 + 220.0 * c) * static_cast<double>(i) / rate;
            samples[i * channels + c] = static_cast<int16_t>(i == 0 ? 32767 : 12000 * std::sin(phase));
        }
    }
    return pcm16_bytes(samples);
}

class PlayerOnAlsaTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (PLAYER[0] == '\0') {
            GTEST_SKIP() << "the player is not part of this build";
        }
    }

    // Plays `stream` (with `options`) on the device and to raw file output and compares
    // the two.
    void expect_device_gets_raw_output(const std::string &stream, uint32_t rate, uint32_t channels,
                                       const std::string &options = "") {
        ASSERT_EQ(run_player(alsa, options + " '" + stream + "'"), 0);
        const CapturedAudio audio = alsa.captured();
        ASSERT_TRUE(audio.valid) << "nothing reached the device";
        const std::string raw = alsa.dir().file("reference.raw");
        ASSERT_EQ(run_player(alsa, options + " '-output=raw:" + raw + "' '" + stream + "'"), 0);
        const std::vector<uint8_t> reference = read_file(raw);
        ASSERT_FALSE(reference.empty());
        EXPECT_EQ(audio.sample_rate, rate);
        EXPECT_EQ(audio.channels, channels);
        EXPECT_EQ(audio.pcm.size(), reference.size());
        EXPECT_TRUE(audio.pcm == reference) << "the device got other samples than the raw output";
    }

    std::string write_wave(const std::string &name, uint32_t rate, uint16_t channels, std::size_t frames) {
        const std::string path = alsa.dir().file(name);
        write_file(path, WaveFileBuilder()
                             .format(with_rate(pcm_format(channels), rate))
                             .data(sine_pcm(frames, channels, rate))
                             .bytes());
        return path;
    }

    AlsaCapture alsa;
};

TEST_F(PlayerOnAlsaTest, StereoWaveAt22050) {
    // An odd frame count, so that the last block is short.
    expect_device_gets_raw_output(write_wave("stereo.wav", 22050, 2, 22050 * 2 + 333), 22050, 2);
}

TEST_F(PlayerOnAlsaTest, MonoWave) { expect_device_gets_raw_output(write_wave("mono.wav", 22050, 1, 30011), 22050, 1); }

TEST_F(PlayerOnAlsaTest, Mp3) {
    if (!have_program("lame")) {
        GTEST_SKIP() << "lame is not installed";
    }
    const std::string wave = write_wave("source.wav", 44100, 2, 44100 + 1000);
    const std::string mp3 = alsa.dir().file("song.mp3");
    ASSERT_EQ(std::system(("lame --quiet -b 128 '" + wave + "' '" + mp3 + "'").c_str()), 0);
    expect_device_gets_raw_output(mp3, 44100, 2);
}

// The play controls work before the output: the device gets what a file gets.
TEST_F(PlayerOnAlsaTest, PlayControlsReachTheDeviceAsAFile) {
    expect_device_gets_raw_output(write_wave("controls.wav", 22050, 2, 22050), 22050, 2,
                                  "-gain=-6 -start=0.1 -length=0.5 -fade=50 -loop=2");
}

TEST_F(PlayerOnAlsaTest, StreamsOfOneFormatShareTheDevice) {
    const std::string a = write_wave("a.wav", 22050, 1, 5000);
    const std::string b = write_wave("b.wav", 22050, 1, 7001);
    ASSERT_EQ(run_player(alsa, "'" + a + "' '" + b + "'"), 0);
    const CapturedAudio audio = alsa.captured();
    ASSERT_TRUE(audio.valid);
    EXPECT_EQ(audio.pcm.size(), 2u * (5000 + 7001));
}

TEST_F(PlayerOnAlsaTest, FormatChangeReopensTheDevice) {
    const std::string a = write_wave("a.wav", 22050, 1, 5000);
    const std::string b = write_wave("b.wav", 48000, 2, 7001);
    ASSERT_EQ(run_player(alsa, "'" + a + "' '" + b + "'"), 0);
    // The file plugin starts its file again with each open: the last open holds b.
    const CapturedAudio audio = alsa.captured();
    ASSERT_TRUE(audio.valid);
    EXPECT_EQ(audio.sample_rate, 48000u);
    EXPECT_EQ(audio.channels, 2u);
    EXPECT_EQ(audio.pcm.size(), 4u * 7001);
}

// The dynamic loader's report of the libraries it loaded for one run of the player.
std::string loaded_libraries(const AlsaCapture &alsa, const std::string &arguments) {
    const std::string log = alsa.dir().file("loader");
    EXPECT_EQ(run_player(alsa, arguments, "LD_DEBUG=libs LD_DEBUG_OUTPUT='" + log + "'"), 0);
    std::string report;
    for (const auto &entry : std::filesystem::directory_iterator(alsa.dir().path())) {
        if (entry.path().filename().string().rfind("loader.", 0) == 0) {
            const std::vector<uint8_t> bytes = read_file(entry.path().string());
            report.append(bytes.begin(), bytes.end());
            std::filesystem::remove(entry.path());
        }
    }
    return report;
}

TEST_F(PlayerOnAlsaTest, OnlyTheDeviceOutputLoadsTheSoundLibrary) {
    const std::string stream = write_wave("short.wav", 22050, 1, 1000);
    const std::string to_device = loaded_libraries(alsa, "'" + stream + "'");
    ASSERT_NE(to_device.find("libc.so"), std::string::npos) << "the loader reported nothing";
    EXPECT_NE(to_device.find("libasound.so"), std::string::npos);
    const std::string to_file =
        loaded_libraries(alsa, "'-output=raw:" + alsa.dir().file("out.raw") + "' '" + stream + "'");
    ASSERT_NE(to_file.find("libc.so"), std::string::npos) << "the loader reported nothing";
    EXPECT_EQ(to_file.find("libasound.so"), std::string::npos);
}

// SIGTERM while the player waits for a slow input: the device is closed before the
// process ends by the signal (the file plugin then writes its final sizes, which a
// process that died without closing would leave at 0), and the marker is gone.
TEST_F(PlayerOnAlsaTest, TermSignalClosesTheDeviceAndEndsByTheSignal) {
    const std::string fifo = alsa.dir().file("slow.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<uint8_t> header = WaveFileBuilder().format(pcm_format(2)).data({}, 0xFFFFFFFFu).bytes();
    const std::vector<uint8_t> block = sine_pcm(2048, 2, 44100);
    std::atomic<std::size_t> sent{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const int fd = open_pipe_for_writing(fifo);
        if (fd < 0) {
            return;
        }
        bool ok = ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size());
        while (ok && !stop) {
            if (sent < 16 * block.size()) { // then the input stalls
                ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
                sent += block.size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(fd);
    });

    const std::string marker = alsa.dir().file("WAVETEMP.TMP");
    write_file(marker, {'x'});
    const pid_t player = fork();
    if (player == 0) {
        const std::string home = "HOME=" + alsa.home(), tmpdir = "TMPDIR=" + alsa.home();
        char *const argv[] = {const_cast<char *>(PLAYER), const_cast<char *>(fifo.c_str()), nullptr};
        char *const envp[] = {const_cast<char *>(home.c_str()), const_cast<char *>(tmpdir.c_str()), nullptr};
        execve(PLAYER, argv, envp);
        _exit(127);
    }
    ASSERT_GT(player, 0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sent < 16 * block.size() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(player, SIGTERM);
    int status = 0;
    while (waitpid(player, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (waitpid(player, &status, WNOHANG) == 0) {
        kill(player, SIGKILL);
        waitpid(player, &status, 0);
        ADD_FAILURE() << "the player did not end after SIGTERM";
    }
    stop = true;
    writer.join();

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_FALSE(std::filesystem::exists(marker)) << "marker left behind";
    const std::vector<uint8_t> file = read_file(alsa.capture_path());
    const CapturedAudio audio = alsa.captured();
    ASSERT_TRUE(audio.valid);
    ASSERT_FALSE(audio.pcm.empty()) << "the device was not closed: its file has no final sizes";
    EXPECT_EQ(audio.pcm.size(), file.size() - 44);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), audio.pcm.begin()));
}

TEST(PlayerWithoutDevice, ExitsWithOne) {
    if (PLAYER[0] == '\0') {
        GTEST_SKIP() << "the player is not part of this build";
    }
    // A default device that names a sound card no machine has.
    AlsaCapture alsa("  type hw\n  card 31\n");
    const std::string stream = alsa.dir().file("x.wav");
    write_file(stream, WaveFileBuilder().format(pcm_format(2)).data(sine_pcm(100, 2, 44100)).bytes());
    EXPECT_EQ(run_player(alsa, "'" + stream + "'"), 1);
}

// Output names that name an ALSA PCM: one defined in ~/.asoundrc, and ALSA's own file
// PCM with its arguments in the name. The default device is a card no machine has, so
// only the named PCM can take the sound.
TEST(PlayerOnNamedPcm, PlaysOnThePcmItNames) {
    if (PLAYER[0] == '\0') {
        GTEST_SKIP() << "the player is not part of this build";
    }
    AlsaCapture alsa("  type hw\n  card 31\n");
    const std::string defined = alsa.dir().file("defined.wav");
    alsa.define_pcm("sotto_capture", AlsaCapture::file_pcm(defined));
    const std::string with_arguments = alsa.dir().file("arguments.wav");
    const std::vector<uint8_t> pcm = sine_pcm(5001, 1, 22050);
    const std::string stream = alsa.dir().file("mono.wav");
    write_file(stream, WaveFileBuilder().format(with_rate(pcm_format(1), 22050)).data(pcm).bytes());

    const struct {
        std::string device;
        std::string capture;
    } cases[] = {
        {"sotto_capture", defined},
        {"file:FILE=" + with_arguments + ",FORMAT=wav", with_arguments},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run_player(alsa, "'-output=/dev/wave/" + c.device + "' '" + stream + "'"), 0) << c.device;
        const CapturedAudio audio = AlsaCapture::captured(c.capture);
        EXPECT_EQ(audio.sample_rate, 22050u) << c.device;
        EXPECT_TRUE(audio.pcm == pcm) << c.device << ": the named PCM did not get the stream";
    }
}

// A device name that ALSA does not know ends the run at once with exit code 1, nothing
// printed and the marker removed; the default device would have played.
TEST(PlayerOnNamedPcm, UnknownNameExitsWithOne) {
    if (PLAYER[0] == '\0') {
        GTEST_SKIP() << "the player is not part of this build";
    }
    AlsaCapture alsa;
    const std::string stream = alsa.dir().file("x.wav");
    write_file(stream, WaveFileBuilder().format(pcm_format(2)).data(sine_pcm(100, 2, 44100)).bytes());
    const std::string marker = alsa.dir().file("WAVETEMP.TMP");
    const std::string printed = alsa.dir().file("printed.txt");
    // Long enough for a start on a loaded machine, short of what retrying a busy device
    // would take.
    constexpr auto prompt = std::chrono::milliseconds(1500);
    for (const char *name : {"no_such_pcm", "hw:31,0", "plughw:CARD=NoSuchCard,DEV=0", "10"}) {
        write_file(marker, {'x'});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(
            run_player(alsa, "'-output=/dev/wave/" + std::string(name) + "' '" + stream + "' >'" + printed + "' 2>&1"),
            1)
            << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, prompt) << name;
        EXPECT_TRUE(read_file(printed).empty()) << name << ": the player printed something";
        EXPECT_FALSE(std::filesystem::exists(marker)) << name << ": marker left behind";
    }
    EXPECT_FALSE(AlsaCapture::captured(alsa.capture_path()).valid) << "the default device played instead";
}

} // namespace
} // namespace sotto::testing
