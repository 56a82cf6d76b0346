// Layer III whole-frame decoding (side information, reservoir, scale factors,
// Huffman decoding, stereo, hybrid filter bank and synthesis) on the frames of the
// Layer III conformance streams.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/mpeg/layer3/layer3_state.h"
#include "engine/decode_escape.h"

namespace {

using namespace sotto::mpeg;

// The two parts are copied out separately because load() sends them to different places: side_info
// into the frame buffer, main_data into the reservoir ring.
struct LoadedFrame {
    FrameHeader header;
    std::vector<uint8_t> side_info;
    std::vector<uint8_t> main_data;
};

// The size follows from version and channel mode alone: 32 bytes for MPEG-1 with two channels, 17
// for MPEG-1 mono, and 17 or 9 for the other versions. frames_of() cuts each frame at this point,
// so a wrong size would shift all main data.
uint32_t side_info_bytes(const FrameHeader &h) {
    const bool mono = h.mode == kModeSingleChannel;
    if (h.version == kMpeg1) return mono ? 17 : 32;
    return mono ? 9 : 17;
}

// The Layer III frames of a conformance stream, side information apart from main data.
std::vector<LoadedFrame> frames_of(const std::string &name) {
    const std::vector<uint8_t> bytes = sotto::bench::conformance_stream(name);
    std::vector<LoadedFrame> frames;
    for (const sotto::bench::StreamFrame &frame : sotto::bench::frames_of_layer(bytes, kLayer3Code)) {
        // For an MPEG-1 stereo frame of 417 bytes without a CRC, side information starts at byte 4
        // and main data at byte 36, which leaves 381 bytes of main data.
        const auto side_info = frame.bytes.subspan(sotto::bench::frame_data_offset(frame.header));
        const auto main_data = side_info.subspan(side_info_bytes(frame.header));
        // Both spans view the same bytes, so the side information can end where main_data begins.
        // The parts are copied because the bytes they view are gone when this function returns.
        frames.push_back({frame.header, {side_info.begin(), main_data.begin()}, {main_data.begin(), main_data.end()}});
    }
    return frames;
}

// Loads a frame as the frame reader does: side information into the frame buffer,
// main data appended to the reservoir ring.
void load(BitStream &stream, const LoadedFrame &f) {
    load_frame_bytes(stream, f.side_info.data(), uint32_t(f.side_info.size()));
    reset_cursor(stream);
    // Taken before the loop moves reservoir_write, so that it marks the first byte of this frame's
    // main data.
    stream.reservoir_frame_start = stream.reservoir_write;
    for (uint8_t b : f.main_data) {
        stream.reservoir[stream.reservoir_write] = b;
        stream.reservoir_write = (stream.reservoir_write + 1) % kReservoirBytes;
    }
}

void decode_stream(benchmark::State &state, const char *name, bool two_outputs) {
    const std::vector<LoadedFrame> frames = frames_of(name);
    if (frames.empty()) {
        state.SkipWithError("no conformance streams (configure SOTTO_CONFORMANCE_DIR)");
        return;
    }
    auto stream = std::make_unique<BitStream>();
    std::unique_ptr<Layer3State, void (*)(Layer3State *)> l3(layer3_state_new(), layer3_state_free);
    SynthesisState left, right;
    synthesis_reset(left);
    synthesis_reset(right);
    std::array<int16_t, 4608> pcm{};
    MpegFrame frame;
    size_t next = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        const LoadedFrame &f = frames[next];
        // The first frame does not continue the last one, so on each return to it the reservoir is
        // emptied and the channel state cleared. In between, both carry over, as main data may
        // begin in earlier frames.
        if (next == 0) {
            stream->reservoir_fill = 0;
            clear_layer3_channels(*l3);
        }
        next = next + 1 == frames.size() ? 0 : next + 1;
        load(*stream, f);
        frame.header = f.header;
        // Decided per frame: a mono frame gets one contiguous output even when two are asked for.
        const bool two = two_outputs && f.header.mode != kModeSingleChannel;
        left.pcm_out = pcm.data();
        left.pcm_stride = two ? 2 : 1;
        right.pcm_out = pcm.data() + 1;
        right.pcm_stride = 2;
        try {
            // A frame that ends in a DecodeEscape still counts as an iteration, and the run goes
            // on with the next frame.
            layer3_decode_frame(*stream, frame, *l3, &left, two ? &right : nullptr);
        } catch (const sotto::DecodeEscape &) {}
        // Samples per channel: two granules of 576 in MPEG-1, one in the other versions.
        samples += f.header.version == kMpeg1 ? 1152 : 576;
        benchmark::DoNotOptimize(pcm.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["samples/s"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
}

void BM_Layer3Frame(benchmark::State &state, const char *name) { decode_stream(state, name, true); }
void BM_Layer3FrameLeftOnly(benchmark::State &state, const char *name) { decode_stream(state, name, false); }

BENCHMARK_CAPTURE(BM_Layer3Frame, stereo_44k, "l3-sin1k0db.bit");
BENCHMARK_CAPTURE(BM_Layer3Frame, joint_intensity_44k, "l3-he_mode.bit");
BENCHMARK_CAPTURE(BM_Layer3Frame, mono_48k, "l3-compl.bit");
BENCHMARK_CAPTURE(BM_Layer3Frame, lsf_intensity_22k, "l3-test45.bit");
// The same stream as the first stereo run, so the difference between the two is the cost of the
// second output.
BENCHMARK_CAPTURE(BM_Layer3FrameLeftOnly, stereo_44k, "l3-sin1k0db.bit");

} // namespace
