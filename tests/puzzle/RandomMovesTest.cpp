/*
 * Randomized checks of block movement on seeded 7 by 6 boards. Each board is rebuilt from a seed,
 * then driven through hundreds of random moves or drags. After each step the tests compare the
 * puzzle's grid with a recount from block rectangles, require every edge to pass
 * Boards::OnSixtyFourths, and check that walls stay put and flex sizes stay in range. Whole-cell
 * moves must never leave solid blocks overlapping, while fractional moves only count such
 * overlaps. A thread test replays two seeded runs at the same time and expects the same final
 * rectangles as the runs made one after the other.
 */
#include "Boards.h"
#include "GridCheck.h"

#include "puzzle/BridgeBlock.h"
#include "puzzle/ColoredBlock.h"
#include "puzzle/FlexBlock.h"
#include "puzzle/LinkedBlock.h"
#include "puzzle/MagnetBlock.h"
#include "puzzle/ObstacleBlock.h"
#include "puzzle/PlayerBlock.h"
#include "puzzle/WallBlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

using BaseLib::CRectF;
using Boards::Place;

namespace
{

// Every block listed in exactly the cells of its range, and nowhere else.
bool GridMatchesRecount(const CPuzzle& puzzle)
{
    const BlockGrid& grid = puzzle.GetGrid();
    // The loops run one cell past each edge, so the wall ring at -1 and at width or height is
    // checked too.
    for (int x = -1; x <= puzzle.GetWidth(); ++x)
    {
        for (int y = -1; y <= puzzle.GetHeight(); ++y)
        {
            int expectedCount = 0;
            for (CBlock* block : puzzle.GetBlocks())
            {
                const CRectF& r = block->GetRect();
                // A whole-number right or bottom edge is exclusive. For example, left 2 and right
                // 3 give floor 3, fmod 0 and right > left, so lastX becomes 2 and only cell 2 is
                // covered. A block from 2.5 to 3.5 keeps lastX 3 and covers cells 2 and 3. A
                // zero-width block at 3 keeps lastX 3 and still counts in cell 3.
                int lastX = static_cast<int>(std::floor(r.right));
                int lastY = static_cast<int>(std::floor(r.bottom));
                if (std::fmod(r.right, 1.0f) == 0.0f && r.right > r.left)
                {
                    --lastX;
                }
                if (std::fmod(r.bottom, 1.0f) == 0.0f && r.bottom > r.top)
                {
                    --lastY;
                }
                const bool covers =
                    std::floor(r.left) <= x && x <= lastX && std::floor(r.top) <= y && y <= lastY;
                expectedCount += covers ? 1 : 0;
                // Fails both when a covering block is missing from the cell and when a
                // non-covering block is listed in it.
                if (covers != grid.CellContains(x, y, block))
                {
                    return false;
                }
            }
            // The count also catches cell entries for blocks outside the puzzle's block list, and
            // duplicate entries.
            if (grid.GetCellCount(x, y) != expectedCount)
            {
                return false;
            }
        }
    }
    return true;
}

bool AllOnSixtyFourths(const CPuzzle& puzzle)
{
    for (CBlock* block : puzzle.GetBlocks())
    {
        const CRectF& r = block->GetRect();
        if (!Boards::OnSixtyFourths(r.left) || !Boards::OnSixtyFourths(r.top) ||
            !Boards::OnSixtyFourths(r.right) || !Boards::OnSixtyFourths(r.bottom))
        {
            return false;
        }
    }
    return true;
}

bool AnySolidOverlap(const CPuzzle& puzzle)
{
    const std::vector<CBlock*>& blocks = puzzle.GetBlocks();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        for (size_t k = i + 1; k < blocks.size(); ++k)
        {
            // Each unordered pair is tested once. Only solid blocks with positive width and height
            // on both sides are compared.
            if (blocks[i]->IsSolid() && blocks[k]->IsSolid() && blocks[i]->GetWidth() > 0 &&
                blocks[i]->GetHeight() > 0 && blocks[k]->GetWidth() > 0 && blocks[k]->GetHeight() > 0 &&
                blocks[i]->GetRect().Intersects(blocks[k]->GetRect()))
            {
                return true;
            }
        }
    }
    return false;
}

// A seeded board: walls on the ring around a 7 by 6 board and a dozen plain blocks on free cells, some
// of them linked to a neighbour in a row or a column.
struct RandomBoard
{
    CPuzzle puzzle;
    std::vector<CBlock*> movers;
    // Each wall keeps its rectangle from placement time, so WallsInPlace can detect any later
    // shift.
    std::vector<std::pair<CBlock*, CRectF>> walls;

    explicit RandomBoard(uint32_t seed)
    {
        std::mt19937 random(seed);
        const int width = 7;
        const int height = 6;
        puzzle.ResizeBoard(width, height);
        // The top and bottom rows span -1 to width and include the corners. The side columns below
        // then cover only rows 0 to height - 1, so no corner is placed twice.
        for (int x = -1; x <= width; ++x)
        {
            AddWall(x, -1);
            AddWall(x, height);
        }
        for (int y = 0; y < height; ++y)
        {
            AddWall(-1, y);
            AddWall(width, y);
        }
        std::vector<std::vector<CBlock*>> cells(width, std::vector<CBlock*>(height, nullptr));
        // Occupied cells are redrawn until 12 blocks stand. The board has 42 cells, so the loop
        // ends.
        while (movers.size() < 12)
        {
            const int x = static_cast<int>(random() % width);
            const int y = static_cast<int>(random() % height);
            if (cells[x][y] != nullptr)
            {
                continue;
            }
            CBlock* block = Place<CBlock>(puzzle, static_cast<float>(x), static_cast<float>(y));
            cells[x][y] = block;
            movers.push_back(block);
            // Link to a free-standing neighbour west or north now and then, keeping pieces straight lines.
            if (random() % 3 == 0 && x > 0 && cells[x - 1][y] != nullptr && cells[x - 1][y]->CanMoveY() &&
                cells[x - 1][y]->GetNeighbour(DirectionNorth) == nullptr)
            {
                block->SetNeighbour(DirectionWest, cells[x - 1][y]);
            }
            else if (random() % 3 == 0 && y > 0 && cells[x][y - 1] != nullptr &&
                     cells[x][y - 1]->CanMoveX() && cells[x][y - 1]->GetNeighbour(DirectionWest) == nullptr)
            {
                block->SetNeighbour(DirectionNorth, cells[x][y - 1]);
            }
        }
        Boards::RebuildAllLinks(puzzle);
    }

    void AddWall(int x, int y)
    {
        CWallBlock* wall = Place<CWallBlock>(puzzle, static_cast<float>(x), static_cast<float>(y));
        walls.emplace_back(wall, wall->GetRect());
    }

    bool WallsInPlace() const
    {
        for (const auto& [wall, rect] : walls)
        {
            if (!(wall->GetRect() == rect))
            {
                return false;
            }
        }
        return true;
    }

    // One random move: sometimes a block is held first, limits from the whole scale.
    void RandomMove(std::mt19937& random, bool wholeCells)
    {
        // Eight entries picked by random() % 8. The repeated 1000 is drawn with twice the chance
        // of the others.
        static const int32_t limits[] = {0, 1, 2, 5, 10, 999, 1000, 1000};
        CBlock* block = movers[random() % movers.size()];
        // One move in four selects a random mover first. It need not be the block that moves.
        if (random() % 4 == 0)
        {
            puzzle.SelectBlock(movers[random() % movers.size()]->GetId());
        }
        const auto d = static_cast<BlockDirection>(random() % 4);
        // Fractional distances run from 0 to 199/61, about 3.26 cells. For example, 30 gives about
        // 0.49, which is not a multiple of 1/64. The checks after the move still require every
        // edge on 1/64 steps. Whole-cell distances are 1 to 3.
        const float distance =
            wholeCells ? static_cast<float>(1 + random() % 3) : static_cast<float>(random() % 200) / 61.0f;
        block->Move(d, distance, limits[random() % 8]);
        // Releases whatever the puzzle reports as selected, so no hold carries into the next move.
        puzzle.ReleaseBlock(puzzle.GetSelectedBlockId());
    }

    std::vector<CRectF> Positions() const
    {
        // Rectangles follow the puzzle's block order, so two runs compare element by element.
        std::vector<CRectF> rects;
        for (CBlock* block : puzzle.GetBlocks())
        {
            rects.push_back(block->GetRect());
        }
        return rects;
    }
};

std::vector<CRectF> PlayRandomMoves(uint32_t seed, int moves)
{
    RandomBoard board(seed);
    // The move generator is seeded apart from the board: seed 21 gives 148. Equal seeds therefore
    // give the same sequence of moves.
    std::mt19937 random(seed * 7 + 1);
    for (int i = 0; i < moves; ++i)
    {
        board.RandomMove(random, false);
    }
    return board.Positions();
}

} // namespace

TEST(RandomMoves, GridStaysConsistentAndEveryCoordinateStaysOnSixtyFourths)
{
    // With fractional moves, overlaps are only counted and reported, never asserted.
    int movesWithOverlap = 0;
    int moves = 0;
    // Six seeds of 800 moves each, 4800 moves in all.
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        RandomBoard board(seed);
        std::mt19937 random(seed);
        for (int i = 0; i < 800; ++i, ++moves)
        {
            board.RandomMove(random, false);
            ASSERT_TRUE(Boards::GridMatchesBlocks(board.puzzle)) << "seed " << seed << " move " << i;
            // The recount is independent of Boards::GridMatchesBlocks, so a fault shared by the
            // puzzle and that helper is still caught.
            ASSERT_TRUE(GridMatchesRecount(board.puzzle)) << "seed " << seed << " move " << i;
            ASSERT_TRUE(AllOnSixtyFourths(board.puzzle)) << "seed " << seed << " move " << i;
            ASSERT_TRUE(board.WallsInPlace()) << "seed " << seed << " move " << i;
            movesWithOverlap += AnySolidOverlap(board.puzzle) ? 1 : 0;
        }
    }
    // Overlaps stay possible between rows (a block already in a move keeps its first target), but rare.
    RecordProperty("MovesWithOverlap", movesWithOverlap);
    RecordProperty("Moves", moves);
    std::printf("random moves: %d of %d boards after a move hold an overlap\n", movesWithOverlap, moves);
}

TEST(RandomMoves, WholeCellMovesNeverLeaveSolidBlocksOverlapping)
{
    for (uint32_t seed = 11; seed <= 16; ++seed)
    {
        RandomBoard board(seed);
        std::mt19937 random(seed);
        for (int i = 0; i < 800; ++i)
        {
            board.RandomMove(random, true);
            ASSERT_TRUE(Boards::GridMatchesBlocks(board.puzzle)) << "seed " << seed << " move " << i;
            ASSERT_TRUE(GridMatchesRecount(board.puzzle)) << "seed " << seed << " move " << i;
            ASSERT_TRUE(board.WallsInPlace()) << "seed " << seed << " move " << i;
            // Whole-cell moves must leave no solid overlap after any move.
            ASSERT_FALSE(AnySolidOverlap(board.puzzle)) << "seed " << seed << " move " << i;
        }
    }
}

TEST(RandomMoves, TwoThreadsGiveTheSameResultsAsOneAfterTheOther)
{
    const std::vector<CRectF> expectedA = PlayRandomMoves(21, 3000);
    const std::vector<CRectF> expectedB = PlayRandomMoves(22, 3000);
    // Proves a single run repeats before threads are involved. A later mismatch then points at the
    // two concurrent puzzles affecting each other.
    ASSERT_EQ(PlayRandomMoves(21, 3000), expectedA); // repeatable at all
    std::vector<CRectF> resultA;
    std::vector<CRectF> resultB;
    // Each lambda writes only its own result vector. Both threads are joined before either vector
    // is read.
    std::thread first([&] { resultA = PlayRandomMoves(21, 3000); });
    std::thread second([&] { resultB = PlayRandomMoves(22, 3000); });
    first.join();
    second.join();
    EXPECT_EQ(resultA, expectedA);
    EXPECT_EQ(resultB, expectedB);
}

namespace
{

// A seeded board holding every kind: walls around a 7 by 6 board, then blocks of random kinds on free
// cells, some plain blocks paired with a flexible block between them (a meta-block) or linked in a row.
struct MixedBoard
{
    CPuzzle puzzle;
    // Only these blocks are dragged. Flex, bridge and obstacle blocks are never picked.
    std::vector<CBlock*> grabbable;
    // Every flex, alone or inside a triple, is tracked for FlexSizesInRange.
    std::vector<CFlexBlock*> flexes;

    explicit MixedBoard(uint32_t seed)
    {
        std::mt19937 random(seed);
        const int width = 7;
        const int height = 6;
        puzzle.ResizeBoard(width, height);
        for (int x = -1; x <= width; ++x)
        {
            Place<CWallBlock>(puzzle, static_cast<float>(x), -1);
            Place<CWallBlock>(puzzle, static_cast<float>(x), static_cast<float>(height));
        }
        for (int y = 0; y < height; ++y)
        {
            Place<CWallBlock>(puzzle, -1, static_cast<float>(y));
            Place<CWallBlock>(puzzle, static_cast<float>(width), static_cast<float>(y));
        }
        std::vector<std::vector<bool>> taken(width, std::vector<bool>(height, false));
        int placed = 0;
        // A triple adds 3 at once, so the loop can end with 16, 17 or 18 cells filled, well under
        // the 42 free cells.
        while (placed < 16)
        {
            const int x = static_cast<int>(random() % width);
            const int y = static_cast<int>(random() % height);
            if (taken[x][y])
            {
                continue;
            }
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            // Eleven kinds. Kind 0 becomes a plain, flex, plain triple only when the two cells to
            // the east lie on the board and are free. Otherwise it falls through to a single plain
            // block in the switch.
            const int kind = static_cast<int>(random() % 11);
            CBlock* block = nullptr;
            if (kind == 0 && x + 2 < width && !taken[x + 1][y] && !taken[x + 2][y])
            {
                // plain, flex, plain in a row, linked west to east
                CBlock* west = Place<CBlock>(puzzle, fx, fy);
                CFlexBlock* flex =
                    Place<CFlexBlock>(puzzle, fx + 1, fy, 1, 1, static_cast<int32_t>(random() % 2));
                CBlock* east = Place<CBlock>(puzzle, fx + 2, fy);
                west->SetNeighbour(DirectionEast, flex);
                flex->SetNeighbour(DirectionEast, east);
                // The first cell is marked before the continue, because the continue skips the
                // marking at the loop's end.
                taken[x + 1][y] = taken[x + 2][y] = true;
                grabbable.push_back(west);
                grabbable.push_back(east);
                flexes.push_back(flex);
                placed += 3;
                taken[x][y] = true;
                continue;
            }
            switch (kind)
            {
            case 0:
            case 1:
                block = Place<CBlock>(puzzle, fx, fy);
                break;
            case 2:
                block = Place<CPlayerBlock>(puzzle, fx, fy);
                break;
            case 3:
                flexes.push_back(Place<CFlexBlock>(puzzle, fx, fy, 1, 1, static_cast<int32_t>(random() % 2)));
                break;
            case 4:
            case 5:
                block = Place<CMagnetBlock>(puzzle, fx, fy, 1, 1, static_cast<int32_t>(random() % 2));
                break;
            case 6:
            case 7:
                block = Place<CLinkedBlock>(puzzle, fx, fy);
                break;
            case 8:
                block = Place<CColoredBlock>(puzzle, fx, fy, 1, 1, static_cast<int32_t>(random() % 7));
                break;
            case 9:
                // Bridges and obstacles are placed but not kept, so they are only reached through
                // the puzzle's block list.
                Place<CBridgeBlock>(puzzle, fx, fy);
                break;
            default:
                Place<CObstacleBlock>(puzzle, fx, fy);
                break;
            }
            if (block != nullptr)
            {
                grabbable.push_back(block);
            }
            taken[x][y] = true;
            ++placed;
        }
        puzzle.TakeStartSnapshot();
    }

    bool FlexSizesInRange() const
    {
        for (const CFlexBlock* flex : flexes)
        {
            // A flex placed at 1 by 1 must keep both sizes between 0 and 1 through any drag.
            if (flex->GetWidth() < 0.0f || flex->GetWidth() > 1.0f || flex->GetHeight() < 0.0f ||
                flex->GetHeight() > 1.0f)
            {
                return false;
            }
        }
        return true;
    }

    // Returns false when the board did not come to rest within the steps given.
    bool RandomDrag(std::mt19937& random)
    {
        CBlock* block = grabbable[random() % grabbable.size()];
        const CRectF& r = block->GetRect();
        // The offset is (random() % 400 - 200) / 67, from -200/67 to 199/67, about -2.99 to 2.97
        // cells. For example, 334 gives +2.0.
        const float x = r.left + static_cast<float>(static_cast<int>(random() % 400) - 200) / 67.0f;
        // Half the drags stay on the block's row and skip the extra draw, so the number of draws
        // per drag varies. The runs still repeat for a given seed.
        const float y = random() % 2 == 0
                            ? r.top
                            : r.top + static_cast<float>(static_cast<int>(random() % 400) - 200) / 67.0f;
        puzzle.SelectBlock(block->GetId());
        // Select, drag, a single zero-time update, then release. The board is then stepped until
        // it rests or 400 steps pass.
        puzzle.DragBlock(block->GetId(), x, y);
        puzzle.Update(0.0);
        puzzle.ReleaseBlock(block->GetId());
        return Boards::StepUntilRest(puzzle, 400);
    }
};

} // namespace

TEST(RandomMoves, EveryKindKeepsTheGridAndTheQuantaThroughPlay)
{
    int restless = 0;
    int drags = 0;
    for (uint32_t seed = 31; seed <= 36; ++seed)
    {
        MixedBoard board(seed);
        std::mt19937 random(seed);
        for (int i = 0; i < 150; ++i, ++drags)
        {
            // A board that does not rest in time is counted and reported, not failed. The grid
            // checks still run on it.
            restless += board.RandomDrag(random) ? 0 : 1;
            ASSERT_TRUE(Boards::GridMatchesBlocks(board.puzzle)) << "seed " << seed << " drag " << i;
            ASSERT_TRUE(GridMatchesRecount(board.puzzle)) << "seed " << seed << " drag " << i;
            ASSERT_TRUE(AllOnSixtyFourths(board.puzzle)) << "seed " << seed << " drag " << i;
            ASSERT_TRUE(board.FlexSizesInRange()) << "seed " << seed << " drag " << i;
        }
    }
    // Reports how often drags left the board moving, as a measure only, with no limit asserted.
    std::printf("mixed kinds: %d of %d drags left the board moving after 400 steps\n", restless, drags);
}
