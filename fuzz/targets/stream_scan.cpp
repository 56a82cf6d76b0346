// Option bytes: byte 0 bits 0-1 mono mode, bits 2-3 rate reduction; bytes 1-3 three
// seek points as fractions of the playing time (value / 255). The stream is always
// seekable, so starting it runs the codec's scan of its beginning (ID3v2 tag, first
// frame, VBR header); then a few blocks are decoded from each seek point.
#include <cmath>

#include "fuzz/harness/fuzz_bytes.h"
#include "fuzz/harness/fuzz_engine.h"
#include "fuzz/targets/targets.h"

namespace sotto::fuzz {
namespace {

constexpr size_t kSeekPoints = 3;
constexpr size_t kStepsPerSeek = 4;

void check_progress(const Engine *engine) {
    const float progress = engine->stream->progress;
    if (!(progress >= 0.0f && progress <= 1.0f)) {
        __builtin_trap(); // a progress fraction outside 0..1 (or not a number)
    }
}

} // namespace

int fuzz_stream_scan(const uint8_t *data, size_t size) {
    FuzzBytes bytes(data, size);
    const uint8_t options = bytes.take_byte();
    const auto seek_points = bytes.take(kSeekPoints);
    FuzzEngine fuzz({mpeg_codec_register});
    if (!fuzz.ready()) {
        return 0;
    }
    Engine *engine = fuzz.engine();
    set_mono_mode(engine, options & 0x3);
    set_rate_reduction(engine, (options >> 2) & 0x3);
    const auto stream = bytes.rest();
    const MemorySource source{stream.data(), stream.size(), true};
    if (fuzz.start_stream(source, "fuzz.mp3") != STATUS_OK) {
        return 0;
    }
    fuzz.play(kStepsPerSeek);
    check_progress(engine);
    for (const uint8_t point : seek_points) {
        input_seek_fraction(engine, static_cast<float>(point) / 255.0f);
        check_progress(engine);
        fuzz.play(kStepsPerSeek);
        check_progress(engine);
    }
    input_seek_seconds(engine, 1.0f);
    fuzz.play(kStepsPerSeek);
    check_progress(engine);
    // A seek to a frame, as the play controls make it: past the frames before it.
    const CodecChannel &codec = *engine->codec;
    if (codec.descriptor != nullptr && codec.descriptor->seek_sample != nullptr && !seek_points.empty()) {
        codec.descriptor->seek_sample(codec.instance, uint64_t{seek_points[0]} * 997);
        fuzz.play(kStepsPerSeek);
        check_progress(engine);
    }
    fuzz.stop_stream();
    return 0;
}

} // namespace sotto::fuzz
