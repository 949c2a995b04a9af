/*
 * Tests the puzzle renderer by watching it draw a small scene of its own. An engine fixture builds
 * a scene with a camera, lights hung under direction frames, box models and recording nodes, then
 * renders one frame at a time. Each recording node notes, at every draw call it receives, the pass
 * and variant, whether the shadow texture is the render target, the shared light values and the
 * device's running clear and draw counts. The tests check pass order, batching, variants and
 * culling from those records, then the light matrices alone, then pictures, and finally a bare
 * OpenGL twin that must match the frame's picture, draws and clears.
 */
#include "game/puzzle/QuarrowRenderer.h"

#include "tests/media/SceneEffectsFixture.h"

#include "bench/twin/LitSceneTwin.h"

#include "engine/Camera.h"
#include "engine/DisplayHead.h"
#include "engine/MaterialFactory.h"
#include "engine/SurfaceFactory.h"
#include "engine/TextureFactory.h"
#include "foundation/Geometry.h"
#include "framework/CameraNode.h"
#include "framework/LightSourceNode.h"
#include "framework/ModelNode.h"
#include "framework/SceneManager.h"
#include "game/puzzle/FloatingParticleSourceNode.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"
#include "platform/gfxkit/TextureFiles.h"
#include "platform/gfxkit/effect/Effect.h"
#include "platform/os/DebugOutput.h"
#include "tests/support/PictureDifferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using BaseLib::CMatrix;
using BaseLib::CVector3;
using BaseLib::CVector4;
using namespace Platform::Gfx;

// What a node saw each time a pass asked it to draw: the pass, whether the shadow texture was the
// target, the shared light values and how many clears and draws the device had seen by then.
struct PassRecord
{
    // The pass's technique name, from the render context; the tests compare these in order to read
    // the frame's pass sequence.
    std::string technique;
    // The context's variant, empty for the plain pass.
    std::string variant;
    // True only when render target 0 is level 0 of the shadow texture the fixture saw at the start
    // of the frame.
    bool intoShadowMap = false;
    // Stays -1 when there is no shared effect or the effect does not give the integer.
    std::int32_t lightIndex = -1;
    std::int32_t numLights = -1;
    // Whether c_tShadowMap was bound at this draw; shadowTexture keeps its address only for
    // comparison, the reference being released at once.
    bool shadowTextureBound = false;
    BaseTexture* shadowTexture = nullptr;
    std::vector<std::array<float, 4>> colours; // c_axLights[k].vLightColor for every k
    // Device totals read before this node does anything; since the node draws nothing, the
    // difference between two records counts what the renderer and earlier nodes did between the
    // two passes.
    std::uint64_t clears = 0;
    std::uint64_t draws = 0;
};

// A node that draws nothing and records what the renderer had set up when it was asked to draw.
class RecordingNode : public GameLib::CRenderableNode
{
public:
    // The shadow texture is reached through a pointer to the fixture's field, so each draw reads
    // the texture set for the current frame rather than one fixed at construction.
    RecordingNode(Qen::CEngineController* engine, std::uint32_t flags, const Qen::CTexture* const* shadow)
        : CRenderableNode(engine), m_shadow(shadow)
    {
        // The flags are the node's pass mask: in these tests 1 is the ambient and light passes, 2
        // the shadow map, 3 both and 0 none.
        SetVisible(flags);
    }
    // The destructor is private, so the scene ends the node only through Release.
    void Release(bool) override { delete this; }

    void Render(BaseLib::CSmartPointer<Qen::CRenderContext> context) override
    {
        Qen::CEngineController* engine = GetRenderObject();
        PassRecord record;
        record.technique = context->name;
        record.variant = context->variant;
        Device* device = engine->GetDevice();
        // Counters are read before the target is queried, so they hold only what earlier work did.
        record.clears = device->Counters().clears;
        record.draws = device->Counters().drawCalls;
        Surface* target = nullptr;
        // GetRenderTarget adds a reference to the surface, dropped below once compared.
        device->GetRenderTarget(0, &target);
        const Qen::CTexture* shadow = *m_shadow;
        // Only a plain texture has a surface level to compare; a missing texture, a missing target
        // or another resource type leaves intoShadowMap false.
        if (shadow != nullptr && target != nullptr && shadow->GetTexture() != nullptr &&
            shadow->GetTexture()->GetType() == ResourceType::Texture)
        {
            Surface* level = nullptr;
            static_cast<Texture*>(shadow->GetTexture())->GetSurfaceLevel(0, &level);
            record.intoShadowMap = level == target;
            // GetSurfaceLevel added a reference that is dropped here after the comparison by
            // address.
            level->Release();
        }
        if (target != nullptr)
        {
            target->Release();
        }
        // Without a shared effect the light fields keep their -1 and false defaults, as in the
        // light-table case that has none.
        if (Qen::CEffectShader* shared = engine->GetMaterialFactory()->GetSharedEffect())
        {
            Platform::GfxKit::Effect& effect = *shared->GetEffect();
            effect.GetInt("c_iLightIndex", &record.lightIndex);
            effect.GetInt("c_iNumLights", &record.numLights);
            BaseTexture* bound = nullptr;
            effect.GetTexture("c_tShadowMap", &bound);
            record.shadowTexture = bound;
            record.shadowTextureBound = bound != nullptr;
            if (bound != nullptr)
            {
                // The bound texture's reference is released at once; only its address is kept in
                // the record.
                bound->Release();
            }
            // Only entries the effect declares are read, so a table of four gives four colours and
            // a table that is no array gives none; an undeclared slot is never pushed with its -1
            // defaults.
            for (int k = 0; k < 4; ++k)
            {
                std::array<float, 4> colour{-1, -1, -1, -1};
                const std::string name = "c_axLights[" + std::to_string(k) + "].vLightColor";
                if (effect.GetParameterByName(nullptr, name.c_str()) != nullptr)
                {
                    effect.GetVector(name.c_str(), colour.data());
                    record.colours.push_back(colour);
                }
            }
        }
        // One record per call, so a node drawn in three passes holds three records in pass order.
        records.push_back(record);
    }

    std::vector<PassRecord> records;

private:
    ~RecordingNode() override = default;
    // The fixture's shadowSeen field, read at each draw.
    const Qen::CTexture* const* m_shadow;
};

// A shared light table of four lights, as the effects declare it.
constexpr const char* kFourLights =
    "struct TLight { float4 vDirectionWS; float4 vLightColor; float4x4 mShadowTransform; };\n"
    "shared TLight c_axLights[4];\nshared int c_iLightIndex;\nshared int c_iNumLights;\n"
    "shared texture c_tShadowMap;\n";

// A zero vector gives non-finite components here; Light relies on the comparisons below to choose
// axes even then.
CVector3 Normalised(const CVector3& v)
{
    return v / v.Length();
}

// The sum of the three colour bytes, 0 to 765; the clear colour 0x7F7F7F gives 381. Alpha is
// ignored.
int Brightness(std::uint32_t pixel)
{
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
}

// An engine over a 256 × 192 head with the committed media, a scene of its own seen by a camera node
// straight above the board, and the renderer bound to both.
class RendererTest : public MediaTesting::MediaFixture
{
protected:
    // The head size is also what LookDownAt uses for the aspect ratio and At uses to map clip
    // space to pixel indices.
    RendererTest()
    {
        headWidth = 256;
        headHeight = 192;
    }

    void SetUp() override
    {
        MediaTesting::MediaFixture::SetUp();
        // After a fatal failure in the media setup there is no scene or camera, and the test body
        // is not run.
        if (HasFatalFailure())
        {
            return;
        }
        // The camera is the root's first child, so recorders and models added later follow it in
        // the scene's order.
        scene = std::make_unique<GameLib::CSceneManager>();
        camera = new GameLib::CCameraNode();
        scene->GetRootNode()->AddChild(camera);
    }

    void TearDown() override
    {
        // The renderer was initialised with the scene, so it goes first.
        renderer.reset();
        scene.reset();
        MediaTesting::MediaFixture::TearDown();
    }

    // The shared pool from the committed "_shared.fx" or, given its text, from a file of the test's own
    // beside a copy of the committed "scene.fx".
    void UseSharedEffect(const char* sharedText = nullptr)
    {
        if (sharedText != nullptr)
        {
            // The "shader" alias is moved to this folder, so scene.fx is copied beside the test's
            // own _shared.fx for both to resolve from the one alias.
            const std::filesystem::path shaders = folder / "shader";
            std::filesystem::create_directories(shaders);
            std::filesystem::copy_file(MediaTesting::MediaFolder() / "shader" / "scene.fx",
                                       shaders / "scene.fx");
            std::ofstream(shaders / "_shared.fx") << sharedText;
            controller.GetPathAliases().RegisterPathAlias("shader", shaders.string());
        }
        // Without text, "shader" keeps its committed meaning and the pool comes from the committed
        // _shared.fx.
        controller.GetMaterialFactory()->CreateSharedEffectPool("shader>_shared.fx");
    }

    void StartRenderer(bool shadows = true)
    {
        renderer = std::make_unique<CQuarrowRenderer>();
        // Shadows are chosen before Init; the shadows-off test shows that with them off no shadow
        // depth surface exists after Init.
        renderer->SetShadowsEnabled(shadows);
        renderer->Init(&controller, scene.get());
        renderer->SetCamera(camera);
        // A null scene effect ends the test here, before any frame can be drawn without one.
        ASSERT_NE(nullptr, renderer->GetSceneEffect());
    }

    RecordingNode* Recorder(std::uint32_t flags)
    {
        // Each recorder reads shadowSeen through its pointer, so every recorder sees the texture
        // Frame sets for the current frame.
        auto* node = new RecordingNode(&controller, flags, &shadowSeen);
        // Added after everything already under the root; a recorder added after a model sees that
        // model's draws of the same pass in its counters.
        scene->GetRootNode()->AddChild(node);
        return node;
    }

    // A light as the world makes them: a frame whose third row is the direction, the light node under it.
    GameLib::CLightSourceNode* Light(const CVector3& direction, const CVector3& colour, bool castsShadows)
    {
        // The reference axis is kept well off the direction, |cos| under 0.7. For d = (1, 0, −2)
        // the normalised x part is about 0.447, so X is used: d × X = (0, −2, 0), c = (0, −1, 0),
        // and b = c × d = (2, 0, 1).
        const CVector3 d = direction;
        const CVector3 reference =
            std::fabs(Normalised(d).Dot(CVector3::UnitX)) < 0.7f ? CVector3::UnitX : CVector3::UnitY;
        // A zero direction gives a NaN dot product, which fails the comparison, so Y is picked.
        // Its cross product has length 0, so c falls back to X and b = c × d is zero; the frame's
        // third row stays the zero direction.
        const CVector3 c =
            d.Cross(reference).Length() > 0.0f ? Normalised(d.Cross(reference)) : CVector3::UnitX;
        const CVector3 b = c.Cross(d);
        GameLib::CTransformNode* frame = GameLib::CTransformNode::Create();
        // The third row is d exactly as given, not normalised; b is not normalised either.
        frame->SetLocalTransform(
            CMatrix(CVector4(c, 0.0f), CVector4(b, 0.0f), CVector4(d, 0.0f), CVector4(0, 0, 0, 1)));
        GameLib::CLightSourceNode* light = GameLib::CLightSourceNode::Create();
        frame->AddChild(light);
        scene->GetRootNode()->AddChild(frame);
        // Colour and shadow flag are set on the light after it is in the scene, and tests change
        // castsShadows between frames through the returned node.
        light->GetLight()->colour = colour;
        light->GetLight()->castsShadows = castsShadows;
        return light;
    }

    // A box model (an X file of the test's own) on a model node with those render flags.
    GameLib::CModelNode* Box(const std::string& name, const float lo[3], const float hi[3],
                             const float rgb[3], std::uint32_t flags, const CVector3& at = CVector3(0, 0, 0))
    {
        // The box is written as an X file in the test's folder and loaded from there.
        WriteFile(name, MediaTesting::BoxModel(lo, hi, rgb));
        GameLib::CModelNode* node = GameLib::CModelNode::Create(&controller);
        node->LoadModel((folder / name).string(), nullptr);
        EXPECT_TRUE(node->GetModel()) << name;
        node->SetVisible(flags);
        // The model sits under a translation-only frame, so moving the block later means changing
        // that parent's transform, as the culling test does.
        GameLib::CTransformNode* place = GameLib::CTransformNode::Create();
        place->SetLocalTransform(
            CMatrix(CVector4(1, 0, 0, 0), CVector4(0, 1, 0, 0), CVector4(0, 0, 1, 0), CVector4(at, 1)));
        place->AddChild(node);
        scene->GetRootNode()->AddChild(place);
        return node;
    }

    // The camera straight above (x, y), looking down with world +y at the top of the picture.
    void LookDownAt(float x, float y, float height)
    {
        // The rows give image x along world x and the camera's axis along −z from height above (x,
        // y).
        camera->SetLocalTransform(CMatrix(CVector4(1, 0, 0, 0), CVector4(0, 0, 1, 0), CVector4(0, 0, -1, 0),
                                          CVector4(x, y, height, 1)));
        Qen::CCamera* view = camera->GetCamera();
        view->SetUpVector(CVector3(0, 1, 0));
        // 256 / 192 ≈ 1.333 with the fixture's head.
        view->aspectRatio = static_cast<float>(headWidth) / static_cast<float>(headHeight);
        view->fieldOfView = 0.9f;
    }

    // One frame of the renderer into the head's back buffer; its pixels, written as a picture when named.
    std::vector<std::uint32_t> Frame(const char* picture = nullptr)
    {
        controller.GetHeads()[0]->BeginFrame();
        EXPECT_EQ(Ok, device->BeginScene());
        // The texture is taken before Render, so recorders compare against this frame's shadow
        // texture, which a reset or SetShadowsEnabled may have replaced.
        shadowSeen = renderer->GetShadowTexture();
        renderer->Render();
        return EndDrawing(picture);
    }

    // Where a world point lands in the frame.
    std::uint32_t At(const std::vector<std::uint32_t>& pixels, float x, float y, float z) const
    {
        CVector4 clip;
        // Clip coordinates are divided by w to get normalised device coordinates, then mapped to
        // pixels with y flipped. The point under the camera's axis gives x = y = 0, landing at
        // (128, 96), index 96 × 256 + 128 = 24704.
        BaseLib::TransformVector4(clip, CVector4(x, y, z, 1.0f), camera->GetCamera()->viewProjection);
        const auto px = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(headWidth));
        const auto py = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(headHeight));
        // A point outside the frame is reported, but the index is still used.
        EXPECT_TRUE(px >= 0 && py >= 0 && px < headWidth && py < headHeight) << x << ", " << y;
        return pixels[static_cast<std::size_t>(py * headWidth + px)];
    }

    // The scene owns the camera and every node added under its root.
    std::unique_ptr<GameLib::CSceneManager> scene;
    GameLib::CCameraNode* camera = nullptr;
    std::unique_ptr<CQuarrowRenderer> renderer;
    // Set by Frame before each render and read by every RecordingNode.
    const Qen::CTexture* shadowSeen = nullptr;
};

// Reduces records to their pass names, the form the tests compare.
std::vector<std::string> Techniques(const std::vector<PassRecord>& records)
{
    std::vector<std::string> names;
    for (const PassRecord& record : records)
    {
        names.push_back(record.technique);
    }
    return names;
}

// --- Batches, on a light table of four ------------------------------------------------------------

TEST_F(RendererTest, TwoLightsDrawTheirShadowMapsIntoTheOneTextureAndOneLightPass)
{
    UseSharedEffect(kFourLights);
    StartRenderer();
    Light(CVector3(1, 0, -2), CVector3(0.5f, 0.25f, 0.125f), true);
    Light(CVector3(-1, 0, -2), CVector3(0.25f, 0.5f, 1.0f), true);
    // Flags 3, so the recorder is asked in the ambient, shadow and light passes alike.
    RecordingNode* node = Recorder(3);
    LookDownAt(2.5f, -2.5f, 12.0f);
    Frame();

    const std::vector<PassRecord>& r = node->records;
    ASSERT_EQ((std::vector<std::string>{"ambientpass", "shadowmap", "shadowmap", "lightpass"}),
              Techniques(r));
    EXPECT_FALSE(r[0].intoShadowMap);
    EXPECT_TRUE(r[1].intoShadowMap);
    EXPECT_TRUE(r[2].intoShadowMap);
    EXPECT_FALSE(r[3].intoShadowMap) << "the head's target is bound again for the light pass";
    // The shadow passes run in the order the lights were added, each telling the effect its slot
    // in the table.
    EXPECT_EQ(0, r[1].lightIndex);
    EXPECT_EQ(1, r[2].lightIndex);
    // The frame's clear, then the shadow colour once and the depth once per light.
    EXPECT_EQ(r[0].clears + 2, r[1].clears);
    EXPECT_EQ(r[1].clears + 1, r[2].clears);
    EXPECT_EQ(r[2].clears, r[3].clears);
    // Both lights are in the one light pass, their colours in slots 0 and 1 with a zero fourth
    // component.
    EXPECT_EQ(2, r[3].numLights);
    EXPECT_TRUE(r[3].shadowTextureBound);
    EXPECT_EQ(renderer->GetShadowTexture()->GetTexture(), r[3].shadowTexture);
    EXPECT_EQ((std::array<float, 4>{0.5f, 0.25f, 0.125f, 0.0f}), r[3].colours[0]);
    EXPECT_EQ((std::array<float, 4>{0.25f, 0.5f, 1.0f, 0.0f}), r[3].colours[1]);

    // Between frames the pool holds no shadow texture, and the renderer no target or depth surface.
    BaseTexture* bound = nullptr;
    // After Frame the pool's c_tShadowMap is back to null.
    controller.GetMaterialFactory()->GetSharedEffect()->GetEffect()->GetTexture("c_tShadowMap", &bound);
    EXPECT_EQ(nullptr, bound);
    Surface* backBuffer = nullptr;
    Surface* depth = nullptr;
    ASSERT_EQ(Ok, device->GetBackBuffer(0, 0, 0, &backBuffer));
    ASSERT_EQ(Ok, device->GetDepthStencilSurface(&depth));
    // AddRef returns the new count, so minus one is the count before this test's extra reference;
    // it is compared again after another frame to show the frame leaves no extra references on the
    // head's surfaces.
    const std::uint32_t backCount = backBuffer->AddRef() - 1;
    backBuffer->Release();
    const std::uint32_t depthCount = depth->AddRef() - 1;
    depth->Release();
    Frame();
    EXPECT_EQ(backCount, backBuffer->AddRef() - 1);
    backBuffer->Release();
    EXPECT_EQ(depthCount, depth->AddRef() - 1);
    depth->Release();
    // These drop the references GetBackBuffer and GetDepthStencilSurface added.
    backBuffer->Release();
    depth->Release();
    Surface* shadowDepth = renderer->GetShadowDepthSurface()->GetSurface();
    EXPECT_EQ(2u, shadowDepth->AddRef()) << "the surface resource's reference and this one";
    shadowDepth->Release();
}

TEST_F(RendererTest, LightsGoInBatchesOfTheTablesSizeAndALightWithoutShadowKeepsItsIndex)
{
    UseSharedEffect(kFourLights);
    StartRenderer();
    // Five lights for a table of four: the first batch holds lights 0 to 3, where light 1 casts no
    // shadow and gets no shadow pass, and the second batch holds light 4 alone.
    const bool shadowFlags[5] = {true, false, true, true, true};
    for (int i = 0; i < 5; ++i)
    {
        Light(CVector3(0.1f * static_cast<float>(i), 0.2f, -1),
              CVector3(0.1f * static_cast<float>(i + 1), 0, 0), shadowFlags[i]);
    }
    RecordingNode* node = Recorder(3);
    LookDownAt(2.5f, -2.5f, 12.0f);
    Frame();

    const std::vector<PassRecord>& r = node->records;
    ASSERT_EQ((std::vector<std::string>{"ambientpass", "shadowmap", "shadowmap", "shadowmap", "lightpass",
                                        "shadowmap", "lightpass"}),
              Techniques(r));
    // The second light casts no shadow but keeps index 1: the lights after it are 2 and 3.
    EXPECT_EQ(0, r[1].lightIndex);
    EXPECT_EQ(2, r[2].lightIndex);
    EXPECT_EQ(3, r[3].lightIndex);
    EXPECT_EQ(4, r[4].numLights);
    for (int k = 0; k < 4; ++k)
    {
        // Colours go 0.1 × (i + 1) in red: 0.1, 0.2, 0.3 and 0.4 in the first batch, 0.5 for the
        // fifth light in the second.
        EXPECT_FLOAT_EQ(0.1f * static_cast<float>(k + 1), r[4].colours[static_cast<std::size_t>(k)][0]) << k;
    }
    // The second batch: the fifth light alone, at index 0.
    EXPECT_EQ(0, r[5].lightIndex);
    EXPECT_EQ(r[4].clears + 2, r[5].clears) << "its batch clears the colour once and the depth once";
    EXPECT_EQ(1, r[6].numLights);
    EXPECT_FLOAT_EQ(0.5f, r[6].colours[0][0]);
}

// The light pass's variant: the shadow maps its pixels need read, when the shadow-casting lights lead
// the batch; else the plain pass, which reads every map.
struct VariantCase
{
    // One entry per light, in the order they are added to the scene.
    std::vector<bool> castsShadows;
    bool shadowsEnabled;
    // The variant the light pass is expected to carry.
    const char* variant;
};

class RendererVariantTest : public RendererTest, public ::testing::WithParamInterface<VariantCase>
{
};

TEST_P(RendererVariantTest, TheLightPassReadsOnlyTheShadowMapsOfTheLightsThatLeadTheBatch)
{
    // Per the table: a leading shadow caster alone gives "_shadows1", a batch of non-casters gives
    // "_shadows0", a caster after a non-caster and two leading casters give the plain pass, and
    // shadows switched off give "_shadows0" however the lights are set.
    const VariantCase& c = GetParam();
    UseSharedEffect(kFourLights);
    StartRenderer(c.shadowsEnabled);
    for (std::size_t i = 0; i < c.castsShadows.size(); ++i)
    {
        Light(CVector3(0.1f * static_cast<float>(i), 0.2f, -1), CVector3(0.5f, 0.5f, 0.5f),
              c.castsShadows[i]);
    }
    // Flags 1 keep this recorder out of the shadow passes, so only two records are expected.
    RecordingNode* node = Recorder(1);
    LookDownAt(2.5f, -2.5f, 12.0f);
    Frame();
    ASSERT_EQ((std::vector<std::string>{"ambientpass", "lightpass"}), Techniques(node->records));
    // The ambient pass carries no variant.
    EXPECT_EQ("", node->records[0].variant);
    EXPECT_EQ(c.variant, node->records[1].variant);
}

INSTANTIATE_TEST_SUITE_P(
    Lights, RendererVariantTest,
    ::testing::Values(VariantCase{{true, false}, true, "_shadows1"}, VariantCase{{true}, true, "_shadows1"},
                      VariantCase{{false, false}, true, "_shadows0"}, VariantCase{{false, true}, true, ""},
                      VariantCase{{true, true}, true, ""}, VariantCase{{true, true}, false, "_shadows0"}));

TEST_F(RendererTest, PassesDrawOnlyTheNodesWhoseFlagsMeetTheirMask)
{
    UseSharedEffect(kFourLights);
    StartRenderer();
    Light(CVector3(0, 0, -1), CVector3(1, 1, 1), true);
    // Each recorder has its own mask; together they show that a pass asks only nodes whose flags
    // meet its mask.
    RecordingNode* shadowOnly = Recorder(2);
    RecordingNode* litOnly = Recorder(1);
    RecordingNode* both = Recorder(3);
    RecordingNode* hidden = Recorder(0);
    LookDownAt(2.5f, -2.5f, 12.0f);
    Frame();
    EXPECT_EQ((std::vector<std::string>{"shadowmap"}), Techniques(shadowOnly->records));
    EXPECT_EQ((std::vector<std::string>{"ambientpass", "lightpass"}), Techniques(litOnly->records));
    EXPECT_EQ((std::vector<std::string>{"ambientpass", "shadowmap", "lightpass"}), Techniques(both->records));
    EXPECT_TRUE(hidden->records.empty());
}

struct LightTableCase
{
    const char* what;
    // Null means UseSharedEffect is not called at all.
    const char* shared; // null: no shared effect at all
    int lights;
    const char* trace; // empty: nothing traced
};

// Gives gtest the case's name instead of its bytes when printing a parameter.
void PrintTo(const LightTableCase& c, std::ostream* out)
{
    *out << c.what;
}

class RendererLightTableTest : public RendererTest, public testing::WithParamInterface<LightTableCase>
{
};

// In every case only the ambient pass is drawn, in both frames.
TEST_P(RendererLightTableTest, WithoutALightTableOrWithoutLightsOnlyTheAmbientPassIsDrawn)
{
    const LightTableCase& c = GetParam();
    if (c.shared != nullptr)
    {
        UseSharedEffect(c.shared);
    }
    StartRenderer();
    for (int i = 0; i < c.lights; ++i)
    {
        Light(CVector3(0, 0, -1), CVector3(1, 1, 1), true);
    }
    RecordingNode* node = Recorder(3);
    LookDownAt(2.5f, -2.5f, 12.0f);
    // The capture collects the debug output written during both frames.
    Platform::DebugOutputCapture capture;
    Frame();
    Frame();
    EXPECT_EQ((std::vector<std::string>{"ambientpass", "ambientpass"}), Techniques(node->records));
    const std::string text = capture.Text();
    // A case with no trace expects no output at all.
    if (*c.trace == '\0')
    {
        EXPECT_EQ("", text);
    }
    else
    {
        EXPECT_NE(std::string::npos, text.find(c.trace)) << text;
        // One line over two frames: the reason is traced once, not every frame.
        EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << "traced once: " << text;
    }
}

// Test names come from each case's what field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RendererLightTableTest,
    testing::Values(LightTableCase{"NoLights", kFourLights, 0, ""},
                    LightTableCase{"NoSharedEffect", nullptr, 2, "no shared effect"},
                    LightTableCase{"TableIsNoArray", "shared float4 c_axLights;\n", 2, "is no array"},
                    LightTableCase{"NoTable", "shared float4 c_vOther;\n", 2, "has no \"c_axLights\""}),
    [](const testing::TestParamInfo<LightTableCase>& info) { return std::string(info.param.what); });

TEST_F(RendererTest, WithShadowsOffNoTargetIsSwitchedAndTheLightPassSamplesOneWhiteTexel)
{
    UseSharedEffect(kFourLights);
    StartRenderer(false);
    // With shadows off from the start there is no depth surface, and the shadow texture is a 1 × 1
    // texture whose single texel reads back as 0xFFFFFFFF.
    ASSERT_EQ(nullptr, renderer->GetShadowDepthSurface());
    Texture* white = static_cast<Texture*>(renderer->GetShadowTexture()->GetTexture());
    SurfaceDesc desc;
    ASSERT_EQ(Ok, white->GetLevelDesc(0, &desc));
    EXPECT_EQ(1u, desc.Width);
    EXPECT_EQ(1u, desc.Height);
    Surface* texel = nullptr;
    ASSERT_EQ(Ok, white->GetSurfaceLevel(0, &texel));
    std::vector<std::uint32_t> pixels;
    ASSERT_EQ(Ok, device->ReadPixels(texel, pixels));
    texel->Release();
    EXPECT_EQ((std::vector<std::uint32_t>{0xFFFFFFFFu}), pixels);

    Light(CVector3(1, 0, -2), CVector3(1, 1, 1), true);
    RecordingNode* node = Recorder(3);
    LookDownAt(2.5f, -2.5f, 12.0f);
    Frame();
    ASSERT_EQ((std::vector<std::string>{"ambientpass", "lightpass"}), Techniques(node->records));
    // Equal clear counts between the ambient and light passes show no shadow target was cleared.
    EXPECT_EQ(node->records[0].clears, node->records[1].clears) << "no shadow clears";
    // The light pass is given the white texel in place of a shadow map.
    EXPECT_EQ(white, node->records[1].shadowTexture);

    // Switched on again: the render-target texture and its depth surface.
    renderer->SetShadowsEnabled(true);
    ASSERT_NE(nullptr, renderer->GetShadowDepthSurface());
    ASSERT_EQ(Ok, static_cast<Texture*>(renderer->GetShadowTexture()->GetTexture())->GetLevelDesc(0, &desc));
    EXPECT_EQ(CQuarrowRenderer::kShadowMapSize, desc.Width);
    EXPECT_EQ(Usage::RenderTarget, desc.Usage & Usage::RenderTarget);
    EXPECT_EQ(1u, renderer->GetShadowTexture()->GetTexture()->GetLevelCount());
}

TEST_F(RendererTest, AStaticModelIsDrawnInEveryPassWhileInViewAndInNoneOutside)
{
    UseSharedEffect();
    StartRenderer();
    Light(CVector3(1, 0, -2), CVector3(1, 1, 1), true);
    constexpr float lo[3] = {-0.5f, -0.5f, 0.0f};
    constexpr float hi[3] = {0.5f, 0.5f, 1.0f};
    constexpr float red[3] = {0.9f, 0.2f, 0.2f};
    GameLib::CModelNode* box = Box("box.x", lo, hi, red, 3, CVector3(2.5f, -2.5f, 0.0f));
    // Counters grow strictly from pass to pass only if the box was drawn in each pass before the
    // recorder.
    RecordingNode* node = Recorder(3); // after the box: it sees the draws the box made in its pass
    LookDownAt(2.5f, -2.5f, 12.0f);
    Frame();
    ASSERT_EQ((std::vector<std::string>{"ambientpass", "shadowmap", "lightpass"}), Techniques(node->records));
    std::uint64_t before = 0;
    for (const PassRecord& r : node->records)
    {
        EXPECT_GT(r.draws, before) << r.technique << ": the box in view is drawn";
        before = r.draws;
    }

    // Moved far outside the camera's view and the scene box: culled in every pass.
    static_cast<GameLib::CTransformNode*>(box->GetParent())
        ->SetLocalTransform(CMatrix(CVector4(1, 0, 0, 0), CVector4(0, 1, 0, 0), CVector4(0, 0, 1, 0),
                                    CVector4(300.0f, 300.0f, 0.0f, 1.0f)));
    node->records.clear();
    Frame();
    ASSERT_EQ(3u, node->records.size());
    // Equal counts between the recorder's ambient and light-pass calls mean the box was drawn
    // neither in the shadow pass nor in the light pass.
    EXPECT_EQ(node->records[0].draws, node->records[2].draws) << "nothing drawn in any pass";
}

// --- The light's volume ---------------------------------------------------------------------------

TEST(RendererLightMatrices, ALightStraightDownLooksFromTheTopFaceAlongTheBoardsAxes)
{
    // A renderer never given scene bounds or an engine; ComputeLightMatrices needs neither.
    CQuarrowRenderer renderer;
    CMatrix view;
    CMatrix projection;
    ASSERT_TRUE(renderer.ComputeLightMatrices(CVector3(0, 0, -1), view, projection));
    CMatrix light;
    // The view matrix's inverse is the light's frame, its rows comparable to the expected axes and
    // position.
    view.GetInverse(light);
    // Rows of the light's frame: X, u, d, then the point on the top face above the box's centre.
    const float expected[4][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {3.0f, -2.5f, 1.6f}};
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(expected[row][column], light.m[row][column], 1e-5f) << row << ", " << column;
        }
    }
}

TEST(RendererLightMatrices, TheGrownSceneBoxFillsTheLightsVolumeExactlyForEveryBoxAndDirection)
{
    const struct
    {
        const char* box;
        CVector3 lo;
        CVector3 hi;
    } boxes[] = {{"starting box", {-0.5f, -5.5f, 0.0f}, {6.5f, 0.5f, 1.5f}},
                 {"6 x 6", {-1.5f, -6.5f, 0.0f}, {6.5f, 1.5f, 2.7f}},
                 {"8 x 6", {-2.5f, -6.5f, 0.0f}, {7.5f, 1.5f, 2.7f}},
                 {"8 x 4", {-2.5f, -5.5f, 0.0f}, {7.5f, 0.5f, 2.7f}}};
    const CVector3 directions[] = {
        {0, 0, -1}, {1, 0, 0}, {0.3f, 0.2f, -1}, {-0.5f, 0.4f, -0.7f}, {0, 1, -0.2f}};
    for (const auto& b : boxes)
    {
        CQuarrowRenderer renderer;
        renderer.SetSceneBounds(b.lo.x, b.lo.y, b.lo.z, b.hi.x, b.hi.y, b.hi.z);
        for (const CVector3& d : directions)
        {
            SCOPED_TRACE(std::string(b.box) + ", direction " + std::to_string(d.x) + " " +
                         std::to_string(d.y) + " " + std::to_string(d.z));
            CMatrix view;
            CMatrix projection;
            ASSERT_TRUE(renderer.ComputeLightMatrices(d, view, projection));
            const CMatrix toClip = view * projection;
            float reachX = 0.0f;
            float reachY = 0.0f;
            // Bits 0, 1 and 2 of corner pick hi or lo in x, y and z; corner 5 is (hi.x, lo.y,
            // hi.z). Each corner is pushed 0.1 outward, so the volume must hold the box grown by
            // 0.1.
            for (int corner = 0; corner < 8; ++corner)
            {
                const CVector3 p((corner & 1) != 0 ? b.hi.x + 0.1f : b.lo.x - 0.1f,
                                 (corner & 2) != 0 ? b.hi.y + 0.1f : b.lo.y - 0.1f,
                                 (corner & 4) != 0 ? b.hi.z + 0.1f : b.lo.z - 0.1f);
                CVector4 clip;
                BaseLib::TransformVector4(clip, CVector4(p, 1.0f), toClip);
                EXPECT_LE(std::fabs(clip.x), 1.0f + 1e-4f) << "corner " << corner;
                EXPECT_LE(std::fabs(clip.y), 1.0f + 1e-4f) << "corner " << corner;
                EXPECT_GE(clip.z, -1e-4f) << "corner " << corner;
                EXPECT_LE(clip.z, 1.0f + 1e-4f) << "corner " << corner;
                reachX = std::max(reachX, std::fabs(clip.x));
                reachY = std::max(reachY, std::fabs(clip.y));
            }
            // Some grown corner must reach the edge in x and in y, so the volume is no larger than
            // the grown box across.
            EXPECT_NEAR(1.0f, reachX, 1e-4f) << "the volume is tight across";
            EXPECT_NEAR(1.0f, reachY, 1e-4f) << "the volume is tight up";
        }
    }
}

TEST(RendererLightMatrices, AZeroOrNonFiniteDirectionHasNoVolume)
{
    CQuarrowRenderer renderer;
    CMatrix view;
    CMatrix projection;
    // Zero, NaN and infinite directions are each refused with false.
    for (const CVector3& d : {CVector3(0, 0, 0), CVector3(NAN, 0, -1), CVector3(INFINITY, 0, -1)})
    {
        EXPECT_FALSE(renderer.ComputeLightMatrices(d, view, projection)) << d.x << " " << d.y << " " << d.z;
    }
}

TEST_F(RendererTest, ALightWithoutADirectionKeepsItsPlaceAddsNothingAndIsTracedOnce)
{
    UseSharedEffect(kFourLights);
    StartRenderer();
    Light(CVector3(1, 0, -2), CVector3(0.5f, 0.5f, 0.5f), true);
    // Built by Light with a zero third row, so this light has no direction.
    Light(CVector3(0, 0, 0), CVector3(1, 1, 1), true);
    Light(CVector3(-1, 0, -2), CVector3(0.25f, 0.25f, 0.25f), true);
    RecordingNode* node = Recorder(3);
    LookDownAt(2.5f, -2.5f, 12.0f);
    Platform::DebugOutputCapture capture;
    Frame();
    Frame();
    const std::vector<PassRecord>& r = node->records;
    ASSERT_EQ((std::vector<std::string>{"ambientpass", "shadowmap", "shadowmap", "lightpass", "ambientpass",
                                        "shadowmap", "shadowmap", "lightpass"}),
              Techniques(r));
    EXPECT_EQ(0, r[1].lightIndex);
    // Light 1 gets no shadow pass and keeps its slot: the shadow passes use indices 0 and 2, and
    // the light pass still counts three lights.
    EXPECT_EQ(2, r[2].lightIndex);
    EXPECT_EQ(3, r[3].numLights);
    // The directionless light's slot carries a zero colour, adding nothing to the light pass.
    EXPECT_EQ((std::array<float, 4>{0, 0, 0, 0}), r[3].colours[1]);
    EXPECT_EQ((std::array<float, 4>{0.25f, 0.25f, 0.25f, 0}), r[3].colours[2]);
    const std::string text = capture.Text();
    // One trace line over two frames.
    EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
}

// --- Pictures with the committed effects ------------------------------------------------------------

// A 6 × 6 board of light grey, its top at z = 0, that casts no shadow, and one block of one cell, one
// unit high, on the cell (2, −2) that does.
constexpr float kBoardGrey[3] = {0.8f, 0.8f, 0.8f};
// A block centred on its cell, from z = 0 up to 1.
constexpr float kBlockLo[3] = {-0.5f, -0.5f, 0.0f};
constexpr float kBlockHi[3] = {0.5f, 0.5f, 1.0f};
constexpr float kBlockRed[3] = {0.9f, 0.25f, 0.2f};

class RendererPictureTest : public RendererTest
{
protected:
    // Picture tests use the committed shared effect, whatever its light table holds.
    void SetUp() override
    {
        RendererTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        UseSharedEffect();
    }

    void Board(int width, int height)
    {
        // Cells are centred on whole coordinates, (0, 0) to (width − 1, −(height − 1)); for 6 × 6
        // the box spans x −0.5 to 5.5, y −5.5 to 0.5, top at z = 0, 0.3 thick.
        const float lo[3] = {-0.5f, 0.5f - static_cast<float>(height), -0.3f};
        const float hi[3] = {static_cast<float>(width) - 0.5f, 0.5f, 0.0f};
        // Flags 1 keep the board out of the shadow pass, so it receives shadows without casting
        // any.
        Box("board.x", lo, hi, kBoardGrey, 1);
        const auto w = static_cast<float>(width);
        const auto h = static_cast<float>(height);
        renderer->SetSceneBounds(1.5f - w / 2.0f, -3.5f - h / 2.0f, 0.0f, w / 2.0f + 3.5f, h / 2.0f - 1.5f,
                                 2.7f);
    }

    // Flags 3, so every block casts a shadow and is lit.
    void Block(float x, float y) { Box("block.x", kBlockLo, kBlockHi, kBlockRed, 3, CVector3(x, y, 0.0f)); }

    // The board point that the shadow of the block's top edge falls nearest to, along the light (a unit
    // block's shadow reaches height × slope past its face), and its mirror on the other side.
    static CVector3 ShadowPoint(const CVector3& block, const CVector3& d)
    {
        // For d = (1, 0, −2), |dx/dz| = 0.5, so the top edge's shadow reaches 0.5 past the face
        // and its middle is 0.25 past it: along = 0.75. A block at x = 2 gives x = 2.75; the
        // mirror is 1.25.
        const float along =
            0.5f + 0.5f * std::fabs(d.x / d.z); // half the block, then half the shadow's length
        return CVector3(block.x + (d.x > 0 ? along : -along), block.y, 0.0f);
    }
};

TEST_F(RendererPictureTest, ABlockCastsItsShadowWhereItsLightFallsAndNotWithoutIt)
{
    StartRenderer();
    Board(6, 6);
    Block(2.0f, -2.0f);
    const CVector3 d(1, 0, -2);
    GameLib::CLightSourceNode* light = Light(d, CVector3(1, 1, 1), true);
    LookDownAt(2.5f, -2.5f, 9.0f);
    const CVector3 shadow = ShadowPoint(CVector3(2, -2, 0), d);
    const CVector3 mirror(4.0f - shadow.x, shadow.y, 0.0f);

    const std::vector<std::uint32_t> lit = Frame("renderer_shadow.png");
    // Shadow × 5 ≤ mirror × 4, that is, the shadow at most four fifths as bright as the mirrored
    // lit point.
    EXPECT_LE(Brightness(At(lit, shadow.x, shadow.y, 0)) * 5, Brightness(At(lit, mirror.x, mirror.y, 0)) * 4)
        << "the shadow is darker by at least a fifth";
    // Pixel 0 is the top-left corner, outside the board; alpha is masked off.
    EXPECT_EQ(0x7F7F7Fu, lit[0] & 0xFFFFFFu) << "a corner without geometry keeps the clear colour";

    // Shadow point and mirror must agree within 3 per channel once no shadow is drawn.
    const auto same = [&](const std::vector<std::uint32_t>& frame, const char* what) {
        const std::uint32_t a = At(frame, shadow.x, shadow.y, 0);
        const std::uint32_t b = At(frame, mirror.x, mirror.y, 0);
        for (int channel = 0; channel < 24; channel += 8)
        {
            EXPECT_NEAR((a >> channel) & 0xFF, (b >> channel) & 0xFF, 3) << what;
        }
    };
    light->GetLight()->castsShadows = false;
    same(Frame("renderer_no_shadow_flag.png"), "the light's shadow flag off");
    light->GetLight()->castsShadows = true;
    // The light's flag is set back first, so only the renderer's switch differs in the third
    // frame.
    renderer->SetShadowsEnabled(false);
    same(Frame("renderer_shadows_off.png"), "shadows disabled");
}

TEST_F(RendererPictureTest, TwoLightsFromOppositeSidesCastTwoShadows)
{
    StartRenderer();
    Board(6, 6);
    Block(2.0f, -2.0f);
    const CVector3 east(1, 0, -2);
    const CVector3 west(-1, 0, -2);
    Light(east, CVector3(0.4f, 0.4f, 0.4f), true);
    Light(west, CVector3(0.4f, 0.4f, 0.4f), true);
    LookDownAt(2.5f, -2.5f, 9.0f);
    const std::vector<std::uint32_t> frame = Frame("renderer_two_lights.png");
    // (2, −3.25) lies south of the block, where neither light's shadow falls.
    const int open = Brightness(At(frame, 2.0f, -3.25f, 0)); // south of the block, lit by both
    for (const CVector3& d : {east, west})
    {
        // East gives x = 2.75 and west x = 1.25.
        const CVector3 p = ShadowPoint(CVector3(2, -2, 0), d);
        EXPECT_LE(Brightness(At(frame, p.x, p.y, 0)) * 5, open * 4) << "shadow at x = " << p.x;
    }
}

TEST_F(RendererPictureTest, AFourthLightInTheSecondBatchStillCastsItsShadow)
{
    StartRenderer();
    Board(6, 6);
    Block(2.0f, -2.0f);
    for (int i = 0; i < 3; ++i)
    {
        // Three dim lights that cast nothing come first, so the shadow caster is the fourth light
        // added.
        Light(CVector3(0, 0, -1), CVector3(0.1f, 0.1f, 0.1f), false);
    }
    const CVector3 d(-1, 0, -2);
    Light(d, CVector3(0.8f, 0.8f, 0.8f), true);
    LookDownAt(2.5f, -2.5f, 9.0f);
    const std::vector<std::uint32_t> frame = Frame("renderer_second_batch.png");
    const CVector3 shadow = ShadowPoint(CVector3(2, -2, 0), d);
    const CVector3 mirror(4.0f - shadow.x, shadow.y, 0.0f);
    EXPECT_LE(Brightness(At(frame, shadow.x, shadow.y, 0)) * 5,
              Brightness(At(frame, mirror.x, mirror.y, 0)) * 4);
}

TEST_F(RendererPictureTest, ABlockInTheLastColumnOfAnEightByFourBoardKeepsItsShadow)
{
    StartRenderer();
    Board(8, 4);
    // The last column of an 8-wide board is x = 7; the scene bounds from Board run to 7.5 in x.
    Block(7.0f, -1.0f);
    const CVector3 d(-1, 0, -2);
    Light(d, CVector3(1, 1, 1), true);
    LookDownAt(3.5f, -1.5f, 9.0f);
    const std::vector<std::uint32_t> frame = Frame("renderer_long_board.png");
    // d = (−1, 0, −2) puts the shadow point at 7 − 0.75 = 6.25.
    const CVector3 shadow = ShadowPoint(CVector3(7, -1, 0), d);
    // Beside the shadow in the same column, lit.
    EXPECT_LE(Brightness(At(frame, shadow.x, shadow.y, 0)) * 5,
              Brightness(At(frame, shadow.x, -2.25f, 0)) * 4);
}

TEST_F(RendererPictureTest, AfterADeviceResetTheFrameIsTheSameWithANewShadowTexture)
{
    StartRenderer();
    Board(6, 6);
    Block(2.0f, -2.0f);
    Light(CVector3(1, 0, -2), CVector3(1, 1, 1), true);
    LookDownAt(2.5f, -2.5f, 9.0f);
    // The reference frame is taken before the loss.
    const std::vector<std::uint32_t> before = Frame();
    device->SimulateDeviceLoss(1);
    EXPECT_NE(Ok, device->TestCooperativeLevel());
    // The factories drop the device objects at the loss and make new ones at the reset.
    LoseAndResetDevice([&] {
        EXPECT_EQ(nullptr, renderer->GetShadowTexture()->GetTexture());
        EXPECT_EQ(nullptr, renderer->GetShadowDepthSurface()->GetSurface());
    });
    ASSERT_FALSE(HasFatalFailure()) << "the reset found no reference held outside the device";
    ASSERT_NE(nullptr, renderer->GetShadowTexture()->GetTexture());
    const std::vector<std::uint32_t> after = Frame("renderer_after_reset.png");
    ASSERT_EQ(before.size(), after.size());
    int worst = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        for (int channel = 0; channel < 24; channel += 8)
        {
            worst = std::max(worst, std::abs(static_cast<int>((before[i] >> channel) & 0xFF) -
                                             static_cast<int>((after[i] >> channel) & 0xFF)));
        }
    }
    // Every channel of every pixel must match the reference frame within 3.
    EXPECT_LE(worst, 3);
}

// --- The bare OpenGL twin of the lit frame ----------------------------------------------------------

// The benchmarks' twin of the renderer's frame draws the same picture with the same draws and clears:
// a change to either side fails here until the other follows.
struct TwinCase
{
    const char* name;
    bool secondLightCasts;
    bool shadows;
    // Compared with what the twin reports having read.
    int shadowMapsRead; // by the twin's light pass
    bool particles;     // the level's floating particles over the board, drawn between the models
};

class RendererTwinTest : public RendererPictureTest, public ::testing::WithParamInterface<TwinCase>
{
};

TEST_P(RendererTwinTest, TheTwinDrawsTheFramesPictureWithItsDrawsAndClears)
{
    const TwinCase& c = GetParam();
    StartRenderer(c.shadows);
    Board(6, 6);
    Block(2.0f, -2.0f);
    // A committed block with its diffuse map.
    GameLib::CModelNode* block = GameLib::CModelNode::Create(&controller);
    // A committed model whose diffuse map the twin must read back; it adds a second block at (4,
    // −4).
    block->LoadModel((MediaTesting::MediaFolder() / "models" / "jungle" / "blk_default.x").string(), nullptr);
    ASSERT_TRUE(block->GetModel());
    block->SetVisible(3);
    GameLib::CTransformNode* place = GameLib::CTransformNode::Create();
    place->SetLocalTransform(
        CMatrix(CVector4(1, 0, 0, 0), CVector4(0, 1, 0, 0), CVector4(0, 0, 1, 0), CVector4(4, -4, 0, 1)));
    place->AddChild(block);
    scene->GetRootNode()->AddChild(place);
    if (c.particles)
    {
        // As the level places its motes (above the board's middle), larger so that many pixels show
        // them; a model after them in the scene's order covers them where it is nearer.
        CFloatingParticleSourceNode* motes = CreateFloatingParticleSourceNode(&controller);
        motes->SetBaseSize(0.8f);
        GameLib::CTransformNode* air = GameLib::CTransformNode::Create();
        air->SetLocalTransform(CMatrix(CVector4(1, 0, 0, 0), CVector4(0, 1, 0, 0), CVector4(0, 0, 1, 0),
                                       CVector4(2.5f, -2.5f, 1.5f, 1)));
        air->AddChild(motes);
        scene->GetRootNode()->AddChild(air);
        // A block at (0, 0) added after the motes, so it comes after them in the scene's order.
        Block(0.0f, 0.0f);
    }
    Light(CVector3(1, 0.5f, -2), CVector3(0.8f, 0.75f, 0.7f), true);
    Light(CVector3(-0.5f, -0.3f, -1), CVector3(0.3f, 0.35f, 0.45f), c.secondLightCasts);
    LookDownAt(2.5f, -2.5f, 9.0f);
    // This first frame is not measured.
    Frame(); // the driver's programs are made

    controller.GetHeads()[0]->BeginFrame();
    ASSERT_EQ(Ok, device->BeginScene());
    // Counters are taken around Render alone, so the deltas hold only the renderer's own draws,
    // clears and resolves.
    const DeviceCounters before = device->Counters();
    renderer->Render();
    const DeviceCounters after = device->Counters();
    const std::vector<std::uint32_t> game =
        EndDrawing((std::string("renderer_twin_") + c.name + ".png").c_str());
    // The present puts the single-sample picture into the window.
    controller.GetHeads()[0]->Present();
    // Read after Present, so the delta from before also includes the copies the present made.
    const DeviceCounters presented = device->Counters();

    // A window of the head's size, so the twin's picture has as many pixels as the game's.
    auto window = Platform::BareGl::BareWindow::Open("twin", 0, 0, headWidth, headHeight);
    ASSERT_TRUE(window);
    const Platform::BareGl::LitScene twinScene =
        BenchTwin::TwinScene(*scene, *renderer, *camera->GetCamera(), device);
    EXPECT_EQ(2u, twinScene.lights.size());
    EXPECT_FALSE(twinScene.textures.empty()) << "the block's diffuse map is read back";
    Platform::BareGl::LitSceneFrame twin(*window, twinScene);
    std::vector<std::uint32_t> picture;
    twin.Draw(&picture);
    EXPECT_EQ(c.shadowMapsRead, twin.ShadowMapsRead());
    EXPECT_EQ(after.drawCalls - before.drawCalls, twin.DrawCount());
    EXPECT_EQ(after.clears - before.clears, twin.ClearCount());
    EXPECT_EQ(after.resolves - before.resolves, twin.ResolveCount());
    EXPECT_EQ(presented.pictureCopies - before.pictureCopies, twin.CopyCount()) << "pictures copied";

    ASSERT_EQ(game.size(), picture.size());
    const auto [differing, worst] = TestSupport::PictureDifferences(game, picture);
    // Rounding apart, only pixels on the edges of faces may differ (where the two sides' rasterisers
    // split a pixel's samples differently).
    EXPECT_LE(differing * 200, game.size())
        << "pixels off by more than 2: " << differing << ", worst " << worst;

    if (c.particles)
    {
        ASSERT_EQ(1u, twinScene.particles.size());
        EXPECT_GT(twinScene.particles[0].count, 10u);
        // Without its particles the twin's picture is plainly another: they are seen in the comparison.
        Platform::BareGl::LitScene bare = twinScene;
        // Drops every draw whose particles index is 0 or more, leaving the models only.
        std::erase_if(bare.draws, [](const Platform::BareGl::LitDraw& draw) { return draw.particles >= 0; });
        Platform::BareGl::LitSceneFrame withoutParticles(*window, bare);
        withoutParticles.Draw(&picture);
        // More than one pixel in a hundred must change, so the particles do show in the compared
        // picture.
        EXPECT_GT(TestSupport::PictureDifferences(game, picture).first, game.size() / 100);
    }
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Lights, RendererTwinTest,
                         ::testing::Values(TwinCase{"one_shadow", false, true, 1, false},
                                           TwinCase{"two_shadows", true, true, 3, false},
                                           TwinCase{"shadows_off", true, false, 0, false},
                                           TwinCase{"particles", false, true, 1, true}),
                         [](const ::testing::TestParamInfo<TwinCase>& info) { return info.param.name; });

} // namespace
