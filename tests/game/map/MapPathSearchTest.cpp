// The fine path search over the path file: nearest free sub-cells, A* with its order, pool and gates,
// and walks that follow it.

#include "tests/game/map/LargeMapStandIn.h"
#include "tests/game/map/MapTestSupport.h"

#include "foundation/PathAliases.h"
#include "platform/os/DebugOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <list>
#include <map>
#include <queue>
#include <random>

namespace
{

// Tests the fine path search over the sub-cell grid loaded from a path file, where each map cell
// spans 11 x 11 sub-cells, a straight step costs 1 and a diagonal step costs Diagonal. Each test
// builds a TestMap, loads a grid through PathSearch::LoadGrid, then calls FindPath or
// FindNearestFree and checks the answer with ToSubCells and CheckedCost; FindPath lists paths goal
// first. Two reference searches written here supply the expectations: ListSearch, with a sorted
// open list, gives the exact records and their order, and Dijkstra, with the same neighbours and
// gate rule, gives the shortest costs. GetLastSearchUse reports the records made and pool
// exhaustion after each search, and WalkTo shows how the figure follows the path.
constexpr double Diagonal = 1.41419995;

// Sub-cell coordinates, with i the column and j the row, as ToSubCells splits a flat index by the
// grid width; the defaulted equality lets whole paths compare as vectors in EXPECT_EQ.
struct SubCell
{
    int i;
    int j;
    bool operator==(const SubCell&) const = default;
};

// Fixture over MapFileTest, whose WriteFile and PathOf put the raw grid into a file that the map's
// pathfinding map then loads.
class PathSearch : public MapFileTest
{
protected:
    // Gives the built map a path grid drawn by rows from sub-cell (0, 0): '.' walkable, anything else
    // blocked; sub-cells beyond the picture are blocked.
    void LoadGrid(TestMap& map, const std::vector<std::string>& rows)
    {
        const int width = map.GetSize().cx * 11;
        const int height = map.GetSize().cy * 11;
        // Every byte starts as 1, blocked, so sub-cells beyond the picture and any character other
        // than '.' stay blocked; only '.' writes 0, the walkable value. The bytes are row-major at
        // j * width + i, the same flat index FindPath answers.
        std::string bytes(static_cast<std::size_t>(width * height), '\1');
        // The bounds checks drop rows and characters beyond the grid, so a picture larger than the
        // grid, such as the 55-row one on the 55 x 44 grid of a 3 x 2 build, writes nothing out of
        // range.
        for (int j = 0; j < static_cast<int>(rows.size()) && j < height; ++j)
        {
            for (int i = 0; i < static_cast<int>(rows[static_cast<std::size_t>(j)].size()) && i < width; ++i)
            {
                if (rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] == '.')
                {
                    bytes[static_cast<std::size_t>(j * width + i)] = '\0';
                }
            }
        }
        WriteFile("grid.raw", bytes);
        // LoadPaths is given the size in cells, not in sub-cells.
        ASSERT_TRUE(
            map.GetPathfindingMap().LoadPaths(PathOf("grid.raw"), map.GetSize().cx, map.GetSize().cy));
    }

    // Every sub-cell walkable.
    void LoadOpenGrid(TestMap& map)
    {
        const int width = map.GetSize().cx * 11;
        LoadGrid(map, std::vector<std::string>(static_cast<std::size_t>(map.GetSize().cy * 11),
                                               std::string(static_cast<std::size_t>(width), '.')));
    }
};

// Splits each flat index into column index % width and row index / width; with width 33, index 170
// becomes (5, 5).
std::vector<SubCell> ToSubCells(const CPathfindingMap& grid, const std::vector<std::int32_t>& path)
{
    std::vector<SubCell> cells;
    for (const std::int32_t index : path)
    {
        cells.push_back({index % grid.GetWidth(), index / grid.GetWidth()});
    }
    return cells;
}

// Checks that the path runs from goal to start over walkable 8-connected sub-cells; its cost (NaN when
// it does not).
double CheckedCost(const CPathfindingMap& grid, const std::vector<std::int32_t>& path, SubCell start,
                   SubCell goal)
{
    const std::vector<SubCell> cells = ToSubCells(grid, path);
    // An empty path fails the check and has no cost, so NaN is returned, and any EXPECT_NEAR
    // against NaN fails as well.
    EXPECT_FALSE(cells.empty());
    if (cells.empty())
    {
        return std::nan("");
    }
    // The goal comes first and the start last, the order in which the predecessor chain is walked
    // back from the goal.
    EXPECT_EQ(cells.front(), goal);
    EXPECT_EQ(cells.back(), start);
    double cost = 0.0;
    for (std::size_t n = 0; n < cells.size(); ++n)
    {
        EXPECT_TRUE(grid.IsWalkable(cells[n].i, cells[n].j)) << cells[n].i << "," << cells[n].j;
        if (n == 0)
        {
            continue;
        }
        const int di = std::abs(cells[n].i - cells[n - 1].i);
        const int dj = std::abs(cells[n].j - cells[n - 1].j);
        // A step counts only when both offsets are at most 1 and not both 0, so a repeated
        // sub-cell or a jump ends the check with NaN.
        if (di > 1 || dj > 1 || di + dj == 0)
        {
            ADD_FAILURE() << "step " << n << " is no neighbour step";
            return std::nan("");
        }
        // A diagonal step moves one along both axes, so di + dj is 2: (1, 1) to (2, 2) adds
        // Diagonal, and (1, 1) to (2, 1) adds 1.
        cost += di + dj == 2 ? Diagonal : 1.0;
    }
    return cost;
}

TEST_F(PathSearch, PathsOnSmallGrids)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        SubCell start, goal;
        bool found;
        double cost;
        std::vector<SubCell> exact; // when not empty, the whole list
    };
    // In the detour case, column 3 is wall in rows 1 and 2 only, so the route (1, 1), (2, 2), (3,
    // 3), (4, 2), (5, 1) takes four diagonal steps. In the walled-off case, rows 0 and 3 are wall
    // too, so no route exists; in the last case the goal (3, 1) is itself '#'.
    const Case cases[] = {
        {"straight corridor",
         {"#######", "#.....#", "#######"},
         {1, 1},
         {5, 1},
         true,
         4.0,
         {{5, 1}, {4, 1}, {3, 1}, {2, 1}, {1, 1}}},
        {"wall forces a detour",
         {"#######", "#..#..#", "#..#..#", "#.....#", "#######"},
         {1, 1},
         {5, 1},
         true,
         4 * Diagonal,
         {}},
        {"diagonal steps",
         {"#####", "#...#", "#...#", "#...#", "#####"},
         {1, 1},
         {3, 3},
         true,
         2 * Diagonal,
         {{3, 3}, {2, 2}, {1, 1}}},
        {"start is goal", {"###", "#.#", "###"}, {1, 1}, {1, 1}, true, 0.0, {{1, 1}}},
        {"goal walled off", {"#######", "#..#..#", "#..#..#", "#######"}, {1, 1}, {5, 1}, false, 0.0, {}},
        {"goal blocked", {"#####", "#..##", "#####"}, {1, 1}, {3, 1}, false, 0.0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestMap map;
        map.Build(1, 1);
        LoadGrid(map, c.rows);
        Platform::DebugOutputCapture trace;
        // The path starts with a stray entry 99, so the test shows that FindPath replaces its
        // contents, leaving the list empty on failure.
        std::vector<std::int32_t> path{99};
        ASSERT_EQ(map.GetPathfindingMap().FindPath(c.start.i, c.start.j, c.goal.i, c.goal.j, path), c.found);
        if (!c.found)
        {
            EXPECT_TRUE(path.empty());
            // A failed search prints exactly this one trace line.
            EXPECT_EQ(trace.Text(), "no path found\n");
            continue;
        }
        EXPECT_NEAR(CheckedCost(map.GetPathfindingMap(), path, c.start, c.goal), c.cost, 1e-4);
        if (!c.exact.empty())
        {
            EXPECT_EQ(ToSubCells(map.GetPathfindingMap(), path), c.exact);
        }
        char expected[64];
        // The trace counts one state fewer than the records made: a search that made 6 records
        // prints "checked total of 5 states".
        std::snprintf(expected, sizeof expected, "found path, checked total of %d states\n",
                      map.GetPathfindingMap().GetLastSearchUse().records - 1);
        EXPECT_EQ(trace.Text(), expected);
    }

    // Without a grid there is no search.
    TestMap bare;
    // Build without LoadGrid leaves no path grid, and FindPath then answers false.
    bare.Build(1, 1);
    std::vector<std::int32_t> path;
    EXPECT_FALSE(bare.GetPathfindingMap().FindPath(5, 5, 6, 6, path));
}

// From (5, 5) to (7, 6) on open ground the records of (6, 5) and (6, 6) tie on f: the newer, (6, 6),
// is taken out first and leads to the goal, whose record ties with (6, 5) again and is newer.
TEST_F(PathSearch, EqualEstimatesTakeTheNewestRecordFirst)
{
    TestMap map;
    map.Build(1, 1);
    LoadOpenGrid(map);
    std::vector<std::int32_t> path;
    ASSERT_TRUE(map.GetPathfindingMap().FindPath(5, 5, 7, 6, path));
    // The goal lies one straight and one diagonal step away, so the routes through (6, 5) and
    // through (6, 6) both cost 1 + Diagonal; the newest-first rule picks (6, 6).
    EXPECT_EQ(ToSubCells(map.GetPathfindingMap(), path), (std::vector<SubCell>{{7, 6}, {6, 6}, {5, 5}}));
}

// The search as written with a sorted list: records inserted before the first record whose f is not
// smaller. Answers the index list and the records made.
std::pair<std::vector<std::int32_t>, int> ListSearch(const CPathfindingMap& grid, SubCell start, SubCell goal)
{
    // Records live in a std::list, so pointers to them stay valid while more are appended; the
    // pool's size is the record count compared with GetLastSearchUse().records.
    struct Record
    {
        int i, j;
        float g, h;
        Record* predecessor;
    };
    std::list<Record> pool;
    std::list<Record*> open;
    // Maps a flat sub-cell index to its one record, so a sub-cell reached again reuses its record
    // instead of getting a new one.
    std::map<int, Record*> visited;
    const auto insert = [&open](Record* record) {
        const float f = record->g + record->h;
        // The scan stops at the first record whose f is not smaller, so a new record goes ahead of
        // all older records with equal f, and taking from the front takes the newest of a tie
        // first. Inserting f 3 into 2, 3, 3 puts it at position 1, before both 3s.
        auto at = open.begin();
        while (at != open.end() && (*at)->g + (*at)->h < f)
        {
            ++at;
        }
        open.insert(at, record);
    };
    // The start record has g and h of 0 and is never entered into visited, so a step back onto the
    // start makes a second record for it, which counts in the records made.
    pool.push_back({start.i, start.j, 0.0f, 0.0f, nullptr});
    open.push_back(&pool.back());
    // The order in which neighbours are tried decides which equal-f record is newest, so the
    // record-by-record comparison depends on it.
    const int steps[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    while (!open.empty())
    {
        Record* current = open.front();
        open.pop_front();
        // The goal is tested when its record is taken from the open list, not when it is made, so
        // a cheaper route found meanwhile can still replace it.
        if (current->i == goal.i && current->j == goal.j)
        {
            std::vector<std::int32_t> path;
            // Walking the predecessors back from the goal gives the goal-first order that FindPath
            // answers.
            for (const Record* r = current; r != nullptr; r = r->predecessor)
            {
                path.push_back(r->j * grid.GetWidth() + r->i);
            }
            return {path, static_cast<int>(pool.size())};
        }
        for (const auto& step : steps)
        {
            const int ni = current->i + step[0];
            const int nj = current->j + step[1];
            if (!grid.IsWalkable(ni, nj))
            {
                continue;
            }
            // g is summed in float, and h is computed in double and stored as float; the rounding
            // of f decides ties, and so it decides the exact order of records.
            const float g = current->g + (step[0] != 0 && step[1] != 0 ? 1.41419995f : 1.0f);
            const int dx = std::abs(ni - goal.i);
            const int dy = std::abs(nj - goal.j);
            // Octile distance: straight steps for the difference between the axes and diagonal
            // steps for the smaller one; dx 3 and dy 1 give 2 + Diagonal.
            const double h = (std::max(dx, dy) - std::min(dx, dy)) + std::min(dx, dy) * Diagonal;
            const auto known = visited.find(nj * grid.GetWidth() + ni);
            if (known != visited.end())
            {
                // A known record is kept unless the new g is strictly smaller, so an equal g never
                // re-opens it.
                if (known->second->g <= g)
                {
                    continue;
                }
                // A cheaper route re-opens the record even if it was already taken out: it leaves
                // the open list if it is there, takes the new g and predecessor, and goes back in
                // by its new f.
                open.remove(known->second);
                known->second->g = g;
                known->second->predecessor = current;
                insert(known->second);
                continue;
            }
            pool.push_back({ni, nj, g, static_cast<float>(h), current});
            insert(&pool.back());
            visited[nj * grid.GetWidth() + ni] = &pool.back();
        }
    }
    // When the open list runs empty there is no route; the records made are still answered.
    return {{}, static_cast<int>(pool.size())};
}

// On rough ground full of ties and re-opened records the search takes exactly the records, in exactly
// the order, that the sorted open list takes.
TEST_F(PathSearch, TakesRecordsInTheSortedListsOrder)
{
    TestMap map;
    map.Build(1, 1);
    // The fixed seed gives the same grid and the same searches on every run.
    std::mt19937 random(7);
    // 33 x 33 covers every sub-cell of a 1 x 1 build; a sub-cell is blocked when the draw modulo
    // 100 is below 45.
    std::vector<std::string> rows(33, std::string(33, '.'));
    for (std::string& row : rows)
    {
        for (char& c : row)
        {
            c = random() % 100 < 45 ? '#' : '.';
        }
    }
    LoadGrid(map, rows);
    const CPathfindingMap& grid = map.GetPathfindingMap();
    int searches = 0;
    int found = 0;
    while (searches < 60)
    {
        // A pair with a blocked end is drawn again without being counted, so exactly 60 searches
        // run.
        const SubCell start{static_cast<int>(random() % 33), static_cast<int>(random() % 33)};
        const SubCell goal{static_cast<int>(random() % 33), static_cast<int>(random() % 33)};
        if (!grid.IsWalkable(start.i, start.j) || !grid.IsWalkable(goal.i, goal.j))
        {
            continue;
        }
        ++searches;
        SCOPED_TRACE(::testing::Message() << start.i << "," << start.j << " to " << goal.i << "," << goal.j);
        const auto [expected, records] = ListSearch(grid, start, goal);
        std::vector<std::int32_t> path;
        EXPECT_EQ(map.GetPathfindingMap().FindPath(start.i, start.j, goal.i, goal.j, path),
                  !expected.empty());
        EXPECT_EQ(path, expected);
        // Equal record counts show that the search made the same records, re-opened ones included,
        // and not just the same path.
        EXPECT_EQ(map.GetPathfindingMap().GetLastSearchUse().records, records);
        found += expected.empty() ? 0 : 1;
    }
    // Both outcomes were met.
    EXPECT_GT(found, 10);
    EXPECT_LT(found, searches);
}

// A serpentine maze over 12 x 12 cells: rows of sub-cells with an even j are open, the odd rows are
// walls with one gap, at the east end and the west end in turn. Cells (1, 1) .. (1, 10) are linked south.
void BuildSerpentine(TestMap& map, std::vector<std::string>& rows)
{
    // Build(10, 10) gives 12 x 12 cells with the border, so side is 132 sub-cells.
    map.Build(10, 10);
    // CanWalkNorth on cells (1, 2) to (1, 10) gives cells (1, 1) to (1, 10) a cell route down
    // column 1, the route WalkTo falls back on.
    for (int y = 2; y <= 10; ++y)
    {
        map.GetCell(1, y).walkBits |= MapCell::CanWalkNorth;
    }
    map.Reveal(1, 1, -1);
    const int side = map.GetSize().cx * 11;
    rows.assign(static_cast<std::size_t>(side), std::string(static_cast<std::size_t>(side), '.'));
    // For j = 1, j / 2 is 0 and the gap is in the last column; for j = 3 it is 1 and the gap is in
    // column 0. Each open row therefore joins the next only at one end, so every row pair passed
    // means walking the full width.
    for (int j = 1; j < side; j += 2)
    {
        std::string& row = rows[static_cast<std::size_t>(j)];
        row = std::string(static_cast<std::size_t>(side), '#');
        row[(j / 2) % 2 == 0 ? row.size() - 1 : 0] = '.';
    }
}

TEST_F(PathSearch, SearchThatNeedsMoreRecordsThanThePoolFailsAndTheWalkKeepsItsCellRoute)
{
    TestMap map;
    std::vector<std::string> rows;
    BuildSerpentine(map, rows);
    LoadGrid(map, rows);

    // Rows 16 to 38: eleven turns of 132 sub-cells fit into the pool.
    std::vector<std::int32_t> path;
    // Rows 16 to 38 cross the 11 wall rows 17, 19, ..., 37, each turn running along a 132-sub-cell
    // row.
    ASSERT_TRUE(map.GetPathfindingMap().FindPath(16, 16, 16, 38, path));
    EXPECT_FALSE(map.GetPathfindingMap().GetLastSearchUse().poolExhausted);
    CheckedCost(map.GetPathfindingMap(), path, {16, 16}, {16, 38});

    // Rows 16 to 114, about 6,000 sub-cells of corridor, do not.
    Platform::DebugOutputCapture trace;
    EXPECT_FALSE(map.GetPathfindingMap().FindPath(16, 16, 16, 114, path));
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(map.GetPathfindingMap().GetLastSearchUse().poolExhausted);
    // When the pool runs out, the records made equal RecordPoolSize exactly.
    EXPECT_EQ(map.GetPathfindingMap().GetLastSearchUse().records, CPathfindingMap::RecordPoolSize);
    EXPECT_EQ(trace.Text(), "no path found\n");

    // The walk to cell (1, 10), whose centre sub-cell (16, 115) lies in a wall: the nearest free one is
    // (16, 114), which the pool does not reach; the figure walks the cell route.
    ASSERT_TRUE(map.WalkTo(1, 10));
    // Ten waypoints are the cell centres from (1, 10) back to (1, 1), goal first: entry n is (1.5,
    // 10.5 - n).
    ASSERT_EQ(map.GetWaypointCount(), 10u);
    for (int n = 0; n < 10; ++n)
    {
        EXPECT_EQ(map.GetPath()[static_cast<std::size_t>(n)],
                  BaseLib::CVector2(1.5f, 10.5f - static_cast<float>(n)));
    }
}

// Three cells in a row linked east; the middle one has a passage. Rows and columns 3 and 8 of it are
// closed while it is not revealed.
TEST_F(PathSearch, UnrevealedPassageCellsGatesAreNotEntered)
{
    struct Case
    {
        const char* name;
        bool revealed;
        bool detourOpen; // the cells above the row are walkable
        bool found;
    };
    const Case cases[] = {
        {"revealed: straight through", true, false, true},
        {"closed: around through the cells above", false, true, true},
        {"closed without a way around", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestMap map;
        // Build(3, 2) gives 5 x 4 cells, a 55 x 44 sub-cell grid; LoadGrid drops the picture's 11
        // extra rows.
        map.Build(3, 2);
        map.GetCell(1, 1).walkBits |= MapCell::CanWalkEast;
        map.GetCell(2, 1).walkBits |= MapCell::CanWalkEast;
        for (int x = 1; x <= 3; ++x)
        {
            map.GetCell(x, 1).state |= MapCell::StateRevealed;
        }
        // Clearing StateRevealed on the middle cell closes its gate sub-cells.
        if (!c.revealed)
        {
            map.GetCell(2, 1).state &= ~MapCell::StateRevealed;
        }
        // Cell row 1 (j 11 .. 21) walkable from cell (1, 1) to (3, 1), and cell row 0 when the detour is
        // open.
        std::vector<std::string> rows(55, std::string(55, '#'));
        // Sub-cells 11 to 43 across span cells 1 to 3; rows 0 to 10 are the border cell row above,
        // opened only for the detour.
        for (int j = c.detourOpen ? 0 : 11; j <= 21; ++j)
        {
            for (int i = 11; i <= 43; ++i)
            {
                rows[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = '.';
            }
        }
        LoadGrid(map, rows);
        std::vector<std::int32_t> path;
        // (16, 16) and (38, 16) are the centre sub-cells of cells (1, 1) and (3, 1), at 11 * cell
        // + 5.
        ASSERT_EQ(map.GetPathfindingMap().FindPath(16, 16, 38, 16, path), c.found);
        if (!c.found)
        {
            continue;
        }
        const double cost = CheckedCost(map.GetPathfindingMap(), path, {16, 16}, {38, 16});
        // Only the straight run along row 16 costs 22 straight steps. A closed middle cell shuts
        // columns 25 and 30 over its whole height, so the route must climb into cell row 0 and
        // costs more.
        EXPECT_EQ(cost == 22.0, c.revealed);
        for (const SubCell& s : ToSubCells(map.GetPathfindingMap(), path))
        {
            // s.i / 11 and s.j / 11 give the cell, and s.i % 11 and s.j % 11 the place inside it.
            if (!c.revealed && s.i / 11 == 2 && s.j / 11 == 1)
            {
                EXPECT_TRUE(s.i % 11 != 3 && s.i % 11 != 8 && s.j % 11 != 3 && s.j % 11 != 8)
                    << s.i << "," << s.j;
            }
        }
    }
}

TEST_F(PathSearch, NearestFreeSearchesRingsInOrder)
{
    TestMap map;
    map.Build(3, 3);
    // (27, 27) is the centre sub-cell of cell (2, 2) in the 55 x 55 grid of Build(3, 3).
    const int ci = 27;
    const int cj = 27;
    // Ring 2 in the order it is searched: k = 0 then k = 1, four candidates each.
    const std::vector<SubCell> ring = {{ci, cj - 2},     {ci - 2, cj},     {ci, cj + 2},
                                       {ci + 2, cj},     {ci - 1, cj - 1}, {ci - 1, cj + 1},
                                       {ci + 1, cj + 1}, {ci + 1, cj - 1}};
    const auto gridWith = [&](const std::vector<SubCell>& free) {
        std::vector<std::string> rows(55, std::string(55, '#'));
        for (const SubCell& s : free)
        {
            rows[static_cast<std::size_t>(s.j)][static_cast<std::size_t>(s.i)] = '.';
        }
        return rows;
    };
    // Freeing candidate n and every later one, with all earlier ones blocked, shows that n wins
    // over each later candidate, which pins the whole order within the ring.
    for (std::size_t n = 0; n < ring.size(); ++n)
    {
        SCOPED_TRACE(n);
        // The candidate n and every later one free: n is taken.
        LoadGrid(map,
                 gridWith(std::vector<SubCell>(ring.begin() + static_cast<std::ptrdiff_t>(n), ring.end())));
        int i = ci;
        int j = cj;
        // FindNearestFree moves i and j in place to the sub-cell it finds, and leaves them
        // unchanged when it finds none.
        ASSERT_TRUE(map.GetPathfindingMap().FindNearestFree(i, j));
        EXPECT_EQ((SubCell{i, j}), ring[n]);
    }

    struct Case
    {
        const char* name;
        std::vector<SubCell> free;
        SubCell from;
        bool found;
        SubCell result;
    };
    // Rings go by the sum of the absolute offsets: (6, 4) lies in ring 10, still reached, and (6,
    // 5) in ring 11, beyond reach. A walkable start is answered as it is, even with a free
    // neighbour.
    const Case cases[] = {
        {"walkable stays", {{ci, cj}, {ci, cj - 1}}, {ci, cj}, true, {ci, cj}},
        {"ring 1 before ring 2", {{ci, cj - 2}, {ci + 1, cj}}, {ci, cj}, true, {ci + 1, cj}},
        {"distance 10 reached", {{ci + 6, cj + 4}}, {ci, cj}, true, {ci + 6, cj + 4}},
        {"distance 11 is too far", {{ci + 6, cj + 5}}, {ci, cj}, false, {ci, cj}},
        // From the corner sub-cell (0, 0), candidates outside the grid count as blocked.
        {"outside is blocked", {{0, 3}}, {0, 0}, true, {0, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadGrid(map, gridWith(c.free));
        int i = c.from.i;
        int j = c.from.j;
        EXPECT_EQ(map.GetPathfindingMap().FindNearestFree(i, j), c.found);
        EXPECT_EQ((SubCell{i, j}), c.result);
    }

    TestMap bare;
    bare.Build(1, 1);
    int i = 5;
    int j = 5;
    // Without a path grid FindNearestFree answers false.
    EXPECT_FALSE(bare.GetPathfindingMap().FindNearestFree(i, j));
}

// a - b
//     |
//     c
TEST_F(PathSearch, WalkFollowsTheFinePathWhenThereIsOne)
{
    const auto build = [](TestMap& map) {
        // a, b and c become cells (1, 1), (2, 1) and (2, 2), as the cell-centre path below shows.
        map.Build({"a-b", "  |", "  c"});
        map.Reveal(1, 1, -1);
    };
    TestMap straight;
    build(straight);
    ASSERT_TRUE(straight.WalkTo(2, 2));
    // Without a path file: cell centres.
    EXPECT_EQ(straight.GetPath(), (std::vector<BaseLib::CVector2>{{2.5f, 2.5f}, {2.5f, 1.5f}, {1.5f, 1.5f}}));

    TestMap map;
    build(map);
    LoadOpenGrid(map);
    ASSERT_TRUE(map.WalkTo(2, 2));
    EXPECT_EQ(map.GetWalkingSpeed(), 2.0f);
    // The straight diagonal from the figure's sub-cell (16, 16) to c's centre sub-cell (27, 27), goal first.
    ASSERT_EQ(map.GetWaypointCount(), 12u);
    for (std::size_t n = 0; n < 12; ++n)
    {
        const int at = 27 - static_cast<int>(n);
        EXPECT_EQ(map.GetPath()[n], CPathfindingMap::GridToPosition(at, at)) << n;
    }

    // The figure walks it to c's centre.
    for (int step = 0; step < 200 && map.IsWalking(); ++step)
    {
        map.Update(0.02);
    }
    EXPECT_FALSE(map.IsWalking());
    EXPECT_NEAR(map.GetPlayerPosition().x, 2.5f, 1e-5);
    EXPECT_NEAR(map.GetPlayerPosition().y, 2.5f, 1e-5);
}

// Single-source distances over the same grid, neighbours and gate rule.
std::vector<double> Dijkstra(const CMap& map, const CPathfindingMap& grid, SubCell start)
{
    const int width = grid.GetWidth();
    std::vector<double> distance(static_cast<std::size_t>(width * grid.GetHeight()),
                                 std::numeric_limits<double>::infinity());
    using Entry = std::pair<double, int>;
    // Min-queue on distance; a sub-cell is queued again on each improvement, and stale entries are
    // skipped when popped.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    distance[static_cast<std::size_t>(start.j * width + start.i)] = 0.0;
    queue.emplace(0.0, start.j * width + start.i);
    while (!queue.empty())
    {
        const auto [d, index] = queue.top();
        queue.pop();
        if (d > distance[static_cast<std::size_t>(index)])
        {
            continue;
        }
        for (int dj = -1; dj <= 1; ++dj)
        {
            for (int di = -1; di <= 1; ++di)
            {
                const int ni = index % width + di;
                const int nj = index / width + dj;
                if ((di == 0 && dj == 0) || !grid.IsWalkable(ni, nj))
                {
                    continue;
                }
                // Gate sub-cells lie at place 3 or 8 across or down within their cell; they are
                // closed only in a cell that has a passage and is not revealed.
                const bool gate = ni % 11 == 3 || ni % 11 == 8 || nj % 11 == 3 || nj % 11 == 8;
                if (gate && map.HasAnyPassage(ni / 11, nj / 11) &&
                    !map.GetCell(ni / 11, nj / 11).IsRevealed())
                {
                    continue;
                }
                // The step costs are those of CheckedCost, so the distances compare directly with
                // path costs.
                const double next = d + (di != 0 && dj != 0 ? Diagonal : 1.0);
                if (next < distance[static_cast<std::size_t>(nj * width + ni)])
                {
                    distance[static_cast<std::size_t>(nj * width + ni)] = next;
                    queue.emplace(next, nj * width + ni);
                }
            }
        }
    }
    return distance;
}

TEST_F(PathSearch, PathsOnTheLargeMapStandInAreShortest)
{
    BaseLib::CPathAliases aliases;
    aliases.RegisterPathAlias("interface", PathOf("interface"));
    const std::string file = LargeMapStandIn::Write(Root());
    TestMap map;
    map.SetPathAliases(&aliases);
    ASSERT_TRUE(map.LoadXml(0, file));
    ASSERT_NE(map.GetPathfindingMap().GetGrid(), nullptr);
    int passageCells = 0;
    for (int y = 0; y < map.GetSize().cy; ++y)
    {
        for (int x = 0; x < map.GetSize().cx; ++x)
        {
            // Every cell is revealed first, so no gate is closed and the reference distances are
            // plain shortest distances.
            map.GetCell(x, y).state |= MapCell::StateRevealed;
            passageCells += map.HasAnyPassage(x, y) ? 1 : 0;
        }
    }
    ASSERT_EQ(passageCells, LargeMapStandIn::PassageCells);
    const BaseLib::CPoint startCell = map.GetStartCell();
    SubCell start{};
    // CellToGrid gives the sub-cell of a cell, the point each search starts from or goes to.
    CPathfindingMap::CellToGrid(startCell.x, startCell.y, start.i, start.j);
    const std::vector<double> distance = Dijkstra(map, map.GetPathfindingMap(), start);

    int found = 0;
    int exhausted = 0;
    for (int y = 0; y < map.GetSize().cy; ++y)
    {
        for (int x = 0; x < map.GetSize().cx; ++x)
        {
            if (!map.HasAnyPassage(x, y))
            {
                continue;
            }
            SCOPED_TRACE(::testing::Message() << "cell " << x << "," << y);
            SubCell goal{};
            CPathfindingMap::CellToGrid(x, y, goal.i, goal.j);
            std::vector<std::int32_t> path;
            // A failed search is accepted only as pool exhaustion; any other failure fails the
            // test.
            if (!map.GetPathfindingMap().FindPath(start.i, start.j, goal.i, goal.j, path))
            {
                EXPECT_TRUE(map.GetPathfindingMap().GetLastSearchUse().poolExhausted);
                ++exhausted;
                continue;
            }
            ++found;
            const double reference =
                distance[static_cast<std::size_t>(goal.j * map.GetPathfindingMap().GetWidth() + goal.i)];
            // Each path found must be a shortest one, matching the Dijkstra distance to within
            // 1e-3.
            EXPECT_NEAR(CheckedCost(map.GetPathfindingMap(), path, start, goal), reference, 1e-3);
        }
    }
    // The counts are printed for the reader; only found > 0 is required, since how many searches
    // run out of records depends on the map file.
    std::printf("large map stand-in: %d of %d searches found their path, %d ran out of records\n", found,
                passageCells, exhausted);
    EXPECT_GT(found, 0);
}

} // namespace
