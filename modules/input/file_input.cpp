// The file input module: the bytes of a named file, or of standard input for "-".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "modules/input/content_recogniser.h"
#include "modules/input/descriptor_status.h"
#include "modules/input/id3v1_reader.h"
#include "modules/input/interruptible_read.h"
#include "modules/module_query.h"
#include "modules/named_instance.h"
#include "modules/open_failure.h"
#include "sotto/builtin.h"

namespace sotto {
namespace {

constexpr const char *standard_input_name = "-";
// Reads smaller than this are served from blocks of this size: 8 KiB takes half the
// system calls of 4 KiB for the decoders' reads of a few KiB at a time.
constexpr std::size_t read_block_bytes = 8192;

constexpr DeviceDescription devices[] = {
    {"*", "any file name", 1},
    {"-", "standard input", 0},
};

constexpr ModuleIdentity identity{"Input From File", "Version 1.2", devices};

constexpr OpenErrorMeaning open_errors[] = {
    {ENOENT, "file not found", STATUS_FILE_NOT_FOUND},
    {EACCES, "permission denied", STATUS_PERMISSION_DENIED},
};

struct FileInput {
    std::string name;
    ModuleEntry *entry = nullptr;
    Engine *engine = nullptr;
    int descriptor = -1;
    bool standard_input = false;
    // A stream that cannot seek (a pipe, standard input) may wait for its writer: its
    // reads wait in slices that look at the engine's interrupt.
    bool may_wait = false;
    // Bytes read from the descriptor that the caller has not taken yet (those from
    // `buffered_taken` to `buffered_end`): those a stream that cannot seek back was
    // recognised by, then what each read of a whole block brought beyond the request.
    std::vector<uint8_t> buffered;
    std::size_t buffered_taken = 0;
    std::size_t buffered_end = 0;

    ~FileInput() { close_stream(); }

    void close_stream() {
        if (descriptor >= 0 && !standard_input) ::close(descriptor);
        descriptor = -1;
        standard_input = false;
        may_wait = false;
        forget_buffered();
    }

    void forget_buffered() {
        buffered_taken = 0;
        buffered_end = 0;
    }

    bool has_buffered() const { return buffered_taken < buffered_end; }

    // One read() of up to `count` bytes; 0 at the end, after an error or an interrupt.
    std::size_t read_once(uint8_t *out, std::size_t count) const {
        return sotto::read_once(descriptor, out, count, engine, may_wait);
    }

    // Copies up to `count` buffered bytes not yet delivered into `out`; returns how many.
    std::size_t take_buffered(uint8_t *out, std::size_t count) {
        const std::size_t taken = std::min(count, buffered_end - buffered_taken);
        if (taken != 0) std::memcpy(out, buffered.data() + buffered_taken, taken);
        buffered_taken += taken;
        if (buffered_taken == buffered_end) forget_buffered();
        return taken;
    }

    // Reads what the descriptor has, up to one block, into the emptied buffer. False at
    // the end of the stream or on a failed read.
    bool refill(std::size_t block_bytes) {
        if (buffered.size() < block_bytes) buffered.resize(block_bytes);
        buffered_end = read_once(buffered.data(), block_bytes);
        return buffered_end != 0;
    }
};

FileInput *as_input(void *instance) { return static_cast<FileInput *>(instance); }

bool names_mp3_file(const std::string &name) {
    constexpr std::string_view extension = ".mp3";
    return name.size() > extension.size() && name.ends_with(extension);
}

// Standard input and named pipes cannot move, so only streams the system can
// reposition count as seekable.
bool can_seek(const FileInput &input) {
    return input.descriptor >= 0 && !input.standard_input && lseek(input.descriptor, 0, SEEK_CUR) >= 0;
}

// Reads until `count` bytes came, the stream ends or a read fails or is interrupted;
// returns how many came.
std::size_t read_fully(const FileInput &input, uint8_t *out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = input.read_once(out + done, count - done);
        if (n == 0) break;
        done += n;
    }
    return done;
}

// Up to content_peek_bytes read at `position` without moving the stream.
std::vector<uint8_t> read_head_at(int descriptor, off_t position) {
    std::vector<uint8_t> head(content_peek_bytes);
    std::size_t done = 0;
    while (done < head.size()) {
        const ssize_t n = ::pread(descriptor, head.data() + done, head.size() - done, position + off_t(done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    head.resize(done);
    return head;
}

// A seekable file whose ID3v2 tag is longer than the head is looked at again past the
// tag, so that the format behind the tag decides.
const char *recognise_past_long_tag(int descriptor, std::span<const uint8_t> head) {
    const uint64_t tag = id3v2_tag_bytes(head);
    if (tag < head.size() || tag > uint64_t(std::numeric_limits<off_t>::max())) return nullptr;
    return recognise_content(read_head_at(descriptor, off_t(tag)));
}

// Looks at the first bytes of the open stream and offers the type they declare (or the
// name's) to codec selection. A seekable stream is read where it is without moving;
// the bytes of one that cannot seek are kept for the first reads.
void offer_content_type(FileInput &input) {
    const bool seekable = can_seek(input);
    input.may_wait = !seekable;
    std::vector<uint8_t> head;
    const char *type = nullptr;
    if (seekable) {
        head = read_head_at(input.descriptor, 0);
        type = recognise_past_long_tag(input.descriptor, head);
    } else {
        head.resize(content_peek_bytes);
        head.resize(read_fully(input, head.data(), head.size()));
    }
    if (type == nullptr) type = offered_mime_type(head, input.name);
    if (!seekable) {
        input.buffered_end = head.size();
        input.buffered = std::move(head);
    }
    // The input channel hands this to the codecs; the text is a constant.
    if (input.engine != nullptr && input.engine->input != nullptr) input.engine->input->mime_type = type;
}

int32_t probe(const char *) { return 0; }

int32_t query(ModuleInfo *info, uint32_t flags) {
    bool finished = false;
    return answer_module_query(identity, info, flags, finished);
}

int32_t new_instance(void **out, const char *name, ModuleEntry *entry, Engine *engine) {
    return new_named_instance<FileInput>(out, name, entry, engine, "null params or null/empty input name");
}

int32_t delete_instance(void *instance) {
    delete as_input(instance);
    return STATUS_OK;
}

// Opening a named pipe waits for a writer, and a stop request that comes just before
// that wait could not end it. The pipe is opened without blocking instead and the
// writer awaited in short slices, each of which looks whether the engine was
// interrupted. Everything else opens as a plain file.
int open_stream(const FileInput &input) {
    struct stat status {};
    if (stat(input.name.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode))
        return ::open(input.name.c_str(), O_RDONLY | O_CLOEXEC);
    const int descriptor = ::open(input.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return -1;
    if (!await_readable(descriptor, input.engine)) {
        ::close(descriptor);
        errno = EINTR;
        return -1;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

int32_t open(void *instance) {
    FileInput &input = *as_input(instance);
    input.close_stream();
    if (input.name == standard_input_name) {
        input.descriptor = STDIN_FILENO;
        input.standard_input = true;
        offer_content_type(input);
        return STATUS_OK;
    }
    input.descriptor = open_stream(input);
    if (input.descriptor < 0)
        return report_open_failure(input.engine, input.entry, "cannot open input file", errno, open_errors);
    if (names_mp3_file(input.name)) read_id3v1_tag(input.descriptor, input.engine);
    offer_content_type(input);
    return STATUS_OK;
}

int32_t close(void *instance) {
    as_input(instance)->close_stream();
    return STATUS_OK;
}

// All or nothing: a short read delivers nothing, and the caller treats it as the end.
// Requests smaller than a block are served from whole blocks read ahead.
int32_t read(void *instance, void *buffer, uint32_t count) {
    FileInput &input = *as_input(instance);
    if (input.descriptor < 0 || buffer == nullptr || count == 0 ||
        count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    auto *out = static_cast<uint8_t *>(buffer);
    std::size_t done = input.take_buffered(out, count);
    while (done < count) {
        const std::size_t rest = count - done;
        if (rest >= read_block_bytes) {
            if (read_fully(input, out + done, rest) != rest) return 0;
            break;
        }
        if (!input.refill(read_block_bytes)) return 0;
        done += input.take_buffered(out + done, rest);
    }
    return static_cast<int32_t>(count);
}

// What is at hand: a file delivers up to its end, a pipe what its writer has sent.
int32_t read_some(void *instance, void *buffer, uint32_t count) {
    FileInput &input = *as_input(instance);
    if (input.descriptor < 0 || buffer == nullptr || count == 0) return 0;
    count = std::min<uint32_t>(count, std::numeric_limits<int32_t>::max());
    auto *out = static_cast<uint8_t *>(buffer);
    if (!input.has_buffered()) {
        if (count >= read_block_bytes) return static_cast<int32_t>(input.read_once(out, count));
        if (!input.refill(read_block_bytes)) return 0;
    }
    return static_cast<int32_t>(input.take_buffered(out, count));
}

int32_t seek64(void *instance, uint64_t position) {
    FileInput &input = *as_input(instance);
    if (input.descriptor < 0 || position > uint64_t(std::numeric_limits<off_t>::max()) ||
        lseek(input.descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
        return STATUS_FAILED;
    input.forget_buffered();
    return STATUS_OK;
}

int32_t seek(void *instance, uint32_t position) { return seek64(instance, position); }

uint32_t seekable(void *instance) { return can_seek(*as_input(instance)) ? INPUT_SEEKABLE : 0; }

uint64_t size64(void *instance) {
    FileInput &input = *as_input(instance);
    if (input.descriptor < 0 || input.standard_input) return 0;
    struct stat status {};
    if (descriptor_status(input.descriptor, status) != 0 || status.st_size <= 0) return 0;
    return static_cast<uint64_t>(status.st_size);
}

// The size as far as 32 bits hold it.
uint32_t size(void *instance) {
    constexpr uint64_t largest = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(std::min(size64(instance), largest));
}

} // namespace
} // namespace sotto

extern "C" int32_t file_input_register(InputModule *descriptor) {
    if (descriptor == nullptr) return STATUS_BAD_PARAMETER;
    *descriptor = InputModule{};
    descriptor->version = MODULE_INTERFACE_VERSION;
    descriptor->probe = sotto::probe;
    descriptor->query = sotto::query;
    descriptor->new_instance = sotto::new_instance;
    descriptor->delete_instance = sotto::delete_instance;
    descriptor->open = sotto::open;
    descriptor->close = sotto::close;
    descriptor->read = sotto::read;
    descriptor->seek = sotto::seek;
    descriptor->seekable = sotto::seekable;
    descriptor->size = sotto::size;
    descriptor->seek64 = sotto::seek64;
    descriptor->size64 = sotto::size64;
    descriptor->read_some = sotto::read_some;
    return STATUS_OK;
}
