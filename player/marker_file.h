// The marker file whose disappearance tells the calling program that the player has
// finished. The name "C:\WAVETEMP.TMP" is kept as WAVETEMP.TMP in the temporary
// directory ($TMPDIR, or /tmp when it is unset or empty).
#pragma once

#include <string>

namespace sotto {

std::string marker_file_path();

class MarkerFile {
public:
    // Holds the marker open for reading when it exists.
    explicit MarkerFile(std::string path);
    ~MarkerFile();
    MarkerFile(const MarkerFile &) = delete;
    MarkerFile &operator=(const MarkerFile &) = delete;

    // Removes the marker if it exists now, whether or not it existed at the start.
    void clean_up();

private:
    std::string path_;
    int descriptor_ = -1;
};

} // namespace sotto
