// The sotto executable: options and exit codes, the marker file, silence on the
// terminal, conversions to files and standard output, failed writes and signals.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <random>
#include <filesystem>
#include <thread>

#include "player_fixture.h"
#include "player_process.h"
#include "tests/mpeg/layer1_streams.h"
#include "tests/support/pipe_writer.h"
#include "tests/support/riff_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {
namespace {

namespace fs = std::filesystem;

// With plays at 0, out.raw must exist and be empty, which is a different result from -1.
struct CommandCase {
    std::vector<std::string> arguments;
    int exit_code;
    int plays; // times in.wav appears in out.raw; -1: out.raw must not exist
};

TEST_F(PlayerTest, CommandLineRows) {
    const std::string out = "-output=raw:out.raw";
    // The rows fix how the command line is read. Help wins over an unknown option after it, and a
    // wrong value is refused whether it stands before or after the output option. Of two ports or
    // outputs the later one counts. Once a stream name has come, "-mono" is no longer an option;
    // like missing.wav it adds nothing to the output and leaves the exit code at 0. The row with
    // no stream reads /dev/null and so gives an empty file.
    const std::vector<CommandCase> cases = {
        {{"-h"}, 0, -1},
        {{"-help"}, 0, -1},
        {{out, "-h", "in.wav"}, 0, -1},
        {{"-h", "-bogus"}, 0, -1},
        {{"-bogus"}, 1, -1},
        {{"-"}, 1, -1},
        {{"-output="}, 1, -1},
        {{"-port=bogus", out, "in.wav"}, 1, -1},
        {{out, "-port=bogus", "in.wav"}, 1, -1},
        {{"-volume=101", out, "in.wav"}, 1, -1},
        {{"-volume=-1", out, "in.wav"}, 1, -1},
        {{"-mono=LEFT", out, "in.wav"}, 1, -1},
        {{"-mono", "-bogus", out, "in.wav"}, 1, -1},
        {{"-output=raw:no-such-dir/out.raw", "in.wav"}, 1, -1},
        {{out, "in.wav"}, 0, 1},
        {{"-mono", out, "in.wav"}, 0, 1},
        {{"-mono=left", out, "in.wav"}, 0, 1},
        {{"-mono=right", out, "in.wav"}, 0, 1},
        {{"-mono=mix", out, "in.wav"}, 0, 1},
        {{"-volume=0x20", out, "in.wav"}, 0, 1},
        {{"-volume=010", out, "in.wav"}, 0, 1},
        {{"-volume=", out, "in.wav"}, 0, 1},
        {{"-volume=100", out, "in.wav"}, 0, 1},
        {{"-port=line", "-port=headphone", out, "in.wav"}, 0, 1},
        {{"-port=speaker", out, "in.wav"}, 0, 1},
        {{"-output=raw:elsewhere.raw", out, "in.wav"}, 0, 1},
        {{out, "in.wav", "-mono"}, 0, 1},
        {{out, "missing.wav", "in.wav"}, 0, 1},
        {{out, "in.wav", "in.wav"}, 0, 2},
        {{out, "not-audio.txt"}, 0, 0},
        {{out}, 0, 0},
    };
    write_file(path("not-audio.txt"), {'h', 'i'});
    for (const CommandCase &c : cases) {
        std::string label;
        for (const std::string &a : c.arguments) label += "[" + a + "]";
        // An out.raw left by the row before would fail the rows that expect none, and could hide a
        // run that wrote nothing.
        fs::remove(path("out.raw"));
        const PlayerResult result = run_checked(run_in_dir(c.arguments));
        EXPECT_EQ(result.exit_code, c.exit_code) << label;
        // This holds for the help rows too: they succeed without printing.
        EXPECT_TRUE(result.standard_output.empty()) << label;
        if (c.plays < 0) {
            EXPECT_FALSE(fs::exists(path("out.raw"))) << label;
            continue;
        }
        std::vector<uint8_t> expected;
        // The expected bytes are the samples of in.wav unchanged, in the volume, port and mono
        // rows as well, so those options must not alter what goes to a file.
        for (int i = 0; i < c.plays; ++i) expected.insert(expected.end(), pcm_.begin(), pcm_.end());
        EXPECT_EQ(read_file(path("out.raw")), expected) << label;
    }
}

TEST_F(PlayerTest, RunsWithoutAMarker) {
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"-output=raw:out.raw", "in.wav"}, {"-bogus"}, {"-h"}}) {
        // The exit codes are left to the table above; what counts here is that run_checked finds
        // no timeout, no error text and no marker.
        run_checked(run_in_dir(arguments), false);
    }
}

// Without a stream name the player reads standard input, and so it does for "-" once a
// stream name has ended the options. Standard input has no name ending in ".wav", so it
// is decoded as MPEG audio.
TEST_F(PlayerTest, ReadsStandardInputWithoutAStreamNameAndForADash) {
    const std::vector<uint8_t> mpeg = mpeg_test::random_layer1_stream(6, {});
    write_file(path("in.mp1"), mpeg);
    // Decoding the same stream by name gives the reference that both cases below are compared
    // with.
    ASSERT_EQ(run_checked(run_in_dir({"-output=raw:by-name.raw", "in.mp1"})).exit_code, 0);
    const std::vector<uint8_t> decoded = read_file(path("by-name.raw"));
    // Six frames of 384 samples, two channels and two bytes a sample make 9216 bytes.
    ASSERT_EQ(decoded.size(), 6u * 384 * 2 * 2);
    // In the second case the samples of both streams must follow each other directly, with nothing
    // between them.
    std::vector<uint8_t> wave_then_input = pcm_;
    wave_then_input.insert(wave_then_input.end(), decoded.begin(), decoded.end());

    struct Case {
        const char *label;
        std::vector<std::string> arguments;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"no stream name", {"-output=raw:out.raw"}, decoded},
        {"a dash after a stream name", {"-output=raw:out.raw", "in.wav", "-"}, wave_then_input},
    };
    for (const Case &c : cases) {
        fs::remove(path("out.raw"));
        PlayerRun run = run_in_dir(c.arguments);
        run.standard_input = mpeg;
        const PlayerResult result = run_checked(run);
        EXPECT_EQ(result.exit_code, 0) << c.label;
        EXPECT_TRUE(result.standard_output.empty()) << c.label;
        EXPECT_EQ(read_file(path("out.raw")), c.expected) << c.label;
    }
}

// A marker that appears while the player runs is removed at its end as well.
TEST_F(PlayerTest, RemovesAMarkerCreatedDuringTheRun) {
    PlayerRun run = run_in_dir({"-output=raw:out.raw"});
    run.standard_input = mpeg_test::random_layer1_stream(2, {});
    PlayerProcess player(run); // waits for its standard input, fed by finish()
    // The pause gives the player time to get past its start, so that the marker appears after any
    // removal done there. The player cannot end in the meantime, because its input stays open and
    // empty until finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    create_marker();
    const PlayerResult result = player.finish();
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(fs::exists(marker())) << "marker left behind";
    EXPECT_EQ(read_file(path("out.raw")).size(), 2u * 384 * 2 * 2);
}

TEST_F(PlayerTest, SubstitutesNamesBeforeUsingThem) {
    fs::copy_file(path("in.wav"), path("a b.wav"));
    // The byte 0xBF stands where the real names have a space, in the output option as well as in
    // the stream name. The second literal is split because a hexadecimal escape takes in each hex
    // digit that follows, and the "b" of "b.wav" is one.
    const PlayerResult result = run_checked(run_in_dir({"-output=raw:o\xBFut.raw", "a\xBF"
                                                                                   "b.wav"}));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(path("o ut.raw")), pcm_);
}

TEST_F(PlayerTest, ConvertsEverySampleFormatToRawPcm) {
    struct Case {
        const char *label;
        std::vector<uint8_t> file;
        std::vector<int16_t> expected;
    };
    // Three bytes make a chunk of odd length, which RIFF pads to an even one. A reader that
    // forgets the pad byte loses its place in the chunks that follow.
    const std::vector<uint8_t> odd_note(3, 'n');
    // Wider samples keep their upper 16 bits: the 24-bit bytes 00 34 12 give 0x1234, and 00 00 80
    // give -32768. 8-bit samples are unsigned around 128, so 0xFF gives (255 - 128) * 256 = 32512.
    // The float bytes are 0x3F000000, which is 0.5 and becomes 16384. The 32-bit file also
    // declares a data size of 0xFFFFFFFF, so its samples must be read up to the end of the file.
    const Case cases[] = {
        {"8-bit",
         WaveFileBuilder().format(pcm_format(1, 8)).data({0x00, 0x80, 0xFF}).chunk("LIST", odd_note).bytes(),
         {-32768, 0, 32512}},
        {"24-bit",
         WaveFileBuilder().chunk("note", odd_note).format(pcm_format(1, 24)).data({0, 0x34, 0x12, 0, 0, 0x80}).bytes(),
         {0x1234, -32768}},
        {"32-bit", WaveFileBuilder().format(pcm_format(1, 32)).data({0, 0, 0x34, 0x12}, 0xFFFFFFFFu).bytes(), {0x1234}},
        {"float",
         WaveFileBuilder().format(tagged_format(wave_format_float, 1, 32)).data({0, 0, 0, 0x3F}).bytes(),
         {16384}},
        {"extensible 16-bit",
         WaveFileBuilder().format(extensible_format(1, 2, 16)).data(pcm16_bytes({5, -5})).bytes(),
         {5, -5}},
    };
    for (const Case &c : cases) {
        write_file(path("fmt.wav"), c.file);
        const PlayerResult result = run_checked(run_in_dir({"-output=raw:fmt.raw", "fmt.wav"}));
        EXPECT_EQ(result.exit_code, 0) << c.label;
        EXPECT_EQ(read_file(path("fmt.raw")), pcm16_bytes(c.expected)) << c.label;
    }
}

// On a pipe the header cannot be patched, so it declares an unknown length, which
// readers take as "to the end".
TEST_F(PlayerTest, WritesToStandardOutput) {
    // A bare "-" as the output gives raw samples with no header; the "wav:" prefix below adds one.
    const PlayerResult raw = run_checked(run_in_dir({"-output=-", "in.wav"}));
    EXPECT_EQ(raw.exit_code, 0);
    EXPECT_EQ(raw.standard_output, pcm_);

    const PlayerResult wav = run_checked(run_in_dir({"-output=wav:-", "in.wav"}));
    EXPECT_EQ(wav.exit_code, 0);
    // The header is 44 bytes: 12 for the RIFF form, 24 for the format chunk and 8 for the head of
    // the data chunk. That puts the form size at offset 4, the sample rate at 24 and the data size
    // at 40.
    ASSERT_EQ(wav.standard_output.size(), 44 + pcm_.size());
    EXPECT_EQ(le32_at(wav.standard_output, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le32_at(wav.standard_output, 40), 0xFFFFFFFFu);
    EXPECT_EQ(le32_at(wav.standard_output, 24), 22050u);
}

// Standard output redirected to a file: the header is patched where it was written,
// and a file opened for appending keeps the unknown-length header of a pipe.
TEST_F(PlayerTest, WavOnRedirectedStandardOutput) {
    struct Case {
        const char *label;
        int flags;
        std::vector<uint8_t> before;
        bool patched;
    };
    const std::vector<uint8_t> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    // With earlier output in the file the header starts at offset 7, so a patch aimed at fixed
    // offsets from the start of the file would damage those bytes. Under O_APPEND each write goes
    // to the end whatever the position, so sizes cannot be put back into the header.
    const Case cases[] = {
        {"fresh file", O_WRONLY | O_CREAT | O_TRUNC, {}, true},
        {"after earlier output", O_WRONLY, earlier, true},
        {"appending", O_WRONLY | O_APPEND, earlier, false},
    };
    for (const Case &c : cases) {
        const std::string file = path("stdout.wav");
        write_file(file, c.before);
        const int fd = ::open(file.c_str(), c.flags, 0600);
        ASSERT_GE(fd, 0);
        // The child's standard output shares this descriptor's file position, so moving it here
        // decides where the player starts writing. Without it the second case would overwrite the
        // earlier bytes.
        lseek(fd, 0, SEEK_END);
        PlayerRun run = run_in_dir({"-output=wav:-", "in.wav"});
        run.standard_output = fd;
        const PlayerResult result = run_checked(run);
        ::close(fd);
        EXPECT_EQ(result.exit_code, 0) << c.label;
        const std::vector<uint8_t> bytes = read_file(file);
        ASSERT_GT(bytes.size(), c.before.size()) << c.label;
        // The bytes that were there before must be unchanged.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(c.before.size())), c.before)
            << c.label;
        // What follows them is checked as a WAVE file of its own, with offsets counted from its
        // own first byte.
        const std::vector<uint8_t> wav(bytes.begin() + static_cast<long>(c.before.size()), bytes.end());
        const RiffLayout layout = read_riff_layout(wav);
        ASSERT_TRUE(layout.chunk("data")) << c.label;
        const std::size_t data = layout.chunk("data")->body;
        EXPECT_EQ(wav.size(), data + pcm_.size()) << c.label;
        EXPECT_EQ(layout.chunk("data")->size, c.patched ? pcm_.size() : 0xFFFFFFFFu) << c.label;
        // The form size leaves out the 8 bytes of the RIFF tag and of the size field itself.
        EXPECT_EQ(layout.form_size, c.patched ? wav.size() - 8 : 0xFFFFFFFFu) << c.label;
        EXPECT_EQ(std::vector<uint8_t>(wav.begin() + static_cast<long>(data), wav.end()), pcm_) << c.label;
    }
}

TEST_F(PlayerTest, WavFileHeaderHoldsTheFinalSizes) {
    const PlayerResult result = run_checked(run_in_dir({"-output=wav:out.wav", "in.wav"}));
    EXPECT_EQ(result.exit_code, 0);
    const std::vector<uint8_t> file = read_file(path("out.wav"));
    const RiffLayout layout = read_riff_layout(file);
    ASSERT_TRUE(layout.chunk("data"));
    // The samples run to the very end of the file, with no chunk after them.
    EXPECT_EQ(file.size(), layout.chunk("data")->body + pcm_.size());
    EXPECT_EQ(layout.form_size, file.size() - 8);
    EXPECT_EQ(layout.chunk("data")->size, pcm_.size());
    // In the body of a format chunk the channel count is at offset 2 and the sample rate at offset
    // 4.
    EXPECT_EQ(le32_at(file, layout.chunk("fmt ")->body + 4), 22050u);
    EXPECT_EQ(le16_at(file, layout.chunk("fmt ")->body + 2), 2u);
}

TEST_F(PlayerTest, FailedWritesEndWithExitCodeOne) {
    // Sixteen samples are so little output that a writer with a buffer may not meet the error
    // until it flushes at the end.
    write_file(path("tiny.wav"), WaveFileBuilder().format(pcm_format()).data(ramp_pcm16(16)).bytes());
    struct Case {
        const char *label;
        std::vector<std::string> arguments;
    };
    // /dev/full can be opened like any file, but writes to it fail with ENOSPC. The player must
    // therefore notice the failed write itself and report it in its exit code.
    const Case cases[] = {
        {"full disk", {"-output=raw:/dev/full", "in.wav"}},
        {"full disk at the final flush", {"-output=raw:/dev/full", "tiny.wav"}},
        {"full disk under a WAV header", {"-output=wav:/dev/full", "tiny.wav", "in.wav"}},
    };
    for (const Case &c : cases) {
        const PlayerResult result = run_checked(run_in_dir(c.arguments));
        EXPECT_EQ(result.exit_code, 1) << c.label;
        EXPECT_EQ(result.signal, 0) << c.label;
    }
}

TEST_F(PlayerTest, ClosedPipeIsAFailedWriteNotADeath) {
    // The reading end is gone before the child exists, so its first write already meets a broken
    // pipe. The child starts with the default action for SIGPIPE, under which that write would
    // kill it; signal 0 with exit code 1 shows that the player turns it into an ordinary write
    // error.
    PlayerRun run = run_in_dir({"-output=-", "in.wav"});
    run.close_output_pipe = true;
    const PlayerResult result = run_checked(run);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, 1);
}

struct SignalCase {
    const char *label;
    int signal;
    bool input_stalls; // the writer stops sending before the signal
};

// googletest finds this function by argument-dependent lookup and prints the label in place of the
// raw bytes of the struct.
void PrintTo(const SignalCase &c, std::ostream *out) { *out << c.label; }

class PlayerSignalTest : public PlayerTest, public ::testing::WithParamInterface<SignalCase> {};

// A slow writer feeds a named pipe; the signal arrives mid-conversion.
TEST_P(PlayerSignalTest, StopsCleanlyAndEndsByTheSignal) {
    const SignalCase &c = GetParam();
    // In the stalled cases the writer keeps the pipe open but sends nothing more after 64 KiB, so
    // the signal finds the player waiting for input. In the others, data keeps coming.
    SlowWaveWriter writer(path("slow.wav"), c.input_stalls ? std::optional<std::size_t>(64 * 1024) : std::nullopt);
    create_marker();
    PlayerProcess player(run_in_dir({"-output=wav:out.wav", "slow.wav"}));
    writer.wait_for(64 * 1024);
    // The writer counts bytes as sent once they are in the pipe, so the player gets a little
    // longer to read and convert them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(player.pid(), c.signal);
    const PlayerResult result = player.finish(std::chrono::seconds(10));
    // By now the reader is gone, so a write still going on fails instead of blocking. That is an
    // error and not a death because the PlayerProcess constructor has set this process to ignore
    // SIGPIPE.
    writer.stop();

    EXPECT_FALSE(result.timed_out);
    // The process must die of the signal itself; an exit code, even one derived from the signal,
    // would leave this field at 0.
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_FALSE(fs::exists(marker()));
    const std::vector<uint8_t> file = read_file(path("out.wav"));
    const RiffLayout layout = read_riff_layout(file);
    ASSERT_TRUE(layout.chunk("data"));
    const std::size_t data = layout.chunk("data")->body;
    ASSERT_GT(file.size(), data);
    EXPECT_EQ(layout.form_size, file.size() - 8) << "patched header";
    EXPECT_EQ(layout.chunk("data")->size, file.size() - data);
    // A stereo frame of 16-bit samples is 4 bytes, so the output must stop on a whole frame.
    EXPECT_EQ((file.size() - data) % 4, 0u);
    // The output begins with the first block the writer sent, which shows that the signal came
    // after conversion had begun.
    const std::vector<uint8_t> expected_start = SlowWaveWriter::block();
    EXPECT_TRUE(std::equal(expected_start.begin(), expected_start.end(), file.begin() + static_cast<long>(data)));
}

// A signal in the first moments of a run, however early, takes the orderly path: the
// marker goes and the process ends by that signal. Sent as soon as the player catches
// signals, after a random delay of up to 3 ms, and also while the caller keeps the
// signals blocked across the start, so that they are pending before the player's first
// instruction. The stream is a pipe nobody writes to, so every run is still going when
// the signal comes.
TEST_F(PlayerTest, SignalsInTheFirstMillisecondsNeverLeaveTheMarker) {
    const int stop_signals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                                SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
    ASSERT_EQ(mkfifo(path("silent.wav").c_str(), 0600), 0);
    unsigned seed = 12345;
    // The signal repeats every 11 rounds and the blocked start every 3. The two have no common
    // factor, so within 33 rounds each signal is tried both ways, and 120 rounds go through that
    // more than three times.
    for (int round = 0; round < 120; ++round) {
        const int signal_number = stop_signals[round % std::size(stop_signals)];
        const bool blocked_at_start = round % 3 == 0;
        PlayerRun run = run_in_dir({"-output=wav:out.wav", "silent.wav"});
        // The mask survives the start of the player, so the signal stays pending until the player
        // unblocks it.
        if (blocked_at_start) run.blocked_signals = {signal_number};
        create_marker();
        PlayerProcess player(run);
        if (!blocked_at_start) {
            // Before its handler is in place the signal would end the player by default action,
            // with no chance to remove the marker. The test therefore waits for the handler here.
            ASSERT_TRUE(player.wait_until_catching(signal_number, std::chrono::milliseconds(2000)));
            // A small linear congruential generator gives the same delays in each run of the test.
            // The unsigned product wraps around by definition, and the remainder gives 0 to 2999
            // microseconds.
            seed = seed * 1103515245 + 12345;
            std::this_thread::sleep_for(std::chrono::microseconds(seed % 3000));
        }
        kill(player.pid(), signal_number);
        const PlayerResult result = player.finish(std::chrono::seconds(10));
        // A timeout or a marker left behind ends the test at once. The destructor of PlayerProcess
        // closes what is still open on that way out.
        ASSERT_FALSE(result.timed_out) << strsignal(signal_number);
        ASSERT_FALSE(fs::exists(marker())) << "marker left after " << strsignal(signal_number) << " in round " << round;
        EXPECT_EQ(result.signal, signal_number) << "round " << round;
    }
}

// A consumer that stops reading does not keep the player from stopping: after the signal
// the output gives up on the pipe and the process ends by the signal, marker gone.
TEST_F(PlayerTest, StopSignalEndsAWriteToAStalledPipe) {
    // 176400 samples are two seconds of stereo and 352800 bytes, far more than the 64 KiB a Linux
    // pipe holds by default, so the player cannot finish while nobody reads.
    std::vector<int16_t> long_input(44100 * 2 * 2);
    write_file(path("long.wav"), WaveFileBuilder().format(pcm_format()).data(pcm16_bytes(long_input)).bytes());
    int stalled[2];
    ASSERT_EQ(pipe(stalled), 0);
    create_marker();
    PlayerRun run = run_in_dir({"-output=wav:-", "long.wav"});
    // The reading end, stalled[0], stays open here until the player has ended. If it were closed
    // sooner, the write would fail as a broken pipe and the signal would not be what stops it.
    run.standard_output = stalled[1];
    PlayerProcess player(run);
    ::close(stalled[1]);
    // Long enough for the player to fill the pipe and get stuck in a write.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The clock is read before the signal is sent, so the measured time covers the whole stop, up
    // to the return of finish. The 5 seconds given to finish are just a backstop; the limit being
    // tested is one second.
    const auto signalled = std::chrono::steady_clock::now();
    kill(player.pid(), SIGTERM);
    const PlayerResult result = player.finish(std::chrono::seconds(5));
    const auto took = std::chrono::steady_clock::now() - signalled;
    ::close(stalled[0]);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(marker()));
}

// Writes `start` and then random bytes into a named pipe until the reader goes away.
class EndlessJunkWriter {
public:
    // The pipe is made before the thread starts, so its name exists when the constructor returns.
    // Opening it is left to the thread, as opening a named pipe for writing can wait for a reader.
    EndlessJunkWriter(const std::string &fifo, std::vector<uint8_t> start) {
        if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make the pipe " << fifo;
        thread_ = std::thread([this, fifo, start = std::move(start)] {
            const int fd = open_pipe_for_writing(fifo);
            if (fd < 0) return;
            std::mt19937 random(7);
            std::vector<uint8_t> block = start;
            // The first pass writes `start`, and later ones write 64 KiB of fresh random bytes
            // each. The loop ends when a write fails because the reader has gone. This needs
            // SIGPIPE to be ignored, which the PlayerProcess constructor sees to before a player
            // can open the pipe.
            while (!stop_ && ::write(fd, block.data(), block.size()) > 0) {
                block.resize(65536);
                for (uint8_t &b : block) b = static_cast<uint8_t>(random());
            }
            ::close(fd);
        });
    }
    // The flag is looked at between writes, so a thread held up in a full pipe gets out when the
    // reader closes it. The player should therefore have ended before this object goes.
    ~EndlessJunkWriter() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Input that never becomes audio, without end: the player searches it for frames in
// bounded steps, so a stop signal ends it within a second, by the signal, marker gone.
TEST_F(PlayerTest, StopSignalEndsEndlessJunkWithinASecond) {
    // The link gives an endless run of zeros a name ending in ".mp3".
    fs::create_symlink("/dev/zero", path("zeros.mp3"));
    // Six good frames come first, so in this stream the search for frames starts after real audio,
    // while the zeros never hold a frame at all.
    EndlessJunkWriter junk(path("junk.mp3"), mpeg_test::random_layer1_stream(6, {}));
    for (const char *stream : {"zeros.mp3", "junk.mp3"}) {
        create_marker();
        PlayerProcess player(run_in_dir({"-output=raw:out.raw", stream}));
        // By this time the player should be well into the stream, so that the signal interrupts
        // the search and not the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto signalled = std::chrono::steady_clock::now();
        kill(player.pid(), SIGTERM);
        const PlayerResult result = player.finish(std::chrono::seconds(5));
        const auto took = std::chrono::steady_clock::now() - signalled;
        EXPECT_FALSE(result.timed_out) << stream;
        EXPECT_EQ(result.signal, SIGTERM) << stream;
        EXPECT_LT(took, std::chrono::seconds(1)) << stream;
        EXPECT_FALSE(fs::exists(marker())) << stream;
    }
}

// The labels become parts of the test names, which googletest limits to letters, digits and
// underscores and requires to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Signals, PlayerSignalTest,
                         ::testing::Values(SignalCase{"term", SIGTERM, false}, SignalCase{"int", SIGINT, false},
                                           SignalCase{"hup", SIGHUP, false}, SignalCase{"usr1", SIGUSR1, false},
                                           SignalCase{"alrm", SIGALRM, false}, SignalCase{"xfsz", SIGXFSZ, false},
                                           SignalCase{"term_while_waiting", SIGTERM, true},
                                           SignalCase{"hup_while_waiting", SIGHUP, true}),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
} // namespace sotto::testing
