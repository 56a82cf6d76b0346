// Option byte: bit 0 a seekable input, bit 1 play the stream a second time on the same
// codec instance, bit 2 name the stream ".au" instead of ".aiff" (which chooses the
// codec), bits 3-4 mono mode (stored by the codecs, not applied).
#include "fuzz/harness/fuzz_bytes.h"
#include "fuzz/harness/fuzz_engine.h"
#include "fuzz/targets/targets.h"

namespace sotto::fuzz {

int fuzz_aiff_sun_engine(const uint8_t *data, size_t size) {
    FuzzBytes bytes(data, size);
    const uint8_t options = bytes.take_byte();
    FuzzEngine fuzz({aiff_codec_register, sun_codec_register});
    if (!fuzz.ready()) {
        return 0;
    }
    set_mono_mode(fuzz.engine(), (options >> 3) & 0x3);
    const auto stream = bytes.rest();
    const MemorySource source{stream.data(), stream.size(), (options & 0x1) != 0};
    const char *name = (options & 0x4) != 0 ? "fuzz.au" : "fuzz.aiff";
    const int plays = (options & 0x2) != 0 ? 2 : 1;
    for (int play = 0; play < plays; ++play) {
        if (fuzz.start_stream(source, name) == STATUS_OK) {
            fuzz.play();
            fuzz.stop_stream();
        }
    }
    return 0;
}

} // namespace sotto::fuzz
