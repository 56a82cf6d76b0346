// The decode step: one block from the codec into the output's buffer (or the engine's
// default buffer), under the recovery point that decoder errors escape to; then
// progress, format changes and the write.
#include "engine/block_output.h"
#include "engine/decode_escape.h"
#include "engine/engine_core.h"
#include "engine/report.h"
#include "engine/stream_position.h"

namespace {

// Change flags of a block against the format of the block before it.
uint32_t format_changes(const PcmBlock &pcm, const AudioFormat &before) {
    uint32_t flags = 0;
    if (pcm.bytes_per_sample != before.bytes_per_sample) {
        flags |= CONTROL_BYTES_PER_SAMPLE;
    }
    if (pcm.channels != before.channels) {
        flags |= CONTROL_CHANNELS | CONTROL_FORMAT;
    }
    if (pcm.sample_rate != before.sample_rate) {
        flags |= CONTROL_FORMAT;
    }
    return flags;
}

// A stream whose header claims an absurd rate cannot make an output write without bound.
bool rate_in_bounds(uint32_t rate) { return rate >= SAMPLE_RATE_LOWEST && rate <= SAMPLE_RATE_HIGHEST; }

// A block at a rate out of bounds: with frames, the stream is bad from here on and none
// of them reaches the output; without frames, it keeps the format of the block before
// it, so that no output is set to that rate.
int32_t refuse_rate(PcmBlock &pcm, const AudioFormat &before) {
    const bool had_frames = pcm.frames != 0;
    pcm.bytes_per_sample = before.bytes_per_sample;
    pcm.sample_rate = before.sample_rate;
    pcm.channels = before.channels;
    pcm.frames = 0;
    return had_frames ? STATUS_BAD_STREAM : STATUS_OK;
}

// Runs the codec's decode; a decoder error raised inside it ends here.
int32_t run_decode(const CodecChannel &codec, PcmBlock *pcm, CodecStreamInfo *info) {
    try {
        return codec.descriptor->decode(codec.instance, pcm, info);
    } catch (const sotto::DecodeEscape &) {
        return STATUS_DECODE_ERROR;
    }
}

} // namespace

namespace sotto {

int32_t announce_format(Engine *engine, const PcmBlock &pcm, uint32_t changes) {
    OutputControl format{};
    format.bytes_per_sample = pcm.bytes_per_sample;
    format.sample_rate = pcm.sample_rate;
    format.channels = pcm.channels;
    return output_control(engine, &format, changes) == STATUS_NO_OUTPUT_MODULE ? STATUS_NO_OUTPUT_MODULE : STATUS_OK;
}

void write_frames(Engine *engine, const void *data, uint32_t frames, const AudioFormat &format) {
    PcmBlock &pcm = *engine->pcm;
    if (engine->output->instance != nullptr && (engine->output->capabilities & OUTPUT_HAS_DELAY)) {
        FilterNode *head = output_head(engine);
        uint32_t delay = 0;
        pcm.output_delay = head->descriptor.output.delay(head, &delay) == STATUS_OK ? delay : 0;
    }
    output_write(engine, data, frames * format.bytes_per_sample * format.channels, format.bytes_per_sample,
                 format.channels, format.sample_rate);
}

} // namespace sotto

extern "C" {

void raise_decode_error(Engine *engine) {
    (void)engine;
    throw sotto::DecodeEscape{};
}

void update_progress(Engine *engine) {
    if (!sotto::engine_usable(engine)) {
        return;
    }
    const InputChannel &input = *engine->input;
    StreamInfo &stream = *engine->stream;

    const double position = static_cast<double>(input.position64);
    const float by_size = input.size64 != 0 ? static_cast<float>(position / static_cast<double>(input.size64)) : 0.0f;
    const float fraction = sotto::codec_byte_fraction(engine, input.position64, by_size);
    stream.progress = fraction > 1.0f ? 1.0f : fraction;

    double seconds = 0.0;
    if (stream.info.duration_ms != 0) {
        seconds = static_cast<double>(stream.info.duration_ms) * stream.progress * 0.001;
    } else if (stream.info.bit_rate != 0) {
        seconds = position / (static_cast<double>(stream.info.bit_rate) * 125.0);
    }
    split_seconds(static_cast<float>(seconds), &stream.elapsed);
}

int32_t decode_block(Engine *engine, void *buffer) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    if (engine->input->state != 1) {
        return sotto::report_internal(engine, "input not open");
    }
    const CodecChannel &codec = *engine->codec;
    if (codec.descriptor == nullptr) {
        return STATUS_NO_CODEC;
    }
    EngineCore &core = *engine->core;
    // The codec may write up to block_size bytes; the default buffer must hold them.
    if (buffer == nullptr && codec.block_size > EngineCore::kDefaultBufferBytes) {
        return STATUS_BAD_PARAMETER;
    }
    PcmBlock &pcm = *engine->pcm;
    const AudioFormat before{pcm.bytes_per_sample, pcm.sample_rate, pcm.channels};
    pcm.data = buffer != nullptr ? buffer : core.default_buffer.data();
    pcm.bytes_per_sample = 2;
    engine->stream->info.changes = 0;

    const int32_t status = run_decode(codec, &pcm, &engine->stream->info);
    if (status != STATUS_OK) {
        return status;
    }
    if (!rate_in_bounds(pcm.sample_rate)) {
        if (const int32_t refused = refuse_rate(pcm, before); refused != STATUS_OK) {
            return refused;
        }
    }
    update_progress(engine);
    pcm.flags = format_changes(pcm, before);
    return STATUS_OK;
}

int32_t decode_step(Engine *engine) {
    if (!sotto::engine_usable(engine)) {
        return STATUS_BAD_PARAMETER;
    }
    if (engine->output->state != 1) {
        return sotto::report_internal(engine, "output not open");
    }
    if (engine->core->play) {
        return sotto::play_decode_step(engine);
    }
    FilterNode *head = sotto::output_head(engine);
    void *buffer = head->descriptor.output.get_buffer(head, engine->codec->block_size);

    const int32_t status = decode_block(engine, buffer);
    if (status != STATUS_OK) {
        return status;
    }
    const PcmBlock &pcm = *engine->pcm;
    if (pcm.flags != 0 && sotto::announce_format(engine, pcm, pcm.flags) == STATUS_NO_OUTPUT_MODULE) {
        return STATUS_NO_OUTPUT_MODULE;
    }
    sotto::write_frames(engine, pcm.data, pcm.frames, AudioFormat{pcm.bytes_per_sample, pcm.sample_rate, pcm.channels});
    return STATUS_OK;
}

} // extern "C"
