// Threads inherit the signal mask of the thread that starts them. A library thread
// started while this guard lives never receives the process's asynchronous signals,
// which stay for the host's own thread: its handlers (and the reads and waits they
// interrupt) rely on being the one that gets them.
#pragma once

#include <signal.h>

namespace sotto::platform {

class AsyncSignalsBlocked {
public:
    AsyncSignalsBlocked() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
            sigaddset(&blocked, signal);
        }
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~AsyncSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AsyncSignalsBlocked(const AsyncSignalsBlocked &) = delete;
    AsyncSignalsBlocked &operator=(const AsyncSignalsBlocked &) = delete;

private:
    sigset_t previous_;
};

} // namespace sotto::platform
