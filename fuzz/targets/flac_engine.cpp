// A ".flac" stream through the FLAC codec; options as in harness/library_codec_fuzz.h.
#include "fuzz/harness/library_codec_fuzz.h"
#include "fuzz/targets/targets.h"

namespace sotto::fuzz {

int fuzz_flac_engine(const uint8_t *data, size_t size) {
    return fuzz_library_codec(flac_codec_register, "fuzz.flac", data, size);
}

} // namespace sotto::fuzz
