// The fast 32-point DCT of dct32.cpp on vectors. Every output value comes from the
// same float operations on the same operands as in the scalar recursion; only where
// the values sit in registers differs.
//
// The recursion splits a transform of N points into the butterflies of its mirrored
// inputs (sums s and scaled differences d), two transforms of N/2 points on them, and a
// recombination: out[2m] = even[m], out[2m+1] = odd[m] + odd[m+1], out[N-1] = odd[last].
// Names below follow the path through the butterflies: "sd" is the difference half of
// the sum half of the input. The butterflies of the 32-, 16- and 8-point stages work on
// contiguous values. From the 4-point stage on, each group of four lanes holds four
// independent transforms side by side, in the lane order (ss, sd, ds, dd) of the
// 8-point transform they belong to, so that the 4- and 8-point recombinations are plain
// vertical additions; a transposition then brings each 8-point result back into
// contiguous values for the last two recombinations.
//
// The code works on groups of four lanes. A vector of four holds one transform; a
// vector of eight holds two, one per group (dct32_pair), and every shuffle stays within
// its group.
#include "codecs/mpeg/synthesis/dct32.h"

#include <cstddef>
#include <cstring>

#include "codecs/mpeg/cpu_features.h"
#include "codecs/mpeg/tables/dct_factors.h"

// Eight-float vectors pass between the inlined helpers below; GCC warns that their
// calling convention differs without AVX, which no call here ever uses.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace sotto::mpeg {
namespace {

using Vec4 = float __attribute__((vector_size(16)));
using Vec8 = float __attribute__((vector_size(32)));

// Per group of four: [a or b][I0], ..., [a or b][I3], indexes 0..3 taking from a and
// 4..7 from b.
template <int I0, int I1, int I2, int I3> [[gnu::always_inline]] inline Vec4 shuffle(Vec4 a, Vec4 b) {
    return __builtin_shufflevector(a, b, I0, I1, I2, I3);
}
template <int I0, int I1, int I2, int I3> [[gnu::always_inline]] inline Vec8 shuffle(Vec8 a, Vec8 b) {
    constexpr auto at = [](int i, int group) { return i < 4 ? i + 4 * group : i + 4 + 4 * group; };
    return __builtin_shufflevector(a, b, at(I0, 0), at(I1, 0), at(I2, 0), at(I3, 0), at(I0, 1), at(I1, 1), at(I2, 1),
                                   at(I3, 1));
}

// Four floats into every group: from `first` for group 0, from `second` for group 1.
[[gnu::always_inline]] inline void load(Vec4 &v, const float *first, const float *) { std::memcpy(&v, first, 16); }
[[gnu::always_inline]] inline void load(Vec8 &v, const float *first, const float *second) {
    Vec4 a, b;
    std::memcpy(&a, first, 16);
    std::memcpy(&b, second, 16);
    v = __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}
[[gnu::always_inline]] inline void store(Vec4 v, float *first, float *) { std::memcpy(first, &v, 16); }
[[gnu::always_inline]] inline void store(Vec8 v, float *first, float *second) {
    const Vec4 a = __builtin_shufflevector(v, v, 0, 1, 2, 3), b = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    std::memcpy(first, &a, 16);
    std::memcpy(second, &b, 16);
}

template <class V> [[gnu::always_inline]] inline V factors(const float *f) {
    V v;
    load(v, f, f);
    return v;
}

template <class V> [[gnu::always_inline]] inline V splat(float value) {
    V v;
    for (size_t i = 0; i < sizeof(V) / sizeof(float); ++i) v[i] = value;
    return v;
}

template <class V> [[gnu::always_inline]] inline V reversed(V v) { return shuffle<3, 2, 1, 0>(v, v); }

// s = lo + hi, d = (lo - hi) * factor, lane by lane.
template <class V> struct Butterfly { V sum, difference; };
template <class V> [[gnu::always_inline]] inline Butterfly<V> butterfly(V lo, V hi, V factor) {
    return {lo + hi, (lo - hi) * factor};
}

// The 4-point butterflies of two transforms: [v0 v1 w0 w1] against [v3 v2 w3 w2].
template <class V> [[gnu::always_inline]] inline Butterfly<V> four_point(V v, V w, V factor) {
    return butterfly(shuffle<0, 1, 4, 5>(v, w), shuffle<3, 2, 7, 6>(v, w), factor);
}

// The 2-point butterflies of four transforms: [p0 p2 q0 q2] against [p1 p3 q1 q3].
template <class V> [[gnu::always_inline]] inline Butterfly<V> two_point(V p, V q, V factor) {
    return butterfly(shuffle<0, 2, 4, 6>(p, q), shuffle<1, 3, 5, 7>(p, q), factor);
}

// [v1 v2 v3 n0]: the values one place on, continuing into the next register.
template <class V> [[gnu::always_inline]] inline V shifted(V v, V next) { return shuffle<1, 2, 3, 4>(v, next); }

template <class V> [[gnu::always_inline]] inline void transpose(V &r0, V &r1, V &r2, V &r3) {
    const V t0 = shuffle<0, 4, 1, 5>(r0, r1), t1 = shuffle<0, 4, 1, 5>(r2, r3);
    const V t2 = shuffle<2, 6, 3, 7>(r0, r1), t3 = shuffle<2, 6, 3, 7>(r2, r3);
    r0 = shuffle<0, 1, 4, 5>(t0, t1);
    r1 = shuffle<2, 3, 6, 7>(t0, t1);
    r2 = shuffle<0, 1, 4, 5>(t2, t3);
    r3 = shuffle<2, 3, 6, 7>(t2, t3);
}

// The recombination of a transform whose even and odd halves are contiguous in
// `count` registers each: out[2m] = even[m], out[2m+1] = odd[m] + odd[m+1], and the
// last odd value alone (adding -0 leaves every float unchanged).
template <int Count, class V> [[gnu::always_inline]] inline void recombine(const V *even, const V *odd, V *out) {
    const V negative_zero = splat<V>(-0.0f);
    for (int i = 0; i < Count; ++i) {
        const V next = i + 1 < Count ? odd[i + 1] : negative_zero;
        const V pairs = odd[i] + shifted(odd[i], next);
        out[2 * i] = shuffle<0, 4, 1, 5>(even[i], pairs);
        out[2 * i + 1] = shuffle<2, 6, 3, 7>(even[i], pairs);
    }
}

template <class V>
[[gnu::always_inline]] inline void transform(const float *in_first, const float *in_second, float *out_first,
                                             float *out_second) {
    V x[8];
    for (int i = 0; i < 8; ++i) load(x[i], in_first + 4 * i, in_second + 4 * i);

    // 32 points: s[k] = x[k] + x[31 - k], d[k] = (x[k] - x[31 - k]) * c32[k].
    V s[4], d[4];
    for (int i = 0; i < 4; ++i) {
        const Butterfly<V> b = butterfly(x[i], reversed(x[7 - i]), factors<V>(&kDctFactors<32>[size_t(4 * i)]));
        s[i] = b.sum;
        d[i] = b.difference;
    }

    // 16 points on s and on d.
    V ss[2], sd[2], ds[2], dd[2];
    for (int i = 0; i < 2; ++i) {
        const V c16 = factors<V>(&kDctFactors<16>[size_t(4 * i)]);
        const Butterfly<V> bs = butterfly(s[i], reversed(s[3 - i]), c16);
        const Butterfly<V> bd = butterfly(d[i], reversed(d[3 - i]), c16);
        ss[i] = bs.sum;
        sd[i] = bs.difference;
        ds[i] = bd.sum;
        dd[i] = bd.difference;
    }

    // 8 points on each: eight 4-point inputs, one per register.
    const V c8 = factors<V>(kDctFactors<8>.data());
    const Butterfly<V> b_ss = butterfly(ss[0], reversed(ss[1]), c8);
    const Butterfly<V> b_sd = butterfly(sd[0], reversed(sd[1]), c8);
    const Butterfly<V> b_ds = butterfly(ds[0], reversed(ds[1]), c8);
    const Butterfly<V> b_dd = butterfly(dd[0], reversed(dd[1]), c8);

    // 4 points, two transforms per register pair.
    // The pairs are chosen so that the next stage lines lanes up as (ss, sd, ds, dd).
    const float c4_pair[4] = {kDctFactors<4>[0], kDctFactors<4>[1], kDctFactors<4>[0], kDctFactors<4>[1]};
    const V c4 = factors<V>(c4_pair);
    // Sum halves of the 8-point transforms (their even parts) ...
    const Butterfly<V> even_ab = four_point(b_ss.sum, b_sd.sum, c4);
    const Butterfly<V> even_cd = four_point(b_ds.sum, b_dd.sum, c4);
    // ... and difference halves (their odd parts).
    const Butterfly<V> odd_ab = four_point(b_ss.difference, b_sd.difference, c4);
    const Butterfly<V> odd_cd = four_point(b_ds.difference, b_dd.difference, c4);

    // 2 points, four transforms per register pair: out[0] = sum, out[1] = scaled difference.
    const V c2 = splat<V>(kDctFactors<2>[0]);
    // Each register now holds one output of four 2-point transforms, lanes (ss, sd, ds, dd).
    const Butterfly<V> even_even = two_point(even_ab.sum, even_cd.sum, c2);
    const Butterfly<V> even_odd = two_point(even_ab.difference, even_cd.difference, c2);
    const Butterfly<V> odd_even = two_point(odd_ab.sum, odd_cd.sum, c2);
    const Butterfly<V> odd_odd = two_point(odd_ab.difference, odd_cd.difference, c2);

    // 4-point results of the even and odd parts: [E0, O0 + O1, E1, O1].
    const V even4[4] = {even_even.sum, even_odd.sum + even_odd.difference, even_even.difference, even_odd.difference};
    const V odd4[4] = {odd_even.sum, odd_odd.sum + odd_odd.difference, odd_even.difference, odd_odd.difference};

    // 8-point results, output index by register, transform by lane.
    V t[8];
    for (int m = 0; m < 4; ++m) {
        t[2 * m] = even4[m];
        t[2 * m + 1] = m < 3 ? odd4[m] + odd4[m + 1] : odd4[3];
    }
    // Transposed: rows ss, sd, ds, dd of outputs 0..3, then of outputs 4..7.
    transpose(t[0], t[1], t[2], t[3]);
    transpose(t[4], t[5], t[6], t[7]);
    const V ss8[2] = {t[0], t[4]}, sd8[2] = {t[1], t[5]}, ds8[2] = {t[2], t[6]}, dd8[2] = {t[3], t[7]};

    // 16 points from the 8-point halves, then 32 points from the 16-point halves.
    V s16[4], d16[4];
    recombine<2>(ss8, sd8, s16);
    recombine<2>(ds8, dd8, d16);
    V result[8];
    recombine<4>(s16, d16, result);
    for (int i = 0; i < 8; ++i) store(result[i], out_first + 4 * i, out_second + 4 * i);
}

} // namespace

// VEX encoding where the processor has AVX: the three-operand forms spare register
// copies, and a pair of transforms fills the eight lanes of a register.
#if defined(__x86_64__)
SOTTO_TARGET_CLONES("avx", "default")
#endif
void dct32(const float *in, float *out) { transform<Vec4>(in, in, out, out); }

#if defined(__x86_64__)
namespace {

[[gnu::target("avx")]] void dct32_pair_avx(const float *in_first, const float *in_second, float *out_first,
                                           float *out_second) {
    transform<Vec8>(in_first, in_second, out_first, out_second);
}

// Without AVX eight-float vectors would be split in two anyway, and worse than this.
void dct32_pair_sse(const float *in_first, const float *in_second, float *out_first, float *out_second) {
    dct32(in_first, out_first);
    dct32(in_second, out_second);
}

} // namespace

void dct32_pair(const float *in_first, const float *in_second, float *out_first, float *out_second) {
    static const auto pair = SOTTO_CPU_SUPPORTS("avx") ? dct32_pair_avx : dct32_pair_sse;
    pair(in_first, in_second, out_first, out_second);
}
#else
void dct32_pair(const float *in_first, const float *in_second, float *out_first, float *out_second) {
    transform<Vec8>(in_first, in_second, out_first, out_second);
}
#endif

} // namespace sotto::mpeg
