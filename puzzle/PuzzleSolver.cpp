/*
 * Runs a breadth-first search over board states and records the shortest solution into the
 * puzzle's history. Solve resets the per-run counters and the timer. Search then settles the
 * start, rules out trivially unsolvable layouts, seeds the open list and closed set with a root
 * node, and pops nodes, asking the explorer to try each relevant block's moves. The explorer calls
 * back CheckInterrupt and HandleChild, which count, deduplicate and queue children and catch a
 * solved board. Each End function restores the puzzle and publishes a final status in atomics that
 * other threads read.
 */
#include "puzzle/PuzzleSolver.h"

#include "foundation/Debug.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"

#include <algorithm>
#include <new>
#include <vector>

PuzzleSolver::PuzzleSolver() = default;

PuzzleSolver::~PuzzleSolver() = default;

// m_solution points into the explorer's nodes, so it is cleared together with them before the
// puzzle changes.
void PuzzleSolver::SetPuzzle(CEditablePuzzle* puzzle)
{
    m_explorer.Begin(nullptr);
    m_solution = nullptr;
    m_puzzle = puzzle;
}

// The mutex keeps this sum from interleaving with GetElapsedSeconds called on another thread.
double PuzzleSolver::AddElapsed()
{
    std::lock_guard<std::mutex> lock(m_timeMutex);
    m_elapsed += m_timer.GetElapsedSeconds();
    return m_elapsed;
}

// One atomic load yields both halves, so inMove and left always come from the same store; e.g. the
// word 0x0000000500000003 gives inMove 5 and left 3.
PuzzleSolver::MoveStates PuzzleSolver::GetMoveStates() const
{
    const uint64_t word = m_moveStates.load();
    return MoveStates{static_cast<int32_t>(word >> 32), static_cast<int32_t>(word & 0xFFFFFFFFu)};
}

// Each value passes through uint32_t before widening, so a negative left cannot sign-extend into
// the high half.
void PuzzleSolver::SetMoveStates(int32_t inMove, int32_t left)
{
    m_moveStates.store(static_cast<uint64_t>(static_cast<uint32_t>(inMove)) << 32 |
                       static_cast<uint32_t>(left));
}

double PuzzleSolver::GetElapsedSeconds()
{
    std::lock_guard<std::mutex> lock(m_timeMutex);
    // While running, the pending timer time is folded in so a polling thread sees a current total;
    // after the run the stored total is returned untouched.
    if (m_status.load() == StatusRunning)
    {
        m_elapsed += m_timer.GetElapsedSeconds();
    }
    return m_elapsed;
}

void PuzzleSolver::PublishListSizes()
{
    // Relaxed stores suffice: these counts are only progress figures for other threads.
    m_openCount.store(static_cast<int32_t>(m_explorer.GetOpen().Size()), std::memory_order_relaxed);
    m_closedCount.store(static_cast<int32_t>(m_explorer.GetClosed().Size()), std::memory_order_relaxed);
}

int32_t PuzzleSolver::CountRelevantBlocks()
{
    // The explorer is begun again only for a different puzzle, so a repeat call on the same puzzle
    // keeps its state.
    if (m_explorer.GetPuzzle() != m_puzzle)
    {
        m_explorer.Begin(m_puzzle);
    }
    return m_explorer.CountRelevantBlocks();
}

bool PuzzleSolver::IsTriviallyUnsolvable() const
{
    if (m_puzzle == nullptr)
    {
        return true;
    }
    // Blocks are sorted into players and exits; every exit then needs at least one player able to
    // get there, and the first exit with none decides.
    std::vector<const CBlock*> players;
    std::vector<const CBlock*> exits;
    for (const CBlock* block : m_puzzle->GetBlocks())
    {
        if (block->GetKind() == KindPlayer)
        {
            players.push_back(block);
        }
        else if (block->GetKind() == KindLevelSolvedTrigger)
        {
            exits.push_back(block);
        }
    }
    if (players.empty() || exits.empty())
    {
        return true;
    }
    for (const CBlock* exit : exits)
    {
        const BaseLib::CRectF& target = exit->GetRect();
        bool reachable = false;
        for (const CBlock* player : players)
        {
            if (player->CanMoveX() && player->CanMoveY())
            {
                // Free on both axes: it may reach the exit's line by a move of its own.
                reachable = true;
                break;
            }
            // Confined to one axis: it must already stand on the exit's row (moving along x) or column
            // (moving along y). A piece fixed on both axes keeps the rule of its links.
            const bool column = player->CanMoveX() != player->CanMoveY()
                                    ? player->CanMoveY()
                                    : (player->GetNeighbour(DirectionNorth) != nullptr ||
                                       player->GetNeighbour(DirectionSouth) != nullptr);
            const BaseLib::CRectF& rect = player->GetRect();
            if (column ? rect.left != target.left : rect.top != target.top)
            {
                continue;
            }
            // The union of the player and exit rectangles is the corridor between them, so any
            // block overlapping it stands in the way.
            BaseLib::CRectF way = rect;
            way.Union(target);
            const bool blocked =
                std::any_of(m_puzzle->GetBlocks().begin(), m_puzzle->GetBlocks().end(), [&](const CBlock* x) {
                    // Only solid movable non-player blocks unable to move across the line count,
                    // since a block that can slide off the line may step aside.
                    return x->IsMovable() && x->IsSolid() && x->GetKind() != KindPlayer &&
                           !(column ? x->CanMoveX() : x->CanMoveY()) && x->GetRect().Intersects(way);
                });
            if (!blocked)
            {
                reachable = true;
                break;
            }
        }
        if (!reachable)
        {
            return true;
        }
    }
    return false;
}

// Checks in order: the stop flag, the time limit on clock readings, then the memory note. Running
// over budget is reported as Stopped with m_outOfMemory set, which EndStopped turns into the
// out-of-memory end.
SearchInterrupt PuzzleSolver::CheckInterrupt()
{
    if (m_stop.load(std::memory_order_relaxed))
    {
        return SearchInterrupt::Stopped;
    }
    // The clock is read at the first check and then at every ClockCheckInterval-th: a trial or settle
    // step takes microseconds, so a time limit is still noticed well within a millisecond.
    if (m_checksUntilClock-- == 0)
    {
        // This call already uses one check: 256 becomes 255, so the clock is read again 256 calls
        // later.
        m_checksUntilClock = ClockCheckInterval - 1;
        if (AddElapsed() >= m_timeLimit)
        {
            return SearchInterrupt::TimedOut;
        }
    }
    // m_checkMemory is still off while the start settles, so that settle never ends for lack of
    // memory.
    if (m_checkMemory && m_overBudgetAtNextNode)
    {
        m_outOfMemory = true;
        return SearchInterrupt::Stopped;
    }
    return SearchInterrupt::None;
}

// Returning true reports a solution; the solved child is kept as m_solution without entering the
// closed set here, which EndSolved does.
bool PuzzleSolver::HandleChild(SolverNode* child)
{
    m_totalConstructed.fetch_add(1, std::memory_order_relaxed);
    if (m_puzzle->IsSolved())
    {
        m_solution = child;
        NoteNodeMemory();
        return true;
    }
    if (!m_explorer.GetClosed().Insert(child))
    {
        // A duplicate state goes back to the store; it is neither queued nor counted in the lists,
        // though m_totalConstructed still counts it.
        m_explorer.GetStore().Free(child);
        // A freed node is the next one made: the memory at the next node can only have shrunk.
        if (m_overBudgetAtNextNode)
        {
            NoteNodeMemory();
        }
        return false;
    }
    m_explorer.GetOpen().Push(child);
    NoteNodeMemory();
    PublishListSizes();
    return false;
}

void PuzzleSolver::NoteNodeMemory()
{
    m_overBudgetAtNextNode = m_explorer.GetNodeBytesAtNextNode() > m_runBudget;
}

// Every per-run figure is reset before the status says running, so a watching thread never sees a
// running search with the last run's numbers.
int32_t PuzzleSolver::Solve()
{
    m_explorer.Begin(m_puzzle);
    m_solution = nullptr;
    m_expanded = 0;
    m_outOfMemory = false;
    m_checkMemory = false;
    m_overBudgetAtNextNode = false;
    m_checksUntilClock = 0;
    // The budget is fixed per run: a SetMemoryBudget call during a run applies from the next
    // Solve.
    m_runBudget = m_memoryBudget ? *m_memoryBudget : DefaultSearchMemoryBudget();
    m_currentMove.store(0);
    m_totalConstructed.store(0);
    SetMoveStates(0, 0);
    PublishListSizes();
    {
        std::lock_guard<std::mutex> lock(m_timeMutex);
        m_elapsed = 0.0;
        // The reading is discarded; it only marks where the next AddElapsed starts counting.
        m_timer.GetElapsedSeconds();
    }
    m_status.store(StatusRunning);

    if (m_puzzle == nullptr)
    {
        BaseLib::DebugOutput("Solver: Trivially not solvable.\n");
        m_status.store(StatusNoSolution);
        return StatusNoSolution;
    }
    // A bad_alloc from any allocation in the search, such as a node chunk or a closed-set table,
    // becomes the out-of-memory end.
    try
    {
        return Search();
    }
    catch (const std::bad_alloc&)
    {
        m_outOfMemory = true;
        return EndOutOfMemory();
    }
}

int32_t PuzzleSolver::Search()
{
    // A block the player still holds would keep every trial from selecting another block.
    m_puzzle->ReleaseBlock(m_puzzle->GetSelectedBlockId());
    m_puzzle->Restart(false);
    m_puzzle->SetRecording(false);
    // A solved flag left from before (play, an earlier search) says nothing about the start; the settling
    // sets it again when the start is solved.
    m_puzzle->ClearSolved();
    const SettleResult settled = m_explorer.Settle(*this, 0);
    if (settled == SettleResult::Stopped)
    {
        return EndStopped();
    }
    if (settled == SettleResult::TimedOut)
    {
        return EndTimedOut();
    }

    // The check runs after settling, so it judges blocks where they came to rest, and it ends
    // before any node is built.
    if (IsTriviallyUnsolvable())
    {
        BaseLib::DebugOutput("Solver: Trivially not solvable.\n");
        m_puzzle->SetRecording(true);
        m_status.store(StatusNoSolution);
        m_puzzle->SetMinSolveMoves(0);
        return StatusNoSolution;
    }

    // Builds the relevant block list that the loop below walks; the memory check turns on just
    // before the first node is made.
    m_explorer.CountRelevantBlocks();
    m_checkMemory = true;
    SolverNode* root = m_explorer.MakeNode(nullptr, nullptr, DirectionNone, 0.0f, 0);
    m_explorer.GetOpen().Push(root);
    // The root is in the closed set, so a move that returns to the start is rejected as a
    // duplicate.
    m_explorer.GetClosed().Insert(root);
    NoteNodeMemory();
    m_totalConstructed.store(1);
    PublishListSizes();

    // A start that is already solved needs no move; otherwise the flag is clear for the first trial.
    if (m_puzzle->IsSolved())
    {
        return EndSolved(root);
    }

    const std::vector<CBlock*>& relevant = m_explorer.GetRelevantBlocks();
    while (SolverNode* node = m_explorer.GetOpen().Pop())
    {
        ++m_expanded;
        PublishListSizes();
        // The first node of a deeper level starts a new move; e.g. 40 nodes open at that point
        // gives inMove 40 and left 40, and left then drops by one per later pop.
        if (node->depth > m_currentMove.load(std::memory_order_relaxed))
        {
            const int32_t open = static_cast<int32_t>(m_explorer.GetOpen().Size());
            m_currentMove.store(node->depth);
            SetMoveStates(open, open);
            BaseLib::DebugOutput(
                "... calculating move %d \t\t(Open: %d, Closed: %d, Total Constructed: %d)\n", node->depth,
                GetOpenCount(), GetClosedCount(), GetTotalConstructed());
        }
        else if (const MoveStates states = GetMoveStates(); states.left > 0)
        {
            // The root's move has no range; the count left never passes below zero.
            SetMoveStates(states.inMove, states.left - 1);
        }
        for (size_t k = 0; k < relevant.size(); ++k)
        {
            if (relevant[k] == node->block)
            {
                continue;
            }
            // k indexes the relevant list; the explorer tries that block's moves from the node and
            // reports each child through HandleChild.
            const SearchInterrupt interrupt = m_explorer.TryRelevantMoves(*node, k, *this);
            if (interrupt != SearchInterrupt::None)
            {
                return EndFor(interrupt);
            }
            // HandleChild sets m_solution without raising an interrupt, so it is checked after
            // each block's trials.
            if (m_solution != nullptr)
            {
                return EndSolved(m_solution);
            }
        }
    }

    // The open list ran empty: every reachable state was expanded and none was solved.
    BaseLib::DebugOutput("Solver: No solution exists for this puzzle.\n");
    m_puzzle->SetRecording(true);
    m_puzzle->Restart(false);
    AddElapsed();
    m_status.store(StatusNoSolution);
    m_puzzle->SetMinSolveMoves(0);
    return StatusNoSolution;
}

int32_t PuzzleSolver::EndFor(SearchInterrupt interrupt)
{
    // Only Stopped and TimedOut reach this; any other value would be treated as a time-out.
    return interrupt == SearchInterrupt::Stopped ? EndStopped() : EndTimedOut();
}

int32_t PuzzleSolver::EndStopped()
{
    // A stop raised by the memory note goes to the out-of-memory end, which also frees the nodes;
    // a plain stop does not restart the board.
    if (m_outOfMemory)
    {
        return EndOutOfMemory();
    }
    // A stop inside a settle loop may come while a block is held; a restart would not let go of it.
    m_puzzle->ReleaseBlock(m_puzzle->GetSelectedBlockId());
    m_puzzle->SetRecording(true);
    AddElapsed();
    m_status.store(StatusStopped);
    return StatusStopped;
}

int32_t PuzzleSolver::EndOutOfMemory()
{
    m_checkMemory = false;
    // The trace reads the kept states and bytes before FreeNodes drops them.
    BaseLib::DebugOutput("Solver: out of memory with %zu states kept in %zu bytes\n", GetKeptStates(),
                         GetSearchBytes());
    m_explorer.FreeNodes();
    m_solution = nullptr;
    m_puzzle->ReleaseBlock(m_puzzle->GetSelectedBlockId());
    m_puzzle->SetRecording(true);
    m_puzzle->Restart(false);
    PublishListSizes();
    AddElapsed();
    m_status.store(StatusStopped);
    return StatusStopped;
}

int32_t PuzzleSolver::EndTimedOut()
{
    BaseLib::DebugOutput("Solver: Timeout!");
    m_puzzle->ReleaseBlock(m_puzzle->GetSelectedBlockId());
    m_puzzle->SetRecording(true);
    m_puzzle->Restart(false);
    AddElapsed();
    m_status.store(StatusTimeout);
    return StatusTimeout;
}

int32_t PuzzleSolver::EndSolved(SolverNode* solution)
{
    m_checkMemory = false;
    // Inserting the solution makes the published counts include it.
    m_explorer.GetClosed().Insert(solution);
    PublishListSizes();
    m_currentMove.store(solution->depth);
    // Min solve moves is set before the replay, so it stays even when the replay is stopped or
    // times out.
    m_puzzle->SetMinSolveMoves(solution->depth);
    BaseLib::DebugOutput("Solver: Success, puzzle has been solved!\n");
    const SearchInterrupt interrupt = RecordSolution(solution);
    if (interrupt != SearchInterrupt::None)
    {
        return EndFor(interrupt);
    }
    AddElapsed();
    m_status.store(StatusSolved);
    // The relevant block list is cleared only on success.
    m_explorer.ClearRelevantBlocks();
    return StatusSolved;
}

SearchInterrupt PuzzleSolver::RecordSolution(SolverNode* solution)
{
    m_puzzle->Restart(false);
    std::vector<const SolverNode*> moves;
    // Nodes are collected from the solution back along parent links; depth 0 is the root, which
    // carries no move. Reversed, a depth-3 solution's nodes 3, 2, 1 become 1, 2, 3.
    for (const SolverNode* node = solution; node != nullptr && node->depth >= 1; node = node->parent)
    {
        moves.push_back(node);
    }
    std::reverse(moves.begin(), moves.end());

    m_puzzle->Restart(false);
    m_puzzle->SetRecording(true);
    // The search began from the settled start; so does the replay.
    SettleResult result = m_explorer.Settle(*this, 0);
    for (const SolverNode* move : moves)
    {
        // A move is played only after the previous step ended normally; the last move's result is
        // checked after the loop.
        if (result == SettleResult::Stopped)
        {
            return SearchInterrupt::Stopped;
        }
        if (result == SettleResult::TimedOut)
        {
            return SearchInterrupt::TimedOut;
        }
        float moved = 0.0f;
        result = m_explorer.PlayMove(move->block, move->direction, move->distance, *this, moved);
    }
    if (result == SettleResult::Stopped)
    {
        return SearchInterrupt::Stopped;
    }
    if (result == SettleResult::TimedOut)
    {
        return SearchInterrupt::TimedOut;
    }
    // Undoing every recorded move returns the board to its start and leaves the moves in the redo
    // history.
    while (m_puzzle->CanUndo())
    {
        m_puzzle->Undo();
    }
    // The replay's final move set the solved flag; the board is back at its start, so it is
    // cleared.
    m_puzzle->ClearSolved();
    return SearchInterrupt::None;
}
