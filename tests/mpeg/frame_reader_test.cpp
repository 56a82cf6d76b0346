#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "codecs/mpeg/stream/frame_reader.h"
#include "codecs/mpeg/layer3/main_data.h"
#include "sotto/engine.h"
#include "stream_builder.h"

namespace {

using namespace sotto::mpeg;
using mpeg_test::HeaderFields;

// Bytes served through the engine's input_read service, with scripted failures.
struct ByteSource {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    int reads = 0;
    std::set<int> failing_reads; // 1-based read numbers that fail with STATUS_INTERNAL
};

int32_t read_source(Engine *engine, void *buffer, uint32_t count) {
    auto &source = *static_cast<ByteSource *>(engine->user_data);
    if (source.failing_reads.count(++source.reads) != 0) return STATUS_INTERNAL;
    if (source.bytes.size() - source.position < count) {
        source.position = source.bytes.size();
        return STATUS_END_OF_INPUT;
    }
    std::copy_n(source.bytes.begin() + std::ptrdiff_t(source.position), count, static_cast<uint8_t *>(buffer));
    source.position += count;
    return STATUS_OK;
}

class FrameReader : public testing::Test {
protected:
    FrameReader() {
        engine.user_data = &source;
        engine.services.input_read = read_source;
        stream_init(stream, &engine);
    }
    void append(const std::vector<uint8_t> &bytes) {
        source.bytes.insert(source.bytes.end(), bytes.begin(), bytes.end());
    }
    // A 32-byte Layer I frame whose body bytes all hold `mark`.
    void append_frame(uint8_t mark, HeaderFields fields = {}) {
        append(mpeg_test::frame_bytes(fields, std::vector<uint8_t>(2048, mark)));
    }
    // The mark of the frame read, or -1 with the status in `status`.
    int next(int32_t *status = nullptr) {
        const int32_t result = read_frame(stream, header);
        if (status != nullptr) *status = result;
        if (result != STATUS_OK) return -1;
        return int(get_bits(stream, 8));
    }

    ByteSource source;
    Engine engine{};
    BitStream stream;
    FrameHeader header;
};

TEST_F(FrameReader, SkipsGarbageBeforeTheFirstFrame) {
    append(std::vector<uint8_t>(57, 0));
    append_frame(1);
    append_frame(2);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(stream.in_sync, 1u);
    EXPECT_EQ(header.bitrate_index, 1);
    EXPECT_EQ(next(), 2);
    int32_t status = 0;
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
}

// Junk in front of the first frame costs no frame, whatever it holds: a header is
// trusted only when the next header follows where its length says, and a candidate
// that fails gives back all its bytes but the first.
struct JunkCase {
    const char *name;
    std::vector<uint8_t> junk;
};

std::vector<uint8_t> junk_with_header(uint32_t word, size_t before_frame) {
    std::vector<uint8_t> junk;
    mpeg_test::append_word(junk, word);
    junk.resize(before_frame, 0x20);
    return junk;
}

class JunkBeforeTheFirstFrame : public FrameReader, public testing::WithParamInterface<JunkCase> {};

TEST_P(JunkBeforeTheFirstFrame, LosesNoFrame) {
    append(GetParam().junk);
    append_frame(1);
    append_frame(2);
    append_frame(3);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(next(), 3);
}

const std::vector<JunkCase> kJunkCases = [] {
    std::vector<JunkCase> cases = {
        {"Mpeg2HeaderNinetyBytesBefore", junk_with_header(0xFFF38000u, 90)},
        {"SameKindHeaderTenBytesBefore", junk_with_header(mpeg_test::header_word({}), 10)},
        {"TextAndZeros", {'j', 'u', 'n', 'k', 0, 0, 0, 0xFF, 0x00}},
        {"FfRunOf1", std::vector<uint8_t>(1, 0xFF)},
        {"FfRunOf2", std::vector<uint8_t>(2, 0xFF)},
        {"FfRunOf3", std::vector<uint8_t>(3, 0xFF)},
        {"FfRunOf4", std::vector<uint8_t>(4, 0xFF)},
        {"FfRunOf5", std::vector<uint8_t>(5, 0xFF)},
        {"FfRunOf600", std::vector<uint8_t>(600, 0xFF)},
    };
    return cases;
}();

INSTANTIATE_TEST_SUITE_P(Cases, JunkBeforeTheFirstFrame, testing::ValuesIn(kJunkCases),
                         [](const testing::TestParamInfo<JunkCase> &info) { return std::string(info.param.name); });

TEST_F(FrameReader, RejectsInvalidHeadersWhileSearching) {
    // A header with padding at 48 kHz is invalid: the search goes on through what
    // follows.
    append(mpeg_test::frame_bytes({.sampling_frequency = 1, .padding_bit = 1}));
    append_frame(1);
    append_frame(2);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
}

TEST_F(FrameReader, AFrameWhoseSuccessorIsNoHeaderIsNotTrusted) {
    append_frame(0x33);
    append({0x00});
    append_frame(5);
    append_frame(6);
    EXPECT_EQ(next(), 5);
    EXPECT_EQ(next(), 6);
}

TEST_F(FrameReader, InputEndingInsideABody) {
    append_frame(1);
    append_frame(2);
    const std::vector<uint8_t> third = mpeg_test::frame_bytes({}, std::vector<uint8_t>(28, 3));
    append(std::vector<uint8_t>(third.begin(), third.begin() + 20));
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    int32_t status = 0;
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
}

TEST_F(FrameReader, InputEndingRightAfterASearchedFrame) {
    append({0x12, 0x34});
    append_frame(7);
    EXPECT_EQ(next(), 7);
    int32_t status = 0;
    EXPECT_EQ(next(&status), -1);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
}

// Whichever read fails, the failure is returned once and the next calls go on from
// where it stopped: no frame is lost or repeated.
TEST(FrameReaderErrors, AnyFailedReadResumesWhereItStopped) {
    std::vector<uint8_t> bytes = {0x00};
    for (uint8_t mark = 1; mark <= 3; ++mark) {
        const std::vector<uint8_t> frame = mpeg_test::frame_bytes({}, std::vector<uint8_t>(28, mark));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    for (int failing = 1; failing <= 40; ++failing) {
        ByteSource source;
        source.bytes = bytes;
        source.failing_reads = {failing};
        Engine engine{};
        engine.user_data = &source;
        engine.services.input_read = read_source;
        BitStream stream;
        stream_init(stream, &engine);
        FrameHeader header;
        std::vector<int> marks;
        int failures = 0;
        for (int32_t status = STATUS_OK; status != STATUS_END_OF_INPUT;) {
            status = read_frame(stream, header);
            if (status == STATUS_OK) marks.push_back(int(get_bits(stream, 8)));
            if (status == STATUS_INTERNAL) ++failures;
        }
        EXPECT_EQ(marks, (std::vector<int>{1, 2, 3})) << "read " << failing << " failing";
        EXPECT_EQ(failures, source.reads >= failing ? 1 : 0) << "read " << failing << " failing";
    }
}

TEST_F(FrameReader, FramesInSyncNeedNoSearchUntilGarbageBreaksIt) {
    append_frame(1);
    append_frame(2);
    append_frame(3);
    append(std::vector<uint8_t>(10, 0x55));
    append_frame(4);
    append_frame(5);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    EXPECT_EQ(next(), 3);
    EXPECT_EQ(stream.discontinuity, 0u);
    EXPECT_EQ(next(), 4);
    EXPECT_EQ(next(), 5);
}

TEST_F(FrameReader, SkipsTheCrcWord) {
    std::vector<uint8_t> body(28, 9);
    body[0] = body[1] = 0xEE;
    append(mpeg_test::frame_bytes({.protection_bit = 0}, body));
    append_frame(2);
    EXPECT_EQ(next(), 9);
    EXPECT_EQ(bit_position(stream), 24u);
}

TEST_F(FrameReader, ResetDropsWhatWasReadAhead) {
    append({0x00});
    append_frame(1);
    append_frame(2);
    append_frame(3);
    EXPECT_EQ(next(), 1); // found by search: frame 2's header was read to trust it
    stream_reset(stream);
    EXPECT_TRUE(stream.ahead.empty());
    EXPECT_EQ(next(), 3);
}

// MPEG-1 Layer III at 128 kbit/s, 44.1 kHz: 417-byte frames with 32 bytes of side
// information and 381 of main data, which the ring takes one after another.
TEST_F(FrameReader, LayerThreeMainDataFillsTheReservoirRing) {
    const HeaderFields fields{.layer_code = kLayer3Code, .bitrate_index = 9, .sampling_frequency = 0};
    constexpr int kFrames = 13;
    for (int f = 0; f < kFrames; ++f) {
        std::vector<uint8_t> body(32, uint8_t(f));
        body.resize(413, uint8_t(100 + f));
        append(mpeg_test::frame_bytes(fields, body));
    }
    uint32_t expected_start = 0;
    for (int f = 0; f < kFrames; ++f) {
        ASSERT_EQ(next(), f) << "frame " << f;
        EXPECT_EQ(stream.reservoir_frame_start, expected_start);
        for (uint32_t i = 0; i < 381; ++i)
            ASSERT_EQ(stream.reservoir[(expected_start + i) % kReservoirBytes], 100 + f)
                << "frame " << f << " byte " << i;
        expected_start = (expected_start + 381) % kReservoirBytes;
        EXPECT_EQ(stream.reservoir_write, expected_start);
        EXPECT_LT(stream.reservoir_write, kReservoirBytes);
    }
}

TEST_F(FrameReader, LayerThreeMainDataWrapsAroundTheRing) {
    const HeaderFields fields{.layer_code = kLayer3Code, .bitrate_index = 9, .sampling_frequency = 0};
    for (int f = 0; f < 12; ++f) {
        std::vector<uint8_t> body(32, uint8_t(f));
        body.resize(413, uint8_t(100 + f));
        append(mpeg_test::frame_bytes(fields, body));
    }
    for (int f = 0; f < 10; ++f) ASSERT_EQ(next(), f);
    EXPECT_EQ(next(), 10);
    EXPECT_EQ(stream.reservoir_frame_start, 3810u);
    EXPECT_EQ(stream.reservoir_write, 3810u + 381u - kReservoirBytes);
    EXPECT_EQ(stream.reservoir[4095], 110);
    EXPECT_EQ(stream.reservoir[0], 110);
    EXPECT_EQ(next(), 11);
}

// Two back-to-back frames marked 0xEE: inside a tag they would pass any check of the
// bytes alone, so only passing over the whole tag keeps them out.
std::vector<uint8_t> false_frame_pair() {
    std::vector<uint8_t> pair = mpeg_test::frame_bytes({}, std::vector<uint8_t>(28, 0xEE));
    const std::vector<uint8_t> second = pair;
    pair.insert(pair.end(), second.begin(), second.end());
    return pair;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct TrailerCase {
    const char *name;
    std::vector<uint8_t> trailer;
    int frames; // real frames in front of the trailer
};

class TagsAtTheEnd : public FrameReader, public testing::WithParamInterface<TrailerCase> {};

// Whatever tags follow the audio, every real frame plays (the last one too, even when
// it is the only one and was found by search) and no tag byte becomes a frame.
TEST_P(TagsAtTheEnd, EndTheAudioCleanly) {
    for (int f = 1; f <= GetParam().frames; ++f) append_frame(uint8_t(f));
    append(GetParam().trailer);
    std::vector<int> marks;
    int32_t status = STATUS_OK;
    for (int mark = next(&status); status == STATUS_OK || status == STATUS_AGAIN; mark = next(&status)) {
        if (status == STATUS_OK) marks.push_back(mark);
    }
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
    std::vector<int> expected;
    for (int f = 1; f <= GetParam().frames; ++f) expected.push_back(f);
    EXPECT_EQ(marks, expected);
}

const std::vector<uint8_t> kId3v1 = mpeg_test::id3v1_tag(false_frame_pair());
const std::vector<uint8_t> kApev2 = mpeg_test::ape_tag(false_frame_pair(), true);
const std::vector<uint8_t> kApev1 = mpeg_test::ape_tag(false_frame_pair(), false);
const std::vector<uint8_t> kLyrics = mpeg_test::lyrics3v2_tag();
const std::vector<uint8_t> kAppendedId3v2 = mpeg_test::id3v2_tag(4, 0x10, false_frame_pair());

const TrailerCase kTrailerCases[] = {
    {"Id3v1AfterOneFrame", kId3v1, 1},
    {"Id3v1", kId3v1, 3},
    {"Apev2AfterOneFrame", kApev2, 1},
    {"Apev2", kApev2, 3},
    // APEv1 items carry no signature in front: the last frame, in sync, still plays.
    {"Apev1", kApev1, 3},
    {"Lyrics3v2AfterOneFrame", kLyrics, 1},
    {"AppendedId3v2AfterOneFrame", kAppendedId3v2, 1},
    {"Apev2Lyrics3v2Id3v1", joined({kApev2, kLyrics, kId3v1}), 3},
    {"Lyrics3v2Apev1Id3v1", joined({kLyrics, kApev1, kId3v1}), 3},
    {"AppendedId3v2Id3v1AfterOneFrame", joined({kAppendedId3v2, kId3v1}), 1},
    {"Id3v1Apev2AppendedId3v2", joined({kId3v1, kApev2, kAppendedId3v2}), 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, TagsAtTheEnd, testing::ValuesIn(kTrailerCases),
                         [](const testing::TestParamInfo<TrailerCase> &info) { return std::string(info.param.name); });

struct LeadingTagCase {
    const char *name;
    std::vector<uint8_t> before; // what precedes the first frame
    std::vector<int> frames;     // the marks that must come out
    size_t tags;                 // how many tags the callback must see
};

class LeadingId3v2 : public FrameReader, public testing::WithParamInterface<LeadingTagCase> {};

// Read forward, as from a pipe: the tags are passed over by their declared sizes, so
// nothing in their bodies is taken for a frame, and each goes to the callback.
TEST_P(LeadingId3v2, PassedOverWhileReadingForward) {
    std::vector<std::vector<uint8_t>> seen;
    stream.on_leading_id3v2_tag = [&](std::span<const uint8_t> tag) { seen.emplace_back(tag.begin(), tag.end()); };
    stream_begin(stream);
    append(GetParam().before);
    for (int f = 1; f <= 3; ++f) append_frame(uint8_t(f));
    append(mpeg_test::id3v2_tag(3, 0, false_frame_pair())); // after the first frame: not leading
    std::vector<int> marks;
    int32_t status = STATUS_OK;
    for (int mark = next(&status); status == STATUS_OK || status == STATUS_AGAIN; mark = next(&status)) {
        if (status == STATUS_OK) marks.push_back(mark);
    }
    EXPECT_EQ(marks, GetParam().frames);
    ASSERT_EQ(seen.size(), GetParam().tags);
    if (!seen.empty()) {
        const std::vector<uint8_t> &before = GetParam().before;
        ASSERT_GE(seen[0].size(), std::min<size_t>(before.size(), 10));
        EXPECT_TRUE(std::equal(seen[0].begin(),
                               seen[0].begin() + std::ptrdiff_t(std::min(seen[0].size(), before.size())),
                               before.begin()));
    }
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t drop) {
    bytes.resize(bytes.size() - drop);
    return bytes;
}

const std::vector<uint8_t> kV23 = mpeg_test::id3v2_tag(3, 0, false_frame_pair());
const LeadingTagCase kLeadingCases[] = {
    {"Version2", mpeg_test::id3v2_tag(2, 0, false_frame_pair()), {1, 2, 3}, 1},
    {"Version3", kV23, {1, 2, 3}, 1},
    {"Version4WithFooter", mpeg_test::id3v2_tag(4, 0x10, false_frame_pair()), {1, 2, 3}, 1},
    // Extended header and unsynchronisation change nothing of the declared size.
    {"ExtendedHeaderAndUnsynchronisation",
     mpeg_test::id3v2_tag(3, 0xC0, joined({{0, 0, 0, 6, 0, 0, 0, 0, 0, 0}, false_frame_pair()})),
     {1, 2, 3},
     1},
    {"SeveralInARow", joined({kV23, mpeg_test::id3v2_tag(4, 0, false_frame_pair()), kV23}), {1, 2, 3}, 3},
    {"SizeEndingBeforeTheFirstFrame", joined({kV23, std::vector<uint8_t>(37, 0)}), {1, 2, 3}, 1},
    // The declared size takes the first frame's first bytes: that frame is lost.
    {"SizeEndingInsideTheFirstFrame", cut(kV23, 6), {2, 3}, 1},
    {"NoTag", {}, {1, 2, 3}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, LeadingId3v2, testing::ValuesIn(kLeadingCases),
                         [](const testing::TestParamInfo<LeadingTagCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(FrameReader, LeadingTagCallbackGetsTheFirstQuarterMebibyte) {
    std::vector<uint8_t> body(300 * 1024, 0x41);
    const std::vector<uint8_t> tag = mpeg_test::id3v2_tag(4, 0, body);
    std::vector<uint8_t> seen;
    int calls = 0;
    stream.on_leading_id3v2_tag = [&](std::span<const uint8_t> bytes) {
        seen.assign(bytes.begin(), bytes.end());
        ++calls;
    };
    stream_begin(stream);
    append(tag);
    append_frame(1);
    append_frame(2);
    int32_t status = STATUS_AGAIN;
    int mark = -1;
    while (status == STATUS_AGAIN) mark = next(&status);
    EXPECT_EQ(mark, 1);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(seen.size(), kLeadingTagCapture);
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), tag.begin()));
}

// No call passes over more than the budget: endless junk returns control to the
// caller again and again, and the search goes on where it stopped.
TEST_F(FrameReader, SearchStepsAreBounded) {
    append(std::vector<uint8_t>(1 << 20, 0));
    append(mpeg_test::id3v2_tag(3, 0, std::vector<uint8_t>(200 * 1024, 0xFF)));
    append_frame(1);
    append_frame(2);
    int again = 0;
    for (;;) {
        const size_t before = source.position;
        int32_t status = 0;
        const int mark = next(&status);
        EXPECT_LE(source.position - before, kSearchBudgetBytes + 64);
        if (status == STATUS_AGAIN) {
            ++again;
            continue;
        }
        EXPECT_EQ(mark, 1);
        break;
    }
    EXPECT_GE(again, int((1 << 20) / kSearchBudgetBytes));
    EXPECT_EQ(next(), 2);
}

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: 417-byte frames, 381 bytes of main data.
std::vector<uint8_t> layer3_frame(uint8_t mark, size_t keep = 417) {
    const HeaderFields fields{.layer_code = kLayer3Code, .bitrate_index = 9, .sampling_frequency = 0};
    std::vector<uint8_t> body(32, 0);
    body.resize(413, mark);
    std::vector<uint8_t> frame = mpeg_test::frame_bytes(fields, body);
    frame.resize(keep);
    return frame;
}

// After a gap the reservoir holds nothing the next frame may reach back into, and a
// candidate that failed left nothing in it.
TEST_F(FrameReader, AGapEmptiesTheReservoir) {
    append(layer3_frame(101));
    append(layer3_frame(102));
    append({0x00, 0x00, 0x00});
    append(layer3_frame(0x77, 200)); // found by search; its successor is not where it says
    append(layer3_frame(103));
    append(layer3_frame(104));
    for (int f = 0; f < 2; ++f) {
        ASSERT_GE(next(), 0);
        ASSERT_TRUE(assemble_main_data(stream, 0, 8));
    }
    ASSERT_GE(next(), 0);
    EXPECT_EQ(stream.reservoir[(stream.reservoir_frame_start + kReservoirBytes - 1) % kReservoirBytes], 102);
    EXPECT_EQ(stream.reservoir[stream.reservoir_frame_start], 103);
    EXPECT_FALSE(assemble_main_data(stream, 1, 8));
    ASSERT_GE(next(), 0);
    EXPECT_TRUE(assemble_main_data(stream, 381, 8));
    EXPECT_FALSE(assemble_main_data(stream, 381 + 381 + 1, 8));
}

TEST_F(FrameReader, ReservoirStartsEmptyAndSurvivesFramesInSync) {
    for (uint8_t mark = 1; mark <= 3; ++mark) append(layer3_frame(mark));
    ASSERT_GE(next(), 0);
    EXPECT_FALSE(assemble_main_data(stream, 1, 8));
    ASSERT_GE(next(), 0);
    EXPECT_TRUE(assemble_main_data(stream, 381, 8));
}

struct FreeFormatCase {
    const char *name;
    HeaderFields fields;
    uint32_t length;  // without the padding slot
    uint32_t padding; // the slot's size
};

class FreeFormat : public FrameReader, public testing::WithParamInterface<FreeFormatCase> {};

// Bit-rate index 0: the distance between the first two headers gives the length, and
// each frame's padding bit adds its slot.
TEST_P(FreeFormat, FrameLengthFromTheDistanceBetweenHeaders) {
    const FreeFormatCase &c = GetParam();
    append({0x00, 0xFF, 0x12});
    const int padded[] = {0, 1, 0, 0, 1, 1, 0};
    for (int f = 0; f < 7; ++f) {
        HeaderFields fields = c.fields;
        fields.padding_bit = padded[f];
        append(mpeg_test::free_format_frame(fields, c.length + (padded[f] ? c.padding : 0), uint8_t(f + 1)));
    }
    append(mpeg_test::id3v1_tag());
    for (int f = 0; f < 7; ++f) {
        int32_t status = 0;
        const int mark = next(&status);
        ASSERT_EQ(status, STATUS_OK) << "frame " << f;
        if (c.fields.layer_code != kLayer3Code) {
            EXPECT_EQ(mark, f + 1);
        }
        EXPECT_EQ(header.padding_bit, padded[f]);
        EXPECT_EQ(stream.free_format_bytes, c.length);
    }
    int32_t status = 0;
    next(&status);
    EXPECT_EQ(status, STATUS_END_OF_INPUT);
}

const FreeFormatCase kFreeFormatCases[] = {
    {"Layer1", {.layer_code = kLayer1Code, .sampling_frequency = 0}, 640, 4},
    {"Layer2", {.layer_code = kLayer2Code, .sampling_frequency = 0}, 1253, 1},
    {"Layer3", {.layer_code = kLayer3Code, .sampling_frequency = 0}, 1567, 1},
    {"Mpeg2Layer3",
     {.version = kMpeg2, .layer_code = kLayer3Code, .sampling_frequency = 0, .mode = kModeSingleChannel},
     301,
     1},
};

INSTANTIATE_TEST_SUITE_P(Cases, FreeFormat, testing::ValuesIn(kFreeFormatCases),
                         [](const testing::TestParamInfo<FreeFormatCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(FrameReader, FreeFormatHeaderWithoutAPartnerIsJunk) {
    append({0xFF, 0xFF, 0x04, 0x00});
    append_frame(1);
    append_frame(2);
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
}

} // namespace
