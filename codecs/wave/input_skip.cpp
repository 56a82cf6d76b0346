/*
 * Moves the input forward only; a target at or behind the current position succeeds at once. A
 * seekable input of known size is asked to seek, and whatever distance is still left is read and
 * thrown away.
 */
#include "codecs/wave/input_skip.h"

#include <algorithm>
#include <array>

namespace sotto {

uint64_t input_position(const Engine *engine) { return engine->input->position64; }

uint64_t input_size(const Engine *engine) { return engine->input->size64; }

int32_t advance_input_to(Engine *engine, uint64_t target) {
    const InputChannel &input = *engine->input;
    const uint64_t size = input_size(engine);
    if (input_position(engine) < target && (input.capabilities & INPUT_SEEKABLE) != 0 && size != 0) {
        // Tested before the seek, so a failure here leaves the input where it was.
        if (target > size) return STATUS_END_OF_INPUT;
        engine->services.input_seek64(engine, target);
    }
    std::array<uint8_t, 4096> discard{};
    while (input_position(engine) < target) {
        // A long skip on a pipe ends when the host asks the engine to stop.
        if (engine_interrupted(engine) != 0) return STATUS_END_OF_INPUT;
        // Skipping 10000 bytes takes reads of 4096, 4096 and 1808.
        const uint32_t count =
            static_cast<uint32_t>(std::min<uint64_t>(target - input_position(engine), discard.size()));
        const int32_t status = engine->services.input_read(engine, discard.data(), count);
        if (status != STATUS_OK) return status;
    }
    return STATUS_OK;
}

} // namespace sotto
