// libFuzzer's custom mutator for the Ogg and FLAC targets: its own mutation, then the
// checksums made right (crc_repair.h). Without this nearly every mutant fails
// a page or frame CRC and is dropped before it reaches the decoder.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/mutators/crc_repair.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned int) {
    const size_t mutated = LLVMFuzzerMutate(data, size, max_size);
    const std::span<uint8_t> bytes(data, mutated);
    sotto::fuzz::repair_flac_frames(bytes);
    sotto::fuzz::repair_ogg_pages(bytes);
    return mutated;
}
