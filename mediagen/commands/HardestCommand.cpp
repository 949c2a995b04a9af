#include "mediagen/commands/HardestCommand.h"

#include "mediagen/common/GameFacts.h"
#include "mediagen/common/MediaFile.h"
#include "mediagen/content/GameLevels.h"
#include "mediagen/content/GameMoveSearch.h"
#include "mediagen/content/LevelSource.h"

#include "puzzle/BlockFactory.h"
#include "puzzle/EditablePuzzle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <set>

namespace MediaGen
{

namespace fs = std::filesystem;

namespace
{

// The boards a layout's map may hold; a layout with more is passed over (its starts would take the level
// step too long anyway).
constexpr int64_t kMaxMappedBoards = 150000;
// The farthest boards proved per layout before it is given up.
constexpr int kProofsPerLayout = 8;
// Random places tried per piece.
constexpr int kPlacesPerPiece = 40;

// A piece to lay: its parts' types, in order from its north-west end; one type and no length draws two
// or three cells of it.
struct PieceSpec
{
    std::vector<std::string> parts;
    bool drawLength = false;
};

bool ParseInt(const std::string& text, int32_t& value)
{
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

// "<type>" (two or three cells), "<type>:<cells>" (1 to 3 cells) or "<type>+<type>[+<type>]" (a cell
// each). The player's bar is laid by the command itself.
bool ParsePiece(const std::string& text, PieceSpec& piece)
{
    piece = PieceSpec{};
    const size_t colon = text.find(':');
    int32_t cells = 0;
    if (colon != std::string::npos)
    {
        if (!ParseInt(text.substr(colon + 1), cells) || cells < 1 || cells > 3)
        {
            return false;
        }
        piece.parts.assign(static_cast<size_t>(cells), text.substr(0, colon));
    }
    else
    {
        for (size_t begin = 0;;)
        {
            const size_t plus = text.find('+', begin);
            piece.parts.push_back(text.substr(begin, plus - begin));
            if (plus == std::string::npos)
            {
                break;
            }
            begin = plus + 1;
        }
        piece.drawLength = piece.parts.size() == 1;
    }
    return piece.parts.size() <= 3 &&
           std::all_of(piece.parts.begin(), piece.parts.end(), [](const std::string& type) {
               return IsBlockType(type) && type != "wall" && type != "levelsolvedtrigger" && type != "player";
           });
}

// Random numbers that are the same on every machine: the engine's own output, taken modulo.
class Draws
{
public:
    explicit Draws(uint32_t seed) : m_engine(seed) {}
    int Below(int count) { return static_cast<int>(m_engine() % static_cast<uint32_t>(count)); }

private:
    std::mt19937 m_engine;
};

// Lays one straight piece, its parts from the north-west end, at a random free place; answers its first
// cell, or {-1, -1}.
std::pair<int, int> Lay(LevelSource& source, const std::vector<std::string>& parts, bool vertical, int group,
                        Draws& draws)
{
    const auto cells = static_cast<int>(parts.size());
    const int spanX = vertical ? source.width : source.width - cells + 1;
    const int spanY = vertical ? source.height - cells + 1 : source.height;
    if (spanX < 1 || spanY < 1)
    {
        return {-1, -1};
    }
    for (int attempt = 0; attempt < kPlacesPerPiece; ++attempt)
    {
        const int x = draws.Below(spanX);
        const int y = draws.Below(spanY);
        bool free = true;
        for (int i = 0; i < cells && free; ++i)
        {
            free = source.At(vertical ? x : x + i, vertical ? y + i : y).character == '.';
        }
        if (!free)
        {
            continue;
        }
        for (int i = 0; i < cells; ++i)
        {
            LevelCell& cell = source.cells[static_cast<size_t>((vertical ? y + i : y) * source.width +
                                                               (vertical ? x : x + i))];
            cell.character = '*';
            cell.type = parts[static_cast<size_t>(i)];
            cell.group = group;
        }
        return {x, y};
    }
    return {-1, -1};
}

// Two or three cells of a type.
std::vector<std::string> DrawnParts(const std::string& type, Draws& draws)
{
    return std::vector<std::string>(static_cast<size_t>(2 + draws.Below(2)), type);
}

// The player's bar and its exit at one end of its line, then the pieces: the typed ones first (groups 2, 3,
// ...), then normal ones.
void RandomLayout(LevelSource& source, int pieces, const std::vector<PieceSpec>& typed, Draws& draws)
{
    source.cells.assign(static_cast<size_t>(source.width * source.height), LevelCell{});
    source.exits.clear();
    const bool standing = draws.Below(2) == 0;
    const bool farEnd = draws.Below(2) == 0;
    const auto [x, y] = Lay(source, {"player", "player"}, standing, 1, draws);
    source.exits.push_back(standing ? PuzzleExit{farEnd ? DirectionSouth : DirectionNorth, x}
                                    : PuzzleExit{farEnd ? DirectionEast : DirectionWest, y});
    for (int piece = 0; piece < pieces; ++piece)
    {
        const PieceSpec spec = static_cast<size_t>(piece) < typed.size() ? typed[static_cast<size_t>(piece)]
                                                                         : PieceSpec{{"normal"}, true};
        const std::vector<std::string> parts =
            spec.drawLength ? DrawnParts(spec.parts.front(), draws) : spec.parts;
        Lay(source, parts, draws.Below(2) == 0, piece + 2, draws);
    }
}

// What a layout's map tells the climb.
constexpr int32_t kUnsolved = -1;
constexpr int32_t kTooManyBoards = -2;

// One step of the climb: a normal piece taken away, one laid, or one taken away and one laid, never
// passing `pieces` pieces besides the player. Pieces that leave too many boards only get company; an
// unsolved layout loses one first.
void Mutate(LevelSource& source, int pieces, int32_t farthest, Draws& draws)
{
    std::set<int> groups;
    std::set<int> typed;
    for (const LevelCell& cell : source.cells)
    {
        if (cell.character != '.')
        {
            groups.insert(cell.group);
            if (cell.type != "normal")
            {
                typed.insert(cell.group);
            }
        }
    }
    std::vector<int> normal;
    std::set_difference(groups.begin(), groups.end(), typed.begin(), typed.end(), std::back_inserter(normal));
    const int choice = farthest == kTooManyBoards ? 1 : farthest == kUnsolved ? 2 : draws.Below(3);
    if (choice != 1 && !normal.empty())
    {
        const int group = normal[static_cast<size_t>(draws.Below(static_cast<int>(normal.size())))];
        for (LevelCell& cell : source.cells)
        {
            cell = cell.group == group ? LevelCell{} : cell;
        }
        groups.erase(group);
    }
    if (choice != 0 && static_cast<int>(groups.size()) <= pieces)
    {
        Lay(source, DrawnParts("normal", draws), draws.Below(2) == 0, *groups.rbegin() + 1, draws);
    }
}

// The boards the layout's pieces reach with the fewest legs from each to a solution, and the farthest
// (kUnsolved, kTooManyBoards).
int32_t MapLayout(const LevelSource& layout, GameMoveSearch::LegMap& map)
{
    CEditablePuzzle puzzle;
    BuildLevelPuzzle(layout, puzzle);
    GameMoveSearch search;
    map = search.MapLegs(puzzle, kMaxMappedBoards);
    const auto blocks = static_cast<size_t>(std::count_if(
        layout.cells.begin(), layout.cells.end(), [](const LevelCell& c) { return c.character != '.'; }));
    if (map.tooManyBoards)
    {
        return kTooManyBoards;
    }
    if (!map.complete || map.stateCount != blocks)
    {
        return kUnsolved;
    }
    return std::max(kUnsolved, *std::max_element(map.legsToSolve.begin(), map.legsToSolve.end()));
}

// The layout with every block moved to its place on a mapped board (the movable blocks are the cells in
// row order), each piece lettered in the order it now appears. False when a block does not stand on one
// whole cell of the board or shares its cell.
bool PlaceOnBoard(const LevelSource& layout, const BaseLib::CRectF* rects, LevelSource& start)
{
    start = layout;
    start.cells.assign(layout.cells.size(), LevelCell{});
    size_t block = 0;
    for (const LevelCell& cell : layout.cells)
    {
        if (cell.character == '.')
        {
            continue;
        }
        const BaseLib::CRectF& rect = rects[block++];
        const float x = std::floor(rect.left);
        const float y = std::floor(rect.top);
        if (x != rect.left || y != rect.top || rect.right != x + 1.0f || rect.bottom != y + 1.0f ||
            x < 0.0f || y < 0.0f || x >= static_cast<float>(layout.width) ||
            y >= static_cast<float>(layout.height))
        {
            return false;
        }
        // A block standing on a bridge shares its cell: no source holds that.
        LevelCell& place =
            start.cells[static_cast<size_t>(static_cast<int>(y) * layout.width + static_cast<int>(x))];
        if (place.character != '.')
        {
            return false;
        }
        place = cell;
    }
    // A character per part type of a piece (the legend gives a character one type).
    static const std::string characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::map<int, int> pieces;
    std::map<std::pair<int, std::string>, char> lettered;
    for (LevelCell& cell : start.cells)
    {
        if (cell.character != '.')
        {
            const auto [piece, newPiece] = pieces.emplace(cell.group, static_cast<int>(pieces.size()) + 1);
            const auto [letter, newLetter] = lettered.emplace(
                std::pair{cell.group, cell.type}, characters[lettered.size() % characters.size()]);
            cell.character = letter->second;
            cell.group = piece->second;
        }
    }
    return lettered.size() <= characters.size();
}

std::string JoinedArguments(const std::vector<std::string>& arguments, int32_t seed)
{
    std::string text = "quarrow-mediagen hardest <folder>";
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        text += " " + (i == 6 ? std::to_string(seed) : i == 7 ? std::string("1") : arguments[i]);
    }
    return text;
}

} // namespace

const char* HardestUsage()
{
    return "  hardest <folder> <width> <height> <pieces> <min par> <steps> <first seed> <seed count>\n"
           "          [<type>[:<cells>] ...]\n"
           "      writes, per seed, the start farthest from a solution found by a climb over random pieces,\n"
           "      as a level source\n";
}

int RunHardestCommand(const std::vector<std::string>& arguments)
{
    int32_t numbers[7] = {};
    bool valid = arguments.size() >= 8 && !arguments[0].empty();
    for (size_t i = 0; valid && i < 7; ++i)
    {
        valid = ParseInt(arguments[i + 1], numbers[i]);
    }
    const auto [width, height, pieces, minPar, steps, firstSeed, seedCount] = numbers;
    std::vector<PieceSpec> typed;
    for (size_t i = 8; valid && i < arguments.size(); ++i)
    {
        typed.emplace_back();
        valid = ParsePiece(arguments[i], typed.back());
    }
    const std::vector<BoardSize>& sizes = GameBoardSizes();
    valid = valid && seedCount >= 1 && firstSeed >= 0 && firstSeed <= INT32_MAX - seedCount && pieces >= 0 &&
            steps >= 0 && std::any_of(sizes.begin(), sizes.end(), [&](const BoardSize& s) {
                return s.width == width && s.height == height;
            });
    if (!valid)
    {
        std::fprintf(stderr, "usage:\n%s", HardestUsage());
        return 2;
    }
    const fs::path folder = fs::absolute(arguments[0]);
    if (!MakeFolder(folder))
    {
        return 1;
    }

    LevelSource layout;
    layout.gfxSet = "jungle";
    layout.environment = "basic1";
    layout.board = BoardModelName({width, height});
    layout.width = width;
    layout.height = height;
    int finds = 0;
    int tooShort = 0;
    int refused = 0;
    int result = 0;
    for (int32_t seed = firstSeed; seed < firstSeed + seedCount && result == 0; ++seed)
    {
        // The climb: from a random layout, each step changes the pieces of the farthest start found so far
        // and keeps the change when its own farthest start lies no nearer a solution.
        Draws draws(static_cast<uint32_t>(seed));
        RandomLayout(layout, pieces, typed, draws);
        GameMoveSearch::LegMap map;
        int32_t farthest = MapLayout(layout, map);
        LevelSource best = layout;
        GameMoveSearch::LegMap bestMap = map;
        for (int32_t step = 0; step < steps; ++step)
        {
            LevelSource changed;
            if (farthest < 0 ||
                !PlaceOnBoard(best,
                              bestMap.Board(static_cast<size_t>(
                                  std::max_element(bestMap.legsToSolve.begin(), bestMap.legsToSolve.end()) -
                                  bestMap.legsToSolve.begin())),
                              changed))
            {
                changed = best;
            }
            Mutate(changed, pieces, farthest, draws);
            const int32_t reached = MapLayout(changed, map);
            if (reached >= farthest)
            {
                farthest = reached;
                best = changed;
                std::swap(bestMap, map);
            }
        }
        if (farthest < minPar)
        {
            ++tooShort;
            continue;
        }
        // The farthest boards first; among equals, the first reached.
        std::vector<size_t> order(bestMap.legsToSolve.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return bestMap.legsToSolve[a] > bestMap.legsToSolve[b]; });
        int proofs = 0;
        bool found = false;
        for (const size_t board : order)
        {
            if (bestMap.legsToSolve[board] < minPar || proofs == kProofsPerLayout || found)
            {
                break;
            }
            LevelSource start;
            if (!PlaceOnBoard(best, bestMap.Board(board), start))
            {
                continue;
            }
            ++proofs;
            start.file = folder.string();
            CEditablePuzzle level;
            BuildLevelPuzzle(start, level);
            LevelProof proof;
            std::string fault;
            if (!ProveLevel(start, level, proof, fault))
            {
                continue;
            }
            char name[64];
            std::snprintf(name, sizeof name, "%dx%d_%02dm_%d.txt", width, height, proof.par, seed);
            const std::string text = LevelSourceText(
                start, {"Found by " + JoinedArguments(arguments, seed) + ", saved as " + name + ".",
                        "Par " + std::to_string(proof.par) + ", " + std::to_string(proof.solverStates) +
                            " solver states."});
            std::ofstream file(folder / name, std::ios::binary);
            file << text;
            file.close();
            if (!file)
            {
                std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
                result = 1;
            }
            ++finds;
            found = true;
            std::printf("%s par %d, %lld solver states, %lld game boards, %zu boards mapped\n", name,
                        proof.par, static_cast<long long>(proof.solverStates),
                        static_cast<long long>(proof.gameBoards), bestMap.legsToSolve.size());
            std::fflush(stdout);
        }
        refused += found ? 0 : 1;
    }
    std::printf(
        "%d finds from %d seeds; %d below the par asked for, %d whose farthest starts the checks refused\n",
        finds, seedCount, tooShort, refused);
    return result;
}

} // namespace MediaGen
