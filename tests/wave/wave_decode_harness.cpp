/*
 * Runs a complete decode inside a real engine and hands back what came out. decode_with_engine()
 * points the engine's user_data at a local DecodedStream, and the capture output appends each
 * written block to it while decode_step() is called in a loop. decode_through_pipe() feeds the
 * same function from a second thread through a named pipe. The result must therefore outlive the
 * engine, and user_data must be set before the engine creates an output instance.
 */
#include "wave_decode_harness.h"

#include <sys/stat.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace sotto::testing {
namespace {

DecodedStream *capture_of(Engine *engine) { return static_cast<DecodedStream *>(engine->user_data); }

struct CaptureInstance {
    DecodedStream *capture;
};

int32_t capture_new(void **out, const char *, ModuleEntry *, Engine *engine) {
    *out = new CaptureInstance{capture_of(engine)};
    return STATUS_OK;
}

int32_t capture_delete(void *instance) {
    // Frees just the wrapper; the DecodedStream it points to belongs to decode_with_engine().
    delete static_cast<CaptureInstance *>(instance);
    return STATUS_OK;
}

int32_t capture_open(void *) { return STATUS_OK; }
int32_t capture_close(void *) { return STATUS_OK; }

int32_t capture_write(void *instance, const void *data, uint32_t bytes, uint32_t, uint32_t channels, uint32_t rate) {
    DecodedStream &capture = *static_cast<CaptureInstance *>(instance)->capture;
    const auto *in = static_cast<const uint8_t *>(data);
    // The block is copied, so nothing here depends on the engine's buffer after the call. The
    // sizes in write_sizes add up to pcm.size(), while channels and sample_rate keep the values of
    // the last write.
    capture.pcm.insert(capture.pcm.end(), in, in + bytes);
    capture.write_sizes.push_back(bytes);
    capture.channels = channels;
    capture.sample_rate = rate;
    return static_cast<int32_t>(bytes);
}

OutputModule capture_module() {
    OutputModule module{};
    module.version = MODULE_INTERFACE_VERSION;
    module.new_instance = capture_new;
    module.delete_instance = capture_delete;
    module.open = capture_open;
    module.close = capture_close;
    module.write = capture_write;
    return module;
}

struct EngineDeleter {
    void operator()(Engine *engine) const { engine_delete(engine); }
};

} // namespace

DecodedStream decode_with_engine(const std::string &path, int32_t mono_mode) {
    DecodedStream result;
    Engine *raw = nullptr;
    if (engine_new(&raw) != STATUS_OK) {
        result.start_status = STATUS_INTERNAL;
        return result;
    }
    // Declared after result, so it is destroyed first and the capture pointer stays valid while
    // the engine is deleted.
    std::unique_ptr<Engine, EngineDeleter> engine(raw);
    engine->user_data = &result;

    // As the player does: the MPEG codec first, so that the codecs of the sample
    // containers are asked first.
    for (auto fill : {mpeg_codec_register, wave_codec_register, aiff_codec_register, sun_codec_register}) {
        CodecModule codec{};
        fill(&codec);
        register_codec_module(raw, &codec);
    }
    InputModule input{};
    file_input_register(&input);
    register_input_module(raw, &input);
    const OutputModule output = capture_module();
    register_output_module(raw, &output);

    set_mono_mode(raw, mono_mode);
    output_open(raw, "capture", 0);
    output_start(raw);
    input_open(raw, path.c_str(), -1);
    result.start_status = input_start(raw);
    // On this path end_status still holds its initial STATUS_OK, so start_status has to be checked
    // first.
    if (result.start_status != STATUS_OK) return result;
    result.info = engine->stream->info;
    std::array<char, 256> title{};
    if (property_get_string_bounded(engine->stream->info.properties, "id3/title", title.data(), title.size()) ==
        STATUS_OK)
        result.title = title.data();
    int32_t status;
    // As the player does, a block that fails to decode is passed over.
    while ((status = decode_step(raw)) == STATUS_OK || status == STATUS_DECODE_ERROR) {
        if (status == STATUS_DECODE_ERROR) ++result.decode_errors;
    }
    result.end_status = status;
    input_stop(raw);
    return result;
}

DecodedStream decode_through_pipe(const std::string &fifo_path, const std::vector<uint8_t> &bytes) {
    ::unlink(fifo_path.c_str());
    if (mkfifo(fifo_path.c_str(), 0600) != 0) {
        DecodedStream failed;
        failed.start_status = STATUS_INTERNAL;
        return failed;
    }
    // A stream that is refused is closed before all of it is written.
    std::signal(SIGPIPE, SIG_IGN);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own
    // thread while this one decodes.
    std::thread writer([&] {
        const int fd = ::open(fifo_path.c_str(), O_WRONLY);
        if (fd < 0) return;
        std::size_t done = 0;
        while (done < bytes.size()) {
            // A write may take part of the data: if 4096 of 10000 bytes go through, the next call
            // starts at offset 4096 with 5904 left. With SIGPIPE ignored, a closed reader shows up
            // as -1 and ends the loop.
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    DecodedStream out = decode_with_engine(fifo_path);
    // The thread uses fifo_path and bytes by reference, and destroying an unjoined std::thread
    // would terminate the process.
    writer.join();
    ::unlink(fifo_path.c_str());
    return out;
}

} // namespace sotto::testing
