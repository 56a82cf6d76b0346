// An input module that serves bytes from memory, so that fuzz inputs reach the codecs
// through the engine's input channel exactly as file bytes do.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sotto/modules.h"

namespace sotto::fuzz {

// The bytes one stream delivers and whether the input claims to be seekable.
// The engine's `user_data` points to it while the stream is open.
struct MemorySource {
    const uint8_t *data = nullptr;
    size_t size = 0;
    bool seekable = false;
    const char *mime_type = nullptr; // offered to codec selection, as the file input's recogniser does
};

// Name under which the module accepts streams (it refuses every other name).
inline constexpr const char *kMemoryInputPrefix = "memory:";

InputModule memory_input_module();

} // namespace sotto::fuzz
