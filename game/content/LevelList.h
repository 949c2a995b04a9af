#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CEditablePuzzle;

namespace BaseLib
{
class CPathAliases;
}

// The map file of a map index: 0 "level>basic.map.xml", 1 jungle, 2 swamp, 3 cave, 4 temple; empty for
// any other index.
std::string GetMapFileName(std::int32_t mapIndex);

// The level files a map file lists: each "level" child of the root's "levellist", in document order, as
// "level>" + its "file" resolved. A file that does not load, a root without "levellist" and an entry
// without "file" are each traced with the file's name; such an entry stays in the list as the bare level
// folder, so the entries after it keep their indexes.
std::vector<std::string> LoadLevelList(const std::string& mapFile, const BaseLib::CPathAliases& aliases);

// Reads a level file into the puzzle with the puzzle's own reader (chosen by the file's ending; a folder is
// refused); an empty name leaves the puzzle as it is. False when the file cannot be read (the puzzle keeps
// the reader's message); true for the empty name.
bool ReadLevelFile(CEditablePuzzle& puzzle, const std::string& name);

// What keeps level `level` (from 0) of the map from being played, read as a start reads it: its file when
// that cannot be read (missing, a folder, not a level), or the map file, resolved, when the map's level
// list (levelFiles) has no entry for it. Empty when the level reads. The menus refuse such a level before
// a board opens: an empty board would start its clock and count nothing the player could do.
std::string FindUnreadableLevel(const std::vector<std::string>& levelFiles, std::int32_t level,
                                std::int32_t mapIndex, const BaseLib::CPathAliases& aliases);

// A file as a line of a page names it: its folder and its name ("jungle/03.xml"); the trace has the whole
// path.
std::string ShortFileName(const std::string& file);
