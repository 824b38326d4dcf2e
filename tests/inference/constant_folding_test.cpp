// Float16 conversion and the expansion of sparse constants.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/errors.hpp"
#include "inference/constant_folding.hpp"

namespace corvalo::inference {
namespace {

// Every half value is exactly representable as a float, so equality is exact. 0x3555 has exponent
// bits 13 and fraction 341, giving 2^-2 * (1 + 341/1024) = 0.333251953125.
TEST(HalfToFloat, ConvertsEveryKindOfValue) {
    struct Case {
        std::uint16_t bits;
        float value;
    };
    const Case cases[] = {
        {0x3c00, 1.0f},           {0xc000, -2.0f},        {0x3555, 0.333251953125f}, {0x7bff, 65504.0f},
        {0x0400, 0x1p-14f},       {0x0001, 0x1p-24f},      {0x83ff, -0x3ffp-24f},     {0x0000, 0.0f},
        {0x7c00, std::numeric_limits<float>::infinity()}, {0xfc00, -std::numeric_limits<float>::infinity()},
    };
    for (const auto& c : cases) EXPECT_EQ(half_to_float(c.bits), c.value) << std::hex << c.bits;
    // Negative zero compares equal to zero and NaN to nothing, so neither can be checked in the
    // table.
    EXPECT_TRUE(std::signbit(half_to_float(0x8000)));
    EXPECT_TRUE(std::isnan(half_to_float(0x7e00)));
}

DimensionMetadata dense(int size) { return {false, size, {}, {}}; }
// Entries segments[i] up to but excluding segments[i + 1] belong to parent i. With {0, 2, 2, 3},
// parent 0 has entries 0 and 1, parent 1 none and parent 2 entry 2.
DimensionMetadata compressed(std::vector<std::int64_t> segments, std::vector<std::int64_t> indices) {
    return {true, 0, std::move(segments), std::move(indices)};
}

TEST(Densify, ExpandsCompressedRows) {
    // Rows: {1: 5, 3: 6}, {}, {0: 7}.
    const SparsityParameters sparsity{{0, 1}, {}, {dense(3), compressed({0, 2, 2, 3}, {1, 3, 0})}};
    const std::vector<float> values{5, 6, 7};
    EXPECT_EQ(densify<float>({3, 4}, sparsity, values), (std::vector<float>{0, 5, 0, 6, 0, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(Densify, ExpandsBlocksAlongAColumn) {
    // 1x2 blocks on the columns: row 0 keeps block 1, row 1 keeps block 0.
    const SparsityParameters sparsity{{0, 1, 2}, {1}, {dense(2), compressed({0, 1, 2}, {1, 0}), dense(2)}};
    // The first pair goes to block 1 of row 0, columns 2 and 3; the second to block 0 of row 1.
    const std::vector<float> values{1, 2, 3, 4};
    EXPECT_EQ(densify<float>({2, 4}, sparsity, values), (std::vector<float>{0, 0, 1, 2, 3, 4, 0, 0}));
}

TEST(Densify, FollowsTheTraversalOrder) {
    // Column-major storage of a 2x2 matrix: columns {0: 1}, {1: 2, 0: 3}.
    const SparsityParameters sparsity{{1, 0}, {}, {dense(2), compressed({0, 1, 3}, {0, 1, 0})}};
    // Column 1 owns entries 1 and 2, so 2 lands in row 1 and 3 in row 0; the expected result is
    // row-major.
    const std::vector<float> values{1, 2, 3};
    EXPECT_EQ(densify<float>({2, 2}, sparsity, values), (std::vector<float>{1, 3, 0, 2}));
}

TEST(Densify, RejectsInconsistentMetadata) {
    const std::vector<float> values{1, 2};
    // Column 9 does not exist in a row of 4.
    const SparsityParameters out_of_range{{0, 1}, {}, {dense(2), compressed({0, 1, 2}, {0, 9})}};
    EXPECT_THROW(densify<float>({2, 4}, out_of_range, values), ValueError);
    // Three stored positions but only two values.
    const SparsityParameters too_few_values{{0, 1}, {}, {dense(2), compressed({0, 2, 3}, {0, 1, 2})}};
    EXPECT_THROW(densify<float>({2, 4}, too_few_values, values), ValueError);
    // One level cannot describe two dimensions.
    const SparsityParameters wrong_levels{{0}, {}, {dense(2)}};
    EXPECT_THROW(densify<float>({2, 4}, wrong_levels, values), ValueError);
}

}  // namespace
}  // namespace corvalo::inference
