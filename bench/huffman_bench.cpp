// Layer III Huffman decoding with requantisation: one granule of one channel from a
// synthetic but typical spectrum (small values in the high lines, escapes in the low
// ones, a quadruple tail), and the bare tree walk of single tables.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "codecs/mpeg/layer3/huffman_reader.h"
#include "codecs/mpeg/layer3/huffman_decoding.h"
#include "codecs/mpeg/tables/huffman_trees.h"
#include "tests/support/bit_writer.h"

namespace {

using namespace sotto::mpeg;
using test::BitWriter;
using test::code_of;

// Writes what follows the Huffman code for one value: the excess over 15 in linbits bits, then a
// random sign bit. With 4 linbits, 20 becomes the code for 15, the number 5 in 4 bits and a sign.
void put_value(BitWriter &bits, int32_t value, uint32_t linbits, std::mt19937 &random) {
    // A zero has no sign in the bit stream; a bit written here would shift everything that follows
    // it for the decoder.
    if (value == 0) return;
    if (value >= 15 && linbits != 0) bits.put(uint32_t(value - 15), linbits);
    bits.put(random() & 1u, 1);
}

// The side information and the bits it describes. They must agree, since the decoder takes tables,
// region borders and length from info alone.
struct Granule {
    GranuleInfo info;
    BitWriter bits;
};

// Big values: region 0 (table 24, escapes up to 15 + 2^4 - 1), region 1 (table 13),
// region 2 (table 7); then quadruples of table A.
Granule make_granule() {
    Granule g;
    std::mt19937 random(1);
    GranuleInfo &info = g.info;
    info.big_values = 200;
    info.global_gain = 180;
    info.table_select = {24, 13, 7};
    // Region starts count lines while the loops below count pairs: 90 / 2 = 45 and 250 / 2 = 125
    // are the loop borders.
    info.region1_start = 90;
    info.region2_start = 250;
    info.count1table_select = 0;
    auto pair = [&](int32_t table, int32_t max) {
        const HuffmanTableEntry &t = kHuffmanTables[size_t(table)];
        std::uniform_int_distribution<int32_t> small(0, max);
        int32_t x = small(random), y = small(random);
        // About a quarter of the table 24 pairs get an x from 15 to 30, whose excess of at most 15
        // just fits the 4 linbits.
        if (table == 24 && (random() % 4) == 0) x = 15 + int32_t(random() % 16);
        // The code itself covers values up to 15, packed as x * 16 + y. For x = 20 and y = 3 the
        // leaf is 15 * 16 + 3 = 243, and put_value then adds the missing 5.
        int32_t cx = std::min(x, 15), cy = std::min(y, 15);
        g.bits.code(code_of(t.tree, cx * 16 + cy));
        put_value(g.bits, x, uint32_t(t.linbits), random);
        put_value(g.bits, y, uint32_t(t.linbits), random);
    };
    for (int i = 0; i < 45; ++i) pair(24, 8);
    for (int i = 45; i < 125; ++i) pair(13, 4);
    for (int i = 125; i < 200; ++i) pair(7, 2);
    const int16_t *quad_tree = kHuffmanTables[kCount1TableA].tree;
    for (int i = 0; i < 30; ++i) {
        int32_t leaf = int32_t(random() % 16);
        g.bits.code(code_of(quad_tree, leaf));
        // Signs go out from the highest bit of the leaf to the lowest, one for each nonzero line:
        // leaf 10 (binary 1010) is followed by two sign bits.
        for (int b = 3; b >= 0; --b)
            if ((leaf >> b) & 1) g.bits.put(random() & 1u, 1);
    }
    // Taken after the last write, because the quadruples have no count of their own and end where
    // this length ends. No scale factors are written, so the Huffman bits are the whole length.
    info.part2_3_length = int32_t(g.bits.bit_count());
    return g;
}

void BM_DecodeSpectrum(benchmark::State &state) {
    Granule g = make_granule();
    FrameHeader header{};
    header.version = kMpeg1;
    header.layer_code = kLayer3Code;
    static Layer3State l3;
    l3.granules[0][0] = g.info;
    static BitStream stream;
    load_frame_bytes(stream, g.bits.bytes().data(), uint32_t(g.bits.bytes().size()));
    for (auto _ : state) {
        // Back to the first bit, so that each iteration decodes the same granule.
        reset_cursor(stream);
        decode_spectrum(stream, header, l3, 0, 0, 0);
        benchmark::DoNotOptimize(l3.channels[0].xr.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(g.bits.bytes().size()));
}
BENCHMARK(BM_DecodeSpectrum);

// Random codes of one table walked to their leaves (range(0): table number).
void BM_TreeWalk(benchmark::State &state) {
    const HuffmanTableEntry &table = kHuffmanTables[size_t(state.range(0))];
    std::mt19937 random(3);
    BitWriter bits;
    std::vector<int32_t> leaves;
    // Entries that are not negative are leaves. Drawing evenly from them below makes long codes as
    // frequent as short ones, unlike in real music.
    for (int32_t i = 0; i < table.tree_size; ++i)
        if (table.tree[i] >= 0) leaves.push_back(table.tree[i]);
    int codes = 0;
    // Fills about 1900 bytes; the last code may run a few bits past the limit, and codes counts it
    // as well.
    while (bits.bit_count() < 8 * 1900) {
        bits.code(code_of(table.tree, leaves[random() % leaves.size()]));
        ++codes;
    }
    static BitStream stream;
    load_frame_bytes(stream, bits.bytes().data(), uint32_t(bits.bytes().size()));
    const HuffmanTable lookup = huffman_table(int32_t(state.range(0)));
    for (auto _ : state) {
        MainDataBits reader(stream, 0);
        int32_t sum = 0;
        // The sum makes each decoded leaf count towards a result, so the walk cannot be dropped as
        // unused.
        for (int i = 0; i < codes; ++i) sum += decode_huffman_leaf(lookup, reader);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * codes);
}
BENCHMARK(BM_TreeWalk)->Arg(1)->Arg(7)->Arg(13)->Arg(24)->Arg(kCount1TableA);

} // namespace
