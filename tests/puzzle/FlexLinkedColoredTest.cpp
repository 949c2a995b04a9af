/*
 * Checks how flexible, linked and coloured blocks move on a bare CPuzzle, using the Boards helpers
 * to place blocks, drag them and step the board until it rests. Each test lays out a small board,
 * calls TakeStartSnapshot before anything moves, and then checks exact rects, returned travel
 * distances, move counts and grid consistency. SqueezeLine describes one line of cells in abstract
 * positions and maps it onto the board for any of the four directions. This lets one table-driven
 * test cover every orientation, backstop and release point of a squeeze.
 */
#include "Boards.h"
#include "GridCheck.h"

#include "puzzle/ColoredBlock.h"
#include "puzzle/FlexBlock.h"
#include "puzzle/LinkedBlock.h"
#include "puzzle/MagnetBlock.h"
#include "puzzle/ObstacleBlock.h"
#include "puzzle/WallBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using BaseLib::CRectF;
using Boards::Drag;
using Boards::Place;
using Boards::StepUntilRest;

TEST(Flex, KindTable)
{
    CPuzzle puzzle;
    CFlexBlock strong(&puzzle, 0);
    CFlexBlock weak(&puzzle, 1);
    // The weak variant has strength 1 against 5. Givable extent is 0 for a push of 5 and 1 for a
    // push of 6 on the strong block, while the weak one already gives at 2, so it yields only to a
    // push above its strength.
    EXPECT_EQ(strong.GetKind(), 5);
    EXPECT_STREQ(strong.GetTypeName(), "flex");
    EXPECT_STREQ(weak.GetTypeName(), "weakflex");
    EXPECT_EQ(strong.GetStrength(), 5);
    EXPECT_EQ(weak.GetStrength(), 1);
    EXPECT_FALSE(strong.IsGrabbable());
    EXPECT_TRUE(strong.IsMovable());
    EXPECT_TRUE(strong.IsSolid());
    EXPECT_EQ(strong.GetGivableExtent(DirectionEast, 5), 0.0f);
    EXPECT_EQ(strong.GetGivableExtent(DirectionEast, 6), 1.0f);
    EXPECT_EQ(weak.GetGivableExtent(DirectionNorth, 2), 1.0f);
    EXPECT_EQ(weak.GetCompression(DirectionNorth), 0.0f);
}

TEST(Flex, ADragSqueezesItAgainstAWallAndItGrowsBackAfterRelease)
{
    for (int32_t weak : {0, 1})
    {
        CPuzzle puzzle;
        puzzle.ResizeBoard(6, 3);
        // The pusher starts at x = 0, the flex fills 2 to 3 and the wall stands at 3, so dragging
        // the pusher toward 2.5 stops it at 2 with the flex flattened to zero width at x = 3.
        CBlock* pusher = Place<CBlock>(puzzle, 0, 1);
        CFlexBlock* flex = Place<CFlexBlock>(puzzle, 2, 1, 1, 1, weak);
        Place<CWallBlock>(puzzle, 3, 1);
        puzzle.TakeStartSnapshot();
        puzzle.SelectBlock(pusher->GetId());
        puzzle.DragBlock(pusher->GetId(), 2.5f, 1);
        // The drag goes on by the flexible block's thickness and no further.
        EXPECT_EQ(pusher->GetRect(), CRectF(2, 1, 3, 2)) << weak;
        EXPECT_EQ(flex->GetRect(), CRectF(3, 1, 3, 2)) << weak;
        // A zero-time update while the pusher is still held must not let the flex push it back.
        puzzle.Update(0.0); // the held block is not pushed back
        EXPECT_EQ(flex->GetWidth(), 0.0f) << weak;
        puzzle.ReleaseBlock(pusher->GetId());

        // Over 20 zero-time updates the width never shrinks, grows by at most two glide steps of
        // 0.1875 (one per side) per update, and never passes 1.
        auto springBack = [&] {
            for (int step = 0; step < 20; ++step)
            {
                const float width = flex->GetWidth();
                puzzle.Update(0.0);
                EXPECT_GE(flex->GetWidth(), width) << weak;
                EXPECT_LE(flex->GetWidth() - width, 2 * 0.1875f) << weak;
                EXPECT_LE(flex->GetWidth(), 1.0f) << weak;
            }
        };
        springBack();
        // The strong flex regains its full width and shoves the released pusher back to x = 1. The
        // weak one stays flat until the pusher is dragged away, then grows into the freed cell.
        if (weak == 0)
        {
            // It pushes the released block away with its strength of 5.
            EXPECT_EQ(flex->GetRect(), CRectF(2, 1, 3, 2));
            EXPECT_EQ(pusher->GetRect(), CRectF(1, 1, 2, 2));
        }
        else
        {
            // Strength 1 pushes nothing: it grows only into free space.
            EXPECT_EQ(flex->GetRect(), CRectF(3, 1, 3, 2));
            Drag(puzzle, pusher, 1, 1);
            springBack();
            EXPECT_EQ(flex->GetRect(), CRectF(2, 1, 3, 2));
        }
        EXPECT_TRUE(Boards::GridMatchesBlocks(puzzle));
    }
}

TEST(Flex, SpringBackSplitsTheGrowthBetweenTheSidesAtMostAGlideStepEach)
{
    struct Case
    {
        float left, width;
        CRectF grown;
    } cases[] = {
        {3, 0, {2.8125f, 1, 3.1875f, 2}},   // flattened: 0.1875 on each side
        {3, 0.75f, {2.875f, 1, 3.875f, 2}}, // g 0.25: half on each side
        {1, 0.5f, {1, 1, 1.6875f, 2}},      // west side blocked: the east side grows one step
    };
    for (const Case& c : cases)
    {
        CPuzzle puzzle;
        puzzle.ResizeBoard(6, 3);
        Place<CWallBlock>(puzzle, 0, 1);
        CFlexBlock* flex = Place<CFlexBlock>(puzzle, c.left, 1, c.width, 1, 0);
        puzzle.TakeStartSnapshot();
        // The amount passed is the missing width, 1 minus the current width; one call is expected
        // to leave the block not springing.
        flex->SpringBack(CFlexBlock::AxisHorizontal, 1.0f - c.width);
        EXPECT_EQ(flex->GetRect(), c.grown) << c.left << " " << c.width;
        EXPECT_FALSE(flex->IsSpringing());
    }
}

TEST(Flex, SqueezedOnlyByMovesAboveItsStrength)
{
    struct Case
    {
        int32_t weak, limit;
        bool squeezed;
    } cases[] = {{0, 1, false}, {0, 5, false}, {0, 6, true}, {1, 1, false}, {1, 2, true}, {1, 10, true}};
    for (const Case& c : cases)
    {
        CPuzzle puzzle;
        puzzle.ResizeBoard(6, 3);
        CBlock* pusher = Place<CBlock>(puzzle, 1, 1);
        CFlexBlock* flex = Place<CFlexBlock>(puzzle, 2, 1, 1, 1, c.weak);
        Place<CWallBlock>(puzzle, 3, 1);
        puzzle.TakeStartSnapshot();
        EXPECT_EQ(pusher->Move(DirectionEast, 0.5f, c.limit), c.squeezed ? 0.5f : 0.0f)
            << c.weak << " " << c.limit;
        EXPECT_EQ(flex->GetWidth(), c.squeezed ? 0.5f : 1.0f) << c.weak << " " << c.limit;
    }
}

TEST(Flex, PullingMagnetsInAColumnFlattenItButItDoesNotSpringBackAgainstThem)
{
    for (int32_t weak : {0, 1})
    {
        CPuzzle puzzle;
        puzzle.ResizeBoard(6, 6);
        // The trailing 0 gives both magnets the same mode, and they pull toward each other across
        // the flex in column 2. At rest the flex has zero height and sits exactly at the seam
        // where the magnets meet.
        CMagnetBlock* upper = Place<CMagnetBlock>(puzzle, 2, 0, 1, 1, 0);
        CFlexBlock* flex = Place<CFlexBlock>(puzzle, 2, 1, 1, 1, weak);
        CMagnetBlock* lower = Place<CMagnetBlock>(puzzle, 2, 2, 1, 1, 0);
        puzzle.TakeStartSnapshot();
        EXPECT_TRUE(StepUntilRest(puzzle, 300)) << "the board did not come to rest";
        EXPECT_EQ(flex->GetHeight(), 0.0f) << weak;
        EXPECT_EQ(upper->GetRect().bottom, lower->GetRect().top) << weak;
        EXPECT_EQ(flex->GetRect().top, upper->GetRect().bottom) << weak;
    }
}

TEST(Flex, AFlattenedBlockPassesAPushOnToTheBlockBehindIt)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 3);
    CBlock* pusher = Place<CBlock>(puzzle, 0, 1);
    // The flex has zero width at x = 2, and the block behind it is linked west to it. Pushing 3
    // cells carries both along, so they end at x = 4 while the pusher's left edge reaches 3.
    CFlexBlock* flex = Place<CFlexBlock>(puzzle, 2, 1, 0, 1, 0);
    CBlock* behind = Place<CBlock>(puzzle, 2, 1);
    behind->SetNeighbour(DirectionWest, flex);
    puzzle.TakeStartSnapshot();
    EXPECT_EQ(pusher->Move(DirectionEast, 3.0f, 1000), 3.0f);
    EXPECT_EQ(pusher->GetRect().left, 3.0f);
    EXPECT_EQ(flex->GetRect(), CRectF(4, 1, 4, 2));
    EXPECT_EQ(behind->GetRect(), CRectF(4, 1, 5, 2));
}

TEST(Flex, ASqueezedLinkedBlockStretchesWhenTheBlockInFrontMovesAway)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 3);
    CWallBlock* wall = Place<CWallBlock>(puzzle, 0, 1);
    // The flex from 1 to 1.5 is linked to the wall on its west, and the front block is linked to
    // the flex. The front block can move only the 0.5 the flex can stretch, leaving the flex at
    // full width from 1 to 2.
    CFlexBlock* flex = Place<CFlexBlock>(puzzle, 1, 1, 0.5f, 1, 0);
    CBlock* front = Place<CBlock>(puzzle, 1.5f, 1);
    flex->SetNeighbour(DirectionWest, wall);
    front->SetNeighbour(DirectionWest, flex);
    puzzle.TakeStartSnapshot();
    // The front block goes no further than the flexible block can follow.
    EXPECT_EQ(front->Move(DirectionEast, 2.0f, 1000), 0.5f);
    EXPECT_EQ(flex->GetRect(), CRectF(1, 1, 2, 2));
    EXPECT_EQ(front->GetRect(), CRectF(2, 1, 3, 2));
}

namespace
{

// What stands behind the flexible block on the far side from the pusher.
enum class Backstop
{
    Edge,     // the wall around the board
    Wall,     // a wall on the board
    Obstacle, // an obstacle
    Plain     // a plain block against the edge
};

const char* BackstopName(Backstop b)
{
    switch (b)
    {
    case Backstop::Edge:
        return "edge";
    case Backstop::Wall:
        return "wall";
    case Backstop::Obstacle:
        return "obstacle";
    default:
        return "plain";
    }
}

// A line of cells 0 to 4 running toward d (cell 5 lies beyond the edge), one row across, laid on a board
// in direction d: a two-block bar of plain blocks, a flexible block in front of it, and what stands
// behind that.
struct SqueezeLine
{
    struct Point
    {
        float x, y;
    };

    CPuzzle puzzle;
    // The direction the line runs in, and therefore the direction of the push.
    BlockDirection d;
    // Two plain blocks in the cells behind the flex, linked toward d so they move as one bar;
    // bar[0] is the one dragged.
    CBlock* bar[2];
    CFlexBlock* flex;

    // The board is 5 cells along the line and 3 across, and the line runs through its middle row
    // or column. With no backstop the flex takes cell 4 against the board edge; otherwise it takes
    // cell 3 with the backstop in cell 4. Cell 5 lies just off the board and always gets a wall.
    // The snapshot is taken last, after every block is placed.
    SqueezeLine(BlockDirection direction, int32_t weak, Backstop backstop) : d(direction)
    {
        const bool horizontal = IsHorizontal(d);
        puzzle.ResizeBoard(horizontal ? 5 : 3, horizontal ? 3 : 5);
        const int flexCell = backstop == Backstop::Edge ? 4 : 3;
        bar[0] = PlaceAt<CBlock>(flexCell - 2);
        bar[1] = PlaceAt<CBlock>(flexCell - 1);
        bar[0]->SetNeighbour(d, bar[1]);
        flex = PlaceAt<CFlexBlock>(flexCell, weak);
        switch (backstop)
        {
        case Backstop::Wall:
            PlaceAt<CWallBlock>(4);
            break;
        case Backstop::Obstacle:
            PlaceAt<CObstacleBlock>(4);
            break;
        case Backstop::Plain:
            PlaceAt<CBlock>(4);
            break;
        default:
            break;
        }
        PlaceAt<CWallBlock>(5);
        puzzle.TakeStartSnapshot();
    }

    // The board's corner of cell u of the line.
    Point Corner(float u) const
    {
        // West and north count from the far end, so cell 0 is at 4 and cell 5 is at -1 outside the
        // board; the default case covers north.
        switch (d)
        {
        case DirectionEast:
            return {u, 1};
        case DirectionWest:
            return {4 - u, 1};
        case DirectionSouth:
            return {1, u};
        default:
            return {1, 4 - u};
        }
    }

    // Places a 1 by 1 block at cell u and forwards any extra arguments, such as the flex weakness,
    // to Place.
    template <class Block, class... Args> Block* PlaceAt(int u, Args... args)
    {
        const Point c = Corner(static_cast<float>(u));
        return Place<Block>(puzzle, c.x, c.y, 1.0f, 1.0f, args...);
    }

    // Where the bar's first block stands, in cells along the line.
    float BarCell() const
    {
        // Inverts Corner for bar[0], so the value is the same cell index whatever the direction.
        const CRectF& r = bar[0]->GetRect();
        switch (d)
        {
        case DirectionEast:
            return r.left;
        case DirectionWest:
            return 4 - r.left;
        case DirectionSouth:
            return r.top;
        default:
            return 4 - r.top;
        }
    }

    // Grabs the bar's first block, drags it `travel` cells along the line at a quarter cell a step and lets
    // go.
    void Push(float travel)
    {
        // Each step advances a quarter cell and runs one 0.02 update, and the last step is clamped
        // to travel; 0.9 drags to 0.25, 0.5, 0.75 and 0.9. Selecting first and releasing last
        // hands the bar over to the settling logic.
        puzzle.SelectBlock(bar[0]->GetId());
        const float start = BarCell();
        for (float done = 0.0f; done < travel;)
        {
            done = std::min(travel, done + 0.25f);
            const Point c = Corner(start + done);
            puzzle.DragBlock(bar[0]->GetId(), c.x, c.y);
            puzzle.Update(0.02);
        }
        puzzle.ReleaseBlock(bar[0]->GetId());
    }

    // Every edge of every block, walls included, must equal its floor exactly.
    bool AllOnWholeCells() const
    {
        for (const CBlock* block : puzzle.GetBlocks())
        {
            const CRectF& r = block->GetRect();
            for (float v : {r.left, r.top, r.right, r.bottom})
            {
                if (v != std::floor(v))
                {
                    return false;
                }
            }
        }
        return true;
    }
};

} // namespace

// A block let go while it squeezes a flexible block settles on whole cells: against a weak one (strength
// 1 pushes nothing) on the whole cell nearest to where it was let go, with the weak block flat when that
// cell is the one in front; a strong one pushes it back to where it started. The move count and undo
// agree with where it settled.
TEST(Flex, ABlockLetGoWhileItSqueezesAFlexibleBlockSettlesOnWholeCells)
{
    for (int32_t weak : {0, 1})
    {
        for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
        {
            for (Backstop backstop : {Backstop::Edge, Backstop::Wall, Backstop::Obstacle, Backstop::Plain})
            {
                for (float fraction : {0.1f, 0.5f, 0.9f, 0.95f})
                {
                    // Each combination builds a fresh line, pushes bar[0] the given fraction of a
                    // cell toward the flex, and lets the board rest for at most 300 steps.
                    SqueezeLine line(d, weak, backstop);
                    const float start = line.BarCell();
                    line.Push(fraction);
                    const std::string where = std::string(weak != 0 ? "weak" : "strong") + " toward " +
                                              std::to_string(d) + " against the " + BackstopName(backstop) +
                                              ", let go " + std::to_string(fraction) + " in";
                    ASSERT_TRUE(StepUntilRest(line.puzzle, 300)) << where << ": never comes to rest";
                    EXPECT_TRUE(line.AllOnWholeCells()) << where << ": bar at " << line.BarCell();
                    // Exactly half a cell in goes on east or south, as every glide does.
                    const bool forward =
                        weak != 0 && (fraction > 0.5f ||
                                      (fraction == 0.5f && (d == DirectionEast || d == DirectionSouth)));
                    EXPECT_EQ(line.BarCell(), start + (forward ? 1.0f : 0.0f)) << where;
                    // Width times height checks flatness along either axis without knowing which
                    // one the line uses.
                    EXPECT_EQ(line.flex->GetWidth() * line.flex->GetHeight(), forward ? 0.0f : 1.0f) << where;
                    EXPECT_EQ(line.puzzle.GetMoveCount(), forward ? 1 : 0) << where;
                    EXPECT_EQ(line.puzzle.CanUndo(), forward) << where;
                    if (forward)
                    {
                        // Undo must put the bar back at once, and after resting the flex must
                        // regain its full area with the move count back at 0.
                        line.puzzle.Undo();
                        EXPECT_EQ(line.BarCell(), start) << where << ", undone";
                        EXPECT_TRUE(StepUntilRest(line.puzzle, 300)) << where << ", undone";
                        EXPECT_TRUE(line.AllOnWholeCells()) << where << ", undone";
                        EXPECT_EQ(line.flex->GetWidth() * line.flex->GetHeight(), 1.0f)
                            << where << ", undone";
                        EXPECT_EQ(line.puzzle.GetMoveCount(), 0) << where << ", undone";
                    }
                    EXPECT_TRUE(Boards::GridMatchesBlocks(line.puzzle)) << where;
                }
            }
        }
    }
}

TEST(Linked, AMemberConfinedToXMovesEastWhenTheGroupMovesNorth)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(6, 6);
    CLinkedBlock* free = Place<CLinkedBlock>(puzzle, 1, 3);
    CLinkedBlock* confined = Place<CLinkedBlock>(puzzle, 1, 1);
    CBlock* partner = Place<CBlock>(puzzle, 0, 1);
    // The confined block is linked to a plain partner on its west. MapDirection then turns north
    // into east and south into west for it, while the free block keeps its direction. The group of
    // two linked blocks lists the free block first.
    confined->SetNeighbour(DirectionWest, partner);
    puzzle.TakeStartSnapshot();
    EXPECT_EQ(CLinkedBlock::MapDirection(confined, DirectionNorth), DirectionEast);
    EXPECT_EQ(CLinkedBlock::MapDirection(confined, DirectionSouth), DirectionWest);
    EXPECT_EQ(CLinkedBlock::MapDirection(free, DirectionNorth), DirectionNorth);
    ASSERT_EQ(free->GetGroup().size(), 2u);
    EXPECT_EQ(free->GetGroup()[0], free);

    // Dragging the free block one cell north moves the confined block one cell east, and its
    // partner goes with it, from x = 0 to 1.
    Drag(puzzle, free, 1, 2);
    EXPECT_EQ(free->GetRect(), CRectF(1, 2, 2, 3));
    EXPECT_EQ(confined->GetRect(), CRectF(2, 1, 3, 2));
    EXPECT_EQ(partner->GetRect(), CRectF(1, 1, 2, 2));
}

TEST(Linked, AGroupMovesAtMostOneCellPerMove)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 4);
    CLinkedBlock* first = Place<CLinkedBlock>(puzzle, 0, 0);
    CLinkedBlock* second = Place<CLinkedBlock>(puzzle, 2, 2);
    puzzle.TakeStartSnapshot();
    // Dragging toward 2.5 advances the group only one cell per Drag, so both blocks move by 1 each
    // time.
    Drag(puzzle, first, 2.5f, 0);
    EXPECT_EQ(first->GetRect().left, 1.0f);
    EXPECT_EQ(second->GetRect().left, 3.0f);
    Drag(puzzle, first, 2.5f, 0);
    EXPECT_EQ(first->GetRect().left, 2.0f);
    EXPECT_EQ(second->GetRect().left, 4.0f);
}

TEST(Linked, AGroupMovesOnlyAsFarAsEveryProbeAccepts)
{
    struct Case
    {
        float wallLeft;
        float firstLeft, secondLeft;
    } cases[] = {
        {4.0f, 1.0f, 3.0f}, // the probe to the next whole cell succeeds
        {3.5f, 0.0f, 2.0f}, // it fails at once: nothing moves
    };
    for (const Case& c : cases)
    {
        CPuzzle puzzle;
        puzzle.ResizeBoard(8, 4);
        CLinkedBlock* first = Place<CLinkedBlock>(puzzle, 0, 0);
        CLinkedBlock* second = Place<CLinkedBlock>(puzzle, 2, 2);
        Place<CWallBlock>(puzzle, c.wallLeft, 2);
        puzzle.TakeStartSnapshot();
        Drag(puzzle, first, 1, 0);
        EXPECT_EQ(first->GetRect().left, c.firstLeft) << c.wallLeft;
        EXPECT_EQ(second->GetRect().left, c.secondLeft) << c.wallLeft;
    }
}

TEST(Linked, AGroupStartedBetweenCellsProbesUpToTheNextWholeCellFirst)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 4);
    // The first block starts at 0.5, so the first probe is to x = 1. Move returns 0.5, and the
    // second block advances from 2 to 2.5, touching the wall at 3.5.
    CLinkedBlock* first = Place<CLinkedBlock>(puzzle, 0.5f, 0);
    CLinkedBlock* second = Place<CLinkedBlock>(puzzle, 2, 2);
    Place<CWallBlock>(puzzle, 3.5f, 2);
    puzzle.TakeStartSnapshot();
    puzzle.SelectBlock(first->GetId());
    EXPECT_EQ(first->Move(DirectionEast, 1.0f, 1000), 0.5f);
    EXPECT_EQ(second->GetRect().left, 2.5f);
}

TEST(Linked, AGroupStartedWestOrNorthOfTheBoardProbesFromItsNextWholeCell)
{
    // Half a cell outside the board the next whole cell is 0.5 away: the probes run at 0.5, 1.0 and 1.5,
    // and the group moves one cell.
    struct Case
    {
        float left, top;
        BlockDirection d;
        CRectF first, second;
    } cases[] = {
        {-0.5f, 0, DirectionEast, {0.5f, 0, 1.5f, 1}, {3, 2, 4, 3}},
        {0, -0.5f, DirectionSouth, {0, 0.5f, 1, 1.5f}, {2, 3, 3, 4}},
    };
    for (const Case& c : cases)
    {
        CPuzzle puzzle;
        puzzle.ResizeBoard(8, 8);
        CLinkedBlock* first = Place<CLinkedBlock>(puzzle, c.left, c.top);
        CLinkedBlock* second = Place<CLinkedBlock>(puzzle, 2, 2);
        puzzle.TakeStartSnapshot();
        puzzle.SelectBlock(first->GetId());
        // Asked for 2 cells, the group moves exactly 1.
        EXPECT_EQ(first->Move(c.d, 2.0f, 1000), 1.0f) << c.d;
        EXPECT_EQ(first->GetRect(), c.first) << c.d;
        EXPECT_EQ(second->GetRect(), c.second) << c.d;
    }
}

TEST(Colored, KindAndNames)
{
    CPuzzle puzzle;
    const char* names[] = {"colored_red",   "colored_yellow", "colored_blue",  "colored_green",
                           "colored_black", "colored_white",  "colored_orange"};
    // Colours 0 to 6 each have their own type name; all share kind 9 and can be grabbed.
    for (int32_t colour = 0; colour < 7; ++colour)
    {
        CColoredBlock block(&puzzle, colour);
        EXPECT_STREQ(block.GetTypeName(), names[colour]);
        EXPECT_EQ(block.GetKind(), 9);
        EXPECT_TRUE(block.IsGrabbable());
    }
    // Colours outside 0 to 6, both 7 and -1, fall back to the black name.
    EXPECT_STREQ(CColoredBlock(&puzzle, 7).GetTypeName(), "colored_black");
    EXPECT_STREQ(CColoredBlock(&puzzle, -1).GetTypeName(), "colored_black");
}

TEST(Colored, HeldWhereItSticksOutOfTheBoardAndPlainInside)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(6, 6);
    // This block hangs half a cell past the west edge, from -0.5 to 0.5. With a push of 1000 it
    // moves in no direction.
    CColoredBlock* out = Place<CColoredBlock>(puzzle, -0.5f, 2, 1, 1, 2);
    CColoredBlock* inside = Place<CColoredBlock>(puzzle, 2, 4, 1, 1, 0);
    CBlock* pusher = Place<CBlock>(puzzle, 1, 2);
    CBlock* plain = Place<CBlock>(puzzle, 4, 4);
    puzzle.TakeStartSnapshot();
    for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
    {
        EXPECT_EQ(out->Move(d, 1.0f, 1000), 0.0f) << d;
    }
    // A block pushing one that sticks out stops at it.
    EXPECT_EQ(pusher->Move(DirectionWest, 1.0f, 1000), 0.5f);
    EXPECT_EQ(out->GetRect(), CRectF(-0.5f, 2, 0.5f, 3));
    // Only a push of 2000 or more, which no caller makes, moves it inward.
    EXPECT_EQ(out->Move(DirectionEast, 1.0f, 2000), 1.0f);

    // Fully inside the board the coloured block behaves like a plain one: dragged east it stops
    // against the plain block, and the plain block can push it back west one cell.
    Drag(puzzle, inside, 3, 4);
    EXPECT_EQ(inside->GetRect(), CRectF(3, 4, 4, 5));
    EXPECT_EQ(plain->GetRect(), CRectF(4, 4, 5, 5));
    EXPECT_EQ(plain->Move(DirectionWest, 1.0f, 1000), 1.0f);
    EXPECT_EQ(inside->GetRect(), CRectF(2, 4, 3, 5));
}
