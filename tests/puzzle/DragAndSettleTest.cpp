#include "Boards.h"
#include "GridCheck.h"

#include "puzzle/FlexBlock.h"
#include "puzzle/LinkedBlock.h"
#include "puzzle/MagnetBlock.h"
#include "puzzle/PlayerBlock.h"
#include "puzzle/WallBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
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

// A board of rows of cells that run toward d, each written as it reads toward d: one token a cell, "."
// empty, "A" the block the player drags, "n" a plain block, "P" a player block, "W" a weak spring, "F" a
// strong spring, "m" and "M" a pulling and a pushing magnet, "l" a linked block, "|" a wall; a token's
// "+0.75" places its block that much further along the row; cells joined by "-" in one token are linked along
// the row ("A-W"). A board of one line holds it in the middle one of three rows, so every direction gives the
// same board turned (the other rows run beside it, the first on the west of a line running south).
struct Line
{
    CPuzzle puzzle;
    BlockDirection d;
    float length = 0;
    float rows = 0;
    CBlock* held = nullptr;
    // The blocks row by row, each row in the order its blocks stand along it, with their letters.
    std::vector<CBlock*> blocks;
    std::string letters;
    std::vector<CRectF> start;

    Line(const std::string& text, BlockDirection direction)
        : Line(std::vector<std::string>{"", text, ""}, direction)
    {}

    Line(const std::vector<std::string>& texts, BlockDirection direction)
        : d(direction), rows(static_cast<float>(texts.size()))
    {
        std::vector<std::vector<std::string>> tokens;
        for (const std::string& text : texts)
        {
            std::istringstream in(text);
            tokens.emplace_back();
            int cells = 0;
            for (std::string token; in >> token;)
            {
                cells += static_cast<int>(std::count(token.begin(), token.end(), '-')) + 1;
                tokens.back().push_back(token);
            }
            length = std::max(length, static_cast<float>(cells));
        }
        const int along = static_cast<int>(length);
        const int across = static_cast<int>(rows);
        puzzle.ResizeBoard(IsHorizontal(d) ? along : across, IsHorizontal(d) ? across : along);
        for (size_t row = 0; row < tokens.size(); ++row)
        {
            int cell = 0;
            for (const std::string& token : tokens[row])
            {
                const size_t plus = token.find('+');
                const float offset = plus == std::string::npos ? 0.0f : std::stof(token.substr(plus + 1));
                CBlock* previous = nullptr;
                for (char c : token.substr(0, plus))
                {
                    if (c == '-')
                    {
                        continue;
                    }
                    CBlock* block = PlaceAt(c, static_cast<float>(cell++) + offset, static_cast<float>(row));
                    if (block != nullptr && previous != nullptr)
                    {
                        previous->SetNeighbour(d, block);
                    }
                    previous = block;
                }
            }
        }
        puzzle.TakeStartSnapshot();
        for (const CBlock* block : blocks)
        {
            start.push_back(block->GetRect());
        }
    }

    // The board's rect of the span [a, b) along row v.
    CRectF Span(float a, float b, float v = 1.0f) const
    {
        switch (d)
        {
        case DirectionEast:
            return CRectF(a, v, b, v + 1);
        case DirectionWest:
            return CRectF(length - b, v, length - a, v + 1);
        case DirectionSouth:
            return CRectF(v, a, v + 1, b);
        default:
            return CRectF(v, length - b, v + 1, length - a);
        }
    }

    CBlock* PlaceAt(char c, float u, float v)
    {
        const CRectF r = Span(u, u + 1, v);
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
        case 'm':
            block = Place<CMagnetBlock>(puzzle, r.left, r.top, 1.0f, 1.0f, CMagnetBlock::ModePulling);
            break;
        case 'M':
            block = Place<CMagnetBlock>(puzzle, r.left, r.top, 1.0f, 1.0f, CMagnetBlock::ModePushing);
            break;
        case 'l':
            block = Place<CLinkedBlock>(puzzle, r.left, r.top);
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

    // The span [a, b) along the rows of a board rect, and the row it starts in.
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
    float Across(const CRectF& r) const { return IsHorizontal(d) ? r.top : r.left; }

    // Grabs the block, drags it along its row by each travel in turn (back where one is negative), `pace`
    // cells a world step, as the mouse would (every drag toward where the pointer stands, whatever stopped
    // the block), and lets go.
    void Drag(CBlock* block, const std::vector<float>& travels, float pace)
    {
        puzzle.SelectBlock(block->GetId());
        const float a = Along(block->GetRect()).first;
        const float v = Across(block->GetRect());
        float pointer = 0.0f;
        for (const float travel : travels)
        {
            const float to = pointer + travel;
            while (pointer != to)
            {
                pointer = travel > 0.0f ? std::min(to, pointer + pace) : std::max(to, pointer - pace);
                const CRectF target = Span(a + pointer, a + pointer + 1, v);
                puzzle.DragBlock(block->GetId(), target.left, target.top);
                puzzle.Update(0.02);
            }
        }
        puzzle.ReleaseBlock(block->GetId());
    }
    void Drag(float travel, float pace) { Drag(held, {travel}, pace); }

    // The blocks' places written as "A 1-2, W 2-2, n 2-3": each block by its letter, in the order the
    // blocks stood at the start, with its span along its row.
    std::string Places() const
    {
        std::ostringstream out;
        out << std::setprecision(9);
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

// Let goes where the settle meets what holds its place or moves on its own: a pulling pair of magnets, a
// pair that a block is let go against, weak springs squeezed flat, a piece holding a spring, a linked
// group with a spring between its blocks. Each board is played by its grabs in turn, each let go and
// left to come to rest; then the last move is undone and made again. The places are the push rule's, the
// magnets' pull and the settle's worked by hand: a magnet its partner pulls rests where the pull leaves
// it; a block goes to the nearer whole cell where that way moves no block off a whole cell and no magnet
// its partner pulls, else to the other; a weak spring ahead of it is squeezed flat.
TEST(DragAndSettle, EveryLetGoComesToRestAtOnceWithItsMoveKept)
{
    struct Grab
    {
        size_t block;
        std::vector<float> travels;
    };
    struct Row
    {
        std::vector<std::string> board;
        std::vector<Grab> grabs;
        const char* places;
        int32_t moves;
        // Where a magnet follows the held block step by step: the places at 1/16 of a cell a step.
        const char* slowPlaces = nullptr;
        // A magnet free on both axes follows its partner along y alone: those boards run north or south.
        std::vector<BlockDirection> directions = {DirectionNorth, DirectionSouth, DirectionWest,
                                                  DirectionEast};
    };
    const std::vector<BlockDirection> upAndDown = {DirectionNorth, DirectionSouth};
    const Row rows[] = {
        // A pulling pair, one dragged 1.55 cells across the row and back 0.7: it rests where the pull
        // leaves it, between cells.
        {{"m . .", ". . .", "m . ."},
         {{0, {1.55f, -0.7f}}},
         "m 0.859375-1.859375, m 0.375-1.375",
         1,
         "m 0.859375-1.859375, m 0.546875-1.546875",
         upAndDown},
        // A block let go against a pair resting between cells goes back to the whole cell behind it.
        {{"n . m+0.75 m+0.75 . . ."},
         {{0, {1.5f}}},
         "n 1-2, m 2.75-3.75, m 3.75-4.75",
         1,
         nullptr,
         upAndDown},
        {{"n . m+0.75 m+0.75 . . ."},
         {{0, {1.75f}}},
         "n 1-2, m 2.75-3.75, m 3.75-4.75",
         1,
         nullptr,
         upAndDown},
        {{"n . m+0.75 m+0.75 . . ."},
         {{0, {1.875f}}},
         "n 1-2, m 2.875-3.875, m 3.875-4.875",
         1,
         nullptr,
         upAndDown},
        {{"n . m+0.625 m+0.625 . . ."},
         {{0, {1.75f}}},
         "n 1-2, m 2.75-3.75, m 3.75-4.75",
         1,
         nullptr,
         upAndDown},
        // Two weak springs squeezed flat against A, then A dragged back over them: the spring in front of A
        // is squeezed flat again, and no spring standing whole on its cell.
        {{"| A W W n . |"}, {{3, {-2.79f}}, {0, {1.25f}}}, "A 2-3, W 1-2, W 2-2, n 3-4", 2},
        {{"| A W W n . |"}, {{3, {-2.79f}}, {0, {1.1f}}}, "A 2-3, W 1-2, W 2-2, n 3-4", 2},
        {{"| . . n W A n . |"}, {{0, {2.0f}}, {3, {-0.85f}}}, "n 4-5, W 6-6, A 5-6, n 6-7", 2},
        // A player piece holding a spring: it settles with its spring stretched back to a cell.
        {{"| . A-W W-P W |"}, {{0, {2.7f}}, {3, {-0.54f, 0.37f}}}, "A 3-4, W 4-5, W 5-6, P 6-7, W 7-7", 2},
        // A pushing magnet held back by the block let go: the way that would free it is refused (pushed on,
        // a magnet stops only where something stops it, and off the board nothing does), and the block goes
        // back over it.
        {{"| | | | |", "| W A . |", "| . M . |", "| . . . |", "| . M . |", "| | | | |"},
         {{1, {-0.7f}}},
         "W 1-2, A 2-3, M 2-3, M 2-3",
         0,
         nullptr,
         {DirectionWest, DirectionEast}},
        // A linked group with a strong spring between its blocks.
        {{"| . l F l . . |"}, {{0, {1.1f}}}, "l 3-4, F 4-5, l 5-6", 1},
        {{"| . l F l . . |"}, {{0, {1.6f}}}, "l 4-5, F 5-6, l 6-7", 1},
    };
    for (const Row& row : rows)
    {
        for (const BlockDirection d : row.directions)
        {
            for (const float pace : {1.0f / 16.0f, 0.5f})
            {
                Line line(row.board, d);
                std::string where = "\"" + row.board[0] + "\"";
                for (size_t i = 1; i < row.board.size(); ++i)
                {
                    where += " / \"" + row.board[i] + "\"";
                }
                where += std::string(" turned ") + Name(d) + " at " + std::to_string(pace) + " a step";
                std::string before;
                int32_t movesBefore = 0;
                for (const Grab& grab : row.grabs)
                {
                    before = line.Places();
                    movesBefore = line.puzzle.GetMoveCount();
                    line.Drag(line.blocks[grab.block], grab.travels, pace);
                    // Well within the stuck rule's count: nothing is put back.
                    ASSERT_TRUE(StepUntilRest(line.puzzle, 60)) << where << ": never comes to rest";
                }
                const std::string places =
                    pace < 0.5f && row.slowPlaces != nullptr ? row.slowPlaces : row.places;
                EXPECT_EQ(line.Places(), places) << where;
                EXPECT_EQ(line.puzzle.GetMoveCount(), row.moves) << where;
                EXPECT_TRUE(GridMatchesBlocks(line.puzzle)) << where;
                if (row.moves == movesBefore)
                {
                    // Everything went back where the grab found it.
                    EXPECT_EQ(line.Places(), before) << where;
                    continue;
                }
                ASSERT_EQ(row.moves, movesBefore + 1) << where << ": the last grab is a move of its own";
                line.puzzle.Undo();
                EXPECT_TRUE(StepUntilRest(line.puzzle, 60)) << where << ", undone";
                EXPECT_EQ(line.Places(), before) << where << ", undone";
                EXPECT_EQ(line.puzzle.GetMoveCount(), movesBefore) << where << ", undone";
                line.puzzle.Redo();
                EXPECT_TRUE(StepUntilRest(line.puzzle, 60)) << where << ", redone";
                EXPECT_EQ(line.Places(), places) << where << ", redone";
                EXPECT_EQ(line.puzzle.GetMoveCount(), row.moves) << where << ", redone";
                EXPECT_TRUE(GridMatchesBlocks(line.puzzle)) << where << ", redone";
            }
        }
    }
}

// A linked group dragged until its strong spring lies flat between two of its blocks, or far enough that
// the glide takes one of them off its cell: the settle never carries a block of the group over the spring.
// Where the spring and the group come to rest is the glide's and the spring's; the spring stays between.
TEST(DragAndSettle, ASettleNeverCarriesALinkedGroupOverItsSpring)
{
    for (const BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
    {
        for (const float pace : {1.0f / 16.0f, 0.5f})
        {
            for (const auto& [grabbed, travel] : {std::pair{size_t{2}, -2.0f}, std::pair{size_t{0}, 2.25f}})
            {
                Line line("| . l F l . . |", d);
                const std::string where = std::string(Name(d)) + " at " + std::to_string(pace) + " a step, " +
                                          std::to_string(travel) + " cells";
                line.Drag(line.blocks[grabbed], {travel}, pace);
                ASSERT_TRUE(StepUntilRest(line.puzzle, 60)) << where;
                const float first = line.Along(line.blocks[0]->GetRect()).first;
                const auto [springFrom, springTo] = line.Along(line.blocks[1]->GetRect());
                const float last = line.Along(line.blocks[2]->GetRect()).first;
                EXPECT_LT(first, springFrom) << where << ": " << line.Places();
                EXPECT_LT(springTo, last + 1.0f) << where << ": " << line.Places();
                EXPECT_EQ(line.puzzle.GetMoveCount(), 1) << where;
                EXPECT_TRUE(GridMatchesBlocks(line.puzzle)) << where;
            }
        }
    }
}
