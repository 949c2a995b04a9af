// Where a player first meets each behaviour of the blocks: walking each list in the order it is played
// (the adventure's regions one after another, free play on its own), the level that first shows an idea
// is small and turns on it. With the idea's blocks made plain blocks of the same shape, the move search
// finds the level unsolvable or solved in a different number of moves; for a coloured block, whose rule
// acts only in an exit's gap, the search reaches a board where it sticks in an exit and the level is lost,
// while the same board with that block plain can still be solved.
#include "mediagen/content/GameLevels.h"
#include "mediagen/content/GameMoveSearch.h"
#include "mediagen/content/LevelSource.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"
#include "puzzle/PuzzleSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const fs::path kLevels = fs::path(QUARROW_MEDIA_DIR) / "levels";

// An idea a player must learn, and the block types that show it.
struct Idea
{
    const char* name;
    std::function<bool(const std::string& type)> shows;
};

const std::vector<Idea>& Ideas()
{
    static const std::vector<Idea> ideas = {
        {"obstacle", [](const std::string& type) { return type == "obstacle"; }},
        {"bridge", [](const std::string& type) { return type == "bridge"; }},
        {"spring", [](const std::string& type) { return type == "flex"; }},
        {"weak spring", [](const std::string& type) { return type == "weakflex"; }},
        {"pulling magnet", [](const std::string& type) { return type == "magnet_pulling"; }},
        {"pushing magnet", [](const std::string& type) { return type == "magnet_pushing"; }},
        {"linked", [](const std::string& type) { return type == "linked"; }},
        {"coloured", [](const std::string& type) { return type.rfind("colored_", 0) == 0; }},
    };
    return ideas;
}

// The fifth idea-like behaviour: a board with two player blocks (every exit must hold one).
const char* const kTwoPlayers = "two players";

struct FirstMeeting
{
    std::string list; // "adventure" or "free play"
    std::string region;
    int place; // in its region's list, from 1
    std::string idea;

    std::string Level() const
    {
        char name[16];
        std::snprintf(name, sizeof name, "%02d", place);
        return region + "/" + name;
    }
};

void PrintTo(const FirstMeeting& meeting, std::ostream* out)
{
    *out << meeting.list << " " << meeting.Level() << " " << meeting.idea;
}

// The first meetings as the lists are played.
const std::vector<FirstMeeting> kFirstMeetings = {
    {"adventure", "jungle", 1, "bridge"},        {"adventure", "jungle", 2, "obstacle"},
    {"adventure", "jungle", 3, "spring"},        {"adventure", "jungle", 4, "weak spring"},
    {"adventure", "swamp", 1, "pulling magnet"}, {"adventure", "swamp", 2, "pushing magnet"},
    {"adventure", "cave", 1, "linked"},          {"adventure", "cave", 2, "coloured"},
    {"adventure", "temple", 1, kTwoPlayers},     {"free play", "basic", 3, "obstacle"},
    {"free play", "basic", 5, "bridge"},         {"free play", "basic", 6, "weak spring"},
    {"free play", "basic", 7, "pulling magnet"}, {"free play", "basic", 8, "pushing magnet"},
    {"free play", "basic", 9, "linked"},         {"free play", "basic", 10, "coloured"},
    {"free play", "basic", 11, "spring"},
};

MediaGen::LevelSource ReadSource(const std::string& level)
{
    const std::string file = MediaGen::LevelSourceFolder() + "/" + level + ".txt";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    MediaGen::LevelSource source;
    std::string error;
    EXPECT_TRUE(MediaGen::ParseLevelSource(file, text.str(), source, error)) << error;
    return source;
}

// The characters of the source's player pieces, in the order their first cells stand.
std::vector<char> PlayerCharacters(const MediaGen::LevelSource& source)
{
    std::vector<char> players;
    for (const MediaGen::LevelCell& cell : source.cells)
    {
        if (cell.type == "player" &&
            std::find(players.begin(), players.end(), cell.character) == players.end())
        {
            players.push_back(cell.character);
        }
    }
    return players;
}

std::set<std::string> IdeasOf(const MediaGen::LevelSource& source)
{
    std::set<std::string> ideas;
    for (const MediaGen::LevelCell& cell : source.cells)
    {
        for (const Idea& idea : Ideas())
        {
            if (idea.shows(cell.type))
            {
                ideas.insert(idea.name);
            }
        }
    }
    CEditablePuzzle puzzle;
    MediaGen::BuildLevelPuzzle(source, puzzle);
    std::set<const CBlock*> players;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        if (block->GetKind() == KindPlayer)
        {
            players.insert(*std::min_element(block->GetLinkSet().begin(), block->GetLinkSet().end()));
        }
    }
    if (players.size() >= 2)
    {
        ideas.insert(kTwoPlayers);
    }
    return ideas;
}

// The source with the idea's blocks made plain: every cell of the idea's types, or of every player
// piece but the first, becomes a "normal" cell of the same link group.
MediaGen::LevelSource MadePlain(MediaGen::LevelSource source, const std::string& idea)
{
    const std::vector<char> players = PlayerCharacters(source);
    for (MediaGen::LevelCell& cell : source.cells)
    {
        bool plain = false;
        if (idea == kTwoPlayers)
        {
            plain = cell.type == "player" && cell.character != players.front();
        }
        for (const Idea& known : Ideas())
        {
            plain = plain || (idea == known.name && known.shows(cell.type));
        }
        if (plain)
        {
            cell.type = "normal";
        }
    }
    return source;
}

struct Solution
{
    int32_t status = PuzzleSolver::StatusNotRun;
    int32_t moves = 0;
};

Solution Solve(const MediaGen::LevelSource& source)
{
    CEditablePuzzle puzzle;
    MediaGen::BuildLevelPuzzle(source, puzzle);
    PuzzleSolver solver;
    solver.SetMemoryBudget(size_t{512} << 20);
    solver.SetTimeout(120.0);
    solver.SetPuzzle(&puzzle);
    Solution solution;
    solution.status = solver.Solve();
    solution.moves = solver.GetCurrentMove();
    solver.SetPuzzle(nullptr);
    return solution;
}

// Boards at rest that legs reach from the start where a coloured block sticks out of the board (into an
// exit's gap, where nothing moves it), those of them from which no legs solve the level, and of those the
// ones that legs solve once the coloured blocks are made plain: there the colour alone loses the level.
struct ColourAtTheEdge
{
    int64_t boards = 0;
    int64_t lost = 0;
    int64_t lostToTheColour = 0;
};

// Whether legs solve the plain puzzle from the board: every movable block put at the board's rect, in
// block-list order.
bool SolvableFrom(CEditablePuzzle& puzzle, const BaseLib::CRectF* rects)
{
    size_t movable = 0;
    for (CBlock* block : puzzle.GetBlocks())
    {
        if (block->IsMovable())
        {
            block->RestoreRect({block, rects[movable++]});
        }
    }
    puzzle.TakeStartSnapshot();
    PuzzleSolver solver;
    solver.SetMemoryBudget(size_t{512} << 20);
    solver.SetTimeout(120.0);
    solver.SetPuzzle(&puzzle);
    const int32_t status = solver.Solve();
    solver.SetPuzzle(nullptr);
    EXPECT_TRUE(status == PuzzleSolver::StatusSolved || status == PuzzleSolver::StatusNoSolution)
        << "status " << status;
    return status == PuzzleSolver::StatusSolved;
}

ColourAtTheEdge ColoursAtTheEdge(const MediaGen::LevelSource& source, const MediaGen::LevelSource& plain)
{
    CEditablePuzzle puzzle;
    MediaGen::BuildLevelPuzzle(source, puzzle);
    std::vector<size_t> coloured;
    size_t movable = 0;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        if (block->IsMovable())
        {
            if (block->GetKind() == KindColored)
            {
                coloured.push_back(movable);
            }
            ++movable;
        }
    }
    GameMoveSearch search;
    const GameMoveSearch::LegMap map = search.MapLegs(puzzle, 1000000);
    EXPECT_TRUE(map.complete) << source.file;
    CEditablePuzzle plainPuzzle;
    MediaGen::BuildLevelPuzzle(plain, plainPuzzle);
    ColourAtTheEdge edge;
    const float width = static_cast<float>(puzzle.GetWidth());
    const float height = static_cast<float>(puzzle.GetHeight());
    for (size_t board = 0; board < map.legsToSolve.size(); ++board)
    {
        const BaseLib::CRectF* rects = map.Board(board);
        const bool out = std::any_of(coloured.begin(), coloured.end(), [&](size_t i) {
            return rects[i].left < 0.0f || rects[i].top < 0.0f || rects[i].right > width ||
                   rects[i].bottom > height;
        });
        if (!out)
        {
            continue;
        }
        ++edge.boards;
        if (map.legsToSolve[board] < 0)
        {
            ++edge.lost;
            edge.lostToTheColour += SolvableFrom(plainPuzzle, rects) ? 1 : 0;
        }
    }
    return edge;
}

std::string Describe(const Solution& solution)
{
    switch (solution.status)
    {
    case PuzzleSolver::StatusSolved:
        return "solved in " + std::to_string(solution.moves);
    case PuzzleSolver::StatusNoSolution:
        return "unsolvable";
    default:
        return "undecided (status " + std::to_string(solution.status) + ")";
    }
}

} // namespace

// Walking the adventure (jungle, swamp, cave, temple) and free play (basic) in the order they are played,
// each idea first appears where the table says.
TEST(FirstMeetingsTest, EachListShowsEveryIdeaFirstWhereTheTableSays)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> lists = {
        {"adventure", {"jungle", "swamp", "cave", "temple"}}, {"free play", {"basic"}}};
    std::vector<std::string> found;
    for (const auto& [list, regions] : lists)
    {
        std::set<std::string> met;
        for (const std::string& region : regions)
        {
            std::vector<std::string> files;
            ASSERT_TRUE(MediaGen::ListRegionLevels(MediaGen::LevelSourceFolder(), region, files));
            for (size_t i = 0; i < files.size(); ++i)
            {
                const FirstMeeting level{list, region, static_cast<int>(i + 1), ""};
                ASSERT_EQ(level.Level(), fs::path(files[i]).replace_extension().generic_string());
                for (const std::string& idea : IdeasOf(ReadSource(level.Level())))
                {
                    if (met.insert(idea).second)
                    {
                        found.push_back(list + " " + level.Level() + " " + idea);
                    }
                }
            }
        }
    }
    std::vector<std::string> expected;
    for (const FirstMeeting& meeting : kFirstMeetings)
    {
        expected.push_back(meeting.list + " " + meeting.Level() + " " + meeting.idea);
    }
    EXPECT_EQ(expected, found);
}

class FirstMeetingTest : public testing::TestWithParam<FirstMeeting>
{
};

// The level is small (at most eight pieces, par at most 8), the move search solves it in its par, and
// with the idea's blocks made plain it is unsolvable or takes a different number of moves (a colour: its
// block can be lost in an exit).
TEST_P(FirstMeetingTest, IsSmallAndTurnsOnItsIdea)
{
    const FirstMeeting& meeting = GetParam();
    const MediaGen::LevelSource source = ReadSource(meeting.Level());
    ASSERT_EQ(1u, IdeasOf(source).count(meeting.idea));

    CEditablePuzzle stored;
    const std::string file = (kLevels / (meeting.Level() + (source.binary ? ".blvl" : ".xml"))).string();
    ASSERT_TRUE(source.binary ? stored.LoadBinary(file) : stored.LoadXml(file)) << file;
    EXPECT_LE(stored.GetParSolveMoves(), 8);
    std::set<const CBlock*> pieces;
    for (const CBlock* block : stored.GetBlocks())
    {
        if (block->IsShown())
        {
            pieces.insert(*std::min_element(block->GetLinkSet().begin(), block->GetLinkSet().end()));
        }
    }
    EXPECT_LE(pieces.size(), 8u);

    const Solution shipped = Solve(source);
    ASSERT_EQ(PuzzleSolver::StatusSolved, shipped.status) << Describe(shipped);
    EXPECT_EQ(stored.GetParSolveMoves(), shipped.moves);
    if (meeting.idea == "coloured")
    {
        // A colour only ever takes ways away (a coloured block held in an exit's gap can never come back,
        // where a plain one could), so it cannot shorten a solution and lengthens one only where the
        // shortest way parks a block in an exit and brings it back. What the level must show instead is
        // the colour's rule acting: a coloured block can be pushed into an exit, and every board it loses
        // there is won from the same board with that block plain.
        const ColourAtTheEdge edge = ColoursAtTheEdge(source, MadePlain(source, meeting.idea));
        EXPECT_GT(edge.boards, 0) << "no coloured block ever reaches an exit";
        EXPECT_GT(edge.lost, 0) << "a coloured block in an exit never loses the level";
        EXPECT_EQ(edge.lost, edge.lostToTheColour)
            << "of the boards lost with a coloured block in an exit, some are lost with the block plain too";
        return;
    }
    const Solution plain = Solve(MadePlain(source, meeting.idea));
    EXPECT_TRUE(plain.status == PuzzleSolver::StatusNoSolution ||
                (plain.status == PuzzleSolver::StatusSolved && plain.moves != shipped.moves))
        << "as shipped " << Describe(shipped) << ", with its " << meeting.idea << " blocks plain "
        << Describe(plain);
}

INSTANTIATE_TEST_SUITE_P(Lists, FirstMeetingTest, testing::ValuesIn(kFirstMeetings),
                         [](const testing::TestParamInfo<FirstMeeting>& info) {
                             std::string name =
                                 info.param.region + std::to_string(info.param.place) + "_" + info.param.idea;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Made plain, each idea's blocks become normal blocks of the same place and link group; of two player
// pieces the second becomes plain.
TEST(FirstMeetingsTest, MakingPlainKeepsShapesAndTurnsOnlyTheIdeasBlocks)
{
    MediaGen::LevelSource source;
    std::string error;
    ASSERT_TRUE(MediaGen::ParseLevelSource("plain.txt",
                                           "gfxset jungle\nenvironment basic1\nboard field_4x4\nexit east 1\n"
                                           "exit west 2\ngrid\nbb.f\nPP.f\nQ.mo\nrrw.\nlegend\nb bridge 1\n"
                                           "P player 9\nQ player\nf flex\nm magnet_pulling\no obstacle\n"
                                           "r colored_red 2\nw weakflex\n",
                                           source, error))
        << error;
    const struct
    {
        const char* idea;
        const char* types; // per cell, row by row: the first letter of each type, "." empty
    } cases[] = {
        {"bridge", "nn.f"
                   "pp.f"
                   "p.mo"
                   "ccw."},
        {"spring", "bb.n"
                   "pp.n"
                   "p.mo"
                   "ccw."},
        {"weak spring", "bb.f"
                        "pp.f"
                        "p.mo"
                        "ccn."},
        {"pulling magnet", "bb.f"
                           "pp.f"
                           "p.no"
                           "ccw."},
        {"coloured", "bb.f"
                     "pp.f"
                     "p.mo"
                     "nnw."},
        {kTwoPlayers, "bb.f"
                      "pp.f"
                      "n.mo"
                      "ccw."},
    };
    for (const auto& c : cases)
    {
        const MediaGen::LevelSource plain = MadePlain(source, c.idea);
        std::string types;
        for (size_t i = 0; i < plain.cells.size(); ++i)
        {
            types += plain.cells[i].type.empty() ? '.' : plain.cells[i].type[0];
            EXPECT_EQ(source.cells[i].group, plain.cells[i].group) << c.idea << " cell " << i;
        }
        EXPECT_EQ(c.types, types) << c.idea;
    }
}
