// Test doubles: input, codec and output modules that record every call into a Recorder
// (reached through the Engine's user data) and behave as the Recorder's script says.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sotto/engine.h"

namespace fakes {

// One block the fake codec produces.
struct Block {
    uint32_t channels = 2;
    uint32_t sample_rate = 44100;
    uint32_t frames = 16;
    uint32_t read_bytes = 0; // taken from the input through the read service first
    bool escape = false;     // raise the decode escape after writing part of the block
    int32_t status = STATUS_OK;
};

struct ControlCall {
    uint32_t mask;
    OutputControl control;
    bool had_record;
};

struct WriteCall {
    const void *data;
    uint32_t bytes;
    uint32_t bytes_per_sample;
    uint32_t channels;
    uint32_t sample_rate;
};

struct Recorder {
    std::vector<std::string> calls;
    std::vector<std::string> errors; // "category: message"

    // Input module.
    std::vector<uint8_t> input_data = std::vector<uint8_t>(1000, 0x11);
    uint32_t input_seekable = INPUT_SEEKABLE;
    int32_t input_new_status = STATUS_OK;
    int32_t input_open_status = STATUS_OK;
    int32_t input_read_status = STATUS_OK; // a negative value is returned by every read
    std::vector<uint32_t> input_seeks;
    // The 64-bit slots: a size that replaces the data's (0: the data's) and the seeks
    // they were asked for. Reads past the data deliver zeros up to that size.
    uint64_t input_size64 = 0;
    std::vector<uint64_t> input_seeks64;

    // Codec module.
    std::deque<Block> blocks;
    float byte_fraction = 0.0f;
    float time_to_byte = 0.0f;
    uint32_t duration_ms = 0;
    uint32_t bit_rate = 0;
    uint32_t block_size = 4608;
    int32_t codec_new_status = STATUS_OK;
    int32_t codec_start_status = STATUS_OK;
    std::vector<CodecSettings> settings_pushed; // copies, equalizer pointer as given
    std::vector<uint32_t> settings_masks;
    std::vector<uint32_t> codec_seeks;
    std::vector<uint64_t> codec_seeks64;
    std::vector<uint64_t> fraction_positions64; // asked of byte_to_fraction64
    std::vector<void *> decoded_into;
    std::vector<uint64_t> sample_seeks; // asked of seek_sample
    int32_t sample_seek_status = STATUS_OK;

    // Output module.
    int32_t output_new_status = STATUS_OK;
    int32_t output_open_status = STATUS_OK;
    int32_t control_status = STATUS_OK;
    uint32_t output_capabilities = 0;
    uint32_t output_delay = 0;
    int32_t delay_status = STATUS_OK;
    std::vector<ControlCall> controls;
    std::vector<WriteCall> writes;
    std::vector<uint8_t> written_bytes; // of every write, copied when it was made
    alignas(16) std::array<uint8_t, 16384> output_buffer{};
    std::vector<uint32_t> buffer_requests;
    int32_t unwatch_status_at_delete = 1; // set by the watching output when deleted

    std::string calls_joined() const;
};

// Descriptors with every slot filled but the 64-bit ones; tests clear the slots they
// want absent.
InputModule input_module();
CodecModule codec_module();
// The same with their 64-bit position slots filled as well.
// The same with read_some, which hands over at most 7 bytes a call.
InputModule input_module_reading_some();
InputModule input_module64();
CodecModule codec_module64();
// The same with seek_sample, which records the frame asked for.
CodecModule codec_module_seeking_frames();
OutputModule output_module();
// An output that watches "OUTPUT.WAVE.PLAYBACK-RATE" from `new` until `delete`.
OutputModule watching_output_module();

// Probes: accept every name, or only names ending in ".wav", or only a missing name.
int32_t probe_any(const char *name);
int32_t probe_wav(const char *name);
int32_t probe_missing(const char *name);
// Codec probes: accept everything, or only the MIME type "audio/unknown".
int32_t codec_probe_any(const char *mime_type, const char *stream_name);
int32_t codec_probe_unknown_mime(const char *mime_type, const char *stream_name);

// The error callback that fills Recorder::errors.
void record_error(void *user_data, int32_t source, int32_t reserved, const char *category, const char *message);

} // namespace fakes
