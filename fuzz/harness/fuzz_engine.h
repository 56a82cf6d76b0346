// An engine set up the way the player sets it up, but reading from memory and writing
// to a checking null output, and a playback loop that refuses to spin without progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz/harness/memory_input.h"
#include "sotto/builtin.h"
#include "sotto/engine.h"

namespace sotto::fuzz {

using CodecRegistration = int32_t (*)(CodecModule *);

class FuzzEngine {
public:
    // Registers the given codecs in order (later ones are asked first), the memory
    // input and the null output, and starts the output.
    explicit FuzzEngine(std::initializer_list<CodecRegistration> codecs);
    ~FuzzEngine();
    FuzzEngine(const FuzzEngine &) = delete;
    FuzzEngine &operator=(const FuzzEngine &) = delete;

    // False when the engine or its output could not be brought up (nothing to fuzz).
    bool ready() const { return ready_; }
    Engine *engine() const { return engine_; }

    // Opens and starts `source` as the stream `name` (suffixed to the memory input's
    // prefix). Returns the status of input_start.
    int32_t start_stream(const MemorySource &source, const char *name);

    // Runs decode steps as the player does until one returns something other than
    // 0, -700 or -104 (that status is returned), or until `max_steps` steps ran
    // (then 0). Traps when steps keep succeeding without consuming input.
    int32_t play(size_t max_steps = SIZE_MAX);

    // Ends the stream as the player does.
    void stop_stream();

private:
    Engine *engine_ = nullptr;
    bool ready_ = false;
    MemorySource source_{};
};

} // namespace sotto::fuzz
