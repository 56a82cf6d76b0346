// A temporary directory that is removed with everything in it, and small file helpers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sotto::testing {

// Creates a uniquely named directory for the lifetime of one object, and moves whole files between
// disk and byte vectors. The integer readers then take little- or big-endian fields out of such a
// vector at a byte offset. A file that can't be opened reads as an empty vector.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sotto-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would delete the directory while the original still uses it.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t le32_at(const std::vector<uint8_t> &b, std::size_t at) {
    // Widening before the shift keeps a top byte of 0x80 or more out of int's sign bit; at()
    // throws past the end.
    return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 |
           uint32_t{b.at(at + 3)} << 24;
}

inline uint32_t le16_at(const std::vector<uint8_t> &b, std::size_t at) {
    return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8;
}

inline uint32_t be32_at(const std::vector<uint8_t> &b, std::size_t at) {
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
           uint32_t{b.at(at + 3)};
}

inline uint32_t be16_at(const std::vector<uint8_t> &b, std::size_t at) {
    // Bytes 01 02 give 258 here, 513 in le16_at.
    return uint32_t{b.at(at)} << 8 | uint32_t{b.at(at + 1)};
}

} // namespace sotto::testing
