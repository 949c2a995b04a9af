/*
 * Turns the committed map sources into game files. For each region with a source, WriteMaps
 * gathers the level list, and BuildMapFile parses and checks the layout and route. The result is
 * saved as an XML map and as a grid of walkable sub-cells. A failure is printed to stderr and
 * makes the answer false, but the loop moves on, so other regions still get their files.
 * SaveMapFile writes into media/levels, which WriteMaps creates before calling it.
 */
#include "mediagen/content/MapFiles.h"

#include "mediagen/common/GameFacts.h"
#include "mediagen/common/MediaFile.h"
#include "mediagen/content/GameLevels.h"
#include "mediagen/content/MapSource.h"

#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace MediaGen
{

namespace fs = std::filesystem;

namespace
{

// The file's text; empty when it cannot be read.
std::string ReadWhole(const fs::path& path)
{
    std::string text;
    // The read's result is not checked, so an unreadable file reaches the parser as empty text.
    Platform::ReadWholeFile(path.string(), text);
    return text;
}

// Every route step names a cell inside the map's border ring.
bool RouteInsideMap(const std::string& file, const std::vector<RouteStep>& steps, const CMap& map)
{
    for (const RouteStep& step : steps)
    {
        // The interior leaves out the border ring: for a width of 10, x must lie in 1 to 8, since
        // 9 equals cx - 1.
        if (step.x < 1 || step.y < 1 || step.x >= map.GetSize().cx - 1 || step.y >= map.GetSize().cy - 1)
        {
            std::fprintf(stderr, "%s:%d: the cell (%d, %d) lies outside the map's interior\n", file.c_str(),
                         step.line, step.x, step.y);
            // Stops at the first bad step, so only one cell is reported per route.
            return false;
        }
    }
    return true;
}

} // namespace

std::string MapSourceFolder()
{
    // The folder comes from a macro fixed when this file is compiled.
    return QUARROW_MAP_SOURCES;
}

std::unique_ptr<CEditableMap> BuildMapFile(const std::string& region, const std::vector<std::string>& levels,
                                           const std::string& mapSources)
{
    auto map = std::make_unique<CEditableMap>();
    const fs::path source = fs::path(mapSources) / (region + ".txt");
    // Without a source the map gets only its level list; WriteMaps never reaches that case,
    // because it skips regions that have no source.
    if (fs::is_regular_file(source))
    {
        std::string error;
        // The content check runs only on a map that parsed; either failure leaves its message in
        // error.
        if (!ParseMapSource(source.string(), ReadWhole(source), static_cast<int>(levels.size()), *map,
                            error) ||
            !CheckMapContent(source.string(), *map, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return nullptr;
        }
        const fs::path routeFile = fs::path(mapSources) / (region + ".route");
        std::vector<RouteStep> route;
        if (!fs::is_regular_file(routeFile))
        {
            std::fprintf(stderr, "%s:0: the map has no route file\n", routeFile.string().c_str());
            return nullptr;
        }
        // The route is only parsed and bounds-checked here; nothing from it is stored in the map.
        if (!ParseMapRoute(routeFile.string(), ReadWhole(routeFile), route, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return nullptr;
        }
        if (!RouteInsideMap(routeFile.string(), route, *map))
        {
            return nullptr;
        }
    }
    // The level list is set whether or not a source was parsed.
    map->SetLevelList(levels);
    return map;
}

bool SaveMapFile(const std::string& media, const std::string& region, CEditableMap& map)
{
    const std::string path = (fs::path(media) / "levels" / (region + ".map.xml")).string();
    if (!map.SaveXml(path))
    {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string BuildPathGrid(const CMap& map)
{
    constexpr int n = CPathfindingMap::SubCellsPerCell;
    constexpr int centre = n / 2;
    const int width = map.GetSize().cx * n;
    const int height = map.GetSize().cy * n;
    // Every byte starts as 1 (blocked); open writes 0, the walkable value, at column i and row j
    // of the row-major grid.
    std::string grid(static_cast<size_t>(width * height), '\1');
    auto open = [&](int i, int j) { grid[static_cast<size_t>(j * width + i)] = '\0'; };
    for (int y = 0; y < map.GetSize().cy; ++y)
    {
        for (int x = 0; x < map.GetSize().cx; ++x)
        {
            // A cell with no passage stays fully blocked.
            if (!map.HasAnyPassage(x, y))
            {
                continue;
            }
            const int i0 = x * n;
            const int j0 = y * n;
            open(i0 + centre, j0 + centre);
            // A straight corridor from the centre to the middle of each edge with a passage; the edge's
            // sub-cell meets the neighbour's corridor and nothing else.
            for (int direction = 0; direction < 4; ++direction)
            {
                if (map.GetNeighbour(x, y, direction) == CMap::NoPassage)
                {
                    continue;
                }
                // Steps 1 to centre reach the cell's edge: with n of 11, centre is 5 and the
                // corridor runs from sub-cell 5 to row or column 0 or 10.
                for (int step = 1; step <= centre; ++step)
                {
                    switch (direction)
                    {
                    case CMap::North:
                        open(i0 + centre, j0 + centre - step);
                        break;
                    case CMap::South:
                        open(i0 + centre, j0 + centre + step);
                        break;
                    case CMap::East:
                        open(i0 + centre + step, j0 + centre);
                        break;
                    // Any direction other than North, South or East draws the corridor toward
                    // smaller i.
                    default:
                        open(i0 + centre - step, j0 + centre);
                        break;
                    }
                }
            }
        }
    }
    return grid;
}

bool WriteGameMaps(const std::string& media)
{
    // Uses the committed level and map source folders.
    return WriteMaps(LevelSourceFolder(), MapSourceFolder(), media);
}

bool WriteMaps(const std::string& levelSources, const std::string& mapSources, const std::string& media)
{
    bool written = true;
    for (const std::string& region : GameRegions())
    {
        // A region with no source is skipped without counting as a failure.
        if (!fs::is_regular_file(fs::path(mapSources) / (region + ".txt")))
        {
            continue;
        }
        std::vector<std::string> levels;
        if (!ListRegionLevels(levelSources, region, levels))
        {
            written = false;
            continue;
        }
        const std::unique_ptr<CEditableMap> map = BuildMapFile(region, levels, mapSources);
        if (map == nullptr)
        {
            written = false;
            continue;
        }
        const std::string pathFolder = "interface/map/" + map->GetSetting();
        std::error_code error;
        fs::create_directories(fs::path(media) / "levels", error);
        fs::create_directories(fs::path(media) / pathFolder, error);
        if (error)
        {
            std::fprintf(stderr, "cannot make the folder %s: %s\n", (fs::path(media) / pathFolder).c_str(),
                         error.message().c_str());
            written = false;
            continue;
        }
        // The new result comes first in each &&, so a region's files are still written after an
        // earlier region failed.
        written = SaveMapFile(media, region, *map) && written;
        written =
            WriteMediaFile(media, pathFolder + "/" + map->GetSetting() + "paths.raw", BuildPathGrid(*map)) &&
            written;
    }
    return written;
}

} // namespace MediaGen
