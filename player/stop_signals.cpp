#include "player/stop_signals.h"

#include <atomic>
#include <csignal>

namespace sotto {
namespace {

constexpr int stop_signal_numbers[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// The one piece of state a signal handler may touch: the number of the first signal
// that asked for the stop, 0 while none did.
volatile std::sig_atomic_t requested_signal = 0;
// The engine a stop signal interrupts, if any.
std::atomic<Engine *> interrupt_target{nullptr};
static_assert(std::atomic<Engine *>::is_always_lock_free);

extern "C" void request_stop(int signal_number) {
    if (requested_signal == 0) requested_signal = signal_number;
    if (Engine *engine = interrupt_target.load()) engine_interrupt(engine);
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // While one stop signal is handled the others wait, so the first one wins cleanly.
    sigemptyset(&action.sa_mask);
    for (int other : stop_signal_numbers) sigaddset(&action.sa_mask, other);
    // No SA_RESTART: a read waiting on a stalled pipe returns, so the stop is not
    // delayed until more input arrives.
    action.sa_flags = 0;
    sigaction(signal_number, &action, nullptr);
}

bool inherited_as_ignored(int signal_number) {
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void install_stop_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    sigset_t stop_set;
    sigemptyset(&stop_set);
    for (int signal_number : stop_signal_numbers) {
        // A signal the caller chose to ignore (nohup, a background job's SIGINT) stays
        // ignored, as the caller asked.
        if (!inherited_as_ignored(signal_number)) install(signal_number, request_stop);
        sigaddset(&stop_set, signal_number);
    }
    install(SIGPIPE, SIG_IGN);
    sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
}

// Runs before the C++ run-time's own initialisers and before main.
[[gnu::constructor(101)]] void install_stop_handlers_at_start() { install_stop_handlers(); }

} // namespace

StopSignals::StopSignals() { install_stop_handlers(); }

bool StopSignals::stop_requested() const { return requested_signal != 0; }

void StopSignals::interrupt_on_stop(Engine *engine) const {
    interrupt_target.store(engine);
    // A stop that came before the engine was handed over still interrupts it.
    if (engine != nullptr && stop_requested()) engine_interrupt(engine);
}

void StopSignals::end_by_signal() const {
    const int signal_number = requested_signal;
    if (signal_number == 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    std::raise(signal_number);
}

} // namespace sotto
