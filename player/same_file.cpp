/*
 * Compares files by identity instead of by path. The output's identity is taken once, from the
 * path parsed out of its name, and checked against each stream's until one matches. Nothing is
 * opened or changed.
 */
#include "player/same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "modules/output/output_file_name.h"

namespace sotto {
namespace {

constexpr std::string_view standard_stream_name = "-";

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity &) const = default;
};

// Only regular files lose their content when an output is created over them.
std::optional<FileIdentity> identity_of(const struct stat &status) {
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> identity_of(std::string_view name, int standard_descriptor) {
    struct stat status {};
    // "-" is a different descriptor on each side, so a file redirected to both standard input and
    // standard output is still recognised.
    const int result = name == standard_stream_name ? fstat(standard_descriptor, &status)
                                                    : stat(std::string(name).c_str(), &status); // follows links
    if (result != 0) return std::nullopt;
    return identity_of(status);
}

} // namespace

bool output_overwrites_a_stream(std::string_view output_name, std::span<char *const> stream_names) {
    const std::optional<FileIdentity> output = identity_of(parse_output_file_name(output_name).path, STDOUT_FILENO);
    // Needed before the loop: two empty optionals compare equal, so a missing output would match a
    // missing stream.
    if (!output) return false;
    for (const char *name : stream_names) {
        if (identity_of(name, STDIN_FILENO) == output) return true;
    }
    return false;
}

} // namespace sotto
