// A stream with play controls decodes into the state's own buffer rather than the
// output's: the stage decides which frames are written, and when.
#include "engine/play_step.h"

#include <algorithm>
#include <new>
#include <span>

#include "engine/block_output.h"
#include "engine/engine_core.h"
#include "engine/gain_factor.h"
#include "engine/input_restart.h"
#include "engine/replay_gain.h"

namespace sotto {
namespace {

constexpr uint32_t kSampleBytes = 2;
constexpr uint32_t kSmallestBlockBytes = 4096;

PlayState &play_of(Engine *engine) { return *engine->core->play; }

// Written in pieces no larger than the codec's blocks, as an output expects them.
void write_held(Engine *engine, const std::vector<int16_t> &samples, const AudioFormat &format) {
    if (format.channels == 0 || samples.empty()) return;
    const uint32_t block_bytes = std::max(engine->codec->block_size, kSmallestBlockBytes);
    const std::size_t piece =
        std::max<std::size_t>(1, block_bytes / (kSampleBytes * format.channels)) * format.channels;
    for (std::size_t at = 0; at < samples.size(); at += piece) {
        const std::size_t count = std::min(piece, samples.size() - at);
        write_frames(engine, samples.data() + at, static_cast<uint32_t>(count / format.channels), format);
    }
}

// The codec's own seek to a frame, where it has one and the input can seek.
bool can_seek_to_frames(Engine *engine) {
    const CodecChannel &codec = *engine->codec;
    return (engine->input->capabilities & INPUT_SEEKABLE) && codec_selected(engine) &&
           codec.descriptor->seek_sample != nullptr;
}

// Moves the stream to the range's start: by the codec's seek to a frame, or else (and
// after a seek that failed, which may leave the codec anywhere) by starting the stream
// over, to decode forward from its first frame. A range from the first frame starts
// over in any case: that repeats the first pass exactly, where a codec's seek may
// only come close (a lossy codec seeks to the frame, not to the decoder's state there).
bool rewind(Engine *engine, PlayState &play) {
    const uint64_t begin = play.stage.range_begin();
    if (begin != 0 && can_seek_to_frames(engine) &&
        engine->codec->descriptor->seek_sample(engine->codec->instance, begin) == STATUS_OK) {
        play.stage.begin_pass(begin);
        return true;
    }
    if (restart_input(engine) != STATUS_OK) return false;
    play.stage.begin_pass(0);
    return true;
}

// The first block of a stream fixes the frame counts and the gain. False when the
// codec seeks to the range's start instead: the block is not played.
bool begin_stream(Engine *engine, PlayState &play, const PcmBlock &pcm) {
    play.stage.set_rate(pcm.sample_rate);
    double factor = gain_factor(play.settings.gain_db);
    if (play.settings.replaygain != PLAY_REPLAYGAIN_NONE)
        factor *= replay_gain_factor(engine->stream->info.properties, play.settings.replaygain);
    play.stage.set_gain_factor(factor);
    return play.stage.range_begin() == 0 || !can_seek_to_frames(engine);
}

// The pass ends with `status` (the codec's end of input, or the range's end): the
// next pass begins, or what is held is written out and the stream ends.
int32_t end_pass(Engine *engine, PlayState &play, int32_t status) {
    const bool can_rewind = status == STATUS_END_OF_INPUT && (engine->input->capabilities & INPUT_SEEKABLE);
    if (play.stage.next_pass(can_rewind) && rewind(engine, play)) return STATUS_OK;
    play.out.clear();
    play.stage.release(play.out, true);
    write_held(engine, play.out, play.written);
    play.finished = true;
    play.end_status = status;
    return status;
}

// A block in a new format: what is held in the old one goes first, then the output
// learns of the change.
int32_t change_format(Engine *engine, PlayState &play, const PcmBlock &pcm) {
    if (play.stage.holds()) {
        play.out.clear();
        play.stage.release(play.out, false);
        write_held(engine, play.out, play.written);
    }
    return announce_format(engine, pcm, pcm.flags);
}

} // namespace

int32_t start_play_controls(Engine *engine) {
    engine->core->play.reset();
    const std::optional<PlaySettings> settings = read_play_settings(engine->core->engine_properties);
    if (!settings) return STATUS_BAD_PARAMETER;
    if (!settings->active()) return STATUS_OK;
    engine->core->play.reset(new (std::nothrow) PlayState(*settings));
    return engine->core->play ? STATUS_OK : STATUS_NO_MEMORY;
}

void stop_play_controls(Engine *engine) { engine->core->play.reset(); }

int32_t play_decode_step(Engine *engine) {
    PlayState &play = play_of(engine);
    if (play.finished) return play.end_status;
    const uint32_t block_bytes = std::max(engine->codec->block_size, kSmallestBlockBytes);
    if (play.decoded.size() * kSampleBytes < block_bytes) play.decoded.resize((block_bytes + 1) / kSampleBytes);

    const int32_t status = decode_block(engine, play.decoded.data());
    if (status == STATUS_DECODE_ERROR || status == STATUS_AGAIN) return status;
    if (status != STATUS_OK) return end_pass(engine, play, status);

    const PcmBlock &pcm = *engine->pcm;
    if (pcm.flags != 0 && change_format(engine, play, pcm) == STATUS_NO_OUTPUT_MODULE) return STATUS_NO_OUTPUT_MODULE;
    const AudioFormat format{pcm.bytes_per_sample, pcm.sample_rate, pcm.channels};
    if (pcm.bytes_per_sample != kSampleBytes) {
        // Only 16-bit samples can be worked on; others pass as they are.
        write_frames(engine, pcm.data, pcm.frames, format);
        return STATUS_OK;
    }
    if (!play.stage.rate_known() && !begin_stream(engine, play, pcm)) {
        return rewind(engine, play) ? STATUS_OK : end_pass(engine, play, STATUS_END_OF_INPUT);
    }
    play.written = format;
    play.out.clear();
    const std::span samples(static_cast<const int16_t *>(pcm.data), std::size_t{pcm.frames} * pcm.channels);
    const bool range_done = play.stage.take(samples, pcm.channels, play.out);
    write_held(engine, play.out, format);
    return range_done ? end_pass(engine, play, STATUS_END_OF_INPUT) : STATUS_OK;
}

} // namespace sotto
