// Side information in both layouts, its two refused values, and the region starts.
#include <gtest/gtest.h>

#include "codecs/mpeg/layer3/side_info.h"
#include "engine/decode_escape.h"
#include "layer3_header.h"
#include "tests/support/bit_writer.h"

namespace sotto::mpeg {
namespace {

using test::BitWriter;

using test::layer3_header;

// Writes side information with chosen field values and checks what read_side_info makes of it. A
// test writes the frame's leading fields itself, appends granules with put_granule and passes
// header and bits to the fixture's read, which fills the shared state. The defaults here form a
// valid granule, so a test changes only the fields it is about. The bit widths must follow the
// layout of the header's version, or the later fields are read from the wrong place.
struct Granule {
    uint32_t part2_3_length = 100, big_values = 50, global_gain = 150, scalefac_compress = 3;
    uint32_t window_switching = 0, block_type = 0, mixed = 0;
    uint32_t tables[3] = {1, 2, 3};
    uint32_t subblock_gain[3] = {1, 2, 3};
    uint32_t region0_count = 3, region1_count = 2;
    uint32_t preflag = 1, scalefac_scale = 1, count1table_select = 1;
};

// Both branches write 22 bits, so a granule takes 59 bits for MPEG-1 and 63 for the lower sampling
// frequencies, whatever its block type.
void put_granule(BitWriter &w, const Granule &g, bool mpeg1) {
    w.put(g.part2_3_length, 12).put(g.big_values, 9).put(g.global_gain, 8).put(g.scalefac_compress, mpeg1 ? 4 : 9);
    w.put(g.window_switching, 1);
    if (g.window_switching != 0) {
        // Only two tables are sent here and no region counts; the reader has to supply the third
        // table as 0 and derive the region starts from the block type.
        w.put(g.block_type, 2).put(g.mixed, 1).put(g.tables[0], 5).put(g.tables[1], 5);
        for (uint32_t s : g.subblock_gain) w.put(s, 3);
    } else {
        for (uint32_t t : g.tables) w.put(t, 5);
        w.put(g.region0_count, 4).put(g.region1_count, 3);
    }
    if (mpeg1) w.put(g.preflag, 1);
    w.put(g.scalefac_scale, 1).put(g.count1table_select, 1);
}

class SideInfo : public ::testing::Test {
protected:
    void read(const FrameHeader &h, const BitWriter &w) {
        w.load_into(stream);
        read_side_info(stream, h, state);
    }
    BitStream stream;
    Layer3State state;
};

TEST_F(SideInfo, Mpeg1StereoReadsTwoGranulesOfTwoChannels) {
    BitWriter w;
    w.put(300, 9).put(5, 3).put(0b1010, 4).put(0b0101, 4);
    Granule normal, switched;
    switched.window_switching = 1;
    switched.block_type = 2;
    switched.mixed = 1;
    switched.part2_3_length = 7;
    // Granules are written in stream order: both channels of granule 0, then both of granule 1.
    // The switched one therefore lands in granules[0][1].
    put_granule(w, normal, true);
    put_granule(w, switched, true);
    put_granule(w, normal, true);
    put_granule(w, normal, true);
    read(layer3_header(kMpeg1, 0, kModeJointStereo), w);

    EXPECT_EQ(state.main_data_begin, 300);
    EXPECT_EQ(state.private_bits, 5);
    EXPECT_EQ(state.scfsi[0], (std::array<int32_t, 4>{1, 0, 1, 0}));
    EXPECT_EQ(state.scfsi[1], (std::array<int32_t, 4>{0, 1, 0, 1}));
    // The sum over the four granules: 100 + 7 + 100 + 100.
    EXPECT_EQ(state.total_part2_3_bits, 307);
    const GranuleInfo &n = state.granules[1][1];
    EXPECT_EQ(n.big_values, 50);
    EXPECT_EQ(n.global_gain, 150);
    EXPECT_EQ(n.scalefac_compress, 3);
    EXPECT_EQ(n.table_select, (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(n.preflag, 1);
    EXPECT_EQ(n.scalefac_scale, 1);
    EXPECT_EQ(n.count1table_select, 1);
    // 44.1 kHz long band starts: band 4 at 16, band 7 at 30.
    EXPECT_EQ(n.region1_start, 16);
    // The counts are stored minus one: region 0 covers 3 + 1 = 4 bands and region 1 covers 2 + 1 =
    // 3, so region 2 starts at band 7.
    EXPECT_EQ(n.region2_start, 30);
    const GranuleInfo &s = state.granules[0][1];
    EXPECT_EQ(s.block_type, 2);
    EXPECT_EQ(s.mixed_block_flag, 1);
    EXPECT_EQ(s.table_select, (std::array<int32_t, 3>{1, 2, 0}));
    EXPECT_EQ(s.subblock_gain, (std::array<int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(s.region1_start, 36);
    // A start of 576 leaves the third region empty.
    EXPECT_EQ(s.region2_start, 576);
    // The whole side information was consumed: 20 leading bits + 4 * 59 = 256 bits, or 32 bytes.
    EXPECT_EQ(bit_position(stream), w.bit_count());
}

TEST_F(SideInfo, MonoFramesReadFiveOrOnePrivateBitsAndOneChannel) {
    BitWriter mpeg1;
    mpeg1.put(7, 9).put(0b10101, 5).put(0b1111, 4);
    put_granule(mpeg1, Granule{}, true);
    put_granule(mpeg1, Granule{}, true);
    read(layer3_header(kMpeg1, 1, kModeSingleChannel), mpeg1);
    EXPECT_EQ(state.private_bits, 0b10101);
    EXPECT_EQ(state.total_part2_3_bits, 200);
    EXPECT_EQ(bit_position(stream), mpeg1.bit_count());

    BitWriter lsf;
    lsf.put(200, 8).put(1, 1);
    put_granule(lsf, Granule{}, false);
    read(layer3_header(kMpeg2, 0, kModeSingleChannel), lsf);
    EXPECT_EQ(state.main_data_begin, 200);
    EXPECT_EQ(state.private_bits, 1);
    // One granule of 100 bits. The 200 of the previous frame must not be carried over, since the
    // state is reused.
    EXPECT_EQ(state.total_part2_3_bits, 100);
    EXPECT_EQ(bit_position(stream), lsf.bit_count());
}

TEST_F(SideInfo, LsfRegionStartsDependOnTheBlockType) {
    struct Case {
        uint32_t block_type;
        int32_t region1_start;
    };
    for (const Case &c : {Case{1, 54}, Case{2, 36}, Case{3, 54}}) {
        BitWriter w;
        w.put(0, 8).put(0, 2);
        Granule g;
        g.window_switching = 1;
        g.block_type = c.block_type;
        // 511 fills all nine bits of the field, so reading only the four of MPEG-1 would lose part
        // of it and displace what follows.
        g.scalefac_compress = 511;
        put_granule(w, g, false);
        put_granule(w, g, false);
        read(layer3_header(kMpeg2, 0, kModeStereo), w);
        EXPECT_EQ(state.granules[0][1].scalefac_compress, 511);
        EXPECT_EQ(state.granules[0][1].region1_start, c.region1_start) << c.block_type;
        EXPECT_EQ(state.granules[0][1].region2_start, 576);
    }
}

TEST_F(SideInfo, RegionCountsBeyondTheLastBandEndRegionTwoAt576) {
    BitWriter w;
    w.put(0, 9).put(0, 5).put(0, 4);
    Granule g;
    // The largest values the fields can hold: region 0 ends after 16 bands, and region 1 would end
    // after 16 + 8 = 24, beyond the 22 long bands. The start must then be 576 and not come from
    // outside the band table.
    g.region0_count = 15;
    g.region1_count = 7;
    put_granule(w, g, true);
    put_granule(w, g, true);
    read(layer3_header(kMpeg1, 0, kModeSingleChannel), w);
    EXPECT_EQ(state.granules[0][0].region1_start, 162); // 44.1 kHz long band 16
    EXPECT_EQ(state.granules[0][0].region2_start, 576);
}

TEST_F(SideInfo, RefusesBigValuesAbove288AndWindowSwitchingWithoutABlockType) {
    Granule too_big;
    // big_values counts pairs of lines, so 288 pairs fill the 576 lines of a granule and 289 would
    // need 578.
    too_big.big_values = 289;
    Granule no_type;
    no_type.window_switching = 1;
    no_type.block_type = 0;
    for (const Granule &bad : {too_big, no_type}) {
        for (bool mpeg1 : {true, false}) {
            BitWriter w;
            if (mpeg1)
                w.put(0, 9).put(0, 5).put(0, 4);
            else
                w.put(0, 8).put(0, 1);
            // The refused value is in the first granule, so the throw does not depend on how many
            // granules the layout has.
            put_granule(w, bad, mpeg1);
            put_granule(w, bad, mpeg1);
            EXPECT_THROW(read(layer3_header(mpeg1 ? kMpeg1 : kMpeg2, 0, kModeSingleChannel), w), DecodeEscape);
        }
    }
}

TEST_F(SideInfo, BigValues288IsAccepted) {
    BitWriter w;
    w.put(0, 9).put(0, 5).put(0, 4);
    Granule g;
    // The largest accepted count: 288 * 2 = 576 lines, exactly a full granule.
    g.big_values = 288;
    put_granule(w, g, true);
    put_granule(w, g, true);
    EXPECT_NO_THROW(read(layer3_header(kMpeg1, 0, kModeSingleChannel), w));
}

} // namespace
} // namespace sotto::mpeg
