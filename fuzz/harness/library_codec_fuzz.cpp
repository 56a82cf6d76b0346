/*
 * Turns one fuzz input into a playback run: option bytes are taken off the front, and what is left
 * becomes the stream of an engine given the one codec. Each pass starts the stream, may seek
 * part-way, plays on and stops.
 */
#include "fuzz/harness/library_codec_fuzz.h"

#include "fuzz/harness/fuzz_bytes.h"

namespace sotto::fuzz {
namespace {

constexpr size_t kStepsBeforeSeek = 3;

} // namespace

// Must agree with how fuzz_library_codec reads bit 4: 0x11 gives 2, 0x01 gives 1.
size_t library_codec_option_bytes(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    return (data[0] & 0x10) != 0 ? 2 : 1;
}

int fuzz_library_codec(CodecRegistration codec, const char *stream_name, const uint8_t *data, size_t size,
                       const char *mime_type) {
    FuzzBytes bytes(data, size);
    const uint8_t options = bytes.take_byte();
    const bool seeks = (options & 0x10) != 0;
    const uint8_t seek_point = seeks ? bytes.take_byte() : 0;
    FuzzEngine fuzz({codec});
    if (!fuzz.ready()) {
        return 0;
    }
    set_mono_mode(fuzz.engine(), (options >> 2) & 0x3);
    const auto stream = bytes.rest();
    const MemorySource source{stream.data(), stream.size(), (options & 0x1) != 0, mime_type};
    const int plays = (options & 0x2) != 0 ? 2 : 1;
    for (int play = 0; play < plays; ++play) {
        if (fuzz.start_stream(source, stream_name) != STATUS_OK) {
            continue;
        }
        if (seeks && fuzz.play(kStepsBeforeSeek) == STATUS_OK) {
            // A seek byte of 51 asks for 51 / 255 = 0.2 of the stream.
            input_seek_fraction(fuzz.engine(), static_cast<float>(seek_point) / 255.0f);
            const float progress = fuzz.engine()->stream->progress;
            // Written as a negated range test because NaN fails both comparisons.
            if (!(progress >= 0.0f && progress <= 1.0f)) {
                __builtin_trap(); // a progress fraction outside 0..1 (or not a number)
            }
        }
        fuzz.play();
        fuzz.stop_stream();
    }
    return 0;
}

} // namespace sotto::fuzz
