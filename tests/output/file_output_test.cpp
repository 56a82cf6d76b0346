// The file output module through its descriptor.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sotto/builtin.h"
#include "sotto/engine.h"
#include "tests/support/device_answers.h"
#include "tests/support/riff_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {
namespace {

// One call of the engine's error callback. The strings are copied, so a test can still read them
// after the callback has returned.
struct Report {
    int32_t source;
    std::string category;
    std::string message;
};

// Drives the module through the function pointers of its descriptor, holding at most one instance
// at a time. Calls go in the order create, open, write, close, and deletion comes last, in
// release().
class FileOutputTest : public ::testing::Test {
protected:
    FileOutputTest() {
        file_output_register(&module_);
        // A number other than zero, so the tests can tell that it is passed on: it must come back
        // as info.index and as the source of a report.
        entry_.number = 3;
        engine_.user_data = &reports_;
        // The lambda captures nothing and so converts to a plain function pointer; the vector to
        // fill reaches it through user_data instead.
        engine_.error_callback = [](void *user, int32_t source, int32_t, const char *category, const char *message) {
            static_cast<std::vector<Report> *>(user)->push_back({source, category, message});
        };
    }
    // Runs before the members are destroyed, so an output left open by a failed assertion is
    // deleted while dir_, engine_ and reports_ still exist.
    ~FileOutputTest() override { release(); }

    // Clearing the pointer makes a second call harmless, which matters because both open() and the
    // destructor call this.
    void release() {
        if (instance_ != nullptr) module_.delete_instance(instance_);
        instance_ = nullptr;
    }

    // Overwrites instance_ without deleting what it held, so call release() first if an instance
    // exists, as open() does.
    int32_t create(const char *name) { return module_.new_instance(&instance_, name, &entry_, &engine_); }

    // Starts over with a new instance, so a test can loop over names. Creation must succeed here;
    // the status of the module's open is returned unchecked, because some tests expect it to fail.
    int32_t open(const std::string &name) {
        release();
        EXPECT_EQ(create(name.c_str()), STATUS_OK);
        return module_.open(instance_);
    }

    // Returns the module's own result, which the tests compare with the bytes handed in, not the
    // bytes stored: 6 bytes of mono written to a stereo file give 6 although 12 are stored. A
    // failed write gives 0.
    int32_t write(const std::vector<uint8_t> &pcm, uint32_t channels, uint32_t rate) {
        return module_.write(instance_, pcm.data(), static_cast<uint32_t>(pcm.size()), 2, channels, rate);
    }

    // Writes the PCM in blocks of at most 4096 bytes and closes the output.
    void write_all_and_close(const std::string &name, const std::vector<uint8_t> &pcm, uint32_t channels,
                             uint32_t rate) {
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // to read the file.
        ASSERT_EQ(open(name), STATUS_OK);
        for (std::size_t at = 0; at < pcm.size(); at += 4096) {
            // The last block is cut to what remains: 12000 bytes go out as 4096, 4096 and 3808. As
            // 4096 is a multiple of 4, the blocks never split a 16-bit mono or stereo frame.
            const std::vector<uint8_t> block(pcm.begin() + static_cast<long>(at),
                                             pcm.begin() + static_cast<long>(std::min(pcm.size(), at + 4096)));
            ASSERT_EQ(write(block, channels, rate), static_cast<int32_t>(block.size()));
        }
        ASSERT_EQ(module_.close(instance_), STATUS_OK);
    }

    OutputModule module_{};
    ModuleEntry entry_{};
    Engine engine_{};
    std::vector<Report> reports_;
    // Null when there is nothing to delete. Closing leaves it set, since a closed instance must
    // still be deleted.
    void *instance_ = nullptr;
    TempDir dir_;
};

TEST_F(FileOutputTest, QueryAnswers) {
    ModuleInfo info{};
    EXPECT_EQ(module_.query(&info, QUERY_IDENTITY | QUERY_DEVICE_COUNT), STATUS_OK);
    EXPECT_STREQ(info.name, "Output To File");
    EXPECT_STREQ(info.text, "Version 1.2");
    EXPECT_EQ(info.index, 3);
    expect_device_answers(module_.query, {{"*, or raw:*", "file name (raw PCM format)", 1},
                                          {"wav:*", "file name (WAV format)", 1},
                                          {"-", "standard output", 0}});
    // The identity query left the entry's number in index, so the structure is cleared before
    // index is used to choose a device. The devices are 0 to 2, which makes 3 the first one out of
    // range.
    info = {};
    info.index = 3;
    EXPECT_EQ(module_.query(&info, QUERY_DEVICE), STATUS_BAD_PARAMETER);
}

TEST_F(FileOutputTest, RefusesAMissingOrEmptyName) {
    // The cast gives both list elements the same type; a bare nullptr next to a string literal
    // would not let the loop's list type be deduced.
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
        reports_.clear();
        EXPECT_EQ(create(name), STATUS_BAD_PARAMETER);
        // A refused creation must leave the pointer null, or the fixture's destructor would try to
        // delete an instance that was never made.
        EXPECT_EQ(instance_, nullptr);
        ASSERT_EQ(reports_.size(), 1u);
        EXPECT_EQ(reports_[0].source, 3);
        EXPECT_EQ(reports_[0].category, "internal error");
        EXPECT_EQ(reports_[0].message, "null params or null/empty output name");
    }
}

// The 44-byte header at fixed offsets, as a reader that does not walk chunks takes it:
// data size at byte 40, samples from byte 44; its sizes are patched at close.
TEST_F(FileOutputTest, WavOfOneThousandBytesAtTwentyTwoKilohertzMono) {
    // 500 samples of 16 bits are 1000 bytes, which the sizes below follow from.
    const std::vector<uint8_t> pcm = ramp_pcm16(500);
    write_all_and_close("wav:" + dir_.file("out.wav"), pcm, 1, 22050);
    const std::vector<uint8_t> file = read_file(dir_.file("out.wav"));
    ASSERT_EQ(file.size(), 1044u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header: 1044 - 8 = 1036.
    EXPECT_EQ(le32_at(file, 4), 1036u);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    // The length of the fmt body, which starts at byte 20 and so puts the data chunk at 20 + 16 =
    // 36.
    EXPECT_EQ(le32_at(file, 16), 16u);
    EXPECT_EQ(le16_at(file, 20), 1u);
    EXPECT_EQ(le16_at(file, 22), 1u);
    EXPECT_EQ(le32_at(file, 24), 22050u);
    // Bytes per second: 22050 frames of one 2-byte sample. It equals a common sample rate only by
    // coincidence.
    EXPECT_EQ(le32_at(file, 28), 44100u);
    EXPECT_EQ(le16_at(file, 32), 2u);
    EXPECT_EQ(le16_at(file, 34), 16u);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(le32_at(file, 40), 1000u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()), pcm);
}

// With no write to take a format from, the header must still be complete and valid: 44100 Hz
// stereo with an empty data chunk.
TEST_F(FileOutputTest, WavWithoutWritesHoldsTheDefaultHeader) {
    ASSERT_EQ(open("wav:" + dir_.file("empty.wav")), STATUS_OK);
    ASSERT_EQ(module_.close(instance_), STATUS_OK);
    const std::vector<uint8_t> file = read_file(dir_.file("empty.wav"));
    ASSERT_EQ(file.size(), 44u);
    const RiffLayout layout = read_riff_layout(file);
    EXPECT_EQ(le16_at(file, layout.chunk("fmt ")->body + 2), 2u);
    EXPECT_EQ(le32_at(file, layout.chunk("fmt ")->body + 4), 44100u);
    EXPECT_EQ(layout.chunk("data")->size, 0u);
}

// Every file format keeps the format of the first write: later blocks with other
// channel counts are mixed to it (one channel to all, all to one) and blocks of other
// rates are resampled, so the file stays one stream whose length is the sum of its parts.
TEST_F(FileOutputTest, LaterFormatsAreConvertedToTheFirst) {
    struct Block {
        std::vector<int16_t> samples;
        uint32_t channels;
    };
    struct Case {
        const char *label;
        uint32_t file_channels;
        std::vector<Block> blocks;
        std::vector<int16_t> expected;
    };
    // Mixing to mono takes the mean of the pair: 10 and 20 give 15, while -3 and -4 give -3.5,
    // stored as -4, and 1 and 2 give 1.5, stored as 2. Six channels into stereo keep the first two
    // and drop the rest. The third case returns to stereo after a mono block, to show that the
    // conversion does not replace the file's format.
    const Case cases[] = {
        {"mono into stereo", 2, {{{1, 2, 3, 4}, 2}, {{7, -9}, 1}}, {1, 2, 3, 4, 7, 7, -9, -9}},
        {"stereo into mono", 1, {{{5}, 1}, {{10, 20, -3, -4, 1, 2}, 2}}, {5, 15, -4, 2}},
        {"back to the file's format", 2, {{{1, 2}, 2}, {{3}, 1}, {{4, 5}, 2}}, {1, 2, 3, 3, 4, 5}},
        {"six channels into stereo", 2, {{{1, 2, 3, 4, 5, 6}, 6}}, {1, 2}},
    };
    for (const Case &c : cases) {
        // The cases share one file name, so opening must also discard the old contents: the second
        // case leaves 8 data bytes where the first left 16.
        ASSERT_EQ(open("wav:" + dir_.file("mixed.wav")), STATUS_OK);
        // Needed by the six-channel case, whose first block would otherwise set the file to six
        // channels. An empty write fixes the format without adding samples, and its 0 means no
        // bytes taken rather than a failure.
        if (c.blocks.front().channels != c.file_channels) {
            ASSERT_EQ(write(pcm16_bytes({}), c.file_channels, 48000), 0) << "sets the file's format";
        }
        for (const Block &block : c.blocks) {
            const std::vector<uint8_t> bytes = pcm16_bytes(block.samples);
            // The count is of source bytes: the six-channel block reports 12 although 4 bytes
            // reach the file.
            ASSERT_EQ(write(bytes, block.channels, 48000), static_cast<int32_t>(bytes.size())) << c.label;
        }
        ASSERT_EQ(module_.close(instance_), STATUS_OK);
        const std::vector<uint8_t> file = read_file(dir_.file("mixed.wav"));
        const RiffLayout layout = read_riff_layout(file);
        EXPECT_EQ(le16_at(file, layout.chunk("fmt ")->body + 2), c.file_channels) << c.label;
        EXPECT_EQ(layout.chunk("data")->size, c.expected.size() * 2) << c.label;
        EXPECT_EQ(std::vector<uint8_t>(file.begin() + 44, file.end()), pcm16_bytes(c.expected)) << c.label;
    }
}

TEST_F(FileOutputTest, OtherRatesAreResampledToTheFilesRate) {
    // A quarter second at the file's 44100 Hz stereo, then a quarter second of a 22050 Hz
    // mono tone, then a quarter second at 48000 Hz stereo.
    auto tone = [](std::size_t frames, uint32_t channels) {
        std::vector<int16_t> samples;
        // A sawtooth that climbs from -10000 to 9600 and repeats every 50 frames, the same in all
        // channels.
        for (std::size_t i = 0; i < frames; ++i)
            for (uint32_t c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>((i % 50) * 400 - 10000));
        return pcm16_bytes(samples);
    };
    const std::string name = dir_.file("rates.wav");
    ASSERT_EQ(open("wav:" + name), STATUS_OK);
    struct Part {
        uint32_t rate;
        uint32_t channels;
    };
    for (const Part part : {Part{44100, 2}, Part{22050, 1}, Part{48000, 2}}) {
        const std::vector<uint8_t> pcm = tone(part.rate / 4, part.channels);
        // Small blocks make the resampler carry its fraction from one write to the next. 1024
        // frames at 48000 Hz are 940.8 at 44100 Hz; cutting each block down to whole frames would
        // lose about 9 frames over that part, more than the tolerance below.
        for (std::size_t at = 0; at < pcm.size(); at += 4096) {
            const std::vector<uint8_t> block(pcm.begin() + static_cast<long>(at),
                                             pcm.begin() + static_cast<long>(std::min(pcm.size(), at + 4096)));
            ASSERT_EQ(write(block, part.channels, part.rate), static_cast<int32_t>(block.size()));
        }
    }
    ASSERT_EQ(module_.close(instance_), STATUS_OK);
    EXPECT_TRUE(reports_.empty());
    const std::vector<uint8_t> file = read_file(name);
    const RiffLayout layout = read_riff_layout(file);
    EXPECT_EQ(le32_at(file, layout.chunk("fmt ")->body + 4), 44100u);
    const uint32_t frames = layout.chunk("data")->size / 4;
    // The parts come to 11025, 2 * 5512 = 11024 and 12000 * 44100 / 48000 = 11025 frames, 33074 in
    // all against 33075. The missing frame comes from 22050 / 4 being cut to 5512, and the
    // tolerance leaves room for one more.
    EXPECT_NEAR(frames, 3 * 44100 / 4, 2) << "three quarter seconds";
    EXPECT_EQ(file.size(), 44u + frames * 4);
}

// AIFF and Sun headers, like the WAV one, keep the format of the first write and are
// rewritten with the final sizes at close; their samples are stored big-endian.
TEST_F(FileOutputTest, AiffAndSunHeadersHoldTheFirstFormatAndTheFinalSizes) {
    const std::vector<uint8_t> first = pcm16_bytes({0, 1, 2, 3, 4, 5, 6, 7}); // 48000 Hz stereo
    const std::vector<uint8_t> second = pcm16_bytes({1, 0x102, -2});          // 48000 Hz mono, doubled
    // The 16 bytes of the first write, then each mono sample twice. 0x102 has two different bytes,
    // so it shows the order: 1, 2 here, where little-endian would give 2, 1.
    const std::vector<uint8_t> big_endian = {0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0,    5,    0,    6,
                                             0, 7, 0, 1, 0, 1, 1, 2, 1, 2, 0xFF, 0xFE, 0xFF, 0xFE};
    auto write_both = [&](const std::string &name) {
        ASSERT_EQ(open(name), STATUS_OK);
        ASSERT_EQ(write(first, 2, 48000), 16);
        ASSERT_EQ(write(second, 1, 48000), 6);
        ASSERT_EQ(module_.close(instance_), STATUS_OK);
    };

    write_both("aiff:" + dir_.file("out.aiff"));
    const std::vector<uint8_t> aiff = read_file(dir_.file("out.aiff"));
    // The header is 12 bytes of FORM, 26 of COMM and 16 of SSND up to the first sample; the
    // samples are 16 bytes of stereo and 6 bytes of mono doubled to 12.
    ASSERT_EQ(aiff.size(), 54u + 28u);
    EXPECT_EQ(be32_at(aiff, 4), aiff.size() - 8) << "FORM size";
    EXPECT_EQ(be16_at(aiff, 20), 2u) << "channels of the first write";
    EXPECT_EQ(be32_at(aiff, 22), 7u) << "sample frames: 28 bytes of stereo";
    // AIFF keeps the rate as an 80-bit float. 0x400E less the bias 16383 is an exponent of 15, and
    // the top 16 bits of the mantissa, 0xBB80, are 48000.
    EXPECT_EQ(std::vector<uint8_t>(aiff.begin() + 28, aiff.begin() + 38),
              (std::vector<uint8_t>{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}))
        << "48000 Hz";
    // The chunk also counts its offset and block size fields, 4 bytes each, ahead of the samples.
    EXPECT_EQ(be32_at(aiff, 42), 28u + 8u) << "SSND size";
    EXPECT_EQ(std::vector<uint8_t>(aiff.begin() + 54, aiff.end()), big_endian);

    write_both("sun:" + dir_.file("out.au"));
    const std::vector<uint8_t> sun = read_file(dir_.file("out.au"));
    // The header and the samples both happen to take 28 bytes; the size checked at byte 8 is that
    // of the samples.
    ASSERT_EQ(sun.size(), 28u + 28u);
    EXPECT_EQ(be32_at(sun, 8), 28u) << "data size patched at close";
    EXPECT_EQ(be32_at(sun, 16), 48000u);
    EXPECT_EQ(be32_at(sun, 20), 2u);
    EXPECT_EQ(std::vector<uint8_t>(sun.begin() + 28, sun.end()), big_endian);
}

TEST_F(FileOutputTest, RawNamesHoldOnlyThePcm) {
    const std::vector<uint8_t> pcm = ramp_pcm16(100);
    for (const char *name : {"out.pcm", "raw:out.pcm"}) {
        // The prefix has to stand before the whole path, so it is taken off the name and put in
        // front of the directory. Both names lead to the same file, and the second run must
        // replace it, not append.
        write_all_and_close(std::string(name).starts_with("raw:") ? "raw:" + dir_.file("out.pcm") : dir_.file(name),
                            pcm, 2, 44100);
        EXPECT_EQ(read_file(dir_.file("out.pcm")), pcm) << name;
    }
}

TEST_F(FileOutputTest, OpenFailures) {
    struct Case {
        std::string name;
        int32_t status;
        std::string message;
    };
    std::vector<Case> cases = {
        {dir_.file("missing/out.wav"), STATUS_OPEN_FAILED, std::strerror(ENOENT)},
        {"wav:" + dir_.path().string(), STATUS_OPEN_FAILED, std::strerror(EISDIR)},
    };
    // Root is not held back by permission bits, so for root the open would succeed and the case is
    // left out.
    if (geteuid() != 0) {
        const std::string locked = dir_.file("locked");
        std::filesystem::create_directory(locked);
        // Read and search without write for the owner: the folder can be entered, but no file can
        // be created in it.
        chmod(locked.c_str(), 0500);
        cases.push_back({locked + "/out.wav", STATUS_PERMISSION_DENIED, "permission denied"});
    }
    for (const Case &c : cases) {
        reports_.clear();
        EXPECT_EQ(open(c.name), c.status) << c.name;
        ASSERT_EQ(reports_.size(), 1u) << c.name;
        EXPECT_EQ(reports_[0].category, "cannot open output file");
        EXPECT_EQ(reports_[0].message, c.message);
    }
}

// Samples go out in large blocks, so a full disk may show at a write or only at close;
// either way it is reported once and the close fails.
TEST_F(FileOutputTest, FullDiskIsReportedOnce) {
    struct Case {
        const char *name;
        int blocks;
    };
    // /dev/full opens normally and fails each write with ENOSPC. 64 blocks of 4096 bytes are 256
    // KiB, enough to force samples out before close; a single block may stay buffered until then.
    for (const Case &c : {Case{"raw:/dev/full", 64}, Case{"wav:/dev/full", 1}, Case{"raw:/dev/full", 1}}) {
        reports_.clear();
        ASSERT_EQ(open(c.name), STATUS_OK);
        int32_t failed_writes = 0;
        for (int i = 0; i < c.blocks; ++i) {
            if (write(ramp_pcm16(2048), 2, 44100) == 0) ++failed_writes;
        }
        EXPECT_NE(module_.close(instance_), STATUS_OK) << c.name;
        // For a single block it is left open whether the write or the close meets the error, so
        // failed writes are required of the long run alone.
        if (c.blocks > 1) {
            EXPECT_GT(failed_writes, 0) << c.name;
        }
        // Several writes and the close may all fail here, yet one report is allowed.
        ASSERT_EQ(reports_.size(), 1u) << c.name;
        EXPECT_EQ(reports_[0].source, 3);
        EXPECT_EQ(reports_[0].category, "cannot write output file");
        EXPECT_EQ(reports_[0].message, std::strerror(ENOSPC));
    }
}

// The shell returns a nonzero status when it cannot find the program, so a machine without sox
// skips the test instead of failing it.
bool sox_available() { return std::system("sox --version >/dev/null 2>&1") == 0; }

// Returns one header field as sox prints it, without the trailing newline so that it compares
// equal to a plain number. If sox cannot read the file or the pipe does not open, the result is
// empty and the comparison fails.
std::string sox_info(const std::string &option, const std::string &path) {
    const std::string command = "sox --i " + option + " '" + path + "' 2>/dev/null";
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[128];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

TEST_F(FileOutputTest, AiffAndSunFilesReadBackWithSox) {
    if (!sox_available()) GTEST_SKIP() << "sox is not installed";
    struct Case {
        const char *prefix;
        const char *file;
        uint32_t channels;
        uint32_t rate;
    };
    const std::vector<uint8_t> pcm = ramp_pcm16(6000);
    for (const Case &c : {Case{"aiff:", "out.aiff", 2, 48000}, Case{"aiff:", "mono.aiff", 1, 22050},
                          Case{"sun:", "out.au", 2, 44100}, Case{"sun:", "mono.au", 1, 8000}}) {
        const std::string path = dir_.file(c.file);
        write_all_and_close(c.prefix + path, pcm, c.channels, c.rate);
        EXPECT_EQ(sox_info("-r", path), std::to_string(c.rate)) << c.file;
        EXPECT_EQ(sox_info("-c", path), std::to_string(c.channels)) << c.file;
        const std::string raw = path + ".raw";
        // Asks for headerless little-endian 16-bit samples, the layout of pcm, so the big-endian
        // storage is undone by a reader independent of the module.
        const std::string command = "sox '" + path + "' -t raw -e signed-integer -b 16 -L '" + raw + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << c.file;
        EXPECT_EQ(read_file(raw), pcm) << c.file;
    }
}

} // namespace
} // namespace sotto::testing
