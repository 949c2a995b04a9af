#pragma once

#include "puzzle/Block.h"
#include "puzzle/Puzzle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Boards
{

// Every cell of the board and its ring lists exactly the blocks whose rects cover it, and each outside
// cell the blocks reaching beyond the ring on its side: the whole grid checked against the blocks' own
// rects, in every build. The cell range of a rect runs from floor(left) to floor(right) (and likewise for
// y), the last cell left out where the right edge lies on a whole cell and the width is positive.
inline ::testing::AssertionResult GridMatchesBlocks(const CPuzzle& puzzle)
{
    struct Range
    {
        int64_t firstX, lastX, firstY, lastY;
    };
    // The cell of a coordinate; one far beyond any board for a huge one, and far west or north for one
    // that is not a number, as the grid keeps them.
    auto cellOf = [](float v) -> int64_t {
        const double f = std::floor(static_cast<double>(v));
        return !(f > -1.0e12) ? -1000000000000 : f > 1.0e12 ? 1000000000000 : static_cast<int64_t>(f);
    };
    auto rangeOf = [&cellOf](const BaseLib::CRectF& r) {
        Range range{cellOf(r.left), cellOf(r.right), cellOf(r.top), cellOf(r.bottom)};
        if (r.right - r.left > 0.0f && std::floor(r.right) == r.right)
        {
            --range.lastX;
        }
        if (r.bottom - r.top > 0.0f && std::floor(r.bottom) == r.bottom)
        {
            --range.lastY;
        }
        return range;
    };
    const BlockGrid& grid = puzzle.GetGrid();
    const int64_t width = puzzle.GetWidth();
    const int64_t height = puzzle.GetHeight();
    // Every block in each cell of its range (clamped to the ring) and in the outside cells it reaches;
    // then as many entries in all as that makes, so no cell lists a block it should not.
    int64_t expected = 0;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        const Range r = rangeOf(block->GetRect());
        for (int64_t x = std::max<int64_t>(r.firstX, -1); x <= std::min(r.lastX, width); ++x)
        {
            for (int64_t y = std::max<int64_t>(r.firstY, -1); y <= std::min(r.lastY, height); ++y)
            {
                ++expected;
                if (!grid.CellContains(static_cast<int32_t>(x), static_cast<int32_t>(y), block))
                {
                    const BaseLib::CRectF& rect = block->GetRect();
                    return ::testing::AssertionFailure()
                           << "cell (" << x << ", " << y << ") misses block " << block->GetId() << " at "
                           << rect.left << ", " << rect.top << " - " << rect.right << ", " << rect.bottom;
                }
            }
        }
        const bool beyond[4] = {r.firstY<-1, r.lastY> height, r.firstX<-1, r.lastX> width};
        for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
        {
            if (beyond[d] != grid.OutsideCellContains(d, block))
            {
                const BaseLib::CRectF& rect = block->GetRect();
                return ::testing::AssertionFailure()
                       << "the outside cell of side " << d << " " << (beyond[d] ? "misses" : "lists")
                       << " block " << block->GetId() << " at " << rect.left << ", " << rect.top << " - "
                       << rect.right << ", " << rect.bottom;
            }
        }
    }
    int64_t listed = 0;
    for (int64_t y = -1; y <= height; ++y)
    {
        for (int64_t x = -1; x <= width; ++x)
        {
            listed += grid.GetCellCount(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    }
    if (listed != expected)
    {
        return ::testing::AssertionFailure()
               << "the cells list " << listed << " entries where the blocks cover " << expected;
    }
    return ::testing::AssertionSuccess();
}

} // namespace Boards
