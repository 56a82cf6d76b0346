// Layer II whole-frame decoding: side information, samples and the synthesis of both
// channels, on the frames of the Layer II conformance streams.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/mpeg/layer_decoders.h"
#include "engine/decode_escape.h"

namespace {

using namespace sotto::mpeg;

// Owns its bytes, so it stays valid after the stream it was cut from is gone.
struct LoadedFrame {
    FrameHeader header;
    std::vector<uint8_t> body; // after the header and CRC
};

// The Layer II frames of a conformance stream.
std::vector<LoadedFrame> frames_of(const std::string &name) {
    const std::vector<uint8_t> bytes = sotto::bench::conformance_stream(name);
    std::vector<LoadedFrame> frames;
    for (const sotto::bench::StreamFrame &frame : sotto::bench::frames_of_layer(bytes, kLayer2Code)) {
        // Skips 4 bytes, or 6 when the frame has a CRC, so that decoding starts directly at the
        // bit allocation and the timed loop needs no CRC handling.
        const auto body = frame.bytes.subspan(sotto::bench::frame_data_offset(frame.header));
        // The body is copied because the frame's span points into bytes, which is destroyed on
        // return.
        frames.push_back({frame.header, {body.begin(), body.end()}});
    }
    return frames;
}

// Chooses the synthesis states handed to the decoder: one for each channel, the left one for both,
// or none at all.
enum class Output { Stereo, Mix, None };

// Loads the frames before timing starts, then decodes one per iteration, going round the stream as
// often as the benchmark library asks.
void decode_frames(benchmark::State &state, const char *stream_name, Output output, int32_t rate_shift) {
    const std::vector<LoadedFrame> frames = frames_of(stream_name);
    if (frames.empty()) {
        state.SkipWithError("no conformance streams (configure SOTTO_CONFORMANCE_DIR)");
        return;
    }
    static BitStream stream;
    SynthesisState left, right;
    synthesis_reset(left);
    synthesis_reset(right);
    left.rate_shift = right.rate_shift = rate_shift;
    // Twice what a full-rate stereo frame needs (1152 * 2 = 2304 samples).
    std::array<int16_t, 4608> pcm{};
    MpegFrame frame;
    size_t next = 0;
    for (auto _ : state) {
        const LoadedFrame &f = frames[next];
        // Wraps to the first frame after the last. The synthesis states are not reset there, so
        // their history runs across the seam.
        next = next + 1 == frames.size() ? 0 : next + 1;
        load_frame_bytes(stream, f.body.data(), uint32_t(f.body.size()));
        reset_cursor(stream);
        frame.header = f.header;
        // Single-channel frames get one output even when Stereo is asked for, which is how
        // BM_Layer2Mono runs.
        const bool two = f.header.mode != kModeSingleChannel && output == Output::Stereo;
        // Set again for each frame so that its samples start at the front of the buffer. With two
        // outputs, left fills places 0, 2, 4 and right 1, 3, 5; a single output is written without
        // gaps.
        left.pcm_out = pcm.data();
        left.pcm_stride = two ? 2 : 1;
        right.pcm_out = pcm.data() + 1;
        right.pcm_stride = 2;
        SynthesisState *l = output == Output::None ? nullptr : &left;
        // For a stereo frame, Stereo gives left and right, Mix gives left twice and None gives two
        // null pointers. A single-channel frame under Stereo gives left and null.
        SynthesisState *r = two ? &right : output == Output::Mix ? &left : nullptr;
        try {
            decode_layer2(stream, frame, l, r);
        } catch (const sotto::DecodeEscape &) {
            // A refused frame ends the run with an error, as a time that includes half-decoded
            // frames would mean nothing.
            state.SkipWithError("frame refused");
            return;
        }
        benchmark::DoNotOptimize(pcm.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // seconds of audio per second of decoding
    const double seconds_per_frame = 1152.0 / double(header_sample_rate(frames.front().header));
    // The rate divides seconds of audio by seconds elapsed: a 44.1 kHz frame lasts 1152 / 44100 =
    // 26.1 ms, so 1000 frames a second show as about 26. The first frame's sample rate stands for
    // the whole stream.
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * seconds_per_frame, benchmark::Counter::kIsRate);
}

// l2-fl11: 44.1 kHz stereo; l2-fl13: 32 kHz single channel.
void BM_Layer2Stereo(benchmark::State &state) { decode_frames(state, "l2-fl11.bit", Output::Stereo, 0); }
void BM_Layer2Mono(benchmark::State &state) { decode_frames(state, "l2-fl13.bit", Output::Stereo, 0); }
void BM_Layer2Mixed(benchmark::State &state) { decode_frames(state, "l2-fl11.bit", Output::Mix, 0); }
void BM_Layer2HalfRate(benchmark::State &state) { decode_frames(state, "l2-fl11.bit", Output::Stereo, 1); }
// Bit reading and dequantisation alone, without the synthesis.
void BM_Layer2NoSynthesis(benchmark::State &state) { decode_frames(state, "l2-fl11.bit", Output::None, 0); }

BENCHMARK(BM_Layer2Stereo);
BENCHMARK(BM_Layer2Mono);
BENCHMARK(BM_Layer2Mixed);
BENCHMARK(BM_Layer2HalfRate);
BENCHMARK(BM_Layer2NoSynthesis);

} // namespace
