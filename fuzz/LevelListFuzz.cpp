// The level list of a map file: read, every entry resolved below the level folder and its name looked at.

#include "foundation/PathAliases.h"
#include "fuzz/FuzzSupport.h"
#include "game/content/LevelList.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fuzz::MuteTraces();
    const Fuzz::InputFile input(data, size, ".map.xml");
    BaseLib::CPathAliases aliases;
    aliases.RegisterPathAlias("level", Fuzz::ScratchPath("levels"));
    std::size_t characters = 0;
    for (const std::string& level : LoadLevelList(input.Path(), aliases))
    {
        characters += level.size();
    }
    volatile std::size_t keep = characters;
    (void)keep;
    return 0;
}
