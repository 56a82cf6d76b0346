// The Huffman code trees: the worked example of table 1, every code of the reference
// tables, and the tree walk's bit accounting.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/mpeg/layer3/huffman_reader.h"
#include "codecs/mpeg/tables/huffman_trees.h"
#include "tests/support/bit_writer.h"

namespace sotto::mpeg {
namespace {

// Codes spelled as strings of 0s and 1s are packed into a new bit stream and decoded from bit 0,
// so the reader's final position is the number of bits the code took. The hand-written cases and
// the reference rows take this path; the lookup test compares two decoders on bare 32-bit windows
// instead. A leaf packs a pair as x * 16 + y, and a quadruple as four one-bit flags.
int32_t walk(int32_t table, const std::string &bits, uint32_t &used) {
    BitStream stream;
    test::BitWriter().code(bits).load_into(stream);
    MainDataBits reader(stream, 0);
    int32_t leaf = decode_huffman_leaf(huffman_table(table), reader);
    used = reader.position();
    return leaf;
}

TEST(HuffmanTree, TableOneIsTheWorkedExample) {
    // A negative entry is a branch: bit 0 goes to the next entry, bit 1 skips that many entries
    // more. For "01", entry 0 leads to entry 1, whose -3 leads to 2 + 3 = 5, the leaf 16, so x = 1
    // and y = 0.
    EXPECT_EQ(std::vector<int16_t>(kTree1.begin(), kTree1.end()), (std::vector<int16_t>{-5, -3, -1, 17, 1, 16, 0}));
    struct Case {
        const char *code;
        int32_t x, y;
    };
    for (const Case &c : {Case{"1", 0, 0}, Case{"01", 1, 0}, Case{"001", 0, 1}, Case{"000", 1, 1}}) {
        uint32_t used = 0;
        EXPECT_EQ(walk(1, c.code, used), c.x * 16 + c.y) << c.code;
        EXPECT_EQ(used, std::string(c.code).size()) << c.code;
    }
}

TEST(HuffmanTree, TablesWithoutCodesReadNothing) {
    for (int table : {0, 4, 14}) {
        // Starting at 99 shows that the 0 checked below came from the reader.
        uint32_t used = 99;
        EXPECT_EQ(walk(table, "1111", used), 0);
        EXPECT_EQ(used, 0u);
    }
}

TEST(HuffmanTree, EscapeTablesShareTheirTreesWithTheirLinbits) {
    const int32_t linbits[16] = {1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
    for (int t = 16; t < 32; ++t) {
        EXPECT_EQ(kHuffmanTables[size_t(t)].linbits, linbits[t - 16]) << t;
        // Comparing pointers demands the same storage, not just equal contents.
        EXPECT_EQ(kHuffmanTables[size_t(t)].tree, t < 24 ? kTree16.data() : kTree24.data()) << t;
    }
    for (int t = 0; t < 16; ++t) EXPECT_EQ(kHuffmanTables[size_t(t)].linbits, 0) << t;
}

TEST(HuffmanTree, AllZeroBitsPastTheDataStillEndInALeaf) {
    BitStream stream;
    // Only three bits are written, so a longer walk runs past them. Branch entries are negative,
    // so a leaf of at least 0 shows that the walk finished.
    test::BitWriter().put(0, 3).load_into(stream);
    for (int32_t table = 0; table < int32_t(kHuffmanTables.size()); ++table) {
        MainDataBits reader(stream, 0);
        int32_t leaf = decode_huffman_leaf(huffman_table(table), reader);
        EXPECT_GE(leaf, 0);
        EXPECT_LE(reader.position(), kLongestHuffmanCode);
    }
}

// The lookup levels must decode exactly as the plain walk of the tree does, for short
// codes inside the first level, longer ones in the second and the longest that resume
// the walk: every window of as many bits as the longest code, the bits after it random.
TEST(HuffmanTree, LookupDecodesLikeTheTreeWalk) {
    std::mt19937 random(5);
    for (int32_t number = 0; number < int32_t(kHuffmanTables.size()); ++number) {
        const HuffmanTable table = huffman_table(number);
        // Short codes come up under many prefixes: in table 1 the code "1" covers half of them.
        for (uint32_t prefix = 0; prefix < (1u << kLongestHuffmanCode); ++prefix) {
            const uint32_t window = prefix << (32 - kLongestHuffmanCode) | (uint32_t(random()) >> kLongestHuffmanCode);
            const HuffmanCode fast = decode_huffman_code(table, window);
            const HuffmanCode plain = walk_huffman_tree(table.tree, window);
            ASSERT_EQ(fast.leaf, plain.leaf) << "table " << number << " window " << window;
            ASSERT_EQ(fast.length, plain.length) << "table " << number << " window " << window;
            // The same leaf counts differently by kind: 3 is one nonzero value as the pair (0, 3),
            // but two as the quadruple 0011. Each nonzero value adds one sign bit to the length.
            const bool quadruple = number >= kCount1TableA;
            ASSERT_EQ(fast.signed_length, fast.length + nonzero_values(fast.leaf, quadruple))
                << "table " << number << " window " << window;
        }
    }
}

std::vector<std::vector<std::string>> read_rows(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        // A blank line gives no fields and is dropped; a file that cannot be opened gives no rows.
        if (!fields.empty()) rows.push_back(fields);
    }
    return rows;
}

TEST(HuffmanTree, EveryReferenceCodeDecodesToItsValues) {
    if (std::string(SOTTO_TABLES_DIR).empty()) GTEST_SKIP() << "no reference tables folder: skipped";
    auto codes = read_rows(std::string(SOTTO_TABLES_DIR) + "/huffman_codes.tsv");
    // Without this check a missing file would pass, since the loop would have nothing to test.
    ASSERT_FALSE(codes.empty());
    for (const auto &row : codes) {
        int table = std::stoi(row[0]);
        int32_t leaf = std::stoi(row[1]) * 16 + std::stoi(row[2]);
        uint32_t used = 0;
        ASSERT_EQ(walk(table, row[4], used), leaf) << "table " << table << " " << row[4];
        ASSERT_EQ(used, uint32_t(std::stoi(row[3])));
    }
    auto quads = read_rows(std::string(SOTTO_TABLES_DIR) + "/count1_codes.tsv");
    // Two tables with 16 combinations of four flags each.
    ASSERT_EQ(quads.size(), 32u);
    for (const auto &row : quads) {
        const int32_t table = row[0] == "A" ? kCount1TableA : kCount1TableB;
        // The first flag is the highest bit: 1, 0, 1, 1 gives 8 + 2 + 1 = 11.
        int32_t leaf = std::stoi(row[1]) * 8 + std::stoi(row[2]) * 4 + std::stoi(row[3]) * 2 + std::stoi(row[4]);
        uint32_t used = 0;
        ASSERT_EQ(walk(table, row[6], used), leaf) << row[0] << " " << row[6];
        ASSERT_EQ(used, uint32_t(std::stoi(row[5])));
    }
}

} // namespace
} // namespace sotto::mpeg
