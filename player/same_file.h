// Guards the user's files: an output that would truncate one of the streams the run is
// about to read is refused before it is opened.
#pragma once

#include <span>
#include <string_view>

namespace sotto {

// True when `output_name` (an output name as the file output takes it, prefix and
// all; "-" is standard output) is the same regular file as one of `stream_names`
// ("-" is standard input): the same device and inode, so another path to it, "./",
// a symbolic link or a hard link all count. Names that are not existing files never
// match.
bool output_overwrites_a_stream(std::string_view output_name, std::span<char *const> stream_names);

} // namespace sotto
