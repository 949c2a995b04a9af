#pragma once

#include "foundation/PathAliases.h"
#include "game/content/LevelList.h"
#include "game/map/Map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace MediaTesting
{

// The aliases under which the game finds the committed maps ("level>") and their path files
// ("interface>").
inline const BaseLib::CPathAliases& MapAliases()
{
    static const BaseLib::CPathAliases aliases = [] {
        BaseLib::CPathAliases table;
        table.RegisterPathAlias("level", (std::filesystem::path(QUARROW_MEDIA_DIR) / "levels").string());
        table.RegisterPathAlias("interface",
                                (std::filesystem::path(QUARROW_MEDIA_DIR) / "interface").string());
        return table;
    }();
    return aliases;
}

// The committed map of index 1 .. 4 read as the world starts it; a map that does not read fails the test.
inline std::unique_ptr<CMap> LoadShippedMap(int index)
{
    auto map = std::make_unique<CMap>();
    map->SetPathAliases(&MapAliases());
    EXPECT_TRUE(map->LoadXml(index, MapAliases().ResolvePath(GetMapFileName(index)))) << index;
    return map;
}

} // namespace MediaTesting
