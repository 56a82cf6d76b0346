#include "player/stop_signals.h"

#include <csignal>

namespace sotto {
namespace {

// The one piece of state a signal handler may touch: the number of the signal that
// asked for the stop, 0 while none did.
volatile std::sig_atomic_t requested_signal = 0;

extern "C" void request_stop(int signal_number) { requested_signal = signal_number; }

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read waiting on a stalled pipe returns, so the stop is not
    // delayed until more input arrives.
    action.sa_flags = 0;
    sigaction(signal_number, &action, nullptr);
}

} // namespace

StopSignals::StopSignals() {
    install(SIGINT, request_stop);
    install(SIGTERM, request_stop);
    install(SIGPIPE, SIG_IGN);
}

bool StopSignals::stop_requested() const { return requested_signal != 0; }

void StopSignals::end_by_signal() const {
    const int signal_number = requested_signal;
    if (signal_number == 0)
        return;
    install(signal_number, SIG_DFL);
    std::raise(signal_number);
}

} // namespace sotto
