// The fast 32-point DCT of dct32.cpp with four floats per register. Every output value
// comes from the same float operations on the same operands as in the scalar
// recursion; only where the values sit in registers differs.
//
// The recursion splits a transform of N points into the butterflies of its mirrored
// inputs (sums s and scaled differences d), two transforms of N/2 points on them, and a
// recombination: out[2m] = even[m], out[2m+1] = odd[m] + odd[m+1], out[N-1] = odd[last].
// Names below follow the path through the butterflies: "sd" is the difference half of
// the sum half of the input. The butterflies of the 32-, 16- and 8-point stages work on
// contiguous values. From the 4-point stage on, each register holds four independent
// transforms side by side, in the lane order (ss, sd, ds, dd) of the 8-point transform
// they belong to, so that the 4- and 8-point recombinations are plain vertical
// additions; a transposition then brings each 8-point result back into contiguous
// values for the last two recombinations.
#include "codecs/mpeg/dct32.h"

#if defined(__SSE2__)

#include <xmmintrin.h>

#include "codecs/mpeg/tables/dct_factors.h"

namespace sotto::mpeg {
namespace {

using Vec = __m128;

[[gnu::always_inline]] inline Vec reversed(Vec v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

[[gnu::always_inline]] inline Vec factors(const float *f) { return _mm_loadu_ps(f); }

// s = lo + hi, d = (lo - hi) * factor, lane by lane.
struct Butterfly {
    Vec sum, difference;
};
[[gnu::always_inline]] inline Butterfly butterfly(Vec lo, Vec hi, Vec factor) {
    return {_mm_add_ps(lo, hi), _mm_mul_ps(_mm_sub_ps(lo, hi), factor)};
}

// The 4-point butterflies of two transforms: [v0 v1 w0 w1] against [v3 v2 w3 w2].
[[gnu::always_inline]] inline Butterfly four_point(Vec v, Vec w, Vec factor) {
    return butterfly(_mm_shuffle_ps(v, w, _MM_SHUFFLE(1, 0, 1, 0)), _mm_shuffle_ps(v, w, _MM_SHUFFLE(2, 3, 2, 3)),
                     factor);
}

// The 2-point butterflies of four transforms: [p0 p2 q0 q2] against [p1 p3 q1 q3].
[[gnu::always_inline]] inline Butterfly two_point(Vec p, Vec q, Vec factor) {
    return butterfly(_mm_shuffle_ps(p, q, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(p, q, _MM_SHUFFLE(3, 1, 3, 1)),
                     factor);
}

// [v1 v2 v3 n0]: the values one place on, continuing into the next register.
[[gnu::always_inline]] inline Vec shifted(Vec v, Vec next) {
    const Vec joint = _mm_shuffle_ps(v, next, _MM_SHUFFLE(0, 0, 3, 3));
    return _mm_shuffle_ps(v, joint, _MM_SHUFFLE(2, 0, 2, 1));
}

// The recombination of a transform whose even and odd halves are contiguous in
// `count` registers each: out[2m] = even[m], out[2m+1] = odd[m] + odd[m+1], and the
// last odd value alone (adding -0 leaves every float unchanged).
template <int Count>
[[gnu::always_inline]] inline void recombine(const Vec *even, const Vec *odd, Vec *out) {
    const Vec negative_zero = _mm_set1_ps(-0.0f);
    for (int i = 0; i < Count; ++i) {
        const Vec next = i + 1 < Count ? odd[i + 1] : negative_zero;
        const Vec pairs = _mm_add_ps(odd[i], shifted(odd[i], next));
        out[2 * i] = _mm_unpacklo_ps(even[i], pairs);
        out[2 * i + 1] = _mm_unpackhi_ps(even[i], pairs);
    }
}

} // namespace

#if defined(__x86_64__)
// VEX encoding where the processor has AVX: the three-operand forms spare register copies.
[[gnu::target_clones("avx", "default")]]
#endif
void dct32(const float *in, float *out) {
    Vec x[8];
    for (int i = 0; i < 8; ++i) x[i] = _mm_loadu_ps(in + 4 * i);

    // 32 points: s[k] = x[k] + x[31 - k], d[k] = (x[k] - x[31 - k]) * c32[k].
    Vec s[4], d[4];
    for (int i = 0; i < 4; ++i) {
        const Butterfly b = butterfly(x[i], reversed(x[7 - i]), factors(&kDctFactors<32>[size_t(4 * i)]));
        s[i] = b.sum;
        d[i] = b.difference;
    }

    // 16 points on s and on d.
    Vec ss[2], sd[2], ds[2], dd[2];
    for (int i = 0; i < 2; ++i) {
        const Vec c16 = factors(&kDctFactors<16>[size_t(4 * i)]);
        const Butterfly bs = butterfly(s[i], reversed(s[3 - i]), c16);
        const Butterfly bd = butterfly(d[i], reversed(d[3 - i]), c16);
        ss[i] = bs.sum;
        sd[i] = bs.difference;
        ds[i] = bd.sum;
        dd[i] = bd.difference;
    }

    // 8 points on each: eight 4-point inputs, one per register.
    const Vec c8 = factors(kDctFactors<8>.data());
    const Butterfly b_ss = butterfly(ss[0], reversed(ss[1]), c8);
    const Butterfly b_sd = butterfly(sd[0], reversed(sd[1]), c8);
    const Butterfly b_ds = butterfly(ds[0], reversed(ds[1]), c8);
    const Butterfly b_dd = butterfly(dd[0], reversed(dd[1]), c8);

    // 4 points, two transforms per register pair.
    // The pairs are chosen so that the next stage lines lanes up as (ss, sd, ds, dd).
    const Vec c4 = _mm_setr_ps(kDctFactors<4>[0], kDctFactors<4>[1], kDctFactors<4>[0], kDctFactors<4>[1]);
    // Sum halves of the 8-point transforms (their even parts) ...
    const Butterfly even_ab = four_point(b_ss.sum, b_sd.sum, c4);
    const Butterfly even_cd = four_point(b_ds.sum, b_dd.sum, c4);
    // ... and difference halves (their odd parts).
    const Butterfly odd_ab = four_point(b_ss.difference, b_sd.difference, c4);
    const Butterfly odd_cd = four_point(b_ds.difference, b_dd.difference, c4);

    // 2 points, four transforms per register pair: out[0] = sum, out[1] = scaled difference.
    const Vec c2 = _mm_set1_ps(kDctFactors<2>[0]);
    // Each register now holds one output of four 2-point transforms, lanes (ss, sd, ds, dd).
    const Butterfly even_even = two_point(even_ab.sum, even_cd.sum, c2);
    const Butterfly even_odd = two_point(even_ab.difference, even_cd.difference, c2);
    const Butterfly odd_even = two_point(odd_ab.sum, odd_cd.sum, c2);
    const Butterfly odd_odd = two_point(odd_ab.difference, odd_cd.difference, c2);

    // 4-point results of the even and odd parts: [E0, O0 + O1, E1, O1].
    const Vec even4[4] = {even_even.sum, _mm_add_ps(even_odd.sum, even_odd.difference), even_even.difference,
                          even_odd.difference};
    const Vec odd4[4] = {odd_even.sum, _mm_add_ps(odd_odd.sum, odd_odd.difference), odd_even.difference,
                         odd_odd.difference};

    // 8-point results, output index by register, transform by lane.
    Vec t[8];
    for (int m = 0; m < 4; ++m) {
        t[2 * m] = even4[m];
        t[2 * m + 1] = m < 3 ? _mm_add_ps(odd4[m], odd4[m + 1]) : odd4[3];
    }
    // Transposed: rows ss, sd, ds, dd of outputs 0..3, then of outputs 4..7.
    _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
    _MM_TRANSPOSE4_PS(t[4], t[5], t[6], t[7]);
    const Vec ss8[2] = {t[0], t[4]}, sd8[2] = {t[1], t[5]}, ds8[2] = {t[2], t[6]}, dd8[2] = {t[3], t[7]};

    // 16 points from the 8-point halves, then 32 points from the 16-point halves.
    Vec s16[4], d16[4];
    recombine<2>(ss8, sd8, s16);
    recombine<2>(ds8, dd8, d16);
    Vec result[8];
    recombine<4>(s16, d16, result);
    for (int i = 0; i < 8; ++i) _mm_storeu_ps(out + 4 * i, result[i]);
}

} // namespace sotto::mpeg

#endif
