/*
 * Implements the engine's output interface without a device. The engine obtains a block from
 * get_buffer and hands PCM to write, which traps on a closed output, a partial sample frame or a
 * block larger than its buffer, then folds the bytes into a checksum and drops them.
 */
#include "fuzz/harness/null_output.h"

#include <cstring>
#include <memory>
#include <new>

#include "sotto/engine.h"

namespace sotto::fuzz {
namespace {

struct NullOutput {
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t buffer_size = 0;
    bool open = false;
    uint32_t checksum = 0;
};

NullOutput &as_output(void *instance) { return *static_cast<NullOutput *>(instance); }

int32_t probe(const char *name) { return name != nullptr && std::strcmp(name, kNullOutputName) == 0 ? 0 : -1; }

int32_t new_instance(void **instance, const char *, ModuleEntry *, Engine *) {
    auto *output = new (std::nothrow) NullOutput;
    if (output == nullptr) {
        return STATUS_NO_MEMORY;
    }
    *instance = output;
    return STATUS_OK;
}

int32_t delete_instance(void *instance) {
    delete static_cast<NullOutput *>(instance);
    return STATUS_OK;
}

int32_t open(void *instance) {
    as_output(instance).open = true;
    return STATUS_OK;
}

int32_t close(void *instance) {
    as_output(instance).open = false;
    return STATUS_OK;
}

// Reads every byte written, so that a block reaching past its buffer is reported.
int32_t write(void *instance, const void *data, uint32_t bytes, uint32_t bytes_per_sample, uint32_t channels,
              uint32_t) {
    NullOutput &output = as_output(instance);
    if (!output.open) {
        __builtin_trap(); // PCM written to an output that is not open
    }
    // For 16-bit stereo a frame is 2 * 2 = 4 bytes, so 10 bytes trap. The zero tests come first
    // because the remainder would otherwise divide by zero.
    if (bytes_per_sample != 0 && channels != 0 && bytes % (bytes_per_sample * channels) != 0) {
        __builtin_trap(); // a block that is not a whole number of sample frames
    }
    // The size is known just for the module's own buffer; PCM from another address skips this
    // test.
    if (data == output.buffer.get() && bytes > output.buffer_size) {
        __builtin_trap(); // the codec claims more PCM than the buffer it was given holds
    }
    const auto *bytes_in = static_cast<const uint8_t *>(data);
    for (uint32_t i = 0; i < bytes; ++i) {
        // Unsigned arithmetic wraps, so long streams are no problem for the sum.
        output.checksum = output.checksum * 31 + bytes_in[i];
    }
    return STATUS_OK;
}

void *get_buffer(void *instance, uint32_t min_bytes) {
    NullOutput &output = as_output(instance);
    if (min_bytes == 0) {
        return nullptr;
    }
    // Any change of size reallocates, a smaller request too, because a larger old block would hide
    // an overrun. The pointer from the previous call is then dead.
    if (output.buffer_size != min_bytes) {
        output.buffer.reset(new (std::nothrow) uint8_t[min_bytes]);
        // After a failed allocation the size is 0, so the next request tries again.
        output.buffer_size = output.buffer ? min_bytes : 0;
    }
    return output.buffer.get();
}

int32_t control(void *, const OutputControl *, uint32_t) { return STATUS_OK; }

int32_t delay(void *, uint32_t *delay) {
    *delay = 0;
    return STATUS_OK;
}

uint32_t capabilities(void *) { return OUTPUT_HAS_DELAY; }

} // namespace

OutputModule null_output_module() {
    OutputModule module{};
    module.version = MODULE_INTERFACE_VERSION;
    module.probe = probe;
    module.new_instance = new_instance;
    module.delete_instance = delete_instance;
    module.open = open;
    module.close = close;
    module.write = write;
    module.get_buffer = get_buffer;
    module.control = control;
    module.delay = delay;
    module.capabilities = capabilities;
    return module;
}

} // namespace sotto::fuzz
