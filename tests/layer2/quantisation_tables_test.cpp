/*
 * Checks the constant tables that Layer II dequantisation relies on, without decoding a bit
 * stream. Grouped codes and quantiser classes are compared with values worked out by hand, scale
 * factors with a formula, and allocation tables with rows of a tab-separated reference file. The
 * tests share no state and can run in any order. Only the allocation test needs outside data: it
 * turns each row's table name into a built table through table_named, then compares one subband
 * and allocation at a time.
 */
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "codecs/mpeg/tables/layer2_quantisation.h"
#include "codecs/mpeg/tables/scale_factor_table.h"

namespace sotto::mpeg {
namespace {

struct GroupCase {
    // Points at the table's first element, so one case list can cover all three tables; the code
    // indexes it with no bounds check.
    const GroupedValues *table;
    int32_t code;
    GroupedValues expected;
};

TEST(GroupingTables, SplitCodesIntoThreeLevelsLeastSignificantFirst) {
    const float third = 2.0f / 3.0f;
    // Code 5 is 2 + 1 * 3 + 0 * 9, so its digits 2, 1, 0 give 2/3, 0, -2/3. Three levels make 27
    // triples, so the 5-bit codes 27 to 31 stand for none and must read as zeros.
    const GroupCase cases[] = {
        {kGrouping3Levels.data(), 26, {third, third, third}},
        {kGrouping3Levels.data(), 5, {third, 0.0f, -third}},
        {kGrouping3Levels.data(), 0, {-third, -third, -third}},
        {kGrouping3Levels.data(), 27, {0, 0, 0}},
        {kGrouping3Levels.data(), 31, {0, 0, 0}},
        // 5 levels: digits 0..4 give -4/5, -2/5, 0, 2/5, 4/5
        {kGrouping5Levels.data(), 124, {0.8f, 0.8f, 0.8f}},
        {kGrouping5Levels.data(), 1 + 2 * 5 + 3 * 25, {-0.4f, 0.0f, 0.4f}},
        {kGrouping5Levels.data(), 125, {0, 0, 0}},
        {kGrouping5Levels.data(), 127, {0, 0, 0}},
        // 9 levels: digit d gives (d - 4) * 2 / 9
        {kGrouping9Levels.data(), 728, {8.0f / 9, 8.0f / 9, 8.0f / 9}},
        {kGrouping9Levels.data(), 4 + 0 * 9 + 8 * 81, {0.0f, -8.0f / 9, 8.0f / 9}},
        {kGrouping9Levels.data(), 729, {0, 0, 0}},
        {kGrouping9Levels.data(), 1023, {0, 0, 0}},
    };
    for (const GroupCase &c : cases) {
        for (size_t k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(c.table[c.code][k], c.expected[k]) << "code " << c.code << " sample " << k;
    }
}

TEST(QuantClasses, FollowFromTheLevelCount) {
    // A grouped width covers three samples: 27, 125 and 729 combinations need 5, 7 and 10 bits.
    EXPECT_EQ(quant_class_for_levels(3).bits, 5);
    EXPECT_EQ(quant_class_for_levels(5).bits, 7);
    EXPECT_EQ(quant_class_for_levels(9).bits, 10);
    EXPECT_EQ(quant_class_for_levels(9).group_table, kGrouping9Levels.data());
    const QuantClass seven = quant_class_for_levels(7);
    // Seven levels are coded one sample at a time, so there is no group table. The offset is the
    // middle code: code 6 gives (6 - 3) * 2/7 = 6/7.
    EXPECT_EQ(seven.bits, 3);
    EXPECT_EQ(seven.group_table, nullptr);
    EXPECT_EQ(seven.offset, 3);
    EXPECT_FLOAT_EQ(seven.multiplier, 2.0f / 7.0f);
    const QuantClass widest = quant_class_for_levels(65535);
    EXPECT_EQ(widest.bits, 16);
    EXPECT_EQ(widest.offset, 32767);
    EXPECT_FLOAT_EQ(widest.multiplier, 2.0f / 65535.0f);
}

TEST(ScaleFactors, FallByAThirdOfAnOctavePerIndex) {
    EXPECT_EQ(kScaleFactors[0], 2.0f);
    EXPECT_EQ(kScaleFactors[3], 1.0f);
    EXPECT_EQ(kScaleFactors[6], 0.5f);
    EXPECT_EQ(kScaleFactors[63], 0.0f);
    // Index 63 is left out because the table holds zero there, where the formula would give 2^-20.
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(kScaleFactors[size_t(i)], float(std::pow(2.0, 1.0 - i / 3.0))) << "index " << i;
    EXPECT_NEAR(kScaleFactors[62], 1.2e-6, 0.05e-6);
}

const AllocationTable *table_named(const std::string &name) {
    static const std::map<std::string, const AllocationTable *> tables = {{"B.2a", &kAllocationTableA},
                                                                          {"B.2b", &kAllocationTableB},
                                                                          {"B.2c", &kAllocationTableC},
                                                                          {"B.2d", &kAllocationTableD},
                                                                          {"B.1", &kAllocationTableLsf}};
    auto it = tables.find(name);
    return it == tables.end() ? nullptr : it->second;
}

// The built tables against the reference rows: field widths, code widths, grouping.
TEST(AllocationTables, MatchTheReferenceData) {
    // A missing folder setting skips the test, but a configured folder without a readable file
    // fails it.
    if (std::string(SOTTO_TABLES_DIR).empty()) GTEST_SKIP() << "no reference tables folder configured";
    std::ifstream in(std::string(SOTTO_TABLES_DIR) + "/layer2_allocation.tsv");
    ASSERT_TRUE(in) << "cannot read layer2_allocation.tsv";
    std::string line;
    std::getline(in, line); // column names
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        int subband, nbal, allocation, levels, code_bits, grouped;
        fields >> name >> subband >> nbal >> allocation >> levels >> code_bits >> grouped;
        const AllocationTable *table = table_named(name);
        ASSERT_NE(table, nullptr) << name;
        // Must stop the test here, since the subband indexes the entries next.
        ASSERT_LT(subband, table->sblimit) << name;
        const AllocationEntry &entry = *table->entries[size_t(subband)];
        EXPECT_EQ(entry.nbal, nbal) << name << " subband " << subband;
        const QuantClass &q = entry.classes[size_t(allocation)];
        EXPECT_EQ(q.bits, code_bits) << name << " subband " << subband << " allocation " << allocation;
        EXPECT_EQ(q.group_table != nullptr, grouped == 1) << name << " subband " << subband;
        // A plain class of b bits has 2^b - 1 levels, such as 7 for 3 bits. Grouped widths span
        // three samples, so the relation does not hold for them.
        if (!grouped) {
            EXPECT_EQ((1 << q.bits) - 1, levels);
        }
        ++rows;
    }
    // Without this, a file holding only column names would pass.
    EXPECT_GT(rows, 0);
}

} // namespace
} // namespace sotto::mpeg
