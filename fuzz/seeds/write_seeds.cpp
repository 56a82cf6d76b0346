// Writes the hand-made seeds of every fuzz target into OUTPUT_DIR/<target>/:
//   sotto_fuzz_seeds OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/seeds/made_seeds.h"

// Makes one folder per seeded target and writes each of its seeds to a file of its own; the first
// write seen to fail ends the run with 1, leaving earlier files in place.
int main(int argc, char **argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    for (const char *target : sotto::seeds::kSeededTargets) {
        const fs::path folder = fs::path(argv[1]) / target;
        fs::create_directories(folder);
        for (const auto &seed : sotto::seeds::made_seeds(target)) {
            // Opening truncates, so a rerun replaces a seed of the same name.
            std::ofstream out(folder / ("made-" + seed.name), std::ios::binary);
            out.write(reinterpret_cast<const char *>(seed.bytes.data()),
                      static_cast<std::streamsize>(seed.bytes.size()));
            // A failed open is caught here too, as it sets the stream's fail state.
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", (folder / seed.name).c_str());
                return 1;
            }
        }
    }
    return 0;
}
