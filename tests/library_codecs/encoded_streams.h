// Test streams made by Debian's encoders from generated signals: sox makes a WAVE file
// with a different tone in every channel, flac, oggenc and opusenc encode it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace sotto::testing {

struct Signal {
    uint32_t sample_rate = 44100;
    uint32_t channels = 2;
    uint32_t bits = 16;
    double seconds = 0.5;
};

enum class Encoder { flac, ogg_flac, flac_24_bit, vorbis, opus };

// The extension a user would give a file of the encoder's output.
const char *extension(Encoder encoder);

// Encodes the WAVE file `wave` into `out`, with more encoder options in `options`.
bool encode(Encoder encoder, const std::string &wave, const std::string &out, const std::string &options);

// Makes `signal` and encodes it; the bytes of the encoded file, empty on failure.
std::vector<uint8_t> encoded_signal(Encoder encoder, const Signal &signal, const std::string &options = "");

// True when sox and every encoder are installed.
bool have_encoders();

// True when every named program is on the PATH.
bool have_programs(const std::vector<std::string> &programs);

// Runs a shell command line; true when it exits 0.
bool run_command(const std::string &command);

// A WAVE file of `signal` at `path`: channel c holds a sine tone of its own frequency.
bool make_wave(const Signal &signal, const std::string &path);

// A stereo 44.1 kHz tone of `seconds` as tone.wav in `dir`, and encoded as tone.mp3
// (lame), tone.flac, tone.ogg and tone.opus; false when a step fails.
bool make_tone_in_every_format(const TempDir &dir, double seconds);

// The samples of a 16-bit WAVE file, or, for a 24-bit one, the top 16 bits of each.
std::vector<int16_t> wave_samples(const std::string &path);

// Signal-to-noise ratio in dB of `decoded` against `source`, for channel `channel` of
// `channels` interleaved ones.
double channel_snr(const std::vector<int16_t> &source, const std::vector<int16_t> &decoded, uint32_t channels,
                   uint32_t channel);

} // namespace sotto::testing
