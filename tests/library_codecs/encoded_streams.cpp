/*
 * Makes test streams by running command-line audio tools through the shell, and measures decoded
 * audio against its source. A signal is synthesised to a WAVE file by make_wave, turned into a
 * compressed file by encode, and returned as bytes by encoded_signal. For the comparison,
 * wave_samples reads a WAVE file back as 16-bit samples and channel_snr rates one channel. Failed
 * commands show up as false or an empty vector, so callers have to check the result.
 */
#include "encoded_streams.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace sotto::testing {

bool have_programs(const std::vector<std::string> &programs) {
    // The shell's command -v looks a program up without running it. The first missing one ends the
    // search.
    for (const std::string &program : programs)
        if (!run_command("command -v " + program + " >/dev/null 2>&1")) return false;
    return true;
}

bool run_command(const std::string &command) { return std::system(command.c_str()) == 0; }

// The list leaves out lame, which make_tone_in_every_format also needs.
bool have_encoders() { return have_programs({"sox", "flac", "oggenc", "opusenc"}); }

const char *extension(Encoder encoder) {
    switch (encoder) {
    case Encoder::vorbis: return ".ogg";
    case Encoder::opus: return ".opus";
    default: return ".flac";
    }
}

bool encode(Encoder encoder, const std::string &wave, const std::string &out, const std::string &options) {
    // Quoting lets paths contain spaces, but not a single quote. The options stay unquoted so that
    // they can hold several words.
    const std::string files = " -o '" + out + "' '" + wave + "'";
    switch (encoder) {
    case Encoder::flac:
    // Both share one command, since the bit depth comes from the WAVE file.
    case Encoder::flac_24_bit: return run_command("flac -s -f " + options + files);
    case Encoder::ogg_flac: return run_command("flac -s -f --ogg " + options + files);
    case Encoder::vorbis: return run_command("oggenc -Q " + options + files);
    case Encoder::opus: return run_command("opusenc --quiet " + options + " '" + wave + "' '" + out + "'");
    }
    return false;
}

std::vector<uint8_t> encoded_signal(Encoder encoder, const Signal &signal, const std::string &options) {
    TempDir dir;
    const std::string wave = dir.file("source.wav");
    const std::string out = dir.file(std::string("encoded") + extension(encoder));
    if (!make_wave(signal, wave) || !encode(encoder, wave, out, options)) return {};
    return read_file(out);
}

bool make_wave(const Signal &signal, const std::string &path) {
    // The fourth channel of 5.1 and 7.1 is the LFE channel, which encoders low-pass.
    static constexpr int tones[] = {300, 500, 700, 80, 1300, 1700, 1900, 2300};
    std::ostringstream command;
    command << "sox -q -D -n -r " << signal.sample_rate << " -c " << signal.channels << " -b " << signal.bits << " '"
            << path << "' synth " << signal.seconds;
    // A different tone per channel makes swapped channels show up; stereo gets 300 and 500 Hz.
    for (uint32_t c = 0; c < signal.channels; ++c) command << " sine " << tones[c % 8];
    // Roughly halves the amplitude, leaving headroom for lossy codecs to overshoot.
    command << " gain -6";
    return run_command(command.str());
}

bool make_tone_in_every_format(const TempDir &dir, double seconds) {
    const std::string wave = dir.file("tone.wav");
    if (!make_wave({44100, 2, 16, seconds}, wave)) return false;
    if (!run_command("lame --quiet '" + wave + "' '" + dir.file("tone.mp3") + "'")) return false;
    for (const Encoder encoder : {Encoder::flac, Encoder::vorbis, Encoder::opus})
        if (!encode(encoder, wave, dir.file(std::string("tone") + extension(encoder)), "")) return false;
    return true;
}

std::vector<int16_t> wave_samples(const std::string &path) {
    const std::vector<uint8_t> bytes = read_file(path);
    std::vector<int16_t> samples;
    if (bytes.size() < 12) return samples;
    uint32_t bits = 16;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32_at(bytes, at + 4);
        const std::size_t body = at + 8;
        // Has to come before the data chunk to take effect; otherwise 16 bits are assumed.
        if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "fmt ") bits = le16_at(bytes, body + 14);
        if (std::string(bytes.begin() + at, bytes.begin() + at + 4) == "data") {
            const std::size_t width = bits / 8;
            // A declared size that runs past the end of the file is cut to the bytes present.
            const std::size_t end = std::min(bytes.size(), body + size);
            // Keeps the top 16 bits of each little-endian sample: the 24-bit bytes 56 34 12 give
            // 0x1234.
            for (std::size_t s = body; s + width <= end; s += width)
                samples.push_back(static_cast<int16_t>(le16_at(bytes, s + width - 2)));
            break;
        }
        // Chunks are padded to even length, so a body of 5 bytes at 20 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return samples;
}

double channel_snr(const std::vector<int16_t> &source, const std::vector<int16_t> &decoded, uint32_t channels,
                   uint32_t channel) {
    double signal = 0, noise = 0;
    // Samples are interleaved, so channel 1 of 2 reads indices 1, 3, 5. Only the common length
    // counts; a missing tail adds no noise.
    for (std::size_t i = channel; i < source.size() && i < decoded.size(); i += channels) {
        const double s = source[i], d = decoded[i];
        signal += s * s;
        noise += (s - d) * (s - d);
    }
    // Avoids dividing by zero for identical samples, and also gives 200 when there was nothing to
    // compare.
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

} // namespace sotto::testing
