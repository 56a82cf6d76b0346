// The output file formats and how an output name selects one by its prefix.
#pragma once

#include <cstdint>
#include <string_view>

namespace sotto {

enum class OutputFileFormat : int32_t { raw = 0, wav = 1, aiff = 2, sun = 3 };

struct OutputFileName {
    OutputFileFormat format;
    std::string_view path; // "-" stands for standard output
};

// "raw:", "wav:", "aiff:" and "sun:" select a format and are not part of the path;
// any other name is the path of a raw PCM file.
OutputFileName parse_output_file_name(std::string_view name);

} // namespace sotto
