// What a lesson page keeps in sight, on boards built in code, against cells written out by hand.
#include "game/puzzle/LessonSight.h"

#include "puzzle/Block.h"
#include "puzzle/LevelSolvedTriggerBlock.h"
#include "puzzle/ObstacleBlock.h"
#include "puzzle/PlayerBlock.h"
#include "puzzle/Puzzle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using BaseLib::CPoint;
using BaseLib::CRectF;

// The kinds of block a test case can put on the board; Make turns each into its block class.
enum class Kind
{
    Player,
    Exit,
    Normal,
    Obstacle,
};

struct Piece
{
    Kind kind;
    CRectF rect;
};

// Allocates the block for kind, bound to puzzle; Normal breaks out of the switch to a plain
// CBlock. The test hands every result to the puzzle with AddBlock.
CBlock* Make(CPuzzle& puzzle, Kind kind)
{
    switch (kind)
    {
    case Kind::Player:
        return new CPlayerBlock(&puzzle);
    case Kind::Exit:
        return new CLevelSolvedTriggerBlock(&puzzle);
    case Kind::Obstacle:
        return new CObstacleBlock(&puzzle);
    case Kind::Normal:
        break;
    }
    return new CBlock(&puzzle);
}

// "P0 (x, y)" for a cell of the board's piece 0, "M (x, y)" for a marked cell, in the rule's order.
std::vector<std::string> Describe(const std::vector<LessonCell>& cells, const std::vector<CBlock*>& pieces)
{
    // Each cell of the rule's output becomes one string, so the comparison checks both the cells
    // and their order.
    std::vector<std::string> described;
    for (const LessonCell& cell : cells)
    {
        std::string who = "M";
        for (std::size_t i = 0; i < pieces.size(); ++i)
        {
            // The last piece equal to the cell's block names it; a cell matching no piece keeps
            // "M", which is how marked cells show up.
            who = cell.block == pieces[i] ? "P" + std::to_string(i) : who;
        }
        described.push_back(who + " (" + std::to_string(cell.cell.x) + ", " + std::to_string(cell.cell.y) +
                            ")");
    }
    return described;
}

TEST(LessonSight, TheCellsOfThePlayersBlocksAndTheExitsThenTheMarkedCells)
{
    // One board's pieces and marked cells with the cells expected in sight; what is printed when
    // the comparison fails.
    struct Case
    {
        const char* what;
        std::vector<Piece> pieces;
        std::vector<CPoint> marked;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"a player's block of one cell", {{Kind::Player, {2, 3, 3, 4}}}, {}, {"P0 (2, 3)"}},
        {"a long player's block, row by row",
         {{Kind::Player, {1, 0, 3, 2}}},
         {},
         {"P0 (1, 0)", "P0 (2, 0)", "P0 (1, 1)", "P0 (2, 1)"}},
        {"an exit in the right edge and one in the band above the board",
         {{Kind::Exit, {5, 2, 6, 3}}, {Kind::Exit, {1, -1, 2, 0}}},
         {},
         {"P0 (5, 2)", "P1 (1, -1)"}},
        {"other blocks, an obstacle among them, are left out",
         {{Kind::Normal, {0, 0, 2, 1}}, {Kind::Player, {3, 3, 4, 4}}, {Kind::Obstacle, {1, 2, 2, 3}}},
         {},
         {"P1 (3, 3)"}},
        {"a player's block halfway between rows reaches into both",
         {{Kind::Player, {0, 1.5f, 1, 2.5f}}},
         {},
         {"P0 (0, 1)", "P0 (0, 2)"}},
        {"a fractional top and left: the cells it reaches into, the one it ends at the edge of not",
         {{Kind::Player, {1.25f, 0.25f, 2.25f, 1.25f}}},
         {},
         {"P0 (1, 0)", "P0 (2, 0)", "P0 (1, 1)", "P0 (2, 1)"}},
        {"a player's block sliding down out of the band above the board",
         {{Kind::Player, {2, -0.75f, 3, 0.25f}}},
         {},
         {"P0 (2, -1)", "P0 (2, 0)"}},
        {"the marked cells after the board's, in their order, a cell under a block too",
         {{Kind::Player, {0, 0, 1, 1}}, {Kind::Exit, {4, 0, 5, 1}}},
         {{3, 2}, {0, 0}},
         {"P0 (0, 0)", "P1 (4, 0)", "M (3, 2)", "M (0, 0)"}},
        {"no player's block nor exit: only the marked cells",
         {{Kind::Normal, {0, 0, 1, 1}}},
         {{1, 1}},
         {"M (1, 1)"}},
    };
    // Each case gets a fresh 5 by 5 board, so no block from one case is seen in another, and
    // pieces keeps the order in which blocks were added so the P indices follow the case's list.
    for (const Case& c : cases)
    {
        CPuzzle puzzle;
        puzzle.ResizeBoard(5, 5);
        std::vector<CBlock*> pieces;
        for (const Piece& piece : c.pieces)
        {
            CBlock* block = Make(puzzle, piece.kind);
            block->MoveTo(piece.rect);
            puzzle.AddBlock(block);
            pieces.push_back(block);
        }
        // For {1, 0, 3, 2} the block spans columns 1 and 2 and rows 0 and 1, so four cells come
        // back row by row. A top of 1.5 and a bottom of 2.5 reach into rows 1 and 2.
        EXPECT_EQ(Describe(LessonCellsInSight(puzzle, c.marked), pieces), c.cells) << c.what;
    }
}

// The three points down each cell's middle, at a quarter, a half and three quarters of its height, as a
// screen of 100 pixels a cell shows them; a point the screen cannot place is left out.
TEST(LessonSight, ThreePointsDownEachCellsMiddleThatTheScreenCanPlace)
{
    const BoardToScreen screen = [](float x, float y, CPoint& at) {
        if (y >= 3.0f)
        {
            return false; // behind the camera
        }
        // Cell (0, 0) has its middle at x 0.5, giving 50, and quarter points at y 0.25, 0.5 and
        // 0.75, giving 25, 50 and 75. Cell (2, -1) gives 250 and -75, -50, -25. All three points
        // of cell (1, 3) lie at y 3.25 or below, so this returns false and the cell adds nothing.
        at = CPoint(static_cast<std::int32_t>(x * 100.0f), static_cast<std::int32_t>(y * 100.0f));
        return true;
    };
    const std::vector<LessonCell> cells = {{{0, 0}, nullptr}, {{2, -1}, nullptr}, {{1, 3}, nullptr}};
    const std::vector<CPoint> expected = {{50, 25}, {50, 50}, {50, 75}, {250, -75}, {250, -50}, {250, -25}};
    EXPECT_EQ(LessonPointsInSight(cells, screen), expected);
    // With no cells there are no points to project.
    EXPECT_TRUE(LessonPointsInSight({}, screen).empty());
}

} // namespace
