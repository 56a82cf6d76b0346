/*
 * Ties the marker to an object: construction opens it if it is there, and destruction closes it
 * and removes the path.
 */
#include "player/marker_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace sotto {

std::string marker_file_path() {
    const char *directory = std::getenv("TMPDIR");
    std::string path = directory != nullptr && *directory != '\0' ? directory : "/tmp";
    if (!path.ends_with('/')) path += '/';
    return path + "WAVETEMP.TMP";
}

MarkerFile::MarkerFile(std::string path) : path_(std::move(path)) {
    descriptor_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
}

MarkerFile::~MarkerFile() { clean_up(); }

void MarkerFile::clean_up() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        // Forgotten once closed, so the destructor's own call after an explicit clean_up cannot
        // close a number since reused.
        descriptor_ = -1;
    }
    if (access(path_.c_str(), F_OK) == 0) std::remove(path_.c_str());
}

} // namespace sotto
