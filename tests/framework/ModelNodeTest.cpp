/*
 * Exercises the model scene node and the transform animator with small text model files. SetUp
 * writes these files into the fixture's folder, where a path alias makes them reachable as
 * "models>name". Nodes made through Node() live until TearDown releases them. Drawings go through
 * DrawAlone with a context that PassContext fills from a camera. The tests cover the bounds notice
 * when a model is set, separate clones for each node, drawing at the node's world place, choosing
 * a technique variant, and how the animator keeps or drops its frame when a file is reloaded or
 * fails to load.
 */
#include "framework/ModelNode.h"
#include "framework/AnimationController.h"
#include "tests/engine/MeshFixture.h"
#include "tests/framework/SceneRecorder.h"

#include "engine/Camera.h"
#include "engine/ModelFactory.h"
#include "platform/gfxkit/TextureFiles.h"
#include "platform/gfxkit/xfile/XFileHierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using BaseLib::CResourcePtr;
using GameLib::CModelNode;
using GameLib::CTransformAnimator;
using namespace Platform::Gfx;

// A green cube of side 1 round the origin.
constexpr const char* kBoxFile = R"(xof 0303txt 0032
Material Green {
 0.0;1.0;0.0;1.0;;
 0.0;
 0.0;0.0;0.0;;
 0.0;0.0;0.0;;
}
Frame Box {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh BoxMesh {
  8;
  -0.5;-0.5;-0.5;, -0.5;0.5;-0.5;, 0.5;0.5;-0.5;, 0.5;-0.5;-0.5;,
  -0.5;-0.5;0.5;, -0.5;0.5;0.5;, 0.5;0.5;0.5;, 0.5;-0.5;0.5;;
  12;
  3;0,1,2;, 3;0,2,3;, 3;4,6,5;, 3;4,7,6;, 3;0,4,5;, 3;0,5,1;,
  3;3,2,6;, 3;3,6,7;, 3;1,5,6;, 3;1,6,2;, 3;0,3,7;, 3;0,7,4;;
  MeshMaterialList { 1; 12; 0,0,0,0,0,0,0,0,0,0,0,0;; { Green } }
 }
}
)";

// A rig whose frame "CameraNode" moves from the origin to x = `end` over 2 s (60 ticks at 30 a second).
std::string RigFile(int end)
{
    // The second key's x is spliced in as text: RigFile(10) puts tick 60 at (10, 0, 0), so at 1 s,
    // which is tick 30, the frame sits half way at x = 5.
    return std::string(R"(xof 0303txt 0032
AnimTicksPerSecond { 30; }
Frame Rig {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Mesh RigMesh {
  3;
  0;0;0;, 0;0.1;0;, 0.1;0;0;;
  1;
  3;0,1,2;;
 }
 Frame CameraNode {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 }
}
AnimationSet Fly {
 Animation {
  { CameraNode }
  AnimationKey {
   2;
   2;
   0;3;0.0,0.0,0.0;;,
   60;3;)") +
           std::to_string(end) + R"(.0,0.0,0.0;;;
  }
 }
}
)";
}

class ModelNodeTest : public EngineTesting::MeshFixture
{
protected:
    // Set in the constructor so the sizes are in place before the fixture's SetUp runs; the pixel
    // lookups in the tests read them too.
    ModelNodeTest()
    {
        headWidth = 160;
        headHeight = 120;
    }

    void SetUp() override
    {
        MeshFixture::SetUp();
        // After a fatal failure in the base SetUp the rest is skipped, and the test body does not
        // run.
        if (HasFatalFailure())
        {
            return;
        }
        // Both effect names get the flat-colour effect; the variant test overwrites
        // std_untextured.fx with its own techniques before it loads the box.
        WriteFile("std_untextured.fx", EngineTesting::kFlatColourEffect);
        WriteFile("std_default.fx", EngineTesting::kFlatColourEffect);
        WriteFile("box.x", kBoxFile);
        // The two rigs differ only in where the move ends: at 1 s the frame reads x = 5 from rig.x
        // and x = 10 from rig2.x.
        WriteFile("rig.x", RigFile(10));
        WriteFile("rig2.x", RigFile(20));
        // With this alias, "models>box.x" resolves to box.x in the fixture's folder.
        controller.GetPathAliases().RegisterPathAlias("models", folder.string());
    }

    void TearDown() override
    {
        // Every node made by Node() is released here, ahead of the base TearDown, because those
        // nodes were made with the fixture's controller.
        for (CModelNode* node : nodes)
        {
            node->Release(false);
        }
        MeshFixture::TearDown();
    }

    // Creates a node on the controller, sets its model from the file and records it for TearDown,
    // so callers never release what this returns.
    CModelNode* Node(const std::string& file)
    {
        nodes.push_back(CModelNode::Create(&controller));
        nodes.back()->SetModel(file, nullptr);
        return nodes.back();
    }

    // Reads entry 1 of the engine's statistics counters; the tests only compare it before and
    // after a draw.
    std::uint32_t DrawCount() { return controller.GetStatistics().counters[1]; }

    // A pass's context seen through camera.
    BaseLib::CSmartPointer<Qen::CRenderContext> PassContext(const Qen::CCamera& camera)
    {
        // Only the matrices are filled; name and variant keep their defaults unless a test sets
        // them.
        BaseLib::CSmartPointer<Qen::CRenderContext> context(Qen::CRenderContext::Create());
        context->engine = &controller;
        context->view = camera.view;
        context->projection = camera.projection;
        context->viewProjection = camera.viewProjection;
        return context;
    }

    // A frame of the node alone on black: the back buffer's pixels, saved as png when given.
    std::vector<std::uint32_t> DrawAlone(CModelNode* node,
                                         const BaseLib::CSmartPointer<Qen::CRenderContext>& context,
                                         const char* png = nullptr)
    {
        // Colour is cleared to opaque black and depth to 1, so any pixel other than 0xFF000000
        // afterwards came from the node.
        controller.GetHeads()[0]->BeginFrame();
        EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000, 1.0f, 0));
        EXPECT_EQ(Ok, device->BeginScene());
        node->Render(context);
        return EndDrawing(png);
    }

    std::vector<CModelNode*> nodes;
};

// Reads the x translation (row 3, column 0) of the model's frame named CameraNode; it gives NaN
// when there is no such frame, and NaN matches no expected value.
float CameraNodeX(const CModelNode& node)
{
    const auto* frame = Platform::GfxKit::FrameFind(node.GetModel()->GetFrameRoot(), "CameraNode");
    return frame != nullptr ? frame->TransformationMatrix.m[3][0] : NAN;
}

TEST_F(ModelNodeTest, TakesItsModelsBoundsOncePosesItsOwnCloneAndReportsUndeclaredNames)
{
    // The recording manager logs the hooks its nodes raise, so attaching the node to its root
    // makes bounds notices show up in manager.calls.
    SceneTest::RecordingManager manager;
    CModelNode* node = CModelNode::Create(&controller);
    ASSERT_NE(nullptr, node);
    node->SetName("box");
    manager.GetRootNode()->AddChild(node);
    EXPECT_TRUE(node->IsKindOf(typeid(CModelNode)));
    EXPECT_TRUE(node->IsKindOf(typeid(GameLib::CRenderableNode)));
    EXPECT_TRUE(node->IsKindOf(typeid(GameLib::CSceneGraphNode)));
    EXPECT_FALSE(node->IsKindOf(typeid(GameLib::CTransformNode)));
    // A fresh node is visible, renders through the controller it was made with, and holds no
    // model.
    EXPECT_EQ(1u, node->IsVisible());
    EXPECT_EQ(&controller, node->GetRenderObject());
    EXPECT_FALSE(node->GetModel());

    // Emptied so that only what SetModel raises is compared below.
    manager.calls.clear();
    node->SetModel("models>box.x", nullptr);
    const CResourcePtr<Qen::CModel> model = node->GetModel();
    ASSERT_TRUE(model && model->GetState() == BaseLib::ResourceLoaded);
    EXPECT_GT(model->GetBoundsRadius(), 0.5f);
    // The node's bounds hold the model's centre in x, y and z and its radius in w.
    const BaseLib::CVector4 expected(model->GetBoundsCentre().x, model->GetBoundsCentre().y,
                                     model->GetBoundsCentre().z, model->GetBoundsRadius());
    EXPECT_EQ(expected, node->GetBounds());
    EXPECT_EQ(std::vector<std::string>{"invalidated box"}, manager.Hooks()) << "one bounds notification";
    manager.calls.clear();
    node->SetModel(model.Get());
    EXPECT_TRUE(manager.calls.empty()) << "the same model changes nothing";
    // The animation handle is the node's own model, the same object that GetModel returns.
    EXPECT_EQ(model.Get(), node->GetAnimationHandle().Get());
    // This node was made directly rather than through Node(), so it is released here; releasing it
    // also takes it off the root.
    node->Release(false);
    EXPECT_EQ(0u, manager.GetRootNode()->GetChildCount());

    // Two nodes of one file pose independently: each has its own clone.
    CModelNode* a = Node("models>rig.x");
    CModelNode* b = Node("models>rig.x");
    ASSERT_TRUE(a->GetModel() && b->GetModel());
    // Each node gets its own model object for the same file, so posing one cannot move the other.
    EXPECT_NE(a->GetModel().Get(), b->GetModel().Get());
    // 60 ticks at 30 ticks a second make 2 s.
    EXPECT_NEAR(2.0f, a->GetAnimationLength(".default"), 1e-4f);
    // 1 s is tick 30, half of the move to x = 10, so a's frame reads 5 while b's stays at its
    // start of 0.
    a->ApplyAnimation(".default", 1.0f);
    EXPECT_NEAR(5.0f, CameraNodeX(*a), 0.02f);
    EXPECT_EQ(0.0f, CameraNodeX(*b));

    // An undeclared name: the engine's one box, the pose kept.
    ASSERT_TRUE(boxes.empty());
    a->ApplyAnimation("Jump", 0.5f);
    ASSERT_EQ(1u, boxes.size());
    // rfind from position 0 returns 0 only when the message starts with the prefix, so the text
    // after "|" is free to vary.
    EXPECT_EQ(0u, boxes[0].rfind("anim not declared:|", 0)) << boxes[0];
    EXPECT_NEAR(5.0f, CameraNodeX(*a), 0.02f);
}

TEST_F(ModelNodeTest, RendersItsModelAtItsWorldPlaceAndNothingWithoutOne)
{
    SceneTest::RecordingManager manager;
    GameLib::CTransformNode* place = SceneTest::Named("place");
    manager.GetRootNode()->AddChild(place);
    // The node goes under place, so its world place is x = 2 and the box spans 1.5 to 2.5 in x.
    place->SetPosition({2.0f, 0.0f, 0.0f});
    CModelNode* node = CModelNode::Create(&controller);
    place->AddChild(node);
    node->SetModel("models>box.x", nullptr);
    ASSERT_TRUE(node->GetModel());

    Qen::CCamera camera;
    camera.position = {0.0f, 0.0f, -8.0f};
    camera.forward = {0.0f, 0.0f, 1.0f};
    // The aspect comes from the head size, so the projection matches the 160 × 120 back buffer
    // that the pixel lookup assumes.
    camera.aspectRatio = static_cast<float>(headWidth) / static_cast<float>(headHeight);
    camera.fieldOfView = 0.8f;
    camera.Update();
    const BaseLib::CSmartPointer<Qen::CRenderContext> context = PassContext(camera);
    auto draw = [&](std::vector<std::uint32_t>& pixels, const char* png) {
        pixels = DrawAlone(node, context, png);
    };
    // Projects a world point with the camera's view-projection, divides by w and maps [-1, 1] to
    // pixels with y flipped so row 0 is at the top. For example, the origin lands at column 80,
    // row 60, which is index 60 × 160 + 80.
    auto at = [&](const std::vector<std::uint32_t>& pixels, float x, float y) {
        BaseLib::CVector4 clip;
        BaseLib::TransformVector4(clip, BaseLib::CVector4(x, y, 0.0f, 1.0f), camera.viewProjection);
        const auto px = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(headWidth));
        const auto py = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(headHeight));
        return pixels[static_cast<std::size_t>(py * headWidth + px)];
    };

    std::vector<std::uint32_t> pixels;
    // Counted as a difference, so draws made before this point do not matter.
    const std::uint32_t before = DrawCount();
    draw(pixels, "model_node.png");
    EXPECT_EQ(1u, DrawCount() - before);
    EXPECT_EQ(0xFF00FF00u, at(pixels, 2.0f, 0.0f)) << "the box where its node is";
    // The point (2.35, 0.35) lies within the box's half side of 0.5 around (2, 0), so it is green
    // too.
    EXPECT_EQ(0xFF00FF00u, at(pixels, 2.35f, 0.35f));
    EXPECT_EQ(0xFF000000u, at(pixels, 0.0f, 0.0f)) << "not at the origin";
    EXPECT_EQ(0xFF000000u, at(pixels, -2.0f, 0.0f));
    // After Render, only the test's own reference is left on the context.
    EXPECT_EQ(1, context->GetRefCount()) << "the references taken are released";

    // Without a model: bounds kept, nothing drawn, nothing to pose.
    const BaseLib::CVector4 bounds = node->GetBounds();
    // The cast selects the overload that takes a model pointer.
    node->SetModel(static_cast<Qen::CModel*>(nullptr));
    EXPECT_FALSE(node->GetModel());
    EXPECT_EQ(bounds, node->GetBounds());
    draw(pixels, nullptr);
    // Still one draw since before, because the draw without a model added none.
    EXPECT_EQ(1u, DrawCount() - before);
    EXPECT_EQ(0xFF000000u, at(pixels, 2.0f, 0.0f));
    // With no model the length is 0, and applying an animation raises no message box.
    EXPECT_EQ(0.0f, node->GetAnimationLength(".default"));
    node->ApplyAnimation(".default", 1.0f);
    EXPECT_TRUE(boxes.empty());
}

// A pass's technique variant reaches the model: the node draws with a copy of the pass's context.
TEST_F(ModelNodeTest, DrawsThePassesTechniqueVariantWhereTheEffectHasIt)
{
    // Written before the box loads. The technique name is the context name, then the variant, then
    // "_staticmesh": tint_staticmesh draws green and tint_red_staticmesh draws red.
    WriteFile("std_untextured.fx", R"(
float4x4 mWorldViewProj : WORLDVIEWPROJECTION;
vertexprogram vsPlain
{
    in vec3 aPosition : POSITION;
    void main() { gl_Position = vec4(aPosition, 1.0) * mWorldViewProj; }
}
fragmentprogram fsGreen { void main() { FragmentColor = vec4(0.0, 1.0, 0.0, 1.0); } }
fragmentprogram fsRed { void main() { FragmentColor = vec4(1.0, 0.0, 0.0, 1.0); } }
technique tint_staticmesh
{
    pass p0 { VertexProgram = vsPlain; FragmentProgram = fsGreen; ZEnable = true; ZWriteEnable = true; CullMode = None; }
}
technique tint_red_staticmesh
{
    pass p0 { VertexProgram = vsPlain; FragmentProgram = fsRed; ZEnable = true; ZWriteEnable = true; CullMode = None; }
}
)");
    CModelNode* node = Node("models>box.x");
    ASSERT_TRUE(node->GetModel());
    Qen::CCamera camera;
    camera.position = {0.0f, 0.0f, -8.0f};
    camera.forward = {0.0f, 0.0f, 1.0f};
    camera.aspectRatio = static_cast<float>(headWidth) / static_cast<float>(headHeight);
    camera.Update();

    struct Case
    {
        const char* variant;
        std::uint32_t colour;
    };
    // "_red" has its own technique and draws red; "" uses tint_staticmesh; "_blue" has no
    // technique in the effect, so the name's green technique is drawn.
    for (const Case& c : {Case{"_red", 0xFFFF0000u}, Case{"", 0xFF00FF00u}, Case{"_blue", 0xFF00FF00u}})
    {
        // A fresh context for each case, so no variant carries over.
        const BaseLib::CSmartPointer<Qen::CRenderContext> context = PassContext(camera);
        context->name = "tint";
        context->variant = c.variant;
        const std::vector<std::uint32_t> pixels = DrawAlone(node, context);
        ASSERT_EQ(static_cast<std::size_t>(headWidth * headHeight), pixels.size());
        // The centre pixel, row 60 and column 80, lies on the box at the origin.
        EXPECT_EQ(c.colour, pixels[static_cast<std::size_t>(headHeight / 2 * headWidth + headWidth / 2)])
            << "variant \"" << c.variant
            << "\": the variant's technique where the effect has it, else the name's";
    }
}

// What the animator's callback was last given.
std::uint32_t* g_context = nullptr;
BaseLib::CMatrix* g_transform = nullptr;
// Stores its arguments so the test can check that the animator passed its own context array and
// its own transform.
void RecordCallback(std::uint32_t* context, BaseLib::CMatrix* transform)
{
    g_context = context;
    g_transform = transform;
}

TEST_F(ModelNodeTest, TransformAnimatorFollowsItsFrameAndNeverReadsAMissingOne)
{
    CTransformAnimator animator(&controller);
    // Nothing loaded: no frame, no length, no change.
    EXPECT_EQ(nullptr, animator.AttachToFrame("CameraNode"));
    EXPECT_EQ(0.0f, animator.GetAnimationLength(".default"));
    animator.ApplyAnimation(".default", 1.0f);
    EXPECT_EQ(BaseLib::CMatrix::Identity, animator.GetTransform());

    // rig.x holds the move to x = 10 over 2 s.
    animator.LoadAnimation("models>rig.x");
    ASSERT_TRUE(animator.GetModel());
    int meshes = 0;
    // Counts the containers that carry a mesh.
    Qen::ForEachMeshContainer(animator.GetModel()->GetFrameRoot(), [&meshes](Qen::CMeshContainer& container) {
        meshes += container.mesh != nullptr;
    });
    EXPECT_EQ(0, meshes) << "an animation file is loaded without its meshes";
    EXPECT_EQ(nullptr, animator.AttachToFrame("missing"));
    // A name the model lacks gives null; attaching to a real frame is what lets ApplyAnimation
    // move the transform.
    ASSERT_NE(nullptr, animator.AttachToFrame("CameraNode"));
    EXPECT_NEAR(2.0f, animator.GetAnimationLength(".default"), 1e-4f);

    animator.SetCallback(&RecordCallback);
    // The callback context is an array held by the animator; its entries 1 and 2 are 0 before any
    // pose.
    EXPECT_EQ(0u, animator.GetCallbackContext()[1]);
    EXPECT_EQ(0u, animator.GetCallbackContext()[2]);
    // At 1 s the attached frame is at x = 5. The call leaves the model's matrices updated, then
    // hands the callback the context array and the animator's transform.
    animator.ApplyAnimation(".default", 1.0f);
    // A reference to the animator's own matrix, so later checks see each new pose without calling
    // GetTransform again.
    const BaseLib::CMatrix& transform = animator.GetTransform();
    EXPECT_NEAR(5.0f, transform.m[3][0], 0.02f);
    EXPECT_NEAR(0.0f, transform.m[3][1], 0.02f);
    EXPECT_FALSE(animator.GetModel()->GetMatricesDirty());
    EXPECT_EQ(animator.GetCallbackContext(), g_context);
    EXPECT_EQ(&transform, g_transform);

    // Tick 0 is the first key, at the origin, so every entry matches the identity within 1e-4.
    animator.ApplyAnimation(".default", 0.0f);
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(BaseLib::CMatrix::Identity.m[r][c], transform.m[r][c], 1e-4f) << r << c;
        }
    }
    animator.ApplyAnimation(".default", 1.0f);
    const float x = transform.m[3][0];

    // Another file drops the frame of the old one: the transform stays until the caller attaches again.
    animator.LoadAnimation("models>rig2.x");
    // Loading dropped the attached frame, so this apply leaves x at the value 5 it had from rig.x.
    animator.ApplyAnimation(".default", 1.0f);
    EXPECT_EQ(x, transform.m[3][0]);
    // Attached to rig2.x's frame, 1 s now gives half of 20, which is 10.
    ASSERT_NE(nullptr, animator.AttachToFrame("CameraNode"));
    animator.ApplyAnimation(".default", 1.0f);
    EXPECT_NEAR(10.0f, transform.m[3][0], 0.04f);

    // A file that does not load leaves no model to read.
    animator.LoadAnimation("models>absent.x");
    // After the failed load there is no model, so attaching gives null and the transform keeps 10.
    EXPECT_EQ(nullptr, animator.AttachToFrame("CameraNode"));
    animator.ApplyAnimation(".default", 1.0f);
    EXPECT_NEAR(10.0f, transform.m[3][0], 0.04f);
    ASSERT_FALSE(boxes.empty());
    // The message is the fixed text, then "|", then the file name exactly as it was given.
    EXPECT_EQ("could not load model file.|filename = models>absent.x", boxes.back());
}

} // namespace
