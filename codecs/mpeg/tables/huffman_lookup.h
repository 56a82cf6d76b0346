// Lookup tables of the Layer III Huffman trees, built at compile time from the trees.
// The next 8 bits of the stream index the first level, whose entry gives either the
// decoded leaf and its code length, or, for longer codes, where the second level of
// that prefix's subtree starts and how many bits index it (as many as the subtree is
// deep, at most kSecondLevelBits). The second level gives the leaf, or for the few
// codes longer still, the tree node where a walk resumes after both levels.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/mpeg/tables/huffman_trees.h"

namespace sotto::mpeg {

inline constexpr uint32_t kHuffmanLookupBits = 8;
inline constexpr uint32_t kSecondLevelBits = 8;

struct HuffmanLookupEntry {
    // The leaf; or, not a leaf, in the first level the index of the second-level table
    // (from the start of the first) and in the second the node to resume the walk at.
    int16_t value;
    // Bits of the code within its level; not a leaf: the bits that index the second
    // level, or kSecondLevelBits when the walk resumes.
    uint8_t length;
    // For a leaf kLeafFlag | the bits of the code within its level and of the signs that
    // follow it (one per non-zero value); 0 otherwise.
    uint8_t leaf_and_signed_length;
};

inline constexpr uint8_t kLeafFlag = 0x80;

// The values of a leaf that are not zero, each of which a sign bit follows: of the pair
// x << 4 | y, or of the quadruple's four one-bit magnitudes.
constexpr uint32_t nonzero_values(int32_t leaf, bool quadruple) {
    if (quadruple) return uint32_t((leaf & 1) + ((leaf >> 1) & 1) + ((leaf >> 2) & 1) + ((leaf >> 3) & 1));
    return uint32_t(((leaf >> 4) != 0 ? 1 : 0) + ((leaf & 15) != 0 ? 1 : 0));
}

// The most bits a code from `node` of a preorder tree (an array or a pointer) takes: the
// depth of the leaf below it for which depth + leaf_bits(leaf) is greatest.
template <class Tree, class LeafBits>
constexpr uint32_t deepest_below(const Tree &tree, int32_t node, LeafBits leaf_bits) {
    const int16_t value = tree[size_t(node)];
    if (value >= 0) return leaf_bits(value);
    return 1 + std::max(deepest_below(tree, node + 1, leaf_bits), deepest_below(tree, node + 1 - value, leaf_bits));
}

template <size_t N> constexpr uint32_t subtree_depth(const std::array<int16_t, N> &tree, int32_t node) {
    return deepest_below(tree, node, [](int16_t) { return 0u; });
}

// The 2^bits entries of one level from `node` on, at `out`.
template <size_t N>
constexpr void fill_lookup_level(const std::array<int16_t, N> &tree, int32_t from, uint32_t bits, bool quadruples,
                                 HuffmanLookupEntry *out) {
    for (uint32_t prefix = 0; prefix < (1u << bits); ++prefix) {
        int32_t node = from;
        uint32_t used = 0;
        while (tree[size_t(node)] < 0 && used < bits) {
            const bool one = ((prefix >> (bits - 1 - used)) & 1u) != 0;
            node += one ? 1 - tree[size_t(node)] : 1;
            ++used;
        }
        const bool leaf = tree[size_t(node)] >= 0;
        const uint32_t signed_length = leaf ? used + nonzero_values(tree[size_t(node)], quadruples) : 0;
        out[prefix] = {leaf ? tree[size_t(node)] : int16_t(node), uint8_t(used),
                       uint8_t(leaf ? kLeafFlag | signed_length : 0)};
    }
}

constexpr bool is_leaf(const HuffmanLookupEntry &entry) { return (entry.leaf_and_signed_length & kLeafFlag) != 0; }

// Of a leaf entry: the bits of its code within its level and of the signs after it.
constexpr uint32_t signed_length(const HuffmanLookupEntry &entry) {
    return uint32_t(entry.leaf_and_signed_length & ~kLeafFlag);
}

template <size_t N> constexpr uint32_t second_level_bits(const std::array<int16_t, N> &tree, int32_t node) {
    return std::min(subtree_depth(tree, node), kSecondLevelBits);
}

// Entries of both levels of a tree.
template <size_t N> constexpr size_t huffman_lookup_size(const std::array<int16_t, N> &tree) {
    std::array<HuffmanLookupEntry, size_t(1) << kHuffmanLookupBits> first{};
    fill_lookup_level(tree, 0, kHuffmanLookupBits, false, first.data());
    size_t size = first.size();
    for (const HuffmanLookupEntry &entry : first)
        if (!is_leaf(entry)) size += size_t(1) << second_level_bits(tree, entry.value);
    return size;
}

template <size_t Size, size_t N>
constexpr std::array<HuffmanLookupEntry, Size> make_huffman_lookup(const std::array<int16_t, N> &tree,
                                                                   bool quadruples) {
    std::array<HuffmanLookupEntry, Size> lookup{};
    fill_lookup_level(tree, 0, kHuffmanLookupBits, quadruples, lookup.data());
    size_t next = size_t(1) << kHuffmanLookupBits;
    for (size_t prefix = 0; prefix < (size_t(1) << kHuffmanLookupBits); ++prefix) {
        HuffmanLookupEntry &entry = lookup[prefix];
        if (is_leaf(entry)) continue;
        const uint32_t bits = second_level_bits(tree, entry.value);
        fill_lookup_level(tree, entry.value, bits, quadruples, lookup.data() + next);
        entry = {int16_t(next), uint8_t(bits), 0};
        next += size_t(1) << bits;
    }
    return lookup;
}

template <const auto &Tree, bool Quadruples = false>
inline constexpr auto kHuffmanLookupOf = make_huffman_lookup<huffman_lookup_size(Tree)>(Tree, Quadruples);

// One lookup per distinct tree, in this order.
inline constexpr std::array<const HuffmanLookupEntry *, 18> kHuffmanLookupSet = {
    kHuffmanLookupOf<kTreeEmpty>.data(),
    kHuffmanLookupOf<kTree1>.data(),
    kHuffmanLookupOf<kTree2>.data(),
    kHuffmanLookupOf<kTree3>.data(),
    kHuffmanLookupOf<kTree5>.data(),
    kHuffmanLookupOf<kTree6>.data(),
    kHuffmanLookupOf<kTree7>.data(),
    kHuffmanLookupOf<kTree8>.data(),
    kHuffmanLookupOf<kTree9>.data(),
    kHuffmanLookupOf<kTree10>.data(),
    kHuffmanLookupOf<kTree11>.data(),
    kHuffmanLookupOf<kTree12>.data(),
    kHuffmanLookupOf<kTree13>.data(),
    kHuffmanLookupOf<kTree15>.data(),
    kHuffmanLookupOf<kTree16>.data(),
    kHuffmanLookupOf<kTree24>.data(),
    kHuffmanLookupOf<kTreeCount1A, true>.data(),
    kHuffmanLookupOf<kTreeCount1B, true>.data(),
};

// Trees are matched by their contents (no two tables with different trees share one).
template <size_t N> constexpr bool same_tree(const HuffmanTableEntry &entry, const std::array<int16_t, N> &tree) {
    if (entry.tree_size != int32_t(N)) return false;
    for (size_t i = 0; i < N; ++i)
        if (entry.tree[i] != tree[i]) return false;
    return true;
}

constexpr int32_t lookup_index_of(const HuffmanTableEntry &entry) {
    int32_t index = 0;
    for (bool found :
         {same_tree(entry, kTreeEmpty), same_tree(entry, kTree1), same_tree(entry, kTree2), same_tree(entry, kTree3),
          same_tree(entry, kTree5), same_tree(entry, kTree6), same_tree(entry, kTree7), same_tree(entry, kTree8),
          same_tree(entry, kTree9), same_tree(entry, kTree10), same_tree(entry, kTree11), same_tree(entry, kTree12),
          same_tree(entry, kTree13), same_tree(entry, kTree15), same_tree(entry, kTree16), same_tree(entry, kTree24),
          same_tree(entry, kTreeCount1A), same_tree(entry, kTreeCount1B)}) {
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

// The quadruple codes (at most 6 bits) all end within the first level.
static_assert(huffman_lookup_size(kTreeCount1A) == size_t(1) << kHuffmanLookupBits &&
                  huffman_lookup_size(kTreeCount1B) == size_t(1) << kHuffmanLookupBits,
              "quadruple codes are decoded by the first level alone");

static_assert(
    [] {
        for (int8_t index : kHuffmanLookupIndex)
            if (index < 0) return false;
        return true;
    }(),
    "every Huffman table needs its lookup");

// The most bits a code of a pair table takes with its sign bits (escape bits aside):
// the deepest leaf of the preorder tree plus its non-zero values.
constexpr uint32_t longest_signed_pair(const HuffmanTableEntry &entry) {
    return deepest_below(entry.tree, 0, [](int16_t leaf) { return nonzero_values(leaf, false); });
}

// For each entry of kHuffmanTables below the quadruple tables, longest_signed_pair.
inline constexpr std::array<uint8_t, kCount1TableA> kLongestSignedPair = [] {
    std::array<uint8_t, kCount1TableA> longest{};
    for (size_t t = 0; t < longest.size(); ++t) longest[t] = uint8_t(longest_signed_pair(kHuffmanTables[t]));
    return longest;
}();

inline const HuffmanLookupEntry *huffman_lookup(int32_t table) {
    return kHuffmanLookupSet[size_t(kHuffmanLookupIndex[size_t(table)])];
}

} // namespace sotto::mpeg
