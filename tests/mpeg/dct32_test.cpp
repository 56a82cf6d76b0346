#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "codecs/mpeg/synthesis/dct32.h"

namespace {

using namespace sotto::mpeg;

using Row = std::array<float, 32>;

Row random_row(std::mt19937 &random) {
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    // Magnitudes spread from about 2^-40 to 2^10 make sums lose low bits, so a different order of
    // operations is likely to show in the result.
    std::uniform_int_distribution<int> exponent(-40, 10);
    Row row;
    for (float &v : row) v = std::ldexp(mantissa(random), exponent(random));
    return row;
}

// The transform against its definition, within float accuracy.
TEST(Dct32, ComputesTheMatrixing) {
    std::mt19937 random(4);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    Row in, out;
    for (float &v : in) v = value(random);
    dct32(in.data(), out.data());
    for (int m = 0; m < 32; ++m) {
        double expected = 0.0;
        for (int k = 0; k < 32; ++k) expected += std::cos(m * (2 * k + 1) * M_PI / 64.0) * in[size_t(k)];
        EXPECT_NEAR(out[size_t(m)], expected, 1e-5) << "output " << m;
    }
}

// The fast transform performs the scalar recursion's operations: identical bits, also
// for zeros of either sign, tiny and huge values.
TEST(Dct32, GivesTheBitsOfTheScalarRecursion) {
    std::mt19937 random(8);
    std::vector<Row> rows;
    for (int i = 0; i < 2000; ++i) rows.push_back(random_row(random));
    for (int i = 0; i < 200; ++i) {
        Row signed_zeros;
        // The two zeros compare equal as floats but differ in their sign bit, which the memcmp
        // below does see.
        for (float &v : signed_zeros) v = random() % 2 == 0 ? -0.0f : 0.0f;
        rows.push_back(signed_zeros);
    }
    Row impulses{};
    impulses[31] = 1e30f;
    impulses[0] = -1e-30f;
    rows.push_back(impulses);
    for (size_t r = 0; r < rows.size(); ++r) {
        Row fast, scalar;
        dct32(rows[r].data(), fast.data());
        dct32_scalar(rows[r].data(), scalar.data());
        ASSERT_EQ(std::memcmp(fast.data(), scalar.data(), sizeof fast), 0) << "row " << r;
    }
    // Pairs: each transform as if alone, whatever its partner.
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
        // Neighbouring rows overlap from pair to pair, so every row except the outermost two is
        // tried in both positions. Where one kind of row ends and the next begins, unlike partners
        // meet.
        Row first, second, first_alone, second_alone;
        dct32_pair(rows[r].data(), rows[r + 1].data(), first.data(), second.data());
        dct32_scalar(rows[r].data(), first_alone.data());
        dct32_scalar(rows[r + 1].data(), second_alone.data());
        ASSERT_EQ(std::memcmp(first.data(), first_alone.data(), sizeof first), 0) << "pair " << r;
        ASSERT_EQ(std::memcmp(second.data(), second_alone.data(), sizeof second), 0) << "pair " << r;
    }
}

// Column batches of every width mix (16, 8 and 4 lanes at a time) against the scalar
// recursion, with the columns further apart than the transforms they hold.
TEST(Dct32, ColumnBatchesGiveTheBitsOfTheScalarRecursion) {
    std::mt19937 random(12);
    for (const int count : {4, 8, 12, 16, 20, 28, 36, 40}) {
        SCOPED_TRACE(count);
        const size_t stride = size_t(count) + 3;
        std::vector<Row> rows;
        for (int t = 0; t < count; ++t) rows.push_back(random_row(random));
        rows[0].fill(-0.0f);
        std::vector<float> columns(32 * stride, 1e30f);
        for (size_t t = 0; t < rows.size(); ++t)
            for (size_t k = 0; k < 32; ++k) columns[k * stride + t] = rows[t][k];
        std::vector<float> out(32 * size_t(count));
        dct32_columns(columns.data(), stride, count, out.data());
        for (size_t t = 0; t < rows.size(); ++t) {
            Row scalar;
            dct32_scalar(rows[t].data(), scalar.data());
            ASSERT_EQ(std::memcmp(out.data() + 32 * t, scalar.data(), sizeof scalar), 0) << "transform " << t;
        }
    }
}

// Row batches of every count, so that each group width and each remainder is reached,
// against the scalar recursion.
TEST(Dct32, RowBatchesGiveTheBitsOfTheScalarRecursion) {
    std::mt19937 random(16);
    for (int count = 1; count <= 40; ++count) {
        SCOPED_TRACE(count);
        std::vector<Row> rows;
        for (int t = 0; t < count; ++t) rows.push_back(random_row(random));
        rows[0].fill(-0.0f);
        std::vector<float> out(32 * size_t(count) + 1, 1e30f);
        dct32_rows(rows[0].data(), count, out.data());
        for (size_t t = 0; t < rows.size(); ++t) {
            Row scalar;
            dct32_scalar(rows[t].data(), scalar.data());
            ASSERT_EQ(std::memcmp(out.data() + 32 * t, scalar.data(), sizeof scalar), 0) << "transform " << t;
        }
        EXPECT_EQ(out.back(), 1e30f) << "written past the last row";
    }
}

} // namespace
