// The writing end of a named pipe for a test's writer thread: SIGPIPE is blocked in
// that thread first, so a reader that goes away makes write() fail instead of killing
// the test program.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace sotto::testing {

// Waits for a reader as open() does; the descriptor, or -1.
inline int open_pipe_for_writing(const std::string &fifo) {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    return ::open(fifo.c_str(), O_WRONLY);
}

} // namespace sotto::testing
