// FLAC, Vorbis and Opus streams past 4 GiB, pieced together from an encoded file and
// more than 4 GiB of zeros that take no memory: the codecs see the whole size, decode
// what lies past 4 GiB, seek there and play to the end, exactly as the file itself.
#include <gtest/gtest.h>

#include "codec_session.h"
#include "encoded_streams.h"

namespace sotto::testing {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// The FLAC stream with more than 4 GiB of padding blocks between its metadata and its
// frames, so that every frame lies past 4 GiB.
PiecedStream flac_behind_padding(const std::vector<uint8_t> &flac) {
    std::vector<uint8_t> metadata(flac.begin(), flac.begin() + 4); // "fLaC"
    std::size_t at = 4;
    for (bool last = false; !last && at + 4 <= flac.size();) {
        last = (flac[at] & 0x80) != 0;
        const std::size_t length = std::size_t{flac[at + 1]} << 16 | std::size_t{flac[at + 2]} << 8 | flac[at + 3];
        metadata.insert(metadata.end(), flac.begin() + static_cast<long>(at),
                        flac.begin() + static_cast<long>(at + 4 + length));
        metadata[metadata.size() - length - 4] &= 0x7F; // no longer the last block
        at += 4 + length;
    }
    PiecedStream stream(metadata);
    constexpr uint32_t largest_block = 0xFFFFFF;
    const uint64_t blocks = 4 * kGiB / largest_block + 1;
    for (uint64_t block = 0; block < blocks; ++block) {
        const uint8_t padding_type = 1 | (block + 1 == blocks ? 0x80 : 0);
        stream.append({padding_type, 0xFF, 0xFF, 0xFF});
        stream.append_zeros(largest_block);
    }
    stream.append({flac.begin() + static_cast<long>(at), flac.end()});
    return stream;
}

// Where each Ogg page of the stream starts.
std::vector<std::size_t> ogg_page_starts(const std::vector<uint8_t> &ogg) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 27 <= ogg.size();) {
        starts.push_back(at);
        const std::size_t segments = ogg[at + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i) body += ogg[at + 27 + i];
        at += 27 + segments + body;
    }
    return starts;
}

// The Ogg stream with more than 4 GiB of zeros in front of the page in its middle;
// the library passes over them as it looks for the next page.
PiecedStream ogg_with_gap(const std::vector<uint8_t> &ogg) {
    const std::vector<std::size_t> pages = ogg_page_starts(ogg);
    const auto split = static_cast<long>(pages.at(pages.size() / 2));
    PiecedStream stream({ogg.begin(), ogg.begin() + split});
    stream.append_zeros(4 * kGiB + 12345);
    stream.append({ogg.begin() + split, ogg.end()});
    return stream;
}

TEST(LargeStreams, PlayAndSeekPast4GiBAsTheFileItself) {
    if (!have_encoders()) GTEST_SKIP() << "sox, flac, oggenc or opusenc is not installed";
    struct Case {
        Encoder encoder;
        uint32_t sample_rate;
        bool seek; // the Ogg libraries' seeks search the zeros by bisection: minutes
    };
    const Case cases[] = {{Encoder::flac, 44100, true}, {Encoder::vorbis, 44100, false}, {Encoder::opus, 48000, false}};
    CodecSession session;
    for (const Case &c : cases) {
        const std::string name = std::string("large") + extension(c.encoder);
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = encoded_signal(c.encoder, {c.sample_rate, 2, 16, 3.0});
        ASSERT_FALSE(bytes.empty());
        const PiecedStream large = c.encoder == Encoder::flac ? flac_behind_padding(bytes) : ogg_with_gap(bytes);
        ASSERT_GT(large.size(), 4 * kGiB);
        PlayOptions options;
        if (c.seek) {
            options.steps_before_action = 3;
            options.action = [](Engine *engine) { input_seek_seconds(engine, 2.0f); };
        }
        const Playback file = session.play(bytes, name, options);
        const Playback played = session.play(large, name, options);
        EXPECT_EQ(played.start_status, STATUS_OK);
        EXPECT_EQ(played.end_status, STATUS_END_OF_INPUT);
        EXPECT_EQ(played.input_size, large.size());
        EXPECT_EQ(played.end_position, large.size()) << "read to the end";
        EXPECT_EQ(played.info.duration_ms, file.info.duration_ms);
        EXPECT_NEAR(played.info.duration_ms, 3000, 1);
        ASSERT_FALSE(file.all_samples().empty());
        EXPECT_EQ(played.all_samples(), file.all_samples());
        if (c.seek) {
            EXPECT_LT(played.all_samples().size(), 2u * c.sample_rate * 2) << "a second was passed over";
        }
    }
}

} // namespace
} // namespace sotto::testing
