// Streams made by an independent Layer II encoder, at MPEG-1 and MPEG-2 rates, in every
// mode, at low and high bit rates: every frame decodes, and a known signal comes back
// in shape.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/format_rules/mpeg_frame_header.h"
#include "tests/mpeg/engine_harness.h"
#include "tests/support/temp_dir.h"

namespace sotto::mpeg {
namespace {

struct EncodeCase {
    const char *name;
    int rate;
    int channels;
    char mode; // twolame's s, j, d, m
    int kbits;
    const char *extra; // further twolame options
    double min_snr_db;
};

void PrintTo(const EncodeCase &c, std::ostream *out) { *out << c.name; }

bool have_tools() { return std::system("command -v sox >/dev/null 2>&1 && command -v twolame >/dev/null 2>&1") == 0; }

bool run(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::vector<int16_t> samples_of(const std::vector<uint8_t> &bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

// Frames in an elementary stream that has nothing but back-to-back frames.
int count_frames(const std::vector<uint8_t> &stream) {
    int frames = 0;
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        const uint32_t word = uint32_t(stream[at]) << 24 | uint32_t(stream[at + 1]) << 16 |
                              uint32_t(stream[at + 2]) << 8 | stream[at + 3];
        const uint32_t length = has_sync(word) ? frame_length(parse_header(word)) : 0;
        if (length == 0 || at + length > stream.size()) break;
        at += length;
        ++frames;
    }
    return frames;
}

// Signal and error energy of the decoded signal against the source delayed by `lag`
// frames, over source frames [from, to).
struct Energies {
    double signal = 0.0, noise = 0.0;
    double snr_db() const { return 10.0 * std::log10(signal / std::max(noise, 1.0)); }
};
Energies compare_at(const std::vector<int16_t> &source, const std::vector<int16_t> &decoded, size_t channels,
                    size_t lag, size_t from, size_t to) {
    Energies e;
    for (size_t i = from * channels; i < to * channels; ++i) {
        const double x = source[i], d = x - decoded[i + lag * channels];
        e.signal += x * x;
        e.noise += d * d;
    }
    return e;
}

// Signal-to-noise ratio at the codec delay (under one frame) that matches the two
// best on a stretch of the signal; the first frame of output is left out.
double best_snr_db(const std::vector<int16_t> &source, const std::vector<int16_t> &decoded, int channels) {
    const size_t ch = size_t(channels), frames = std::min(source.size(), decoded.size()) / ch;
    if (frames < 4 * 1152) return -1000.0;
    const size_t end = frames - 1152;
    size_t best_lag = 0;
    double best = -1000.0;
    for (size_t lag = 0; lag < 1152; ++lag) {
        const double snr = compare_at(source, decoded, ch, lag, 1152, 3 * 1152).snr_db();
        if (snr > best) best = snr, best_lag = lag;
    }
    return compare_at(source, decoded, ch, best_lag, 1152, end).snr_db();
}

class TwolameStreams : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(TwolameStreams, DecodeEveryFrameAndKeepTheSignal) {
    if (!have_tools()) GTEST_SKIP() << "sox or twolame is not installed";
    const EncodeCase &c = GetParam();
    sotto::testing::TempDir dir;
    const std::string source = dir.file("source.raw"), stream = dir.file("stream.mp2");
    // Two seconds of a rising sweep (a falling one on the right), so that one delay
    // aligns them.
    const std::string sweeps = c.channels == 2 ? "sine 150-3000 sine 2500-200" : "sine 150-3000";
    ASSERT_TRUE(run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                    " -b 16 -e signed-integer -t raw " + source + " synth 2 " + sweeps + " gain -6"));
    ASSERT_TRUE(run(std::string("twolame --quiet -r -s ") + std::to_string(c.rate) + " -N " +
                    std::to_string(c.channels) + " -m " + c.mode + " -b " + std::to_string(c.kbits) + " " + c.extra +
                    " " + source + " " + stream));

    const int frames = count_frames(sotto::testing::read_file(stream));
    ASSERT_GT(frames, 10);
    mpeg_test::Harness decoder(mpeg_test::Harness::Input::file);
    ASSERT_EQ(decoder.start(stream.c_str()), STATUS_OK);
    int decode_errors = 0;
    EXPECT_EQ(decoder.decode_all(&decode_errors), STATUS_END_OF_INPUT);
    EXPECT_EQ(decode_errors, 0);
    ASSERT_EQ(decoder.blocks.size(), size_t(frames));
    for (const mpeg_test::WrittenBlock &block : decoder.blocks) {
        EXPECT_EQ(block.frames, 1152u);
        EXPECT_EQ(block.channels, uint32_t(c.channels));
        EXPECT_EQ(block.sample_rate, uint32_t(c.rate));
    }
    const double snr = best_snr_db(samples_of(sotto::testing::read_file(source)), decoder.pcm, c.channels);
    EXPECT_GE(snr, c.min_snr_db);
}

INSTANTIATE_TEST_SUITE_P(Layer2, TwolameStreams,
                         ::testing::Values(EncodeCase{"Mpeg1Stereo192At44k", 44100, 2, 's', 192, "", 30.0},
                                           EncodeCase{"Mpeg1Joint128At44kPadded", 44100, 2, 'j', 128, "-d", 30.0},
                                           EncodeCase{"Mpeg1Dual384At48k", 48000, 2, 'd', 384, "", 30.0},
                                           EncodeCase{"Mpeg1JointCrc256At48k", 48000, 2, 'j', 256, "-p", 30.0},
                                           EncodeCase{"Mpeg1Stereo64At32k", 32000, 2, 's', 64, "", 30.0},
                                           EncodeCase{"Mpeg1Mono48At32k", 32000, 1, 'm', 48, "", 30.0},
                                           EncodeCase{"Mpeg1Mono32At48k", 48000, 1, 'm', 32, "", 30.0},
                                           EncodeCase{"Mpeg1Mono192At44k", 44100, 1, 'm', 192, "", 30.0},
                                           EncodeCase{"Mpeg2Joint64At22k", 22050, 2, 'j', 64, "", 30.0},
                                           EncodeCase{"Mpeg2Stereo160At24k", 24000, 2, 's', 160, "-p", 30.0},
                                           EncodeCase{"Mpeg2Mono8At16k", 16000, 1, 'm', 8, "", 10.0}),
                         [](const ::testing::TestParamInfo<EncodeCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace sotto::mpeg
