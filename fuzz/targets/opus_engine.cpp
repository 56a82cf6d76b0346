// A ".opus" stream through the Opus codec; options as in harness/library_codec_fuzz.h.
#include "fuzz/harness/library_codec_fuzz.h"
#include "fuzz/targets/targets.h"

namespace sotto::fuzz {

int fuzz_opus_engine(const uint8_t *data, size_t size) {
    return fuzz_library_codec(opus_codec_register, "fuzz.opus", data, size);
}

} // namespace sotto::fuzz
