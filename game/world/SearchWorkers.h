#pragma once

#include "foundation/Thread.h"

#include <cstddef>
#include <cstdint>

namespace GameLib
{
class CInputChannel;
}

class CEditablePuzzle;
class GameContext;
class PuzzleRefiner;
class PuzzleSolver;

// The world's two searches over its puzzle, each on a worker thread of its own: the solver (game state 4)
// and the refiner (state 5). While one runs it owns the puzzle: user control is off until its thread ends,
// and the world's step leaves the puzzle alone. Only the main thread starts and ends them. A search object
// stays after its thread's end, for its status and counters, until it is ended or replaced.
class SearchWorkers
{
public:
    enum class Kind
    {
        Solver,
        Refiner
    };

    SearchWorkers() = default;
    // Ends both (no puzzle gets its time freeze back).
    ~SearchWorkers();
    SearchWorkers(const SearchWorkers&) = delete;
    SearchWorkers& operator=(const SearchWorkers&) = delete;

    // The search of the kind over the puzzle on a new thread: the game state becomes the kind's, user
    // control goes off, the puzzle's time freeze is lifted for the run (frozen time moves no block, so the
    // search would find nothing), and with fromEditedPosition the puzzle first takes its current blocks as
    // its start and empties its histories. Nothing, traced, while either search still runs: two searches
    // would corrupt the puzzle. A thread that cannot start is traced and leaves no trace of the start:
    // the search ended, user control on again and state 2.
    void Start(Kind kind, CEditablePuzzle& puzzle, GameContext& context, GameLib::CInputChannel& channel,
               bool fromEditedPosition);
    // Stops the search when its thread still runs and waits for its end, closes the thread and deletes
    // the search; the puzzle (when given) gets its time freeze back.
    void End(Kind kind, CEditablePuzzle* puzzle);
    // Whether the kind's thread has not ended yet.
    bool IsRunning(Kind kind) const;

    // The last search objects, null when none.
    PuzzleSolver* GetSolver() const { return m_solver.solver; }
    PuzzleRefiner* GetRefiner() const { return m_refiner.refiner; }
    // The node memory every later search may hold; 0 keeps the search library's default.
    void SetMemoryBudget(std::size_t bytes) { m_memoryBudget = bytes; }

private:
    // One kind's thread and search (only its own kind's pointer is ever set), with what the thread needs.
    struct Worker
    {
        // The thread's body: the search, then user control on again; it touches nothing else. A solver
        // that finds no solution puts the puzzle back to its start.
        std::uint32_t Run();

        BaseLib::CThread thread;
        PuzzleSolver* solver = nullptr;
        PuzzleRefiner* refiner = nullptr;
        CEditablePuzzle* puzzle = nullptr;
        GameLib::CInputChannel* channel = nullptr;
        // The puzzle's time freeze from before the start.
        bool timeFrozen = false;
    };

    Worker& Of(Kind kind) { return kind == Kind::Solver ? m_solver : m_refiner; }
    const Worker& Of(Kind kind) const { return kind == Kind::Solver ? m_solver : m_refiner; }

    Worker m_solver;
    Worker m_refiner;
    std::size_t m_memoryBudget = 0;
};
