// Speed of whole-frame Layer I decoding (bit allocation to PCM) over the frames of a
// conformance stream, stereo into interleaved PCM.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "codecs/mpeg/bits/bit_stream.h"
#include "modules/format_rules/mpeg_frame_header.h"
#include "codecs/mpeg/layer_decoders.h"
#include "codecs/mpeg/synthesis/synthesis.h"

namespace {

using namespace sotto::mpeg;

struct Frame {
    FrameHeader header;
    std::vector<uint8_t> body;
};

// The Layer I frames of a conformance stream, each kept from after its header (a CRC
// stays in front of the frame's data and is read past when decoding).
std::vector<Frame> layer1_frames(const std::string &name) {
    const std::vector<uint8_t> bytes = sotto::bench::conformance_stream(name);
    std::vector<Frame> frames;
    for (const sotto::bench::StreamFrame &frame : sotto::bench::frames_of_layer(bytes, kLayer1Code))
        frames.push_back({frame.header, {frame.bytes.begin() + 4, frame.bytes.end()}});
    return frames;
}

void BM_Layer1Frame(benchmark::State &run) {
    const std::vector<Frame> frames = layer1_frames("l1-fl2.bit");
    if (frames.empty()) {
        run.SkipWithError("SOTTO_CONFORMANCE_DIR is not set or l1-fl2.bit is missing");
        return;
    }
    SynthesisState left, right;
    synthesis_reset(left);
    synthesis_reset(right);
    std::vector<int16_t> pcm(384 * 2);
    BitStream stream;
    MpegFrame frame;
    size_t next = 0;
    for (auto _ : run) {
        const Frame &f = frames[next];
        next = (next + 1) % frames.size();
        load_frame_bytes(stream, f.body.data(), uint32_t(f.body.size()));
        reset_cursor(stream);
        if (f.header.protection_bit == 0) get_bits(stream, 16);
        frame.header = f.header;
        left.pcm_out = pcm.data();
        right.pcm_out = pcm.data() + 1;
        left.pcm_stride = right.pcm_stride = 2;
        decode_layer1(stream, frame, &left, &right);
        benchmark::DoNotOptimize(pcm.data());
    }
    run.SetItemsProcessed(int64_t(run.iterations()) * 384);
}

BENCHMARK(BM_Layer1Frame);

} // namespace
