/*
 * Implements the flexible block's move rules. ComputeMove squeezes the block when a rigid push
 * falls short, ComputeMoveAlt stretches it toward the mover, and Update grows it back toward one
 * cell. Each rule writes target rects into a MoveSet. SpringBack first probes with MoveSets it
 * then throws away, and applies new ones afterwards. While m_springing is set, both move methods
 * fall back to rigid base moves, and ComputePinned records the spring in the shared move context.
 */
#include "puzzle/FlexBlock.h"

#include "puzzle/MoveSet.h"

#include <algorithm>

namespace
{

// The most a flexible block grows back on one side in one step.
constexpr float SpringSpeed = 12.0f / 64.0f;

} // namespace

// A nonzero weak gives strength 1, otherwise 5. GetGivableExtent only gives way to a limit
// strictly above this strength.
CFlexBlock::CFlexBlock(CPuzzle* puzzle, int32_t weak)
    : CBlock(puzzle), m_weak(weak), m_strength(weak != 0 ? 1 : 5)
{}

float CFlexBlock::GetGivableExtent(BlockDirection d, int32_t limit) const
{
    // A limit equal to the strength counts as too weak, e.g. a weak block (strength 1) under limit
    // 1 gives 0.
    if (!CanMoveAlong(d) || limit <= m_strength)
    {
        return 0.0f;
    }
    const BaseLib::CRectF& rect = GetRect();
    const bool horizontal = IsHorizontal(d);
    // A settle squeezes no spring that stands whole on its cell, from either side.
    if (limit == SettleLimit && CurrentMoveContext().settle &&
        IsWholeNumber(horizontal ? rect.left : rect.top) &&
        IsWholeNumber(horizontal ? rect.right : rect.bottom))
    {
        return 0.0f;
    }
    // All of its extent can be given, so the block may be squeezed to nothing along the axis.
    return horizontal ? GetWidth() : GetHeight();
}

float CFlexBlock::GetCompression(BlockDirection d) const
{
    if (!CanMoveAlong(d))
    {
        return 0.0f;
    }
    // E.g. a width of 0.75 gives 0.25, and a block one cell long gives 0.
    return 1.0f - (IsHorizontal(d) ? GetWidth() : GetHeight());
}

float CFlexBlock::ComputeMove(BlockDirection d, float distance, int32_t limit, MoveSet& set)
{
    if (m_springing)
    {
        return BaseComputeMove(d, distance, limit, set);
    }
    if (distance == 0.0f || !CanMoveAlong(d))
    {
        return 0.0f;
    }
    // A block already in the set counts as moved the whole distance, so a chain of pushes does not
    // enter it again.
    if (set.Contains(this))
    {
        return distance;
    }
    // The rigid move is tried first, and squeezing only makes up the shortfall.
    const float r = BaseComputeMove(d, distance, limit, set);
    if (r == distance)
    {
        return r;
    }
    const float givable = GetGivableExtent(d, limit);
    // Example: distance 0.5, r 0.2 and givable 1 give x 0.5, so the block shrinks by 0.3.
    const float x = distance <= r + givable ? distance : r + givable;
    if (x == r)
    {
        return r;
    }
    // The leading edge (side d) moves by r, the trailing edge by x: the block shrinks by x - r.
    const BaseLib::CRectF& rect = GetRect();
    BaseLib::CRectF target;
    switch (d)
    {
    case DirectionNorth:
        target = BaseLib::CRectF(rect.left, rect.top - r, rect.right, rect.bottom - r);
        target.bottom -= x - r;
        break;
    case DirectionSouth:
        target = BaseLib::CRectF(rect.left, rect.top + x, rect.right, rect.bottom + x);
        target.bottom -= x - r;
        break;
    case DirectionWest:
        target = BaseLib::CRectF(rect.left - r, rect.top, rect.right - r, rect.bottom);
        target.right -= x - r;
        break;
    default:
        target = BaseLib::CRectF(rect.left + x, rect.top, rect.right + x, rect.bottom);
        target.right -= x - r;
        break;
    }
    set.Set(this, target);
    return x;
}

float CFlexBlock::ComputeMoveAlt(BlockDirection d, float distance, int32_t limit, MoveSet& set)
{
    if (m_springing)
    {
        return ComputeMove(d, distance, limit, set);
    }
    if (set.Contains(this))
    {
        return distance;
    }
    if (distance == 0.0f)
    {
        return 0.0f;
    }
    // Example: compression 0.25 and distance 0.5 give e 0.25, and the remaining 0.25 is a rigid
    // base move.
    const float e = std::min(distance, GetCompression(d));
    if (!(e > 0.0f))
    {
        // A block that is not squeezed cannot stretch, so it moves whole.
        return BaseComputeMove(d, distance, limit, set);
    }
    float r = 0.0f;
    if (e < distance)
    {
        r = BaseComputeMove(d, distance - e, limit, set);
    }
    // The leading edge (side d, toward the mover) follows by e + r, the trailing edge by r: the block
    // stretches by e.
    const BaseLib::CRectF& rect = GetRect();
    BaseLib::CRectF target = rect;
    switch (d)
    {
    case DirectionNorth:
        target.top -= e + r;
        target.bottom -= r;
        break;
    case DirectionSouth:
        target.top += r;
        target.bottom += e + r;
        break;
    case DirectionWest:
        target.left -= e + r;
        target.right -= r;
        break;
    default:
        target.left += r;
        target.right += e + r;
        break;
    }
    set.Set(this, target);
    return e + r;
}

void CFlexBlock::Update(double dt)
{
    CBlock::Update(dt);
    // The comparison is exact, so any size other than exactly 1 starts a spring-back.
    if (GetHeight() != 1.0f)
    {
        SpringBack(AxisVertical, 1.0f - GetHeight());
    }
    if (GetWidth() != 1.0f)
    {
        SpringBack(AxisHorizontal, 1.0f - GetWidth());
    }
}

float CFlexBlock::ComputePinned(BlockDirection d, float distance, CBlock* pinned, MoveSet& set)
{
    MoveContext& context = CurrentMoveContext();
    if (pinned != nullptr)
    {
        // The pinned neighbour is entered at its present rect for this call only and removed again
        // before the caller applies the set.
        set.Insert(pinned, pinned->GetRect());
    }
    context.springingBlock = pinned;
    context.block = this;
    context.distance = distance;
    context.direction = d;
    // The push uses the block's own strength as its limit, so springing moves only what that
    // strength allows.
    context.limit = m_strength;
    const float moved = BaseComputeMove(d, distance, m_strength, set);
    if (pinned != nullptr)
    {
        set.Remove(pinned);
    }
    context.springingBlock = nullptr;
    return moved;
}

void CFlexBlock::SpringBack(Axis axis, float g)
{
    // A block longer than one cell (only a damaged file makes one) has nothing to grow back to.
    if (!(g > 0.0f))
    {
        return;
    }
    const BlockDirection sideA = axis == AxisVertical ? DirectionNorth : DirectionWest;
    const BlockDirection sideB = axis == AxisVertical ? DirectionSouth : DirectionEast;
    CBlock* neighbourA = GetNeighbour(sideA);
    CBlock* neighbourB = GetNeighbour(sideB);
    const BaseLib::CRectF start = GetRect();

    // Probe how far each side could go, the other side's neighbour pinned in place.
    m_springing = true;
    float a;
    float b;
    {
        MoveSet probe;
        // Each probe has its own set, which is dropped without being applied.
        a = ComputePinned(sideA, g, neighbourB, probe);
    }
    {
        MoveSet probe;
        b = ComputePinned(sideB, g, neighbourA, probe);
    }

    // Split the growth between the sides, at most one glide step each.
    const float half = QuantiseDistance(g * 0.5f);
    float moveA = std::min(a, half);
    float moveB = std::min(b, g - moveA);
    if (g - moveA - moveB > 0.0f)
    {
        moveA = std::min(moveA + (g - moveA - moveB), a);
    }
    moveA = std::min(moveA, SpringSpeed);
    moveB = std::min(moveB, SpringSpeed);
    if (moveA == 0.0f && moveB == 0.0f)
    {
        m_springing = false;
        return;
    }

    if (moveA > 0.0f)
    {
        MoveSet set;
        moveA = ComputePinned(sideA, moveA, neighbourB, set);
        set.Apply();
        // Applying the set also moved this block, so it is put back at start, and the grown rect
        // is built from start at the end.
        MoveTo(start);
    }
    if (moveB > 0.0f)
    {
        float x = moveB;
        // A shorter result is retried at the reached distance until a full move fits, so only a
        // complete set is applied.
        for (;;)
        {
            MoveSet set;
            const float reached = ComputePinned(sideB, x, neighbourA, set);
            if (reached < x)
            {
                x = reached;
                continue;
            }
            if (reached > 0.0f)
            {
                set.Apply();
            }
            break;
        }
        moveB = x;
    }

    m_springing = false;
    BaseLib::CRectF grown = start;
    if (axis == AxisVertical)
    {
        grown.top -= moveA;
        grown.bottom += moveB;
    }
    else
    {
        grown.left -= moveA;
        grown.right += moveB;
    }
    // Only this block's rect is set here, because the neighbours were already moved by the applied
    // sets.
    MoveTo(grown);
}
