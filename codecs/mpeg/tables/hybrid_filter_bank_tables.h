// Constant tables of the Layer III hybrid filter bank: alias reduction butterflies,
// IMDCT windows with the fast transforms' output scaling folded in, and the factors
// of the fast 36- and 12-point transforms. All computed at compile time.
#pragma once

#include <array>

#include "codecs/mpeg/tables/constexpr_trig.h"

namespace sotto::mpeg {

struct AliasCoefficients {
    std::array<float, 8> cs;
    std::array<float, 8> ca;
};

namespace hybrid_tables_detail {

namespace trig = constexpr_trig;

constexpr AliasCoefficients make_alias_coefficients() {
    constexpr std::array<double, 8> c = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    AliasCoefficients table{};
    for (std::size_t i = 0; i < c.size(); ++i) {
        const double root = trig::sqrt(1.0 + c[i] * c[i]);
        table.cs[i] = static_cast<float>(1.0 / root);
        table.ca[i] = static_cast<float>(c[i] / root);
    }
    return table;
}

// The window of a block type before the fast transform's scaling is removed.
constexpr double long_window(int block_type, int i) {
    const double pi = trig::pi;
    const double normal = trig::sin(pi * (i + 0.5) / 36.0);
    if (block_type == 1) {
        if (i < 18) return normal;
        if (i < 24) return 1.0;
        if (i < 30) return trig::sin(pi * (i - 18 + 0.5) / 12.0);
        return 0.0;
    }
    if (block_type == 3) {
        if (i < 6) return 0.0;
        if (i < 12) return trig::sin(pi * (i - 6 + 0.5) / 12.0);
        if (i < 18) return 1.0;
        return normal;
    }
    return normal;
}

constexpr double short_window(int i) { return trig::sin(trig::pi * (i + 0.5) / 12.0); }

// The fast transforms deliver x[i] * 2 cos(pi (2i + 19) / 72) (long) and
// y[i] * 2 cos(pi (2i + 7) / 24) (short); the windows divide that factor out again.
constexpr double long_scaling(int i) { return 2.0 * trig::cos(trig::pi * (2 * i + 19) / 72.0); }
constexpr double short_scaling(int i) { return 2.0 * trig::cos(trig::pi * (2 * i + 7) / 24.0); }

using Window = std::array<float, 36>;

constexpr std::array<Window, 8> make_imdct_windows() {
    std::array<Window, 8> tables{};
    for (int type = 0; type < 4; ++type) {
        Window &even = tables[static_cast<std::size_t>(type)];
        const int length = type == 2 ? 12 : 36;
        for (int i = 0; i < length; ++i) {
            const double entry =
                type == 2 ? short_window(i) / short_scaling(i) : long_window(type, i) / long_scaling(i);
            even[static_cast<std::size_t>(i)] = static_cast<float>(entry);
        }
        // Odd subbands: odd output samples negated (frequency inversion).
        Window &odd = tables[static_cast<std::size_t>(type + 4)];
        for (int i = 0; i < 36; ++i) {
            const float value = even[static_cast<std::size_t>(i)];
            odd[static_cast<std::size_t>(i)] = (i % 2 != 0) ? -value : value;
        }
    }
    return tables;
}

using LaneWindows = std::array<std::array<std::array<float, 4>, 36>, 4>;

constexpr LaneWindows make_lane_windows(const std::array<Window, 8> &windows) {
    LaneWindows lanes{};
    for (std::size_t type = 0; type < 4; ++type) {
        for (std::size_t i = 0; i < 36; ++i) {
            for (std::size_t lane = 0; lane < 4; ++lane) {
                lanes[type][i][lane] = windows[type + (lane % 2 != 0 ? 4 : 0)][i];
            }
        }
    }
    return lanes;
}

template <std::size_t N> constexpr std::array<float, N> inverse_half_secants(int denominator) {
    std::array<float, N> factors{};
    for (std::size_t j = 0; j < N; ++j) {
        const double angle = static_cast<double>(2 * j + 1) * trig::pi / denominator;
        factors[j] = static_cast<float>(1.0 / (2.0 * trig::cos(angle)));
    }
    return factors;
}

constexpr std::array<float, 9> make_dct9_cosines() {
    std::array<float, 9> c{};
    for (std::size_t m = 0; m < c.size(); ++m) {
        c[m] = static_cast<float>(trig::cos(static_cast<double>(m) * trig::pi / 18.0));
    }
    return c;
}

} // namespace hybrid_tables_detail

// cs[i], ca[i] of the eight butterflies across each subband boundary.
inline constexpr AliasCoefficients alias_coefficients = hybrid_tables_detail::make_alias_coefficients();

// Index: block type (0..3), plus 4 for odd subbands. Long types use all 36 entries,
// the short type (2, 6) entries 0..11.
inline constexpr std::array<std::array<float, 36>, 8> imdct_windows = hybrid_tables_detail::make_imdct_windows();
inline constexpr int odd_subband_window_offset = 4;

// The same windows for four neighbouring subbands side by side (even, odd, even, odd),
// for the transforms that run on four subbands at once: [block type][entry][lane].
alignas(16) inline constexpr hybrid_tables_detail::LaneWindows imdct_lane_windows =
    hybrid_tables_detail::make_lane_windows(imdct_windows);

// cos(m pi / 18), m = 0..8: the 9-point DCT of the 36-point transform.
inline constexpr std::array<float, 9> dct9_cosines = hybrid_tables_detail::make_dct9_cosines();
// 1 / (2 cos((2j + 1) pi / 36)), j = 0..8: odd-part output factors of the 36-point transform.
inline constexpr std::array<float, 9> imdct36_odd_factors = hybrid_tables_detail::inverse_half_secants<9>(36);
// cos(pi / 6): the 3-point DCT of the 12-point transform.
inline constexpr float dct3_cosine = static_cast<float>(constexpr_trig::cos(constexpr_trig::pi / 6.0));
// 1 / (2 cos((2j + 1) pi / 12)), j = 0..2: odd-part output factors of the 12-point transform.
inline constexpr std::array<float, 3> imdct12_odd_factors = hybrid_tables_detail::inverse_half_secants<3>(12);

} // namespace sotto::mpeg
