// First-level lookup tables of the Layer III Huffman trees, built at compile time from
// the trees: the next 8 bits of the stream index an entry that gives either the
// decoded leaf and its code length, or the tree node where the walk resumes after
// those 8 bits (codes longer than 8 bits).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/mpeg/tables/huffman_trees.h"

namespace sotto::mpeg {

inline constexpr uint32_t kHuffmanLookupBits = 8;

struct HuffmanLookupEntry {
    int16_t value;  // the leaf, or the node to resume the walk at
    uint8_t length; // bits of the code, or kHuffmanLookupBits when the walk resumes
    // For a leaf kLeafFlag | the bits of the code and of the signs that follow it (one
    // per non-zero value); 0 when the walk resumes.
    uint8_t leaf_and_signed_length;
};

inline constexpr uint8_t kLeafFlag = 0x80;

// The values of a leaf that are not zero, each of which a sign bit follows: of the pair
// x << 4 | y, or of the quadruple's four one-bit magnitudes.
constexpr uint32_t nonzero_values(int32_t leaf, bool quadruple) {
    if (quadruple) return uint32_t((leaf & 1) + ((leaf >> 1) & 1) + ((leaf >> 2) & 1) + ((leaf >> 3) & 1));
    return uint32_t(((leaf >> 4) != 0 ? 1 : 0) + ((leaf & 15) != 0 ? 1 : 0));
}

using HuffmanLookup = std::array<HuffmanLookupEntry, size_t(1) << kHuffmanLookupBits>;

template <size_t N>
constexpr HuffmanLookup make_huffman_lookup(const std::array<int16_t, N> &tree, bool quadruples = false) {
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
        const uint32_t signed_length = leaf ? used + nonzero_values(tree[size_t(node)], quadruples) : 0;
        lookup[prefix] = {leaf ? tree[size_t(node)] : int16_t(node), uint8_t(used),
                          uint8_t(leaf ? kLeafFlag | signed_length : 0)};
    }
    return lookup;
}

// The quadruple codes (at most 6 bits) all end within the lookup.
constexpr bool all_leaves(const HuffmanLookup &lookup) {
    for (const HuffmanLookupEntry &entry : lookup)
        if ((entry.leaf_and_signed_length & kLeafFlag) == 0) return false;
    return true;
}

// One lookup per distinct tree, in this order.
inline constexpr std::array<HuffmanLookup, 18> kHuffmanLookupSet = {
    make_huffman_lookup(kTreeEmpty),
    make_huffman_lookup(kTree1),
    make_huffman_lookup(kTree2),
    make_huffman_lookup(kTree3),
    make_huffman_lookup(kTree5),
    make_huffman_lookup(kTree6),
    make_huffman_lookup(kTree7),
    make_huffman_lookup(kTree8),
    make_huffman_lookup(kTree9),
    make_huffman_lookup(kTree10),
    make_huffman_lookup(kTree11),
    make_huffman_lookup(kTree12),
    make_huffman_lookup(kTree13),
    make_huffman_lookup(kTree15),
    make_huffman_lookup(kTree16),
    make_huffman_lookup(kTree24),
    make_huffman_lookup(kTreeCount1A, true),
    make_huffman_lookup(kTreeCount1B, true),
};

// Trees are matched by their contents (no two tables with different trees share one).
template <size_t N>
constexpr bool same_tree(const HuffmanTableEntry &entry, const std::array<int16_t, N> &tree) {
    if (entry.tree_size != int32_t(N)) return false;
    for (size_t i = 0; i < N; ++i)
        if (entry.tree[i] != tree[i]) return false;
    return true;
}

constexpr int32_t lookup_index_of(const HuffmanTableEntry &entry) {
    int32_t index = 0;
    for (bool found : {same_tree(entry, kTreeEmpty), same_tree(entry, kTree1), same_tree(entry, kTree2), same_tree(entry, kTree3), same_tree(entry, kTree5), same_tree(entry, kTree6), same_tree(entry, kTree7), same_tree(entry, kTree8), same_tree(entry, kTree9), same_tree(entry, kTree10), same_tree(entry, kTree11), same_tree(entry, kTree12), same_tree(entry, kTree13), same_tree(entry, kTree15), same_tree(entry, kTree16), same_tree(entry, kTree24), same_tree(entry, kTreeCount1A), same_tree(entry, kTreeCount1B)}) {
        if (found) return index;
        ++index;
    }
    return -1;
}

// For each entry of kHuffmanTables, its lookup in kHuffmanLookupSet.
inline constexpr std::array<int8_t, kHuffmanTables.size()> kHuffmanLookupIndex = [] {
    std::array<int8_t, kHuffmanTables.size()> index{};
    for (size_t t = 0; t < index.size(); ++t) index[t] = int8_t(lookup_index_of(kHuffmanTables[t]));
    return index;
}();

static_assert(all_leaves(kHuffmanLookupSet[16]) && all_leaves(kHuffmanLookupSet[17]),
              "quadruple codes are decoded by the lookup alone");

static_assert([] {
    for (int8_t index : kHuffmanLookupIndex)
        if (index < 0) return false;
    return true;
}(), "every Huffman table needs its lookup");

// The most bits a code of a pair table takes with its sign bits (escape bits aside):
// the deepest leaf of the preorder tree plus its non-zero values.
constexpr uint32_t longest_signed_pair(const HuffmanTableEntry &entry) {
    struct Node {
        int32_t index;
        uint32_t depth;
    };
    std::array<Node, 64> pending{};
    size_t count = 0;
    pending[count++] = {0, 0};
    uint32_t longest = 0;
    while (count > 0) {
        const Node node = pending[--count];
        const int16_t value = entry.tree[node.index];
        if (value >= 0) {
            longest = std::max(longest, node.depth + nonzero_values(value, false));
            continue;
        }
        pending[count++] = {node.index + 1, node.depth + 1};
        pending[count++] = {node.index + 1 - value, node.depth + 1};
    }
    return longest;
}

// For each entry of kHuffmanTables below the quadruple tables, longest_signed_pair.
inline constexpr std::array<uint8_t, kCount1TableA> kLongestSignedPair = [] {
    std::array<uint8_t, kCount1TableA> longest{};
    for (size_t t = 0; t < longest.size(); ++t) longest[t] = uint8_t(longest_signed_pair(kHuffmanTables[t]));
    return longest;
}();

inline const HuffmanLookupEntry *huffman_lookup(int32_t table) {
    return kHuffmanLookupSet[size_t(kHuffmanLookupIndex[size_t(table)])].data();
}

} // namespace sotto::mpeg
