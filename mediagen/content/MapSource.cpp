/*
 * Turns a map's text source into a CEditableMap, checks a finished map's content, and reads a
 * route of steps across its cells. ParseMapSource reads the text in three parts: a head with the
 * setting, a grid in which cells sit at even columns and rows with passage characters between
 * them, and legend lines that give each cell character its tile and content. Each grid cell copies
 * the cell built from its character's legend entry, gains walk bits from its own north and east
 * passages, and the layout is finished only after every check has passed. Every check reports its
 * first failure as "file:line: reason" and returns false.
 */
#include "mediagen/content/MapSource.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

namespace MediaGen
{

namespace
{

// One parsed legend line, kept per cell character until the grid is laid out.
struct LegendEntry
{
    // The template copied whole into every grid cell that shows this character.
    MapCell cell;
    // The legend line's number, quoted when a character is given a second legend line or a level
    // lies beyond the map's levels.
    int line = 0;
    // The level's number in the list (1 = first), 0 for none.
    int level = 0;
};

// Splits on whitespace, so a blank or all-space line gives no words, and callers skip such lines.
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

// A whole decimal number within [low, high].
bool ReadNumber(const std::string& text, int low, int high, int& value)
{
    // Nine digits at most keeps any value within int before the range check, whatever the sign.
    if (text.empty() || text.size() > 9)
    {
        return false;
    }
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // A nonzero end character rejects trailing text such as "12x"; a leading sign is read by
    // strtol and then left to the range check.
    if (*end != '\0' || number < low || number > high)
    {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

int KeyIndex(const std::string& word)
{
    // Only upper-case letters count; the index is later used as a shift, so "B" moves a key bit
    // one place up from its A bit.
    return word == "A" ? 0 : word == "B" ? 1 : word == "C" ? 2 : -1;
}

// The position of a name in the list is the code that ReadLegendContent shifts into the cell's
// flags, so the order of the names fixes the codes.
int TriggerCode(const std::string& word)
{
    static const char* const names[] = {"entered", "solved", "opened", "keymissing", "always"};
    for (int i = 0; i < 5; ++i)
    {
        if (word == names[i])
        {
            return i;
        }
    }
    return -1;
}

// As with triggers, the index is the stored code; "none" is 0, so "action none" leaves the flags
// as they were.
int ActionCode(const std::string& word)
{
    static const char* const names[] = {"none",       "walknorth", "walksouth", "startpuzzle",
                                        "walknorth2", "removefog", "walkeast",  "walkwest"};
    for (int i = 0; i < 8; ++i)
    {
        if (word == names[i])
        {
            return i;
        }
    }
    return -1;
}

// '-' and '=' join cells side by side, '|' and '!' join them one above the other; '=' and '!' also
// set a HideObstacle bit in ParseMapSource.
bool IsPassage(char c, bool horizontal)
{
    return horizontal ? (c == '-' || c == '=') : (c == '|' || c == '!');
}

// A space is also what the grid reader returns past the end of a short line, so missing columns
// count as no cell.
bool IsNoCell(char c)
{
    return c == '.' || c == ' ';
}

// Reads one legend line's content after the character and tile; false with reason on a fault.
bool ReadLegendContent(const std::vector<std::string>& words, LegendEntry& entry, std::string& reason)
{
    MapCell& cell = entry.cell;
    // Words 0 and 1 are the cell character and tile name, so content starts at index 2; each
    // keyword consumes its own arguments by advancing i.
    for (size_t i = 2; i < words.size(); ++i)
    {
        const std::string& word = words[i];
        const bool hasValue = i + 1 < words.size();
        int number = 0;
        if (word == "level" || word == "exit" || word == "gold" || word == "treasure")
        {
            // Accepted ranges: exit 0 to 15, treasure 1 to 255, level 1 to 256, gold 1 to 1000000;
            // only exit may be 0.
            const int high = word == "exit" ? 15 : word == "treasure" ? 255 : word == "level" ? 256 : 1000000;
            if (!hasValue || !ReadNumber(words[i + 1], word == "exit" ? 0 : 1, high, number))
            {
                reason = "\"" + word + "\" needs a number from " + (word == "exit" ? "0" : "1") + " to " +
                         std::to_string(high);
                return false;
            }
            ++i;
            if (word == "level")
            {
                entry.level = number;
                // The legend counts levels from 1 while the cell's puzzle index counts from 0, so
                // "level 3" stores puzzle 2.
                cell.puzzle = number - 1;
            }
            else if (word == "exit")
            {
                // The exit id sits above ExitIdShift beside the Exit flag; CheckMapContent later
                // demands exactly one exit with id 0.
                cell.flags |= MapCell::Exit | (static_cast<std::uint32_t>(number) << MapCell::ExitIdShift);
            }
            else if (word == "gold")
            {
                cell.goldreq = number;
            }
            else
            {
                cell.flags |= static_cast<std::uint32_t>(number) << MapCell::TreasureShift;
            }
        }
        else if (word == "key" || word == "lock")
        {
            const int key = hasValue ? KeyIndex(words[i + 1]) : -1;
            if (key < 0)
            {
                reason = "\"" + word + "\" needs the key kind A, B or C";
                return false;
            }
            ++i;
            // For example "lock C" sets NeedsKeyA shifted by 2; "key C" sets ProvidesKeyA shifted
            // by 2.
            cell.flags |= (word == "key" ? MapCell::ProvidesKeyA : MapCell::NeedsKeyA) << key;
        }
        else if (word == "pylon")
        {
            cell.flags |= MapCell::Pylon;
        }
        else if (word == "fogremover")
        {
            cell.flags |= MapCell::FogRemover;
        }
        else if (word == "action")
        {
            const int action = hasValue ? ActionCode(words[i + 1]) : -1;
            if (action < 0)
            {
                reason = "\"action\" needs one of walknorth, walksouth, startpuzzle, walknorth2, removefog, "
                         "walkeast, walkwest";
                return false;
            }
            ++i;
            cell.flags |= static_cast<std::uint32_t>(action) << MapCell::ActionShift;
        }
        else if (word == "cutscene" || word == "cutscene2")
        {
            // Two words must follow, the script name and the trigger; the trigger word is checked
            // first, so a missing name shows up as a bad trigger.
            const int trigger = i + 2 < words.size() ? TriggerCode(words[i + 2]) : -1;
            if (trigger < 0)
            {
                reason = "\"" + word +
                         "\" needs a script name and one of entered, solved, opened, keymissing, "
                         "always";
                return false;
            }
            const bool first = word == "cutscene";
            (first ? cell.cutscene : cell.cutscene2) = words[i + 1];
            cell.flags |= static_cast<std::uint32_t>(trigger)
                          << (first ? MapCell::Sequence1TriggerShift : MapCell::Sequence2TriggerShift);
            // Together with the loop's own increment this steps past both the script name and the
            // trigger.
            i += 2;
        }
        else
        {
            reason = "unknown cell content \"" + word + "\"";
            return false;
        }
    }
    // The triggers a cell can fire: the map acts on no other.
    const int triggers[] = {cell.GetSequence1Trigger(), cell.GetSequence2Trigger()};
    const bool sequences[] = {!cell.cutscene.empty(), !cell.cutscene2.empty()};
    // A slot's trigger is checked only when that slot has a script, because an empty slot's
    // trigger bits stay 0 and are never acted on.
    for (int s = 0; s < 2; ++s)
    {
        if (!sequences[s])
        {
            continue;
        }
        if (triggers[s] == MapCell::TriggerPuzzleSolved && !cell.HasPuzzle())
        {
            reason = "\"solved\" is a trigger of a cell with a level";
            return false;
        }
        if (triggers[s] == MapCell::TriggerLockOpened && (cell.flags & MapCell::NeedsAnyKey) == 0 &&
            cell.goldreq == 0)
        {
            reason = "\"opened\" is a trigger of a cell with a lock or a gold requirement";
            return false;
        }
        if (triggers[s] == MapCell::TriggerKeyMissing && (cell.flags & MapCell::NeedsAnyKey) == 0)
        {
            reason = "\"keymissing\" is a trigger of a cell with a key lock";
            return false;
        }
    }
    // The region's own hint at a key lock knows only the keys held, not the lock, so it cannot name the
    // key a player must find: every key lock brings a hint of its own.
    if ((cell.flags & MapCell::NeedsAnyKey) != 0 &&
        !((sequences[0] && triggers[0] == MapCell::TriggerKeyMissing) ||
          (sequences[1] && triggers[1] == MapCell::TriggerKeyMissing)))
    {
        reason = "a key lock needs a \"keymissing\" sequence of its own that names its key";
        return false;
    }
    return true;
}

} // namespace

bool ParseMapSource(const std::string& file, const std::string& text, int levelCount, CEditableMap& map,
                    std::string& error)
{
    // Every failure in this function leaves through here, so error always carries the file name
    // and a line, with 0 for faults of the whole file.
    auto fail = [&](int line, const std::string& reason) {
        error = file + ":" + std::to_string(line) + ": " + reason;
        return false;
    };
    std::string setting;
    std::vector<std::string> gridLines;
    int gridLine = 0;
    std::map<char, LegendEntry> legend;
    std::string mood;
    // Head accepts only setting and grid lines, Grid collects raw lines until "legend", and Legend
    // takes mood and legend lines.
    enum
    {
        Head,
        Grid,
        Legend
    } part = Head;

    std::istringstream stream(text);
    int lineNumber = 0;
    for (std::string line; std::getline(stream, line);)
    {
        ++lineNumber;
        // Dropping a trailing carriage return lets files with CRLF line ends parse alike,
        // including grid lines whose lengths matter.
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        // Only a '#' in the first column marks a comment, and this also holds inside the grid.
        if (!line.empty() && line[0] == '#')
        {
            continue;
        }
        // Grid lines are kept unsplit, blank ones included, because a character's column and row
        // give its place; only the exact line "legend" ends the grid.
        if (part == Grid && line != "legend")
        {
            gridLines.push_back(line);
            continue;
        }
        const std::vector<std::string> words = Words(line);
        if (words.empty())
        {
            continue;
        }
        if (part == Head)
        {
            if (words[0] == "setting" && words.size() == 2)
            {
                setting = words[1];
            }
            else if (words[0] == "grid" && words.size() == 1)
            {
                part = Grid;
                // The first grid row's line number; cell row y is reported at gridLine + 2y and
                // the passage row below it one line later.
                gridLine = lineNumber + 1;
            }
            else
            {
                return fail(lineNumber, "expected \"setting <name>\" or \"grid\"");
            }
            continue;
        }
        // Reached only by the "legend" line itself, which switches to the legend part.
        if (part == Grid)
        {
            part = Legend;
            continue;
        }
        if (words[0] == "mood")
        {
            if (words.size() != 2)
            {
                return fail(lineNumber, "\"mood\" needs one name");
            }
            mood = words[1];
            continue;
        }
        // A mood line is handled above; every other legend line needs a one-character first word
        // and a tile name.
        if (words[0].size() != 1 || words.size() < 2)
        {
            return fail(lineNumber, "a legend line is a cell character, a tile name and the cell's content");
        }
        const char character = words[0][0];
        if (IsNoCell(character) || IsPassage(character, true) || IsPassage(character, false))
        {
            return fail(lineNumber, std::string("\"") + character + "\" marks passages or no cell");
        }
        if (legend.count(character) != 0)
        {
            return fail(lineNumber, std::string("\"") + character + "\" has a legend line already (line " +
                                        std::to_string(legend[character].line) + ")");
        }
        LegendEntry entry;
        entry.line = lineNumber;
        entry.cell.tile = words[1];
        // The latest mood line applies to every legend line after it, until another mood line
        // replaces it.
        entry.cell.moodimg = mood;
        std::string reason;
        if (!ReadLegendContent(words, entry, reason))
        {
            return fail(lineNumber, reason);
        }
        legend[character] = entry;
    }
    if (setting.empty())
    {
        return fail(0, "no \"setting\" line");
    }
    if (part == Head)
    {
        return fail(0, "no \"grid\"");
    }
    // Trailing empty lines of the grid carry nothing.
    while (!gridLines.empty() && gridLines.back().find_first_not_of(' ') == std::string::npos)
    {
        gridLines.pop_back();
    }
    size_t columns = 0;
    for (const std::string& line : gridLines)
    {
        columns = std::max(columns, line.size());
    }
    // Cells take even columns and passages odd ones, so a widest line of 5 characters gives (5 +
    // 2) / 2 = 3 cells across, the outer ones forming the border ring.
    const int sizeX = static_cast<int>(columns + 2) / 2;
    const int sizeY = static_cast<int>(gridLines.size() + 1) / 2;
    if (sizeX < 2 || sizeY < 2)
    {
        return fail(gridLine, "the grid holds no cell inside its border");
    }
    // The limit applies to the interior only; the border ring adds one cell on each side.
    if (sizeX - 2 > MaxMapInterior || sizeY - 2 > MaxMapInterior)
    {
        return fail(gridLine, "the map is " + std::to_string(sizeX - 2) + " x " + std::to_string(sizeY - 2) +
                                  " cells inside its border, more than " + std::to_string(MaxMapInterior) +
                                  " in a direction");
    }
    // Reads past a short line's end as a space, so lines need not be padded to the grid's width.
    auto at = [&](int column, int row) {
        const std::string& line = gridLines[static_cast<size_t>(row)];
        return static_cast<size_t>(column) < line.size() ? line[static_cast<size_t>(column)] : ' ';
    };

    map.SetSetting(setting);
    map.SetInteriorSize(sizeX - 2, sizeY - 2);
    std::map<int, int> levelLines;
    int passageCells = 0;
    for (int y = 0; y < sizeY; ++y)
    {
        const int line = gridLine + 2 * y;
        for (int x = 0; x < sizeX; ++x)
        {
            const char character = at(2 * x, 2 * y);
            const bool border = x == 0 || y == 0 || x == sizeX - 1 || y == sizeY - 1;
            // The passages leading east and south of this cell.
            const char east = x + 1 < sizeX ? at(2 * x + 1, 2 * y) : ' ';
            const char south = y + 1 < sizeY ? at(2 * x, 2 * y + 1) : ' ';
            // The odd column of an odd row lies between four cells and must stay blank; diagonal
            // passages do not exist.
            if (y + 1 < sizeY && at(2 * x + 1, 2 * y + 1) != ' ')
            {
                return fail(line + 1, "column " + std::to_string(2 * x + 2) +
                                          " lies between four cells and holds \"" + at(2 * x + 1, 2 * y + 1) +
                                          "\"");
            }
            if (east != ' ' && !IsPassage(east, true))
            {
                return fail(line, "column " + std::to_string(2 * x + 2) + ": \"" + east +
                                      "\" between two cells is no passage (\"-\" or \"=\")");
            }
            if (south != ' ' && !IsPassage(south, false))
            {
                return fail(line + 1, "column " + std::to_string(2 * x + 1) + ": \"" + south +
                                          "\" between two cells is no passage (\"|\" or \"!\")");
            }
            // A cell's west and north passages are read from its neighbours' positions so that
            // passages into the border or into no cell are caught too.
            const bool westPassage = x > 0 && IsPassage(at(2 * x - 1, 2 * y), true);
            const bool northPassage = y > 0 && IsPassage(at(2 * x, 2 * y - 1), false);
            const bool anyPassage = westPassage || northPassage || east != ' ' || south != ' ';
            if (border && anyPassage)
            {
                return fail(line, "cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                      "): a passage leads into the border ring");
            }
            if (IsNoCell(character))
            {
                if (anyPassage)
                {
                    return fail(line, "cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                          "): a passage ends where there is no cell");
                }
                continue;
            }
            const auto entry = legend.find(character);
            if (entry == legend.end())
            {
                return fail(line, "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): \"" +
                                      character + "\" has no legend line");
            }
            if (border)
            {
                return fail(line, "cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                      ") lies in the border ring");
            }
            if (!anyPassage)
            {
                return fail(line, "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): \"" +
                                      character + "\" has no passage");
            }
            // Grid coordinates include the border ring, which is why border cells were rejected
            // before this point.
            MapCell& cell = map.GetCell(x, y);
            cell = entry->second.cell;
            // Only the north and east walk bits are set from this cell's own passages here.
            if (northPassage)
            {
                cell.walkBits |= MapCell::CanWalkNorth;
                cell.walkBits |= at(2 * x, 2 * y - 1) == '!' ? MapCell::HideObstacleNorth : 0;
            }
            if (east != ' ')
            {
                cell.walkBits |= MapCell::CanWalkEast;
                cell.walkBits |= east == '=' ? MapCell::HideObstacleEast : 0;
            }
            // Each placed cell has at least one passage, so this counts every cell that was
            // placed.
            ++passageCells;
            // levelLines records the grid line of each level's cell so that a second cell using
            // the same level can be reported against the first.
            if (const int level = entry->second.level; level > 0)
            {
                if (levelLines.count(level) != 0)
                {
                    return fail(line, "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): level " +
                                          std::to_string(level) + " is on a cell of line " +
                                          std::to_string(levelLines[level]) + " already");
                }
                levelLines[level] = line;
            }
        }
    }
    // Checked only after the whole grid is placed, so the message gives the full count.
    if (passageCells > CMap::MaxProgressCells)
    {
        return fail(gridLine, std::to_string(passageCells) + " cells have a passage, more than the " +
                                  std::to_string(CMap::MaxProgressCells) + " that keep progress");
    }
    // Legend levels are checked even for characters no cell uses, so a stray legend line can still
    // fail the parse.
    for (const auto& [character, entry] : legend)
    {
        if (entry.level > levelCount)
        {
            return fail(entry.line, "level " + std::to_string(entry.level) + " is beyond the map's " +
                                        std::to_string(levelCount) + " levels");
        }
    }
    // Each level from 1 to levelCount needs its own cell; together with the duplicate check above,
    // every level sits on exactly one cell.
    for (int level = 1; level <= levelCount; ++level)
    {
        if (levelLines.count(level) == 0)
        {
            return fail(gridLine, "level " + std::to_string(level) + " of " + std::to_string(levelCount) +
                                      " is on no cell");
        }
    }
    // Reached only when every check has passed.
    map.FinishLayout();
    return true;
}

bool CheckMapContent(const std::string& file, const CMap& map, std::string& error)
{
    int startExits = 0;
    int exits = 0;
    int provided[3] = {};
    int locks[3] = {};
    int removeFog = 0;
    int fogRemovers = 0;
    int pylons = 0;
    for (int y = 0; y < map.GetSize().cy; ++y)
    {
        for (int x = 0; x < map.GetSize().cx; ++x)
        {
            const MapCell& cell = map.GetCell(x, y);
            exits += cell.IsExit() ? 1 : 0;
            // An exit whose id is 0 counts as the start.
            startExits += cell.IsExit() && cell.GetExitId() == 0 ? 1 : 0;
            for (int kind = 0; kind < 3; ++kind)
            {
                provided[kind] += (cell.flags & (MapCell::ProvidesKeyA << kind)) != 0 ? 1 : 0;
                locks[kind] += (cell.flags & (MapCell::NeedsKeyA << kind)) != 0 ? 1 : 0;
            }
            removeFog += cell.GetAction() == MapCell::ActionRemoveFog ? 1 : 0;
            fogRemovers += (cell.flags & MapCell::FogRemover) != 0 ? 1 : 0;
            pylons += (cell.flags & MapCell::Pylon) != 0 ? 1 : 0;
        }
    }
    auto fail = [&](const std::string& rule) {
        error = file + ":0: " + rule;
        return false;
    };
    if (startExits != 1)
    {
        return fail(std::to_string(startExits) + " exits have the id 0; the start is exactly one");
    }
    for (int kind = 0; kind < 3; ++kind)
    {
        // A map may hold more keys of a kind than locks; it fails only when a kind has fewer
        // givers than locks.
        if (provided[kind] < locks[kind])
        {
            return fail(std::to_string(locks[kind]) + " locks take key " + "ABC"[kind] + " but only " +
                        std::to_string(provided[kind]) + " cells give one");
        }
    }
    if (removeFog == 0 || fogRemovers == 0)
    {
        return fail("the fog needs a cell with the \"removefog\" action and a \"fogremover\" cell");
    }
    // Exactly two pylons, no more and no fewer.
    if (pylons != 2)
    {
        return fail(std::to_string(pylons) + " pylons; a map has two");
    }
    return true;
}

// Gives the word used in route files for each act; ParseMapRoute matches words against these
// names.
const char* RouteActName(RouteStep::Act act)
{
    switch (act)
    {
    case RouteStep::Walk:
        return "walk";
    case RouteStep::Play:
        return "play";
    case RouteStep::Open:
        return "open";
    case RouteStep::Leave:
        return "leave";
    }
    // Reached only for a value outside the four acts.
    return "";
}

bool ParseMapRoute(const std::string& file, const std::string& text, std::vector<RouteStep>& steps,
                   std::string& error)
{
    steps.clear();
    std::istringstream stream(text);
    int lineNumber = 0;
    for (std::string line; std::getline(stream, line);)
    {
        ++lineNumber;
        const std::vector<std::string> words = Words(line);
        // Words are never empty, so words[0][0] is valid; unlike the map source, a first word
        // starting with '#' marks a comment even after leading spaces.
        if (words.empty() || words[0][0] == '#')
        {
            continue;
        }
        RouteStep step;
        step.line = lineNumber;
        bool known = false;
        // Tries each act's name against the first word; an unknown word leaves known false.
        for (RouteStep::Act act : {RouteStep::Walk, RouteStep::Play, RouteStep::Open, RouteStep::Leave})
        {
            if (words[0] == RouteActName(act))
            {
                step.act = act;
                known = true;
            }
        }
        if (!known)
        {
            error = file + ":" + std::to_string(lineNumber) + ": unknown act \"" + words[0] +
                    "\" (walk, play, open or leave)";
            return false;
        }
        // A step needs exactly an act and two coordinates, each within 0 to MaxCells - 1 of the
        // pathfinding map.
        if (words.size() != 3 || !ReadNumber(words[1], 0, CPathfindingMap::MaxCells - 1, step.x) ||
            !ReadNumber(words[2], 0, CPathfindingMap::MaxCells - 1, step.y))
        {
            error = file + ":" + std::to_string(lineNumber) + ": expected \"" + words[0] +
                    " <x> <y>\" with the cell's grid coordinates";
            return false;
        }
        steps.push_back(step);
    }
    return true;
}

} // namespace MediaGen
