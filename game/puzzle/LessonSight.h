#pragma once

#include "foundation/Point.h"

#include <functional>
#include <span>
#include <vector>

class CBlock;
class CPuzzle;

// What a lesson page keeps in sight on the board: the screens place the lesson box clear of it, and the
// tests check the box against the same cells.

// A cell a page keeps in sight: block is the player's block or the exit on it, null for a cell the page's
// marker points at.
struct LessonCell
{
    BaseLib::CPoint cell;
    const CBlock* block = nullptr;
};

// Every cell that the player's blocks and the exits reach into (a moving block into two rows or columns),
// then the marked cells, in that order.
std::vector<LessonCell> LessonCellsInSight(const CPuzzle& puzzle, std::span<const BaseLib::CPoint> marked);

// Where the screen shows a point of the board's floor (x, y in cells; cell (x, y) spans [x, x + 1] x
// [y, y + 1]); false when it cannot tell.
using BoardToScreen = std::function<bool(float x, float y, BaseLib::CPoint& at)>;

// The points that stand for the cells on the screen: three down each cell's middle (at a quarter, a half
// and three quarters of its height), so that a cell counts as shown while most of it is. A point the
// screen cannot place is left out.
std::vector<BaseLib::CPoint> LessonPointsInSight(std::span<const LessonCell> cells,
                                                 const BoardToScreen& toScreen);
