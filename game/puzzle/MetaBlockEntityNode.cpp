/*
 * Shakes a group of block parts while one of its flex parts is strained. Update settles the axis
 * once, from the first block part's east and west neighbours, and then counts m_timer down. While
 * the timer is at or below zero, the node's position swings along that axis. After a second of
 * shaking, a new rest of two to three seconds is drawn. A held part, or no strain at all, zeroes
 * the timer and the offset at once.
 */
#include "game/puzzle/MetaBlockEntityNode.h"

#include "foundation/Random.h"
#include "framework/World.h"
#include "game/puzzle/BlockEntityNode.h"
#include "puzzle/Block.h"
#include "puzzle/Puzzle.h"

#include <cmath>

namespace
{

// Peak offset of the shake, in scene units.
constexpr float kAmplitude = 1.0f / 128.0f;
// How long one shake lasts.
constexpr float kShakeTime = 1.0f;

// Hundredths of a second from the main thread's random sequence: 0 to 0.99.
float RandomFraction()
{
    return static_cast<float>(BaseLib::Random() % 100) / 100.0f;
}

} // namespace

CMetaBlockEntityNode::CMetaBlockEntityNode(GameLib::CWorld* world)
    : CGameEntityNode(world), m_timer(RandomFraction() * 7.0f)
{}

CMetaBlockEntityNode* CreateMetaBlockEntityNode(GameLib::CWorld* world)
{
    return new CMetaBlockEntityNode(world);
}

bool CMetaBlockEntityNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CMetaBlockEntityNode) || CGameEntityNode::IsKindOf(type);
}

void CMetaBlockEntityNode::DetermineAxis()
{
    // A lone part has no neighbour to tell its direction, so it gets an axis that neither shake
    // branch in Update handles, and its offset stays zero.
    if (GetChildCount() == 1)
    {
        m_axis = AxisSinglePart;
        return;
    }
    for (std::size_t i = 0; i < GetChildCount(); ++i)
    {
        GameLib::CSceneGraphNode* child = GetChild(i);
        // Only the first block part decides. If no child is a block node, the axis stays unknown
        // and the search runs again on the next update.
        if (child->IsKindOf(typeid(CBlockEntityNode)))
        {
            const CBlock* block = static_cast<CBlockEntityNode*>(child)->GetBlock();
            const bool horizontal = block->GetNeighbour(DirectionEast) != nullptr ||
                                    block->GetNeighbour(DirectionWest) != nullptr;
            m_axis = horizontal ? AxisHorizontal : AxisVertical;
            return;
        }
    }
}

bool CMetaBlockEntityNode::IsStrained() const
{
    bool strained = false;
    for (std::size_t i = 0; i < GetChildCount(); ++i)
    {
        GameLib::CSceneGraphNode* child = GetChild(i);
        if (!child->IsKindOf(typeid(CBlockEntityNode)))
        {
            continue;
        }
        const auto* part = static_cast<const CBlockEntityNode*>(child);
        const CBlock* block = part->GetBlock();
        // Holding any part of the piece stops the shake for the whole group.
        if (block->GetId() == block->GetPuzzle()->GetSelectedBlockId())
        {
            return false;
        }
        strained = strained || part->IsFlexStrained();
    }
    return strained;
}

void CMetaBlockEntityNode::Update(float dt)
{
    if (m_axis == AxisUnknown)
    {
        DetermineAxis();
    }
    BaseLib::CVector3 offset(0.0f, 0.0f, 0.0f);
    if (!IsStrained())
    {
        // Zeroing the timer makes the next strain shake at once instead of waiting out a rest.
        m_timer = 0.0f;
        SetPosition(offset);
        return;
    }
    m_timer -= dt;
    if (m_timer <= 0.0f)
    {
        const float a = std::fabs(m_timer);
        // The phase is 100 × index plus 100 radians per second since the rest ended, so groups
        // with different indexes swing out of step.
        const float phase = (static_cast<float>(m_index) + a) * 100.0f;
        if (m_axis == AxisHorizontal)
        {
            offset.x = std::cos(phase) * kAmplitude;
        }
        else if (m_axis == AxisVertical)
        {
            offset.z = std::sin(phase) * kAmplitude;
        }
        if (a > kShakeTime)
        {
            // With the timer at, say, -1.02, the shake ends and a rest of 2.00 to 2.99 s begins.
            m_timer = RandomFraction() + 2.0f;
        }
    }
    SetPosition(offset);
}
