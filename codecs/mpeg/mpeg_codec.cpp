// The MPEG codec module: its descriptor, instance lifecycle, the per-call decode driver
// and the settings (mono mode, rate reduction, equalizer).
#include <cstring>
#include <new>

#include "codecs/mpeg/synthesis/equalizer.h"
#include "codecs/mpeg/stream/frame_reader.h"
#include "codecs/mpeg/layer3/layer3_state.h"
#include "codecs/mpeg/mpeg_decoder.h"
#include "modules/module_query.h"
#include "sotto/builtin.h"
#include "sotto/engine.h"

namespace sotto::mpeg {
namespace {

constexpr uint32_t kBlockBytes = 4608; // 1152 frames x 2 channels x 2 bytes
constexpr uint32_t kCodecFlags = 3;

constexpr DeviceDescription kDevices[] = {{"MP1, MP2, MP3", "MPEG 1 or 2 audio", 0}};
constexpr ModuleIdentity kIdentity{"MPEG Audio Codec", "Version 1.2", kDevices};

constexpr FrameInfo kNothingPublished{-1, -1, 0, 0, -1};

MpegDecoder &as_decoder(void *instance) { return *static_cast<MpegDecoder *>(instance); }

uint64_t input_size(const MpegDecoder &d) {
    return d.engine != nullptr && d.engine->input != nullptr ? d.engine->input->size64 : 0;
}

// Takes MPEG audio, and streams whose type says nothing, which the input could not tell
// apart (the codec of last resort); refuses a stream known to be something else.
int32_t probe(const char *mime_type, const char *) {
    if (mime_type == nullptr) return STATUS_OK;
    for (const char *taken : {"audio/mpeg", "audio/x-mpeg", "audio/x-mp3", "unknown", "audio/unknown", "audio"})
        if (std::strcmp(mime_type, taken) == 0) return STATUS_OK;
    return STATUS_FAILED;
}

bool gapless_wanted(Engine *engine) {
    int32_t value = 1;
    if (engine != nullptr && engine->services.engine_get_integer != nullptr &&
        engine->services.engine_get_integer(engine, kGaplessProperty, &value) != STATUS_OK)
        value = 1;
    return value != 0;
}

int32_t query(ModuleInfo *info, uint32_t flags) {
    return answer_codec_query(kIdentity, info, flags, kBlockBytes, kCodecFlags);
}

int32_t new_instance(void **out, const char *, const char *, ModuleEntry *, Engine *engine) {
    if (out == nullptr) return STATUS_BAD_PARAMETER;
    *out = nullptr;
    auto *decoder = new (std::nothrow) MpegDecoder;
    if (decoder == nullptr) return STATUS_NO_MEMORY;
    decoder->engine = engine;
    stream_init(decoder->stream, engine);
    // The frame reader passes over the tags in front of the audio from any input; for
    // an input that was scanned their fields are already published and stay.
    decoder->stream.on_leading_id3v2_tag = [decoder](std::span<const uint8_t> tag) {
        take_leading_id3v2_tag(*decoder, tag);
    };
    full_reset(*decoder);
    *out = decoder;
    return STATUS_OK;
}

int32_t delete_instance(void *instance) {
    delete static_cast<MpegDecoder *>(instance);
    return STATUS_OK;
}

bool same_text(const char *a, const char *b) {
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

int32_t decode(void *instance, PcmBlock *pcm, CodecStreamInfo *info) {
    MpegDecoder &d = as_decoder(instance);
    const int32_t status = decode_audio(d, *pcm);
    if (status != STATUS_OK) return status;
    if (!same_text(info->mime_type, d.mime_type)) {
        info->mime_type = d.mime_type;
        info->changes |= INFO_TYPE_CHANGED;
    }
    d.frames_since_seek += pcm->frames;
    if (d.vbr_header_found) return STATUS_OK;
    publish_frame_info(d, *pcm, *info);
    return STATUS_OK;
}

int32_t scan(void *instance, CodecStreamInfo *info) { return scan_stream(as_decoder(instance), *info); }

float byte_fraction(void *instance, uint64_t position) { return byte_to_fraction(as_decoder(instance), position); }

float byte_fraction32(void *instance, uint32_t position) { return byte_fraction(instance, position); }

float time_fraction(void *instance, float fraction) { return time_to_byte_fraction(as_decoder(instance), fraction); }

// A new stream: nothing learnt about the previous one survives, its seek table
// included (an unseekable stream is never scanned and must not inherit it). Level,
// layer and mode start as "never published", so that the first frame of an unscanned
// stream publishes them even when they are 0 (MPEG-2.5, stereo).
int32_t start(void *instance, const char *, const char *) {
    MpegDecoder &d = as_decoder(instance);
    d.gapless = gapless_wanted(d.engine);
    d.trim.clear();
    d.declared_frames = 0;
    d.header_frame_bytes = 0;
    d.id3v2_published = 0;
    d.published = kNothingPublished;
    d.vbr_header_found = 0;
    d.vbr_table.reset();
    d.bitrate_average = 0;
    d.audio_length = input_size(d);
    d.tag_size = 0;
    d.scanned_tag = 0;
    full_reset(d);
    d.at_stream_start = true;
    stream_begin(d.stream);
    return STATUS_OK;
}

// A seek back to where the audio starts (the scan's own seek back to the input's
// start included) plays the stream as from its start, trimmed there too, and its
// leading tags are read again, but for the first when the scan has read it.
int32_t seek(void *instance, uint64_t position) {
    MpegDecoder &d = as_decoder(instance);
    full_reset(d);
    if (position == 0) {
        stream_begin(d.stream);
        d.stream.published_first_tag = d.scanned_tag;
    }
    d.seek_position = position;
    d.at_stream_start = position <= d.tag_size;
    return STATUS_OK;
}

int32_t seek32(void *instance, uint32_t position) { return seek(instance, position); }

// Back at the start the codec plays the stream as from its start, header frame and
// trim included (the engine tells it of the seek); the decodes then go forward to the
// target (decode_frame).
int32_t seek_sample(void *instance, uint64_t sample) {
    MpegDecoder &d = as_decoder(instance);
    Engine *engine = d.engine;
    if (engine == nullptr || engine->services.input_seek64 == nullptr) return STATUS_FAILED;
    if (const int32_t status = engine->services.input_seek64(engine, 0); status != STATUS_OK) return status;
    if (!d.at_stream_start) return STATUS_FAILED;
    d.sample_target = sample;
    d.target_trimmed = false;
    d.decoded_frames = 0;
    return STATUS_OK;
}

int32_t reset(void *instance) {
    full_reset(as_decoder(instance));
    return STATUS_OK;
}

int32_t apply_equalizer(MpegDecoder &d, const int8_t *bytes) {
    if (bytes == nullptr) {
        clear_gain_row(d.synth_left);
        clear_gain_row(d.synth_right);
        return STATUS_OK;
    }
    if (!set_gain_row(d.synth_left, bytes)) return STATUS_NO_MEMORY;
    if (!set_gain_row(d.synth_right, bytes + kEqualizerBands)) return STATUS_NO_MEMORY;
    return STATUS_OK;
}

int32_t set_settings(void *instance, const CodecSettings *settings, uint32_t mask) {
    if (settings == nullptr) return STATUS_BAD_PARAMETER;
    MpegDecoder &d = as_decoder(instance);
    if (mask & SETTINGS_MONO_MODE) d.mono_mode = settings->mono_mode;
    if (mask & SETTINGS_RATE_REDUCTION) d.rate_reduction = settings->rate_reduction;
    if (mask & SETTINGS_EQUALIZER) return apply_equalizer(d, settings->equalizer);
    return STATUS_OK;
}

int32_t get_settings(void *instance, CodecSettings *settings, uint32_t mask) {
    if (settings == nullptr) return STATUS_OK;
    const MpegDecoder &d = as_decoder(instance);
    if (mask & SETTINGS_MONO_MODE) settings->mono_mode = d.mono_mode;
    if (mask & SETTINGS_RATE_REDUCTION) settings->rate_reduction = d.rate_reduction;
    if ((mask & SETTINGS_EQUALIZER) && settings->equalizer != nullptr) {
        report_gain_row(d.synth_left, settings->equalizer);
        report_gain_row(d.synth_right, settings->equalizer + kEqualizerBands);
    }
    return STATUS_OK;
}

} // namespace

void full_reset(MpegDecoder &d) {
    synthesis_reset(d.synth_left);
    synthesis_reset(d.synth_right);
    if (d.layer3) clear_layer3_channels(*d.layer3);
    stream_reset(d.stream);
    d.frames_since_seek = 0;
    d.seek_position = 0;
    d.at_stream_start = false;
    d.first_frame_pending = true;
    d.frames_read = 0;
    d.trim.restart();
    d.sample_target.reset();
}

void take_leading_id3v2_tag(MpegDecoder &d, std::span<const uint8_t> tag) {
    publish_id3v2_tag(d.engine, tag, d.id3v2_published);
}

uint64_t audio_start(const MpegDecoder &d) { return d.tag_size + d.header_frame_bytes; }

uint64_t audio_bytes(const MpegDecoder &d) {
    return d.audio_length > d.header_frame_bytes ? d.audio_length - d.header_frame_bytes : 0;
}

} // namespace sotto::mpeg

extern "C" int32_t mpeg_codec_register(CodecModule *descriptor) {
    using namespace sotto::mpeg;
    if (descriptor == nullptr) return STATUS_BAD_PARAMETER;
    *descriptor = CodecModule{};
    descriptor->version = MODULE_INTERFACE_VERSION;
    descriptor->probe = probe;
    descriptor->query = query;
    descriptor->new_instance = new_instance;
    descriptor->delete_instance = delete_instance;
    descriptor->decode = decode;
    descriptor->scan = scan;
    descriptor->byte_to_fraction = byte_fraction32;
    descriptor->byte_to_fraction64 = byte_fraction;
    descriptor->time_to_byte_fraction = time_fraction;
    descriptor->start = start;
    descriptor->stop = nullptr;
    descriptor->seek = seek32;
    descriptor->seek64 = seek;
    descriptor->reset = reset;
    descriptor->set_settings = set_settings;
    descriptor->get_settings = get_settings;
    descriptor->reserved = nullptr;
    descriptor->seek_sample = seek_sample;
    return STATUS_OK;
}
