/*
 * Spawns a program with its three standard descriptors redirected and an edited environment, then
 * turns the way it ended into a PlayerOutcome. The parent polls until the child ends or the
 * deadline passes, and only then reads the output files back. Output goes to files rather than
 * pipes, so a child that writes a lot cannot block on a parent that is not reading. The file names
 * are fixed within tmpdir, so runs at the same time need separate folders.
 */
#include "player_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char **environ;

namespace sotto::hostile {
namespace {

// A file that cannot be opened gives an empty string.
std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The parent's environment with TMPDIR replaced and distinct sanitizer exit codes, so
// that a report cannot pass for the player's own exit code 1.
std::vector<std::string> child_environment(const std::string &tmpdir) {
    std::vector<std::string> env;
    std::string asan = "exitcode=86";
    std::string ubsan = "exitcode=87:print_stacktrace=1";
    for (char **entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        if (text.starts_with("TMPDIR=")) {
            continue;
        }
        // 13 is the length of "ASAN_OPTIONS=". Inherited options go first because the sanitizers
        // let a later setting win: "exitcode=1" becomes "exitcode=1:exitcode=86".
        if (text.starts_with("ASAN_OPTIONS=")) {
            asan = text.substr(13) + ":" + asan;
        } else if (text.starts_with("UBSAN_OPTIONS=")) {
            ubsan = text.substr(14) + ":" + ubsan;
        } else {
            env.push_back(text);
        }
    }
    env.push_back("TMPDIR=" + tmpdir);
    env.push_back("ASAN_OPTIONS=" + asan);
    env.push_back("UBSAN_OPTIONS=" + ubsan);
    return env;
}

// The pointers lead into the strings' own buffers, so the texts must outlive them and stay
// unchanged. The final null marks the end of the list for posix_spawn.
std::vector<char *> pointers_to(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (std::string &text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;

    void open(int fd, const std::string &path, int flags) {
        posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0600);
    }
    const posix_spawn_file_actions_t *get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

} // namespace

PlayerOutcome run_player(const std::string &program, const PlayerRun &run, const std::string &tmpdir,
                         std::chrono::milliseconds limit) {
    const std::string out_path = tmpdir + "/player.stdout";
    const std::string err_path = tmpdir + "/player.stderr";
    SpawnActions actions;
    // These opens happen in the child, so the parent's own descriptors stay as they are. O_TRUNC
    // drops the output of an earlier run in the same folder.
    actions.open(0, run.standard_input, O_RDONLY);
    actions.open(1, out_path, O_WRONLY | O_CREAT | O_TRUNC);
    actions.open(2, err_path, O_WRONLY | O_CREAT | O_TRUNC);

    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), run.arguments.begin(), run.arguments.end());
    std::vector<std::string> env_texts = child_environment(tmpdir);
    std::vector<char *> argv = pointers_to(argv_texts);
    std::vector<char *> envp = pointers_to(env_texts);

    PlayerOutcome outcome;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), envp.data()) != 0) {
        outcome.standard_error = "cannot start " + program;
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, 0 means the child is still running; its pid or an error ends the loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait is short. It reaps the child and
            // fills in status for the checks below.
            waitpid(pid, &status, 0);
            outcome.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    outcome.standard_output = read_all(out_path);
    outcome.standard_error = read_all(err_path);
    return outcome;
}

} // namespace sotto::hostile
