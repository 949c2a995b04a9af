// Plays random drags at a person's pace on puzzle boards and prints where every block rests after each
// one, so that two builds of the puzzle rules can be compared line by line (scripts/drag-differential).
//
//   quarrow-dragtrace [--sequences N] [--length K] [--generated N] [PUZZLE_FILE...]
//
// Each puzzle file, and N generated boards holding every kind of block, play N sequences of K actions,
// each on the board fresh from its file or its seed, once at 1/16 of a cell a world step and once at 1/2:
// a drag of a random grabbable block toward a random side for 1/16 to 2 1/2 cells (so it is let go between
// cells as often as on one), the let go and the steps until the board rests; or an undo or a redo. The
// choices follow from the seeds alone, never from the board, so two builds play the same actions. One
// line an action:
//
//   <board>@<pace>#<sequence>.<action> <what was done> => <end> moves <count> |
//   <block>:<left>,<top>,<right>,<bottom> ...
//
// <end> is "rest" for a board that came to rest, "reverted" where it came to rest only after more world
// steps in motion than the puzzle allows with nothing held (the stuck rule put the blocks back), and
// "moving" for one still in motion after 600 steps. Blocks are numbered in the board's order; walls and
// exits, which never move, are left out. A line "<board> blocks <block>:<type name>..." first names each
// board's blocks, with "-<block>" and "|<block>" for a link to the east and to the south.

#include "puzzle/Block.h"
#include "puzzle/BridgeBlock.h"
#include "puzzle/ColoredBlock.h"
#include "puzzle/FlexBlock.h"
#include "puzzle/LinkedBlock.h"
#include "puzzle/MagnetBlock.h"
#include "puzzle/ObstacleBlock.h"
#include "puzzle/PlayerBlock.h"
#include "puzzle/Puzzle.h"
#include "puzzle/WallBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int MaxStepsToRest = 600;

// How a board ended after an action (the line's <end>).
const char* StepUntilRest(CPuzzle& puzzle)
{
    for (int step = 1; step <= MaxStepsToRest; ++step)
    {
        puzzle.Update(0.02);
        if (!puzzle.IsMoving())
        {
            // The stuck rule puts the blocks back at the step in motion past its count.
            return step - 1 > CPuzzle::MaxStuckSteps ? "reverted" : "rest";
        }
    }
    return "moving";
}

std::string Places(const CPuzzle& puzzle)
{
    std::string text;
    char item[160];
    const std::vector<CBlock*>& blocks = puzzle.GetBlocks();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (!blocks[i]->IsMovable())
        {
            continue;
        }
        const BaseLib::CRectF& r = blocks[i]->GetRect();
        std::snprintf(item, sizeof item, " %zu:%g,%g,%g,%g", i, r.left, r.top, r.right, r.bottom);
        text += item;
    }
    return text;
}

// A random board of w x h cells inside a ring of walls with an opening or two: every kind of block that
// moves (plain and player blocks, weak and strong springs, magnets of both modes, linked blocks, bridges,
// coloured blocks), obstacles and walls, and pieces of two blocks linked along a row or a column.
void Generate(CPuzzle& puzzle, uint32_t seed)
{
    std::mt19937 random(seed);
    const int w = 4 + static_cast<int>(random() % 4);
    const int h = 3 + static_cast<int>(random() % 4);
    puzzle.ResizeBoard(w + 2, h + 2);
    std::vector<CBlock*> cells(static_cast<size_t>((w + 2) * (h + 2)), nullptr);
    auto place = [&](CBlock* block, int x, int y) {
        block->MoveTo(BaseLib::CRectF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + 1),
                                      static_cast<float>(y + 1)));
        puzzle.AddBlock(block);
        cells[static_cast<size_t>(y * (w + 2) + x)] = block;
        return block;
    };
    // Openings in the ring, away from the corners, through which blocks leave the board.
    const int openings = static_cast<int>(random() % 3);
    std::vector<std::pair<int, int>> open;
    for (int i = 0; i < openings; ++i)
    {
        const bool vertical = random() % 2 == 0;
        const bool far = random() % 2 == 0;
        const int along = 1 + static_cast<int>(random() % static_cast<uint32_t>(vertical ? h : w));
        open.emplace_back(vertical ? (far ? w + 1 : 0) : along, vertical ? along : (far ? h + 1 : 0));
    }
    for (int y = 0; y < h + 2; ++y)
    {
        for (int x = 0; x < w + 2; ++x)
        {
            if (x == 0 || y == 0 || x == w + 1 || y == h + 1)
            {
                bool isOpen = false;
                for (const auto& [ox, oy] : open)
                {
                    isOpen = isOpen || (ox == x && oy == y);
                }
                if (!isOpen)
                {
                    place(new CWallBlock(&puzzle), x, y);
                }
                continue;
            }
            switch (random() % 20)
            {
            case 0:
            case 1:
            case 2:
                place(new CBlock(&puzzle), x, y);
                break;
            case 3:
            case 4:
                place(new CPlayerBlock(&puzzle), x, y);
                break;
            case 5:
            case 6:
                place(new CFlexBlock(&puzzle, 1), x, y);
                break;
            case 7:
                place(new CFlexBlock(&puzzle, 0), x, y);
                break;
            case 8:
                place(new CMagnetBlock(&puzzle, CMagnetBlock::ModePulling), x, y);
                break;
            case 9:
                place(new CMagnetBlock(&puzzle, CMagnetBlock::ModePushing), x, y);
                break;
            case 10:
                place(new CLinkedBlock(&puzzle), x, y);
                break;
            case 11:
                place(new CBridgeBlock(&puzzle), x, y);
                break;
            case 12:
                place(new CColoredBlock(&puzzle, static_cast<int32_t>(random() % 7)), x, y);
                break;
            case 13:
                place(new CObstacleBlock(&puzzle), x, y);
                break;
            case 14:
                if (random() % 3 == 0)
                {
                    place(new CWallBlock(&puzzle), x, y);
                }
                break;
            default:
                break;
            }
        }
    }
    // Some blocks linked to a block on their east or south into a piece of two.
    for (int y = 1; y <= h; ++y)
    {
        for (int x = 1; x <= w; ++x)
        {
            CBlock* block = cells[static_cast<size_t>(y * (w + 2) + x)];
            if (block == nullptr || !block->IsMovable() || random() % 4 != 0)
            {
                continue;
            }
            const bool east = random() % 2 == 0;
            CBlock* other = cells[static_cast<size_t>((y + (east ? 0 : 1)) * (w + 2) + x + (east ? 1 : 0))];
            if (other != nullptr && other->IsMovable() && block->GetNeighbour(DirectionWest) == nullptr &&
                block->GetNeighbour(DirectionNorth) == nullptr &&
                other->GetNeighbour(DirectionEast) == nullptr &&
                other->GetNeighbour(DirectionSouth) == nullptr)
            {
                block->SetNeighbour(east ? DirectionEast : DirectionSouth, other);
            }
        }
    }
    puzzle.TakeStartSnapshot();
}

// Plays the board that `make` builds: each sequence on a board of its own, fresh from the start, so that
// nothing a sequence leaves in the puzzle (its histories, a board still moving) reaches the next one.
void Play(const std::function<std::unique_ptr<CPuzzle>()>& make, const std::string& name, uint32_t seed,
          int sequences, int length)
{
    // The grabbable blocks by their places in the board's list, the same on every board it builds.
    std::vector<size_t> grabbable;
    const std::unique_ptr<CPuzzle> first = make();
    const std::vector<CBlock*>& blocks = first->GetBlocks();
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (blocks[i]->IsGrabbable() && blocks[i]->IsMovable())
        {
            grabbable.push_back(i);
        }
    }
    if (grabbable.empty())
    {
        return;
    }
    // The board's blocks by their kinds, and the links between them.
    std::string kinds;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (blocks[i]->IsMovable())
        {
            kinds += " " + std::to_string(i) + ":" + blocks[i]->GetTypeName();
            for (BlockDirection d : {DirectionSouth, DirectionEast})
            {
                for (size_t j = 0; j < blocks.size(); ++j)
                {
                    if (blocks[i]->GetNeighbour(d) == blocks[j])
                    {
                        kinds += (d == DirectionSouth ? "|" : "-") + std::to_string(j);
                    }
                }
            }
        }
    }
    std::printf("%s blocks%s\n", name.c_str(), kinds.c_str());
    static const char* const sides[] = {"north", "south", "west", "east"};
    for (const int sixteenthsAStep : {1, 8})
    {
        const float pace = static_cast<float>(sixteenthsAStep) / 16.0f;
        for (int sequence = 0; sequence < sequences; ++sequence)
        {
            const std::unique_ptr<CPuzzle> board = make();
            CPuzzle& puzzle = *board;
            StepUntilRest(puzzle);
            std::mt19937 random(seed * 7919u + static_cast<uint32_t>(sequence));
            for (int action = 0; action < length; ++action)
            {
                const uint32_t kind = random() % 10;
                const size_t which = random() % grabbable.size();
                const BlockDirection d = static_cast<BlockDirection>(random() % 4);
                const int sixteenths = 1 + static_cast<int>(random() % 40);
                char what[96];
                if (kind == 0)
                {
                    puzzle.Undo();
                    std::snprintf(what, sizeof what, "undo");
                }
                else if (kind == 1)
                {
                    puzzle.Redo();
                    std::snprintf(what, sizeof what, "redo");
                }
                else
                {
                    const size_t index = grabbable[which];
                    CBlock* block = puzzle.GetBlocks()[index];
                    std::snprintf(what, sizeof what, "drag %zu %s %d/16", index, sides[d], sixteenths);
                    puzzle.SelectBlock(block->GetId());
                    const BaseLib::CRectF from = block->GetRect();
                    const float dx = d == DirectionEast ? 1.0f : d == DirectionWest ? -1.0f : 0.0f;
                    const float dy = d == DirectionSouth ? 1.0f : d == DirectionNorth ? -1.0f : 0.0f;
                    const float travel = static_cast<float>(sixteenths) / 16.0f;
                    for (float done = 0.0f; done < travel;)
                    {
                        done = std::min(travel, done + pace);
                        puzzle.DragBlock(block->GetId(), from.left + dx * done, from.top + dy * done);
                        puzzle.Update(0.02);
                    }
                    puzzle.ReleaseBlock(block->GetId());
                }
                const char* end = StepUntilRest(puzzle);
                std::printf("%s@%d/16#%d.%d %s => %s moves %d |%s\n", name.c_str(), sixteenthsAStep, sequence,
                            action, what, end, puzzle.GetMoveCount(), Places(puzzle).c_str());
            }
        }
    }
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: quarrow-dragtrace [--sequences N] [--length K] [--generated N] [PUZZLE_FILE...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int sequences = 20;
    int length = 8;
    int generated = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--sequences") == 0 && hasValue)
        {
            sequences = std::atoi(argv[++i]);
        }
        else if (std::strcmp(argv[i], "--length") == 0 && hasValue)
        {
            length = std::atoi(argv[++i]);
        }
        else if (std::strcmp(argv[i], "--generated") == 0 && hasValue)
        {
            generated = std::atoi(argv[++i]);
        }
        else if (argv[i][0] == '-')
        {
            return Usage();
        }
        else
        {
            files.emplace_back(argv[i]);
        }
    }
    if (sequences < 1 || length < 1 || generated < 0)
    {
        return Usage();
    }
    uint32_t seed = 1;
    for (const std::string& file : files)
    {
        const bool xml = file.size() >= 4 && file.compare(file.size() - 4, 4, ".xml") == 0;
        const auto load = [&file, xml]() {
            auto puzzle = std::make_unique<CPuzzle>();
            if (!(xml ? puzzle->LoadXml(file) : puzzle->LoadBinary(file)))
            {
                return std::unique_ptr<CPuzzle>();
            }
            return puzzle;
        };
        if (!load())
        {
            std::fprintf(stderr, "quarrow-dragtrace: cannot load \"%s\"\n", file.c_str());
            return 1;
        }
        Play(load, file, seed, sequences, length);
        ++seed;
    }
    for (int i = 0; i < generated; ++i)
    {
        const uint32_t boardSeed = 1000u + static_cast<uint32_t>(i);
        const auto generate = [boardSeed]() {
            auto puzzle = std::make_unique<CPuzzle>();
            Generate(*puzzle, boardSeed);
            return puzzle;
        };
        Play(generate, "generated-" + std::to_string(i), boardSeed, sequences, length);
    }
    return 0;
}
