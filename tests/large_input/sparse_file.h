// A sparse file of any size: holes read as zeros and cost no disk space, with chosen
// bytes written at chosen offsets.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sotto::testing {

struct Piece {
    uint64_t offset;
    std::vector<uint8_t> bytes;
};

// False when the file system cannot hold a file of that size.
inline bool make_sparse_file(const std::string &path, uint64_t size, const std::vector<Piece> &pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (const Piece &piece : pieces)
        ok = ok && pwrite(fd, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.offset)) ==
                       static_cast<ssize_t>(piece.bytes.size());
    ::close(fd);
    return ok;
}

// A 44-byte header of 16-bit stereo WAVE at 44100 Hz whose sizes say "to the end".
inline std::vector<uint8_t> open_ended_wave_header() {
    std::vector<uint8_t> h;
    const auto text = [&](const char *s) { h.insert(h.end(), s, s + 4); };
    const auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    text("RIFF");
    le(0xFFFFFFFFu, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(1, 2);
    le(2, 2);
    le(44100, 4);
    le(176400, 4);
    le(4, 2);
    le(16, 2);
    text("data");
    le(0xFFFFFFFFu, 4);
    return h;
}

// Bytes that differ from their neighbours, different for each seed.
inline std::vector<uint8_t> pattern_bytes(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed + i / 256);
    return bytes;
}

} // namespace sotto::testing
