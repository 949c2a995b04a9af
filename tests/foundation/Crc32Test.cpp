/*
 * Checks the CRC-32 routine against fixed digests, including empty and all-zero input, and checks
 * that 32-bit saturating sums and 64-to-32-bit narrowing clamp at the int32 limits instead of
 * wrapping.
 */
#include "foundation/Crc32.h"
#include "foundation/SaturatingMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

TEST(Crc32, MatchesTheKnownValuesOfTheZipPolynomial)
{
    EXPECT_EQ(BaseLib::Crc32(""), 0u);
    EXPECT_EQ(BaseLib::Crc32("123456789"), 0xCBF43926u);
    // Building the std::string with an explicit length of 4 keeps the four zero bytes; a plain
    // literal would stop at the first one.
    EXPECT_EQ(BaseLib::Crc32(std::string("\0\0\0\0", 4)), 0x2144DF1Cu);
    EXPECT_EQ(BaseLib::Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(SaturatingMath, SumsStopAtTheLimits)
{
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    // Mixed signs cannot overflow: min + max is exactly -1, so that row checks that no clamp is
    // applied.
    const struct
    {
        std::int32_t a, b, sum;
    } rows[] = {{1, 2, 3}, {max, 1, max}, {max - 5, 5, max}, {max, max, max}, {min, -1, min}, {min, max, -1}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(BaseLib::SaturatingSum(row.a, row.b), row.sum) << row.a << " + " << row.b;
    }
    EXPECT_EQ(BaseLib::SaturateToInt32(std::int64_t{max} * 3), max);
    EXPECT_EQ(BaseLib::SaturateToInt32(-(std::int64_t{1} << 40)), min);
}
