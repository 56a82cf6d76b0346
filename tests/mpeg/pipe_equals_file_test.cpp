// The same bytes decoded from an input that can seek (scanned first) and from one that
// cannot (read forward only) give the same PCM, whatever tags and junk surround the
// audio.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_harness.h"
#include "layer1_streams.h"

namespace {

using mpeg_test::HeaderFields;

std::vector<int16_t> decode(const std::vector<uint8_t> &bytes, bool seekable) {
    mpeg_test::Harness h;
    h.input = bytes;
    h.seekable = seekable;
    h.start();
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    return h.pcm;
}

struct Layout {
    const char *name;
    std::vector<uint8_t> before, after;
};

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

const std::vector<uint8_t> kTag = mpeg_test::id3v2_tag(3, 0, std::vector<uint8_t>(300, 0xFF));

const Layout kLayouts[] = {
    {"Id3v2", kTag, {}},
    {"Id3v2WithFooter", mpeg_test::id3v2_tag(4, 0x10, std::vector<uint8_t>(77, 0xFF)), {}},
    {"TwoId3v2Tags", joined({kTag, mpeg_test::id3v2_tag(4, 0, std::vector<uint8_t>(40, 0xFF))}), {}},
    {"Id3v2ThenJunk", joined({kTag, std::vector<uint8_t>(55, 0xFF)}), {}},
    {"Id3v2EndingInsideTheFirstFrame", std::vector<uint8_t>(kTag.begin(), kTag.end() - 9), {}},
    {"EndTags", {}, joined({mpeg_test::ape_tag({1, 2, 3}, true), mpeg_test::lyrics3v2_tag(), mpeg_test::id3v1_tag()})},
    {"TagsBothSides", kTag, joined({mpeg_test::id3v2_tag(4, 0x10, {}), mpeg_test::id3v1_tag()})},
};

class PipeEqualsFile : public testing::TestWithParam<Layout> {};

TEST_P(PipeEqualsFile, SamePcm) {
    const std::vector<uint8_t> stream = mpeg_test::random_layer1_stream(6, {.bitrate_index = 14});
    const std::vector<uint8_t> bytes = joined({GetParam().before, stream, GetParam().after});
    const std::vector<int16_t> from_file = decode(bytes, true);
    EXPECT_FALSE(from_file.empty());
    EXPECT_TRUE(from_file == decode(bytes, false)) << "file " << from_file.size() << " samples";
}

INSTANTIATE_TEST_SUITE_P(Layouts, PipeEqualsFile, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

} // namespace
