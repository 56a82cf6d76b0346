// An engine with the MPEG codec, an input that serves bytes from memory (or the real
// file input) and an output that keeps every written block, for decoding a stream end
// to end inside a test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sotto/builtin.h"
#include "sotto/engine.h"
#include "tests/support/temp_dir.h"

namespace mpeg_test {

// What one write call of the output carried; its samples are appended to Harness::pcm.
struct WrittenBlock {
    uint32_t channels;
    uint32_t sample_rate;
    uint32_t frames;
};

struct Harness;

// Valid only for instances made by harness_module, whose instance pointer is the engine's
// user_data, a Harness.
inline Harness &harness_of(void *instance) { return *static_cast<Harness *>(instance); }

struct Harness {
    Engine *engine = nullptr;
    // Memory input.
    std::vector<uint8_t> input;
    // Never passes input.size(): open resets it, and read and seek stop at the end. The
    // subtraction in read relies on this.
    uint32_t input_position = 0;
    // Set it before start(); when false, the input also reports a size of 0.
    bool seekable = true;
    // Captured output.
    std::vector<int16_t> pcm;
    std::vector<WrittenBlock> blocks;
    // Handed out by get_buffer on every call, so a block must be captured by write before the next
    // one overwrites it. It has room for the codec's largest block of 4608 bytes.
    alignas(16) uint8_t output_buffer[8192] = {};

    enum class Input { memory, file };

    // Registers the modules and opens the output, but leaves the input closed until start(), so
    // that a test can first fill in the stream and the settings.
    explicit Harness(Input kind = Input::memory) {
        engine_new(&engine);
        // Must come before any module instance is made, because new_instance takes its pointer
        // from here.
        engine->user_data = this;
        CodecModule codec{};
        mpeg_codec_register(&codec);
        register_codec_module(engine, &codec);
        InputModule in{};
        if (kind == Input::file)
            file_input_register(&in);
        else
            in = memory_input();
        register_input_module(engine, &in);
        OutputModule out = capture_output();
        register_output_module(engine, &out);
        output_open(engine, "capture", -1);
        output_start(engine);
    }
    // Runs before the members are destroyed, so module callbacks made during the deletion still
    // find a complete harness.
    ~Harness() { engine_delete(engine); }
    // The engine is owned here and points back through user_data; a copy would delete it twice and
    // leave callbacks tied to the first object.
    Harness(const Harness &) = delete;
    Harness &operator=(const Harness &) = delete;

    // Returns the status of input_start alone. The name matters to the file input; the memory
    // input takes any.
    int32_t start(const char *name = "stream.mp3") {
        input_open(engine, name, -1);
        return input_start(engine);
    }

    // Runs decode steps until one ends the stream; returns that status. Decoder
    // errors (-700) are counted and decoding goes on, as the player does.
    int32_t decode_all(int *decode_errors = nullptr) {
        for (;;) {
            const int32_t status = decode_step(engine);
            // A damaged frame doesn't end the stream. The loop still finishes only because every
            // failing step moves on through the input.
            if (status == STATUS_DECODE_ERROR) {
                if (decode_errors != nullptr) ++*decode_errors;
                continue;
            }
            if (status != STATUS_OK && status != STATUS_AGAIN) return status;
        }
    }

    int32_t set_mono(int32_t mode) { return set_mono_mode(engine, mode); }
    int32_t set_reduction(int32_t reduction) { return set_rate_reduction(engine, reduction); }

    // A reference to the live info, which later decode steps rewrite. Use it after start(), when
    // the engine has a stream.
    const CodecStreamInfo &info() const { return engine->stream->info; }

private:
    // Both modules take every name, and their instance is the harness itself.
    template <typename Module> static Module harness_module() {
        // Slots that are not filled in stay null.
        Module m{};
        m.version = MODULE_INTERFACE_VERSION;
        m.probe = [](const char *) -> int32_t { return STATUS_OK; };
        m.query = [](ModuleInfo *, uint32_t) -> int32_t { return STATUS_OK; };
        m.new_instance = [](void **instance, const char *, ModuleEntry *, Engine *engine) -> int32_t {
            *instance = engine->user_data;
            return STATUS_OK;
        };
        // Nothing to free: the instance is the harness, which owns the engine and not the other
        // way round.
        m.delete_instance = [](void *) -> int32_t { return STATUS_OK; };
        return m;
    }

    static InputModule memory_input() {
        InputModule m = harness_module<InputModule>();
        m.open = [](void *instance) -> int32_t {
            harness_of(instance).input_position = 0;
            return STATUS_OK;
        };
        m.close = [](void *) -> int32_t { return STATUS_OK; };
        // All or nothing: with 100 bytes left, a request for 128 returns 0 and moves to the end,
        // so a short tail is never delivered.
        m.read = [](void *instance, void *buffer, uint32_t count) -> int32_t {
            Harness &h = harness_of(instance);
            if (h.input.size() - h.input_position < count) {
                h.input_position = uint32_t(h.input.size());
                return 0;
            }
            std::memcpy(buffer, h.input.data() + h.input_position, count);
            h.input_position += count;
            return int32_t(count);
        };
        // A target beyond the end is clamped to it and still reported as success.
        m.seek = [](void *instance, uint32_t position) -> int32_t {
            Harness &h = harness_of(instance);
            h.input_position = position < h.input.size() ? position : uint32_t(h.input.size());
            return STATUS_OK;
        };
        m.seekable = [](void *instance) -> uint32_t { return harness_of(instance).seekable ? INPUT_SEEKABLE : 0; };
        m.size = [](void *instance) -> uint32_t {
            Harness &h = harness_of(instance);
            return h.seekable ? uint32_t(h.input.size()) : 0;
        };
        m.command = [](void *, int32_t, int32_t, int32_t) -> int32_t { return STATUS_OK; };
        return m;
    }

    static OutputModule capture_output() {
        OutputModule m = harness_module<OutputModule>();
        m.open = [](void *) -> int32_t { return STATUS_OK; };
        m.close = [](void *) -> int32_t { return STATUS_OK; };
        // Copies the samples out at once. 1536 bytes in two channels are 768 samples, or 384
        // frames; zero channels record 0 frames instead of dividing by zero. Returning the full
        // count tells the caller that everything was taken.
        m.write = [](void *instance, const void *data, uint32_t bytes, uint32_t, uint32_t channels,
                     uint32_t sample_rate) -> int32_t {
            Harness &h = harness_of(instance);
            const auto *samples = static_cast<const int16_t *>(data);
            h.pcm.insert(h.pcm.end(), samples, samples + bytes / 2);
            h.blocks.push_back({channels, sample_rate, channels != 0 ? bytes / 2 / channels : 0});
            return int32_t(bytes);
        };
        // The requested size is ignored, so callers must stay within the 8192 bytes.
        m.get_buffer = [](void *instance, uint32_t) -> void * { return harness_of(instance).output_buffer; };
        m.control = [](void *, const OutputControl *, uint32_t) -> int32_t { return STATUS_OK; };
        m.inquire = [](void *, OutputControl *, uint32_t) -> int32_t { return STATUS_OK; };
        m.delay = [](void *, uint32_t *delay) -> int32_t {
            *delay = 0;
            return STATUS_OK;
        };
        m.capabilities = [](void *) -> uint32_t { return 0; };
        m.command = [](void *, int32_t, int32_t, int32_t) -> int32_t { return STATUS_OK; };
        return m;
    }
};

using sotto::testing::read_file;

// Builds each sample from two bytes, low byte first, so the result doesn't depend on the host's
// byte order: FE FF becomes 0xFFFE, which is -2. An odd last byte is dropped.
inline std::vector<int16_t> read_pcm(const std::string &path) {
    const std::vector<uint8_t> bytes = read_file(path);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(bytes[2 * i]) | uint16_t(bytes[2 * i + 1]) << 8);
    return samples;
}

} // namespace mpeg_test
