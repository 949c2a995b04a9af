/*
 * Runs the world's solver and refiner workers through frame commands, waits for their threads by
 * polling, and checks what each run leaves behind: the state, user control, the board and the
 * puzzle's minimum moves. Only one worker runs at a time. A finished run keeps `SolverRunning` or
 * `RefinerRunning` until its stop command, and that command deletes the worker. A running solver
 * is always stopped before the level is shut, replaced, reloaded or written. The last test starts
 * a plain member-function thread directly with `CreateWorkerThread`, both at once and suspended.
 */
#include "game/input/QuarrowInputChannel.h"
#include "game/world/WorkerThread.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/Handle.h"
#include "platform/os/Thread.h"
#include "puzzle/PuzzleRefiner.h"
#include "puzzle/PuzzleSolver.h"
#include "tests/game/world/WorldFixture.h"
#include "tests/puzzle/SolverBoards.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace GameTesting;
using SolverBoards::BoardRects;
using SolverBoards::Rects;

// Eight free blocks and the player on an open board whose only exit an obstacle closes: the search keeps
// tens of thousands of states.
const std::vector<std::string> kLongSearch = {"P.B...", ".B..B.", "...B.O", "B..B..", "..B...", "....B."};
const std::vector<SolverBoards::Exit> kLongSearchExits = {{DirectionEast, 2}};

// Boards are built into an empty level's puzzle, and the fixture's debug-output capture lets tests
// check which commands were ignored.
class WorkersTest : public WorldFixture
{
protected:
    // An empty level whose puzzle becomes the board.
    CEditablePuzzle& StartBoard(const std::vector<std::string>& rows,
                                const std::vector<SolverBoards::Exit>& exits)
    {
        // `LoadLevel("")` leaves an empty puzzle, which the builder then fills with the board and
        // its exits.
        world.LoadLevel("");
        SolverBoards::Build(*world.GetPuzzle(), rows, exits);
        return *world.GetPuzzle();
    }

    // Waits for the worker's end (ctest's time limit ends a worker that hangs).
    void AwaitEnd(bool refiner = false)
    {
        // Polls every 2 ms with no limit of its own, reading whichever worker the caller names.
        while (refiner ? world.IsRefinerRunning() : world.IsSolverRunning())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Waits until the running solver has constructed some states.
    void AwaitSearching()
    {
        // Waiting for 100 constructed states makes sure the search is under way, so later stops
        // and actions hit a live search rather than one not yet begun.
        while (world.GetSolver()->GetTotalConstructed() < 100)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Steps until no block moves.
    void Settle(CPuzzle& puzzle)
    {
        // One step is always taken, so a command pushed just before is handled before `IsMoving`
        // is read. After that, up to 200 more steps follow.
        world.Step(0.02);
        for (int i = 0; i < 200 && puzzle.IsMoving(); ++i)
        {
            world.Step(0.02);
        }
    }

    bool UserControl() { return world.GetInputChannel()->IsUserControlEnabled(); }

    // The capture lives as long as the fixture, so every command in a test is captured.
    Platform::DebugOutputCapture trace;
};

// After a solve, the board is back at its start with the solution kept as redo history. Its length
// becomes the puzzle's minimum, and redoing it move by move then ends the level as solved.
TEST_F(WorkersTest, ASolvedLevelIsHandedBackWithItsSolutionToRedo)
{
    CEditablePuzzle& puzzle = StartBoard({"....", "P...", "..B."}, {{DirectionEast, 1}});
    const Rects start = BoardRects(puzzle);
    world.GetInputChannel()->SetUserControlEnabled(true);
    Frame({{"Solve", ""}});
    ASSERT_NE(nullptr, world.GetSolver());
    AwaitEnd();
    EXPECT_EQ(PuzzleSolver::StatusSolved, world.GetSolver()->GetStatus());
    EXPECT_TRUE(UserControl());
    EXPECT_EQ(GameContext::SolverRunning, context->GetState());
    EXPECT_EQ(start, BoardRects(puzzle));
    EXPECT_TRUE(puzzle.CanRedo());
    const int length = world.GetSolver()->GetCurrentMove();
    ASSERT_GT(length, 0);
    EXPECT_EQ(length, puzzle.GetMinSolveMoves());

    // Stopping a finished solver deletes it and hands the level back as running.
    Frame({{"StopSolver", ""}});
    EXPECT_EQ(GameContext::LevelRunning, context->GetState());
    EXPECT_EQ(nullptr, world.GetSolver());
    for (int i = 0; i < length; ++i)
    {
        world.GetGameInputChannel()->PushRedo();
        Settle(puzzle);
    }
    // Allows up to 50 steps for the last redone move to end the level.
    for (int i = 0; i < 50 && context->GetState() == GameContext::LevelRunning; ++i)
    {
        world.Step(0.02);
    }
    EXPECT_EQ(GameContext::LevelSolved, context->GetState());
}

// The solver works on a puzzle whose time is frozen, and `StopSolver` restores the freeze.
TEST_F(WorkersTest, InTheEditorTheFrozenPuzzleIsSolvedAndFrozenAgainAfterwards)
{
    CEditablePuzzle& puzzle = StartBoard({"....", "P...", "..B."}, {{DirectionEast, 1}});
    world.SetEditorMode(true);
    puzzle.SetTimeFrozen(true);
    Frame({{"Solve", ""}});
    AwaitEnd();
    EXPECT_EQ(PuzzleSolver::StatusSolved, world.GetSolver()->GetStatus());
    EXPECT_EQ(world.GetSolver()->GetCurrentMove(), puzzle.GetMinSolveMoves());
    EXPECT_GT(puzzle.GetMinSolveMoves(), 0);
    Frame({{"StopSolver", ""}});
    EXPECT_TRUE(puzzle.IsTimeFrozen());
}

// The board has no player, so no solution exists, and the search must still put the board back as
// it found it.
TEST_F(WorkersTest, ARunWithoutASolutionLeavesTheBoardAtItsStart)
{
    CEditablePuzzle& puzzle = StartBoard({"....", "..B."}, {{DirectionEast, 1}});
    const Rects start = BoardRects(puzzle);
    Frame({{"Solve", ""}});
    AwaitEnd();
    EXPECT_EQ(PuzzleSolver::StatusNoSolution, world.GetSolver()->GetStatus());
    EXPECT_EQ(start, BoardRects(puzzle));
}

// While the long search runs, a second "Solve" and a "Refine" are both ignored and logged.
// "StopRefiner" without a refiner does not touch the solver.
TEST_F(WorkersTest, OneWorkerAtATimeAndANewSolverForEveryRun)
{
    StartBoard(kLongSearch, kLongSearchExits);
    Frame({{"Solve", ""}});
    // The search is far from its end: the player has no control meanwhile.
    EXPECT_EQ(GameContext::SolverRunning, context->GetState());
    EXPECT_FALSE(UserControl());
    PuzzleSolver* running = world.GetSolver();
    // All three commands are taken in one frame while the first search is still running.
    Frame({{"Solve", ""}, {"Refine", ""}, {"StopRefiner", ""}});
    EXPECT_EQ(running, world.GetSolver());
    EXPECT_EQ(nullptr, world.GetRefiner());
    EXPECT_TRUE(world.IsSolverRunning());
    EXPECT_EQ(GameContext::SolverRunning, context->GetState());
    EXPECT_NE(std::string::npos, trace.Text().find("Solve ignored"));
    EXPECT_NE(std::string::npos, trace.Text().find("Refine ignored"));

    AwaitSearching();
    Frame({{"StopSolver", ""}});
    EXPECT_FALSE(world.IsSolverRunning());
    EXPECT_EQ(GameContext::LevelRunning, context->GetState());

    // A finished solver that was stopped answers "stopped" to every later run: a new run needs a new one.
    StartBoard({"....", "P...", "..B."}, {{DirectionEast, 1}});
    Frame({{"Solve", ""}});
    AwaitEnd();
    world.GetSolver()->Stop();
    // The second run reports `StatusSolved` although the first solver was stopped, so each run
    // must create its own solver.
    Frame({{"Solve", ""}});
    AwaitEnd();
    EXPECT_EQ(PuzzleSolver::StatusSolved, world.GetSolver()->GetStatus());
}

TEST_F(WorkersTest, ASearchPastItsMemoryBudgetEndsByItself)
{
    // A budget of 1 MiB (1 << 20 bytes) is far below what the long search needs.
    world.SetSearchMemoryBudget(std::size_t{1} << 20);
    CEditablePuzzle& puzzle = StartBoard(kLongSearch, kLongSearchExits);
    const Rects start = BoardRects(puzzle);
    Frame({{"Solve", ""}});
    AwaitEnd();
    // The solver stops itself, gives back user control and restores the start board. The state
    // stays `SolverRunning` until "StopSolver".
    EXPECT_EQ(PuzzleSolver::StatusStopped, world.GetSolver()->GetStatus());
    EXPECT_TRUE(world.GetSolver()->RanOutOfMemory());
    EXPECT_TRUE(UserControl());
    Frame({{"StopSolver", ""}});
    EXPECT_EQ(GameContext::LevelRunning, context->GetState());
    EXPECT_EQ(start, BoardRects(puzzle));
}

// A stop with no level must not claim a running level, since there is no puzzle to run.
TEST_F(WorkersTest, AStopLeavesAStateThatPromisesNoPuzzleItCannotHave)
{
    context->SetState(GameContext::GameOpen);
    Frame({{"StopSolver", ""}, {"StopRefiner", ""}});
    EXPECT_EQ(GameContext::GameOpen, context->GetState());

    // With a level and no worker at all, the level runs again.
    StartBoard({"....", "P...", "..B."}, {{DirectionEast, 1}});
    // With a level and no worker, any stop puts the level back to running, even from
    // `LevelSolved`.
    context->SetState(GameContext::LevelSolved);
    Frame({{"StopSolver", ""}});
    EXPECT_EQ(GameContext::LevelRunning, context->GetState());
}

TEST_F(WorkersTest, TheRefinerInstallsAHarderStart)
{
    // The refiner looks for a harder start, records its move count as the puzzle's minimum and
    // ends with `StatusImproved`.
    CEditablePuzzle& puzzle = StartBoard({"..P", "B.."}, {{DirectionEast, 0}});
    Frame({{"Refine", ""}});
    EXPECT_EQ(GameContext::RefinerRunning, context->GetState());
    AwaitEnd(true);
    ASSERT_NE(nullptr, world.GetRefiner());
    EXPECT_EQ(PuzzleRefiner::StatusImproved, world.GetRefiner()->GetStatus());
    EXPECT_GT(world.GetRefiner()->GetHighestMoves(), world.GetRefiner()->GetOriginalMoves());
    EXPECT_EQ(world.GetRefiner()->GetHighestMoves(), puzzle.GetMinSolveMoves());
    EXPECT_TRUE(UserControl());
    Frame({{"StopRefiner", ""}});
    EXPECT_EQ(GameContext::LevelRunning, context->GetState());
    EXPECT_EQ(nullptr, world.GetRefiner());
}

// Whatever ends or replaces the level, or writes into the puzzle, while the solver runs: the worker is
// stopped before anything is deleted or written (the sanitizer run sees any access after the fact).
TEST_F(WorkersTest, WhatEndsTheLevelStopsTheWorkerFirst)
{
    // Each action starts from a fresh long search that has already constructed states.
    const char* const actions[] = {"ShutLevel", "StartLevel", "SetSolved", "Reload", "shut-down"};
    for (const char* action : actions)
    {
        SCOPED_TRACE(action);
        StartBoard(kLongSearch, kLongSearchExits);
        Frame({{"Solve", ""}});
        AwaitSearching();
        ASSERT_TRUE(world.IsSolverRunning());
        const std::string what = action;
        if (what == "shut-down")
        {
            world.Shutdown();
            EXPECT_FALSE(world.IsSolverRunning());
            EXPECT_EQ(nullptr, world.GetSolver());
            EXPECT_EQ(nullptr, world.GetPuzzle());
            world.Initialize();
            // `Shutdown` clears the world's context, so the pointer is taken again after
            // `Initialize`.
            context = world.GetGameContext();
            continue;
        }
        // Only "StartLevel" takes a file, the grid level; the other actions take empty arguments.
        Frame({{action, what == "StartLevel" ? PathOf("grid.txt") : ""}});
        // "SetSolved" arrives while the solver runs and must not write into the puzzle. After the
        // stop, the puzzle is neither solved nor at the 10000 moves that "SetSolved" writes.
        if (what == "SetSolved")
        {
            EXPECT_EQ(GameContext::SolverRunning, context->GetState());
            Frame({{"StopSolver", ""}});
            EXPECT_NE(10000, world.GetPuzzle()->GetMoveCount());
            EXPECT_FALSE(world.GetPuzzle()->IsSolved());
            continue;
        }
        EXPECT_FALSE(world.IsSolverRunning());
        EXPECT_EQ(nullptr, world.GetSolver());
        // Shutting leaves an open game; starting and reloading leave a running level.
        EXPECT_EQ(what == "ShutLevel" ? GameContext::GameOpen : GameContext::LevelRunning,
                  context->GetState());
        // User control must come back after "ShutLevel"; the other actions do not check it.
        EXPECT_TRUE(UserControl() || what != "ShutLevel");
    }
}

} // namespace

namespace
{

// `runs` is atomic because `Run` executes on the worker thread while the test reads the count.
struct Counter
{
    std::atomic<int> runs{0};
    std::uint32_t Run(std::uint32_t argument)
    {
        ++runs;
        // The return value becomes the thread's exit code: argument 0 gives 7.
        return 7 + argument;
    }
};

// A thread created running calls `Run` on its own. One created suspended does not, until it is
// resumed.
TEST(CreateWorkerThread, StartsAtOnceOrWhenResumed)
{
    Counter counter;
    BaseLib::CThread running = CreateWorkerThread(&counter, &Counter::Run, 0, false);
    ASSERT_NE(nullptr, running.GetHandle());
    Platform::WaitFor(running.GetHandle(), Platform::WaitForever);
    std::uint32_t code = 0;
    ASSERT_TRUE(Platform::GetThreadExitCode(running.GetHandle(), code));
    EXPECT_EQ(7u, code);
    EXPECT_EQ(1, counter.runs.load());

    BaseLib::CThread suspended = CreateWorkerThread(&counter, &Counter::Run, 0, true);
    ASSERT_NE(nullptr, suspended.GetHandle());
    // 20 ms gives a wrongly started thread time to raise the count. This cannot prove that it
    // never would.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(1, counter.runs.load());
    Platform::ResumeThread(suspended.GetHandle());
    Platform::WaitFor(suspended.GetHandle(), Platform::WaitForever);
    EXPECT_EQ(2, counter.runs.load());
}

} // namespace
