// What decode tells the engine about the stream after each frame.
#include <cstdint>
#include <cstdlib>

#include "codecs/mpeg/mpeg_decoder.h"
#include "codecs/mpeg/stream/header_frame.h"
#include "sotto/engine.h"
#include "sotto/play_controls.h"

namespace sotto::mpeg {
namespace {

void publish_gain(Engine *engine, const char *name, std::optional<int32_t> tenths) {
    if (tenths) engine->services.stream_set_integer(engine, name, *tenths);
}

uint32_t channel_count(int32_t mode) { return mode == kModeSingleChannel ? 1 : 2; }

void publish_header_fields(MpegDecoder &d, const FrameInfo &frame, CodecStreamInfo &info) {
    if (frame.level != d.published.level) {
        d.published.level = frame.level;
        info.changes |= INFO_METADATA_CHANGED;
        publish_property(info, "mpeg/level", frame.level);
    }
    if (frame.layer != d.published.layer) {
        d.published.layer = frame.layer;
        info.changes |= INFO_METADATA_CHANGED;
        publish_property(info, "mpeg/layer", frame.layer);
    }
    if (frame.mode != d.published.mode) {
        d.published.mode = frame.mode;
        info.changes |= INFO_METADATA_CHANGED;
        publish_property(info, "mpeg/mode", frame.mode);
        const uint32_t channels = channel_count(frame.mode);
        if (channels != info.channels) info.changes |= INFO_FORMAT_CHANGED;
        info.channels = channels;
    }
}

void publish_rates(MpegDecoder &d, const FrameInfo &frame, CodecStreamInfo &info) {
    if (frame.sample_rate != d.published.sample_rate) {
        d.published.sample_rate = frame.sample_rate;
        info.sample_rate = uint32_t(frame.sample_rate);
        info.changes |= INFO_FORMAT_CHANGED;
    }
    if (frame.bitrate != d.published.bitrate) {
        d.published.bitrate = frame.bitrate;
        info.bit_rate = uint32_t(frame.bitrate);
        info.changes |= INFO_FORMAT_CHANGED;
    }
}

// The shown bit rate follows a 31/32 exponential average of the frame rates and moves
// only when the average drifts by more than 1/32 of the shown value.
void smooth_bit_rate(MpegDecoder &d, uint32_t frame_rate, CodecStreamInfo &info) {
    const uint32_t shown = info.bit_rate;
    uint32_t candidate = frame_rate;
    if (shown == 0) {
        info.bit_rate = frame_rate;
        d.bitrate_average = frame_rate * 1024;
    } else {
        if (d.bitrate_average == 0) d.bitrate_average = shown * 1024;
        d.bitrate_average = (d.bitrate_average * 31 + frame_rate * 1024) >> 5;
        candidate = (d.bitrate_average + 512) >> 10;
    }
    if (std::abs(int32_t(candidate) - int32_t(shown)) > int32_t(shown >> 5)) {
        info.bit_rate = candidate;
        info.changes |= INFO_FORMAT_CHANGED;
    }
}

// Time decoded since the last start or seek, plus the time before the seek position at
// the byte rate seen since, plus the rest of the audio at the shown bit rate (a header
// frame before the audio counts for neither). Byte rates are in bytes per millisecond
// (a bit rate in kbit/s is bits per millisecond).
void estimate_duration(MpegDecoder &d, const PcmBlock &pcm, CodecStreamInfo &info) {
    if (info.bit_rate == 0 || (info.changes & INFO_FORMAT_CHANGED) == 0 || audio_bytes(d) == 0) return;
    if (pcm.sample_rate == 0) return;
    const double position = double(d.engine->input->position64);
    const double elapsed = double(d.frames_since_seek) * 1000.0 / double(pcm.sample_rate);
    const double shown_byte_rate = double(info.bit_rate) / 8.0;
    const double byte_rate = position > double(d.seek_position) && elapsed > 0.0
                                 ? (position - double(d.seek_position)) / elapsed
                                 : shown_byte_rate;
    const uint64_t start = audio_start(d);
    const double before = d.seek_position > start ? double(d.seek_position - start) / byte_rate : 0.0;
    const double end = double(audio_bytes(d)) + double(start);
    const double remaining = end > position ? (end - position) / shown_byte_rate : 0.0;
    const double total = elapsed + before + remaining;
    info.duration_ms = total < 4294967295.0 ? uint32_t(total) : UINT32_MAX;
    info.changes |= INFO_FORMAT_CHANGED;
}

} // namespace

void publish_property(CodecStreamInfo &info, const char *name, int32_t value) {
    if (info.properties != nullptr) property_set_integer(info.properties, name, value);
}

void publish_frame_info(MpegDecoder &d, const PcmBlock &pcm, CodecStreamInfo &info) {
    const FrameInfo frame = frame_info(d.frame.header);
    publish_header_fields(d, frame, info);
    publish_rates(d, frame, info);
    smooth_bit_rate(d, uint32_t(frame.bitrate), info);
    estimate_duration(d, pcm, info);
}

void publish_encoder_gains(MpegDecoder &decoder, const EncoderGains &gains) {
    Engine *engine = decoder.engine;
    if (engine == nullptr || engine->services.stream_set_integer == nullptr) return;
    publish_gain(engine, ENCODER_TRACK_GAIN_PROPERTY, gains.track);
    publish_gain(engine, ENCODER_ALBUM_GAIN_PROPERTY, gains.album);
}

} // namespace sotto::mpeg
