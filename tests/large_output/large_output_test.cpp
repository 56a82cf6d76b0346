// Outputs whose samples pass the 32-bit sizes of their headers, written through the file
// output module: WAV becomes RF64, Sun declares an unknown size, AIFF stops at the most
// its header can describe. Each case writes a little more than 4 GiB of silence.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sotto/builtin.h"
#include "sotto/engine.h"
#include "tests/support/riff_reader.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

constexpr uint64_t four_gibibytes = uint64_t{1} << 32;
constexpr uint32_t block_bytes = 1 << 20;

// Returns fewer bytes than asked for when the file is shorter, so a caller that indexes the result
// relies on the file being long enough.
std::vector<uint8_t> head_of(const std::string &path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> out(bytes);
    in.read(reinterpret_cast<char *>(out.data()), static_cast<std::streamsize>(bytes));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

// The low word comes first. The high word is widened before the shift, which would otherwise lose
// it: words 0x00100000 and 1 give 4 GiB + 1 MiB.
uint64_t le64_at(const std::vector<uint8_t> &b, std::size_t at) {
    return le32_at(b, at) | uint64_t{le32_at(b, at + 4)} << 32;
}

struct Written {
    uint64_t accepted = 0;
    int32_t close_status = 0;
    std::vector<std::string> reports;
};

// Writes `total` bytes of 44100 Hz stereo silence in 1 MiB blocks, then closes.
Written write_silence(const std::string &name, uint64_t total) {
    OutputModule module{};
    file_output_register(&module);
    ModuleEntry entry{};
    Engine engine{};
    Written written;
    engine.user_data = &written.reports;
    engine.error_callback = [](void *user, int32_t, int32_t, const char *, const char *message) {
        static_cast<std::vector<std::string> *>(user)->push_back(message);
    };
    void *instance = nullptr;
    EXPECT_EQ(module.new_instance(&instance, name.c_str(), &entry, &engine), STATUS_OK);
    EXPECT_EQ(module.open(instance), STATUS_OK);
    const std::vector<uint8_t> silence(block_bytes, 0);
    for (uint64_t at = 0; at < total; at += block_bytes) {
        const auto bytes = static_cast<uint32_t>(std::min<uint64_t>(block_bytes, total - at));
        const int32_t result = module.write(instance, silence.data(), bytes, 2, 2, 44100);
        if (result <= 0) break;
        written.accepted += static_cast<uint64_t>(result);
    }
    written.close_status = module.close(instance);
    module.delete_instance(instance);
    return written;
}

class LargeOutputTest : public ::testing::Test {
protected:
    std::string path(const char *name) const { return dir_.file(name); }
    TempDir dir_;
};

// Bytes of 16-bit samples that a reader decodes from the file, or -1 when the reader
// is not installed or fails.
int64_t bytes_read_by(const std::string &reader, const std::string &path) {
    const std::string decode =
        reader == "ffmpeg" ? "ffmpeg -v error -i '" + path + "' -f s16le -" : "sox -V1 '" + path + "' -t raw -";
    FILE *count = popen(("(" + decode + " | wc -c) 2>/dev/null").c_str(), "r");
    if (count == nullptr) return -1;
    long long bytes = -1;
    if (std::fscanf(count, "%lld", &bytes) != 1) bytes = -1;
    return pclose(count) == 0 && bytes > 0 ? bytes : -1;
}

bool have(const std::string &tool) {
    return std::system((tool + " -version >/dev/null 2>&1 || " + tool + " --version >/dev/null 2>&1").c_str()) == 0;
}

// Past 4 GiB of samples a WAV file becomes RF64 at close: one block inserted in front of
// its 44-byte header holds the ds64 sizes and a JUNK pad up to the samples, which stay
// where they were written. ffmpeg and sox read every sample back.
TEST_F(LargeOutputTest, WavBecomesRf64) {
    const uint64_t total = four_gibibytes + block_bytes;
    const Written written = write_silence("wav:" + path("large.wav"), total);
    EXPECT_EQ(written.close_status, STATUS_OK);
    EXPECT_TRUE(written.reports.empty());
    const uint64_t file_size = std::filesystem::file_size(path("large.wav"));
    ASSERT_GT(file_size, 44 + total);
    const uint64_t header_bytes = file_size - total;
    EXPECT_EQ((header_bytes - 44) % 512, 0u) << "a whole block inserted";
    const std::vector<uint8_t> header = head_of(path("large.wav"), header_bytes);
    const RiffLayout layout = read_riff_layout(header);
    EXPECT_EQ(layout.form, "RF64");
    EXPECT_EQ(layout.form_size, 0xFFFFFFFFu);
    ASSERT_TRUE(layout.chunk("ds64"));
    const std::size_t ds64 = layout.chunk("ds64")->body;
    EXPECT_EQ(le64_at(header, ds64), file_size - 8);
    EXPECT_EQ(le64_at(header, ds64 + 8), total);
    EXPECT_EQ(le64_at(header, ds64 + 16), total / 4);
    ASSERT_TRUE(layout.chunk("data"));
    EXPECT_EQ(layout.chunk("data")->size, 0xFFFFFFFFu);
    EXPECT_EQ(layout.chunk("data")->body, header_bytes);
    for (const char *reader : {"ffmpeg", "sox"}) {
        if (!have(reader)) continue;
        EXPECT_EQ(bytes_read_by(reader, path("large.wav")), static_cast<int64_t>(total)) << reader;
    }
    std::filesystem::remove(path("large.wav"));
}

// Where the file system cannot insert a block (tmpfs), the 44-byte header keeps the
// unknown sizes of its first writing: ffmpeg reads to the end of the file, sox only
// as far as the largest 32-bit size.
TEST_F(LargeOutputTest, WavWithoutInsertionKeepsUnknownSizes) {
    const std::string mount_point = path("tmpfs");
    std::filesystem::create_directory(mount_point);
    if (mount("sotto-test", mount_point.c_str(), "tmpfs", 0, "size=4200m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    const std::string file = mount_point + "/large.wav";
    const uint64_t total = four_gibibytes + block_bytes;
    const Written written = write_silence("wav:" + file, total);
    EXPECT_EQ(written.close_status, STATUS_OK);
    EXPECT_TRUE(written.reports.empty());
    EXPECT_EQ(std::filesystem::file_size(file), 44 + total);
    const std::vector<uint8_t> header = head_of(file, 44);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
    EXPECT_EQ(le32_at(header, 4), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(header.begin() + 36, header.begin() + 40), "data");
    EXPECT_EQ(le32_at(header, 40), 0xFFFFFFFFu);
    if (have("ffmpeg")) {
        EXPECT_EQ(bytes_read_by("ffmpeg", file), static_cast<int64_t>(total));
    }
    // sox reads as far as the 32-bit size reaches, in whole frames.
    if (have("sox")) {
        EXPECT_EQ(bytes_read_by("sox", file), int64_t{0xFFFFFFFF} / 4 * 4);
    }
    std::filesystem::remove(file);
    umount(mount_point.c_str());
}

TEST_F(LargeOutputTest, SunDeclaresAnUnknownSizeAndKeepsEverySample) {
    const uint64_t total = four_gibibytes + block_bytes;
    const Written written = write_silence("sun:" + path("large.au"), total);
    EXPECT_EQ(written.close_status, STATUS_OK);
    EXPECT_EQ(std::filesystem::file_size(path("large.au")), 28 + total);
    // The big-endian data size sits at offset 8 of a Sun header, and all ones there stand for an
    // unknown size.
    EXPECT_EQ(be32_at(head_of(path("large.au"), 28), 8), 0xFFFFFFFFu);
    std::filesystem::remove(path("large.au"));
}

TEST_F(LargeOutputTest, AiffStopsAtItsLargestSize) {
    const Written written = write_silence("aiff:" + path("large.aiff"), four_gibibytes + block_bytes);
    EXPECT_NE(written.close_status, STATUS_OK);
    // One report only: the loop stops at the first refused block, and the failing close must not
    // report again.
    ASSERT_EQ(written.reports.size(), 1u);
    EXPECT_EQ(written.reports[0], std::strerror(EFBIG));
    // The header takes 12 bytes for FORM, 26 for COMM and 16 for SSND with its offset and block
    // size: 54 in all.
    const uint64_t data = std::filesystem::file_size(path("large.aiff")) - 54;
    // The FORM size, data + 46, must fit in 32 bits. In whole 4-byte frames data can reach
    // 4294967248, which is 48 short of 4 GiB. Data past 4 GiB would wrap this unsigned difference
    // to a huge number and fail too.
    EXPECT_LT(four_gibibytes - data, 64u) << "filled up to the limit";
    const std::vector<uint8_t> header = head_of(path("large.aiff"), 54);
    EXPECT_EQ(be32_at(header, 4), data + 46) << "FORM size";
    EXPECT_EQ(be32_at(header, 22), data / 4) << "sample frames";
    EXPECT_EQ(be32_at(header, 42), data + 8) << "SSND size";
    std::filesystem::remove(path("large.aiff"));
}

} // namespace
} // namespace sotto::testing
