// The file input module through its descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "fake_engine.h"
#include "sotto/builtin.h"
#include "tests/support/device_answers.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

class FileInputTest : public ::testing::Test {
  protected:
    FileInputTest() {
        file_input_register(&module_);
        entry_.number = 7;
    }
    ~FileInputTest() override {
        if (instance_ != nullptr)
            module_.delete_instance(instance_);
    }

    int32_t create(const char *name) { return module_.new_instance(&instance_, name, &entry_, &fake_.engine); }

    int32_t open_file(const std::string &path) {
        EXPECT_EQ(create(path.c_str()), STATUS_OK);
        return module_.open(instance_);
    }

    InputModule module_{};
    ModuleEntry entry_{};
    FakeEngine fake_;
    void *instance_ = nullptr;
    TempDir dir_;
};

TEST_F(FileInputTest, QueryAnswers) {
    ModuleInfo info{};
    EXPECT_EQ(module_.query(&info, QUERY_IDENTITY | QUERY_DEVICE_COUNT | QUERY_DEVICE), STATUS_OK);
    EXPECT_STREQ(info.name, "Input From File");
    EXPECT_STREQ(info.text, "Version 1.2");
    EXPECT_EQ(info.index, 2);

    expect_device_answers(module_.query, {{"*", "any file name", 1}, {"-", "standard input", 0}});
    info = {};
    info.index = 2;
    EXPECT_EQ(module_.query(&info, QUERY_DEVICE), STATUS_BAD_PARAMETER);
    EXPECT_STREQ(info.name, "");
    info = {};
    EXPECT_EQ(module_.query(&info, QUERY_DEVICE_COUNT | QUERY_DEVICE), STATUS_BAD_PARAMETER)
        << "the device asked for is the count just stored";
}

TEST_F(FileInputTest, RefusesAMissingOrEmptyName) {
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
        fake_.reports.clear();
        EXPECT_EQ(create(name), STATUS_BAD_PARAMETER);
        EXPECT_EQ(instance_, nullptr);
        ASSERT_EQ(fake_.reports.size(), 1u);
        EXPECT_EQ(fake_.reports[0].source, 7);
        EXPECT_EQ(fake_.reports[0].category, "internal error");
        EXPECT_EQ(fake_.reports[0].message, "null params or null/empty input name");
    }
}

TEST_F(FileInputTest, OpenFailuresAreReportedByCause) {
    struct Case {
        std::string path;
        int32_t status;
        std::string message;
    };
    std::vector<Case> cases = {
        {dir_.file("missing.mp3"), STATUS_FILE_NOT_FOUND, "file not found"},
        {dir_.file(std::string(300, 'n')), STATUS_OPEN_FAILED, std::strerror(ENAMETOOLONG)},
    };
    if (geteuid() != 0) {
        const std::string locked = dir_.file("locked.wav");
        write_file(locked, {1, 2, 3});
        chmod(locked.c_str(), 0);
        cases.push_back({locked, STATUS_PERMISSION_DENIED, "permission denied"});
    }
    for (const Case &c : cases) {
        fake_.reports.clear();
        EXPECT_EQ(open_file(c.path), c.status) << c.path;
        ASSERT_EQ(fake_.reports.size(), 1u);
        EXPECT_EQ(fake_.reports[0].category, "cannot open input file");
        EXPECT_EQ(fake_.reports[0].message, c.message);
        module_.delete_instance(instance_);
        instance_ = nullptr;
    }
}

TEST_F(FileInputTest, ReadsAreAllOrNothing) {
    const std::string path = dir_.file("data.bin");
    std::vector<uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    write_file(path, bytes);

    ASSERT_EQ(open_file(path), STATUS_OK);
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(module_.read(instance_, buffer.data(), 4096), 0);

    ASSERT_EQ(module_.close(instance_), STATUS_OK);
    ASSERT_EQ(module_.open(instance_), STATUS_OK) << "each open starts the file anew";
    EXPECT_EQ(module_.read(instance_, buffer.data(), 500), 500);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 500),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 500));
    EXPECT_EQ(module_.read(instance_, buffer.data(), 500), 500);
    EXPECT_EQ(module_.read(instance_, buffer.data(), 500), 0);
}

TEST_F(FileInputTest, FileIsSeekableAndSized) {
    const std::string path = dir_.file("data.bin");
    write_file(path, std::vector<uint8_t>(1234, 9));
    ASSERT_EQ(open_file(path), STATUS_OK);
    EXPECT_EQ(module_.seekable(instance_), INPUT_SEEKABLE);
    EXPECT_EQ(module_.size(instance_), 1234u);
    EXPECT_EQ(module_.seek(instance_, 1230), 0);
    uint8_t four[4];
    EXPECT_EQ(module_.read(instance_, four, 4), 4);
}

TEST_F(FileInputTest, StandardInputNeitherSeeksNorHasASizeAndStaysOpen) {
    ASSERT_EQ(create("-"), STATUS_OK);
    ASSERT_EQ(module_.open(instance_), STATUS_OK);
    EXPECT_EQ(module_.seekable(instance_), 0u);
    EXPECT_EQ(module_.size(instance_), 0u);
    EXPECT_EQ(module_.close(instance_), STATUS_OK);
    EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1) << "standard input is not closed";
}

TEST_F(FileInputTest, NamedPipeIsNotSeekable) {
    const std::string path = dir_.file("pipe.wav");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int keep_open = ::open(path.c_str(), O_RDWR | O_NONBLOCK); // lets the open return
    ASSERT_GE(keep_open, 0);
    ASSERT_EQ(open_file(path), STATUS_OK);
    EXPECT_EQ(module_.seekable(instance_), 0u);
    EXPECT_EQ(module_.size(instance_), 0u);
    module_.close(instance_);
    ::close(keep_open);
}

TEST_F(FileInputTest, ProbeTakesEveryName) {
    for (const char *name : {"song.mp3", "-", "", "x"})
        EXPECT_EQ(module_.probe(name), 0) << name;
}

} // namespace
} // namespace sotto::testing
