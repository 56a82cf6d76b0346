#include "player/playback.h"

namespace sotto {
namespace {

bool step_again(int32_t status) {
    return status == STATUS_OK || status == STATUS_DECODE_ERROR || status == STATUS_AGAIN;
}

bool must_stop(const StopSignals &signals, const RunReport &report) {
    return signals.stop_requested() || report.output_write_failed;
}

void play_stream(Engine *engine, char *name, const StopSignals &signals, const RunReport &report) {
    input_open(engine, name, -1);
    if (input_start(engine) != STATUS_OK) return;
    while (!must_stop(signals, report) && step_again(decode_step(engine))) {}
    // A stopped run drops what the output still holds instead of letting it play out.
    if (!signals.stop_requested()) output_control(engine, nullptr, CONTROL_STREAM_END);
    input_stop(engine);
}

} // namespace

void play_streams(Engine *engine, std::span<char *> names, const StopSignals &signals, const RunReport &report) {
    for (char *name : names) {
        if (must_stop(signals, report)) break;
        play_stream(engine, name, signals, report);
    }
    if (signals.stop_requested()) output_control(engine, nullptr, CONTROL_FLUSH);
    // Closing the output plays out what it still holds. It is done here rather than by
    // engine_delete so that a stop signal can still cut it short.
    output_stop(engine);
}

} // namespace sotto
