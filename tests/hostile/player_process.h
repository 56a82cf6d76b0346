// Runs the player as a separate process, the way the programs that start it do: with
// its own TMPDIR, standard input from a file, and a time limit.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sotto::hostile {

struct PlayerRun {
    std::vector<std::string> arguments;
    std::string standard_input = "/dev/null";
};

struct PlayerOutcome {
    bool exited = false; // ended by exit(), not by a signal
    int exit_code = -1;
    int signal = 0;
    bool timed_out = false; // killed after the time limit
    std::string standard_output;
    std::string standard_error;
};

// Starts `program` with the run's arguments and TMPDIR set to `tmpdir`, waits at most
// `limit`, and collects what it wrote. Sanitizer reports go to standard error.
PlayerOutcome run_player(const std::string &program, const PlayerRun &run, const std::string &tmpdir,
                         std::chrono::milliseconds limit);

} // namespace sotto::hostile
