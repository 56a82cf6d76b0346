/*
 * Starts the player with fork and execve, joined to this process by pipes, and gathers its output
 * and the way it ended. The constructor launches the child and returns at once, so a test can send
 * signals or create files while it runs. After that, finish feeds the input and drains both
 * outputs in one poll loop, then reaps the child; it is meant to be called once. If it is never
 * called, the destructor kills and reaps the child. A descriptor of -1 means closed throughout,
 * which the loop and the cleanup both rely on.
 */
#include "player_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

extern char **environ;

namespace sotto::testing {
namespace {

std::vector<std::string> child_environment(const std::string &tmpdir) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        // An inherited TMPDIR is dropped, as a second entry of that name would leave it open which
        // one the child sees.
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
    }
    env.push_back("TMPDIR=" + tmpdir);
    return env;
}

// The result points into the strings and ends with the null that execve needs, so the strings must
// stay alive and unchanged until then.
std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> out;
    for (std::string &t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

void close_if_open(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

PlayerProcess::PlayerProcess(const PlayerRun &run) : input_(run.standard_input.value_or(std::vector<uint8_t>{})) {
    std::vector<std::string> args{SOTTO_PLAYER_PATH};
    args.insert(args.end(), run.arguments.begin(), run.arguments.end());
    // Everything that allocates is done before the fork. Tests run writer threads in this process,
    // and the child of a threaded process may call just async-signal-safe functions until it
    // execs.
    std::vector<std::string> env = child_environment(run.tmpdir);
    std::vector<char *> argv = pointers(args);
    std::vector<char *> envp = pointers(env);

    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of the player. If it held the writing end of its own
    // input, it would never see the end of that input.
    if (run.standard_input)
        pipe2(in_pipe, O_CLOEXEC);
    else
        in_pipe[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (run.standard_output < 0) pipe2(out_pipe, O_CLOEXEC);
    pipe2(err_pipe, O_CLOEXEC);
    const int child_out = run.standard_output >= 0 ? run.standard_output : out_pipe[1];
    // Closed before the fork: closed after it, a child quick enough to write all of a
    // short output into the pipe's buffer and exit would never see the reader gone.
    if (run.close_output_pipe) close_if_open(out_pipe[0]);

    // A child that closes its input early must not end this process with SIGPIPE; the
    // child itself starts with the default action, as any program does.
    signal(SIGPIPE, SIG_IGN);
    // The child is born with the signals blocked, so none sent right after the fork can
    // reach it before the player runs.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int signal_number : run.blocked_signals) sigaddset(&blocked, signal_number);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    pid_ = fork();
    // The parent gets its old mask back, while the child keeps the blocked one, which survives
    // execve.
    if (pid_ != 0) pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (pid_ == 0) {
        // An ignored signal stays ignored across execve, so the default must be put back here.
        signal(SIGPIPE, SIG_DFL);
        // The copies made by dup2 do not carry the close-on-exec flag, so these three stay open in
        // the player.
        dup2(in_pipe[0], 0);
        dup2(child_out, 1);
        dup2(err_pipe[1], 2);
        // A failed chdir or execve shows up as exit code 127. _exit leaves out the parent's exit
        // handlers and buffered output, which the child has copies of.
        if (!run.working_directory.empty() && chdir(run.working_directory.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The child's ends must be closed here, or reading its output would never reach the end. A
    // descriptor supplied by the caller is not touched.
    close_if_open(in_pipe[0]);
    close_if_open(out_pipe[1]);
    close_if_open(err_pipe[1]);
    input_fd_ = in_pipe[1];
    output_fd_ = out_pipe[0];
    error_fd_ = err_pipe[0];
    // A blocking write of a large input could wait for a child that is itself waiting for its
    // output to be read.
    if (input_fd_ >= 0) fcntl(input_fd_, F_SETFL, O_NONBLOCK);
}

PlayerProcess::~PlayerProcess() {
    if (!finished_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_if_open(input_fd_);
    close_if_open(output_fd_);
    close_if_open(error_fd_);
}

bool PlayerProcess::wait_until_catching(int signal_number, std::chrono::milliseconds timeout) const {
    const std::string status_path = "/proc/" + std::to_string(pid_) + "/status";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status(status_path);
        std::string line;
        while (std::getline(status, line)) {
            // SigCgt is a hexadecimal mask with signal n at bit n - 1; SIGTERM, 15, is bit 14, or
            // 0x4000.
            if (line.rfind("SigCgt:", 0) == 0 &&
                ((std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1) != 0)
                return true;
        }
    }
    return false;
}

PlayerResult PlayerProcess::finish(std::chrono::seconds timeout) {
    PlayerResult result;
    finished_ = true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t written = 0;
    if (input_fd_ >= 0 && input_.empty()) close_if_open(input_fd_);
    while (output_fd_ >= 0 || error_fd_ >= 0 || input_fd_ >= 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timed_out = true;
            kill(pid_, SIGKILL);
            break;
        }
        // poll skips negative descriptors and leaves their revents at 0, so a closed stream is
        // passed over below.
        pollfd fds[3] = {{output_fd_, POLLIN, 0}, {error_fd_, POLLIN, 0}, {input_fd_, POLLOUT, 0}};
        // Waking at least every 100 ms lets the deadline be checked while the child is silent.
        if (poll(fds, 3, 100) <= 0) continue;
        char buffer[65536];
        if (fds[0].revents != 0) {
            const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
            if (n <= 0)
                close_if_open(output_fd_);
            else
                result.standard_output.insert(result.standard_output.end(), buffer, buffer + n);
        }
        if (fds[1].revents != 0) {
            const ssize_t n = ::read(error_fd_, buffer, sizeof buffer);
            if (n <= 0)
                close_if_open(error_fd_);
            else
                result.standard_error.append(buffer, static_cast<std::size_t>(n));
        }
        if (fds[2].revents != 0) {
            const ssize_t n = ::write(input_fd_, input_.data() + written, input_.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n <= 0 || written == input_.size()) close_if_open(input_fd_);
        }
    }
    int status = 0;
    // The child may close its outputs and run on, so the deadline holds here too.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline && !result.timed_out) {
            result.timed_out = true;
            kill(pid_, SIGKILL);
        }
        usleep(2000);
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

} // namespace sotto::testing
