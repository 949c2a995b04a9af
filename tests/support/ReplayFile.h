#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// The committed replays of the levels' solutions (tests/game/replays/<region>/NN.replay, written by the
// media generator): one player's command a line, "kind block x y", kind 0 a grab of the block, 1 a drag
// of it to (x, y) in cells, 2 its release.
namespace GameTesting
{

struct ReplayCommand
{
    enum Kind
    {
        Grab = 0,
        Drag = 1,
        Release = 2
    };
    int kind = Grab;
    int block = -1;
    float x = 0.0f;
    float y = 0.0f;
};

// A move as the game counts it: the grabbed block and the target of its last drag.
struct ReplayMove
{
    int id = -1;
    float x = 0.0f;
    float y = 0.0f;
};

// The replay of a level, found by the level file's folder and name: "basic/01.xml", or any path or alias
// ending in them, gives tests/game/replays/basic/01.replay.
std::filesystem::path ReplayFileOf(const std::string& level);

// The commands of the level's replay in order. A file that cannot be read, or a line that is not a
// command, fails the test (naming the file and the line) and ends the list there.
std::vector<ReplayCommand> ReadReplayCommands(const std::string& level);

// The level's replay as moves: each grab starts one, its drags set the target.
std::vector<ReplayMove> ReadReplay(const std::string& level);

} // namespace GameTesting
