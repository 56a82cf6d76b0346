// The file input module: the bytes of a named file, or of standard input for "-".
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include "modules/input/id3v1_reader.h"
#include "modules/module_query.h"
#include "modules/named_instance.h"
#include "modules/open_failure.h"
#include "sotto/builtin.h"

namespace sotto {
namespace {

constexpr const char *standard_input_name = "-";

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
    std::FILE *stream = nullptr;

    bool reads_standard_input() const { return stream == stdin; }

    ~FileInput() { close_stream(); }

    void close_stream() {
        if (stream != nullptr && !reads_standard_input())
            std::fclose(stream);
        stream = nullptr;
    }
};

FileInput *as_input(void *instance) { return static_cast<FileInput *>(instance); }

bool names_mp3_file(const std::string &name) {
    constexpr std::string_view extension = ".mp3";
    return name.size() > extension.size() && name.ends_with(extension);
}

int32_t probe(const char *) { return 0; }

int32_t query(ModuleInfo *info, uint32_t flags) {
    bool finished = false;
    return answer_module_query(identity, info, flags, finished);
}

int32_t new_instance(void **out, const char *name, ModuleEntry *entry, Engine *engine) {
    return new_named_instance<FileInput>(out, name, entry, engine,
                                         "null params or null/empty input name");
}

int32_t delete_instance(void *instance) {
    delete as_input(instance);
    return STATUS_OK;
}

int32_t open(void *instance) {
    FileInput &input = *as_input(instance);
    input.close_stream();
    if (input.name == standard_input_name) {
        input.stream = stdin;
        return STATUS_OK;
    }
    input.stream = std::fopen(input.name.c_str(), "rb");
    if (input.stream == nullptr)
        return report_open_failure(input.engine, input.entry, "cannot open input file", errno,
                                   open_errors);
    if (names_mp3_file(input.name))
        read_id3v1_tag(input.stream, input.engine);
    return STATUS_OK;
}

int32_t close(void *instance) {
    as_input(instance)->close_stream();
    return STATUS_OK;
}

// All or nothing: a short read delivers nothing, and the caller treats it as the end.
int32_t read(void *instance, void *buffer, uint32_t count) {
    FileInput &input = *as_input(instance);
    if (input.stream == nullptr || buffer == nullptr || count == 0 ||
        count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return 0;
    const std::size_t got = std::fread(buffer, 1, count, input.stream);
    return got == count ? static_cast<int32_t>(count) : 0;
}

int32_t seek(void *instance, uint32_t position) {
    FileInput &input = *as_input(instance);
    if (input.stream == nullptr)
        return STATUS_FAILED;
    return fseeko(input.stream, static_cast<off_t>(position), SEEK_SET);
}

// Standard input and named pipes cannot move, so only streams the system can
// reposition are reported as seekable.
uint32_t seekable(void *instance) {
    FileInput &input = *as_input(instance);
    if (input.stream == nullptr || input.reads_standard_input())
        return 0;
    return lseek(fileno(input.stream), 0, SEEK_CUR) >= 0 ? INPUT_SEEKABLE : 0;
}

uint32_t size(void *instance) {
    FileInput &input = *as_input(instance);
    if (input.stream == nullptr)
        return 0;
    const int descriptor = fileno(input.stream);
    if (descriptor <= 0)
        return 0;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_size <= 0)
        return 0;
    constexpr auto largest = std::numeric_limits<uint32_t>::max();
    return status.st_size > static_cast<off_t>(largest) ? largest
                                                         : static_cast<uint32_t>(status.st_size);
}

} // namespace
} // namespace sotto

extern "C" int32_t file_input_register(InputModule *descriptor) {
    if (descriptor == nullptr)
        return STATUS_BAD_PARAMETER;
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
    return STATUS_OK;
}
