// Replays saved inputs through a fuzz target without libFuzzer, for any compiler:
//   sotto_fuzz_replay TARGET FILE_OR_DIRECTORY...
// Directories are replayed file by file in name order. Exit code 0 when every input
// ran, 2 for a usage error; a fault ends the process as the sanitizers or a trap do.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "fuzz/targets/targets.h"

namespace {

namespace fs = std::filesystem;

const sotto::fuzz::FuzzTarget *find_target(const char *name) {
    for (const auto &target : sotto::fuzz::kFuzzTargets) {
        if (std::strcmp(target.name, name) == 0) {
            return &target;
        }
    }
    return nullptr;
}

std::vector<fs::path> inputs_under(const fs::path &path) {
    std::vector<fs::path> files;
    if (fs::is_directory(path)) {
        for (const auto &entry : fs::directory_iterator(path)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(path);
    }
    return files;
}

// The input in a heap block of exactly its size, as libFuzzer passes it.
bool replay(const sotto::fuzz::FuzzTarget &target, const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto data = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    target.run(data.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET FILE_OR_DIRECTORY...\n", argv[0]);
        return 2;
    }
    const sotto::fuzz::FuzzTarget *target = find_target(argv[1]);
    if (target == nullptr) {
        std::fprintf(stderr, "unknown fuzz target: %s\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        for (const fs::path &file : inputs_under(argv[i])) {
            if (!replay(*target, file)) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 2;
            }
        }
    }
    return 0;
}
