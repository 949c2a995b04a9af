#include "ui/controls/TrackDrag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace
{

constexpr std::int64_t IntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t IntMin = std::numeric_limits<std::int32_t>::min();

TEST(DraggedPosition, RoundsTheSinglePrecisionQuotientToTheNearestPosition)
{
    const struct
    {
        std::int64_t largest;
        std::int64_t offset;
        std::int64_t room;
        std::int32_t position;
    } cases[] = {
        {10, 42, 90, 5},   // 4.67
        {10, 47, 90, 5},   // 5.22
        {10, 20, 90, 2},   // 2.22
        {1, 1, 2, 1},      // a half rounds up
        {10, -46, 90, -5}, // -5.11, before the track
        {IntMax, 5000, 90, static_cast<std::int32_t>(IntMax)},
        {IntMax, -5000, 90, IntMin},
        // An odd quotient past 2^23 keeps its value: the half is not added in single precision.
        {8388609, 1, 1, 8388609},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(UILib::DraggedPosition(c.largest, c.offset, c.room), c.position)
            << c.largest << " × " << c.offset << " / " << c.room;
    }
}

} // namespace
