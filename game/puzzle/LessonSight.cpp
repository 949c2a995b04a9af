/*
 * Gathers the board cells a lesson page must keep visible and turns them into screen points.
 * LessonCellsInSight lists the cells under the player blocks and the exits, then the marked cells.
 * LessonPointsInSight maps each of those cells through the caller's board-to-screen function.
 */
#include "game/puzzle/LessonSight.h"

#include "puzzle/Block.h"
#include "puzzle/Puzzle.h"

#include <cmath>

std::vector<LessonCell> LessonCellsInSight(const CPuzzle& puzzle, std::span<const BaseLib::CPoint> marked)
{
    std::vector<LessonCell> cells;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        if (block->GetKind() != KindPlayer && block->GetKind() != KindLevelSolvedTrigger)
        {
            continue;
        }
        const BaseLib::CRectF& r = block->GetRect();
        // Rows run from the floor of the top edge while the row's start lies above the bottom
        // edge: top 2.5 and bottom 3.5 give rows 2 and 3. Columns follow the same rule.
        for (auto y = static_cast<std::int32_t>(std::floor(r.top)); static_cast<float>(y) < r.bottom; ++y)
        {
            for (auto x = static_cast<std::int32_t>(std::floor(r.left)); static_cast<float>(x) < r.right; ++x)
            {
                cells.push_back({{x, y}, block});
            }
        }
    }
    for (const BaseLib::CPoint& cell : marked)
    {
        cells.push_back({cell, nullptr});
    }
    return cells;
}

std::vector<BaseLib::CPoint> LessonPointsInSight(std::span<const LessonCell> cells,
                                                 const BoardToScreen& toScreen)
{
    std::vector<BaseLib::CPoint> points;
    for (const LessonCell& cell : cells)
    {
        for (const float down : {0.25f, 0.5f, 0.75f})
        {
            BaseLib::CPoint at;
            // The three points lie on the cell's vertical midline.
            if (toScreen(static_cast<float>(cell.cell.x) + 0.5f, static_cast<float>(cell.cell.y) + down, at))
            {
                points.push_back(at);
            }
        }
    }
    return points;
}
