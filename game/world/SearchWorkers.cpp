/*
 * Runs the world's solver and refiner on threads of their own and takes them down again. Start
 * saves the puzzle's time freeze, puts a fresh search object in place and launches Worker::Run,
 * which searches and then turns user control back on from the worker thread. End stops a live
 * search, waits for its thread, closes it, deletes the search and puts the saved freeze back.
 * IsRunning reads the thread's exit code, so a thread that has finished counts as ended even
 * before End closes it.
 */
#include "game/world/SearchWorkers.h"

#include "foundation/Debug.h"
#include "framework/InputChannel.h"
#include "game/context/GameContext.h"
#include "game/world/WorkerThread.h"
#include "platform/os/Handle.h"
#include "platform/os/Thread.h"
#include "puzzle/EditablePuzzle.h"
#include "puzzle/PuzzleRefiner.h"
#include "puzzle/PuzzleSolver.h"

#include <utility>

namespace
{

// The thread of the record has not ended yet.
bool IsStillRunning(const BaseLib::CThread& thread)
{
    std::uint32_t code = 0;
    // A null handle, from a thread never started or already closed, or a failed exit-code query
    // both count as not running.
    return thread.GetHandle() != nullptr && Platform::GetThreadExitCode(thread.GetHandle(), code) &&
           code == Platform::ThreadStillActive;
}

// A new search of the type over the puzzle in place of the old one.
template <class Search> void Replace(Search*& search, CEditablePuzzle& puzzle, std::size_t memoryBudget)
{
    // The old object was kept after its run only for its status and counters; a new run drops it.
    delete search;
    search = new Search();
    search->SetPuzzle(&puzzle);
    if (memoryBudget != 0)
    {
        search->SetMemoryBudget(memoryBudget);
    }
}

} // namespace

SearchWorkers::~SearchWorkers()
{
    // No puzzle is passed, so no time freeze is put back; each End still waits for a thread that
    // runs.
    End(Kind::Solver, nullptr);
    End(Kind::Refiner, nullptr);
}

std::uint32_t SearchWorkers::Worker::Run()
{
    // Runs on the worker thread; a refiner's worker has a null solver and goes straight to
    // refining.
    if (solver != nullptr && solver->Solve() != PuzzleSolver::StatusSolved)
    {
        puzzle->Restart(false);
    }
    if (refiner != nullptr)
    {
        refiner->Refine();
    }
    channel->SetUserControlEnabled(true);
    return 0;
}

bool SearchWorkers::IsRunning(Kind kind) const
{
    return IsStillRunning(Of(kind).thread);
}

void SearchWorkers::Start(Kind kind, CEditablePuzzle& puzzle, GameContext& context,
                          GameLib::CInputChannel& channel, bool fromEditedPosition)
{
    const bool solver = kind == Kind::Solver;
    if (IsRunning(Kind::Solver) || IsRunning(Kind::Refiner))
    {
        BaseLib::DebugOutput("World: %s ignored, a worker is still running\n", solver ? "Solve" : "Refine");
        return;
    }
    Worker& worker = Of(kind);
    // Closes the handle of a thread that ended earlier before the record is reused.
    worker.thread.Close();
    context.SetState(solver ? GameContext::SolverRunning : GameContext::RefinerRunning);
    channel.SetUserControlEnabled(false);
    if (fromEditedPosition)
    {
        puzzle.ResetHistory();
    }
    // Saved before the freeze is lifted, so End can give the puzzle its earlier value back.
    worker.timeFrozen = puzzle.IsTimeFrozen();
    puzzle.SetTimeFrozen(false);
    if (solver)
    {
        Replace(worker.solver, puzzle, m_memoryBudget);
    }
    else
    {
        Replace(worker.refiner, puzzle, m_memoryBudget);
    }
    // Set before the thread is created, since Run reads them as soon as it starts.
    worker.puzzle = &puzzle;
    worker.channel = &channel;
    worker.thread = CreateWorkerThread(&worker, &Worker::Run, 0, false);
    if (worker.thread.GetHandle() == nullptr)
    {
        BaseLib::DebugOutput("World: the %s's thread could not be started\n", solver ? "solver" : "refiner");
        // The thread never ran, so End only deletes the new search and puts the freeze back.
        End(kind, &puzzle);
        channel.SetUserControlEnabled(true);
        context.SetState(GameContext::LevelRunning);
    }
}

void SearchWorkers::End(Kind kind, CEditablePuzzle* puzzle)
{
    Worker& worker = Of(kind);
    const bool hasSearch = worker.solver != nullptr || worker.refiner != nullptr;
    if (IsStillRunning(worker.thread) && hasSearch)
    {
        if (worker.solver != nullptr)
        {
            worker.solver->Stop();
        }
        if (worker.refiner != nullptr)
        {
            worker.refiner->Stop();
        }
        // Stop comes first so the wait does not last for a whole search.
        Platform::WaitFor(worker.thread.GetHandle(), Platform::WaitForever);
    }
    worker.thread.Close();
    if (hasSearch)
    {
        // exchange leaves both pointers null, so GetSolver and GetRefiner report no search
        // afterwards.
        delete std::exchange(worker.solver, nullptr);
        delete std::exchange(worker.refiner, nullptr);
        if (puzzle != nullptr)
        {
            puzzle->SetTimeFrozen(worker.timeFrozen);
        }
    }
}
