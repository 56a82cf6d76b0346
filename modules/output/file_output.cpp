// The file output module: PCM to a raw, WAV, AIFF or Sun file, or to standard output.
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/module_query.h"
#include "modules/module_report.h"
#include "modules/named_instance.h"
#include "modules/open_failure.h"
#include "modules/output/audio_file_header.h"
#include "modules/output/block_writer.h"
#include "modules/output/format_converter.h"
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

// Looked up by report_open_failure: EACCES gets its own wording and STATUS_PERMISSION_DENIED,
// while an error missing here, such as ENOENT, becomes STATUS_OPEN_FAILED with the system's text.
constexpr OpenErrorMeaning open_errors[] = {
    {EACCES, "permission denied", STATUS_PERMISSION_DENIED},
};

constexpr uint32_t initial_rate = 44100;
constexpr uint32_t initial_channels = 2;
// Blocks of file systems that insert ranges are a few KiB, a multiple of 512 bytes; a
// block of another size is not inserted.
constexpr off_t largest_inserted_block = off_t{1} << 20;
// Passed as the category of a report, with the particular cause as its message.
constexpr const char *write_failure = "cannot write output file";
constexpr const char *no_resampler = "cannot convert the sample rate: libsoxr.so.0 is not available";

struct FileOutput {
    std::string name;
    ModuleEntry *entry = nullptr;
    Engine *engine = nullptr;
    // Negative while nothing is open; write() then accepts nothing and close() has nothing to do.
    int descriptor = -1;
    OutputFileFormat format = OutputFileFormat::raw;
    // The format the header declares: that of the first write.
    uint32_t rate = initial_rate;
    uint32_t channels = initial_channels;
    bool header_done = false;
    // Subtracted from the writer's byte count to tell samples from header; 0 for raw PCM.
    std::size_t header_bytes = 0;
    // Where the header was written, when the file can be rewritten there.
    std::optional<off_t> header_position;
    // Sample bytes handed to the writer, whether or not they have reached the file.
    uint64_t accepted_bytes = 0;
    // Also decides the result of close(), so a failure during an earlier write() still makes
    // close() fail.
    bool failure_reported = false;
    BlockWriter writer;
    // Present while samples of another format are being converted to the file's.
    std::unique_ptr<FormatConverter> converter;
    // These three buffers are members so that their storage is reused from one write() to the
    // next.
    std::vector<int16_t> incoming;
    std::vector<int16_t> converted;
    std::vector<uint8_t> swapped;

    ~FileOutput() {
        if (descriptor >= 0) ::close(descriptor);
    }
};

FileOutput *as_output(void *instance) { return static_cast<FileOutput *>(instance); }

// A failed write is described once per opened output; later failures are the same
// problem and would only repeat the report.
void report_write_failure(FileOutput &output, const char *message) {
    if (output.failure_reported) return;
    output.failure_reported = true;
    report_module_error(output.engine, output.entry, write_failure, message);
}

void report_write_error(FileOutput &output, int error) {
    // An error of 0 becomes EIO, because strerror(0) would describe a success.
    report_write_failure(output, std::strerror(error != 0 ? error : EIO));
}

// A file opened for appending would put a rewritten header after the samples, so only
// files that really write where they are positioned are rewritten.
std::optional<off_t> rewritable_position(int descriptor) {
    const int status_flags = fcntl(descriptor, F_GETFL);
    if (status_flags < 0 || (status_flags & O_APPEND) != 0) return std::nullopt;
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    if (position < 0) return std::nullopt;
    return position;
}

AudioFileHeaderFields header_fields(const FileOutput &output, std::optional<uint64_t> data_bytes) {
    return {output.format, output.rate, output.channels, data_bytes};
}

bool queue(FileOutput &output, const void *data, std::size_t bytes) {
    if (output.writer.append(data, bytes)) return true;
    report_write_error(output, output.writer.error());
    return false;
}

void write_first_header(FileOutput &output) {
    const std::vector<uint8_t> header = build_audio_file_header(header_fields(output, std::nullopt));
    output.header_bytes = header.size();
    queue(output, header.data(), header.size());
}

// The sample bytes that really reached the file, in whole frames.
uint64_t data_bytes_on_file(const FileOutput &output) {
    const uint64_t written = output.writer.bytes_written();
    // Example for 16-bit stereo WAV with an 80-byte header: 1083 bytes written leave 1003 of data,
    // cut to 1000 because a frame takes 4. If the header itself did not get through, the result is
    // 0.
    const uint64_t data = written > output.header_bytes ? written - output.header_bytes : 0;
    const uint64_t frame = uint64_t{output.channels} * 2;
    return frame == 0 ? data : data - data % frame;
}

// Inserts one file-system block in front of the header, where the file system can do
// so by shifting its extents (no byte of the data moves); returns its size, or 0.
uint32_t insert_block_before_header(const FileOutput &output) {
    struct statfs file_system {};
    if (fstatfs(output.descriptor, &file_system) != 0) return 0;
    const auto block = static_cast<off_t>(file_system.f_bsize);
    if (block < 512 || block > largest_inserted_block || block % 512 != 0 || *output.header_position % block != 0)
        return 0;
    if (fallocate(output.descriptor, FALLOC_FL_INSERT_RANGE, *output.header_position, block) != 0) return 0;
    return static_cast<uint32_t>(block);
}

// Rewrites the header with the sizes of what the file holds, where it was first written.
// WAV data too large for the RIFF sizes get an RF64 header, in a block inserted in front;
// where none can be inserted the first header's unknown sizes stay, and readers read
// to the end of the file.
void patch_header(FileOutput &output) {
    if (output.format == OutputFileFormat::raw || !output.header_position) return;
    AudioFileHeaderFields fields = header_fields(output, data_bytes_on_file(output));
    if (output.format == OutputFileFormat::wav && !fits_wav_sizes(*fields.data_bytes)) {
        fields.rf64_room = insert_block_before_header(output);
        if (fields.rf64_room == 0) return;
    }
    const std::vector<uint8_t> header = build_audio_file_header(fields);
    errno = 0;
    if (pwrite(output.descriptor, header.data(), header.size(), *output.header_position) !=
        static_cast<ssize_t>(header.size())) {
        report_write_error(output, errno);
        // Without its new header the inserted block would hide the old one from readers.
        if (fields.rf64_room != 0)
            fallocate(output.descriptor, FALLOC_FL_COLLAPSE_RANGE, *output.header_position, fields.rf64_room);
    }
}

const void *in_file_byte_order(FileOutput &output, const void *data, std::size_t bytes) {
    if (!stores_big_endian_samples(output.format)) return data;
    const auto *in = static_cast<const uint8_t *>(data);
    output.swapped.assign(in, in + bytes);
    for (std::size_t i = 0; i + 1 < output.swapped.size(); i += 2) std::swap(output.swapped[i], output.swapped[i + 1]);
    return output.swapped.data();
}

// Queues samples in the file's format, up to the most the format can describe; past
// that the file stays complete and exact, and the rest is refused.
bool queue_samples(FileOutput &output, const void *data, std::size_t bytes) {
    std::size_t taken = bytes;
    const std::optional<uint64_t> largest = largest_data_bytes(output.format, output.channels);
    if (largest && output.accepted_bytes + bytes > *largest)
        taken = static_cast<std::size_t>(*largest - std::min(*largest, output.accepted_bytes));
    if (taken > 0 && !queue(output, in_file_byte_order(output, data, taken), taken)) return false;
    output.accepted_bytes += taken;
    if (taken < bytes) {
        report_write_error(output, EFBIG);
        return false;
    }
    return true;
}

bool queue_converted(FileOutput &output) {
    return queue_samples(output, output.converted.data(), output.converted.size() * sizeof(int16_t));
}

// Gives out what an earlier conversion still holds, before samples of another format.
bool finish_conversion(FileOutput &output) {
    if (!output.converter) return true;
    output.converted.clear();
    const bool drained = output.converter->drain(output.converted);
    output.converter.reset();
    return queue_converted(output) && drained;
}

bool queue_converting(FileOutput &output, const void *data, std::size_t bytes, PcmShape incoming) {
    if (output.converter && output.converter->from() != incoming && !finish_conversion(output)) return false;
    if (!output.converter) {
        output.converter = FormatConverter::create(incoming, {output.rate, output.channels});
        if (!output.converter) {
            report_write_failure(output, no_resampler);
            return false;
        }
    }
    output.incoming.resize(bytes / sizeof(int16_t));
    std::memcpy(output.incoming.data(), data, output.incoming.size() * sizeof(int16_t));
    output.converted.clear();
    if (!output.converter->convert(output.incoming, output.converted)) {
        report_write_error(output, EIO);
        return false;
    }
    return queue_converted(output);
}

int32_t probe(const char *) { return 0; }

int32_t query(ModuleInfo *info, uint32_t flags) {
    bool finished = false;
    // `finished` is ignored because this module adds nothing to the common answer.
    return answer_module_query(identity, info, flags, finished);
}

int32_t new_instance(void **out, const char *name, ModuleEntry *entry, Engine *engine) {
    return new_named_instance<FileOutput>(out, name, entry, engine, "null params or null/empty output name");
}

int32_t delete_instance(void *instance) {
    delete as_output(instance);
    return STATUS_OK;
}

int32_t open(void *instance) {
    FileOutput &output = *as_output(instance);
    if (output.descriptor >= 0) {
        ::close(output.descriptor);
        output.descriptor = -1;
    }
    output.accepted_bytes = 0;
    output.header_done = false;
    output.header_bytes = 0;
    output.rate = initial_rate;
    output.channels = initial_channels;
    output.failure_reported = false;
    output.converter.reset();
    const OutputFileName target = parse_output_file_name(output.name);
    output.format = target.format;
    if (target.path == "-") {
        output.descriptor = STDOUT_FILENO;
    } else {
        output.descriptor = ::open(std::string(target.path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (output.descriptor < 0)
            return report_open_failure(output.engine, output.entry, "cannot open output file", errno, open_errors);
    }
    output.header_position = rewritable_position(output.descriptor);
    // A stop signal interrupts the engine; the writer then no longer waits for a reader.
    Engine *engine = output.engine;
    output.writer.start(output.descriptor, [engine] { return engine != nullptr && engine_interrupted(engine) != 0; });
    return STATUS_OK;
}

int32_t close(void *instance) {
    FileOutput &output = *as_output(instance);
    if (output.descriptor < 0) return STATUS_OK;
    if (!output.header_done) write_first_header(output);
    finish_conversion(output);
    if (!output.writer.flush()) report_write_error(output, output.writer.error());
    patch_header(output);
    const int descriptor = output.descriptor;
    output.descriptor = -1;
    if (::close(descriptor) != 0) {
        report_write_error(output, errno);
        return STATUS_FAILED;
    }
    return output.failure_reported ? STATUS_FAILED : STATUS_OK;
}

int32_t write(void *instance, const void *data, uint32_t bytes, uint32_t, uint32_t channels, uint32_t sample_rate) {
    FileOutput &output = *as_output(instance);
    if (output.descriptor < 0) return 0;
    if (!output.header_done) {
        output.rate = sample_rate;
        output.channels = channels;
        output.header_done = true;
        write_first_header(output);
    }
    if (data == nullptr || bytes > static_cast<uint32_t>(INT32_MAX)) return 0;
    const PcmShape incoming{sample_rate, channels};
    const bool converts = output.format != OutputFileFormat::raw && incoming != PcmShape{output.rate, output.channels};
    const bool queued = converts ? queue_converting(output, data, bytes, incoming)
                                 : finish_conversion(output) && queue_samples(output, data, bytes);
    return queued ? static_cast<int32_t>(bytes) : 0;
}

} // namespace
} // namespace sotto

extern "C" int32_t file_output_register(OutputModule *descriptor) {
    if (descriptor == nullptr) return STATUS_BAD_PARAMETER;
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
