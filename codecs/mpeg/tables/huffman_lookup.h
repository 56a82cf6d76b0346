// First-level lookup tables of the Layer III Huffman trees, built at compile time from
// the trees: the next 8 bits of the stream index an entry that gives either the
// decoded leaf and its code length, or the tree node where the walk resumes after
// those 8 bits (codes longer than 8 bits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/mpeg/tables/huffman_trees.h"

namespace sotto::mpeg {

inline constexpr uint32_t kHuffmanLookupBits = 8;

struct HuffmanLookupEntry {
    int16_t value;  // the leaf, or the node to resume the walk at
    uint8_t length; // bits of the code, or kHuffmanLookupBits when the walk resumes
    uint8_t is_leaf;
};

using HuffmanLookup = std::array<HuffmanLookupEntry, size_t(1) << kHuffmanLookupBits>;

template <size_t N>
constexpr HuffmanLookup make_huffman_lookup(const std::array<int16_t, N> &tree) {
    HuffmanLookup lookup{};
    for (uint32_t prefix = 0; prefix < lookup.size(); ++prefix) {
        int32_t node = 0;
        uint32_t used = 0;
        while (tree[size_t(node)] < 0 && used < kHuffmanLookupBits) {
            const bool one = ((prefix >> (kHuffmanLookupBits - 1 - used)) & 1u) != 0;
            node += one ? 1 - tree[size_t(node)] : 1;
            ++used;
        }
        const bool leaf = tree[size_t(node)] >= 0;
        lookup[prefix] = {leaf ? tree[size_t(node)] : int16_t(node), uint8_t(used), uint8_t(leaf ? 1 : 0)};
    }
    return lookup;
}

inline constexpr HuffmanLookup kLookupEmpty = make_huffman_lookup(kTreeEmpty);
inline constexpr HuffmanLookup kLookup1 = make_huffman_lookup(kTree1);
inline constexpr HuffmanLookup kLookup2 = make_huffman_lookup(kTree2);
inline constexpr HuffmanLookup kLookup3 = make_huffman_lookup(kTree3);
inline constexpr HuffmanLookup kLookup5 = make_huffman_lookup(kTree5);
inline constexpr HuffmanLookup kLookup6 = make_huffman_lookup(kTree6);
inline constexpr HuffmanLookup kLookup7 = make_huffman_lookup(kTree7);
inline constexpr HuffmanLookup kLookup8 = make_huffman_lookup(kTree8);
inline constexpr HuffmanLookup kLookup9 = make_huffman_lookup(kTree9);
inline constexpr HuffmanLookup kLookup10 = make_huffman_lookup(kTree10);
inline constexpr HuffmanLookup kLookup11 = make_huffman_lookup(kTree11);
inline constexpr HuffmanLookup kLookup12 = make_huffman_lookup(kTree12);
inline constexpr HuffmanLookup kLookup13 = make_huffman_lookup(kTree13);
inline constexpr HuffmanLookup kLookup15 = make_huffman_lookup(kTree15);
inline constexpr HuffmanLookup kLookup16 = make_huffman_lookup(kTree16);
inline constexpr HuffmanLookup kLookup24 = make_huffman_lookup(kTree24);
inline constexpr HuffmanLookup kLookupCount1A = make_huffman_lookup(kTreeCount1A);
inline constexpr HuffmanLookup kLookupCount1B = make_huffman_lookup(kTreeCount1B);

constexpr const HuffmanLookupEntry *lookup_of_tree(const int16_t *tree) {
    struct Pair {
        const int16_t *tree;
        const HuffmanLookupEntry *lookup;
    };
    const Pair pairs[] = {
        {kTreeEmpty.data(), kLookupEmpty.data()}, {kTree1.data(), kLookup1.data()},
        {kTree2.data(), kLookup2.data()},         {kTree3.data(), kLookup3.data()},
        {kTree5.data(), kLookup5.data()},         {kTree6.data(), kLookup6.data()},
        {kTree7.data(), kLookup7.data()},         {kTree8.data(), kLookup8.data()},
        {kTree9.data(), kLookup9.data()},         {kTree10.data(), kLookup10.data()},
        {kTree11.data(), kLookup11.data()},       {kTree12.data(), kLookup12.data()},
        {kTree13.data(), kLookup13.data()},       {kTree15.data(), kLookup15.data()},
        {kTree16.data(), kLookup16.data()},       {kTree24.data(), kLookup24.data()},
        {kTreeCount1A.data(), kLookupCount1A.data()}, {kTreeCount1B.data(), kLookupCount1B.data()},
    };
    for (const Pair &p : pairs)
        if (p.tree == tree) return p.lookup;
    return nullptr;
}

// The lookup of each entry of kHuffmanTables, by the tree that entry uses.
inline constexpr std::array<const HuffmanLookupEntry *, kHuffmanTables.size()> kHuffmanLookups = [] {
    std::array<const HuffmanLookupEntry *, kHuffmanTables.size()> lookups{};
    for (size_t t = 0; t < lookups.size(); ++t) lookups[t] = lookup_of_tree(kHuffmanTables[t].tree);
    return lookups;
}();

static_assert([] {
    for (const HuffmanLookupEntry *lookup : kHuffmanLookups)
        if (lookup == nullptr) return false;
    return true;
}(), "every Huffman table needs its lookup");

} // namespace sotto::mpeg
