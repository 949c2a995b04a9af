/*
 * Holds the game's fixed lists: gfx sets, board sizes, regions and tutorial environments. Each is
 * built once, on its first call, as a function-local static and handed out by const reference, so
 * every caller shares one copy that lasts for the whole program.
 */
#include "mediagen/common/GameFacts.h"

namespace MediaGen
{

const std::vector<std::string>& GameGfxSets()
{
    static const std::vector<std::string> sets = {"gs_plastic", "jungle"};
    return sets;
}

const std::vector<BoardSize>& GameBoardSizes()
{
    // Width comes first; {8, 6} is the one board that is not square.
    static const std::vector<BoardSize> sizes = {{4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 6}};
    return sizes;
}

std::string BoardModelName(const BoardSize& size)
{
    // {8, 6} gives "field_8x6", with no file extension added.
    return "field_" + std::to_string(size.width) + "x" + std::to_string(size.height);
}

const std::vector<std::string>& GameRegions()
{
    static const std::vector<std::string> regions = {"basic", "jungle", "swamp", "cave", "temple"};
    return regions;
}

const std::vector<std::string>& TutorialEnvironments()
{
    // Not sorted: basic05 to basic11 follow temple01.
    static const std::vector<std::string> names = {
        "tutorial_basic01",  "tutorial_basic02",  "tutorial_basic03",  "tutorial_basic04",
        "tutorial_jungle01", "tutorial_jungle02", "tutorial_jungle03", "tutorial_jungle04",
        "tutorial_swamp01",  "tutorial_swamp02",  "tutorial_cave01",   "tutorial_cave02",
        "tutorial_temple01", "tutorial_basic05",  "tutorial_basic06",  "tutorial_basic07",
        "tutorial_basic08",  "tutorial_basic09",  "tutorial_basic10",  "tutorial_basic11",
    };
    return names;
}

} // namespace MediaGen
