// Option byte: bits 0-1 mono mode 0-3 (bit 6 adds 4: a mode outside the range the
// player uses), bits 2-3 rate reduction 0-3 (3 is outside the defined range), bit 4 a
// seekable input (so the codec scans the start), bit 5 equalizer gains from the next
// 64 bytes, bit 7 play the stream a second time on the same codec instance.
#include <array>

#include "fuzz/harness/fuzz_bytes.h"
#include "fuzz/harness/fuzz_engine.h"
#include "fuzz/targets/targets.h"

namespace sotto::fuzz {

int fuzz_mpeg_engine(const uint8_t *data, size_t size) {
    FuzzBytes bytes(data, size);
    const uint8_t options = bytes.take_byte();
    FuzzEngine fuzz({mpeg_codec_register});
    if (!fuzz.ready()) {
        return 0;
    }
    Engine *engine = fuzz.engine();
    set_mono_mode(engine, (options & 0x3) + ((options & 0x40) != 0 ? 4 : 0));
    set_rate_reduction(engine, (options >> 2) & 0x3);
    if ((options & 0x20) != 0) {
        std::array<int8_t, EQUALIZER_BYTES> gains{};
        const auto taken = bytes.take(gains.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            gains[i] = static_cast<int8_t>(taken[i]);
        }
        set_equalizer(engine, gains.data());
    }
    const auto stream = bytes.rest();
    const MemorySource source{stream.data(), stream.size(), (options & 0x10) != 0};
    const int plays = (options & 0x80) != 0 ? 2 : 1;
    for (int play = 0; play < plays; ++play) {
        if (fuzz.start_stream(source, "fuzz.mp3") == STATUS_OK) {
            fuzz.play();
            fuzz.stop_stream();
        }
    }
    return 0;
}

} // namespace sotto::fuzz
