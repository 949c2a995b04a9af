/*
 * Drives trial moves over a puzzle for a breadth-first search. Begin indexes the movable blocks,
 * MakeNode records their rects as a node, and TryMovesAt plays each direction and distance through
 * the puzzle's own select, move, settle and release, handing every resting board to the client as
 * a child. Between trials PutBack returns the board to the node, using the puzzle's notes of
 * changed rects, a bitset of noted movable indices and the grid's journal to undo only what moved.
 * m_reference, m_round and m_collected record where the board stands and which notes were already
 * read; RestoreNode, FreeNodes, interrupts and board-changing clients reset m_reference to null.
 */
#include "puzzle/BoardExplorer.h"

#include "foundation/Debug.h"
#include "foundation/SystemMemory.h"
#include "puzzle/Block.h"
#include "puzzle/Puzzle.h"

#include <algorithm>
#include <cstdint>

// For a block with top 2 and bottom 4 on a board 6 high, north gives 4, which would bring its top
// to -2, and south gives 6 - 2 = 4, which would bring its top to 6; any direction other than
// north, south or west is treated as east.
float FirstTrialDistance(const BaseLib::CRectF& rect, BlockDirection d, const CPuzzle& puzzle)
{
    switch (d)
    {
    case DirectionNorth:
        return rect.bottom;
    case DirectionSouth:
        return static_cast<float>(puzzle.GetHeight()) - rect.top;
    case DirectionWest:
        return rect.right;
    default:
        return static_cast<float>(puzzle.GetWidth()) - rect.left;
    }
}

size_t DefaultSearchMemoryBudget()
{
    // Halving rounds down: 1001 usable bytes give 500.
    const size_t usable = BaseLib::GetUsableMemoryBytes();
    // Unknown: no bound but the address space's.
    return usable == SIZE_MAX ? SIZE_MAX : usable / 2;
}

void BoardExplorer::Begin(CPuzzle* puzzle)
{
    m_puzzle = puzzle;
    m_movable.clear();
    ClearRelevantBlocks();
    m_hasFlexOrMagnet = false;
    if (puzzle != nullptr)
    {
        for (CBlock* block : puzzle->GetBlocks())
        {
            // Every block is reset to -1 first, so a hint left by an earlier Begin on a block that
            // is no longer movable cannot point into the new list.
            block->SetStateIndex(-1);
            if (block->IsMovable())
            {
                block->SetStateIndex(static_cast<int32_t>(m_movable.size()));
                m_movable.push_back(block);
            }
            if (block->GetKind() == KindFlex || block->GetKind() == KindMagnet)
            {
                m_hasFlexOrMagnet = true;
            }
        }
    }
    // The slot count doubles from 16 until it is at least twice the movable count, and the shift
    // drops by one each time so that hash >> shift yields exactly log2(slots) top bits: 20
    // movables give 64 slots and shift 58. Keeping the table at most half full guarantees an empty
    // slot, which both this insertion and HashedMovableIndex rely on to stop probing.
    size_t slots = 16;
    int32_t shift = 60;
    while (slots < m_movable.size() * 2)
    {
        slots *= 2;
        --shift;
    }
    m_indexTable.assign(slots, {nullptr, -1});
    m_indexShift = shift;
    for (size_t i = 0; i < m_movable.size(); ++i)
    {
        // Blocks are hashed by address times a fixed 64-bit constant, keeping the top bits; a
        // taken slot sends the block on to the next one, wrapping at the table's end. Addresses
        // are distinct, so each block gets its own slot.
        const uint64_t hash =
            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m_movable[i])) * 0x9e3779b97f4a7c15u;
        size_t k = static_cast<size_t>(hash >> m_indexShift);
        while (m_indexTable[k].first != nullptr)
        {
            k = (k + 1) & (slots - 1);
        }
        m_indexTable[k] = {m_movable[i], static_cast<int32_t>(i)};
    }
    // One bit per movable block, rounded up to whole words: 65 movables take 2 words.
    m_changed.assign((m_movable.size() + 63) / 64, 0);
    // FreeNodes comes last because it sizes the store and the closed set by the new movable count.
    FreeNodes();
}

int32_t BoardExplorer::MovableIndex(const CBlock* block) const
{
    // The state index is trusted only when m_movable holds this very block at that index, which
    // skips hashing in the common case.
    const int32_t hint = block->GetStateIndex();
    if (hint >= 0 && static_cast<size_t>(hint) < m_movable.size() &&
        m_movable[static_cast<size_t>(hint)] == block)
    {
        return hint;
    }
    return HashedMovableIndex(block);
}

int32_t BoardExplorer::HashedMovableIndex(const CBlock* block) const
{
    // The table size is a power of two, so the mask wraps the probe. Probing stops at the block's
    // own slot or at the first empty slot, whose -1 answers for a block that is not movable.
    const size_t mask = m_indexTable.size() - 1;
    const uint64_t hash = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)) * 0x9e3779b97f4a7c15u;
    for (size_t k = static_cast<size_t>(hash >> m_indexShift);; k = (k + 1) & mask)
    {
        const auto& slot = m_indexTable[k];
        if (slot.first == block || slot.first == nullptr)
        {
            return slot.second;
        }
    }
}

inline bool BoardExplorer::CollectChanged()
{
    // Notes can be reused only while they still run on from the last put-back: a reference exists,
    // the puzzle's round is the one recorded then, and no note was lost to overflow.
    if (m_reference == nullptr || m_puzzle->GetRectChangeRound() != m_round ||
        m_puzzle->RectChangesOverflowed())
    {
        return false;
    }
    const std::vector<CBlock*>& notes = m_puzzle->GetRectChanges();
    const size_t count = notes.size();
    uint64_t* changed = m_changed.data();
    CBlock* const* movable = m_movable.data();
    const size_t movableCount = m_movable.size();
    bool otherNoted = false;
    // Reading resumes at m_collected, so notes already folded into m_changed by an earlier call
    // from MakeNode or PutBack are not read twice; a block noted several times sets the same bit.
    // Notes of non-movable blocks only raise otherNoted, which keeps PutBack off the journal path.
    for (size_t k = m_collected; k < count; ++k)
    {
        // Blocks that are not movable are no part of a node's state.
        const CBlock* block = notes[k];
        int32_t i = block->GetStateIndex();
        if (!(i >= 0 && static_cast<size_t>(i) < movableCount && movable[static_cast<size_t>(i)] == block))
        {
            i = HashedMovableIndex(block);
        }
        if (i >= 0)
        {
            const auto bit = static_cast<uint32_t>(i);
            changed[bit / 64] |= uint64_t{1} << (bit % 64);
        }
        else
        {
            otherNoted = true;
        }
    }
    m_collected = count;
    // m_otherNoted accumulates across calls until PutBack clears it.
    m_otherNoted = m_otherNoted || otherNoted;
    return true;
}

inline void BoardExplorer::PutBack(const SolverNode& node)
{
    // The notes must be collected before ClearRectChanges below discards them. Because of the &&,
    // the grid's RollBack is attempted only when the notes are known and cover movable blocks
    // alone.
    const bool known = CollectChanged();
    if (known && !m_otherNoted && m_puzzle->GetGrid().RollBack())
    {
        // The grid stands as it did at the last put-back, when the board stood at the reference: only the
        // noted blocks' rects go back.
        const BaseLib::CRectF* from = m_reference->States();
        for (size_t w = 0; w < m_changed.size(); ++w)
        {
            for (uint64_t bits = m_changed[w]; bits != 0; bits &= bits - 1)
            {
                const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                CBlock* block = m_movable[i];
                // The grid already holds the reference board, so each noted block's rect is set
                // without touching the grid, and StorePrevious commits it where it now stands.
                block->RestoreRectOutsideGrid(from[i]);
                block->StorePrevious();
            }
            // Words are zeroed as they are read, so the bitset starts empty for the next round of
            // notes.
            m_changed[w] = 0;
        }
        if (m_reference != &node)
        {
            // The journal starts anew below; these moves are never rolled back.
            m_puzzle->GetGrid().StopJournal();
            // Another node (the one expanded before, most often a sibling): only the blocks where the two
            // differ move, in movable order.
            const BaseLib::CRectF* states = node.States();
            for (size_t i = 0; i < m_movable.size(); ++i)
            {
                if (!SameRectFloats(from[i], states[i]))
                {
                    CBlock* block = m_movable[i];
                    block->RestoreRectUnnoted(states[i]);
                    block->StorePrevious();
                }
            }
        }
    }
    else if (known && m_reference == &node)
    {
        // The grid could not roll back here, but the board differs from the node only at the noted
        // blocks, so only those are moved back, through the grid and without new notes.
        const BaseLib::CRectF* states = node.States();
        // In movable order, as RestoreNode goes.
        for (size_t w = 0; w < m_changed.size(); ++w)
        {
            for (uint64_t bits = m_changed[w]; bits != 0; bits &= bits - 1)
            {
                const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                CBlock* block = m_movable[i];
                block->RestoreRectUnnoted(states[i]);
                block->StorePrevious();
            }
            m_changed[w] = 0;
        }
    }
    else
    {
        // Nothing usable is known about the board: every block is compared and reset, and any bits
        // already set are dropped.
        RestoreNode(node);
        std::fill(m_changed.begin(), m_changed.end(), 0);
    }
    // On every path the board now stands at the node with each block committed; clearing the notes
    // and recording the round with zero collected lets the next CollectChanged start from here.
    m_puzzle->ClearRectChanges();
    m_round = m_puzzle->GetRectChangeRound();
    m_collected = 0;
    m_otherNoted = false;
    m_reference = &node;
}

void BoardExplorer::FreeNodes()
{
    // The reference is dropped first since it points into the store about to be reset.
    m_reference = nullptr;
    m_open.Clear();
    m_closed.Reset(m_movable.size());
    m_store.Reset(m_movable.size());
}

int32_t BoardExplorer::CountRelevantBlocks()
{
    // taken holds blocks already covered: a rigid piece's whole link set is added after its first
    // block, so its later members are skipped, while a piece holding a flexible block adds nothing
    // and each of its blocks is looked at on its own.
    ClearRelevantBlocks();
    if (m_puzzle == nullptr)
    {
        return 0;
    }
    const std::vector<CBlock*>& blocks = m_puzzle->GetBlocks();
    std::vector<const CBlock*> taken;
    for (CBlock* block : blocks)
    {
        if (std::find(taken.begin(), taken.end(), block) != taken.end())
        {
            continue;
        }
        taken.push_back(block);
        if (block->IsGrabbable())
        {
            m_relevant.push_back(block);
            // A grabbable block that is not movable gets index -1 here, and TryRelevantMoves then
            // makes no trial for it.
            m_relevantIndex.push_back(MovableIndex(block));
        }
        const std::vector<CBlock*>& piece = block->GetLinkSet();
        const bool flexible =
            std::any_of(piece.begin(), piece.end(), [](const CBlock* b) { return b->GetKind() == KindFlex; });
        if (!flexible)
        {
            taken.insert(taken.end(), piece.begin(), piece.end());
        }
    }
    BaseLib::DebugOutput("Solver: only %d out of %d block are relevant for movement\n",
                         static_cast<int32_t>(m_relevant.size()), static_cast<int32_t>(blocks.size()));
    return static_cast<int32_t>(m_relevant.size());
}

SolverNode* BoardExplorer::MakeNode(SolverNode* parent, CBlock* block, BlockDirection direction,
                                    float distance, int32_t depth)
{
    SolverNode* node = m_store.Make();
    node->parent = parent;
    node->block = block;
    node->direction = direction;
    node->distance = distance;
    node->depth = depth;
    BaseLib::CRectF* states = node->States();
    const size_t count = m_movable.size();
    // The short path needs the board to stand at the parent but for noted movable blocks; thanks
    // to &&, CollectChanged is only called once the parent is known to be the reference.
    if (parent != nullptr && parent == m_reference && CollectChanged())
    {
        // The board is the parent's but for the noted blocks.
        const BaseLib::CRectF* from = parent->States();
        std::copy(from, from + count, states);
        // The parent's key is adjusted entry by entry: for each noted index the old entry's
        // SolverEntryKey is subtracted and the new one added, in wrapping uint64 arithmetic, so a
        // block noted but back at its old rect leaves the key unchanged.
        uint64_t key = parent->key;
        for (size_t w = 0; w < m_changed.size(); ++w)
        {
            // The bits stay set: the notes remain pending until the next PutBack, which still has
            // to move these blocks back.
            for (uint64_t bits = m_changed[w]; bits != 0; bits &= bits - 1)
            {
                const size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                const BaseLib::CRectF& rect = m_movable[i]->GetRect();
                key += SolverEntryKey(i, rect) - SolverEntryKey(i, states[i]);
                states[i] = rect;
            }
        }
        node->key = key;
        return node;
    }
    // Otherwise every movable rect is read and the key is computed over the whole state.
    for (size_t i = 0; i < count; ++i)
    {
        states[i] = m_movable[i]->GetRect();
    }
    node->key = SolverStatesKey(states, count);
    return node;
}

void BoardExplorer::RestoreNode(const SolverNode& node)
{
    // The blocks not noted since may stand anywhere now, and count as committed only after this.
    m_reference = nullptr;
    // A put-back starts the journal anew before the next trial; these moves are never rolled back.
    m_puzzle->GetGrid().StopJournal();
    const BaseLib::CRectF* states = node.States();
    // Only blocks whose rect differs are moved, but every block is committed, so a board that
    // later fails to rest reverts to this node.
    for (size_t i = 0; i < m_movable.size(); ++i)
    {
        CBlock* block = m_movable[i];
        if (!SameRectFloats(block->GetRect(), states[i]))
        {
            block->RestoreRectUnnoted(states[i]);
        }
        block->StorePrevious();
    }
}

SettleResult BoardExplorer::SettleInPlace(SearchClient& client, int32_t maxSteps)
{
    // Each step runs one Update(0.0), and the client is asked only while the board still moves
    // after it. A maxSteps of 0 or below never ends the loop by count; with 10000, a board still
    // moving after the 10000th step gives StillMoving.
    for (int32_t step = 1;; ++step)
    {
        m_puzzle->Update(0.0);
        if (!m_puzzle->IsMoving())
        {
            return SettleResult::Rest;
        }
        switch (client.CheckInterrupt())
        {
        case SearchInterrupt::Stopped:
            return SettleResult::Stopped;
        case SearchInterrupt::TimedOut:
            return SettleResult::TimedOut;
        case SearchInterrupt::None:
            break;
        }
        if (maxSteps > 0 && step >= maxSteps)
        {
            return SettleResult::StillMoving;
        }
    }
}

SettleResult BoardExplorer::Settle(SearchClient& client, int32_t maxSteps)
{
    return SettleInPlace(client, maxSteps);
}

SettleResult BoardExplorer::PlayMoveInPlace(CBlock* block, BlockDirection d, float distance,
                                            SearchClient& client, float& moved)
{
    moved = 0.0f;
    const int32_t id = block->GetId();
    m_puzzle->SelectBlock(id);
    // Selection can fail without an error, so the selected id is read back.
    if (m_puzzle->GetSelectedBlockId() != id)
    {
        // The board still moves (or another block is held): the player could not take this block.
        return SettleResult::StillMoving;
    }
    moved = block->Move(d, distance, 1000);
    // Written as !(moved > 0) so that a NaN also counts as nothing moved.
    if (!(moved > 0.0f))
    {
        m_puzzle->ReleaseBlock(id);
        return SettleResult::Rest;
    }
    // With flexible or magnet blocks the board settles once while the block is still held and
    // again after release; each early return releases the block first.
    if (m_hasFlexOrMagnet)
    {
        const SettleResult held = SettleInPlace(client, MaxTrialSettleSteps);
        if (held != SettleResult::Rest)
        {
            m_puzzle->ReleaseBlock(id);
            return held;
        }
    }
    m_puzzle->ReleaseBlock(id);
    return SettleInPlace(client, MaxTrialSettleSteps);
}

SettleResult BoardExplorer::PlayMove(CBlock* block, BlockDirection d, float distance, SearchClient& client,
                                     float& moved)
{
    return PlayMoveInPlace(block, d, distance, client, moved);
}

SearchInterrupt BoardExplorer::TryMoves(SolverNode& node, CBlock* block, SearchClient& client)
{
    return TryMovesAt(node, block, MovableIndex(block), client);
}

SearchInterrupt BoardExplorer::TryMovesAt(SolverNode& node, CBlock* block, int32_t index,
                                          SearchClient& client)
{
    if (index < 0)
    {
        return SearchInterrupt::None;
    }
    // start is the block's rect in the node, not on the board, so the first distances do not
    // depend on where an earlier trial left it.
    const BaseLib::CRectF start = node.States()[index];
    const bool leavesBoard = client.HandleChildLeavesBoard();
    bool first = true;
    for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
    {
        float distance = FirstTrialDistance(start, d, *m_puzzle);
        // Each trial asks for one less than the last one moved: a first request of 7 that moves 3
        // is followed by 2, and if that moves 2, by 1; a trial that moves 1 or nothing ends the
        // direction.
        while (distance > 0.0f)
        {
            // After a trial that moved nothing, nothing changed that the client watches but the clock: it
            // is asked again after the next move, a few microseconds later.
            const bool atNode = StandsAt(node);
            if (first || !atNode)
            {
                const SearchInterrupt interrupt = client.CheckInterrupt();
                if (interrupt != SearchInterrupt::None)
                {
                    return interrupt;
                }
            }
            first = false;
            if (!atNode)
            {
                // PutBack makes the node the reference, so when this trial moves nothing the next
                // one's StandsAt test skips both the client and the put-back.
                PutBack(node);
            }
            float moved = 0.0f;
            const SettleResult result = PlayMoveInPlace(block, d, distance, client, moved);
            if (result == SettleResult::Stopped || result == SettleResult::TimedOut)
            {
                // A settle cut short leaves the board mid-move, so nothing about where it stands
                // is known any more.
                m_reference = nullptr;
                return result == SettleResult::Stopped ? SearchInterrupt::Stopped : SearchInterrupt::TimedOut;
            }
            if (result == SettleResult::StillMoving)
            {
                BaseLib::DebugOutput("Solver: a move of block %d did not come to rest; dropped\n",
                                     block->GetId());
                // Back to the node's board at rest, so that the next trial starts as a player's move would.
                RestoreNode(node);
                m_puzzle->Update(0.0);
            }
            // A board at rest after a move stands at the node but for the blocks noted since, each
            // committed where it stands.
            if (!(moved > 0.0f))
            {
                break;
            }
            // A StillMoving trial makes no child, but when its block moved, that distance still
            // shortens the next trial.
            if (result == SettleResult::Rest)
            {
                SolverNode* child = MakeNode(&node, block, d, moved, node.depth + 1);
                const bool done = client.HandleChild(child);
                // Unless the client has promised not to change the board, where it stands after
                // HandleChild is unknown.
                if (!leavesBoard)
                {
                    m_reference = nullptr;
                }
                // done ends all four directions, not just the current one, and is answered as
                // None.
                if (done)
                {
                    return SearchInterrupt::None;
                }
            }
            distance = moved - 1.0f;
        }
    }
    return SearchInterrupt::None;
}
