/*
 * Reads, writes and builds levels in the generator's text form. ParseLevelSource walks the text
 * line by line through a header, a grid and a legend section. It then checks the whole level
 * against the game's board sizes, board models and exits, fills the cell list row by row, and
 * checks each link group's shape with IsConnected and IsLine. LevelSourceText writes a parsed
 * source back in the same line grammar. BuildLevelPuzzle turns it into puzzle blocks. Both read
 * only the fields ParseLevelSource fills, so they expect a source it has accepted.
 */
#include "mediagen/content/LevelSource.h"

#include "mediagen/common/GameFacts.h"

#include "puzzle/Block.h"
#include "puzzle/BlockFactory.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace MediaGen
{

namespace
{

// One legend line as read. Group stays -1 when the line gives no link group. Line is kept so that
// a group failing its shape checks is reported on the legend line that named it.
struct LegendEntry
{
    std::string type;
    int group = -1;
    int line = 0;
};

// Splits a line into its whitespace-separated words.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
    {
        words.push_back(word);
    }
    return words;
}

// Accepts only one to six decimal digits, so stoi cannot overflow and a sign is refused. A link
// group or exit offset read through here is therefore never negative. On false, value is left as
// it was.
bool ParseNumber(const std::string& text, int& value)
{
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        return false;
    }
    value = std::stoi(text);
    return true;
}

// Known means a game region's name with "1" appended, or exactly one of the tutorial environments.
bool IsKnownEnvironment(const std::string& name)
{
    const std::vector<std::string>& regions = GameRegions();
    const std::vector<std::string>& tutorials = TutorialEnvironments();
    return std::any_of(regions.begin(), regions.end(),
                       [&](const std::string& region) { return name == region + "1"; }) ||
           std::find(tutorials.begin(), tutorials.end(), name) != tutorials.end();
}

// True when the cells of the group form one shape connected through shared edges.
bool IsConnected(const LevelSource& source, int group)
{
    // The scan counts every member and pushes only the first one met in row order. A depth-first
    // fill over edge neighbours of the same group then counts each cell it pops as reached. The
    // group is connected when both counts agree. A group with no cells gives 0 == 0 and passes
    // here.
    std::vector<char> seen(source.cells.size(), 0);
    std::vector<std::pair<int, int>> open;
    size_t members = 0;
    for (int y = 0; y < source.height; ++y)
    {
        for (int x = 0; x < source.width; ++x)
        {
            if (source.At(x, y).group == group)
            {
                ++members;
                if (open.empty() && !seen[static_cast<size_t>(y * source.width + x)])
                {
                    open.emplace_back(x, y);
                    seen[static_cast<size_t>(y * source.width + x)] = 1;
                }
            }
        }
    }
    size_t reached = 0;
    while (!open.empty())
    {
        const auto [x, y] = open.back();
        open.pop_back();
        ++reached;
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps)
        {
            const int nx = x + step[0];
            const int ny = y + step[1];
            // The index is only used after the four bounds tests pass, because && stops at the
            // first false test.
            const size_t index = static_cast<size_t>(ny * source.width + nx);
            if (nx >= 0 && ny >= 0 && nx < source.width && ny < source.height && !seen[index] &&
                source.At(nx, ny).group == group)
            {
                seen[index] = 1;
                open.emplace_back(nx, ny);
            }
        }
    }
    return reached == members;
}

// True when the cells of the group lie in one row or in one column: a piece is a line of cells.
bool IsLine(const LevelSource& source, int group)
{
    // Gathers the distinct rows and columns the group touches. For cells (2,1), (3,1) and (4,1),
    // rows is {1} and the answer is true. A group with no cells touches neither and answers false.
    // Together with IsConnected this means one gap-free run of cells.
    std::set<int> rows;
    std::set<int> columns;
    for (int y = 0; y < source.height; ++y)
    {
        for (int x = 0; x < source.width; ++x)
        {
            if (source.At(x, y).group == group)
            {
                rows.insert(y);
                columns.insert(x);
            }
        }
    }
    return rows.size() == 1 || columns.size() == 1;
}

} // namespace

bool ParseLevelSource(const std::string& file, const std::string& text, LevelSource& source,
                      std::string& error)
{
    // The output is reset first, so on a fault it holds only what was read before it.
    source = LevelSource{};
    source.file = file;
    const auto fail = [&](int line, const std::string& what) {
        error = file + ":" + std::to_string(line) + ": " + what;
        return false;
    };

    // Header keys are taken only before "grid". In Grid every other line is a row, and in Legend
    // every other line is an entry. A header key written after "grid", such as a lone "binary", is
    // therefore read as a grid row.
    enum class Section
    {
        Header,
        Grid,
        Legend
    };
    Section section = Section::Header;
    // Rows keep their line numbers so that length and legend faults name the row's line. exitLines
    // runs parallel to source.exits for the same reason.
    std::vector<std::pair<std::string, int>> rows;
    std::vector<int> exitLines;
    std::map<char, LegendEntry> legend;
    int boardLine = 0;
    int gridLine = 0;

    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);)
    {
        ++number;
        // Dropping a trailing carriage return lets files with CRLF line ends parse the same as LF
        // ones.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        const std::vector<std::string> words = Words(line);
        // Blank lines and lines whose first word begins with "#" are skipped in every section.
        if (words.empty() || words[0][0] == '#')
        {
            continue;
        }
        // A lone "grid" or "legend" switches section. A second "grid" is refused, and so is
        // "legend" before any "grid". A repeated "legend" just stays in the legend section.
        if (words.size() == 1 && (words[0] == "grid" || words[0] == "legend"))
        {
            if (words[0] == "grid")
            {
                if (gridLine != 0)
                {
                    return fail(number, "a second grid");
                }
                gridLine = number;
                section = Section::Grid;
            }
            else
            {
                if (gridLine == 0)
                {
                    return fail(number, "the legend comes before the grid");
                }
                section = Section::Legend;
            }
            continue;
        }
        if (section == Section::Grid)
        {
            if (words.size() != 1)
            {
                return fail(number, "a grid row is one word of cells");
            }
            rows.emplace_back(words[0], number);
            continue;
        }
        if (section == Section::Legend)
        {
            // The first word must be a single character, followed by a type and at most one group.
            if (words[0].size() != 1 || words.size() < 2 || words.size() > 3)
            {
                return fail(number, "a legend line is a character, a block type and an optional link group");
            }
            const char character = words[0][0];
            if (character == '.')
            {
                return fail(number, "\".\" is the empty cell and takes no legend entry");
            }
            if (legend.count(character) != 0)
            {
                return fail(number, std::string("a second legend entry for \"") + character + "\"");
            }
            LegendEntry entry{words[1], -1, number};
            if (!IsBlockType(entry.type))
            {
                return fail(number, "unknown block type \"" + entry.type + "\"");
            }
            // These two pass IsBlockType but are refused, because a grid cell cannot hold them.
            if (entry.type == "wall" || entry.type == "levelsolvedtrigger")
            {
                return fail(number, "\"" + entry.type + "\" belongs to the border, not to a cell");
            }
            if (words.size() == 3 && !ParseNumber(words[2], entry.group))
            {
                return fail(number, "the link group \"" + words[2] + "\" is not a number");
            }
            legend[character] = entry;
            continue;
        }
        const std::string& key = words[0];
        // Each header key needs its exact word count. A known key with the wrong count falls
        // through to the unknown-line fault.
        if (key == "binary" && words.size() == 1)
        {
            source.binary = true;
        }
        else if (key == "gfxset" && words.size() == 2)
        {
            const std::vector<std::string>& sets = GameGfxSets();
            if (std::find(sets.begin(), sets.end(), words[1]) == sets.end())
            {
                return fail(number, "unknown gfx set \"" + words[1] + "\"");
            }
            source.gfxSet = words[1];
        }
        else if (key == "environment" && words.size() == 2)
        {
            if (!IsKnownEnvironment(words[1]))
            {
                return fail(number, "unknown environment \"" + words[1] + "\"");
            }
            source.environment = words[1];
        }
        else if (key == "board" && words.size() == 2)
        {
            source.board = words[1];
            boardLine = number;
        }
        else if (key == "exit" && words.size() == 3)
        {
            // The side's position in this list becomes exit.side: north 0, south 1, west 2, east
            // 3. LevelSourceText writes the names back from the same order.
            static const std::vector<std::string> sides = {"north", "south", "west", "east"};
            const auto side = std::find(sides.begin(), sides.end(), words[1]);
            PuzzleExit exit;
            if (side == sides.end())
            {
                return fail(number, "unknown exit side \"" + words[1] + "\"");
            }
            if (!ParseNumber(words[2], exit.offset))
            {
                return fail(number, "the exit offset \"" + words[2] + "\" is not a number");
            }
            exit.side = static_cast<int32_t>(side - sides.begin());
            source.exits.push_back(exit);
            exitLines.push_back(number);
        }
        else
        {
            return fail(number, "unknown line \"" + line + "\"");
        }
    }

    if (source.gfxSet.empty() || source.environment.empty() || source.board.empty())
    {
        return fail(0, "gfxset, environment and board are needed");
    }
    if (rows.empty())
    {
        return fail(0, "no grid");
    }
    if (source.exits.empty())
    {
        return fail(0, "no exit");
    }
    source.gridLine = gridLine;
    // The first row sets the width, and every later row must match it.
    source.width = static_cast<int>(rows[0].first.size());
    source.height = static_cast<int>(rows.size());
    for (const auto& [row, line] : rows)
    {
        if (static_cast<int>(row.size()) != source.width)
        {
            return fail(line, "the row is " + std::to_string(row.size()) + " cells long, the first " +
                                  std::to_string(source.width));
        }
    }
    // The grid's size must be one the game has a board model for, and the board line must name
    // exactly that model.
    const std::vector<BoardSize>& sizes = GameBoardSizes();
    const BoardSize size{source.width, source.height};
    if (std::none_of(sizes.begin(), sizes.end(),
                     [&](const BoardSize& s) { return s.width == size.width && s.height == size.height; }))
    {
        return fail(gridLine, "no board model for a " + std::to_string(size.width) + "x" +
                                  std::to_string(size.height) + " grid");
    }
    if (source.board != BoardModelName(size))
    {
        return fail(boardLine, "the board \"" + source.board + "\" is not the one of the " +
                                   std::to_string(size.width) + "x" + std::to_string(size.height) + " grid");
    }
    for (size_t i = 0; i < source.exits.size(); ++i)
    {
        const PuzzleExit& exit = source.exits[i];
        // North and south edges run along the width; west and east edges run along the height. In
        // a 6x4 grid, "exit east 4" tests 4 against 4 and is refused, while "exit north 5" passes.
        const int edge =
            exit.side == DirectionNorth || exit.side == DirectionSouth ? source.width : source.height;
        if (exit.offset >= edge)
        {
            return fail(exitLines[i], "the exit lies beyond the edge of " + std::to_string(edge) + " cells");
        }
    }

    // Cells are appended row by row, so At(x, y) finds them at y * width + x. A "." cell keeps an
    // empty type and group -1.
    for (const auto& [row, line] : rows)
    {
        for (const char character : row)
        {
            LevelCell cell;
            cell.character = character;
            if (character != '.')
            {
                const auto entry = legend.find(character);
                if (entry == legend.end())
                {
                    return fail(line, std::string("\"") + character + "\" has no legend entry");
                }
                cell.type = entry->second.type;
                cell.group = entry->second.group;
            }
            source.cells.push_back(cell);
        }
    }
    // Every grouped legend entry is checked. Several characters may share one group, and the
    // checks then cover all their cells together. A grouped character that never appears in the
    // grid fails the straight-line check.
    for (const auto& [character, entry] : legend)
    {
        if (entry.group < 0)
        {
            continue;
        }
        if (!IsConnected(source, entry.group))
        {
            return fail(entry.line,
                        "the link group " + std::to_string(entry.group) + " is not one connected shape");
        }
        if (!IsLine(source, entry.group))
        {
            return fail(entry.line,
                        "the link group " + std::to_string(entry.group) + " is not a straight line");
        }
    }
    return true;
}

// The legend is gathered while the grid is written. listed.insert(...).second is true only on a
// character's first appearance in row order, so each character gets one legend line. Legend
// entries whose character no cell uses are not written.
std::string LevelSourceText(const LevelSource& source, const std::vector<std::string>& comments)
{
    static const char* const sides[] = {"north", "south", "west", "east"};
    std::string text;
    for (const std::string& comment : comments)
    {
        text += "# " + comment + "\n";
    }
    text +=
        "gfxset " + source.gfxSet + "\nenvironment " + source.environment + "\nboard " + source.board + "\n";
    for (const PuzzleExit& exit : source.exits)
    {
        // Masking with 3 keeps the index inside the four names.
        text += std::string("exit ") + sides[exit.side & 3] + " " + std::to_string(exit.offset) + "\n";
    }
    text += source.binary ? "binary\ngrid\n" : "grid\n";
    std::string legend;
    std::set<char> listed;
    for (int y = 0; y < source.height; ++y)
    {
        for (int x = 0; x < source.width; ++x)
        {
            const LevelCell& cell = source.At(x, y);
            text += cell.character;
            if (cell.character != '.' && listed.insert(cell.character).second)
            {
                legend += std::string(1, cell.character) + " " + cell.type +
                          (cell.group >= 0 ? " " + std::to_string(cell.group) : "") + "\n";
            }
        }
        text += "\n";
    }
    return text + "legend\n" + legend;
}

// Blocks are made in row order, top to bottom and left to right. So when a block is made, its west
// and north cells are already in placed, and each block is linked only to those two.
void BuildLevelPuzzle(const LevelSource& source, CEditablePuzzle& puzzle)
{
    puzzle.SetGridSize(source.width, source.height);
    puzzle.SetExits(source.exits);
    puzzle.SetGfxSetName(source.gfxSet);
    puzzle.SetEnvironmentName(source.environment);
    puzzle.SetBoardName(source.board);

    std::vector<CBlock*> placed(source.cells.size(), nullptr);
    for (int y = 0; y < source.height; ++y)
    {
        for (int x = 0; x < source.width; ++x)
        {
            const LevelCell& cell = source.At(x, y);
            if (cell.character == '.')
            {
                continue;
            }
            CBlock* block = CreateBlockByType(&puzzle, cell.type);
            block->SetPosition(static_cast<float>(x), static_cast<float>(y));
            const auto linkTo = [&](int ox, int oy, BlockDirection side) {
                // Nothing is linked for a neighbour outside the grid, an ungrouped cell, or a
                // neighbour in another group. A grouped neighbour is never ".", so placed holds
                // its block.
                if (ox < 0 || oy < 0 || cell.group < 0 || source.At(ox, oy).group != cell.group)
                {
                    return;
                }
                block->SetNeighbour(side, placed[static_cast<size_t>(oy * source.width + ox)]);
            };
            linkTo(x - 1, y, DirectionWest);
            linkTo(x, y - 1, DirectionNorth);
            placed[static_cast<size_t>(y * source.width + x)] = block;
            puzzle.AddBlock(block);
        }
    }
    // Ids restart at 1 on every call and follow the order GetBlocks lists the blocks in.
    int32_t id = 1;
    for (CBlock* block : puzzle.GetBlocks())
    {
        block->SetIdFromFile(id++);
    }
    // The start snapshot is taken last, once every block is added, linked and numbered.
    puzzle.TakeStartSnapshot();
}

} // namespace MediaGen
