// Threads a sound device starts for itself must never receive the process's stop
// signals: the host's own thread relies on being the one whose handlers run (and whose
// waits a signal interrupts). A thread inherits the signal mask of the thread that
// starts it, so a device starts its threads inside this guard's scope.
#pragma once

#include <pthread.h>
#include <signal.h>

namespace sotto::platform {

class StopSignalsBlocked {
public:
    StopSignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
            sigaddset(&blocked, signal);
        }
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignalsBlocked(const StopSignalsBlocked &) = delete;
    StopSignalsBlocked &operator=(const StopSignalsBlocked &) = delete;

private:
    sigset_t previous_;
};

} // namespace sotto::platform
