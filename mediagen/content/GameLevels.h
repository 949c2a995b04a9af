#pragma once

#include "mediagen/content/LevelSource.h"

#include <cstdint>
#include <string>
#include <vector>

class CEditablePuzzle;

// The game's levels: the sources in mediagen/levels/<region>/ (LevelSource.h) become solver-checked
// puzzle files, the five map files' level lists and the blocks library.
namespace MediaGen
{

// The folder of the committed level sources.
std::string LevelSourceFolder();

// The level writer of the game command: WriteLevels over LevelSourceFolder() and MapSourceFolder().
bool WriteGameLevels(const std::string& media);

// Reads every source "<sources>/<region>/*.txt" (shorter names first, then in name order, so that
// "100.txt" follows "99.txt"; for each region of GameRegions), builds
// its puzzle, gives its blocks their models from the blocks library, solves it and writes, into the
// media folder (whose models/ must already hold the part models):
//   levels/<region>/NN.xml (or .blvl)   the level, NN counting from 01 in list order, with its shortest
//                                       solution as both "minsolvemoves" and "parsolvemoves";
//   levels/<region>.map.xml             root "map" with the "levellist" of the region's levels and the
//                                       layout of the region's map source in mapSources, if it has one
//                                       (the map files' one writer, MapFiles.h);
//   levels/blockslibrary.xml            one description per piece shape the levels use;
//   levels/record.txt                   per level its par, the states the solver expanded and the boards
//                                       at rest the search over the game's moves reached.
// Every level's shortest solution is also proved the fewest moves as the game counts them
// (GameMoveSearch): a level the game solves in fewer moves than the solver is refused, naming its file,
// line and both counts.
// A source that cannot be used (a fault of its text, a model missing from the media, no solution, a
// map source that breaks a rule) is refused with a line naming it and the reason; then nothing at all is
// written and the answer is false.
bool WriteLevels(const std::string& sources, const std::string& mapSources, const std::string& media);

// The level list of a region as WriteLevels numbers it: "<region>/NN.xml" (".blvl" for a binary source)
// for every source "<levelSources>/<region>/*.txt" in list order. False, with the source's fault
// printed, when a source does not parse.
bool ListRegionLevels(const std::string& levelSources, const std::string& region,
                      std::vector<std::string>& files);

// What the level step proves of a level: its par, the states the solver expanded to find it, and the
// boards at rest the search over the game's moves reached (and all boards it met) showing that no fewer
// moves as the game counts them solve it.
struct LevelProof
{
    int32_t par = 0;
    int64_t solverStates = 0;
    int64_t gameBoards = 0;
    int64_t gameBoardsMet = 0;
    double solveSeconds = 0.0;
    double searchSeconds = 0.0;
};

// The level step's checks of one level whose puzzle was built from the source (BuildLevelPuzzle): it
// starts at rest, the solver solves it in 2 moves or more within the states a level may take, and the
// game's moves take no fewer; the par and min solve moves then become the solver's length. Otherwise
// false with the fault ("<file>:<line>: ..."); the puzzle stays at its start either way.
bool ProveLevel(const LevelSource& source, CEditablePuzzle& puzzle, LevelProof& proof, std::string& fault);

} // namespace MediaGen
