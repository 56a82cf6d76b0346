// Every catchable signal whose default action would end the process (HUP, INT, QUIT,
// TERM, USR1, USR2, ALRM, XCPU, XFSZ, VTALRM, PROF) asks the player to stop at the next
// step; once it has flushed its output, patched the file headers and removed the
// marker, it ends by that same signal. SIGPIPE is ignored so that a closed pipe shows
// up as a failed write instead of killing the process.
//
// The handlers are installed before main runs, and the stop signals are unblocked only
// after that: a caller that spawns the player with these signals blocked closes the
// short window between exec and the first instruction of the program, since a signal
// sent meanwhile stays pending and then takes the orderly path.
#pragma once

#include "sotto/sotto.h"

namespace sotto {

class StopSignals {
public:
    // Makes sure the handlers are installed; they are process-wide.
    StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    bool stop_requested() const;

    // While set, a stop signal also interrupts `engine` (engine_interrupt), so that a
    // wait for the sound device ends at once; null clears it. Clear it before the
    // engine is deleted.
    void interrupt_on_stop(Engine *engine) const;

    // Ends the process by the signal that asked it to stop, with the signal's default
    // action; returns only when no stop was asked for.
    void end_by_signal() const;
};

} // namespace sotto
