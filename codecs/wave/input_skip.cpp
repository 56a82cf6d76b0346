#include "codecs/wave/input_skip.h"

#include <algorithm>
#include <array>

namespace sotto {

uint32_t input_position(const Engine *engine) { return engine->input->position; }

int32_t advance_input_to(Engine *engine, uint32_t target) {
    const InputChannel &input = *engine->input;
    if (input.position < target && (input.capabilities & INPUT_SEEKABLE) != 0 && input.size != 0)
        engine->services.input_seek(engine, std::min(target, input.size));
    std::array<uint8_t, 256> discard{};
    while (input_position(engine) < target) {
        const uint32_t count =
            std::min<uint32_t>(target - input_position(engine), static_cast<uint32_t>(discard.size()));
        const int32_t status = engine->services.input_read(engine, discard.data(), count);
        if (status != STATUS_OK)
            return status;
    }
    return STATUS_OK;
}

} // namespace sotto
