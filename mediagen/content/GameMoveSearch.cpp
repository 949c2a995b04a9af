/*
 * Finds the fewest moves that solve a puzzle as the game counts them, and maps how many solver
 * legs separate each reachable board at rest from a solution. Each board met is interned once into
 * m_boards through an open-addressing table, and a row of per-board vectors grows with it under
 * the same index. Legs of a board are made lazily by ComputeLegs, commits are built from legs by
 * ComputeCommits, and each distinct moved set is stored once by MovedSet. Search and MapLegs each
 * start with Begin, which resets every table, and end through End, which frees the nodes and puts
 * the puzzle back at its start.
 */
#include "mediagen/content/GameMoveSearch.h"

#include "puzzle/Block.h"
#include "puzzle/Puzzle.h"

#include <algorithm>
#include <unordered_set>

namespace
{

// Marks an empty table slot, a leg or commit range not yet made, and an Intern refused past the
// bound.
constexpr uint32_t kNone = UINT32_MAX;

// Folds each word in turn into a running hash by xor, multiply and shift, so the hash depends on
// word order; it only narrows the candidates, and MovedSet still compares the words.
uint64_t WordsHash(const uint64_t* words, size_t count)
{
    uint64_t hash = 0x9e3779b97f4a7c15u;
    for (size_t i = 0; i < count; ++i)
    {
        hash = (hash ^ words[i]) * 0xbf58476d1ce4e5b9u;
        hash ^= hash >> 31;
    }
    return hash;
}

} // namespace

uint32_t GameMoveSearch::Intern()
{
    // The node has no parent or direction: it only records the rects standing on the puzzle now,
    // and it is freed when that board is already known.
    return Intern(m_explorer.MakeNode(nullptr, nullptr, DirectionNone, 0.0f, 0));
}

// The solved flag was raised by the trial just made, so it is read and then cleared before the
// next trial; here the held and rest boards of a leg are the same index.
bool GameMoveSearch::HandleChild(SolverNode* child)
{
    const bool solved = m_puzzle->IsSolved();
    m_puzzle->ClearSolved();
    const uint32_t rest = Intern(child);
    if (rest != kNone)
    {
        // Or-ing keeps a board marked solved once any route has found it solved.
        m_solved[rest] = m_solved[rest] || solved;
        m_legs.push_back({m_legBlock, rest, rest});
    }
    // Past the bound the trials end.
    return rest == kNone;
}

uint32_t GameMoveSearch::Intern(SolverNode* node)
{
    const size_t count = m_explorer.GetStateCount();
    size_t mask = m_table.size() - 1;
    // Linear probing: with 1024 slots a key lands in slot key & 1023, and a taken slot passes on
    // to the next one, wrapping at the end.
    size_t slot = static_cast<size_t>(node->key) & mask;
    for (; m_table[slot] != kNone; slot = (slot + 1) & mask)
    {
        if (StatesEqual(*m_boards[m_table[slot]], *node, count))
        {
            m_explorer.GetStore().Free(node);
            return m_table[slot];
        }
    }
    // Each board holds its legs and commits too: they count against the same bound, a tenth each.
    if (static_cast<int64_t>(m_boards.size() + (m_legs.size() + m_commits.size()) / 10) >= m_maxBoards)
    {
        // For example, with maxBoards 100, 90 boards plus 95 legs and commits give 90 + 9 = 99 and
        // pass, while 100 of them give 100 and end here; m_overLimit then stays set until the next
        // Begin.
        m_explorer.GetStore().Free(node);
        m_overLimit = true;
        return kNone;
    }
    // The new board's index is the board count before it is pushed.
    const auto index = static_cast<uint32_t>(m_boards.size());
    m_boards.push_back(node);
    m_table[slot] = index;
    // Growth keeps at most half the slots full, so each probe loop finds an empty slot; the 513th
    // board in 1024 slots doubles the table to 2048.
    if (m_boards.size() * 2 > m_table.size())
    {
        // Twice the slots, every board entered anew.
        m_table.assign(m_table.size() * 2, kNone);
        mask = m_table.size() - 1;
        for (uint32_t i = 0; i < m_boards.size(); ++i)
        {
            size_t k = static_cast<size_t>(m_boards[i]->key) & mask;
            while (m_table[k] != kNone)
            {
                k = (k + 1) & mask;
            }
            m_table[k] = i;
        }
    }
    // Every per-board vector grows here in step with m_boards; marks start at 0, which no stamp
    // matches, because stamps begin at 1.
    m_solved.push_back(0);
    m_legStart.push_back(kNone);
    m_legEnd.push_back(kNone);
    m_commitStart.push_back(kNone);
    m_commitEnd.push_back(kNone);
    m_heldMark.push_back(0);
    m_restMark.push_back(0);
    return index;
}

// Appends the board's legs as one contiguous range of m_legs; when the bound is passed, the range
// holds only the legs made so far.
void GameMoveSearch::ComputeLegs(uint32_t board)
{
    const auto begin = static_cast<uint32_t>(m_legs.size());
    const std::vector<CBlock*>& relevant = m_explorer.GetRelevantBlocks();
    const bool settlesHeld = m_explorer.HasFlexOrMagnet();
    if (!settlesHeld)
    {
        // Held or let go, a board without flexible or magnet blocks stands the same after a leg: the
        // explorer's trial moves give the legs.
        m_puzzle->ClearSolved();
        // Each leg made in this loop goes through HandleChild with m_legBlock naming the block.
        for (uint32_t k = 0; k < relevant.size() && !m_overLimit; ++k)
        {
            m_legBlock = k;
            m_explorer.TryRelevantMoves(*m_boards[board], k, *this);
        }
        m_legStart[board] = begin;
        m_legEnd[board] = static_cast<uint32_t>(m_legs.size());
        return;
    }
    // With flexible or magnet blocks, the board can still change while a block is held, so each
    // leg is played here step by step.
    for (uint32_t k = 0; k < relevant.size() && !m_overLimit; ++k)
    {
        CBlock* block = relevant[k];
        const int32_t id = block->GetId();
        for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
        {
            // The board is restored first so that the first trial distance is measured on this
            // board.
            m_explorer.RestoreNode(*m_boards[board]);
            float distance = FirstTrialDistance(block->GetRect(), d, *m_puzzle);
            while (distance > 0.0f && !m_overLimit)
            {
                m_explorer.RestoreNode(*m_boards[board]);
                m_puzzle->SelectBlock(id);
                // When the puzzle does not select this block, no trial in this direction is made.
                if (m_puzzle->GetSelectedBlockId() != id)
                {
                    break;
                }
                const float moved = block->Move(d, distance, 1000);
                if (!(moved > 0.0f))
                {
                    m_puzzle->ReleaseBlock(id);
                    break;
                }
                bool rests = true;
                uint32_t held = kNone;
                if (settlesHeld)
                {
                    // The held board counts only if it comes to rest while held; otherwise held
                    // stays kNone and no leg is kept.
                    rests =
                        m_explorer.Settle(*this, BoardExplorer::MaxTrialSettleSteps) == SettleResult::Rest;
                    held = rests ? Intern() : kNone;
                }
                // The flag of an earlier trial would otherwise stand: the exits set it again while the
                // board settles when this one is solved.
                m_puzzle->ClearSolved();
                // Letting go and settling again gives the rest board of the leg.
                m_puzzle->ReleaseBlock(id);
                rests = rests &&
                        m_explorer.Settle(*this, BoardExplorer::MaxTrialSettleSteps) == SettleResult::Rest;
                if (rests)
                {
                    const bool solved = m_puzzle->IsSolved();
                    const uint32_t rest = Intern();
                    if (rest != kNone)
                    {
                        m_solved[rest] = m_solved[rest] || solved;
                        if (!settlesHeld)
                        {
                            held = rest;
                        }
                        if (held != kNone)
                        {
                            // A leg is kept only when both its held board and its rest board were
                            // interned within the bound.
                            m_legs.push_back({k, held, rest});
                        }
                    }
                }
                else
                {
                    // A board that never rests is no move a player can finish.
                    m_explorer.RestoreNode(*m_boards[board]);
                    // The board is put back and given one world step before the next, shorter
                    // trial.
                    m_puzzle->Update(0.0);
                }
                // Each trial goes one cell short of how far the last one got: a drag that moved 3
                // tries 2 next, then 1, and stops at 0.
                distance = moved - 1.0f;
            }
        }
    }
    m_legStart[board] = begin;
    m_legEnd[board] = static_cast<uint32_t>(m_legs.size());
}

// Sets one bit for each state whose rect differs between the two boards, then returns the index of
// that bit set, storing it only when it is new.
uint32_t GameMoveSearch::MovedSet(uint32_t from, uint32_t to)
{
    // The scratch words are reused, so they are zeroed; for example, with 70 states there are 2
    // words, and state 65 sets bit 1 of word 1.
    m_words.assign(m_words.size(), 0);
    const BaseLib::CRectF* a = m_boards[from]->States();
    const BaseLib::CRectF* b = m_boards[to]->States();
    for (size_t i = 0; i < m_explorer.GetStateCount(); ++i)
    {
        if (!SameRectFloats(a[i], b[i]))
        {
            m_words[i / 64] |= uint64_t{1} << (i % 64);
        }
    }
    const uint64_t hash = WordsHash(m_words.data(), m_words.size());
    const auto [first, last] = m_movedSetsByHash.equal_range(hash);
    for (auto it = first; it != last; ++it)
    {
        // Set number n occupies words n*size to (n+1)*size of the flat m_movedSets.
        if (std::equal(m_words.begin(), m_words.end(), m_movedSets.begin() + it->second * m_words.size()))
        {
            return it->second;
        }
    }
    // The index of the new set is the number of sets already stored.
    const auto index = static_cast<uint32_t>(m_movedSets.size() / m_words.size());
    m_movedSets.insert(m_movedSets.end(), m_words.begin(), m_words.end());
    m_movedSetsByHash.emplace(hash, index);
    return index;
}

// For each block, walks the held boards that chained legs of that block reach from the board,
// breadth first; each distinct rest board other than the start becomes one commit.
bool GameMoveSearch::ComputeCommits(uint32_t board, bool stopAtSolved)
{
    const auto begin = static_cast<uint32_t>(m_commits.size());
    // A single rest stamp is shared across all blocks, so a rest board reached by two blocks is
    // recorded once, under the first block's moved set.
    const uint32_t restStamp = ++m_stamp;
    std::vector<uint32_t> queue;
    for (uint32_t k = 0; k < m_explorer.GetRelevantBlocks().size() && !m_overLimit; ++k)
    {
        // Every board the block can be dragged to while held from here, with where each leg comes to rest.
        const uint32_t heldStamp = ++m_stamp;
        // A fresh stamp for each block's walk marks the held boards without clearing the marks of
        // earlier walks.
        queue.assign(1, board);
        m_heldMark[board] = heldStamp;
        for (size_t q = 0; q < queue.size() && !m_overLimit; ++q)
        {
            const uint32_t held = queue[q];
            if (m_legStart[held] == kNone)
            {
                // Making legs can intern new boards; Intern grows m_heldMark and m_restMark with
                // them, so the indexes below stay in range.
                ComputeLegs(held);
            }
            for (uint32_t i = m_legStart[held]; i < m_legEnd[held]; ++i)
            {
                const Leg leg = m_legs[i];
                if (leg.block != k)
                {
                    continue;
                }
                // The drag can go on from the held board, so that board joins the walk.
                if (m_heldMark[leg.held] != heldStamp)
                {
                    m_heldMark[leg.held] = heldStamp;
                    queue.push_back(leg.held);
                }
                // A grab let go where it began commits nothing.
                if (leg.rest != board && m_restMark[leg.rest] != restStamp)
                {
                    if (stopAtSolved && m_solved[leg.rest])
                    {
                        // Left incomplete: the search ends here.
                        m_commits.resize(begin);
                        return true;
                    }
                    m_restMark[leg.rest] = restStamp;
                    // The stamp is set before the commit is pushed, so this rest board is not
                    // pushed twice.
                    m_commits.push_back({leg.rest, MovedSet(board, leg.rest)});
                }
            }
        }
    }
    m_commitStart[board] = begin;
    m_commitEnd[board] = static_cast<uint32_t>(m_commits.size());
    return false;
}

void GameMoveSearch::Begin(CPuzzle& puzzle, int64_t maxBoards)
{
    m_puzzle = &puzzle;
    m_maxBoards = maxBoards;
    m_overLimit = false;
    m_boards.clear();
    // The table size must be a power of two, because Intern masks keys with size - 1.
    m_table.assign(1024, kNone);
    m_solved.clear();
    m_legStart.clear();
    m_legEnd.clear();
    m_legs.clear();
    m_commitStart.clear();
    m_commitEnd.clear();
    m_commits.clear();
    m_movedSets.clear();
    m_movedSetsByHash.clear();
    m_heldMark.clear();
    m_restMark.clear();
    m_stamp = 0;

    puzzle.ReleaseBlock(puzzle.GetSelectedBlockId());
    puzzle.Restart(false);
    puzzle.SetRecording(false);
    puzzle.ClearSolved();
    m_explorer.Begin(&puzzle);
    // The word count is the state count divided by 64 and rounded up, with at least one word: 130
    // states give 3 words, and 0 states give 1.
    m_words.assign(std::max<size_t>(1, (m_explorer.GetStateCount() + 63) / 64), 0);
}

void GameMoveSearch::End()
{
    // Only the boards and the table are freed here; the other vectors keep their contents until
    // the next Begin.
    m_explorer.FreeNodes();
    m_boards.clear();
    m_table.clear();
    m_puzzle->SetRecording(true);
    m_puzzle->Restart(false);
    m_puzzle->ClearSolved();
}

GameMoveSearch::Result GameMoveSearch::Search(CPuzzle& puzzle, int32_t maxMoves, int64_t maxBoards)
{
    Begin(puzzle, maxBoards);
    Result result;
    const auto finish = [&](Outcome outcome, int32_t moves) {
        // Passing the bound turns NotWithin into TooManyBoards, but a solution that was found
        // still counts as Solved.
        result.outcome = m_overLimit && outcome != Outcome::Solved ? Outcome::TooManyBoards : outcome;
        result.moves = moves;
        result.boardsMet = static_cast<int64_t>(m_boards.size());
        End();
        return result;
    };

    // A start that never comes to rest is reported as NotWithin with 0 moves.
    if (m_explorer.Settle(*this, BoardExplorer::MaxTrialSettleSteps) != SettleResult::Rest)
    {
        return finish(Outcome::NotWithin, 0);
    }
    m_explorer.CountRelevantBlocks();
    const bool startSolved = puzzle.IsSolved();
    const uint32_t root = Intern();
    result.boards = 1;
    if (startSolved)
    {
        return finish(Outcome::Solved, 0);
    }

    // Depth is -1 for a board not yet reached and the move number at which it was first reached;
    // the root is at depth 0.
    std::vector<int32_t> depth(1, 0);
    std::vector<uint32_t> layer(1, root);
    std::vector<uint32_t> next;
    std::vector<std::pair<uint32_t, uint32_t>> work;
    std::unordered_set<uint64_t> seen;
    for (int32_t moves = 1; moves <= maxMoves && !layer.empty(); ++moves)
    {
        next.clear();
        for (const uint32_t start : layer)
        {
            // A first grab that solves the board ends the search without the grabs after it.
            if (m_commitStart[start] == kNone && ComputeCommits(start, true))
            {
                // The early stop applies only when the start's commits are still unmade; commits
                // made earlier without stopping still reveal a solved board at the m_solved check
                // below.
                return finish(Outcome::Solved, moves);
            }
            // The boards one move reaches: a first grab's commit, then grabs that move the same blocks.
            work.clear();
            // Each key packs the board into the high 32 bits and the moved set into the low 32
            // bits.
            seen.clear();
            for (uint32_t i = m_commitStart[start]; i < m_commitEnd[start]; ++i)
            {
                const Commit commit = m_commits[i];
                if (seen.insert(uint64_t{commit.board} << 32 | commit.moved).second)
                {
                    work.push_back({commit.board, commit.moved});
                }
            }
            // work grows while it is being read, which chains further grabs that move the same
            // blocks into this same move.
            for (size_t w = 0; w < work.size(); ++w)
            {
                if (m_overLimit)
                {
                    // Past the bound, the search stops without a move count.
                    return finish(Outcome::TooManyBoards, 0);
                }
                const auto [board, moved] = work[w];
                if (m_solved[board])
                {
                    return finish(Outcome::Solved, moves);
                }
                // Boards interned since the last check get depth -1.
                if (depth.size() < m_boards.size())
                {
                    depth.resize(m_boards.size(), -1);
                }
                // Only the first reach puts a board into the next layer, but every reached board
                // still extends the chain below.
                if (depth[board] < 0)
                {
                    depth[board] = moves;
                    next.push_back(board);
                    ++result.boards;
                }
                if (m_commitStart[board] == kNone)
                {
                    // Here the commits only extend the chain, so the search does not stop early
                    // and the return value is not used.
                    ComputeCommits(board, false);
                }
                for (uint32_t i = m_commitStart[board]; i < m_commitEnd[board]; ++i)
                {
                    const Commit commit = m_commits[i];
                    // Back where the move began is the move taken back, no board of this move.
                    if (commit.moved == moved && commit.board != start &&
                        seen.insert(uint64_t{commit.board} << 32 | commit.moved).second)
                    {
                        work.push_back({commit.board, commit.moved});
                    }
                }
            }
        }
        // The new layer becomes the current one, and the old layer's storage is reused for the
        // next.
        layer.swap(next);
    }
    return finish(Outcome::NotWithin, 0);
}

GameMoveSearch::LegMap GameMoveSearch::MapLegs(CPuzzle& puzzle, int64_t maxBoards)
{
    Begin(puzzle, maxBoards);
    LegMap map;
    if (m_explorer.Settle(*this, BoardExplorer::MaxTrialSettleSteps) != SettleResult::Rest)
    {
        End();
        return map;
    }
    m_explorer.CountRelevantBlocks();
    const bool startSolved = puzzle.IsSolved();
    const uint32_t root = Intern();
    // The root's solved state is stored here because Intern does not set it.
    m_solved[root] = startSolved ? 1 : 0;

    // Forward: the boards at rest in the order legs first reach them; a solved board ends its line.
    std::vector<uint32_t> atRest(1, root);
    // place maps a board index to its position in atRest, or kNone while the board is unvisited.
    std::vector<uint32_t> place(m_boards.size(), kNone);
    place[root] = 0;
    for (size_t i = 0; i < atRest.size() && !m_overLimit; ++i)
    {
        const uint32_t board = atRest[i];
        if (m_solved[board])
        {
            continue;
        }
        ComputeLegs(board);
        // Making legs can intern boards, so place grows to cover their indexes.
        place.resize(m_boards.size(), kNone);
        for (uint32_t leg = m_legStart[board]; leg < m_legEnd[board]; ++leg)
        {
            const uint32_t rest = m_legs[leg].rest;
            if (place[rest] == kNone)
            {
                place[rest] = static_cast<uint32_t>(atRest.size());
                atRest.push_back(rest);
            }
        }
    }
    if (m_overLimit)
    {
        // A partial map would give wrong distances, so passing the bound returns an empty map.
        map.tooManyBoards = true;
        End();
        return map;
    }

    // Backward from the solved boards over the legs turned round.
    const size_t count = atRest.size();
    // Incoming legs are grouped by target: with legs 0→1, 0→2 and 1→2, the counts become
    // [0,0,1,2], the prefix sums [0,0,1,3], and the sources of board 2 sit in from[1..3).
    std::vector<uint32_t> firstIn(count + 1, 0);
    // A solved board's legs are never made: it has none here.
    const auto legs = [&](uint32_t board) {
        return m_solved[board] ? std::pair<uint32_t, uint32_t>{0, 0}
                               : std::pair<uint32_t, uint32_t>{m_legStart[board], m_legEnd[board]};
    };
    for (const uint32_t board : atRest)
    {
        for (auto [leg, end] = legs(board); leg < end; ++leg)
        {
            // Each count goes into the slot one past its target, so the prefix sums give each
            // target its starting offset.
            ++firstIn[place[m_legs[leg].rest] + 1];
        }
    }
    for (size_t i = 0; i < count; ++i)
    {
        firstIn[i + 1] += firstIn[i];
    }
    std::vector<uint32_t> from(firstIn.back());
    // filled is each target's write cursor, starting at its offset.
    std::vector<uint32_t> filled(firstIn.begin(), firstIn.end() - 1);
    for (size_t i = 0; i < count; ++i)
    {
        for (auto [leg, end] = legs(atRest[i]); leg < end; ++leg)
        {
            from[filled[place[m_legs[leg].rest]]++] = static_cast<uint32_t>(i);
        }
    }
    // A breadth-first pass starting from all solved boards at once reaches each board first by its
    // fewest legs, because every leg counts as one.
    map.legsToSolve.assign(count, -1);
    std::vector<uint32_t> queue;
    for (size_t i = 0; i < count; ++i)
    {
        if (m_solved[atRest[i]])
        {
            map.legsToSolve[i] = 0;
            queue.push_back(static_cast<uint32_t>(i));
        }
    }
    for (size_t q = 0; q < queue.size(); ++q)
    {
        const uint32_t to = queue[q];
        for (uint32_t e = firstIn[to]; e < firstIn[to + 1]; ++e)
        {
            if (map.legsToSolve[from[e]] < 0)
            {
                map.legsToSolve[from[e]] = map.legsToSolve[to] + 1;
                queue.push_back(from[e]);
            }
        }
    }
    map.stateCount = m_explorer.GetStateCount();
    // The rects follow the order of atRest, so the start comes first and position i in legsToSolve
    // matches Board(i).
    map.rects.reserve(count * map.stateCount);
    for (const uint32_t board : atRest)
    {
        const BaseLib::CRectF* states = m_boards[board]->States();
        map.rects.insert(map.rects.end(), states, states + map.stateCount);
    }
    map.complete = true;
    End();
    return map;
}
