// Reads back the chunk layout of a RIFF or RF64 file the way a tolerant reader does,
// for tests that check what the file output wrote.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sotto::testing {

struct RiffChunk {
    std::size_t body; // offset of the chunk's first body byte
    uint32_t size;    // the 32-bit size field
};

struct RiffLayout {
    std::string form; // "RIFF" or "RF64"
    uint32_t form_size = 0;
    std::map<std::string, RiffChunk> chunks;

    std::optional<RiffChunk> chunk(const std::string &id) const {
        const auto found = chunks.find(id);
        return found == chunks.end() ? std::nullopt : std::optional<RiffChunk>(found->second);
    }
};

// Walks the chunks after "WAVE"; stops at the "data" chunk, whose size may say "unknown".
inline RiffLayout read_riff_layout(const std::vector<uint8_t> &file) {
    RiffLayout layout;
    if (file.size() < 12) return layout;
    layout.form.assign(file.begin(), file.begin() + 4);
    layout.form_size = le32_at(file, 4);
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::string id(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 4));
        const uint32_t size = le32_at(file, at + 4);
        layout.chunks[id] = {at + 8, size};
        if (id == "data") break;
        at += 8 + size + (size & 1);
    }
    return layout;
}

} // namespace sotto::testing
