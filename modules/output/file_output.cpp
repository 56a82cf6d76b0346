// The file output module: PCM to a raw, WAV, AIFF or Sun file, or to standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/module_query.h"
#include "modules/module_report.h"
#include "modules/named_instance.h"
#include "modules/open_failure.h"
#include "modules/output/audio_file_header.h"
#include "modules/output/output_file_name.h"
#include "sotto/builtin.h"

namespace sotto {
namespace {

constexpr DeviceDescription devices[] = {
    {"*, or raw:*", "file name (raw PCM format)", 1},
    {"wav:*", "file name (WAV format)", 1},
    {"-", "standard output", 0},
};

constexpr ModuleIdentity identity{"Output To File", "Version 1.2", devices};

constexpr OpenErrorMeaning open_errors[] = {
    {EACCES, "permission denied", STATUS_PERMISSION_DENIED},
};

constexpr uint32_t initial_rate = 44100;
constexpr uint32_t initial_channels = 2;

struct FileOutput {
    std::string name;
    ModuleEntry *entry = nullptr;
    Engine *engine = nullptr;
    std::FILE *stream = nullptr;
    OutputFileFormat format = OutputFileFormat::raw;
    uint64_t data_bytes = 0;
    uint32_t rate = initial_rate;
    uint32_t channels = initial_channels;
    bool header_done = false;
    // Where the header was written, when the stream can go back there to rewrite it.
    std::optional<off_t> header_position;
    bool failure_reported = false;
    std::vector<uint8_t> swapped;

    ~FileOutput() {
        if (stream != nullptr)
            std::fclose(stream);
    }
};

FileOutput *as_output(void *instance) { return static_cast<FileOutput *>(instance); }

// A failed write is described once per opened output; later failures are the same
// problem and would only repeat the report.
void report_write_failure(FileOutput &output, int error) {
    if (output.failure_reported)
        return;
    output.failure_reported = true;
    report_module_error(output.engine, output.entry, "cannot write output file",
                        std::strerror(error));
}

// A stream opened for appending would put a rewritten header after the samples, so
// only streams that really write where they are positioned are rewritten.
std::optional<off_t> rewritable_position(std::FILE *stream) {
    const int descriptor = fileno(stream);
    const int status_flags = fcntl(descriptor, F_GETFL);
    if (status_flags < 0 || (status_flags & O_APPEND) != 0)
        return std::nullopt;
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    if (position < 0)
        return std::nullopt;
    return position;
}

bool write_all(FileOutput &output, const void *data, std::size_t bytes) {
    if (bytes == 0)
        return true;
    errno = 0;
    if (std::fwrite(data, 1, bytes, output.stream) == bytes)
        return true;
    report_write_failure(output, errno != 0 ? errno : EIO);
    return false;
}

void write_header(FileOutput &output, std::optional<uint64_t> data_bytes) {
    const std::vector<uint8_t> header =
        build_audio_file_header({output.format, output.rate, output.channels, data_bytes});
    write_all(output, header.data(), header.size());
}

// Moves everything written so far out of the stream's buffer, so that a failure shows
// here and not as a silently failing seek.
void flush_or_report(FileOutput &output) {
    errno = 0;
    if (std::fflush(output.stream) != 0)
        report_write_failure(output, errno != 0 ? errno : EIO);
}

// Rewrites the header with the final sizes where it was first written.
void patch_header(FileOutput &output) {
    if (output.format == OutputFileFormat::raw || !output.header_position)
        return;
    flush_or_report(output);
    if (fseeko(output.stream, *output.header_position, SEEK_SET) != 0)
        return;
    write_header(output, output.data_bytes);
}

const void *in_file_byte_order(FileOutput &output, const void *data, uint32_t bytes) {
    if (!stores_big_endian_samples(output.format))
        return data;
    const auto *in = static_cast<const uint8_t *>(data);
    output.swapped.assign(in, in + bytes);
    for (std::size_t i = 0; i + 1 < output.swapped.size(); i += 2)
        std::swap(output.swapped[i], output.swapped[i + 1]);
    return output.swapped.data();
}

int32_t probe(const char *) { return 0; }

int32_t query(ModuleInfo *info, uint32_t flags) {
    bool finished = false;
    return answer_module_query(identity, info, flags, finished);
}

int32_t new_instance(void **out, const char *name, ModuleEntry *entry, Engine *engine) {
    return new_named_instance<FileOutput>(out, name, entry, engine,
                                          "null params or null/empty output name");
}

int32_t delete_instance(void *instance) {
    delete as_output(instance);
    return STATUS_OK;
}

int32_t open(void *instance) {
    FileOutput &output = *as_output(instance);
    if (output.stream != nullptr) {
        std::fclose(output.stream);
        output.stream = nullptr;
    }
    output.data_bytes = 0;
    output.header_done = false;
    output.rate = initial_rate;
    output.channels = initial_channels;
    output.failure_reported = false;
    const OutputFileName target = parse_output_file_name(output.name);
    output.format = target.format;
    if (target.path == "-") {
        output.stream = stdout;
    } else {
        output.stream = std::fopen(std::string(target.path).c_str(), "wb");
        if (output.stream == nullptr)
            return report_open_failure(output.engine, output.entry, "cannot open output file",
                                       errno, open_errors);
    }
    output.header_position = rewritable_position(output.stream);
    return STATUS_OK;
}

int32_t close(void *instance) {
    FileOutput &output = *as_output(instance);
    if (output.stream == nullptr)
        return STATUS_OK;
    if (!output.header_done)
        write_header(output, std::nullopt);
    else
        patch_header(output);
    std::FILE *stream = output.stream;
    output.stream = nullptr;
    errno = 0;
    if (std::fclose(stream) != 0) {
        report_write_failure(output, errno != 0 ? errno : EIO);
        return STATUS_FAILED;
    }
    return output.failure_reported ? STATUS_FAILED : STATUS_OK;
}

int32_t write(void *instance, const void *data, uint32_t bytes, uint32_t, uint32_t channels,
              uint32_t sample_rate) {
    FileOutput &output = *as_output(instance);
    if (output.stream == nullptr)
        return 0;
    if (!output.header_done) {
        output.rate = sample_rate;
        output.channels = channels;
        output.header_done = true;
        write_header(output, std::nullopt);
    }
    if (data == nullptr || bytes > static_cast<uint32_t>(INT32_MAX))
        return 0;
    if (!write_all(output, in_file_byte_order(output, data, bytes), bytes))
        return 0;
    output.data_bytes += bytes;
    return static_cast<int32_t>(bytes);
}

} // namespace
} // namespace sotto

extern "C" int32_t file_output_register(OutputModule *descriptor) {
    if (descriptor == nullptr)
        return STATUS_BAD_PARAMETER;
    *descriptor = OutputModule{};
    descriptor->version = MODULE_INTERFACE_VERSION;
    descriptor->probe = sotto::probe;
    descriptor->query = sotto::query;
    descriptor->new_instance = sotto::new_instance;
    descriptor->delete_instance = sotto::delete_instance;
    descriptor->open = sotto::open;
    descriptor->close = sotto::close;
    descriptor->write = sotto::write;
    return STATUS_OK;
}
