// The decode step of a stream with play controls: the codec's blocks pass through the
// play stage before they are written, and the passes of a loop move the stream back.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/play_settings.h"
#include "engine/play_stage.h"

namespace sotto {

struct PlayState {
    explicit PlayState(const PlaySettings &chosen) : settings(chosen), stage(chosen) {}

    PlaySettings settings;
    PlayStage stage;
    std::vector<int16_t> decoded; // the codec decodes here
    std::vector<int16_t> out;     // what the stage hands on
    AudioFormat written{};        // of the frames the stage holds
    bool finished = false;
    int32_t end_status = STATUS_END_OF_INPUT;
};

// Reads the controls for the stream input_start has just started; STATUS_BAD_PARAMETER
// when one breaks its rules.
int32_t start_play_controls(Engine *engine);
void stop_play_controls(Engine *engine);

// decode_step for a stream with play controls.
int32_t play_decode_step(Engine *engine);

} // namespace sotto
