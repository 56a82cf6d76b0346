/*
 * Splits an output name into a format and a path by comparing its start with a small prefix table.
 */
#include "modules/output/output_file_name.h"

#include <array>

namespace sotto {
namespace {

struct Prefix {
    std::string_view text;
    OutputFileFormat format;
};

constexpr std::array<Prefix, 4> prefixes{{
    {"raw:", OutputFileFormat::raw},
    {"wav:", OutputFileFormat::wav},
    {"aiff:", OutputFileFormat::aiff},
    {"sun:", OutputFileFormat::sun},
}};

} // namespace

OutputFileName parse_output_file_name(std::string_view name) {
    for (const Prefix &prefix : prefixes) {
        // The path is a view into the caller's characters: "wav:a.wav" gives "a.wav".
        if (name.starts_with(prefix.text)) return {prefix.format, name.substr(prefix.text.size())};
    }
    return {OutputFileFormat::raw, name};
}

} // namespace sotto
