// SIGINT and SIGTERM ask the player to stop at the next block boundary; once it has
// cleaned up, it ends by the same signal. SIGPIPE is ignored so that a closed pipe
// shows up as a failed write instead of killing the process.
#pragma once

namespace sotto {

class StopSignals {
  public:
    // Installs the handlers; there is one set per process.
    StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    bool stop_requested() const;

    // Ends the process by the signal that asked it to stop, with the signal's default
    // action; returns only when no stop was asked for.
    void end_by_signal() const;
};

} // namespace sotto
