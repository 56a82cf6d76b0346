/*
 * Checks which bit allocation table an MPEG Layer II header selects and what set_up_frame derives
 * from that choice. Each case of the parameterised suite asks select_allocation_table first and
 * then fills a Layer2State, so both results are held against the same expected table. The
 * remaining tests cover the joint stereo bound, its limit by the coded subbands, and headers that
 * no valid stream has. All of them work on headers built by layer2_header, so no audio is decoded.
 */
#include "codecs/mpeg/layer2/allocation_selection.h"

#include <gtest/gtest.h>

#include "frame_headers.h"

namespace sotto::mpeg {
namespace {

using test::k32000;
using test::k44100;
using test::k48000;
using test::layer2_header;

struct SelectionCase {
    const char *name;
    FrameHeader header;
    const AllocationTable *table;
    int32_t sblimit;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const SelectionCase &c, std::ostream *out) { *out << c.name; }

class TableSelection : public testing::TestWithParam<SelectionCase> {};

// The rate that counts is that of one channel: 192 kbit/s stereo at 32 kHz is 96 per channel and
// takes table B with 30 subbands, like 96 kbit/s mono at 44.1 kHz. At 48 kHz the same 96 takes
// table A with 27.
TEST_P(TableSelection, PicksTheTableOfThePerChannelRate) {
    const SelectionCase &c = GetParam();
    // Tables are compared by address, so a copy with equal contents would not pass.
    EXPECT_EQ(select_allocation_table(c.header), c.table);
    Layer2State state;
    ASSERT_TRUE(set_up_frame(c.header, state));
    EXPECT_EQ(state.sblimit, c.sblimit);
    for (int32_t sb = 0; sb < c.sblimit; ++sb)
        EXPECT_EQ(state.subbands[size_t(sb)].table_entry, c.table->entries[size_t(sb)]);
}

// Bit-rate indexes of MPEG-1 Layer II: 2 = 48, 4 = 64, 7 = 112, 8 = 128, 10 = 192,
// 14 = 384 kbit/s.
INSTANTIATE_TEST_SUITE_P(
    Layer2, TableSelection,
    testing::Values(
        SelectionCase{"Stereo64kAt48k", layer2_header(kMpeg1, k48000, 4, kModeStereo), &kAllocationTableC, 8},
        SelectionCase{"Stereo128kAt44k", layer2_header(kMpeg1, k44100, 8, kModeStereo), &kAllocationTableA, 27},
        SelectionCase{"Stereo192kAt32k", layer2_header(kMpeg1, k32000, 10, kModeStereo), &kAllocationTableB, 30},
        SelectionCase{"Mono48kAt32k", layer2_header(kMpeg1, k32000, 2, kModeSingleChannel), &kAllocationTableD, 12},
        SelectionCase{"Mono48kAt48k", layer2_header(kMpeg1, k48000, 2, kModeSingleChannel), &kAllocationTableC, 8},
        SelectionCase{"Mono96kAt44k", layer2_header(kMpeg1, k44100, 6, kModeSingleChannel), &kAllocationTableB, 30},
        SelectionCase{"Mono96kAt48k", layer2_header(kMpeg1, k48000, 6, kModeSingleChannel), &kAllocationTableA, 27},
        SelectionCase{"Joint112kAt44k", layer2_header(kMpeg1, k44100, 7, kModeJointStereo, 3), &kAllocationTableA, 27},
        SelectionCase{"Dual384kAt48k", layer2_header(kMpeg1, k48000, 14, kModeDualChannel), &kAllocationTableA, 27},
        SelectionCase{"Stereo384kAt44k", layer2_header(kMpeg1, k44100, 14, kModeStereo), &kAllocationTableB, 30},
        SelectionCase{"Mpeg2Mono8k", layer2_header(kMpeg2, k32000, 1, kModeSingleChannel), &kAllocationTableLsf, 30},
        SelectionCase{"Mpeg2Stereo64kAt22k", layer2_header(kMpeg2, k44100, 8, kModeStereo), &kAllocationTableLsf, 30},
        SelectionCase{"Mpeg2Joint160kAt24k", layer2_header(kMpeg2, k48000, 14, kModeJointStereo), &kAllocationTableLsf,
                      30}),
    [](const testing::TestParamInfo<SelectionCase> &info) { return std::string(info.param.name); });

TEST(FrameSetUp, JointStereoBoundFollowsTheModeExtension) {
    Layer2State state;
    // 112 kbit/s joint stereo at 44.1 kHz: table A
    for (int32_t extension = 0; extension < 4; ++extension) {
        ASSERT_TRUE(set_up_frame(layer2_header(kMpeg1, k44100, 7, kModeJointStereo, extension), state));
        // The extensions 0 to 3 give bounds of 4, 8, 12 and 16, all below the 27 subbands of table
        // A, so none is refused.
        EXPECT_EQ(state.bound, 4 * extension + 4);
        EXPECT_EQ(state.channels, 2);
    }
    // The extension of 3 would mean a bound of 16 in joint stereo, but plain stereo ignores it.
    // The state still holds 16 from the loop's last round, so set_up_frame has to overwrite it.
    ASSERT_TRUE(set_up_frame(layer2_header(kMpeg1, k44100, 7, kModeStereo, 3), state));
    EXPECT_EQ(state.bound, 0);
    ASSERT_TRUE(set_up_frame(layer2_header(kMpeg1, k44100, 6, kModeSingleChannel), state));
    EXPECT_EQ(state.channels, 1);
}

TEST(FrameSetUp, RefusesABoundAboveTheCodedSubbands) {
    Layer2State state;
    // table C codes 8 subbands: bound 8 is the last one allowed
    EXPECT_TRUE(set_up_frame(layer2_header(kMpeg1, k48000, 4, kModeJointStereo, 1), state));
    // Extension 2 gives 4 * 2 + 4 = 12 and extension 3 gives 16, both above the 8 coded subbands.
    EXPECT_FALSE(set_up_frame(layer2_header(kMpeg1, k48000, 4, kModeJointStereo, 2), state));
    EXPECT_FALSE(set_up_frame(layer2_header(kMpeg1, k48000, 4, kModeJointStereo, 3), state));
    // table D codes 12
    EXPECT_TRUE(set_up_frame(layer2_header(kMpeg1, k32000, 4, kModeJointStereo, 2), state));
    // The bound of 16 passes the 12 coded subbands, while extension 2 just above gives exactly 12
    // and is accepted.
    EXPECT_FALSE(set_up_frame(layer2_header(kMpeg1, k32000, 4, kModeJointStereo, 3), state));
}

// Choosing a table must give a non-null result even for these rates, while set_up_frame may still
// refuse a header.
TEST(FrameSetUp, HeadersNoValidStreamHasStayInsideTheMatrix) {
    Layer2State state;
    // stereo below 64 kbit/s, single channel above 192, forbidden and free-format indexes
    for (int32_t index : {0, 1, 2, 3, 5, 11, 14, 15})
        for (int32_t mode : {kModeStereo, kModeSingleChannel})
            for (int32_t rate : {k44100, k48000, k32000})
                EXPECT_NE(select_allocation_table(layer2_header(kMpeg1, rate, index, mode)), nullptr);
    // 3 stands for no MPEG-1 sampling rate, so the set-up has to fail although the bit-rate index
    // of 8 is a usable one.
    EXPECT_FALSE(set_up_frame(layer2_header(kMpeg1, 3, 8, kModeStereo), state));
}

} // namespace
} // namespace sotto::mpeg
