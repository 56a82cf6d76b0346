// What the player's output files promise: they never overwrite a stream of the run,
// readers get every sample (from a pipe, after a kill, after a full disk), and streams of
// different formats end up as one stream in the file's format.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "player_fixture.h"
#include "player_process.h"
#include "tests/support/riff_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

bool tool_available(const std::string &tool) {
    return std::system((tool + " -version >/dev/null 2>&1 || " + tool + " --version >/dev/null 2>&1").c_str()) == 0;
}

// The samples a reader decodes from `command_input` (a shell command whose standard
// output is the file, or a file name), as 16-bit little-endian PCM.
std::vector<uint8_t> decoded_by(const std::string &reader, const std::string &type, const std::string &source,
                                const TempDir &dir) {
    const std::string raw = dir.file("decoded.raw");
    fs::remove(raw);
    const std::string command =
        reader == "sox" ? source + " | sox -t " + type + " - -t raw -e signed-integer -b 16 -L '" + raw + "'"
                        : source + " | ffmpeg -v quiet -f " + type + " -i - -f s16le -y '" + raw + "'";
    if (std::system(("(" + command + ") 2>/dev/null").c_str()) != 0) return {};
    return read_file(raw);
}

struct ReaderCase {
    const char *prefix; // output name prefix
    const char *type;   // the reader's name of the format
    const char *reader; // "sox" or "ffmpeg"
};

const ReaderCase reader_cases[] = {
    {"wav:", "wav", "sox"},      {"wav:", "wav", "ffmpeg"}, {"aiff:", "aiff", "sox"},
    {"aiff:", "aiff", "ffmpeg"}, {"sun:", "au", "sox"},     {"sun:", "au", "ffmpeg"},
};

class OutputFilesTest : public PlayerTest {
protected:
    void SetUp() override {
        for (const char *tool : {"sox", "ffmpeg"})
            if (!tool_available(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    std::string player() const { return SOTTO_PLAYER_PATH; }
};

// On a pipe the header cannot be patched; its unknown length makes the readers take
// every sample.
TEST_F(OutputFilesTest, PipeConsumersGetEverySample) {
    for (const ReaderCase &c : reader_cases) {
        const std::string source =
            "cd '" + dir_.path().string() + "' && TMPDIR=. '" + player() + "' -output=" + c.prefix + "- in.wav";
        EXPECT_EQ(decoded_by(c.reader, c.type, source, dir_), pcm_) << c.prefix << " read by " << c.reader;
    }
}

// sotto reads back its own AIFF and Sun files, with their final sizes and with the
// unknown length of a pipe, as the samples of its WAV file.
TEST_F(PlayerTest, OwnAiffAndSunFilesReadBackAsItsWav) {
    auto read_back = [&](const PlayerRun &run) {
        std::filesystem::remove(path("back.raw"));
        EXPECT_EQ(run_checked(run).exit_code, 0);
        return read_file(path("back.raw"));
    };
    ASSERT_EQ(run_checked(run_in_dir({"-output=wav:own.wav", "in.wav"})).exit_code, 0);
    const std::vector<uint8_t> from_wav = read_back(run_in_dir({"-output=raw:back.raw", "own.wav"}));
    ASSERT_EQ(from_wav, pcm_);
    for (const char *format : {"aiff", "sun"}) {
        const std::string file = std::string("own.") + format;
        ASSERT_EQ(run_checked(run_in_dir({"-output=" + std::string(format) + ":" + file, "in.wav"})).exit_code, 0);
        EXPECT_EQ(read_back(run_in_dir({"-output=raw:back.raw", file})), from_wav) << file;
        const PlayerResult piped = run_checked(run_in_dir({"-output=" + std::string(format) + ":-", "in.wav"}));
        PlayerRun from_pipe = run_in_dir({"-output=raw:back.raw"});
        from_pipe.standard_input = piped.standard_output;
        EXPECT_EQ(read_back(from_pipe), from_wav) << format << " written to a pipe, read from standard input";
    }
}

// A conversion killed before it could patch its header leaves a file whose provisional
// header makes the readers take every sample that reached it.
TEST_F(OutputFilesTest, KilledConversionIsReadable) {
    struct Case {
        const char *prefix;
        std::size_t header;
    };
    for (const Case f : {Case{"wav:", 44}, Case{"aiff:", 54}, Case{"sun:", 28}}) {
        const std::string fifo = "slow-" + std::string(f.prefix).substr(0, 3) + ".wav";
        const std::string out = path("killed.out");
        SlowWaveWriter writer(path(fifo), std::nullopt);
        PlayerProcess player(run_in_dir({std::string("-output=") + f.prefix + out, fifo}));
        ASSERT_TRUE(writer.wait_for(512 * 1024));
        kill(player.pid(), SIGKILL);
        const PlayerResult result = player.finish(std::chrono::seconds(10));
        writer.stop();
        ASSERT_EQ(result.signal, SIGKILL);
        const std::vector<uint8_t> file = read_file(out);
        ASSERT_GT(file.size(), 64u * 1024) << f.prefix << ": the blocks written so far are in the file";
        const std::size_t whole_frames = (file.size() - f.header) / 4 * 4;
        for (const ReaderCase &c : reader_cases) {
            if (std::string(c.prefix) != f.prefix) continue;
            const std::vector<uint8_t> decoded = decoded_by(c.reader, c.type, "cat '" + out + "'", dir_);
            EXPECT_EQ(decoded.size(), whole_frames) << f.prefix << " read by " << c.reader;
            const std::vector<uint8_t> first = SlowWaveWriter::block();
            ASSERT_GE(decoded.size(), first.size());
            EXPECT_TRUE(std::equal(first.begin(), first.end(), decoded.begin())) << f.prefix << " read by " << c.reader;
        }
    }
}

// Streams of other rates and channel counts are converted to the file's format, so the
// file reads back as one stream as long as all of them.
TEST_F(OutputFilesTest, StreamsOfDifferentFormatsAddUpInOneFile) {
    write_file(path("mono48.wav"),
               WaveFileBuilder().format(with_rate(pcm_format(1), 48000)).data(ramp_pcm16(24000)).bytes());
    for (const ReaderCase &c : reader_cases) {
        const std::string out = path("two.out");
        const PlayerResult result =
            run_checked(run_in_dir({std::string("-output=") + c.prefix + out, "in.wav", "mono48.wav", "in.wav"}));
        ASSERT_EQ(result.exit_code, 0);
        const std::vector<uint8_t> decoded = decoded_by(c.reader, c.type, "cat '" + out + "'", dir_);
        // 0.25 s + 0.5 s + 0.25 s at 22050 Hz stereo.
        EXPECT_NEAR(static_cast<double>(decoded.size()) / 4, 22050.0, 2.0) << c.prefix << " read by " << c.reader;
        EXPECT_TRUE(std::equal(pcm_.begin(), pcm_.end(), decoded.begin())) << "the first stream is unchanged";
    }
}

// The same file as a stream, by any path, is refused before the output is opened: the
// stream stays as it was and the run ends with exit code 1.
TEST_F(PlayerTest, RefusesAnOutputThatIsOneOfTheStreams) {
    fs::create_symlink("in.wav", path("link.wav"));
    fs::create_hard_link(path("in.wav"), path("hard.wav"));
    fs::create_directory(path("sub"));
    const std::vector<uint8_t> original = read_file(path("in.wav"));
    struct Case {
        const char *label;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"same path", {"-output=wav:in.wav", "in.wav"}},
        {"./", {"-output=wav:./in.wav", "in.wav"}},
        {"absolute path", {"-output=raw:" + path("in.wav"), "in.wav"}},
        {"plain name", {"-output=in.wav", "other.wav", "in.wav"}},
        {"through a directory", {"-output=aiff:sub/../in.wav", "in.wav"}},
        {"symbolic link as output", {"-output=sun:link.wav", "in.wav"}},
        {"symbolic link as stream", {"-output=wav:in.wav", "link.wav"}},
        {"hard link", {"-output=wav:hard.wav", "in.wav"}},
        {"later stream", {"-output=wav:in.wav", "missing.wav", "./in.wav"}},
    };
    for (const Case &c : cases) {
        const PlayerResult result = run_checked(run_in_dir(c.arguments));
        EXPECT_EQ(result.exit_code, 1) << c.label;
        EXPECT_EQ(read_file(path("in.wav")), original) << c.label;
    }
    // Standard output that is the file a stream names.
    const int fd = ::open(path("in.wav").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    PlayerRun run = run_in_dir({"-output=-", "in.wav"});
    run.standard_output = fd;
    EXPECT_EQ(run_checked(run).exit_code, 1) << "standard output";
    ::close(fd);
    EXPECT_EQ(read_file(path("in.wav")), original) << "standard output";

    // A different file is written as usual.
    EXPECT_EQ(run_checked(run_in_dir({"-output=wav:copy.wav", "in.wav"})).exit_code, 0);
}

// A filesystem that fills up leaves a file whose header claims no more samples than it
// holds, in whole frames.
TEST_F(PlayerTest, FullFilesystemLeavesAHeaderNoLargerThanTheData) {
    const std::string mount_point = path("small");
    fs::create_directory(mount_point);
    if (mount("sotto-test", mount_point.c_str(), "tmpfs", 0, "size=100k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    std::vector<int16_t> long_input(44100 * 2 * 2);
    write_file(path("long.wav"), WaveFileBuilder().format(pcm_format()).data(pcm16_bytes(long_input)).bytes());
    struct Case {
        const char *prefix;
        std::size_t header;
    };
    for (const Case c : {Case{"wav:", 44}, Case{"aiff:", 54}, Case{"sun:", 28}}) {
        const std::string out = mount_point + "/out";
        fs::remove(out);
        const PlayerResult result = run_checked(run_in_dir({std::string("-output=") + c.prefix + out, "long.wav"}));
        EXPECT_EQ(result.exit_code, 1) << c.prefix;
        const std::vector<uint8_t> file = read_file(out);
        ASSERT_GT(file.size(), c.header) << c.prefix;
        const std::size_t held = file.size() - c.header;
        uint64_t declared = 0;
        if (std::string(c.prefix) == "wav:") {
            const RiffLayout layout = read_riff_layout(file);
            declared = layout.chunk("data")->size;
            EXPECT_EQ(layout.form_size, declared + 36);
        } else if (std::string(c.prefix) == "aiff:") {
            declared = be32_at(file, 42) - 8;
            EXPECT_EQ(be32_at(file, 22), declared / 4) << "sample frames";
            EXPECT_EQ(be32_at(file, 4), declared + 46);
        } else {
            declared = be32_at(file, 8);
        }
        EXPECT_LE(declared, held) << c.prefix;
        EXPECT_GT(declared + 4, held) << c.prefix << ": every whole frame on the disk is counted";
        EXPECT_EQ(declared % 4, 0u) << c.prefix;
    }
    umount(mount_point.c_str());
}

} // namespace
} // namespace sotto::testing
