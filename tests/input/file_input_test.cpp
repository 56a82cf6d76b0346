// The file input module through its descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "fake_engine.h"
#include "modules/input/content_recogniser.h"
#include "sotto/builtin.h"
#include "tests/support/device_answers.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

// Standard input reads the given file while the object lives.
class StandardInputFrom {
public:
    // The duplicate keeps the original standard input open, so that the destructor can put it
    // back.
    explicit StandardInputFrom(const std::string &path) : saved_(dup(STDIN_FILENO)) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        // Descriptor 0 now refers to the file by itself, so the descriptor from open can be
        // closed.
        dup2(fd, STDIN_FILENO);
        ::close(fd);
        // An end-of-file mark left on stdin by an earlier read would otherwise carry over to the
        // new file.
        clearerr(stdin);
    }
    // A guard declared in a test body ends before the fixture does, so standard input is already
    // restored when the fixture deletes its instance.
    ~StandardInputFrom() {
        dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        clearerr(stdin);
    }
    // A copy would restore and close the saved descriptor a second time.
    StandardInputFrom(const StandardInputFrom &) = delete;
    StandardInputFrom &operator=(const StandardInputFrom &) = delete;

private:
    int saved_;
};

// The writer of a named pipe: it writes `bytes`, then keeps the pipe open without
// writing more until released, or at most five seconds.
class StalledWriter {
public:
    StalledWriter(const std::string &fifo, std::vector<uint8_t> bytes) {
        // The pipe is made before the thread starts and before the constructor returns, so both
        // sides find it by name.
        if (mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make the pipe " << fifo;
        thread_ = std::thread([this, fifo, bytes = std::move(bytes)] {
            // Opening a pipe for writing blocks until someone opens it for reading, so the thread
            // gets no further until the test does that.
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                ADD_FAILURE() << "short write into the pipe";
            // The limit lets a test fail rather than hang if a read goes on waiting for this
            // writer.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!released_ && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(fd);
        });
    }
    ~StalledWriter() {
        // The flag has to be set before the join, or the join would last until the writer's
        // deadline.
        released_ = true;
        thread_.join();
    }
    StalledWriter(const StalledWriter &) = delete;
    StalledWriter &operator=(const StalledWriter &) = delete;

private:
    // Atomic because the destructor sets it while the writer's thread is polling it.
    std::atomic<bool> released_{false};
    std::thread thread_;
};

// A RIFF/WAVE header followed by bytes that differ from their neighbours.
std::vector<uint8_t> wave_with_pattern(std::size_t size) {
    // The size must be at least 12, the length of the header copied in below.
    std::vector<uint8_t> bytes(size);
    // i * 7 alone would repeat every 256 bytes; adding i / 251 shifts the pattern, so byte 0 is 0
    // and byte 256 is 1. A block that is lost or delivered twice therefore shows up in a
    // comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    // An array keeps the null bytes of the size field, which a string built from the literal would
    // not. Copying 12 bytes leaves out the terminating null.
    const char header[] = "RIFF\x24\0\0\0WAVE";
    std::copy(header, header + 12, bytes.begin());
    return bytes;
}

class FileInputTest : public ::testing::Test {
protected:
    FileInputTest() {
        file_input_register(&module_);
        // An arbitrary number that error reports must carry back as their source.
        entry_.number = 7;
    }
    // Deletes what a test left behind. A test that deletes its instance itself must set instance_
    // to null, or it would be deleted twice here.
    ~FileInputTest() override {
        if (instance_ != nullptr) module_.delete_instance(instance_);
    }

    int32_t create(const char *name) { return module_.new_instance(&instance_, name, &entry_, &fake_.engine); }

    // A failed creation is recorded but does not stop the call. Each call overwrites instance_, so
    // a loop has to delete the previous one first.
    int32_t open_file(const std::string &path) {
        EXPECT_EQ(create(path.c_str()), STATUS_OK);
        return module_.open(instance_);
    }

    // The fixture's destructor body runs before its members are destroyed, so the engine and the
    // folder still exist while the instance is deleted.
    InputModule module_{};
    ModuleEntry entry_{};
    FakeEngine fake_;
    void *instance_ = nullptr;
    TempDir dir_;
};

TEST_F(FileInputTest, QueryAnswers) {
    ModuleInfo info{};
    // With identity asked for as well, the two device flags succeed; the last check below asks for
    // them without it and expects a refusal.
    EXPECT_EQ(module_.query(&info, QUERY_IDENTITY | QUERY_DEVICE_COUNT | QUERY_DEVICE), STATUS_OK);
    EXPECT_STREQ(info.name, "Input From File");
    EXPECT_STREQ(info.text, "Version 1.2");
    EXPECT_EQ(info.index, 2);

    expect_device_answers(module_.query, {{"*", "any file name", 1}, {"-", "standard input", 0}});
    // The devices are numbered 0 and 1, so 2 is the first index past the end. Clearing info first
    // makes sure that the name checked was not left by an earlier query.
    info = {};
    info.index = 2;
    EXPECT_EQ(module_.query(&info, QUERY_DEVICE), STATUS_BAD_PARAMETER);
    EXPECT_STREQ(info.name, "");
    info = {};
    EXPECT_EQ(module_.query(&info, QUERY_DEVICE_COUNT | QUERY_DEVICE), STATUS_BAD_PARAMETER)
        << "the device asked for is the count just stored";
}

TEST_F(FileInputTest, RefusesAMissingOrEmptyName) {
    // The cast gives both list elements the same type, without which the loop's list could not be
    // deduced.
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
        fake_.reports.clear();
        EXPECT_EQ(create(name), STATUS_BAD_PARAMETER);
        // A refusal hands back no instance, so there is nothing to delete, and it makes exactly
        // one report.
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
    // 300 characters are more than the 255 that common file systems allow in a name. This failure
    // has no status of its own, so the system's error text is expected as the message.
    std::vector<Case> cases = {
        {dir_.file("missing.mp3"), STATUS_FILE_NOT_FOUND, "file not found"},
        {dir_.file(std::string(300, 'n')), STATUS_OPEN_FAILED, std::strerror(ENAMETOOLONG)},
    };
    // Root can read a file whatever its mode, so the permission case would not fail for that user.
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
        // A failed open leaves the instance in place, so it must still be deleted before the next
        // case creates another.
        module_.delete_instance(instance_);
        instance_ = nullptr;
    }
}

TEST_F(FileInputTest, ReadsAreAllOrNothing) {
    const std::string path = dir_.file("data.bin");
    std::vector<uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    write_file(path, bytes);

    ASSERT_EQ(open_file(path), STATUS_OK);
    std::vector<uint8_t> buffer(4096);
    // Only 1000 bytes exist, so a request for 4096 returns 0 and not the shorter count.
    EXPECT_EQ(module_.read(instance_, buffer.data(), 4096), 0);

    ASSERT_EQ(module_.close(instance_), STATUS_OK);
    ASSERT_EQ(module_.open(instance_), STATUS_OK) << "each open starts the file anew";
    EXPECT_EQ(module_.read(instance_, buffer.data(), 500), 500);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 500),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 500));
    // The two halves use up the 1000 bytes exactly, so the next request finds nothing and returns
    // 0.
    EXPECT_EQ(module_.read(instance_, buffer.data(), 500), 500);
    EXPECT_EQ(module_.read(instance_, buffer.data(), 500), 0);
}

TEST_F(FileInputTest, FileIsSeekableAndSized) {
    const std::string path = dir_.file("data.bin");
    write_file(path, std::vector<uint8_t>(1234, 9));
    ASSERT_EQ(open_file(path), STATUS_OK);
    EXPECT_EQ(module_.seekable(instance_), INPUT_SEEKABLE);
    EXPECT_EQ(module_.size(instance_), 1234u);
    // From 1230 there are four of the 1234 bytes left, just enough for the read below; a seek that
    // landed any later would make it return 0.
    EXPECT_EQ(module_.seek(instance_, 1230), 0);
    uint8_t four[4];
    EXPECT_EQ(module_.read(instance_, four, 4), 4);
}

TEST_F(FileInputTest, StandardInputNeitherSeeksNorHasASizeAndStaysOpen) {
    const std::string path = dir_.file("stdin.bin");
    write_file(path, {1, 2, 3});
    // The file behind standard input could itself seek and has a size, so the zeros expected below
    // come from the name "-" and not from what the descriptor can do.
    StandardInputFrom redirected(path);
    ASSERT_EQ(create("-"), STATUS_OK);
    ASSERT_EQ(module_.open(instance_), STATUS_OK);
    EXPECT_EQ(module_.seekable(instance_), 0u);
    EXPECT_EQ(module_.size(instance_), 0u);
    EXPECT_EQ(module_.close(instance_), STATUS_OK);
    // F_GETFD fails with -1 on a closed descriptor.
    EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1) << "standard input is not closed";
}

// A stream that cannot seek back is looked at by reading its first bytes; the reads
// that follow get them first, across the end of what was looked at, then the rest of
// the stream, and nothing is lost or repeated.
TEST_F(FileInputTest, BytesLookedAtOnAPipeAreDeliveredFirst) {
    // The extra 1500 bytes lie beyond what is looked at, so the reads need both the kept bytes and
    // the pipe itself.
    const std::vector<uint8_t> bytes = wave_with_pattern(content_peek_bytes + 1500);
    const std::string path = dir_.file("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK); // lets the open return
    ASSERT_GE(writer, 0);
    // All bytes go in before the module opens the pipe, on the same thread. With O_NONBLOCK, a
    // pipe too small for them would give a short or failed write here and not a hang.
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));

    ASSERT_EQ(open_file(path), STATUS_OK);
    EXPECT_STREQ(fake_.input.mime_type, "audio/x-wave") << "known by its content, not its name";
    EXPECT_EQ(module_.seekable(instance_), 0u);
    EXPECT_EQ(module_.size(instance_), 0u);
    EXPECT_NE(module_.seek(instance_, 0), 0);

    std::vector<uint8_t> delivered;
    // The requests add up to 5596, which is content_peek_bytes + 1500. The third runs from 3012 to
    // 5012 and so crosses the end of the bytes looked at, at 4096.
    for (const uint32_t request : {12u, 3000u, 2000u, 584u}) {
        std::vector<uint8_t> buffer(request);
        ASSERT_EQ(module_.read(instance_, buffer.data(), request), static_cast<int32_t>(request));
        delivered.insert(delivered.end(), buffer.begin(), buffer.end());
    }
    ::close(writer);
    // With its last writer closed, an empty pipe reports its end, so this read returns at once
    // instead of waiting for more.
    uint8_t byte = 0;
    EXPECT_EQ(module_.read(instance_, &byte, 1), 0) << "the stream has ended";
    EXPECT_EQ(delivered, bytes);
    module_.close(instance_);
}

// read_some hands over what is there: a file up to its end, a pipe the bytes looked
// at first and then what its writer has sent, without waiting for the rest.
TEST_F(FileInputTest, ReadSomeHandsOverWhatIsThere) {
    const std::vector<uint8_t> bytes = wave_with_pattern(content_peek_bytes + 1500);
    const std::string file = dir_.file("data.wav");
    write_file(file, bytes);
    const std::string fifo = dir_.file("pipe");
    // The writer waits in its own open while the regular file is tested first.
    StalledWriter writer(fifo, bytes);
    for (const std::string &path : {file, fifo}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(open_file(path), STATUS_OK);
        std::vector<uint8_t> delivered(bytes.size() + 100);
        const int32_t first = module_.read_some(instance_, delivered.data(), 10);
        ASSERT_EQ(first, 10);
        // With the ten bytes already read, this request fills the buffer exactly: 10 + size + 90 =
        // size + 100. A pipe may hand over fewer bytes than asked for, so only a positive count is
        // required.
        const int32_t rest = module_.read_some(instance_, delivered.data() + 10, bytes.size() + 90);
        ASSERT_GT(rest, 0);
        std::size_t total = static_cast<std::size_t>(first + rest);
        // The loop stops at the expected size because one more read of the pipe would wait for the
        // stalled writer. Below that size, a request for 100 still fits in the spare room.
        while (total < bytes.size()) {
            const int32_t more = module_.read_some(instance_, delivered.data() + total, 100);
            ASSERT_GT(more, 0);
            total += static_cast<std::size_t>(more);
        }
        delivered.resize(total);
        EXPECT_EQ(delivered, bytes);
        // Only the file has an end to check here; the pipe is still held open by its writer.
        if (path == file) {
            uint8_t byte = 0;
            EXPECT_EQ(module_.read_some(instance_, &byte, 1), 0) << "the end of the file";
        }
        module_.delete_instance(instance_);
        instance_ = nullptr;
    }
}

// A read that waits for a stalled writer ends once the engine is interrupted, also
// when the interrupt came just before the read, and delivers nothing.
TEST_F(FileInputTest, AReadOfAStalledPipeEndsWhenTheEngineIsInterrupted) {
    struct Case {
        const char *name;
        bool interrupt_first;
        bool read_some;
    };
    const Case cases[] = {
        {"interrupted before the read", true, false},
        {"interrupted during the read", false, false},
        {"interrupted before read_some", true, true},
        {"interrupted during read_some", false, true},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A real engine is needed here, since the interrupt goes through engine_interrupt and the
        // fake only records calls.
        Engine *engine = nullptr;
        ASSERT_EQ(engine_new(&engine), STATUS_OK);
        const std::string fifo = dir_.file("stalled" + std::to_string(round++));
        StalledWriter writer(fifo, wave_with_pattern(content_peek_bytes + 10));
        void *instance = nullptr;
        ASSERT_EQ(module_.new_instance(&instance, fifo.c_str(), &entry_, engine), STATUS_OK);
        ASSERT_EQ(module_.open(instance), STATUS_OK);
        std::vector<uint8_t> buffer(content_peek_bytes + 100);
        // Takes everything the writer sent, both the bytes looked at and the ten after them, so
        // the next read has nothing to return and must wait.
        ASSERT_EQ(module_.read(instance, buffer.data(), content_peek_bytes + 10),
                  static_cast<int32_t>(content_peek_bytes + 10));

        if (c.interrupt_first) engine_interrupt(engine);
        // The interrupt comes from a second thread because this one is busy in the read; 100 ms
        // gives the read time to start waiting.
        std::thread interrupter([&] {
            if (!c.interrupt_first) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                engine_interrupt(engine);
            }
        });
        const auto started = std::chrono::steady_clock::now();
        const int32_t got =
            c.read_some ? module_.read_some(instance, buffer.data(), 100) : module_.read(instance, buffer.data(), 100);
        const auto took = std::chrono::steady_clock::now() - started;
        interrupter.join();
        EXPECT_EQ(got, 0);
        // The writer holds the pipe for up to five seconds, so ending within one shows that the
        // interrupt ended the read and not the closing of the pipe.
        EXPECT_LT(took, std::chrono::seconds(1)) << "the read waited for the writer";
        // The instance was created with this engine, so it is deleted first.
        module_.delete_instance(instance);
        engine_delete(engine);
    }
}

TEST_F(FileInputTest, StandardInputIsKnownByItsContentAndReadFromItsFirstByte) {
    // 100 bytes are fewer than content_peek_bytes, so the look takes in the whole input and the
    // read has to be served from what it kept.
    const std::vector<uint8_t> bytes = wave_with_pattern(100);
    const std::string path = dir_.file("song.wav");
    write_file(path, bytes);
    StandardInputFrom redirected(path);
    ASSERT_EQ(create("-"), STATUS_OK);
    ASSERT_EQ(module_.open(instance_), STATUS_OK);
    EXPECT_STREQ(fake_.input.mime_type, "audio/x-wave");
    std::vector<uint8_t> buffer(bytes.size());
    ASSERT_EQ(module_.read(instance_, buffer.data(), 100), 100);
    EXPECT_EQ(buffer, bytes);
    EXPECT_EQ(module_.read(instance_, buffer.data(), 1), 0);
}

// What a file offers to codec selection, from its content or, when the content says
// nothing, from its name; a file is read from its first byte after being looked at.
TEST_F(FileInputTest, OffersTheTypeOfTheContentThenOfTheName) {
    // 0x40 in the third size byte counts 64 * 128 = 8192. The tag thus ends at byte 8202, past
    // content_peek_bytes, and the FLAC marker is found only by looking behind it.
    std::vector<uint8_t> long_tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 0x40, 0}; // 8192-byte body
    long_tag.resize(10 + 8192, 0);
    for (char c : std::string("fLaC")) long_tag.push_back(static_cast<uint8_t>(c));
    const std::vector<uint8_t> text(5000, 't');
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *offered;
    };
    const Case cases[] = {
        {"take", wave_with_pattern(64), "audio/x-wave"},
        {"SONG.MP3", wave_with_pattern(64), "audio/x-wave"},
        {"tagged.mp3", long_tag, "audio/flac"},
        {"junk.mp3", text, "audio/mpeg"},
        {"junk.WAV", text, "audio/x-wave"},
        {"notes.txt", text, "application/octet-stream"},
        {"empty", {}, "application/octet-stream"},
    };
    for (const Case &c : cases) {
        // Resetting the type keeps an answer from the previous case from passing for this one.
        fake_.input.mime_type = "unknown";
        const std::string path = dir_.file(c.name);
        write_file(path, c.bytes);
        ASSERT_EQ(open_file(path), STATUS_OK) << c.name;
        EXPECT_STREQ(fake_.input.mime_type, c.offered) << c.name;
        if (!c.bytes.empty()) {
            uint8_t first[4] = {};
            EXPECT_EQ(module_.read(instance_, first, 4), 4) << c.name;
            // Matching first bytes show that looking at the content did not move the reading
            // position.
            EXPECT_TRUE(std::equal(first, first + 4, c.bytes.begin())) << c.name;
        }
        module_.delete_instance(instance_);
        instance_ = nullptr;
    }
}

TEST_F(FileInputTest, ProbeTakesEveryName) {
    // Even the empty name is accepted here; it is refused later, when an instance is created.
    for (const char *name : {"song.mp3", "-", "", "x"}) EXPECT_EQ(module_.probe(name), 0) << name;
}

} // namespace
} // namespace sotto::testing
