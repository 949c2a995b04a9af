// The shipped screens with the most texture traffic, drawn by the software OpenGL driver with its own
// rasteriser threads: the map walked with its fog lifting and a cut-scene typing its pages, the book
// turning pages, the 2D board with blocks dragged and the 3D board with its particles. A fixed number of
// frames each; the run ends without a crash or a sanitizer report. It prints each screen's frame rate.
//
// QUARROW_DRIVER_THREADS_ROUNDS repeats the whole run in one process (1), for long runs by hand.
#include "game/context/GameContext.h"
#include "game/map/EditableMap.h"
#include "game/map/MapScreen.h"
#include "game/savegame/ProgressRecord.h"
#include "game/world/QuarrowWorld.h"
#include "puzzle/Block.h"
#include "tests/game/puzzle/PuzzleScreenTesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{

using GameTesting::GameHarness;
using GameTesting::GameSettings;
using namespace PuzzleScreenTesting;

// Frames each screen runs in its steady part (after it has been reached).
constexpr int kMapFrames = 240;
constexpr int kBookFrames = 160;
constexpr int kBoardFrames = 200;

int Rounds()
{
    const char* text = std::getenv("QUARROW_DRIVER_THREADS_ROUNDS");
    const int rounds = text != nullptr ? std::atoi(text) : 1;
    return rounds > 0 ? rounds : 1;
}

GameSettings Settings(const std::string& renderer)
{
    GameSettings settings;
    settings.renderer = renderer;
    WithoutTutorials(settings);
    return settings;
}

// Runs frames in steps of `step`, calling act before each step, and prints the wall-clock frame rate.
::testing::AssertionResult RunTimed(GameHarness& game, const char* what, int frames, int step,
                                    const std::function<void(int)>& act)
{
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < frames; done += step)
    {
        act(done);
        if (auto result = game.RunFrames(step); !result)
        {
            return result << " (" << what << ", frame " << done << ")";
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(game.Screenshot(QUARROW_TEST_OUTPUT_DIR, what));
    std::printf("%s: %d frames clean, %.1f frames per second\n", what, frames, frames / seconds);
    std::fflush(stdout);
    return ::testing::AssertionSuccess();
}

CEditableMap& MapOf(GameHarness& game)
{
    return *game.World().GetMap();
}

std::string MapState(GameHarness& game)
{
    auto* screen = dynamic_cast<CMapScreen*>(game.Screens().GetCurrentScreen());
    return screen != nullptr ? screen->GetStates().GetCurrentStateName() : std::string();
}

// The jungle map entered for the first time: its arrival cut-scene types its pages, then the fog lifts
// and the figure walks across the map.
void WalkTheMap(GameHarness& game)
{
    game.AddProfile("threads");
    ProgressRecord& progress = game.World().GetGameContext()->GetProgress();
    progress.SetCurrentMap(1);
    progress.GetMapProgress(1).SetOpen(true);
    ASSERT_TRUE(game.SwitchTo("map"));
    ASSERT_TRUE(game.RunUntil([&] { return game.World().GetMap() != nullptr && !MapState(game).empty(); },
                              "the map screen"));
    game.FocusWindow();
    ASSERT_TRUE(RunTimed(game, "cut-scene", kMapFrames / 2, 10, [&](int done) {
        // The next page every 60 frames, typed for most of them.
        if (const UILib::CWindow* next = GameHarness::FindShownWindow("continuebutton");
            next && done % 60 == 50)
        {
            game.Click(game.CentreOf(*next));
        }
    }));
    // Past the cut-scene, if any is left.
    for (int press = 0; press < 20 && MapState(game) != "Walking"; ++press)
    {
        if (const UILib::CWindow* skip = GameHarness::FindShownWindow("skipbutton"))
        {
            ASSERT_TRUE(game.Click(game.CentreOf(*skip)));
        }
        ASSERT_TRUE(game.RunFrames(10));
    }
    ASSERT_EQ(MapState(game), "Walking");
    CEditableMap& map = MapOf(game);
    int step = 0;
    ASSERT_TRUE(RunTimed(game, "map walk", kMapFrames / 2, 10, [&](int) {
        // The developer cheat six times (gold and keys, then every cell with a passage solved and its fog
        // lifted), then the figure walks between the map's first and last exits, the view following it.
        if (step < 6)
        {
            map.Cheat();
        }
        else if (!map.IsWalking())
        {
            const BaseLib::CPoint target = step % 2 == 0 ? map.FindLastExit() : map.FindFirstExit();
            map.WalkTo(target.x, target.y);
        }
        ++step;
    }));
}

// The book's pages turned back and forth between its menu screens.
void TurnTheBook(GameHarness& game)
{
    game.AddProfile("threads");
    const char* const pages[] = {"mainmenu", "freeplay", "options", "treasury"};
    ASSERT_TRUE(game.SwitchTo("mainmenu"));
    ASSERT_TRUE(
        RunTimed(game, "book", kBookFrames, 20, [&](int done) { game.SwitchTo(pages[(done / 20) % 4]); }));
}

// A level of the first map on a board screen: its solution's blocks dragged there and back along the way.
void DragOnTheBoard(GameHarness& game, const std::string& screen, const char* what)
{
    game.AddProfile("threads");
    ASSERT_TRUE(EnterLevel(game, screen, 0, 1));
    const std::vector<ReplayMove> moves = ReadReplay("basic/02.xml");
    ASSERT_FALSE(moves.empty());
    const CEditablePuzzle* puzzle = game.World().GetPuzzle();
    ASSERT_NE(puzzle, nullptr);
    CQuarrowInputChannel& channel = game.GameCommands();
    float fromX = 0.0f;
    float fromY = 0.0f;
    ASSERT_TRUE(RunTimed(game, what, kBoardFrames, 5, [&](int done) {
        // A grab, a drag to the move's target over four steps and back over four, a release: ten steps.
        const ReplayMove& move = moves[static_cast<std::size_t>(done / 50) % moves.size()];
        const int phase = (done / 5) % 10;
        if (phase == 0)
        {
            const CBlock* block = puzzle->FindBlockById(move.id);
            fromX = block != nullptr ? block->GetRect().left : move.x;
            fromY = block != nullptr ? block->GetRect().top : move.y;
            channel.PushGrabBlock(move.id);
        }
        else if (phase < 9)
        {
            const float there = static_cast<float>(phase <= 4 ? phase : 8 - phase) / 4.0f;
            channel.PushMoveBlock(move.id, fromX + (move.x - fromX) * there,
                                  fromY + (move.y - fromY) * there);
        }
        else
        {
            channel.PushReleaseBlock(move.id);
        }
    }));
}

// The number of the driver's rasteriser threads in this process.
int RasteriserThreads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name.starts_with("llvmpipe-") ? 1 : 0;
    }
    return count;
}

class DriverThreadsRun : public ::testing::Test
{
};

TEST_F(DriverThreadsRun, TheScreensWithTheMostTextureTrafficRunClean)
{
    for (int round = 0; round < Rounds(); ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            GameHarness game(Settings("2d"));
            ASSERT_TRUE(game.Start());
            // The run is only worth its time with the driver's threads drawing.
            ASSERT_GT(RasteriserThreads(), 0);
            WalkTheMap(game);
            ASSERT_FALSE(HasFatalFailure());
        }
        {
            GameHarness game(Settings("2d"));
            ASSERT_TRUE(game.Start());
            TurnTheBook(game);
            ASSERT_FALSE(HasFatalFailure());
        }
        {
            GameHarness game(Settings("2d"));
            ASSERT_TRUE(game.Start());
            DragOnTheBoard(game, "ingame2d", "2D board");
            ASSERT_FALSE(HasFatalFailure());
        }
        {
            GameHarness game(Settings("3d"));
            ASSERT_TRUE(game.Start());
            DragOnTheBoard(game, "ingame3d", "3D board");
            ASSERT_FALSE(HasFatalFailure());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The driver's own rasteriser threads, as a player's machine without a graphics card runs the game:
    // the test harness asks for rasterising on the drawing thread wherever the variable is not set, and
    // the driver reads it when the first context is made.
    unsetenv("LP_NUM_THREADS");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
