// The status of an open descriptor (what fstat tells). libc's fstat hands the kernel an
// empty path from libc's own read-only data, and the kernel's read of that byte maps a
// window of libc pages that nothing else in a file run uses; this passes an empty path
// of the program's own: a string literal, which the player's link puts with the data
// every run reads (a named constant would lie among the tables no run reads, and the
// kernel's read would map those).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

namespace sotto {

inline int descriptor_status(int descriptor, struct stat &status) {
    return fstatat(descriptor, "", &status, AT_EMPTY_PATH);
}

} // namespace sotto
