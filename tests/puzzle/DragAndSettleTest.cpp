#include "Boards.h"
#include "GridCheck.h"

#include "puzzle/FlexBlock.h"
#include "puzzle/MagnetBlock.h"
#include "puzzle/PlayerBlock.h"
#include "puzzle/WallBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using BaseLib::CRectF;
using Boards::GridMatchesBlocks;
using Boards::Place;
using Boards::StepUntilRest;

namespace
{

// A board holding one line of cells that runs toward d, written as it reads toward d: one token a cell,
// "." empty, "A" the block the player drags, "n" a plain block, "P" a player block, "W" a weak spring,
// "F" a strong spring, "|" a wall; cells joined by "-" in one token are linked along the line ("A-W").
// The line lies in the middle one of three rows (or columns), so every direction gives the same board
// turned.
struct Line
{
    CPuzzle puzzle;
    BlockDirection d;
    float length = 0;
    CBlock* held = nullptr;
    // The blocks in the order they stand along the line, with their letters.
    std::vector<CBlock*> blocks;
    std::string letters;
    std::vector<CRectF> start;

    Line(const std::string& text, BlockDirection direction) : d(direction)
    {
        std::istringstream in(text);
        std::vector<std::string> tokens;
        for (std::string token; in >> token;)
        {
            tokens.push_back(token);
        }
        int cell = 0;
        for (const std::string& token : tokens)
        {
            cell += static_cast<int>(std::count(token.begin(), token.end(), '-')) + 1;
        }
        length = static_cast<float>(cell);
        puzzle.ResizeBoard(IsHorizontal(d) ? cell : 3, IsHorizontal(d) ? 3 : cell);
        cell = 0;
        for (const std::string& token : tokens)
        {
            CBlock* previous = nullptr;
            for (char c : token)
            {
                if (c == '-')
                {
                    continue;
                }
                CBlock* block = PlaceAt(c, static_cast<float>(cell++));
                if (block != nullptr && previous != nullptr)
                {
                    previous->SetNeighbour(d, block);
                }
                previous = block;
            }
        }
        puzzle.TakeStartSnapshot();
        for (const CBlock* block : blocks)
        {
            start.push_back(block->GetRect());
        }
    }

    // The board's rect of the line's span [a, b).
    CRectF Span(float a, float b) const
    {
        switch (d)
        {
        case DirectionEast:
            return CRectF(a, 1, b, 2);
        case DirectionWest:
            return CRectF(length - b, 1, length - a, 2);
        case DirectionSouth:
            return CRectF(1, a, 2, b);
        default:
            return CRectF(1, length - b, 2, length - a);
        }
    }

    CBlock* PlaceAt(char c, float u)
    {
        const CRectF r = Span(u, u + 1);
        CBlock* block = nullptr;
        switch (c)
        {
        case 'A':
        case 'n':
            block = Place<CBlock>(puzzle, r.left, r.top);
            break;
        case 'P':
            block = Place<CPlayerBlock>(puzzle, r.left, r.top);
            break;
        case 'W':
            block = Place<CFlexBlock>(puzzle, r.left, r.top, 1.0f, 1.0f, 1);
            break;
        case 'F':
            block = Place<CFlexBlock>(puzzle, r.left, r.top, 1.0f, 1.0f, 0);
            break;
        case '|':
            block = Place<CWallBlock>(puzzle, r.left, r.top);
            break;
        default:
            return nullptr;
        }
        if (c == 'A' && held == nullptr)
        {
            held = block;
        }
        if (c != '|')
        {
            blocks.push_back(block);
            letters += c;
        }
        return block;
    }

    // The span [a, b) along the line of a board rect.
    std::pair<float, float> Along(const CRectF& r) const
    {
        switch (d)
        {
        case DirectionEast:
            return {r.left, r.right};
        case DirectionWest:
            return {length - r.right, length - r.left};
        case DirectionSouth:
            return {r.top, r.bottom};
        default:
            return {length - r.bottom, length - r.top};
        }
    }

    // Grabs the held block, drags it `travel` cells along the line, `pace` cells a world step, as the
    // mouse would (every drag toward where the pointer stands, whatever stopped the block), and lets go.
    void Drag(float travel, float pace)
    {
        puzzle.SelectBlock(held->GetId());
        const float a = Along(held->GetRect()).first;
        for (float done = 0.0f; done < travel;)
        {
            done = std::min(travel, done + pace);
            const CRectF target = Span(a + done, a + done + 1);
            puzzle.DragBlock(held->GetId(), target.left, target.top);
            puzzle.Update(0.02);
        }
        puzzle.ReleaseBlock(held->GetId());
    }

    // The blocks' places written as "A 1-2, W 2-2, n 2-3": each block by its letter, in the order the
    // blocks stood along the line at the start, with its span along the line.
    std::string Places() const
    {
        std::ostringstream out;
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const auto [a, b] = Along(blocks[i]->GetRect());
            out << (i > 0 ? ", " : "") << letters[i] << ' ' << a << '-' << b;
        }
        return out.str();
    }

    bool AtStart() const
    {
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            if (!(blocks[i]->GetRect() == start[i]))
            {
                return false;
            }
        }
        return true;
    }
};

const char* Name(BlockDirection d)
{
    static const char* const names[] = {"north", "south", "west", "east"};
    return names[d];
}

} // namespace

// A drag at any pace, the let go, the glides and the settle of what the drag left between cells, undone
// and made again, on one line of blocks turned every way. The places are the push rule's worked by hand:
// a spring the held block pushes pushes on what can move; what the drag left between cells glides to
// the nearer whole cell, squeezing flat a weak spring that cannot move on, else goes back; a strong
// spring pushes back and is never squeezed once the block is let go; a block linked to a spring comes to
// rest whole.
TEST(DragAndSettle, EveryBlockRestsWhereThePushRuleAndTheSettlePutIt)
{
    struct Row
    {
        const char* line;
        float travel;
        const char* places;
        int32_t moves;
        // Where the push rule itself depends on the pace: the places and moves at 1/16 of a cell a step.
        const char* slowPlaces = nullptr;
        int32_t slowMoves = 0;
    } rows[] = {
        // Pushed through a weak spring: what stands beyond moves on.
        {"A W n . . .", 1.0f, "A 1-2, W 2-3, n 3-4", 1},
        {"A W n . . .", 2.0f, "A 2-3, W 3-4, n 4-5", 1},
        {"A W P . .", 1.0f, "A 1-2, W 2-3, P 3-4", 1},
        {"A W n n . .", 1.0f, "A 1-2, W 2-3, n 3-4, n 4-5", 1},
        {"A W W n . .", 1.0f, "A 1-2, W 2-3, W 3-4, n 4-5", 1},
        {"A n W n . .", 1.0f, "A 1-2, n 2-3, W 3-4, n 4-5", 1},
        // Let go between cells with room ahead: the glides alone bring everything to the nearer cell.
        {"A W n . .", 0.6f, "A 1-2, W 2-3, n 3-4", 1},
        {"A W n . .", 0.9f, "A 1-2, W 2-3, n 3-4", 1},
        {"A W n . .", 0.3f, "A 0-1, W 1-2, n 2-3", 0},
        // No room ahead: the weak spring is squeezed flat, or springs back when the block goes back.
        {"A W n |", 0.6f, "A 1-2, W 2-2, n 2-3", 1},
        {"A W n |", 0.9f, "A 1-2, W 2-2, n 2-3", 1},
        {"A W n |", 1.0f, "A 1-2, W 2-2, n 2-3", 1},
        {"A W n |", 0.3f, "A 0-1, W 1-2, n 2-3", 0},
        // A strong spring pushes the block back; a weak one beyond it is squeezed when it gives way.
        {"A F |", 0.9f, "A 0-1, F 1-2", 0},
        // A strong spring squeezed by a fast drag pushes everything back; in a slow one it springs back
        // a step at a time against the held block, squeezing the weak spring in its place, which then
        // lies flat.
        {"A W F |", 0.6f, "A 0-1, W 1-2, F 2-3", 0, "A 1-2, W 2-2, F 2-3", 1},
        {"A F W |", 0.6f, "A 1-2, F 2-3, W 3-3", 1},
        {"A F W |", 0.9f, "A 1-2, F 2-3, W 3-3", 1},
        {"A F W n .", 0.6f, "A 1-2, F 2-3, W 3-4, n 4-5", 1},
        // A block linked to a weak spring squeezed against a wall: the spring pushes it back to a cell.
        {"A-W . . |", 2.5f, "A 2-3, W 3-4", 1},
        {"A-W . . |", 2.9f, "A 2-3, W 3-4", 1},
    };
    for (const Row& row : rows)
    {
        for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
        {
            for (float pace : {1.0f / 16.0f, 0.5f})
            {
                Line line(row.line, d);
                const std::string where = std::string("\"") + row.line + "\" dragged " +
                                          std::to_string(row.travel) + " " + Name(d) + " at " +
                                          std::to_string(pace) + " a step";
                const bool slow = pace < 0.5f && row.slowPlaces != nullptr;
                const std::string places = slow ? row.slowPlaces : row.places;
                const int32_t moves = slow ? row.slowMoves : row.moves;
                line.Drag(row.travel, pace);
                ASSERT_TRUE(StepUntilRest(line.puzzle, 300)) << where << ": never comes to rest";
                EXPECT_EQ(line.Places(), places) << where;
                EXPECT_EQ(line.puzzle.GetMoveCount(), moves) << where;
                EXPECT_TRUE(GridMatchesBlocks(line.puzzle)) << where;
                EXPECT_EQ(line.puzzle.CanUndo(), moves == 1) << where;
                if (moves != 1)
                {
                    EXPECT_TRUE(line.AtStart()) << where;
                    continue;
                }
                line.puzzle.Undo();
                EXPECT_TRUE(StepUntilRest(line.puzzle, 300)) << where << ", undone";
                EXPECT_TRUE(line.AtStart()) << where << ", undone: " << line.Places();
                EXPECT_EQ(line.puzzle.GetMoveCount(), 0) << where << ", undone";
                EXPECT_TRUE(GridMatchesBlocks(line.puzzle)) << where << ", undone";
                line.puzzle.Redo();
                EXPECT_TRUE(StepUntilRest(line.puzzle, 300)) << where << ", redone";
                EXPECT_EQ(line.Places(), places) << where << ", redone";
                EXPECT_EQ(line.puzzle.GetMoveCount(), 1) << where << ", redone";
                EXPECT_TRUE(GridMatchesBlocks(line.puzzle)) << where << ", redone";
            }
        }
    }
}

// A pulling magnet let go between cells keeps to its partner, which holds it against the settle: the
// pair rests between cells, and the move counts.
TEST(DragAndSettle, APullingMagnetLetGoBetweenCellsRestsThereWithItsPartner)
{
    CPuzzle puzzle;
    puzzle.ResizeBoard(3, 6);
    CMagnetBlock* upper = Place<CMagnetBlock>(puzzle, 1, 0, 1, 1, CMagnetBlock::ModePulling);
    CMagnetBlock* lower = Place<CMagnetBlock>(puzzle, 1, 1, 1, 1, CMagnetBlock::ModePulling);
    Place<CWallBlock>(puzzle, 1, 5);
    puzzle.TakeStartSnapshot();
    puzzle.SelectBlock(upper->GetId());
    for (float y = 0.0625f; y <= 2.5f; y += 0.0625f)
    {
        puzzle.DragBlock(upper->GetId(), 1, y);
        puzzle.Update(0.02);
    }
    puzzle.ReleaseBlock(upper->GetId());
    ASSERT_TRUE(StepUntilRest(puzzle, 300));
    EXPECT_EQ(upper->GetRect(), CRectF(1, 2.5f, 2, 3.5f));
    EXPECT_EQ(lower->GetRect(), CRectF(1, 3.5f, 2, 4.5f));
    EXPECT_EQ(puzzle.GetMoveCount(), 1);
    EXPECT_TRUE(GridMatchesBlocks(puzzle));
}
