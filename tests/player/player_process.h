// Runs the sotto executable as a child process with a chosen working directory,
// TMPDIR, standard input and standard output, and collects what it left behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sotto::testing {

struct PlayerRun {
    std::vector<std::string> arguments;
    std::string working_directory;
    std::string tmpdir;
    std::optional<std::vector<uint8_t>> standard_input; // none: /dev/null
    int standard_output = -1;                           // a descriptor to give the child; -1: a pipe read here
    bool close_output_pipe = false;                     // close the pipe's reading end before the child writes
    std::vector<int> blocked_signals;                   // blocked in the child when it starts the player
};

struct PlayerResult {
    int exit_code = -1; // -1 when ended by a signal
    int signal = 0;
    bool timed_out = false;
    std::vector<uint8_t> standard_output;
    std::string standard_error;
};

class PlayerProcess {
public:
    explicit PlayerProcess(const PlayerRun &run);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess &) = delete;
    PlayerProcess &operator=(const PlayerProcess &) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the child has a handler for `signal_number` (as /proc shows it);
    // false if it does not within the timeout.
    bool wait_until_catching(int signal_number, std::chrono::milliseconds timeout) const;
    // Collects the output and waits for the end, killing the child after the timeout.
    PlayerResult finish(std::chrono::seconds timeout = std::chrono::seconds(30));

private:
    pid_t pid_ = -1;
    int input_fd_ = -1;
    int output_fd_ = -1;
    int error_fd_ = -1;
    std::vector<uint8_t> input_;
    bool finished_ = false;
};

inline PlayerResult run_player(const PlayerRun &run) { return PlayerProcess(run).finish(); }

} // namespace sotto::testing
