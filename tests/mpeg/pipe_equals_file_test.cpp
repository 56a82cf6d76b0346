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
    // Must be set before start, which is where a seekable input gets its scan.
    h.seekable = seekable;
    h.start();
    EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
    return h.pcm;
}

// One case: the bytes put before and after the same audio. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits or underscores.
struct Layout {
    const char *name;
    std::vector<uint8_t> before, after;
};

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// 310 bytes: a 10-byte header and 300 of 0xFF, which has the sync bits of a frame header set, so a
// search for frames inside the tag would meet candidates. kLayouts copies from it during start-up,
// so it must stay defined above that table.
const std::vector<uint8_t> kTag = mpeg_test::id3v2_tag(3, 0, std::vector<uint8_t>(300, 0xFF));

// A tag's size field counts neither header nor footer: the 77-byte body with a footer takes 97
// bytes. Cutting 9 bytes off kTag leaves its size field at 300, so the tag's stated end lies 9
// bytes into the first audio frame.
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
    // Without this, two empty results would pass as equal.
    EXPECT_FALSE(from_file.empty());
    EXPECT_TRUE(from_file == decode(bytes, false)) << "file " << from_file.size() << " samples";
}

// An ID3v2.3 tag with one text frame (Latin-1).
std::vector<uint8_t> text_tag(const char *id, const std::string &text) {
    // Reads exactly four characters, so id must have at least that many.
    std::vector<uint8_t> frame(id, id + 4);
    // The size counts the encoding byte as well as the text: "First" gives 6, and the frame takes
    // 16 bytes with its 10-byte header. It is written with eight bits per byte, unlike the tag's
    // own size, which has seven.
    const uint32_t size = uint32_t(text.size() + 1);
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(uint8_t(size >> shift));
    // Two flag bytes, then encoding 0 for Latin-1.
    frame.insert(frame.end(), {0, 0, 0});
    frame.insert(frame.end(), text.begin(), text.end());
    return mpeg_test::id3v2_tag(3, 0, frame);
}

std::string property(const mpeg_test::Harness &h, const char *name) {
    char text[256] = {};
    return property_get_string(h.info().properties, name, text) == STATUS_OK ? text : "";
}

// The tags in front of the audio give the same metadata from either input: the first
// value of each field stands, later tags fill what it lacks.
TEST(PipeEqualsFileMetadata, LeadingTagsArePublished) {
    const std::vector<uint8_t> bytes = joined({text_tag("TIT2", "First"), text_tag("TIT2", "Second"),
                                               text_tag("TPE1", "Artist"), mpeg_test::random_layer1_stream(2, {})});
    for (bool seekable : {true, false}) {
        mpeg_test::Harness h;
        h.input = bytes;
        h.seekable = seekable;
        h.start();
        EXPECT_EQ(h.decode_all(), STATUS_END_OF_INPUT);
        EXPECT_EQ(property(h, "id3/title"), "First") << (seekable ? "file" : "pipe");
        EXPECT_EQ(property(h, "id3/artist"), "Artist") << (seekable ? "file" : "pipe");
        // One block per audio frame; the three tags add none.
        EXPECT_EQ(h.blocks.size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PipeEqualsFile, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<Layout> &info) { return std::string(info.param.name); });

} // namespace
