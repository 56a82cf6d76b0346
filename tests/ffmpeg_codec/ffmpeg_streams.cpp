/*
 * Synthesises sine tones as raw PCM, has the ffmpeg program encode them, then decodes the encoded
 * file with the same program for a reference. Data passes between the steps as files in a TempDir
 * local to each call. Failed commands show up as empty vectors, so callers test for emptiness.
 */
#include "ffmpeg_streams.h"

#include <cmath>
#include <cstring>

#include "encoded_streams.h"
#include "tests/support/temp_dir.h"

namespace sotto::testing {
namespace {

// Distinct tones let a test notice swapped channels; index 3, the LFE place in 5.1 and 7.1, gets
// 80 Hz to survive its low-pass.
constexpr double tone_hz[] = {300, 500, 700, 80, 1300, 1700, 1900, 2300};
// FFmpeg's names of the layouts whose channels come in WAVE order.
const char *layout_name(uint32_t channels) {
    static const char *const names[] = {"", "mono", "stereo", "3.0", "quad", "5.0(side)", "5.1", "6.1", "7.1"};
    return channels <= 8 ? names[channels] : "";
}

std::vector<int16_t> as_samples(const std::vector<uint8_t> &bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    // Copies s16le bytes unswapped, so the host must be little-endian; an odd last byte is
    // dropped.
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

} // namespace

bool have_ffmpeg() { return have_programs({"ffmpeg"}); }

std::vector<int16_t> ffmpeg_decoded(const std::string &path) {
    TempDir dir;
    const std::string out = dir.file("decoded.raw");
    if (!run_command("ffmpeg -nostdin -v error -threads 1 -i '" + path + "' -map 0:a:0 -f s16le -y '" + out + "'"))
        return {};
    return as_samples(read_file(out));
}

MadeStream ffmpeg_stream(const Tones &tones, const std::string &options, const std::string &extension) {
    MadeStream made;
    std::vector<uint8_t> raw;
    const uint32_t width = tones.bits / 8;
    for (uint32_t f = 0; f < tones.frames; ++f) {
        for (uint32_t c = 0; c < tones.channels; ++c) {
            const double phase = 2 * M_PI * tone_hz[c % 8] * f / tones.sample_rate;
            // Peaks at 0.4 of full scale, 13107 for 16 bits, leaving lossy codecs headroom before
            // clipping.
            const auto value = static_cast<int32_t>(std::lround(std::sin(phase) * 0.4 * (1 << (tones.bits - 1))));
            // Low byte first, as the s16le or s24le input format expects.
            for (uint32_t b = 0; b < width; ++b) raw.push_back(static_cast<uint8_t>(value >> (8 * b)));
            made.source.push_back(static_cast<int16_t>(value >> (tones.bits - 16)));
        }
    }
    TempDir dir;
    write_file(dir.file("source.raw"), raw);
    const std::string encoded = dir.file("encoded" + extension);
    const std::string input = "-f s" + std::to_string(tones.bits) + "le -ar " + std::to_string(tones.sample_rate) +
                              " -ac " + std::to_string(tones.channels) + " -channel_layout " +
                              layout_name(tones.channels) + " -i '" + dir.file("source.raw") + "'";
    // On failure `source` is already filled, while `bytes` and `reference` stay empty.
    if (!run_command("ffmpeg -nostdin -v error " + input + " " + options + " -y '" + encoded + "'")) return made;
    made.bytes = read_file(encoded);
    made.reference = ffmpeg_decoded(encoded);
    return made;
}

} // namespace sotto::testing
