// Many transforms of dct32 at once, one per vector lane: the inputs arrive as columns
// (input k of consecutive transforms side by side), so the recursion runs on whole
// vectors without a single shuffle, and only its outputs are transposed into rows.
// Inputs that arrive as rows are transposed into columns on the way in.
// Each lane performs the float operations of the scalar recursion (dct32_recursion.h);
// the build compiles this file with -ffp-contract=off, so that no product fuses with a
// sum (AVX-512 has fused multiply-adds of its own).
#include <cstddef>
#include <cstring>
#include <utility>

#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/synthesis/dct32.h"
#include "codecs/mpeg/synthesis/dct32_recursion.h"

// Wide vectors pass between the inlined helpers below; GCC warns that their calling
// convention differs without AVX, which no call here ever uses.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace sotto::mpeg {
namespace {

using Vec4 = float __attribute__((vector_size(16)));
using Vec8 = float __attribute__((vector_size(32)));
using Vec16 = float __attribute__((vector_size(64)));

template <class V> inline constexpr int kLanes = int(sizeof(V) / sizeof(float));

// Lanes 0..n/2-1 (low) or n/2..n-1 (high) of a and b, alternately: a0 b0 a1 b1 ...
template <bool High, class V, size_t... I>
[[gnu::always_inline]] inline V interleave(V a, V b, std::index_sequence<I...>) {
    constexpr int n = int(sizeof...(I));
    return __builtin_shufflevector(a, b, (int(I) / 2 + (High ? n / 2 : 0) + (I % 2 != 0 ? n : 0))...);
}

// Transposes the square block r[0..n-1] of n lanes each: log2(n) rounds of interleaving
// register i with register i + n/2.
template <class V> [[gnu::always_inline]] inline void transpose(V *r) {
    constexpr int n = kLanes<V>;
    constexpr auto lanes = std::make_index_sequence<size_t(n)>();
    for (int round = 1; round < n; round *= 2) {
        V next[n];
        for (int i = 0; i < n / 2; ++i) {
            next[2 * i] = interleave<false>(r[i], r[i + n / 2], lanes);
            next[2 * i + 1] = interleave<true>(r[i], r[i + n / 2], lanes);
        }
        for (int i = 0; i < n; ++i) r[i] = next[i];
    }
}

// With AVX but without AVX2 a shuffle crosses the two 128-bit halves only as a whole
// half: interleave within the halves first, then exchange halves once.
template <> [[gnu::always_inline]] inline void transpose<Vec8>(Vec8 *r) {
    Vec8 t[8], s[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * i + 1] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const Vec8 a = t[4 * i + j], b = t[4 * i + j + 2];
            s[4 * i + 2 * j] = __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13);
            s[4 * i + 2 * j + 1] = __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
        }
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = __builtin_shufflevector(s[i], s[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[i + 4] = __builtin_shufflevector(s[i], s[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

// The 32 outputs of kLanes<V> transforms, one per lane, as rows: each square block is
// transposed on the way out.
template <class V> [[gnu::always_inline]] inline void store_as_rows(V *results, float *rows) {
    constexpr int n = kLanes<V>;
    for (int first = 0; first < 32; first += n) {
        V *block = results + first;
        transpose(block);
        for (int t = 0; t < n; ++t) std::memcpy(rows + 32 * t + first, &block[t], sizeof(V));
    }
}

// kLanes<V> transforms: the columns from `columns`, the rows to `rows`.
template <class V>
[[gnu::always_inline]] inline void transform_columns(const float *columns, size_t stride, float *rows) {
    V in[32], out[32];
    for (size_t k = 0; k < 32; ++k) std::memcpy(&in[k], columns + k * stride, sizeof(V));
    dct_recursion<32>(in, out);
    store_as_rows(out, rows);
}

// As many groups of kLanes<V> transforms as `count` holds, leaving the rest.
template <class V>
[[gnu::always_inline]] inline void transform_groups(const float *&columns, size_t stride, int &count, float *&rows) {
    constexpr int n = kLanes<V>;
    for (; count >= n; count -= n, columns += n, rows += 32 * n) transform_columns<V>(columns, stride, rows);
}

// kLanes<V> transforms of rows: square blocks of the rows are transposed into columns as
// they are loaded, so the lanes hold transforms as in transform_columns.
template <class V> [[gnu::always_inline]] inline void transform_rows(const float *in, float *out) {
    constexpr int n = kLanes<V>;
    V columns[32], results[32];
    for (int first = 0; first < 32; first += n) {
        V *block = columns + first;
        for (int t = 0; t < n; ++t) std::memcpy(&block[t], in + 32 * t + first, sizeof(V));
        transpose(block);
    }
    dct_recursion<32>(columns, results);
    store_as_rows(results, out);
}

template <class V> [[gnu::always_inline]] inline void transform_row_groups(const float *&in, int &count, float *&out) {
    constexpr int n = kLanes<V>;
    for (; count >= n; count -= n, in += 32 * n, out += 32 * n) transform_rows<V>(in, out);
}

// The rows left after the groups, by the transforms of one row or two.
void transform_remaining_rows(const float *in, int count, float *out) {
    for (; count >= 2; count -= 2, in += 64, out += 64) dct32_pair(in, in + 32, out, out + 32);
    if (count == 1) dct32(in, out);
}

void columns_sse(const float *columns, size_t stride, int count, float *rows) {
    transform_groups<Vec4>(columns, stride, count, rows);
}

void rows_sse(const float *in, int count, float *out) {
    transform_row_groups<Vec4>(in, count, out);
    transform_remaining_rows(in, count, out);
}

#if defined(__x86_64__)
[[gnu::target("avx")]] void columns_avx(const float *columns, size_t stride, int count, float *rows) {
    transform_groups<Vec8>(columns, stride, count, rows);
    transform_groups<Vec4>(columns, stride, count, rows);
}

[[gnu::target("avx512f")]] void columns_avx512(const float *columns, size_t stride, int count, float *rows) {
    transform_groups<Vec16>(columns, stride, count, rows);
    transform_groups<Vec8>(columns, stride, count, rows);
    transform_groups<Vec4>(columns, stride, count, rows);
}

[[gnu::target("avx512f")]] void rows_avx512(const float *in, int count, float *out) {
    transform_row_groups<Vec16>(in, count, out);
    transform_remaining_rows(in, count, out);
}

using ColumnsKernel = void (*)(const float *, size_t, int, float *);
using RowsKernel = void (*)(const float *, int, float *);

ColumnsKernel fastest_columns_kernel() {
    if (SOTTO_CPU_SUPPORTS("avx512f")) return columns_avx512;
    if (SOTTO_CPU_SUPPORTS("avx")) return columns_avx;
    return columns_sse;
}

RowsKernel fastest_rows_kernel() {
    if (SOTTO_CPU_SUPPORTS("avx512f")) return rows_avx512;
    // With AVX, transforms of two rows at a time in eight-lane registers (dct32_pair) take
    // fewer instructions than groups of eight: those spill more and transpose more.
    if (SOTTO_CPU_SUPPORTS("avx")) return transform_remaining_rows;
    return rows_sse;
}
#endif

} // namespace

void dct32_columns(const float *columns, size_t stride, int count, float *rows) {
#if defined(__x86_64__)
    static const ColumnsKernel kernel = fastest_columns_kernel();
    kernel(columns, stride, count, rows);
#else
    columns_sse(columns, stride, count, rows);
#endif
}

void dct32_rows(const float *in, int count, float *out) {
#if defined(__x86_64__)
    static const RowsKernel kernel = fastest_rows_kernel();
    kernel(in, count, out);
#else
    rows_sse(in, count, out);
#endif
}

} // namespace sotto::mpeg
