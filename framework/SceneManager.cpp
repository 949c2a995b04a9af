/*
 * Walks scene subtrees in pre-order and answers a scene manager's queries over the tree it owns.
 * The iterator keeps the current node plus one child index per level, descending to a first child
 * and climbing to the next sibling, and filters nodes by type after each step. The manager builds
 * its root at construction, and every query runs one such walk from the root, appending matches to
 * the caller's array. Shape queries share one walk that tests each node's refreshed world sphere
 * against a predicate.
 */
#include "framework/SceneManager.h"

#include <new>

namespace GameLib
{

using BaseLib::CVector4;

CSceneGraphIterator::CSceneGraphIterator(const std::type_info& type, CSceneGraphNode* start)
    : m_type(&type), m_everyNode(type == typeid(CSceneGraphNode)), m_current(start)
{}

CSceneGraphNode* CSceneGraphIterator::Next()
{
    for (;;)
    {
        CSceneGraphNode* const taken = m_current;
        if (taken == nullptr)
        {
            return nullptr;
        }
        // The filter only chooses what is returned: the children of a skipped node are still
        // visited.
        Step();
        if (m_everyNode || taken->IsKindOf(*m_type))
        {
            return taken;
        }
    }
}

void CSceneGraphIterator::Step()
{
    // Only transform nodes have children to descend into.
    if (m_current->IsKindOf(typeid(CTransformNode)))
    {
        const auto* transform = static_cast<CTransformNode*>(m_current);
        if (transform->GetChildCount() > 0)
        {
            m_current = transform->GetChild(0);
            PushIndex(0);
            return;
        }
    }
    // Depth 0 means the walk is back at its start node, so it ends there even when that node has a
    // parent or siblings. Example: start R with children A (child C) and B yields R, A, C, B, then
    // null after climbing from B back to R.
    while (m_depth > 0)
    {
        CTransformNode* const parent = m_current->GetParent();
        const std::size_t next = ++TopIndex();
        if (next < parent->GetChildCount())
        {
            m_current = parent->GetChild(next);
            return;
        }
        m_current = parent;
        PopIndex();
    }
    m_current = nullptr;
}

void CSceneGraphIterator::PushIndex(std::size_t index)
{
    // The first 32 levels stay inline; deeper levels use the heap.
    if (m_depth < InlineDepth)
    {
        m_indices[m_depth] = index;
    }
    else
    {
        m_deeper.push_back(index);
    }
    ++m_depth;
}

std::size_t& CSceneGraphIterator::TopIndex()
{
    // Called only with depth above zero. Example: depth 33 reads m_deeper[0], the first heap
    // level.
    return m_depth <= InlineDepth ? m_indices[m_depth - 1] : m_deeper.back();
}

void CSceneGraphIterator::PopIndex()
{
    // Inline slots need no clearing; only heap levels are popped.
    if (m_depth > InlineDepth)
    {
        m_deeper.pop_back();
    }
    --m_depth;
}

CSceneManager::CSceneManager()
{
    // Returns with a null root when allocation fails.
    m_root = new (std::nothrow) CSceneGraphRootNode();
    if (m_root != nullptr)
    {
        // The root is given its manager directly since it never goes through SetParent.
        m_root->m_sceneManager = this;
    }
}

CSceneManager::~CSceneManager()
{
    // The root's destructor deletes every node still below it.
    delete m_root;
}

template <typename SphereTest>
std::size_t CSceneManager::CollectPassing(const std::type_info& type, NodeArray& result, SphereTest passes)
{
    if (m_root == nullptr)
    {
        return result.size();
    }
    CSceneGraphIterator walk(type, m_root);
    while (CSceneGraphNode* node = walk.Next())
    {
        // Reading the sphere refreshes it when dirty, firing OnNodeBoundsChanged; nodes of other
        // types are neither tested nor refreshed.
        if (passes(node->GetWorldBounds()))
        {
            result.push_back(node);
        }
    }
    return result.size();
}

std::size_t CSceneManager::GetNodesInVolume(const std::vector<CVector4>& planes, const std::type_info& type,
                                            NodeArray& result)
{
    return CollectPassing(type, result, [&planes](const CVector4& sphere) {
        for (const CVector4& plane : planes)
        {
            const float distance = plane.x * sphere.x + plane.y * sphere.y + plane.z * sphere.z;
            // Written as a negated <= so a NaN distance fails the test. Example: plane (0, 0, 1,
            // 10) keeps a sphere at z = 11 with radius 2 (11 <= 12) and rejects one at z = 13.
            // Each plane is tested alone, and the radius acts as a distance only for a unit-length
            // normal.
            if (!(distance <= plane.w + sphere.w))
            {
                return false;
            }
        }
        return true;
    });
}

std::size_t CSceneManager::GetNodesInBox(const Box& box, const std::type_info& type, NodeArray& result)
{
    return CollectPassing(type, result, [&box](const CVector4& sphere) {
        // Squared distance from the centre to the box along one axis; zero when the centre is
        // within the slab.
        const auto axisGap = [](float c, float low, float high) {
            if (c < low)
            {
                return (c - low) * (c - low);
            }
            if (c > high)
            {
                return (c - high) * (c - high);
            }
            return 0.0f;
        };
        const float squaredDistance = axisGap(sphere.x, box.minX, box.maxX) +
                                      axisGap(sphere.y, box.minY, box.maxY) +
                                      axisGap(sphere.z, box.minZ, box.maxZ);
        // Example: box 0..1 on each axis and sphere (3, 0.5, 0.5, 2): the gap is 4 and 4 >= 4, so
        // touching passes.
        return sphere.w * sphere.w >= squaredDistance;
    });
}

std::size_t CSceneManager::GetNodesInSphere(const CVector4& query, const std::type_info& type,
                                            NodeArray& result)
{
    return CollectPassing(type, result, [&query](const CVector4& sphere) {
        const float dx = query.x - sphere.x;
        const float dy = query.y - sphere.y;
        const float dz = query.z - sphere.z;
        const float reach = sphere.w + query.w;
        // Strict, so touching fails. Example: query (0, 0, 0, 1) and node (3, 0, 0, 2) give 9 > 9,
        // false.
        return reach * reach > dx * dx + dy * dy + dz * dz;
    });
}

std::size_t CSceneManager::GetNodesOfType(const std::type_info& type, NodeArray& result)
{
    if (m_root == nullptr)
    {
        return result.size();
    }
    // No sphere is refreshed here.
    CSceneGraphIterator walk(type, m_root);
    while (CSceneGraphNode* node = walk.Next())
    {
        result.push_back(node);
    }
    return result.size();
}

std::size_t CSceneManager::GetAllNodes(NodeArray& result)
{
    return GetNodesOfType(typeid(CSceneGraphNode), result);
}

void CSceneManager::OnNodeAdded(CSceneGraphNode*, const CVector4&) {}

void CSceneManager::OnNodeRemoved(CSceneGraphNode*, const CVector4&) {}

void CSceneManager::OnNodeInvalidated(CSceneGraphNode*) {}

void CSceneManager::OnNodeBoundsChanged(CSceneGraphNode*, const CVector4&, const CVector4&) {}

} // namespace GameLib
