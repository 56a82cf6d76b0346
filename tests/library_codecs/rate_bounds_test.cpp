// Streams that claim a sample rate below 1000 Hz or above 768000 Hz end as bad streams:
// nothing of them reaches the output (which would otherwise stretch them by up to
// 48000-fold), what came before them stays and the next stream plays.
#include <gtest/gtest.h>

#include <array>

#include "encoded_streams.h"
#include "tests/player/player_process.h"
#include "tests/support/riff_reader.h"
#include "tests/support/wave_file_builder.h"

namespace sotto::testing {
namespace {

struct WavOutput {
    uint32_t rate = 0;
    std::vector<uint8_t> data;
};

// The rate and the data of a WAV file the player wrote.
WavOutput read_wav_output(const std::string &path) {
    const std::vector<uint8_t> file = read_file(path);
    const RiffLayout layout = read_riff_layout(file);
    WavOutput out;
    const auto format = layout.chunk("fmt ");
    const auto data = layout.chunk("data");
    if (!format || !data || data->body + data->size > file.size()) return out;
    out.rate = le32_at(file, format->body + 4);
    out.data.assign(file.begin() + static_cast<long>(data->body),
                    file.begin() + static_cast<long>(data->body + data->size));
    return out;
}

// Ogg's page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, over the page
// with its checksum field zeroed.
uint32_t ogg_crc(const uint8_t *page, std::size_t size) {
    uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Sets the sample rate in the Vorbis identification header that begins the Ogg stream
// at `page` of `ogg` (a page holding only that packet), and mends the page's checksum.
void set_vorbis_rate(std::vector<uint8_t> &ogg, std::size_t page, uint32_t rate) {
    const std::size_t segments = ogg[page + 26];
    const std::size_t packet = page + 27 + segments;
    std::size_t page_size = 27 + segments;
    for (std::size_t s = 0; s < segments; ++s) page_size += ogg[page + 27 + s];
    ASSERT_EQ(ogg[packet], 1);
    for (int i = 0; i < 4; ++i) ogg[packet + 12 + i] = static_cast<uint8_t>(rate >> (8 * i));
    for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = 0;
    const uint32_t crc = ogg_crc(&ogg[page], page_size);
    for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

class RateBounds : public ::testing::Test {
protected:
    PlayerResult play(std::vector<std::string> arguments) const {
        PlayerRun run;
        run.arguments = std::move(arguments);
        run.working_directory = dir_.path().string();
        run.tmpdir = dir_.path().string();
        return run_player(run);
    }

    TempDir dir_;
};

// A file whose rate field says 1 Hz (or 4294967295 Hz) around a good one into one WAV
// output: the output holds the good file alone, at its rate.
TEST_F(RateBounds, WaveStreamsOutOfBoundsWriteNothing) {
    const std::vector<uint8_t> good = ramp_pcm16(4800 * 2);
    write_file(dir_.file("good.wav"), WaveFileBuilder().format(with_rate(pcm_format(), 48000)).data(good).bytes());
    const std::vector<uint8_t> second = ramp_pcm16(44100 * 2);
    struct Case {
        uint32_t rate;
        uint32_t byte_rate;
    };
    for (const Case c : {Case{1, 4}, Case{999, 3996}, Case{768001, 3072004}, Case{0xFFFFFFFFu, 0xFFFFFFFCu}}) {
        SCOPED_TRACE(c.rate);
        write_file(dir_.file("bad.wav"), WaveFileBuilder()
                                             .format(with_byte_rate(with_rate(pcm_format(), c.rate), c.byte_rate))
                                             .data(second)
                                             .bytes());
        for (const std::array<const char *, 2> order :
             {std::array{"good.wav", "bad.wav"}, std::array{"bad.wav", "good.wav"}}) {
            const PlayerResult result = play({"-output=wav:out.wav", order[0], order[1]});
            EXPECT_EQ(result.exit_code, 0);
            const WavOutput out = read_wav_output(dir_.file("out.wav"));
            EXPECT_EQ(out.rate, 48000u) << order[0];
            EXPECT_TRUE(out.data == good) << order[0] << ": " << out.data.size() << " bytes";
        }
    }
}

// The bounds themselves are rates like any other.
TEST_F(RateBounds, RatesAtTheBoundsPlay) {
    for (const uint32_t rate : {1000u, 768000u}) {
        const std::vector<uint8_t> pcm = ramp_pcm16(2000);
        write_file(dir_.file("edge.wav"), WaveFileBuilder().format(with_rate(pcm_format(), rate)).data(pcm).bytes());
        const PlayerResult result = play({"-output=wav:out.wav", "edge.wav"});
        EXPECT_EQ(result.exit_code, 0);
        const WavOutput out = read_wav_output(dir_.file("out.wav"));
        EXPECT_EQ(out.rate, rate);
        EXPECT_TRUE(out.data == pcm) << rate;
    }
}

// A chained Ogg stream whose second link says 1 Hz: the first link plays as it does
// alone, the second writes nothing.
TEST_F(RateBounds, ChainedOggLinkOutOfBoundsEndsTheStream) {
    if (!have_programs({"sox", "oggenc"})) GTEST_SKIP() << "sox or oggenc is not installed";
    const std::vector<uint8_t> first = encoded_signal(Encoder::vorbis, {44100, 2, 16, 0.3}, "--serial 1");
    std::vector<uint8_t> second = encoded_signal(Encoder::vorbis, {44100, 2, 16, 0.3}, "--serial 2");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    write_file(dir_.file("first.ogg"), first);
    ASSERT_EQ(play({"-output=wav:alone.wav", "first.ogg"}).exit_code, 0);
    const WavOutput alone = read_wav_output(dir_.file("alone.wav"));
    ASSERT_FALSE(alone.data.empty());

    std::vector<uint8_t> chained = first;
    chained.insert(chained.end(), second.begin(), second.end());
    set_vorbis_rate(chained, first.size(), 1);
    write_file(dir_.file("chained.ogg"), chained);
    const PlayerResult result = play({"-output=wav:out.wav", "chained.ogg", "first.ogg"});
    EXPECT_EQ(result.exit_code, 0);
    const WavOutput out = read_wav_output(dir_.file("out.wav"));
    EXPECT_EQ(out.rate, 44100u);
    std::vector<uint8_t> twice = alone.data;
    twice.insert(twice.end(), alone.data.begin(), alone.data.end());
    EXPECT_TRUE(out.data == twice) << out.data.size() << " bytes, expected " << twice.size();
}

} // namespace
} // namespace sotto::testing
