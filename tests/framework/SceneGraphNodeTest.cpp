/*
 * Tests of scene graph nodes: when a change notifies the scene manager, how world matrices and
 * spheres are refreshed lazily from the top of a dirty chain, which parent and child calls are
 * refused, the order of deletion, kind checks, and how camera and light nodes read their world
 * matrix. RecordingManager records manager notifications in calls, and Hooks() turns them into
 * "event name" strings. LoggingNode writes its own events into a log the test owns. A node only
 * reaches a manager through the tree under that manager's root, so detached trees are released by
 * the test itself.
 */
#include "SceneRecorder.h"

#include "engine/Camera.h"
#include "framework/CameraNode.h"
#include "framework/GameEntityNode.h"
#include "framework/LightSourceNode.h"
#include "platform/os/DebugOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace SceneTest;
using BaseLib::CMatrix;
using BaseLib::CVector3;
using BaseLib::CVector4;
using GameLib::CSceneGraphNode;
using GameLib::CTransformNode;
using Strings = std::vector<std::string>;

namespace
{

// Every node of the tree in pre-order as "name<parent name", with its manager marked.
std::string Describe(GameLib::CSceneManager& manager, CSceneGraphNode* top)
{
    std::string text;
    // The iterator filters by the base node type, so it yields every node under top, top included.
    GameLib::CSceneGraphIterator walk(typeid(CSceneGraphNode), top);
    while (CSceneGraphNode* node = walk.Next())
    {
        // A node with no parent prints "-"; the root has an empty name, which is why it shows as
        // "<-".
        text += node->GetName() + "<" + (node->GetParent() ? node->GetParent()->GetName() : "-");
        // "*" marks nodes whose manager is the one passed in, so a detached subtree prints with no
        // marks.
        text += node->GetSceneManager() == &manager ? "* " : " ";
    }
    return text;
}

// Entity node with an empty Update, used only for construction, GetEntity and kind checks.
class TestEntity : public GameLib::CGameEntityNode
{
public:
    using CGameEntityNode::CGameEntityNode;
    void Update(float) override {}
};

} // namespace

// For each kind of change, the first value notifies ("invalidated N") and the read after it
// refreshes ("bounds N"). Setting the same value again and reading again adds nothing, and a
// different value notifies once more.
TEST(SceneNodeChanges, SettingAnEqualValueAgainNotifiesNobody)
{
    struct Case
    {
        const char* what;
        std::function<void(CTransformNode*, int)> set; // sets value number 0 or 1
    };
    const Case cases[] = {
        {"local matrix",
         [](CTransformNode* n, int v) { n->SetLocalTransform(Translation(float(v + 1), 0, 0)); }},
        {"position", [](CTransformNode* n, int v) { n->SetPosition(CVector3(0, float(v + 1), 0)); }},
        {"bounds", [](CTransformNode* n, int v) { n->SetBounds(CVector3(0, 0, float(v + 1)), 2.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingManager manager;
        CTransformNode* node = Named("N");
        manager.GetRootNode()->AddChild(node);
        // Reading the bounds leaves the node clean before the test starts, so the first set has a
        // clean node to invalidate; clearing calls drops the records made by adding the node.
        node->GetWorldBounds();
        manager.calls.clear();

        c.set(node, 0);
        node->GetWorldBounds();
        c.set(node, 0);
        node->GetWorldBounds();
        EXPECT_EQ(manager.Hooks(), (Strings{"invalidated N", "bounds N"}));

        c.set(node, 1);
        EXPECT_EQ(manager.Hooks().size(), 3u) << "a different value notifies again";
    }
}

// Invalidating a clean parent notifies for it and for its child. A second Invalidate finds P
// already dirty: it logs "invalidate P" but neither notifies nor reaches C.
TEST(SceneNodeChanges, InvalidatingADirtyNodeNeitherNotifiesNorDescends)
{
    std::vector<std::string> log; // outlives the nodes the manager deletes
    RecordingManager manager;
    auto* parent = new LoggingNode("P", log);
    auto* child = new LoggingNode("C", log);
    parent->AddChild(child);
    manager.GetRootNode()->AddChild(parent);
    // A read at the child refreshes parent and child, so both are clean when the first Invalidate
    // arrives.
    child->GetWorldTransform();
    manager.calls.clear();
    log.clear();

    parent->Invalidate();
    EXPECT_EQ(manager.Hooks(), (Strings{"invalidated P", "invalidated C"}));
    EXPECT_TRUE(child->IsWorldTransformDirty());
    EXPECT_TRUE(child->IsBoundsDirty());

    parent->Invalidate();
    EXPECT_EQ(manager.Hooks().size(), 2u);
    EXPECT_EQ(log, (Strings{"invalidate P", "invalidate C", "invalidate P"}));
}

// All three nodes are dirty and unmanaged. One read at the leaf refreshes top, middle, leaf in
// that order, and a second read computes nothing.
TEST(SceneNodeChanges, OneReadAtTheLeafRefreshesADirtyChainTopDown)
{
    std::vector<std::string> log;
    auto* top = new LoggingNode("top", log);
    auto* middle = new LoggingNode("middle", log);
    auto* leaf = new LoggingNode("leaf", log);
    top->AddChild(middle);
    middle->AddChild(leaf);
    top->SetLocalTransform(Translation(1, 0, 0));
    middle->SetLocalTransform(Scaling(2));
    leaf->SetLocalTransform(Translation(0, 3, 0));
    ASSERT_TRUE(top->IsWorldTransformDirty() && middle->IsWorldTransformDirty() &&
                leaf->IsWorldTransformDirty());
    log.clear();

    const CMatrix& world = leaf->GetWorldTransform();
    EXPECT_EQ(log, (Strings{"refreshed top", "refreshed middle", "refreshed leaf"}));
    EXPECT_FALSE(top->IsWorldTransformDirty() || middle->IsWorldTransformDirty() ||
                 leaf->IsWorldTransformDirty());
    // World is local times parent world, with the translation in row 3. The leaf's (0, 3, 0) is
    // scaled by 2 to (0, 6, 0), then moved by (1, 0, 0), giving (1, 6, 0).
    EXPECT_EQ(world, Translation(0, 3, 0) * Scaling(2) * Translation(1, 0, 0));
    EXPECT_EQ(world.m[3][0], 1.0f);
    EXPECT_EQ(world.m[3][1], 6.0f);

    log.clear();
    leaf->GetWorldTransform();
    EXPECT_TRUE(log.empty()) << "a clean chain is not computed again";
    // No manager owns this tree, so the test releases it from its top.
    top->Release(true);
}

// Each case builds a node, then checks its world matrix, its world sphere (centre and radius), and
// that reading the sphere leaves its bounds clean.
TEST(SceneNodeWorldValues, MatrixAndSphereFollowTheParent)
{
    struct Case
    {
        const char* what;
        std::function<CSceneGraphNode*(std::vector<CSceneGraphNode*>& owned)> build;
        CMatrix world;
        CVector4 sphere;
    };
    const CMatrix parentWorld = Scaling(2) * Translation(1, 2, 3);
    // First case: centre (1, 0, 0) moved by (4, 5, 6) gives (5, 5, 6). Second case: a light
    // without a parent has identity as its world, so the sphere is unchanged.
    const Case cases[] = {
        {"transform node without parent: world = local",
         [](std::vector<CSceneGraphNode*>& owned) {
             CTransformNode* node = CTransformNode::Create();
             node->SetLocalTransform(Translation(4, 5, 6));
             node->SetBounds(CVector3(1, 0, 0), 0.5f);
             owned.push_back(node);
             return node;
         },
         Translation(4, 5, 6), CVector4(5, 5, 6, 0.5f)},
        {"light node without parent: identity",
         [](std::vector<CSceneGraphNode*>& owned) {
             GameLib::CLightSourceNode* light = GameLib::CLightSourceNode::Create();
             light->SetBounds(CVector3(1, 2, 3), 4.0f);
             owned.push_back(light);
             return light;
         },
         CMatrix::Identity, CVector4(1, 2, 3, 4)},
        {"child of a parent moved by (1, 2, 3) and scaled by 2: centre moved, radius unchanged",
         [parentWorld](std::vector<CSceneGraphNode*>& owned) {
             CTransformNode* parent = CTransformNode::Create();
             parent->SetLocalTransform(parentWorld);
             CTransformNode* child = CTransformNode::Create();
             child->SetLocalTransform(Translation(1, 0, 0));
             child->SetBounds(CVector3(0, 1, 0), 0.5f);
             parent->AddChild(child);
             owned.push_back(parent);
             parent->GetWorldTransform(); // the child's refresh must not depend on a dirty parent
             parent->Invalidate();
             return child;
         },
         Translation(1, 0, 0) * parentWorld, CVector4(3, 4, 3, 0.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Collects the top node of each case's tree, so the whole tree is released after the
        // checks.
        std::vector<CSceneGraphNode*> owned;
        CSceneGraphNode* node = c.build(owned);
        EXPECT_EQ(node->GetWorldTransform(), c.world);
        EXPECT_EQ(node->GetWorldBounds(), c.sphere);
        EXPECT_FALSE(node->IsBoundsDirty());
        for (CSceneGraphNode* each : owned)
        {
            each->Release(true);
        }
    }
}

// While detached, the tree reports nothing. Adding A under the root reports "added" for A, B, C, D
// in pre-order, each carrying A's stored sphere, then one "invalidated A". Removing A reports
// "removed" for each node in the same order.
TEST(SceneNodeParents, ADetachedSubtreeTakesTheManagerInPreOrderAndGivesItUpOnRemoval)
{
    RecordingManager manager;
    CTransformNode* a = Named("A");
    CTransformNode* b = Named("B");
    CTransformNode* c = Named("C");
    CTransformNode* d = Named("D");
    b->AddChild(c);
    a->AddChild(b);
    a->AddChild(d);
    a->SetBounds(CVector3(7, 0, 0), 1.0f);
    const CVector4 stored = a->GetWorldBounds();
    EXPECT_TRUE(manager.calls.empty()) << "a detached tree has no manager";
    // C's bounds change while the tree is detached, so nothing notifies; the attach must leave C
    // dirty rather than refresh it.
    c->SetBounds(CVector3(0, 9, 0), 3.0f); // a stale sphere below must not be refreshed by the move

    manager.GetRootNode()->AddChild(a);
    EXPECT_EQ(manager.calls, (std::vector<HookCall>{{"added", "A", stored},
                                                    {"added", "B", stored},
                                                    {"added", "C", stored},
                                                    {"added", "D", stored},
                                                    {"invalidated", "A", {}}}));
    EXPECT_EQ(Describe(manager, manager.GetRootNode()), "<-* A<* B<A* C<B* D<A* ");
    EXPECT_TRUE(c->IsBoundsDirty());

    // Moving it under a parent outside the managed tree.
    CTransformNode* elsewhere = Named("X");
    manager.calls.clear();
    // Removal is what reports to the manager; adding the tree under the unmanaged X adds no
    // records.
    manager.GetRootNode()->RemoveChild(a);
    elsewhere->AddChild(a);
    EXPECT_EQ(manager.Hooks(), (Strings{"removed A", "removed B", "removed C", "removed D"}));
    EXPECT_EQ(Describe(manager, elsewhere), "X<- A<X B<A C<B D<A ");
    EXPECT_EQ(manager.GetRootNode()->GetChildCount(), 0u);
    elsewhere->Release(true);
}

// Each bad call prints exactly one error line, makes no manager call, and leaves the managed tree,
// the X-Y tree and L exactly as they were.
TEST(SceneNodeParents, CallsThatWouldBreakTheTreeAreRefusedWithATrace)
{
    RecordingManager manager;
    CTransformNode* a = Named("A");
    CTransformNode* b = Named("B");
    a->AddChild(b);
    manager.GetRootNode()->AddChild(a);
    CTransformNode* x = Named("X");
    CTransformNode* y = Named("Y");
    x->AddChild(y);
    CTransformNode* loose = Named("L");

    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* trace;
    };
    const Case cases[] = {
        {"adding a node that has a parent", [&] { manager.GetRootNode()->AddChild(b); },
         "Error: CTransformNode::AddChild: the node already has a parent\n"},
        {"adding an ancestor", [&] { y->AddChild(x); },
         "Error: CTransformNode::AddChild: the node is an ancestor of this node\n"},
        {"adding the node itself", [&] { loose->AddChild(loose); },
         "Error: CTransformNode::AddChild: a node cannot be its own child\n"},
        {"adding null", [&] { a->AddChild(nullptr); }, "Error: CTransformNode::AddChild: the node is null\n"},
        {"adding the root", [&] { loose->AddChild(manager.GetRootNode()); },
         "Error: CTransformNode::AddChild: the root of a scene cannot be a child\n"},
        {"removing a node that is not a child", [&] { a->RemoveChild(loose); },
         "Error: CTransformNode::RemoveChild: the node is not a child of this node\n"},
        {"a child index out of range", [&] { EXPECT_EQ(a->GetChild(1), nullptr); },
         "Error: CTransformNode::GetChild: index 1 is out of range (1 children)\n"},
    };
    // Snapshots taken before any case runs; each case is compared against these, so a refused call
    // that still changed a tree is caught.
    const std::string managed = Describe(manager, manager.GetRootNode());
    const std::string detached = Describe(manager, x);
    const std::string lone = Describe(manager, loose);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager.calls.clear();
        // Collects only the debug output written during this one call.
        Platform::DebugOutputCapture capture;
        c.call();
        EXPECT_EQ(capture.Text(), c.trace);
        EXPECT_TRUE(manager.calls.empty());
        EXPECT_EQ(Describe(manager, manager.GetRootNode()), managed);
        EXPECT_EQ(Describe(manager, x), detached);
        EXPECT_EQ(Describe(manager, loose), lone);
    }
    x->Release(true);
    loose->Release(true);
}

// DeleteChildren takes the children last first: 3, 2, then 1, with 1's child 1a deleted before 1.
// The manager gets "removed" in the same order, and P is left with no children.
TEST(SceneNodeDeletion, DeleteChildrenGoesLastFirstWithEachSubtree)
{
    std::vector<std::string> log;
    RecordingManager manager;
    auto* parent = new LoggingNode("P", log);
    manager.GetRootNode()->AddChild(parent);
    auto* first = new LoggingNode("1", log);
    first->AddChild(new LoggingNode("1a", log));
    parent->AddChild(first);
    parent->AddChild(new LoggingNode("2", log));
    parent->AddChild(new LoggingNode("3", log));
    log.clear();
    manager.calls.clear();

    parent->DeleteChildren();
    Strings deletions;
    for (const std::string& line : log)
    {
        // rfind with position 0 is a prefix test, keeping only the "deleted ..." lines from the
        // log.
        if (line.rfind("deleted", 0) == 0)
        {
            deletions.push_back(line);
        }
    }
    EXPECT_EQ(deletions, (Strings{"deleted 3", "deleted 2", "deleted 1a", "deleted 1"}));
    EXPECT_EQ(parent->GetChildCount(), 0u);
    EXPECT_EQ(manager.Hooks(), (Strings{"removed 3", "removed 2", "removed 1a", "removed 1"}));
}

// Releasing a managed camera node reports K and then cam as removed. K is left with no parent and
// no manager, and it still computes its world from its own position.
TEST(SceneNodeDeletion, DeletingACameraNodeLeavesItsChildDetachedAndUsable)
{
    RecordingManager manager;
    auto* camera = new GameLib::CCameraNode();
    camera->SetName("cam");
    CTransformNode* child = Named("K");
    camera->AddChild(child);
    manager.GetRootNode()->AddChild(camera);
    manager.calls.clear();

    camera->Release(true);
    EXPECT_EQ(manager.Hooks(), (Strings{"removed K", "removed cam"}));
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetSceneManager(), nullptr);
    EXPECT_EQ(manager.GetRootNode()->GetChildCount(), 0u);
    child->SetPosition(CVector3(1, 2, 3));
    EXPECT_EQ(child->GetWorldTransform(), Translation(1, 2, 3));
    manager.GetRootNode()->AddChild(child); // the manager's destructor deletes it with the root
    EXPECT_EQ(child->GetSceneManager(), &manager);
}

// IsKindOf is true for the camera node's own type and its bases, and false for the root node type
// and for the other node kinds.
TEST(SceneNodeKinds, ACameraNodeIsACameraATransformAndANode)
{
    GameLib::CCameraNode* camera = new GameLib::CCameraNode();
    const struct
    {
        const std::type_info& type;
        bool expected;
    } cases[] = {
        {typeid(GameLib::CCameraNode), true},      {typeid(CTransformNode), true},
        {typeid(CSceneGraphNode), true},           {typeid(GameLib::CSceneGraphRootNode), false},
        {typeid(GameLib::CGameEntityNode), false}, {typeid(GameLib::CLightSourceNode), false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(camera->IsKindOf(c.type), c.expected) << c.type.name();
    }
    camera->Release(true);

    int entity = 0;
    // GetEntity returns the pointer given to the constructor; the node is both an entity node and
    // a transform node.
    TestEntity* node = new TestEntity(&entity);
    EXPECT_EQ(node->GetEntity(), &entity);
    EXPECT_TRUE(node->IsKindOf(typeid(GameLib::CGameEntityNode)) && node->IsKindOf(typeid(CTransformNode)));
    node->Release(true);
}

// The camera reads forward and position from the world matrix and normalises them. The light reads
// direction unnormalised, so the scale of 3 shows in it.
TEST(SceneCameraAndLight, TheyFollowTheWorldMatrix)
{
    // Scaled by 3, turned 90 degrees about Y (its Z axis along +X), moved to (5, 0, 0).
    const CMatrix placement = Scaling(3) * QuarterTurnAboutY() * Translation(5, 0, 0);
    RecordingManager manager;
    auto* camera = new GameLib::CCameraNode();
    manager.GetRootNode()->AddChild(camera);
    camera->SetLocalTransform(placement);

    camera->GetCamera()->SetUpVector(CVector3(0, 0, 2));
    Qen::CCamera* view = camera->GetCamera();
    // The quarter turn puts the Z axis on +X; normalising removes the scale of 3.
    EXPECT_EQ(view->forward, CVector3(1, 0, 0));
    EXPECT_EQ(view->position, CVector3(5, 0, 0));
    EXPECT_EQ(view->up, CVector3(0, 0, 1)) << "the node's up vector is not used by default";
    EXPECT_EQ(view->nearDistance, 0.1f) << "the camera keeps its own defaults";

    camera->SetUseNodeUpVector(true);
    // With the node's up vector enabled, up is the world Y axis, which the turn leaves alone,
    // normalised from length 3 to 1.
    EXPECT_EQ(camera->GetCamera()->up, CVector3(0, 1, 0));

    GameLib::CLightSourceNode* light = GameLib::CLightSourceNode::Create();
    // A child light of the camera takes its position and direction from the camera's world matrix.
    camera->AddChild(light);
    const Qen::CLightDescription* record = light->GetLight();
    EXPECT_EQ(record->direction, CVector3(3, 0, 0)) << "not normalised";
    EXPECT_EQ(record->position, CVector3(5, 0, 0));
    EXPECT_EQ(record->type, 1);
    EXPECT_EQ(record->colour, CVector3(1, 1, 1));
    EXPECT_EQ(record->range, 3.4028235e38f);
    EXPECT_EQ(record->attenuation[2], 1.0f);
    EXPECT_EQ(record->cone[0], 0.3926991f);
    EXPECT_EQ(record->cone[1], 0.4926991f);
    EXPECT_EQ(record->falloff, 1.0f);
    EXPECT_FALSE(record->castsShadows);

    // SetPosition replaces the camera's translation, and the child light reads the new position on
    // its next GetLight.
    camera->SetPosition(CVector3(0, 0, -2));
    EXPECT_EQ(light->GetLight()->position, CVector3(0, 0, -2)) << "moving the parent moves the light";
    light->Release(true); // a camera node's Release leaves its children to their owner
}
