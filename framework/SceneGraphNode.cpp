/*
 * Keeps a tree of scene nodes whose world matrix and world bounding sphere are computed lazily and
 * cached. Changing a local matrix, a local sphere or a parent marks a node dirty, and transform
 * nodes pass that mark down their subtree; the next GetWorldTransform or GetWorldBounds recomputes
 * from the parent's world matrix. Changes are reported to the node's scene manager through its
 * hooks, and moving a subtree between managers re-homes every node in it. Transform nodes hold the
 * child array and do the parenting checks, while the root node is deleted by its manager and does
 * nothing on Release.
 */
#include "framework/SceneGraphNode.h"

#include "foundation/Debug.h"
#include "framework/SceneManager.h"

#include <algorithm>
#include <new>

namespace GameLib
{

using BaseLib::CMatrix;
using BaseLib::CVector3;
using BaseLib::CVector4;

CSceneGraphNode::~CSceneGraphNode()
{
    // Going through RemoveChild also reports the node's removal to its manager and drops it from
    // the parent's child array.
    if (m_parent != nullptr)
    {
        m_parent->RemoveChild(this);
    }
}

bool CSceneGraphNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CSceneGraphNode);
}

void CSceneGraphNode::Invalidate()
{
    // An already dirty node has already been reported, so the manager hears of each node once per
    // round of changes.
    if (m_worldTransformDirty)
    {
        return;
    }
    m_worldTransformDirty = true;
    m_boundsDirty = true;
    if (m_sceneManager != nullptr)
    {
        m_sceneManager->OnNodeInvalidated(this);
    }
}

const CMatrix& CSceneGraphNode::GetParentWorldTransform()
{
    if (m_parent == nullptr)
    {
        // A parentless node is placed in world space by its own matrix alone.
        return CMatrix::Identity;
    }
    return m_parent->GetWorldTransform();
}

void CSceneGraphNode::UpdateWorldTransform()
{
    // A plain node has no local matrix of its own and simply sits at its parent's world placement.
    m_worldTransform = GetParentWorldTransform();
}

const CMatrix& CSceneGraphNode::GetWorldTransform()
{
    // Recomputed at most once per invalidation; the parent's matrix is refreshed the same lazy
    // way, recursively up the chain.
    if (m_worldTransformDirty)
    {
        UpdateWorldTransform();
        m_worldTransformDirty = false;
    }
    return m_worldTransform;
}

void CSceneGraphNode::SetBounds(const CVector4& sphere)
{
    // An equal sphere neither marks the node dirty nor reaches the manager.
    if (sphere == m_localBounds)
    {
        return;
    }
    m_localBounds = sphere;
    // Only the sphere is stale here; the world matrix stays valid.
    m_boundsDirty = true;
    if (m_sceneManager != nullptr)
    {
        m_sceneManager->OnNodeInvalidated(this);
    }
}

void CSceneGraphNode::SetBounds(const CVector3& centre, float radius)
{
    SetBounds(CVector4(centre, radius));
}

void CSceneGraphNode::UpdateWorldBounds()
{
    if (!m_boundsDirty)
    {
        return;
    }
    const CVector4 oldBounds = m_worldBounds;
    CVector4 centre;
    // The centre is taken as a point (w = 1) so the matrix's translation applies; the radius is
    // kept unchanged, so scale in the matrix does not grow it. Example: local sphere (1, 0, 0, 2)
    // under a matrix that only translates by (0, 5, 0) gives (1, 5, 0, 2).
    BaseLib::TransformVector4(centre, CVector4(m_localBounds.x, m_localBounds.y, m_localBounds.z, 1.0f),
                              GetWorldTransform());
    m_worldBounds = CVector4(centre.x, centre.y, centre.z, m_localBounds.w);
    // Cleared before the manager hears of it, so that a hook asking for the sphere gets it at once.
    m_boundsDirty = false;
    if (m_sceneManager != nullptr)
    {
        m_sceneManager->OnNodeBoundsChanged(this, oldBounds, m_worldBounds);
    }
}

const CVector4& CSceneGraphNode::GetWorldBounds()
{
    // Refreshes only when the sphere is dirty, which may report OnNodeBoundsChanged before
    // returning.
    UpdateWorldBounds();
    return m_worldBounds;
}

void CSceneGraphNode::SetParent(CSceneGraphNode* node, CTransformNode* parent)
{
    // Re-adding to the same parent, or detaching a parentless node, changes nothing and reports
    // nothing.
    if (node->m_parent == parent)
    {
        return;
    }
    CSceneManager* const oldManager = node->m_sceneManager;
    // The parent pointer is set before the walk, but the walk never climbs above the moved node,
    // so it covers exactly its subtree.
    node->m_parent = parent;
    CSceneManager* const newManager = parent != nullptr ? parent->m_sceneManager : nullptr;
    if (newManager != oldManager)
    {
        // Every node of the subtree is reported with the moved node's stored sphere: a move refreshes
        // nothing.
        const CVector4 sphere = node->m_worldBounds;
        CSceneGraphIterator walk(typeid(CSceneGraphNode), node);
        while (CSceneGraphNode* each = walk.Next())
        {
            if (oldManager != nullptr)
            {
                oldManager->OnNodeRemoved(each, sphere);
            }
            each->m_sceneManager = newManager;
            if (newManager != nullptr)
            {
                newManager->OnNodeAdded(each, sphere);
            }
        }
    }
    // The parent's world matrix now differs, so the node (and, for a transform node, its whole
    // subtree) must be recomputed.
    node->Invalidate();
}

CTransformNode* CTransformNode::Create()
{
    // Returns null when allocation fails.
    return new (std::nothrow) CTransformNode();
}

CTransformNode::~CTransformNode()
{
    // Children left by a caller would keep a parent pointer into freed memory.
    while (!m_children.empty())
    {
        // Each child becomes parentless and is reported as leaving the manager; it is not deleted.
        RemoveChild(m_children.back());
    }
}

void CTransformNode::Release(bool deleteChildren)
{
    if (deleteChildren)
    {
        // With deleteChildren false the children survive as parentless trees the caller must free.
        DeleteChildren();
    }
    delete this;
}

bool CTransformNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CTransformNode) || CSceneGraphNode::IsKindOf(type);
}

void CTransformNode::Invalidate()
{
    // Stops at a node already dirty, since its subtree was marked when it became dirty.
    if (IsWorldTransformDirty())
    {
        return;
    }
    CSceneGraphNode::Invalidate();
    for (CSceneGraphNode* child : m_children)
    {
        child->Invalidate();
    }
}

void CTransformNode::UpdateWorldTransform()
{
    if (GetParent() == nullptr)
    {
        m_worldTransform = m_localTransform;
    }
    else
    {
        // The local matrix applies first, then the parent's. Example: a local translation by (1,
        // 0, 0) under a parent world translation by (0, 2, 0) gives a world translation by (1, 2,
        // 0).
        m_worldTransform = m_localTransform * GetParentWorldTransform();
    }
}

void CTransformNode::SetLocalTransform(const CMatrix& matrix)
{
    // An equal matrix skips invalidation and every hook.
    if (matrix != m_localTransform)
    {
        m_localTransform = matrix;
        Invalidate();
    }
}

CVector3 CTransformNode::GetPosition() const
{
    // The position is the matrix's translation row m[3].
    return CVector3(m_localTransform.m[3][0], m_localTransform.m[3][1], m_localTransform.m[3][2]);
}

void CTransformNode::SetPosition(const CVector3& position)
{
    // Rotation and scale rows are kept; only the translation row is replaced.
    CMatrix moved = m_localTransform;
    moved.m[3][0] = position.x;
    moved.m[3][1] = position.y;
    moved.m[3][2] = position.z;
    SetLocalTransform(moved);
}

CSceneGraphNode* CTransformNode::GetChild(std::size_t index) const
{
    if (index >= m_children.size())
    {
        BaseLib::DebugOutput("Error: CTransformNode::GetChild: index %zu is out of range (%zu children)\n",
                             index, m_children.size());
        return nullptr;
    }
    return m_children[index];
}

void CTransformNode::AddChild(CSceneGraphNode* node)
{
    const char* refusal = nullptr;
    if (node == nullptr)
    {
        refusal = "the node is null";
    }
    else if (node == this)
    {
        refusal = "a node cannot be its own child";
    }
    else if (node->GetParent() != nullptr)
    {
        refusal = "the node already has a parent";
    }
    else if (node->IsKindOf(typeid(CSceneGraphRootNode)))
    {
        refusal = "the root of a scene cannot be a child";
    }
    else
    {
        // Walking up from this node's parent rejects a child that would close a cycle; the node ==
        // this case is caught above.
        for (const CSceneGraphNode* ancestor = GetParent(); ancestor != nullptr;
             ancestor = ancestor->GetParent())
        {
            if (ancestor == node)
            {
                refusal = "the node is an ancestor of this node";
                break;
            }
        }
    }
    if (refusal != nullptr)
    {
        BaseLib::DebugOutput("Error: CTransformNode::AddChild: %s\n", refusal);
        return;
    }
    // The node enters the array before SetParent, so a hook that walks the tree from the root
    // already finds it there.
    m_children.push_back(node);
    SetParent(node, this);
}

void CTransformNode::RemoveChild(CSceneGraphNode* node)
{
    // Linear search; erase keeps the remaining children in their order.
    const auto found = std::find(m_children.begin(), m_children.end(), node);
    if (found == m_children.end())
    {
        BaseLib::DebugOutput("Error: CTransformNode::RemoveChild: the node is not a child of this node\n");
        return;
    }
    m_children.erase(found);
    SetParent(node, nullptr);
}

void CTransformNode::DeleteChildren()
{
    // Each child's destructor takes it out of the array.
    while (!m_children.empty())
    {
        // Release(true) frees the child's whole subtree first.
        m_children.back()->Release(true);
    }
}

// The root is freed only by deleting it, as the manager's destructor does.
void CSceneGraphRootNode::Release(bool) {}

bool CSceneGraphRootNode::IsKindOf(const std::type_info& type) const
{
    return type == typeid(CSceneGraphRootNode) || CTransformNode::IsKindOf(type);
}

CSceneGraphRootNode::~CSceneGraphRootNode()
{
    // Deletes the whole tree below the root; each child is reported as removed while the manager
    // pointer is still set.
    DeleteChildren();
    m_sceneManager = nullptr;
}

} // namespace GameLib
