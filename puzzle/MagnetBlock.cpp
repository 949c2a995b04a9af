/*
 * Gives a magnet block its behavior. RebuildLinks fills m_partners with the other magnets of the
 * same mode, and SearchBand widens the rect along the axes the block can move on. FindPull picks
 * the nearest partner in that band to choose a direction and a distance. Update, ComputeMove and
 * MightMoveOnForever all act on that one result. Every method reads m_partners only, so
 * RebuildLinks must run before them.
 */
#include "puzzle/MagnetBlock.h"

#include "puzzle/MoveSet.h"
#include "puzzle/Puzzle.h"

#include <algorithm>
#include <limits>

namespace
{

// Equal to CPuzzle::MaxBoardSide, so a rect on the board widened by it covers the whole board
// along that axis.
constexpr float MagnetBand = 1000.0f;
// The most a pull moves per step, in cells. For a gap of 1, five steps move 0.9375, and the sixth
// is clipped to the remaining 0.0625.
constexpr float MagnetSpeed = 0.1875f;

} // namespace

// The mode is kept as given; any value other than ModePushing behaves as pulling everywhere in
// this class.
CMagnetBlock::CMagnetBlock(CPuzzle* puzzle, int32_t mode) : CBlock(puzzle), m_mode(mode) {}

const char* CMagnetBlock::GetTypeName() const
{
    return m_mode == ModePushing ? "magnet_pushing" : "magnet_pulling";
}

void CMagnetBlock::RebuildLinks()
{
    // The base rebuild comes first so that the link set tested below is current.
    CBlock::RebuildLinks();
    // Built from scratch on each call, so repeated rebuilds add no duplicate entries.
    m_partners.clear();
    for (CBlock* block : GetPuzzle()->GetBlocks())
    {
        // The kind check guards the cast. A pulling magnet never partners a pushing one, and
        // magnets in this block's link set are left out.
        if (block->GetKind() == KindMagnet && static_cast<CMagnetBlock*>(block)->m_mode == m_mode &&
            !LinkSetContains(block))
        {
            m_partners.push_back(static_cast<CMagnetBlock*>(block));
        }
    }
}

BaseLib::CRectF CMagnetBlock::SearchBand() const
{
    BaseLib::CRectF band = GetRect();
    // Only movable axes are widened; a block fixed on both axes finds only partners overlapping
    // its own rect.
    if (CanMoveX())
    {
        band.left -= MagnetBand;
        band.right += MagnetBand;
    }
    if (CanMoveY())
    {
        band.top -= MagnetBand;
        band.bottom += MagnetBand;
    }
    return band;
}

bool CMagnetBlock::FindPull(BlockDirection& direction, float& distance) const
{
    const BaseLib::CRectF& rect = GetRect();
    const BaseLib::CRectF band = SearchBand();
    float best = std::numeric_limits<float>::max();
    BlockDirection found = DirectionNone;
    for (const CMagnetBlock* partner : m_partners)
    {
        const BaseLib::CRectF& p = partner->GetRect();
        if (!p.Intersects(band))
        {
            continue;
        }
        BlockDirection side = DirectionNone;
        float gap = 0.0f;
        // For rect 0..1 and a partner starting at 3, the side is east and the gap is 3 - 1 = 2.
        if (CanMoveX())
        {
            if (rect.left <= p.left)
            {
                side = DirectionEast;
                gap = p.left - rect.right;
            }
            else
            {
                side = DirectionWest;
                gap = rect.left - p.right;
            }
        }
        // This runs after the x test, so a magnet that can move on both axes ends with the y side
        // and gap.
        if (CanMoveY())
        {
            if (rect.top <= p.top)
            {
                side = DirectionSouth;
                gap = p.top - rect.bottom;
            }
            else
            {
                side = DirectionNorth;
                gap = rect.top - p.bottom;
            }
        }
        // Reached only when the block can move on neither axis.
        if (side == DirectionNone)
        {
            continue;
        }
        // A partner on the side opposite the current best means the magnet is held between two, so
        // there is no pull at all.
        if (found != DirectionNone && side == OppositeDirection(found))
        {
            return false;
        }
        // The comparison is strict, so among equal gaps the first partner in list order wins.
        if (gap < best)
        {
            best = gap;
            found = side;
            if (m_mode == ModePushing)
            {
                direction = OppositeDirection(side);
                // Update clips this to MagnetSpeed, so a pushing magnet keeps moving while any
                // partner stays in its band.
                distance = 100.0f;
            }
            else
            {
                direction = side;
                distance = gap;
            }
        }
    }
    return found != DirectionNone;
}

void CMagnetBlock::Update(double)
{
    BlockDirection direction = DirectionNone;
    float distance = 0.0f;
    if (FindPull(direction, distance))
    {
        // A gap of 0 means touching, and nothing moves.
        if (distance > 0.0f)
        {
            Move(direction, std::min(distance, MagnetSpeed), Strength);
        }
    }
    else if (!MovedThisStep())
    {
        SnapToGrid(1);
    }
}

bool CMagnetBlock::HoldsItsPlace() const
{
    // Also a magnet that partners on both sides hold in balance: moved, it may find a pull.
    const BaseLib::CRectF band = SearchBand();
    // Any partner in the band holds the place, even when FindPull finds partners on both sides and
    // returns false.
    for (const CMagnetBlock* partner : m_partners)
    {
        if (partner->GetRect().Intersects(band))
        {
            return true;
        }
    }
    return false;
}

bool CMagnetBlock::MightMoveOnForever()
{
    BlockDirection direction = DirectionNone;
    float distance = 0.0f;
    // Pulling magnets stop at the gap, so only pushing ones are tested.
    if (m_mode != ModePushing || !FindPull(direction, distance))
    {
        return false;
    }
    // probe is a local set thrown away after the call; only the planned distance is used.
    MoveSet probe;
    return PlanMove(direction, std::min(distance, MagnetSpeed), Strength, probe) > 0.0f;
}

float CMagnetBlock::ComputeMove(BlockDirection d, float distance, int32_t limit, MoveSet& set)
{
    if (distance == 0.0f || !CanMoveAlong(d))
    {
        return 0.0f;
    }
    // A block already in this move's set is counted once, so a chain of pushes that loops back
    // ends here.
    if (set.Contains(this))
    {
        return distance;
    }
    // Only moves up to Strength are refused against the pull. A drag's limit of 1000 moves the
    // magnet anyway.
    if (limit <= Strength)
    {
        BlockDirection pull = DirectionNone;
        float pullDistance = 0.0f;
        if (FindPull(pull, pullDistance) && d == OppositeDirection(pull))
        {
            return 0.0f;
        }
    }
    return BaseComputeMove(d, distance, limit, set);
}
