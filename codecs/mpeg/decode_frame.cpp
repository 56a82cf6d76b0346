// One frame: read it, choose the output rate and the routing of the two channels into
// the PCM block, and run the layer decoder.
#include <algorithm>
#include <array>

#include "codecs/mpeg/stream/frame_body.h"
#include "codecs/mpeg/stream/frame_reader.h"
#include "codecs/mpeg/stream/header_frame.h"
#include "codecs/mpeg/layer3/layer3_state.h"
#include "codecs/mpeg/layer3/main_data.h"
#include "codecs/mpeg/mpeg_decoder.h"

namespace sotto::mpeg {
namespace {

int32_t rate_shift_for(int32_t rate_reduction, int32_t sample_rate) {
    if (rate_reduction == 1) return sample_rate >= 32000 ? 1 : 0;
    if (rate_reduction == 2) return sample_rate >= 32000 ? 2 : sample_rate >= 16000 ? 1 : 0;
    return 0;
}

struct Outputs {
    SynthesisState *left = nullptr;
    SynthesisState *right = nullptr;
    uint32_t channels = 0;
};

void route(SynthesisState &state, int16_t *out, int32_t stride) {
    state.pcm_out = out;
    state.pcm_stride = stride;
}

// Mono modes other than left, right and mix play stereo.
Outputs choose_outputs(MpegDecoder &d, int16_t *pcm) {
    if (d.frame.header.mode == kModeSingleChannel) {
        route(d.synth_left, pcm, 1);
        return {&d.synth_left, nullptr, 1};
    }
    switch (d.mono_mode) {
    case 1: route(d.synth_left, pcm, 1); return {&d.synth_left, nullptr, 1};
    case 2: route(d.synth_right, pcm, 1); return {nullptr, &d.synth_right, 1};
    case 3: route(d.synth_left, pcm, 1); return {&d.synth_left, &d.synth_left, 1};
    default:
        route(d.synth_left, pcm, 2);
        route(d.synth_right, pcm + 1, 2);
        return {&d.synth_left, &d.synth_right, 2};
    }
}

// Enough of a body for the Xing fields and an encoder tag after them.
constexpr size_t kHeaderFrameBytes = 256;

// The first frame after a start, seek or reset may be a header frame: it is not
// decoded. At the stream's start its encoder tag, if any, sets the gapless trimming:
// the encoder's delay plus the decoder's own at the start, the padding less the
// decoder's delay (which shifted it that much into the decoded output) at the end.
// After a seek only the end is trimmed.
bool take_header_frame(MpegDecoder &d, const FrameHeader &header) {
    std::array<uint8_t, kHeaderFrameBytes> body{};
    const size_t count = copy_frame_body(d.stream, header, body);
    const HeaderFrame found = read_header_frame(std::span(body.data(), count), header);
    if (!found.found) return false;
    if (found.frames) d.declared_frames = *found.frames;
    publish_encoder_gains(d, found.gains);
    if (found.gap && d.gapless) {
        const uint32_t shift = uint32_t(rate_shift_for(d.rate_reduction, header_sample_rate(header)));
        const uint32_t skip = d.at_stream_start ? (found.gap->delay + kDecoderDelay) >> shift : 0;
        const uint32_t hold = found.gap->padding > kDecoderDelay ? (found.gap->padding - kDecoderDelay) >> shift : 0;
        d.trim.configure(skip, hold);
    }
    return true;
}

} // namespace

// A stream that ends before the frame count of its header frame was cut short: its
// end is not where the encoder put the padding. Played from its start, that is known.
bool cut_short(const MpegDecoder &d) {
    return d.at_stream_start && d.declared_frames != 0 && d.frames_read < d.declared_frames;
}

int32_t decode_audio(MpegDecoder &d, PcmBlock &pcm) {
    for (;;) {
        const int32_t status = decode_frame(d, pcm);
        if (status == kHeaderFrameSkipped || status == kFramePassedOver) continue;
        if (status == STATUS_END_OF_INPUT && d.trim.held_frames() != 0 && cut_short(d)) {
            pcm.channels = d.trim.channels();
            pcm.sample_rate = d.trim.sample_rate();
            pcm.frames = d.trim.release(static_cast<int16_t *>(pcm.data));
            return STATUS_OK;
        }
        if (status == STATUS_END_OF_INPUT) d.trim.finish();
        if (status != STATUS_OK) return status;
        pcm.frames = d.trim.apply(static_cast<int16_t *>(pcm.data), pcm.frames, pcm.channels, pcm.sample_rate);
        if (pcm.frames != 0) return STATUS_OK;
    }
}

namespace {

// Reads the next frame; kHeaderFrameSkipped for a header frame, which is taken in.
int32_t read_audio_frame(MpegDecoder &d) {
    const int32_t status = read_frame(d.stream, d.frame.header);
    if (status != STATUS_OK) return status;
    // The Layer III state (15 KiB) is made for the first Layer III frame, so that a
    // Layer I or II stream never holds it.
    const uint32_t layer = d.frame.header.layer_code;
    if (layer != kLayer1Code && layer != kLayer2Code && !d.layer3) {
        d.layer3.reset(layer3_state_new());
        if (!d.layer3) return STATUS_NO_MEMORY;
    }
    if (d.first_frame_pending) {
        d.first_frame_pending = false;
        if (take_header_frame(d, d.frame.header)) return kHeaderFrameSkipped;
    }
    ++d.frames_read;
    return STATUS_OK;
}

int32_t rate_shift_of(const MpegDecoder &d, const FrameHeader &header) {
    return rate_shift_for(d.rate_reduction, header_sample_rate(header));
}

// Decodes the frame read last into `pcm`.
void decode_read_frame(MpegDecoder &d, PcmBlock &pcm) {
    const FrameHeader &header = d.frame.header;
    const int32_t shift = rate_shift_of(d, header);
    pcm.sample_rate = uint32_t(header_sample_rate(header) >> shift);
    d.synth_left.rate_shift = shift;
    d.synth_right.rate_shift = shift;

    const Outputs outputs = choose_outputs(d, static_cast<int16_t *>(pcm.data));
    pcm.channels = outputs.channels;

    d.frame.engine = d.engine;
    d.frame.rate_shift = shift;
    switch (header.layer_code) {
    case kLayer1Code: decode_layer1(d.stream, d.frame, outputs.left, outputs.right); break;
    case kLayer2Code: decode_layer2(d.stream, d.frame, outputs.left, outputs.right); break;
    default:
        d.layer3->engine = d.engine;
        d.layer3->rate_shift = shift;
        layer3_decode_frame(d.stream, d.frame, *d.layer3, outputs.left, outputs.right);
        break;
    }
    pcm.frames = frame_samples(header) >> shift;
}

// Frames decoded and dropped before the one that holds a seek target: they rebuild the
// history a frame's output depends on (the filter bank's overlap, the synthesis
// window), which one frame covers; the bit reservoir's bytes are there anyway.
constexpr uint64_t kPrerollFrames = 2;

// On the way to a seek target: the frames well before it are read and passed over
// (a Layer III frame's main data counted into the reservoir), the last few before it
// are decoded and dropped, and the one that holds it delivers from the target on.
int32_t decode_toward_target(MpegDecoder &d, PcmBlock &pcm) {
    const int32_t status = read_audio_frame(d);
    if (status != STATUS_OK) return status;
    // The first audio frame: the start trim is known now, and the target takes it over.
    if (!d.target_trimmed) {
        *d.sample_target += d.trim.skip();
        d.trim.configure(0, d.trim.hold());
        d.target_trimmed = true;
    }
    const FrameHeader &header = d.frame.header;
    const uint64_t frames = frame_samples(header) >> rate_shift_of(d, header);
    const uint64_t target = *d.sample_target;
    const uint64_t first = d.decoded_frames;
    d.decoded_frames += frames;
    if (first + frames * (kPrerollFrames + 1) <= target) {
        if (header.layer_code == kLayer3Code) count_main_data(d.stream);
        return kFramePassedOver;
    }
    decode_read_frame(d, pcm);
    if (d.decoded_frames <= target) return kFramePassedOver;
    const uint32_t drop = uint32_t(target > first ? target - first : 0);
    auto *samples = static_cast<int16_t *>(pcm.data);
    std::copy(samples + std::size_t{drop} * pcm.channels, samples + std::size_t{pcm.frames} * pcm.channels, samples);
    pcm.frames -= drop;
    d.sample_target.reset();
    return STATUS_OK;
}

} // namespace

int32_t decode_frame(MpegDecoder &d, PcmBlock &pcm) {
    if (d.sample_target) return decode_toward_target(d, pcm);
    const int32_t status = read_audio_frame(d);
    if (status != STATUS_OK) return status;
    decode_read_frame(d, pcm);
    return STATUS_OK;
}

} // namespace sotto::mpeg
