#include "player/marker_file.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace sotto {

std::string marker_file_path() {
    const char *directory = std::getenv("TMPDIR");
    std::string path = directory != nullptr && *directory != '\0' ? directory : "/tmp";
    if (!path.ends_with('/'))
        path += '/';
    return path + "WAVETEMP.TMP";
}

MarkerFile::MarkerFile(std::string path) : path_(std::move(path)) {
    handle_ = std::fopen(path_.c_str(), "r");
}

MarkerFile::~MarkerFile() { clean_up(); }

void MarkerFile::clean_up() {
    if (handle_ != nullptr) {
        std::fclose(handle_);
        handle_ = nullptr;
    }
    if (access(path_.c_str(), F_OK) == 0)
        std::remove(path_.c_str());
}

} // namespace sotto
