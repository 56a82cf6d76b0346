// The player's command line: options first, then the stream names.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace sotto {

constexpr int32_t port_line = 1;
constexpr int32_t port_speaker = 2;
constexpr int32_t port_headphone = 4;

// The play controls, each checked; set as the engine's properties of the same names.
struct PlayControlOptions {
    std::optional<std::string> gain;   // "-gain=": decibels as typed
    std::optional<int32_t> replaygain; // "-replaygain=": PLAY_REPLAYGAIN_TRACK or _ALBUM
    std::optional<std::string> start;  // "-start=": a time as typed
    std::optional<std::string> length; // "-length=": a time above 0 as typed
    std::optional<int32_t> passes;     // "-loop=": 1 or more, or PLAY_LOOP_FOREVER
    std::optional<int32_t> fade_ms;    // "-fade=": 1 to 10000
};

struct PlayerOptions {
    std::optional<std::string> output_name; // none: the default output
    int32_t port_flags = 0;                 // 0 until a "-port=" is given
    std::optional<int32_t> volume;          // 0 to 100
    PlayControlOptions play;                // for every stream
    std::size_t first_stream = 0;           // index of the first stream name in the arguments
};

enum class ParseOutcome { play, help, invalid };

struct ParseResult {
    ParseOutcome outcome;
    PlayerOptions options;
};

// Acts on the options in order, calling `set_mono_mode` for each "-mono" option as it
// is met, and stops at the first argument that is not an option, at "-h"/"-help" and
// at the first invalid option. `arguments` excludes the program name; an output name
// is substituted in place before it is kept.
ParseResult parse_options(std::span<char *> arguments, const std::function<void(int32_t)> &set_mono_mode);

} // namespace sotto
