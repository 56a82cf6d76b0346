// The list of conformance streams, which of their layers are built, and the frames of
// a stream as its headers describe them.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/format_rules/mpeg_frame_header.h"

namespace conformance {

const std::string kFolder = SOTTO_CONFORMANCE_DIR;

struct Vector {
    std::string name;
    int layer = 0;
};

// How a stream shows in test listings and failure messages.
inline void PrintTo(const Vector &vector, std::ostream *out) {
    *out << vector.name << " (Layer " << vector.layer << ")";
}

// Every stream of vectors.tsv; one placeholder entry (layer 0) when there is none, so
// that the test reports itself skipped.
inline std::vector<Vector> read_vectors() {
    if (kFolder.empty()) return {{"skipped", 0}};
    std::vector<Vector> vectors;
    std::ifstream file(kFolder + "/vectors.tsv");
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        Vector v;
        std::string layer;
        if (!std::getline(fields, v.name, '\t') || !std::getline(fields, layer, '\t')) continue;
        if (layer.rfind("Layer ", 0) == 0) v.layer = std::atoi(layer.c_str() + 6);
        vectors.push_back(v);
    }
    if (vectors.empty()) return {{"missing", 0}};
    return vectors;
}

inline std::string vector_name(const std::string &name) {
    std::string out = name;
    for (char &c : out)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return out;
}

// The test name of a stream's case.
inline std::string vector_test_name(const testing::TestParamInfo<Vector> &info) { return vector_name(info.param.name); }

// Samples (all channels) of each frame, walking the headers and searching past
// anything that is not one.
inline std::vector<size_t> frame_sizes(const std::vector<uint8_t> &bytes) {
    using namespace sotto::mpeg;
    std::vector<size_t> sizes;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const uint32_t word =
            uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const FrameHeader header = parse_header(word);
        const uint32_t length = has_sync(word) && header_valid(header) ? frame_length(header) : 0;
        if (length == 0 || at + length > bytes.size()) {
            ++at;
            continue;
        }
        sizes.push_back(frame_samples(header) * (header.mode == kModeSingleChannel ? 1u : 2u));
        at += length;
    }
    return sizes;
}

} // namespace conformance
