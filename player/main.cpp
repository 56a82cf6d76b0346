// sotto: plays MPEG audio and WAVE streams silently. The caller learns the outcome
// from the exit code and from the marker file, which is gone when the player ends.
#include <span>
#include <string>
#include <string_view>

#include "player/marker_file.h"
#include "player/options.h"
#include "player/name_substitution.h"
#include "player/play_properties.h"
#include "player/playback.h"
#include "player/player_engine.h"
#include "player/same_file.h"
#include "player/stop_signals.h"
#include "modules/output/wave_output_name.h"
#include "platform/stream_naming.h"

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;
constexpr char default_stream[] = "-";

bool plays_on_sound_device(std::string_view output) {
    return output.empty() || output.starts_with(sotto::WAVE_DEVICE_PREFIX);
}

// Every way out of here removes the marker: its holder is destroyed last.
int run(std::span<char *> arguments, const sotto::StopSignals &signals) {
    using namespace sotto;
    MarkerFile marker(marker_file_path());
    RunReport report;
    EngineHandle engine = create_player_engine(report);
    if (!engine) return exit_failure;

    ParseResult parsed = parse_options(arguments, [&](int32_t mode) { set_mono_mode(engine.get(), mode); });
    if (parsed.outcome == ParseOutcome::help) return exit_success;
    if (parsed.outcome == ParseOutcome::invalid) return exit_failure;
    PlayerOptions &options = parsed.options;
    if (options.port_flags == 0) options.port_flags = port_line | port_speaker;
    set_play_properties(engine.get(), options.play);

    std::string standard_input(default_stream);
    char *default_names[] = {standard_input.data()};
    std::span<char *> names = arguments.subspan(options.first_stream);
    if (names.empty()) names = default_names;
    for (char *name : names) substitute_name_characters(name);
    const char *output_name = options.output_name ? options.output_name->c_str() : "";
    if (output_overwrites_a_stream(output_name, names)) return exit_failure;

    // A stop asked for before the output exists leaves the output untouched; one that
    // comes while the output opens (waiting for a busy device) ends the waiting.
    if (signals.stop_requested()) return exit_success;
    // The streams a sound server shows are named for it; this sets an environment
    // variable, so it comes before any thread starts (the device's starts at its open).
    if (plays_on_sound_device(output_name)) platform::name_pulse_clients();
    signals.interrupt_on_stop(engine.get());
    output_open(engine.get(), output_name, -1);
    if (output_start(engine.get()) != STATUS_OK) {
        signals.interrupt_on_stop(nullptr);
        return exit_failure;
    }
    OutputControl control{};
    control.port = static_cast<uint32_t>(options.port_flags);
    uint32_t mask = CONTROL_PORT;
    if (options.volume) {
        control.volume = static_cast<uint32_t>(*options.volume);
        mask |= CONTROL_VOLUME;
    }
    output_control(engine.get(), &control, mask);

    play_streams(engine.get(), names, signals, report);
    signals.interrupt_on_stop(nullptr);

    engine.reset();
    return report.output_write_failed ? exit_failure : exit_success;
}

} // namespace

int main(int argc, char **argv) {
    const sotto::StopSignals signals;
    const int code = run(std::span<char *>(argv, static_cast<std::size_t>(argc)).subspan(argc > 0 ? 1 : 0), signals);
    signals.end_by_signal();
    return code;
}
