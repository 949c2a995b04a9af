/*
 * Maps map indexes to map files, reads a map file's level list into resolved paths, and checks
 * whether a listed level can be read. FindUnreadableLevel reads through ReadLevelFile into a
 * throwaway puzzle, so the caller's puzzle is untouched.
 */
#include "game/content/LevelList.h"

#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "foundation/Xml.h"
#include "puzzle/EditablePuzzle.h"

#include <filesystem>
#include <iterator>
#include <string>

std::string GetMapFileName(std::int32_t mapIndex)
{
    static const char* const files[] = {"level>basic.map.xml", "level>jungle.map.xml", "level>swamp.map.xml",
                                        "level>cave.map.xml", "level>temple.map.xml"};
    // Indexes 0 to 4 are valid; 5 or -1 give the empty string.
    if (mapIndex < 0 || mapIndex >= static_cast<std::int32_t>(std::size(files)))
    {
        return std::string();
    }
    return files[mapIndex];
}

std::vector<std::string> LoadLevelList(const std::string& mapFile, const BaseLib::CPathAliases& aliases)
{
    std::vector<std::string> files;
    const std::string path = aliases.ResolvePath(mapFile);
    TiXmlDocument document;
    if (!BaseLib::XmlLoadFile(document, path))
    {
        BaseLib::DebugOutput("Level list: map file \"%s\" does not load; no levels\n", path.c_str());
        return files;
    }
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* list = root != nullptr ? root->FirstChildElement("levellist") : nullptr;
    if (list == nullptr)
    {
        BaseLib::DebugOutput("Level list: map file \"%s\" has no \"levellist\"; no levels\n", path.c_str());
        return files;
    }
    // An entry's "id" is not used: the list's order is the levels' order.
    for (const TiXmlElement* level = list->FirstChildElement("level"); level != nullptr;
         level = level->NextSiblingElement("level"))
    {
        if (level->Attribute("file") == nullptr)
        {
            BaseLib::DebugOutput("Level list: entry %zu of \"%s\" has no \"file\"; the level folder stands "
                                 "in its place\n",
                                 files.size(), path.c_str());
        }
        // An entry without "file" yields "level>" alone, which is the level folder; the puzzle
        // reader refuses it, so FindUnreadableLevel reports that entry's path.
        files.push_back(aliases.ResolvePath("level>" + BaseLib::XmlGetStringAttribute(level, "file", "")));
    }
    return files;
}

bool ReadLevelFile(CEditablePuzzle& puzzle, const std::string& name)
{
    // The short-circuit means an empty name never reaches LoadFile.
    return name.empty() || puzzle.LoadFile(name);
}

std::string FindUnreadableLevel(const std::vector<std::string>& levelFiles, std::int32_t level,
                                std::int32_t mapIndex, const BaseLib::CPathAliases& aliases)
{
    // An empty entry must be caught here, because ReadLevelFile would count an empty name as read.
    if (level < 0 || static_cast<std::size_t>(level) >= levelFiles.size() ||
        levelFiles[static_cast<std::size_t>(level)].empty())
    {
        // The list's fault: its map file is named (never empty: empty means a level that reads).
        const std::string map = GetMapFileName(mapIndex);
        // With an unknown map index there is no file to resolve, so the index itself is named, as
        // in "map 7".
        return map.empty() ? "map " + std::to_string(mapIndex) : aliases.ResolvePath(map);
    }
    const std::string& file = levelFiles[static_cast<std::size_t>(level)];
    CEditablePuzzle puzzle;
    return ReadLevelFile(puzzle, file) ? std::string() : file;
}

std::string ShortFileName(const std::string& file)
{
    const std::filesystem::path path(file);
    // "/data/level/jungle/03.xml" gives "jungle/03.xml"; a bare name with no folder comes back as
    // itself.
    return (path.parent_path().filename() / path.filename()).string();
}
