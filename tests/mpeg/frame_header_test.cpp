#include <gtest/gtest.h>

#include "modules/format_rules/mpeg_frame_header.h"
#include "stream_builder.h"

namespace {

using namespace sotto::mpeg;
using mpeg_test::HeaderFields;

FrameHeader header(const HeaderFields &f) { return parse_header(mpeg_test::header_word(f)); }

TEST(FrameHeader, ParsesEveryField) {
    const FrameHeader h = parse_header(0xFFFB9264u | 0x0Fu);
    EXPECT_EQ(h.version, kMpeg1);
    EXPECT_EQ(h.layer_code, kLayer3Code);
    EXPECT_EQ(h.protection_bit, 1);
    EXPECT_EQ(h.bitrate_index, 9);
    EXPECT_EQ(h.sampling_frequency, 0);
    EXPECT_EQ(h.padding_bit, 1);
    EXPECT_EQ(h.private_bit, 0);
    EXPECT_EQ(h.mode, 1);
    EXPECT_EQ(h.mode_extension, 2);
    EXPECT_EQ(h.copy_flag, 1);
    EXPECT_EQ(h.home_flag, 1);
    EXPECT_EQ(h.emphasis, 3);
    EXPECT_EQ(parse_header(0xFFE20000u).version, kMpeg25);
    EXPECT_EQ(parse_header(0xFFF20000u).version, kMpeg2);
    EXPECT_EQ(parse_header(0xFFEA0000u).version, 3);
}

struct ValidityCase {
    const char *what;
    HeaderFields fields;
    bool valid;
};

void PrintTo(const ValidityCase &c, std::ostream *out) { *out << c.what; }

class HeaderValidity : public testing::TestWithParam<ValidityCase> {};

TEST_P(HeaderValidity, Decides) { EXPECT_EQ(header_valid(header(GetParam().fields)), GetParam().valid); }

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderValidity,
    testing::Values(
        ValidityCase{"free format", {.bitrate_index = 0}, true},
        ValidityCase{"forbidden bit rate", {.bitrate_index = 15}, false},
        ValidityCase{"reserved layer", {.layer_code = 0}, false},
        ValidityCase{"reserved rate", {.sampling_frequency = 3}, false},
        ValidityCase{"padding at 48 kHz", {.sampling_frequency = 1, .padding_bit = 1}, false},
        ValidityCase{"padding at 32 kHz", {.sampling_frequency = 2, .padding_bit = 1}, false},
        ValidityCase{"padding at 44.1 kHz", {.sampling_frequency = 0, .padding_bit = 1}, true},
        ValidityCase{"reserved version", {.version = 3}, false},
        ValidityCase{
            "MPEG-2.5 Layer III 8 kHz", {.version = kMpeg25, .layer_code = kLayer3Code, .sampling_frequency = 2}, true},
        ValidityCase{"MPEG-2.5 Layer II", {.version = kMpeg25, .layer_code = kLayer2Code}, false},
        ValidityCase{"MPEG-2.5 Layer I", {.version = kMpeg25, .layer_code = kLayer1Code}, false},
        ValidityCase{
            "L2 64k single", {.layer_code = kLayer2Code, .bitrate_index = 4, .mode = kModeSingleChannel}, true},
        ValidityCase{"L2 32k stereo", {.layer_code = kLayer2Code, .bitrate_index = 1, .mode = kModeStereo}, false},
        ValidityCase{
            "L2 32k single", {.layer_code = kLayer2Code, .bitrate_index = 1, .mode = kModeSingleChannel}, true},
        ValidityCase{"L2 80k joint", {.layer_code = kLayer2Code, .bitrate_index = 5, .mode = kModeJointStereo}, false},
        ValidityCase{
            "L2 96k single", {.layer_code = kLayer2Code, .bitrate_index = 6, .mode = kModeSingleChannel}, true},
        ValidityCase{
            "L2 224k single", {.layer_code = kLayer2Code, .bitrate_index = 11, .mode = kModeSingleChannel}, false},
        ValidityCase{"L2 384k dual", {.layer_code = kLayer2Code, .bitrate_index = 14, .mode = kModeDualChannel}, true},
        ValidityCase{"MPEG-2 L2 32k stereo", {.version = kMpeg2, .layer_code = kLayer2Code, .bitrate_index = 1}, true}),
    [](const testing::TestParamInfo<ValidityCase> &info) {
        std::string name = info.param.what;
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

struct LengthCase {
    HeaderFields fields;
    uint32_t length;
};

TEST(FrameHeader, FrameLengths) {
    const LengthCase cases[] = {
        {{.layer_code = kLayer1Code, .bitrate_index = 1, .sampling_frequency = 1}, 32},
        {{.layer_code = kLayer1Code, .bitrate_index = 1, .sampling_frequency = 0, .padding_bit = 1}, 36},
        {{.layer_code = kLayer2Code, .bitrate_index = 8, .sampling_frequency = 0}, 417},
        {{.layer_code = kLayer2Code, .bitrate_index = 8, .sampling_frequency = 0, .padding_bit = 1}, 418},
        {{.layer_code = kLayer2Code, .bitrate_index = 14, .sampling_frequency = 2}, 1728},
        {{.version = kMpeg2, .layer_code = kLayer3Code, .bitrate_index = 8, .sampling_frequency = 0}, 208},
        {{.version = kMpeg2, .layer_code = kLayer2Code, .bitrate_index = 8, .sampling_frequency = 0}, 417},
        {{.version = kMpeg25, .layer_code = kLayer3Code, .bitrate_index = 8, .sampling_frequency = 2}, 576},
    };
    for (const LengthCase &c : cases) EXPECT_EQ(frame_length(header(c.fields)), c.length);
}

TEST(FrameHeader, InfoAndSideInformation) {
    const FrameHeader l3 = header({.version = kMpeg25,
                                   .layer_code = kLayer3Code,
                                   .bitrate_index = 8,
                                   .sampling_frequency = 2,
                                   .mode = kModeSingleChannel});
    const FrameInfo info = frame_info(l3);
    EXPECT_EQ(info.level, 0);
    EXPECT_EQ(info.layer, 3);
    EXPECT_EQ(info.bitrate, 64);
    EXPECT_EQ(info.sample_rate, 8000);
    EXPECT_EQ(info.mode, 3);
    EXPECT_EQ(side_info_length(l3), 9u);
    EXPECT_EQ(side_info_length(header({.version = kMpeg2, .mode = kModeStereo})), 17u);
    EXPECT_EQ(side_info_length(header({.version = kMpeg1, .mode = kModeSingleChannel})), 17u);
    EXPECT_EQ(side_info_length(header({.version = kMpeg1, .mode = kModeJointStereo})), 32u);
    EXPECT_EQ(frame_info(header({.bitrate_index = 14})).bitrate, 448);
    EXPECT_EQ(frame_info(header({.version = kMpeg2, .bitrate_index = 14})).bitrate, 256);
    EXPECT_EQ(frame_info(header({.version = kMpeg2, .sampling_frequency = 0})).sample_rate, 22050);
}

} // namespace
