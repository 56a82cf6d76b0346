// Layer III whole-frame decoding (side information, reservoir, scale factors,
// Huffman decoding, stereo, hybrid filter bank and synthesis) on the frames of the
// Layer III conformance streams.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codecs/mpeg/layer3/layer3_state.h"
#include "engine/decode_escape.h"

namespace {

using namespace sotto::mpeg;

struct LoadedFrame {
    FrameHeader header;
    std::vector<uint8_t> side_info;
    std::vector<uint8_t> main_data;
};

uint32_t side_info_bytes(const FrameHeader &h) {
    const bool mono = h.mode == kModeSingleChannel;
    if (h.version == kMpeg1) return mono ? 17 : 32;
    return mono ? 9 : 17;
}

std::vector<LoadedFrame> frames_of(const std::string &name) {
    std::vector<LoadedFrame> frames;
    const std::string dir = SOTTO_CONFORMANCE_DIR;
    if (dir.empty()) return frames;
    std::ifstream in(dir + "/" + name, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const uint32_t word = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                              uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        const FrameHeader header = parse_header(word);
        const uint32_t length = has_sync(word) && header_valid(header) ? frame_length(header) : 0;
        if (length == 0 || header.layer_code != kLayer3Code) {
            ++at;
            continue;
        }
        if (at + length > bytes.size()) break;
        const size_t side = at + (header.protection_bit == 0 ? 6 : 4);
        const size_t main = side + side_info_bytes(header);
        frames.push_back({header, {bytes.begin() + long(side), bytes.begin() + long(main)},
                          {bytes.begin() + long(main), bytes.begin() + long(at + length)}});
        at += length;
    }
    return frames;
}

// Loads a frame as the frame reader does: side information into the frame buffer,
// main data appended to the reservoir ring.
void load(BitStream &stream, const LoadedFrame &f) {
    load_frame_bytes(stream, f.side_info.data(), uint32_t(f.side_info.size()));
    reset_cursor(stream);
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
        if (next == 0) {
            stream->reservoir_fill = 0;
            clear_layer3_channels(*l3);
        }
        next = next + 1 == frames.size() ? 0 : next + 1;
        load(*stream, f);
        frame.header = f.header;
        const bool two = two_outputs && f.header.mode != kModeSingleChannel;
        left.pcm_out = pcm.data();
        left.pcm_stride = two ? 2 : 1;
        right.pcm_out = pcm.data() + 1;
        right.pcm_stride = 2;
        try {
            layer3_decode_frame(*stream, frame, *l3, &left, two ? &right : nullptr);
        } catch (const sotto::DecodeEscape &) {
        }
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
BENCHMARK_CAPTURE(BM_Layer3FrameLeftOnly, stereo_44k, "l3-sin1k0db.bit");

} // namespace
