#pragma once

#include "framework/World.h"

#include <cstdint>
#include <string>

namespace BaseLib
{
class CTimer;
}

class CEditableMap;
class CEditablePuzzle;
class CQuarrowInputChannel;
class GameContext;
class ProgressRecord;
class PuzzleRefiner;
class PuzzleSolver;
struct EnvironmentDescription;

// A lesson marker as the world stands it on the board: shown or not, its cell and its direction code
// (0 north, 1 south, 2 west, 3 east; -1 for the pointer, which points down onto its cell).
struct BoardMarker
{
    bool shown = false;
    float x = 0.0f;
    float y = 0.0f;
    int direction = -1;

    bool operator==(const BoardMarker&) const = default;
};

// The game world as its screens, their board views and the 3D cursor see it: the framework's world (its
// command queue above all, through which they drive play) with what the game keeps in it to be read. The
// game's world derives from it; starting levels and maps, the workers, the developer tools and the scene
// nodes stay with that class, which the screens never include.
class GameWorld : public GameLib::CWorld
{
public:
    using CWorld::CWorld;

    // Null outside Initialize to Shutdown.
    virtual GameContext* GetGameContext() const = 0;
    // The world's channel as the game's; null outside Initialize to Shutdown.
    virtual CQuarrowInputChannel* GetGameInputChannel() const = 0;
    // The current puzzle; null between levels.
    virtual CEditablePuzzle* GetPuzzle() const = 0;
    // The puzzle change number the scene's block nodes were built for (as 32 bits); -1 before any level.
    // It trails the puzzle's own number from an edit until the next step rebuilds the nodes.
    virtual std::int32_t GetSceneChangeNumber() const = 0;
    // The running map; null outside a map. No caller keeps it past a "ShutMap".
    virtual CEditableMap* GetMap() const = 0;
    // Null outside Initialize to Shutdown.
    virtual BaseLib::CTimer* GetLevelTimer() const = 0;
    // The environment read at the last level start.
    virtual const EnvironmentDescription& GetEnvironment() const = 0;
    // "animation>camera_" + the puzzle's gfx set + "_" + its board name + ".x"; empty without a puzzle.
    virtual std::string GetCameraAnimationName() const = 0;
    // The last solver and refiner, null when none; read their status and counters.
    virtual PuzzleSolver* GetSolver() const = 0;
    virtual PuzzleRefiner* GetRefiner() const = 0;
    // A loaded saved game's progress into the game context.
    virtual void SetProgress(const ProgressRecord& progress) = 0;
    // Marker 0 (the direction arrow) or 1 (the pointer) as the last show or hide command left it; hidden
    // between levels, once the level is solved and for another index. The 3D scene shows its marker nodes
    // exactly then.
    virtual BoardMarker GetBoardMarker(int marker) const = 0;
};
