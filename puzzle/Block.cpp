/*
 * Implements a block on a board of whole cells. It keeps the block's rectangle, mutual links to up
 * to four neighbours that together form a piece, gliding and settling onto whole cells, the
 * recursive push rule, and reading and writing in XML and binary archives. Every change of rect
 * goes through ChangeRect, RestoreRectUnnoted or SetRect, which keep the puzzle's grid index in
 * step with m_rect. Moves are planned before they are made: ComputeMove fills a MoveSet with the
 * block, what it pushes and what is linked to it, and Move applies the set only for a positive
 * distance. Ids come from a process-wide atomic counter that file loading pushes past each id it
 * reads.
 */
#include "puzzle/Block.h"

#include "puzzle/MoveSet.h"
#include "puzzle/Puzzle.h"
#include "puzzle/PuzzleXml.h"

#include "foundation/Archive.h"
#include "foundation/Xml.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace
{

// Blocks are built on worker threads too (the solver's and generator's puzzles).
std::atomic<int32_t> s_idCounter{0};
// Gives each block a unique creation order. RebuildLinks sorts a piece's blocks by it, so their
// order does not depend on the path the link walk took.
std::atomic<uint64_t> s_sequenceCounter{0};

BaseLib::CRectF Shifted(const BaseLib::CRectF& r, BlockDirection d, float distance)
{
    const float dx = distance * DirectionX(d);
    const float dy = distance * DirectionY(d);
    return BaseLib::CRectF(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

} // namespace

// The area that a move of distance along d crosses: a strip on the leading side, as long as the
// distance and as wide as the block. For example, (2,3)-(4,4) moved east by 0.5 gives
// (4,3)-(4.5,4). Any direction other than East, West or South is treated as North.
BaseLib::CRectF SweptStrip(const BaseLib::CRectF& r, BlockDirection d, float distance)
{
    switch (d)
    {
    case DirectionEast:
        return BaseLib::CRectF(r.right, r.top, r.right + distance, r.bottom);
    case DirectionWest:
        return BaseLib::CRectF(r.left - distance, r.top, r.left, r.bottom);
    case DirectionSouth:
        return BaseLib::CRectF(r.left, r.bottom, r.right, r.bottom + distance);
    default:
        return BaseLib::CRectF(r.left, r.top - distance, r.right, r.top);
    }
}

namespace
{

// The counter's next value; it stays at INT32_MAX once there rather than overflow.
int32_t NextId()
{
    // When another thread gets in first, compare_exchange_weak reloads current, so the loop
    // retries with the newer value; the id returned is the value this thread stored.
    int32_t current = s_idCounter.load();
    while (current < INT32_MAX && !s_idCounter.compare_exchange_weak(current, current + 1))
    {}
    return current < INT32_MAX ? current + 1 : INT32_MAX;
}

} // namespace

MoveContext& CurrentMoveContext()
{
    // One context per thread, so planning on worker threads does not mix with the main thread's
    // planning.
    thread_local MoveContext context;
    return context;
}

CBlock::CBlock(CPuzzle* puzzle)
    : m_puzzle(puzzle), m_id(NextId()), m_rect(0.0f, 0.0f, 1.0f, 1.0f),
      m_sequence(s_sequenceCounter.fetch_add(1))
{
    // The previous state starts out as this block with its initial rect (0,0)-(1,1).
    m_previous.block = this;
    m_previous.rect = m_rect;
}

CBlock::~CBlock()
{
    // Links are undone first so that no neighbour keeps a pointer to this block.
    ClearAllNeighbours();
    m_linkSet.clear();
    if (m_puzzle != nullptr)
    {
        // A block positioned but never added, or deleted alone, leaves no pointer behind in the grid.
        m_puzzle->GetGrid().RemoveBlock(this, m_rect);
    }
}

// m_id takes the file's id even when IsFileId rejects it; the false result is what makes LoadXml
// and Serialize fail.
bool CBlock::SetIdFromFile(int32_t id)
{
    m_id = id;
    if (!IsFileId(id))
    {
        return false;
    }
    // The counter becomes id + 1 unless it is already above.
    const int32_t wanted = id + 1;
    // For example, reading id 7 with the counter at 3 sets the counter to 8, so the next new block
    // gets 9. With the counter at 10, it stays at 10.
    int32_t current = s_idCounter.load();
    while (current <= wanted && !s_idCounter.compare_exchange_weak(current, wanted))
    {}
    return true;
}

int32_t CBlock::GetIdCounter()
{
    return s_idCounter.load();
}

bool CBlock::CanMoveAlong(BlockDirection d) const
{
    // A block linked on its east or west side loses vertical freedom, and one linked north or
    // south loses horizontal freedom (see SetNeighbour). A direction on neither axis cannot move.
    if (IsHorizontal(d))
    {
        return m_canMoveX;
    }
    if (IsVertical(d))
    {
        return m_canMoveY;
    }
    return false;
}

bool CBlock::IsSelected() const
{
    return m_puzzle != nullptr && m_puzzle->GetSelectedBlockId() == m_id;
}

// ---- rect and states ----

void CBlock::ChangeRect(const BaseLib::CRectF& rect)
{
    // The grid index moves from the old rect to the new one and the puzzle is told. A rect off
    // whole cells also records that something stands between cells. m_movedThisStep keeps Update
    // from gliding the block in a step where it was moved.
    const BaseLib::CRectF old = m_rect;
    m_rect = rect;
    m_onWholeCell = OnWholeCell(m_rect);
    if (m_puzzle != nullptr)
    {
        m_puzzle->GetGrid().MoveBlock(this, old, rect);
        m_puzzle->NoteRectChange(this);
        if (!m_onWholeCell)
        {
            m_puzzle->NoteMovedBetweenCells();
        }
    }
    m_movedThisStep = true;
}

void CBlock::RestoreRectUnnoted(const BaseLib::CRectF& rect)
{
    // Used to try a layout and undo it: the grid follows, but the puzzle is not told. Equal rects
    // return early and leave m_movedThisStep untouched.
    if (SameRect(rect, m_rect))
    {
        return;
    }
    const BaseLib::CRectF old = m_rect;
    m_rect = rect;
    m_onWholeCell = OnWholeCell(m_rect);
    if (m_puzzle != nullptr)
    {
        m_puzzle->GetGrid().Relocate(this, old, rect);
    }
    m_movedThisStep = true;
}

// Unlike ChangeRect, it leaves m_movedThisStep and the between-cells note alone.
void CBlock::SetRect(const BlockState& state)
{
    const BaseLib::CRectF old = m_rect;
    m_rect = state.rect;
    m_onWholeCell = OnWholeCell(m_rect);
    if (m_puzzle != nullptr)
    {
        m_puzzle->GetGrid().MoveBlock(this, old, m_rect);
        m_puzzle->NoteRectChange(this);
    }
}

void CBlock::SetPosition(float x, float y)
{
    if (x == m_rect.left && y == m_rect.top)
    {
        return;
    }
    // Only the difference is quantised, and both edges move by it, so the size is kept.
    const float dx = QuantiseDistance(x - m_rect.left);
    const float dy = QuantiseDistance(y - m_rect.top);
    ChangeRect(BaseLib::CRectF(m_rect.left + dx, m_rect.top + dy, m_rect.right + dx, m_rect.bottom + dy));
}

void CBlock::SetSize(float w, float h)
{
    if (GetWidth() == w && GetHeight() == h)
    {
        return;
    }
    // Here the right and bottom edges are quantised as absolute coordinates.
    ChangeRect(BaseLib::CRectF(m_rect.left, m_rect.top, QuantiseDistance(m_rect.left + w),
                               QuantiseDistance(m_rect.top + h)));
}

void CBlock::MoveTo(const BaseLib::CRectF& rect)
{
    if (!SameRect(rect, m_rect))
    {
        ChangeRect(rect);
    }
}

// ---- links ----

CBlock* CBlock::GetNeighbour(BlockDirection d) const
{
    // Only directions from North to East have a slot; anything else, such as DirectionNone, has no
    // neighbour.
    if (d < DirectionNorth || d > DirectionEast)
    {
        return nullptr;
    }
    return m_neighbours[d];
}

void CBlock::SetNeighbour(BlockDirection d, CBlock* b)
{
    if (d < DirectionNorth || d > DirectionEast || m_neighbours[d] == b)
    {
        return;
    }
    // Links stay mutual: a block that stood on this side lets go of this block.
    ClearNeighbour(d);
    if (b == nullptr)
    {
        return;
    }
    // The call on b finds b's back slot not yet pointing here, so it clears what b held on that
    // side and links back. When it recurses into this block again, it returns at once, because
    // this block's slot already holds b.
    m_neighbours[d] = b;
    b->SetNeighbour(OppositeDirection(d), this);
    // A link fixes the block on the other axis. Clearing the link later never gives that freedom
    // back here.
    if (IsHorizontal(d))
    {
        m_canMoveY = false;
    }
    else
    {
        m_canMoveX = false;
    }
}

void CBlock::ClearNeighbour(BlockDirection d)
{
    if (d < DirectionNorth || d > DirectionEast)
    {
        return;
    }
    CBlock* neighbour = m_neighbours[d];
    if (neighbour == nullptr)
    {
        return;
    }
    m_neighbours[d] = nullptr;
    const BlockDirection back = OppositeDirection(d);
    // The back slot is cleared only while it still points here, so a one-sided link never clears
    // another block's link.
    if (neighbour->m_neighbours[back] == this)
    {
        neighbour->m_neighbours[back] = nullptr;
    }
}

void CBlock::ClearAllNeighbours()
{
    ClearNeighbour(DirectionNorth);
    ClearNeighbour(DirectionSouth);
    ClearNeighbour(DirectionEast);
    ClearNeighbour(DirectionWest);
}

bool CBlock::IsConnectedTo(int32_t id) const
{
    // Searches the piece as last built by RebuildLinks, which includes the block itself.
    for (const CBlock* block : m_linkSet)
    {
        if (block->m_id == id)
        {
            return true;
        }
    }
    return false;
}

bool CBlock::LinkSetContains(const CBlock* block) const
{
    return std::find(m_linkSet.begin(), m_linkSet.end(), block) != m_linkSet.end();
}

// A depth-first walk over neighbour links. The membership check stops at blocks already added, so
// cycles end and each block of the piece appears once.
void CBlock::CollectPiece(CBlock* block)
{
    if (LinkSetContains(block))
    {
        return;
    }
    m_linkSet.push_back(block);
    for (CBlock* neighbour : {block->m_neighbours[DirectionNorth], block->m_neighbours[DirectionSouth],
                              block->m_neighbours[DirectionWest], block->m_neighbours[DirectionEast]})
    {
        if (neighbour != nullptr)
        {
            CollectPiece(neighbour);
        }
    }
}

void CBlock::RebuildLinks()
{
    m_linkSet.clear();
    CollectPiece(this);
    std::sort(m_linkSet.begin(), m_linkSet.end(),
              [](const CBlock* a, const CBlock* b) { return a->m_sequence < b->m_sequence; });
}

// ---- per step ----

void CBlock::Update(double /*dt*/)
{
    // A block that nothing moved this step and that stands between cells glides one step towards
    // its nearest cell.
    if (!m_movedThisStep && !m_onWholeCell)
    {
        SnapToGrid(1);
    }
}

bool CBlock::PieceMayGlide() const
{
    // Nothing glides while a settle is under way: a glide could turn back what the settle moves, through
    // a push, a link or a linked group.
    if (m_puzzle != nullptr && m_puzzle->GetSettlingBlockId() != -1)
    {
        return false;
    }
    // The piece glides only when none of its blocks is selected and none already stands on whole
    // cells.
    const int32_t selected = m_puzzle != nullptr ? m_puzzle->GetSelectedBlockId() : -1;
    for (const CBlock* block : m_linkSet)
    {
        if (block->m_id == selected || block->m_onWholeCell)
        {
            return false;
        }
    }
    return true;
}

void CBlock::SnapToGrid(int32_t limit)
{
    // The fraction past the whole cell, also for a block west of or above the board: there the C library
    // remainder is negative and the block would never reach its cell.
    if (m_onWholeCell)
    {
        return;
    }
    // Less than half a cell goes back west or north, and half or more goes on east or south, each
    // by at most SnapSpeed per call, x before y. For example, a left edge at 2.3 gives fx 0.3 and
    // a move west by min(0.3, SnapSpeed).
    const float fx = CellFraction(m_rect.left);
    const float fy = CellFraction(m_rect.top);
    if (!PieceMayGlide())
    {
        return;
    }
    if (fx < 0.5f)
    {
        Move(DirectionWest, std::min(fx, SnapSpeed), limit);
    }
    else
    {
        Move(DirectionEast, std::min(1.0f - fx, SnapSpeed), limit);
    }
    if (fy < 0.5f)
    {
        Move(DirectionNorth, std::min(fy, SnapSpeed), limit);
    }
    else
    {
        Move(DirectionSouth, std::min(1.0f - fy, SnapSpeed), limit);
    }
}

float CBlock::WayToWholeCell(BlockDirection d) const
{
    // For example, with a left edge at 2.25, west needs 0.25 and east 0.75; on a whole coordinate
    // both give 0.
    const float fraction = CellFraction(IsHorizontal(d) ? m_rect.left : m_rect.top);
    if (fraction == 0.0f)
    {
        return 0.0f;
    }
    return d == DirectionWest || d == DirectionNorth ? fraction : 1.0f - fraction;
}

bool CBlock::SettleWayIsFree(BlockDirection d, float whole)
{
    // The full way is planned under SettleLimit; any shortfall means something blocks the way to
    // the cell.
    MoveSet plan;
    if (PlanMove(d, whole, SettleLimit, plan) < whole)
    {
        return false;
    }
    for (size_t i = 0; i < plan.Size(); ++i)
    {
        const CBlock* block = plan[i].block;
        const BaseLib::CRectF& to = plan[i].rect;
        const BaseLib::CRectF& now = block->m_rect;
        // A planned rect narrower or shorter than the current one means the block gets squeezed.
        if (to.right - to.left < now.right - now.left || to.bottom - to.top < now.bottom - now.top)
        {
            // A spring squeezed while its piece moves with the settle (this block's own piece, a piece
            // pushed or a linked group) would push that piece straight back.
            if (LinkSetContains(block))
            {
                return false;
            }
            for (const CBlock* linked : block->m_linkSet)
            {
                if (linked != block && plan.Contains(linked))
                {
                    return false;
                }
            }
        }
        // A block that holds its place may be in the plan only if the plan leaves it where it is.
        if (block->HoldsItsPlace() && !SameRect(to, now))
        {
            return false;
        }
    }
    // Nor does any block go over another: a flattened one, which lies in no strip that the push rule
    // searches, or one it already overlaps. The other would spring back or stand on its far side.
    for (const CBlock* other : m_puzzle->GetBlocks())
    {
        if (!other->m_solid || plan.Contains(other))
        {
            continue;
        }
        const BaseLib::CRectF& o = other->m_rect;
        for (size_t i = 0; i < plan.Size(); ++i)
        {
            const BaseLib::CRectF& now = plan[i].block->m_rect;
            const BaseLib::CRectF& to = plan[i].rect;
            // swept is the union of the block's rect now and after the move: the whole area it
            // passes through.
            const BaseLib::CRectF swept(std::min(now.left, to.left), std::min(now.top, to.top),
                                        std::max(now.right, to.right), std::max(now.bottom, to.bottom));
            const bool acrossX = o.left < swept.right && swept.left < o.right;
            const bool acrossY = o.top < swept.bottom && swept.top < o.bottom;
            const bool flatX = o.left == o.right && o.left > swept.left && o.left < swept.right;
            const bool flatY = o.top == o.bottom && o.top > swept.top && o.top < swept.bottom;
            if ((acrossX || flatX) && (acrossY || flatY))
            {
                return false;
            }
        }
    }
    return !SetsAnythingGoing(plan);
}

bool CBlock::SetsAnythingGoing(const MoveSet& set)
{
    // Each planned block is moved to its planned rect, every block of the puzzle is asked
    // MightMoveOnForever in that layout, and all planned blocks are put back whatever the answer.
    // The vector is thread_local so repeated calls on a thread reuse its storage.
    thread_local std::vector<BlockState> before;
    before.clear();
    for (size_t i = 0; i < set.Size(); ++i)
    {
        before.push_back(set[i].block->GetState());
        set[i].block->RestoreRectUnnoted(set[i].rect);
    }
    bool going = false;
    for (CBlock* block : m_puzzle->GetBlocks())
    {
        if (block->MightMoveOnForever())
        {
            going = true;
            break;
        }
    }
    for (const BlockState& place : before)
    {
        place.block->RestoreRectUnnoted(place.rect);
    }
    return going;
}

namespace
{

// Marks the moves of a settle on this thread while it lives.
class SettleMoves
{
public:
    // ComputeMove reads this flag. The destructor clears it on every return from StartSettle and
    // ContinueSettle.
    SettleMoves() { CurrentMoveContext().settle = true; }
    ~SettleMoves() { CurrentMoveContext().settle = false; }
    SettleMoves(const SettleMoves&) = delete;
    SettleMoves& operator=(const SettleMoves&) = delete;
};

} // namespace

BlockDirection CBlock::StartSettle(bool leaveX, bool leaveY)
{
    if (m_onWholeCell)
    {
        return DirectionNone;
    }
    const SettleMoves settle;
    // x first, as the glide does; exactly half a cell goes on, as the glide does.
    for (const auto& [back, on] :
         {std::pair{DirectionWest, DirectionEast}, std::pair{DirectionNorth, DirectionSouth}})
    {
        // On each axis, the nearer whole cell is tried first, then the farther one; the first axis
        // with a free step wins, so y is tried only when x gives none. For example, a left edge at
        // 2.3 tries west 0.3, then east 0.7.
        const float toBack = WayToWholeCell(back);
        if (toBack == 0.0f || (back == DirectionWest ? leaveX : leaveY))
        {
            continue;
        }
        const float toOn = 1.0f - toBack;
        const BlockDirection nearer = toBack < 0.5f ? back : on;
        const BlockDirection other = nearer == back ? on : back;
        for (BlockDirection d : {nearer, other})
        {
            const float whole = d == back ? toBack : toOn;
            if (SettleStep(d, whole))
            {
                // The direction is returned so the caller can go on with ContinueSettle.
                return d;
            }
        }
    }
    return DirectionNone;
}

bool CBlock::ContinueSettle(BlockDirection d)
{
    const SettleMoves settle;
    // The rest of the way is recomputed on each call. The settle ends with false once the block is
    // whole on d's axis or the way is no longer free.
    const float whole = WayToWholeCell(d);
    return whole > 0.0f && SettleStep(d, whole);
}

bool CBlock::SettleStep(BlockDirection d, float whole)
{
    if (!SettleWayIsFree(d, whole))
    {
        return false;
    }
    // The whole way sets nothing going; a step of it may still free what the block holds back.
    MoveSet step;
    // The step is at most SnapSpeed; the negated test also rejects a NaN distance.
    if (!(PlanMove(d, std::min(whole, SnapSpeed), SettleLimit, step) > 0.0f) || SetsAnythingGoing(step))
    {
        return false;
    }
    step.Apply();
    return true;
}

// ---- the push rule ----

float CBlock::Move(BlockDirection d, float distance, int32_t limit)
{
    // A move of nothing (a glide on an axis where the block stands whole) borrows no set.
    const float q = QuantiseDistance(distance);
    // The negated test also rejects NaN and negative distances.
    if (!(q > 0.0f))
    {
        return 0.0f;
    }
    MoveSet set;
    // Nothing moves unless a positive distance is possible; a blocked move leaves every block in
    // place.
    const float r = PlanQuantisedMove(d, q, limit, set);
    if (r > 0.0f)
    {
        set.Apply();
    }
    return r;
}

float CBlock::PlanMove(BlockDirection d, float distance, int32_t limit, MoveSet& set)
{
    const float q = QuantiseDistance(distance);
    return q > 0.0f ? PlanQuantisedMove(d, q, limit, set) : 0.0f;
}

float CBlock::PlanQuantisedMove(BlockDirection d, float q, int32_t limit, MoveSet& set)
{
    // Records the request in the thread's context before the chain is computed.
    MoveContext& context = CurrentMoveContext();
    context.block = this;
    context.distance = q;
    context.direction = d;
    context.limit = limit;

    const float r = ComputeMove(d, q, limit, set);
    if (!(r > 0.0f))
    {
        return 0.0f;
    }
    if (q > r)
    {
        // Blocks met early in the chain were asked about the larger distance: ask again with the smaller
        // one so that every block of the chain is recorded with the distance the whole chain goes.
        context.distance = r;
        set.Clear();
        // For example, if 0.5 is asked and something lets the chain go only 0.25, the first pass
        // may record early blocks at 0.5; the second pass records them all at 0.25.
        ComputeMove(d, r, limit, set);
    }
    return r;
}

// Used for the block behind; it forwards to ComputeMove unchanged.
float CBlock::ComputeMoveAlt(BlockDirection d, float distance, int32_t limit, MoveSet& set)
{
    return ComputeMove(d, distance, limit, set);
}

float CBlock::ComputeMove(BlockDirection d, float distance, int32_t limit, MoveSet& set)
{
    if (distance == 0.0f)
    {
        return 0.0f;
    }
    if (!CanMoveAlong(d))
    {
        return 0.0f;
    }
    // A limit below 1 stops the chain.
    if (limit < 1)
    {
        return 0.0f;
    }
    // A limit of 1000 or more skips the selected-block and settle checks below.
    if (limit < 1000)
    {
        if (IsSelected())
        {
            return 0.0f;
        }
        // A settle moves no block off a whole coordinate: one with a side on a whole coordinate of d's axis
        // does not give way (a spring there may still be squeezed).
        if (limit == SettleLimit && CurrentMoveContext().settle &&
            (IsHorizontal(d) ? IsWholeNumber(m_rect.left) || IsWholeNumber(m_rect.right)
                             : IsWholeNumber(m_rect.top) || IsWholeNumber(m_rect.bottom)))
        {
            return 0.0f;
        }
    }
    // A block already in the set, reached again through a link or a push, agrees to the distance
    // without being visited again; this ends the recursion on cycles.
    if (set.Contains(this))
    {
        return distance;
    }
    // The block is inserted with its current rect; its shifted rect is set only at the end, once
    // the distance is final.
    set.Insert(this, m_rect);

    CBlock* front = m_neighbours[d];
    if (front != nullptr && front->m_solid)
    {
        // A solid neighbour in front is asked first and may shorten or stop the move.
        distance = front->ComputeMove(d, distance, limit, set);
        if (distance == 0.0f)
        {
            return 0.0f;
        }
    }

    if (m_solid && (front == nullptr || !front->m_solid))
    {
        // The strip test: the nearest solid block in the band this block sweeps is pushed, or stops it.
        // It repeats over the band of the distance as it then stands, passing over the blocks already
        // handled, so that a block standing between rows meets what is in the way in both rows.
        const BlockDirection facing = OppositeDirection(d);
        const int32_t selected = m_puzzle->GetSelectedBlockId();
        // Bounds the number of rounds by the block count plus one.
        const size_t maxRounds = m_puzzle->GetBlocks().size() + 1;
        for (size_t round = 0; round <= maxRounds && distance > 0.0f; ++round)
        {
            float gap = 0.0f;
            CBlock* met = round == 0 ? m_puzzle->GetGrid().FindNearestInStrip(SweptStrip(m_rect, d, distance),
                                                                              facing, gap)
                                     : m_puzzle->GetGrid().FindNearestInStrip(SweptStrip(m_rect, d, distance),
                                                                              facing, gap, &set, this);
            if (met == nullptr)
            {
                break;
            }
            // With a limit below 2 nothing is pushed: the block stops at the gap before what it
            // meets.
            if (limit < 2)
            {
                distance = gap;
            }
            else if (met->IsConnectedTo(m_id))
            {
                // A block of this block's own piece moves with it.
            }
            else if (selected != -1 && met->IsConnectedTo(selected))
            {
                // A block of the selected block's piece is never pushed; this block stops against
                // it.
                distance = gap;
            }
            else
            {
                // The met block is asked to move the remainder beyond the gap, and this block goes
                // at most that answer plus the gap. For example, with distance 0.5 and gap 0.25, a
                // met block that can move 0.125 leaves a distance of 0.375.
                const float r = met->ComputeMove(d, distance - gap, limit, set);
                distance = std::min(distance, r + gap);
            }
        }
    }
    if (!(distance > 0.0f))
    {
        return distance;
    }

    if (front != nullptr && !front->m_solid)
    {
        // A non-solid front neighbour is asked only after the strip test, with the distance as it
        // stands after that test.
        distance = front->ComputeMove(d, distance, limit, set);
        if (!(distance > 0.0f))
        {
            return distance;
        }
    }

    CBlock* back = m_neighbours[OppositeDirection(d)];
    if (back != nullptr)
    {
        // The block behind comes along through its own move, which may reduce the distance
        // further.
        distance = back->ComputeMoveAlt(d, distance, limit, set);
        if (!(distance > 0.0f))
        {
            return distance;
        }
    }

    // Records the final rect, shifted by the distance the whole chain agreed on.
    set.Set(this, Shifted(m_rect, d, distance));
    return distance;
}

// ---- files ----

TiXmlElement* CBlock::SaveXml(TiXmlElement* element) const
{
    element->SetAttribute("type", GetTypeName());
    element->SetAttribute("id", m_id);
    PuzzleXml::AddCoordinateElement(element, "pos", m_rect.left, m_rect.top);
    PuzzleXml::AddCoordinateElement(element, "size", GetWidth(), GetHeight());
    BaseLib::XmlAddIntElement(element, "priority", m_priority);
    const BlockDirection order[] = {DirectionNorth, DirectionSouth, DirectionEast, DirectionWest};
    const char* const names[] = {"neighbor_n", "neighbor_s", "neighbor_e", "neighbor_w"};
    for (int i = 0; i < 4; ++i)
    {
        const CBlock* neighbour = m_neighbours[order[i]];
        // Neighbours are written in the order n, s, e, w, with -1 for no neighbour.
        BaseLib::XmlAddIntElement(element, names[i], neighbour != nullptr ? neighbour->m_id : -1);
    }
    BaseLib::XmlAddTextElement(element, "model", m_modelName);
    return element;
}

void CBlock::LinkReadNeighbours(const int32_t ids[4])
{
    // ids is indexed by direction. Each block found links back through SetNeighbour, which also
    // links this block, so a link read from either side ends up mutual; an id with no block found
    // links nothing.
    for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
    {
        if (CBlock* neighbour = m_puzzle->FindBlockById(ids[d]))
        {
            neighbour->SetNeighbour(OppositeDirection(d), this);
        }
    }
}

bool CBlock::LoadXml(const TiXmlElement* element)
{
    // The id attribute is optional; without it the block keeps the id it got from the counter.
    if (element->Attribute("id") != nullptr &&
        !SetIdFromFile(PuzzleXml::GetDecimalAttribute(element, "id", m_id)))
    {
        return false;
    }
    // Non-finite numbers from the file become 0.
    const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    const BaseLib::CVector2 pos =
        BaseLib::XmlGetVector2Element(element, "pos", BaseLib::CVector2(0.0f, 0.0f));
    // SetPosition quantises the move from the current place; SetSize then keeps the left and top
    // edges.
    SetPosition(finite(pos.x), finite(pos.y));
    const BaseLib::CVector2 size =
        BaseLib::XmlGetVector2Element(element, "size", BaseLib::CVector2(0.0f, 0.0f));
    SetSize(finite(size.x), finite(size.y));
    // priority is read as a bool and stored as 1 or 0.
    m_priority = BaseLib::XmlGetBoolElement(element, "priority", false) ? 1 : 0;
    int32_t ids[4];
    // A missing neighbour element defaults to 0, not to the -1 that SaveXml writes for no
    // neighbour.
    ids[DirectionNorth] = BaseLib::XmlGetIntElement(element, "neighbor_n", 0);
    ids[DirectionSouth] = BaseLib::XmlGetIntElement(element, "neighbor_s", 0);
    ids[DirectionWest] = BaseLib::XmlGetIntElement(element, "neighbor_w", 0);
    ids[DirectionEast] = BaseLib::XmlGetIntElement(element, "neighbor_e", 0);
    LinkReadNeighbours(ids);
    m_modelName = BaseLib::XmlGetElementText(element, "model", m_modelName);
    return true;
}

bool CBlock::Serialize(BaseLib::CArchive& archive)
{
    if (archive.IsSaving())
    {
        std::string type = GetTypeName();
        BaseLib::SerializeString(archive, type);
        int32_t id = m_id;
        // Coordinates are written as fixed point with 4096 steps per cell; loading divides them by
        // 4096.
        int32_t fields[5] = {PuzzleXml::ToFixed4096(m_rect.left), PuzzleXml::ToFixed4096(m_rect.top),
                             PuzzleXml::ToFixed4096(GetWidth()), PuzzleXml::ToFixed4096(GetHeight()),
                             m_priority};
        archive.Serialize(id);
        for (int32_t& field : fields)
        {
            archive.Serialize(field);
        }
        // The neighbour order here is n, s, w, e, unlike the XML's n, s, e, w; loading reads in
        // this same order.
        for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
        {
            int32_t neighbourId = m_neighbours[d] != nullptr ? m_neighbours[d]->m_id : -1;
            archive.Serialize(neighbourId);
        }
        std::string model = m_modelName;
        BaseLib::SerializeString(archive, model);
        return true;
    }

    int32_t id = m_id;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t priority = 0;
    // -1 stands for no neighbour, as on saving.
    int32_t ids[4] = {-1, -1, -1, -1};
    archive.Serialize(id);
    archive.Serialize(x);
    archive.Serialize(y);
    archive.Serialize(width);
    archive.Serialize(height);
    archive.Serialize(priority);
    for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
    {
        archive.Serialize(ids[d]);
    }
    // Every field is read before any is applied; the model name is read straight into the member.
    BaseLib::SerializeString(archive, m_modelName);
    if (!SetIdFromFile(id))
    {
        return false;
    }
    // Position is set before size because SetSize keeps the left and top edges that SetPosition
    // places.
    SetPosition(static_cast<float>(x) / 4096.0f, static_cast<float>(y) / 4096.0f);
    SetSize(static_cast<float>(width) / 4096.0f, static_cast<float>(height) / 4096.0f);
    m_priority = priority;
    LinkReadNeighbours(ids);
    return true;
}
