/*
 * Implements the engine's input interface over a MemorySource. A new instance picks the source up
 * from the engine's user_data, open rewinds it, and read, read_some and seek move one shared
 * position that stays between 0 and the source's size.
 */
#include "fuzz/harness/memory_input.h"

#include <cstring>
#include <new>

#include "sotto/engine.h"

namespace sotto::fuzz {
namespace {

struct MemoryInput {
    const MemorySource *source = nullptr;
    Engine *engine = nullptr;
    size_t position = 0;
    bool open = false;
};

MemoryInput &as_input(void *instance) { return *static_cast<MemoryInput *>(instance); }

int32_t probe(const char *name) {
    // Only the prefix is compared, so whatever follows "memory:" is accepted.
    const size_t prefix = std::strlen(kMemoryInputPrefix);
    return name != nullptr && std::strncmp(name, kMemoryInputPrefix, prefix) == 0 ? 0 : -1;
}

int32_t new_instance(void **instance, const char *, ModuleEntry *, Engine *engine) {
    if (instance == nullptr || engine == nullptr || engine->user_data == nullptr) {
        return STATUS_BAD_PARAMETER;
    }
    auto *input = new (std::nothrow) MemoryInput;
    if (input == nullptr) {
        return STATUS_NO_MEMORY;
    }
    // The pointer is kept, not the bytes, so the source has to outlive the instance. The cast is
    // unchecked: user_data must really point to a MemorySource.
    input->source = static_cast<const MemorySource *>(engine->user_data);
    input->engine = engine;
    *instance = input;
    return STATUS_OK;
}

int32_t delete_instance(void *instance) {
    delete static_cast<MemoryInput *>(instance);
    return STATUS_OK;
}

int32_t open(void *instance) {
    MemoryInput &input = as_input(instance);
    // Rewinding here lets the same instance be opened again and deliver the stream from byte 0.
    input.position = 0;
    input.open = true;
    // A null type leaves the engine's own value as it was.
    if (input.source->mime_type != nullptr) input.engine->input->mime_type = input.source->mime_type;
    return STATUS_OK;
}

int32_t close(void *instance) {
    as_input(instance).open = false;
    return STATUS_OK;
}

// All or nothing, as the file input reads.
int32_t read(void *instance, void *buffer, uint32_t count) {
    MemoryInput &input = as_input(instance);
    if (!input.open) {
        __builtin_trap(); // the engine read a stream it had not opened
    }
    const MemorySource &source = *input.source;
    // The subtraction cannot wrap because position never exceeds the size. With 10 bytes, position
    // 8 and count 4, only 2 are left, so nothing is copied, position jumps to 10 and the result is
    // 0.
    if (count == 0 || count > source.size - input.position) {
        input.position = source.size;
        return 0;
    }
    std::memcpy(buffer, source.data + input.position, count);
    input.position += count;
    return static_cast<int32_t>(count);
}

// What is left, up to `count`, as the file input hands over a file's bytes.
int32_t read_some(void *instance, void *buffer, uint32_t count) {
    MemoryInput &input = as_input(instance);
    if (!input.open) {
        __builtin_trap();
    }
    const MemorySource &source = *input.source;
    const size_t left = source.size - input.position;
    // With 2 bytes left and a count of 4 this hands over 2; at the end it gives 0.
    const size_t given = count < left ? count : left;
    std::memcpy(buffer, source.data + input.position, given);
    input.position += given;
    return static_cast<int32_t>(given);
}

int32_t seek(void *instance, uint32_t position) {
    MemoryInput &input = as_input(instance);
    // A position equal to the size is allowed and leaves nothing to read.
    if (!input.source->seekable || position > input.source->size) {
        return STATUS_FAILED;
    }
    input.position = position;
    return STATUS_OK;
}

uint32_t seekable(void *instance) { return as_input(instance).source->seekable ? INPUT_SEEKABLE : 0; }

uint32_t size(void *instance) {
    const MemorySource &source = *as_input(instance).source;
    return source.seekable ? static_cast<uint32_t>(source.size) : 0;
}

} // namespace

InputModule memory_input_module() {
    InputModule module{};
    module.version = MODULE_INTERFACE_VERSION;
    module.probe = probe;
    module.new_instance = new_instance;
    module.delete_instance = delete_instance;
    module.open = open;
    module.close = close;
    module.read = read;
    module.read_some = read_some;
    module.seek = seek;
    module.seekable = seekable;
    module.size = size;
    return module;
}

} // namespace sotto::fuzz
