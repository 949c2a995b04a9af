/*
 * Checks how CBlock::Move pushes the blocks ahead of a moving block, and how Update or SnapToGrid
 * glides a block that sits off a whole cell toward the nearer one. Each test builds a small
 * CPuzzle with Boards::Place, links pieces with SetNeighbour and calls Boards::RebuildAllLinks
 * before the first move, then compares the returned distance and the resulting rectangles. Move's
 * third argument limits what may move: in these cases 0 moves nothing, 1 moves the block but
 * pushes nothing, 2 or more pushes, and the held piece needs 1000. Most tests end by checking that
 * the grid still matches the blocks.
 */
#include "Boards.h"
#include "GridCheck.h"

#include "puzzle/WallBlock.h"

#include <gtest/gtest.h>

using BaseLib::CRectF;
using Boards::Place;

namespace
{

// A block that others pass over (what bridges and exits are to the push rule).
class PassableBlock : public CBlock
{
public:
    explicit PassableBlock(CPuzzle* puzzle) : CBlock(puzzle) { SetSolid(false); }
};

// One row: a mover at 0-1, a plain block at 2-3 and a wall at 4-5.
struct RowBoard
{
    CPuzzle puzzle;
    CBlock* mover;
    CBlock* plain;
    CWallBlock* wall;

    RowBoard()
    {
        puzzle.ResizeBoard(8, 3);
        mover = Place<CBlock>(puzzle, 0, 1);
        plain = Place<CBlock>(puzzle, 2, 1);
        wall = Place<CWallBlock>(puzzle, 4, 1);
        // Links are rebuilt once every block is placed; each test here does the same after its
        // last SetNeighbour and before any Move.
        Boards::RebuildAllLinks(puzzle);
    }
};

} // namespace

TEST(Push, ChainsStopAtTheWallAndEveryBlockMovesTheSameDistance)
{
    struct Case
    {
        const char* name;
        float distance;
        int32_t limit;
        float moved, moverLeft, plainLeft;
    } cases[] = {
        {"drag pushes the plain block to the wall", 2.5f, 1000, 2.0f, 2.0f, 3.0f},
        {"a glide pushes nothing", 2.5f, 1, 1.0f, 1.0f, 2.0f},
        {"limit 2 pushes", 2.5f, 2, 2.0f, 2.0f, 3.0f},
        {"limit 0 moves nothing", 2.5f, 0, 0.0f, 0.0f, 2.0f},
        {"a distance of 0.01 quantises to 0", 0.01f, 1000, 0.0f, 0.0f, 2.0f},
        {"a negative distance moves nothing", -1.0f, 1000, 0.0f, 0.0f, 2.0f},
        {"a short push on 1/64", 1.3f, 1000, 1.296875f, 1.296875f, 2.296875f},
    };
    // Traced: the mover slides 1 to touch the plain block at 2, then pushes it 1 more until it
    // meets the wall at 4, so 2 of the 2.5 asked comes back; 1.3 is cut down to 83/64 = 1.296875
    // (1.3 × 64 = 83.2), of which 0.296875 is pushed onto the plain block.
    for (const Case& c : cases)
    {
        // A fresh board per case, since each Move leaves the rectangles where it stopped.
        RowBoard board;
        EXPECT_EQ(board.mover->Move(DirectionEast, c.distance, c.limit), c.moved) << c.name;
        EXPECT_EQ(board.mover->GetRect().left, c.moverLeft) << c.name;
        EXPECT_EQ(board.plain->GetRect().left, c.plainLeft) << c.name;
        EXPECT_EQ(board.wall->GetRect(), CRectF(4, 1, 5, 2)) << c.name;
        EXPECT_TRUE(Boards::GridMatchesBlocks(board.puzzle)) << c.name;
    }
}

TEST(Push, TheHeldPieceIsNeverPushed)
{
    RowBoard board;
    board.puzzle.SelectBlock(board.plain->GetId());
    // With the plain block held it cannot be pushed, so the mover only closes the 1-cell gap.
    EXPECT_EQ(board.mover->Move(DirectionEast, 2.5f, 1000), 1.0f);
    EXPECT_EQ(board.plain->GetRect().left, 2.0f);

    // The held block itself moves with 1000 but not below.
    EXPECT_EQ(board.plain->Move(DirectionEast, 1.0f, 999), 0.0f);
    EXPECT_EQ(board.plain->Move(DirectionEast, 1.0f, 1000), 1.0f);
}

TEST(Push, AHeldPiecesPartnerIsNotPushedEither)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 3);
    CBlock* mover = Place<CBlock>(puzzle, 0, 1);
    CBlock* front = Place<CBlock>(puzzle, 2, 1);
    CBlock* held = Place<CBlock>(puzzle, 3, 1);
    front->SetNeighbour(DirectionEast, held);
    Boards::RebuildAllLinks(puzzle);
    puzzle.SelectBlock(held->GetId());
    // front is linked to the held block, so it is protected too and the mover travels only the 1
    // cell up to front.
    EXPECT_EQ(mover->Move(DirectionEast, 3.0f, 1000), 1.0f);
    EXPECT_EQ(front->GetRect().left, 2.0f);
}

TEST(Push, LinkedBlocksMoveTogetherAndPushTogether)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 3);
    CBlock* west = Place<CBlock>(puzzle, 0, 1);
    CBlock* east = Place<CBlock>(puzzle, 1, 1);
    CBlock* plain = Place<CBlock>(puzzle, 3, 1);
    Place<CWallBlock>(puzzle, 6, 1);
    west->SetNeighbour(DirectionEast, east);
    Boards::RebuildAllLinks(puzzle);

    // The linked east partner comes along by 1, ending at 2-3 against plain's west side.
    EXPECT_EQ(west->Move(DirectionEast, 1.0f, 1000), 1.0f);
    EXPECT_EQ(west->GetRect().left, 1.0f);
    EXPECT_EQ(east->GetRect().left, 2.0f);
    // Asked from the east block, the west one comes along as its back neighbour.
    EXPECT_EQ(east->Move(DirectionEast, 5.0f, 1000), 2.0f);
    EXPECT_EQ(west->GetRect().left, 3.0f);
    EXPECT_EQ(east->GetRect().left, 4.0f);
    EXPECT_EQ(plain->GetRect().left, 5.0f);
    // Linked west-east, neither may move along y.
    EXPECT_EQ(west->Move(DirectionSouth, 1.0f, 1000), 0.0f);
    EXPECT_TRUE(Boards::GridMatchesBlocks(puzzle));
}

TEST(Push, BlocksThatAreNotSolidArePassedOver)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 3);
    CBlock* mover = Place<CBlock>(puzzle, 0, 1);
    CBlock* passable = Place<PassableBlock>(puzzle, 2, 1);
    CBlock* plain = Place<CBlock>(puzzle, 4, 1);
    Boards::RebuildAllLinks(puzzle);
    // The mover passes over the passable block at 2 and stops only at plain's west side, moving
    // the full 3 from 0 to 3.
    EXPECT_EQ(mover->Move(DirectionEast, 3.0f, 1000), 3.0f);
    EXPECT_EQ(mover->GetRect().left, 3.0f);
    EXPECT_EQ(passable->GetRect().left, 2.0f);
    EXPECT_EQ(plain->GetRect().left, 4.0f);
    // A passable block makes no strip test of its own: it goes over the plain block.
    EXPECT_EQ(passable->Move(DirectionEast, 3.0f, 1000), 3.0f);
    EXPECT_EQ(plain->GetRect().left, 4.0f);
}

TEST(Push, AStripReachingBeyondTheRingFindsBlocksInTheOutsideCell)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(4, 1);
    CBlock* mover = Place<CBlock>(puzzle, 2, 0);
    CWallBlock* far = Place<CWallBlock>(puzzle, 6, 0);
    ASSERT_TRUE(puzzle.GetGrid().OutsideCellContains(DirectionEast, far));
    Boards::RebuildAllLinks(puzzle);
    // The wall at 6 lies past the 4-cell board, in the east outside cell; the mover still stops
    // against it with its left edge at 5, 3 of the 10 asked, and enters that outside cell itself.
    EXPECT_EQ(mover->Move(DirectionEast, 10.0f, 1000), 3.0f);
    EXPECT_EQ(mover->GetRect().left, 5.0f);
    EXPECT_TRUE(puzzle.GetGrid().OutsideCellContains(DirectionEast, mover));
    EXPECT_TRUE(Boards::GridMatchesBlocks(puzzle));
}

TEST(Push, ABlockBetweenRowsPushesWhatItMeetsInBothRows)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 5);
    CBlock* mover = Place<CBlock>(puzzle, 0, 1.5f);
    CBlock* upper = Place<CBlock>(puzzle, 1.5f, 1); // gap 0.5 in row 1
    CBlock* lower = Place<CBlock>(puzzle, 2, 2);    // gap 1.0 in row 2
    Boards::RebuildAllLinks(puzzle);
    // The mover spans y 1.5-2.5 and so meets both rows. Traced: it touches upper after 0.5 and
    // pushes it 1.5 to 3, and touches lower after 1 and pushes it 1 to 3, so both end at the
    // mover's right edge.
    EXPECT_EQ(mover->Move(DirectionEast, 2.0f, 1000), 2.0f);
    EXPECT_EQ(mover->GetRect(), CRectF(2, 1.5f, 3, 2.5f));
    EXPECT_EQ(upper->GetRect(), CRectF(3, 1, 4, 2));
    EXPECT_EQ(lower->GetRect(), CRectF(3, 2, 4, 3));
    // The two rectangles share only the edge x = 3, which Intersects does not count.
    EXPECT_FALSE(mover->GetRect().Intersects(lower->GetRect()));
    EXPECT_TRUE(Boards::GridMatchesBlocks(puzzle));
}

TEST(Push, ABlockBetweenRowsStopsAtAWallInEitherRow)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(8, 5);
    CBlock* mover = Place<CBlock>(puzzle, 0, 1.5f);
    CBlock* upper = Place<CBlock>(puzzle, 1.5f, 1);
    Place<CWallBlock>(puzzle, 3, 2);
    Boards::RebuildAllLinks(puzzle);
    // The wall at 3 covers rows 2-3, which the mover's lower half reaches, so it stops with its
    // right edge at 3 after 2, and upper, pushed from 1.5, ends at 3 beside it.
    EXPECT_EQ(mover->Move(DirectionEast, 3.0f, 1000), 2.0f);
    // The upper block was first asked about 2.5; the second run records it with the chain's 1.5.
    EXPECT_EQ(mover->GetRect().left, 2.0f);
    EXPECT_EQ(upper->GetRect().left, 3.0f);
}

TEST(Glide, SnapsTowardTheNearerWholeCell)
{
    struct Case
    {
        const char* name;
        float left, top;
        std::vector<float> lefts; // left after each step
    } cases[] = {
        {"at 0.5 it glides east", 2.5f, 1, {2.6875f, 2.875f, 3.0f, 3.0f}},
        {"at 0.25 it glides west by 0.1875 then 0.0625", 2.25f, 1, {2.0625f, 2.0f, 2.0f}},
        {"at 2.3 as always", 147.0f / 64, 1, {2.109375f, 2.0f}},
        {"west of the board at -0.7 it reaches -1", -0.6875f, 1, {-0.875f, -1.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        CPuzzle puzzle;
        puzzle.ResizeBoard(6, 3);
        CBlock* block = Place<CBlock>(puzzle, c.left, c.top);
        Boards::RebuildAllLinks(puzzle);
        // Each step clears the moved flag and calls Update(0.02); one step glides at most 0.1875
        // (12/64), so 2.5 reaches 3 in three steps. A tie at 0.5 goes east, and -0.6875 is 0.3125
        // from -1 but 0.6875 from 0, so it glides west past the board's edge.
        for (float expected : c.lefts)
        {
            block->ClearMovedThisStep();
            block->Update(0.02);
            EXPECT_EQ(block->GetRect().left, expected) << c.name;
            EXPECT_EQ(block->GetRect().top, c.top) << c.name;
        }
        EXPECT_TRUE(Boards::GridMatchesBlocks(puzzle)) << c.name;
    }
}

TEST(Glide, GlidesOnBothAxesXFirstAndStopsAtTheFirstBlock)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(6, 6);
    CBlock* block = Place<CBlock>(puzzle, 1.75f, 1.5f);
    CBlock* below = Place<CBlock>(puzzle, 2, 3);
    Boards::RebuildAllLinks(puzzle);
    block->ClearMovedThisStep();
    // From (1.75, 1.5) one call glides both x and y by 0.1875; y sits on a tie at 1.5 and goes
    // south toward 2.
    block->SnapToGrid(1);
    EXPECT_EQ(block->GetRect().left, 1.9375f);
    EXPECT_EQ(block->GetRect().top, 1.6875f);
    for (int i = 0; i < 5; ++i)
    {
        block->SnapToGrid(1);
    }
    // Five more calls finish both axes; the block's bottom now rests on below's top at 3, and
    // below is not pushed.
    EXPECT_EQ(block->GetRect(), CRectF(2, 2, 3, 3));
    EXPECT_EQ(below->GetRect(), CRectF(2, 3, 3, 4));
}

TEST(Glide, NoGlideForTheHeldPieceOrAPieceOnAWholeCellOrAMovedBlock)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(6, 6);
    CBlock* held = Place<CBlock>(puzzle, 0.5f, 0);
    CBlock* partner = Place<CBlock>(puzzle, 1.5f, 0);
    held->SetNeighbour(DirectionEast, partner);
    CBlock* whole = Place<CBlock>(puzzle, 3, 2);
    CBlock* between = Place<CBlock>(puzzle, 3, 3.5f, 1, 1);
    whole->SetNeighbour(DirectionSouth, between); // a piece that is partly on a whole cell
    CBlock* moved = Place<CBlock>(puzzle, 0.5f, 4);
    Boards::RebuildAllLinks(puzzle);
    puzzle.SelectBlock(held->GetId());
    for (CBlock* block : puzzle.GetBlocks())
    {
        block->ClearMovedThisStep();
    }
    // Neither the held piece nor its linked partner glides, though both stand half a cell off.
    partner->Update(0.02);
    held->Update(0.02);
    between->Update(0.02);
    moved->SetPosition(0.5f, 4.0f); // no change, flag stays clear
    // MoveTo counts as a move this step, unlike the unchanged SetPosition, so the next Update
    // leaves the block at 4.5 instead of gliding it.
    moved->MoveTo(CRectF(0.5f, 4.5f, 1.5f, 5.5f));
    moved->Update(0.02);
    EXPECT_EQ(partner->GetRect().left, 1.5f);
    EXPECT_EQ(held->GetRect().left, 0.5f);
    EXPECT_EQ(between->GetRect().top, 3.5f);
    EXPECT_EQ(moved->GetRect().top, 4.5f);
}
