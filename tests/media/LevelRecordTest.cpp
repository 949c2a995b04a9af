// The level step's record of the committed levels: every listed level's par is the one the step proved
// the fewest moves as the game counts them, the pars climb through each list as the difficulty rules
// ask, and a picture shows how the par and the solver's work rise through each list.
#include "foundation/PathAliases.h"
#include "game/content/LevelList.h"
#include "platform/gfx/Picture.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"
#include "puzzle/PuzzleSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const fs::path kLevels = fs::path(QUARROW_MEDIA_DIR) / "levels";
const char* const kRegions[] = {"basic", "jungle", "swamp", "cave", "temple"};

struct Recorded
{
    int32_t par = 0;
    int64_t solverStates = 0;
    int64_t gameBoards = 0;
};

// "levels/record.txt": "<file> <par> <solver states> <game boards>" a line, "#" starting a comment.
std::map<std::string, Recorded> ReadRecord()
{
    std::map<std::string, Recorded> record;
    std::ifstream file(kLevels / "record.txt");
    EXPECT_TRUE(file.is_open()) << "no level record";
    for (std::string line; std::getline(file, line);)
    {
        if (line.empty() || line[0] == '#')
        {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        Recorded entry;
        EXPECT_TRUE(fields >> name >> entry.par >> entry.solverStates >> entry.gameBoards) << line;
        EXPECT_TRUE(record.emplace(name, entry).second) << name << " is recorded twice";
    }
    return record;
}

// The listed levels of each region, in list order, relative to the level folder.
std::vector<std::vector<std::string>> ListedLevels()
{
    BaseLib::CPathAliases aliases;
    aliases.RegisterPathAlias("level", kLevels.string());
    std::vector<std::vector<std::string>> lists;
    for (int32_t index = 0; index < 5; ++index)
    {
        lists.emplace_back();
        for (const std::string& file : LoadLevelList(GetMapFileName(index), aliases))
        {
            lists.back().push_back(fs::relative(file, kLevels).generic_string());
        }
    }
    return lists;
}

TEST(LevelRecordTest, EveryListedLevelHoldsTheParTheLevelStepProvedTheFewestMoves)
{
    const std::map<std::string, Recorded> record = ReadRecord();
    size_t listed = 0;
    for (const std::vector<std::string>& list : ListedLevels())
    {
        for (const std::string& file : list)
        {
            ++listed;
            const auto entry = record.find(file);
            ASSERT_NE(record.end(), entry) << file << " is not in the record";
            CEditablePuzzle puzzle;
            const std::string path = (kLevels / file).string();
            ASSERT_TRUE(fs::path(file).extension() == ".blvl" ? puzzle.LoadBinary(path)
                                                              : puzzle.LoadXml(path))
                << file;
            EXPECT_EQ(entry->second.par, puzzle.GetParSolveMoves()) << file;
            EXPECT_EQ(entry->second.par, puzzle.GetMinSolveMoves()) << file;
            EXPECT_GT(entry->second.solverStates, 0) << file;
            EXPECT_GT(entry->second.gameBoards, 0) << file;
        }
    }
    EXPECT_EQ(listed, record.size()) << "the record holds levels no list names";
}

// Within each region's list a level never asks fewer moves than the one before it: the lessons first,
// then levels that keep or raise the par.
TEST(LevelRecordTest, NoListedLevelHasALowerParThanTheOneBeforeIt)
{
    const std::map<std::string, Recorded> record = ReadRecord();
    for (const std::vector<std::string>& list : ListedLevels())
    {
        for (size_t index = 1; index < list.size(); ++index)
        {
            const auto before = record.find(list[index - 1]);
            const auto level = record.find(list[index]);
            ASSERT_NE(record.end(), before) << list[index - 1] << " is not in the record";
            ASSERT_NE(record.end(), level) << list[index] << " is not in the record";
            EXPECT_GE(level->second.par, before->second.par) << list[index] << " after " << list[index - 1];
        }
    }
}

// Each list's pars in list order, by the region's name, from the record.
std::map<std::string, std::vector<int32_t>> ListedPars()
{
    const std::map<std::string, Recorded> record = ReadRecord();
    const std::vector<std::vector<std::string>> lists = ListedLevels();
    std::map<std::string, std::vector<int32_t>> pars;
    for (size_t region = 0; region < lists.size(); ++region)
    {
        std::vector<int32_t>& list = pars[kRegions[region]];
        for (const std::string& file : lists[region])
        {
            const auto entry = record.find(file);
            EXPECT_NE(record.end(), entry) << file << " is not in the record";
            list.push_back(entry != record.end() ? entry->second.par : 0);
        }
    }
    return pars;
}

// The four adventure regions from the easiest to the hardest, each with 36 levels.
const char* const kAdventureRegions[] = {"jungle", "swamp", "cave", "temple"};
constexpr size_t kRegionLevels = 36;

// The par changes often enough that a player feels the climb: a region's levels share a par at most
// three in a row; basic's two hundred at most eight, and of its places 5 to 24, where free play climbs
// out of its lessons, at most three in any one run.
TEST(LevelRecordTest, NoListHoldsALongerRunOfLevelsAtOneParThanItsRuleAllows)
{
    const struct
    {
        const char* region;
        size_t longestRun;
        // Places (from 1) whose share of any one run is held to climbRun.
        size_t climbFirst;
        size_t climbLast;
        size_t climbRun;
    } rules[] = {{"basic", 8, 5, 24, 3},
                 {"jungle", 3, 1, 36, 3},
                 {"swamp", 3, 1, 36, 3},
                 {"cave", 3, 1, 36, 3},
                 {"temple", 3, 1, 36, 3}};
    const std::map<std::string, std::vector<int32_t>> pars = ListedPars();
    for (const auto& rule : rules)
    {
        const std::vector<int32_t>& list = pars.at(rule.region);
        for (size_t first = 0, end = 0; first < list.size(); first = end)
        {
            end = first;
            while (end < list.size() && list[end] == list[first])
            {
                ++end;
            }
            EXPECT_LE(end - first, rule.longestRun)
                << rule.region << " " << first + 1 << "-" << end << ": " << end - first
                << " levels in a row at par " << list[first];
            // Places first + 1 to end, as far as they lie within the climb.
            const size_t from = std::max(first + 1, rule.climbFirst);
            const size_t to = std::min(end, rule.climbLast);
            EXPECT_LE(to >= from ? to - from + 1 : 0, rule.climbRun)
                << rule.region << " " << from << "-" << to << ": levels in a row at par " << list[first]
                << " among places " << rule.climbFirst << "-" << rule.climbLast;
        }
    }
}

// One move of a level's shortest solution: whether it shifts a single piece, and the way and the cells
// the first block it moves goes.
struct SolutionMove
{
    bool onePiece = true;
    int dx = 0;
    int dy = 0;
};

// The solver's shortest solution of a listed level, move by move.
std::vector<SolutionMove> SolutionMoves(const std::string& file)
{
    CEditablePuzzle puzzle;
    const std::string path = (kLevels / file).string();
    EXPECT_TRUE(fs::path(file).extension() == ".blvl" ? puzzle.LoadBinary(path) : puzzle.LoadXml(path))
        << file;
    PuzzleSolver solver;
    solver.SetMemoryBudget(size_t{512} << 20);
    solver.SetPuzzle(&puzzle);
    EXPECT_EQ(PuzzleSolver::StatusSolved, solver.Solve()) << file;
    const auto rects = [&] {
        std::vector<BaseLib::CRectF> board;
        for (const CBlock* block : puzzle.GetBlocks())
        {
            board.push_back(block->GetRect());
        }
        return board;
    };
    std::vector<SolutionMove> moves;
    for (std::vector<BaseLib::CRectF> before = rects(); puzzle.CanRedo();)
    {
        puzzle.Redo();
        const std::vector<BaseLib::CRectF> after = rects();
        SolutionMove move;
        const CBlock* piece = nullptr;
        for (size_t i = 0; i < after.size(); ++i)
        {
            if (after[i] == before[i])
            {
                continue;
            }
            const std::vector<CBlock*>& links = puzzle.GetBlocks()[i]->GetLinkSet();
            const CBlock* own =
                links.empty() ? puzzle.GetBlocks()[i] : *std::min_element(links.begin(), links.end());
            move.onePiece = move.onePiece && (piece == nullptr || piece == own);
            if (piece == nullptr)
            {
                piece = own;
                move.dx = static_cast<int>(std::lround(after[i].left - before[i].left));
                move.dy = static_cast<int>(std::lround(after[i].top - before[i].top));
            }
        }
        moves.push_back(move);
        before = after;
    }
    solver.SetPuzzle(nullptr);
    return moves;
}

// Free play climbs out of its lessons through levels that each ask something of their own: no level of
// basic's places 5 to 24 is one move made again and again before the player's block leaves, that is, all
// its moves before the last going the same way, or all shifting one piece each by the same number of cells
// (three bars nudged one cell apiece to open a row).
TEST(LevelRecordTest, NoLevelOfFreePlaysClimbIsOneMoveRepeated)
{
    const std::vector<std::string> basic = ListedLevels()[0];
    ASSERT_GE(basic.size(), 24u);
    for (size_t place = 5; place <= 24; ++place)
    {
        const std::string& file = basic[place - 1];
        const std::vector<SolutionMove> moves = SolutionMoves(file);
        ASSERT_GE(moves.size(), 2u) << file;
        const std::vector<SolutionMove> before(moves.begin(), moves.end() - 1);
        const auto sameWay = [&](const SolutionMove& m) {
            const auto sign = [](int v) { return (v > 0) - (v < 0); };
            return sign(m.dx) == sign(before[0].dx) && sign(m.dy) == sign(before[0].dy);
        };
        const auto sameShift = [&](const SolutionMove& m) {
            return m.onePiece &&
                   std::abs(m.dx) + std::abs(m.dy) == std::abs(before[0].dx) + std::abs(before[0].dy);
        };
        if (before.size() >= 2)
        {
            EXPECT_FALSE(std::all_of(before.begin(), before.end(), sameWay))
                << file << " (place " << place << "): its " << before.size()
                << " moves before the last all go the same way";
            EXPECT_FALSE(std::all_of(before.begin(), before.end(), sameShift))
                << file << " (place " << place << "): its " << before.size()
                << " moves before the last each shift one piece by "
                << std::abs(before[0].dx) + std::abs(before[0].dy) << " cells";
        }
    }
}

// A region ends far above where it settles after its lessons: each of its levels 31 to 36 asks at least
// twice the par of the hardest of its levels 7 to 12.
TEST(LevelRecordTest, ARegionsLastSixLevelsAskTwiceTheParOfItsSeventhToTwelfth)
{
    const std::map<std::string, std::vector<int32_t>> pars = ListedPars();
    for (const char* region : kAdventureRegions)
    {
        const std::vector<int32_t>& list = pars.at(region);
        ASSERT_EQ(kRegionLevels, list.size()) << region;
        const int32_t early = *std::max_element(list.begin() + 6, list.begin() + 12);
        const int32_t late = *std::min_element(list.begin() + 30, list.end());
        EXPECT_GE(late, 2 * early) << region << ": levels 7-12 reach par " << early
                                   << ", levels 31-36 start at " << late;
    }
}

// The six puzzles the way through a region's map runs past (its levels 1, 7, 13, 19, 25 and 31) each
// ask more moves than the one before.
TEST(LevelRecordTest, ThePuzzlesOnEachMapsWayRiseStrictly)
{
    const std::map<std::string, std::vector<int32_t>> pars = ListedPars();
    for (const char* region : kAdventureRegions)
    {
        const std::vector<int32_t>& list = pars.at(region);
        ASSERT_EQ(kRegionLevels, list.size()) << region;
        for (size_t level = 7; level <= 31; level += 6)
        {
            EXPECT_GT(list[level - 1], list[level - 7])
                << region << ": level " << level << " at par " << list[level - 1] << " after level "
                << level - 6 << " at par " << list[level - 7];
        }
    }
}

// The regions rise one after another: the median par of levels 7 to 36 (past the lessons) is higher in
// each region than in the one before.
TEST(LevelRecordTest, EachRegionsMedianParPastItsLessonsLiesAboveThePreviousRegions)
{
    const std::map<std::string, std::vector<int32_t>> pars = ListedPars();
    double before = 0.0;
    const char* previous = "none";
    for (const char* region : kAdventureRegions)
    {
        std::vector<int32_t> list = pars.at(region);
        ASSERT_EQ(kRegionLevels, list.size()) << region;
        std::vector<int32_t> past(list.begin() + 6, list.end());
        std::sort(past.begin(), past.end());
        const double median = (past[past.size() / 2 - 1] + past[past.size() / 2]) / 2.0;
        EXPECT_GT(median, before) << region << "'s median par " << median << " after " << previous << "'s";
        before = median;
        previous = region;
    }
}

// A level's start as cells: every shown block's cell with its type and the sides on which it is linked
// into a piece, and each exit's cell in the ring round the board.
struct StartCells
{
    std::string file;
    int width = 0;
    int height = 0;
    // (x, y) -> type name and linked sides as bits (1 north, 2 south, 4 west, 8 east).
    std::map<std::pair<int, int>, std::pair<std::string, int>> cells;
};

StartCells ReadStart(const std::string& file)
{
    StartCells start;
    start.file = file;
    CEditablePuzzle puzzle;
    const std::string path = (kLevels / file).string();
    EXPECT_TRUE(fs::path(file).extension() == ".blvl" ? puzzle.LoadBinary(path) : puzzle.LoadXml(path))
        << file;
    start.width = puzzle.GetWidth();
    start.height = puzzle.GetHeight();
    for (const CBlock* block : puzzle.GetBlocks())
    {
        if (!block->IsShown())
        {
            continue;
        }
        int links = 0;
        for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
        {
            links |= block->GetNeighbour(d) != nullptr ? 1 << d : 0;
        }
        const BaseLib::CRectF rect = block->GetRect();
        start.cells[{static_cast<int>(rect.left), static_cast<int>(rect.top)}] = {block->GetTypeName(),
                                                                                  links};
    }
    for (int32_t i = 0; i < puzzle.GetNumExits(); ++i)
    {
        const PuzzleExit exit = puzzle.GetExit(i);
        const std::pair<int, int> cell = exit.side == 0   ? std::pair{exit.offset, -1}
                                         : exit.side == 1 ? std::pair{exit.offset, start.height}
                                         : exit.side == 2 ? std::pair{-1, exit.offset}
                                                          : std::pair{start.width, exit.offset};
        start.cells[cell] = {"exit", 0};
    }
    return start;
}

// The level under one of the eight symmetries of a square (the four of a rectangle keep its size): a
// mirror across the x axis, one across the y axis and a swap of the axes, in any combination.
StartCells Transformed(const StartCells& start, int symmetry)
{
    const bool mirrorX = (symmetry & 1) != 0;
    const bool mirrorY = (symmetry & 2) != 0;
    const bool swap = (symmetry & 4) != 0;
    StartCells out;
    out.file = start.file;
    out.width = swap ? start.height : start.width;
    out.height = swap ? start.width : start.height;
    for (const auto& [cell, content] : start.cells)
    {
        int x = mirrorX ? start.width - 1 - cell.first : cell.first;
        int y = mirrorY ? start.height - 1 - cell.second : cell.second;
        int bits = content.second;
        const auto has = [&](BlockDirection d) { return (bits >> d & 1) != 0; };
        bool north = has(DirectionNorth);
        bool south = has(DirectionSouth);
        bool west = has(DirectionWest);
        bool east = has(DirectionEast);
        if (mirrorX)
        {
            std::swap(west, east);
        }
        if (mirrorY)
        {
            std::swap(north, south);
        }
        if (swap)
        {
            std::swap(x, y);
            std::swap(north, west);
            std::swap(south, east);
        }
        bits = (north ? 1 << DirectionNorth : 0) | (south ? 1 << DirectionSouth : 0) |
               (west ? 1 << DirectionWest : 0) | (east ? 1 << DirectionEast : 0);
        out.cells[{x, y}] = {content.first, bits};
    }
    return out;
}

// The cells in which two starts of one size differ.
int DifferingCells(const StartCells& a, const StartCells& b)
{
    int differing = 0;
    for (const auto& [cell, content] : a.cells)
    {
        const auto other = b.cells.find(cell);
        differing += other == b.cells.end() || other->second != content ? 1 : 0;
    }
    for (const auto& [cell, content] : b.cells)
    {
        differing += a.cells.count(cell) == 0 ? 1 : 0;
    }
    return differing;
}

// No two listed levels, across all lists, start within four differing cells of each other under any
// mirror or turn of the board: a player meets no level twice.
TEST(LevelRecordTest, NoTwoLevelsStartWithinFourCellsOfEachOtherUnderAnySymmetry)
{
    std::vector<StartCells> starts;
    for (const std::vector<std::string>& list : ListedLevels())
    {
        for (const std::string& file : list)
        {
            starts.push_back(ReadStart(file));
        }
    }
    for (size_t i = 0; i < starts.size(); ++i)
    {
        for (int symmetry = 0; symmetry < 8; ++symmetry)
        {
            const StartCells turned = Transformed(starts[i], symmetry);
            for (size_t j = i + 1; j < starts.size(); ++j)
            {
                if (turned.width == starts[j].width && turned.height == starts[j].height)
                {
                    EXPECT_GT(DifferingCells(turned, starts[j]), 4)
                        << starts[i].file << " and " << starts[j].file << " under symmetry " << symmetry;
                }
            }
        }
    }
}

// One pixel wide lines on a white picture.
struct Chart
{
    int width;
    int height;
    std::vector<std::uint32_t> pixels;

    Chart(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xFFFFFFFFu) {}
    void Plot(int x, int y, std::uint32_t colour)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
        {
            pixels[static_cast<size_t>(y) * width + x] = colour;
        }
    }
    void Line(int x0, int y0, int x1, int y1, std::uint32_t colour)
    {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i)
        {
            const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
            Plot(static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
                 static_cast<int>(std::lround(y0 + (y1 - y0) * t)), colour);
        }
    }
};

// Par (upper panel) and the solver's expanded states on a log scale (lower panel) against the level's
// place in its list (0 to 1 across the width), one curve per list: basic grey, jungle green, swamp teal,
// cave brown, temple red. Horizontal rules mark every fifth move and every power of ten.
TEST(LevelRecordTest, TheParAndTheSolversWorkAgainstEachLevelsPlaceAreDrawn)
{
    const std::map<std::string, Recorded> record = ReadRecord();
    const std::vector<std::vector<std::string>> lists = ListedLevels();
    constexpr int kWidth = 900;
    constexpr int kPanel = 300;
    constexpr int kMargin = 20;
    Chart chart(kWidth, 2 * kPanel + 3 * kMargin);
    int32_t mostPar = 1;
    int64_t mostStates = 10;
    for (const auto& [file, entry] : record)
    {
        mostPar = std::max(mostPar, entry.par);
        mostStates = std::max(mostStates, entry.solverStates);
    }
    const double decades = std::ceil(std::log10(static_cast<double>(mostStates)));
    const int left = kMargin;
    const int right = kWidth - kMargin;
    const int parBottom = kMargin + kPanel;
    const int statesBottom = 2 * (kMargin + kPanel);
    const auto parY = [&](double par) {
        return parBottom - static_cast<int>(std::lround(par / mostPar * (kPanel - 1)));
    };
    const auto statesY = [&](double states) {
        return statesBottom -
               static_cast<int>(std::lround(std::log10(std::max(states, 1.0)) / decades * (kPanel - 1)));
    };
    for (int par = 0; par <= mostPar; par += 5)
    {
        chart.Line(left, parY(par), right, parY(par), 0xFFD8D8D8u);
    }
    for (int decade = 0; decade <= static_cast<int>(decades); ++decade)
    {
        const int y = statesY(std::pow(10.0, decade));
        chart.Line(left, y, right, y, 0xFFD8D8D8u);
    }
    const std::uint32_t colours[] = {0xFF808080u, 0xFF2E9A3Au, 0xFF2A8C8Cu, 0xFF8A5A2Au, 0xFFC03028u};
    for (size_t region = 0; region < lists.size(); ++region)
    {
        const std::vector<std::string>& list = lists[region];
        ASSERT_FALSE(list.empty()) << kRegions[region];
        int lastX = -1;
        int lastPar = 0;
        int lastStates = 0;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto entry = record.find(list[i]);
            ASSERT_NE(record.end(), entry) << list[i];
            const int x =
                left + static_cast<int>(std::lround(static_cast<double>(i) /
                                                    std::max<size_t>(1, list.size() - 1) * (right - left)));
            const int par = parY(entry->second.par);
            const int states = statesY(static_cast<double>(entry->second.solverStates));
            if (lastX >= 0)
            {
                chart.Line(lastX, lastPar, x, par, colours[region]);
                chart.Line(lastX, lastStates, x, states, colours[region]);
            }
            lastX = x;
            lastPar = par;
            lastStates = states;
        }
    }
    const fs::path output = fs::path(QUARROW_TEST_OUTPUT_DIR) / "level_difficulty.png";
    fs::create_directories(output.parent_path());
    EXPECT_TRUE(Platform::Gfx::WritePng(output.string(), static_cast<std::uint32_t>(chart.width),
                                        static_cast<std::uint32_t>(chart.height), chart.pixels, false));
}

} // namespace
