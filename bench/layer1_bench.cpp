// Speed of whole-frame Layer I decoding (bit allocation to PCM) over the frames of a
// conformance stream, stereo into interleaved PCM.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/mpeg/bit_stream.h"
#include "codecs/mpeg/frame_header.h"
#include "codecs/mpeg/layer_decoders.h"
#include "codecs/mpeg/synthesis.h"

namespace {

using namespace sotto::mpeg;

struct Frame {
    FrameHeader header;
    std::vector<uint8_t> body;
};

std::vector<Frame> read_frames(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<Frame> frames;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const uint32_t word = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                              bytes[at + 3];
        const FrameHeader header = parse_header(word);
        const uint32_t length = has_sync(word) && header_valid(header) ? frame_length(header) : 0;
        if (length == 0 || at + length > bytes.size()) {
            ++at;
            continue;
        }
        frames.push_back({header, std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(at + 4),
                                                       bytes.begin() + std::ptrdiff_t(at + length))});
        at += length;
    }
    return frames;
}

void BM_Layer1Frame(benchmark::State &run) {
    const std::string folder = SOTTO_CONFORMANCE_DIR;
    const std::vector<Frame> frames = folder.empty() ? std::vector<Frame>{} : read_frames(folder + "/l1-fl2.bit");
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
