// A ".ogg" stream through the Vorbis codec; options as in harness/library_codec_fuzz.h.
#include "fuzz/harness/library_codec_fuzz.h"
#include "fuzz/targets/targets.h"

namespace sotto::fuzz {

int fuzz_vorbis_engine(const uint8_t *data, size_t size) {
    return fuzz_library_codec(vorbis_codec_register, "fuzz.ogg", data, size);
}

} // namespace sotto::fuzz
