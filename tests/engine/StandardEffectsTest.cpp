/*
 * Renders test models with the engine's two standard effects on a simulated device and checks the
 * back buffer's pixels against colours worked out from the lighting terms. SetUp maps the shader,
 * texture and model aliases and builds a render context that points at the controller. LookAt and
 * SetLight fill that context, Draw renders one frame and returns its pixels, Project maps a world
 * point to the pixel it lands on, and At and FoundNear read colours there. Models come through the
 * model factory, so each test covers loading, preparation, animation and drawing together. A
 * loss-and-reset helper replays the run loop's event order so a test can compare frames drawn
 * before and after it.
 */
#include "tests/engine/ResourceFixture.h"

#include "engine/Camera.h"
#include "engine/DeviceStateMgr.h"
#include "engine/EffectShader.h"
#include "engine/MaterialFactory.h"
#include "engine/Model.h"
#include "engine/ModelFactory.h"
#include "engine/ModelLoadOptions.h"
#include "engine/VertexElements.h"
#include "platform/gfxkit/TextureFiles.h"
#include "platform/gfxkit/effect/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// The engine's standard effects in media/shader/ and the test models drawn with them through the whole
// model chain: X file, model factory, preparation, finishing, animation, drawing.
namespace EngineTesting
{
namespace
{

using BaseLib::CResourcePtr;
using Qen::CEffectShader;
using Qen::CMaterial;
using Qen::CModel;
using Qen::Matrix;

// Channels of one pixel; once filled by ColourOf, each lies in 0 to 255.
struct Colour
{
    int r = 0;
    int g = 0;
    int b = 0;
};

Colour ColourOf(std::uint32_t pixel)
{
    // Red comes from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; the top byte is
    // dropped.
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

int Brightness(const Colour& c)
{
    // Ranges from 0 to 765; tests compare these sums where only lightness matters, not hue.
    return c.r + c.g + c.b;
}

// The standard effects behind "shader" and "xfl-shader", the test models and their textures behind
// "models" and "xfl-texture", a render context, and a head of 320 × 240.
class StandardEffectsTest : public ResourceFixture
{
protected:
    // Set in the constructor, so the head size is in place before ResourceFixture::SetUp runs; 320
    // / 240 also gives the camera's aspect ratio of about 1.333.
    StandardEffectsTest()
    {
        headWidth = 320;
        headHeight = 240;
    }

    void SetUp() override
    {
        ResourceFixture::SetUp();
        BaseLib::CPathAliases& aliases = controller.GetPathAliases();
        // Both shader aliases point at one folder: materials name effects through "shader>", while
        // X-file records name them through "xfl-shader>", as the crate test's file names show.
        aliases.RegisterPathAlias("shader", QUARROW_MEDIA_DIR "/shader");
        aliases.RegisterPathAlias("xfl-shader", QUARROW_MEDIA_DIR "/shader");
        aliases.RegisterPathAlias("xfl-texture", QUARROW_TEST_DATA_DIR);
        aliases.RegisterPathAlias("models", QUARROW_TEST_DATA_DIR);
        // Created after the base SetUp, which provides the controller the context points at.
        context = Qen::CRenderContext::Create();
        context->engine = &controller;
    }

    void TearDown() override
    {
        // The context holds a pointer to the controller, so it is released before the base
        // teardown runs.
        context = nullptr;
        ResourceFixture::TearDown();
    }

    CResourcePtr<CModel> Model(const char* file)
    {
        // Reset on each call, so load flags from an earlier model do not carry into this one.
        options = Qen::CModelLoadOptions();
        CResourcePtr<CModel> model =
            controller.GetModelFactory()->GetModel(&options, std::string("models>") + file, false);
        EXPECT_TRUE(model && model->GetState() == BaseLib::ResourceLoaded) << file;
        // Google Test streams the message only on failure, so boxes.front() is read only when at
        // least one box was recorded.
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        return model;
    }

    // A camera at `eye` looking at `target`; its matrices go into the context.
    void LookAt(const BaseLib::CVector3& eye, const BaseLib::CVector3& target)
    {
        Qen::CCamera camera;
        camera.position = eye;
        // Eye and target must differ; otherwise length is zero and the forward vector divides by
        // it.
        const BaseLib::CVector3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        camera.forward = {d.x / length, d.y / length, d.z / length};
        // Kept in step with the head, so Project's pixel mapping and the camera share one aspect
        // ratio.
        camera.aspectRatio = static_cast<float>(headWidth) / static_cast<float>(headHeight);
        camera.fieldOfView = 0.8f;
        camera.Update();
        context->view = camera.view;
        // The view is a rotation plus a translation, so its rigid inverse serves as the inverse
        // view.
        context->inverseView = camera.view.GetRigidInverse();
        context->projection = camera.projection;
        context->viewProjection = camera.viewProjection;
    }

    void SetLight(float x, float y, float z)
    {
        // Only the direction matters: (1, -1.6, -0.4) has length √3.72 ≈ 1.929, the same root the
        // crate test divides by.
        const float length = std::sqrt(x * x + y * y + z * z);
        context->lightDirection = {x / length, y / length, z / length};
    }

    // Where a point of the world lands on the back buffer (pixel column and row).
    std::pair<int, int> Project(float x, float y, float z) const
    {
        // Row-vector convention: the point (x, y, z, 1) is multiplied by viewProjection, giving
        // clip x, y, z and w.
        const BaseLib::CMatrix& m = context->viewProjection;
        float clip[4];
        for (int c = 0; c < 4; ++c)
        {
            clip[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
        }
        // Perspective divide, then NDC -1..1 is mapped to 0..width; NDC (0, 0) lands on column
        // 160, row 120.
        const float column = (clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(headWidth);
        // Pixel rows grow downward while NDC y grows upward, hence 1 - y.
        const float row = (1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(headHeight);
        return {static_cast<int>(std::lround(column)), static_cast<int>(std::lround(row))};
    }

    // One frame with the model at the identity; the back buffer's pixels, written as a picture when a
    // name is given.
    std::vector<std::uint32_t> Draw(CModel& model, const char* picture = nullptr)
    {
        controller.GetHeads()[0]->BeginFrame();
        // Colour and depth are cleared every frame, so nothing from an earlier Draw shows through.
        EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF202020, 1.0f, 0));
        EXPECT_EQ(Ok, device->BeginScene());
        // The model is drawn at the identity, so world points passed to Project are model points.
        model.Render(context.Get(), Matrix{});
        return EndDrawing(picture);
    }

    Colour At(const std::vector<std::uint32_t>& pixels, std::pair<int, int> place) const
    {
        // Places off the head are clamped to the nearest edge pixel instead of being read out of
        // range.
        const int x = std::clamp(place.first, 0, headWidth - 1);
        const int y = std::clamp(place.second, 0, headHeight - 1);
        return ColourOf(pixels[static_cast<std::size_t>(y * headWidth + x)]);
    }

    // Whether a pixel within `reach` of the place passes the test.
    template <typename Test>
    bool FoundNear(const std::vector<std::uint32_t>& pixels, std::pair<int, int> place, int reach,
                   Test test) const
    {
        // Scans a square of (2·reach + 1)² pixels, so reach 3 checks 49 of them, and stops at the
        // first match.
        for (int dy = -reach; dy <= reach; ++dy)
        {
            for (int dx = -reach; dx <= reach; ++dx)
            {
                if (test(At(pixels, {place.first + dx, place.second + dy})))
                {
                    return true;
                }
            }
        }
        return false;
    }

    // The device lost and reset between frames, with the events in the run loop's orders.
    void LoseAndResetEverything()
    {
        device->SimulateDeviceLoss(0);
        // A failing ASSERT here returns from this helper only; the calling test carries on.
        ASSERT_EQ(DeviceNotReset, device->TestCooperativeLevel());
        // Swap chains are detached before the registries hear "devicelost", and head 0 gets the
        // new one back after Reset.
        for (Qen::CDisplayHead* head : controller.GetHeads())
        {
            head->AttachSwapChain(nullptr);
        }
        for (int registry = 0; registry < Qen::EngineRegistryCount; ++registry)
        {
            if (BaseLib::CResourceRegistry* r =
                    controller.GetRegistry(static_cast<Qen::EngineRegistry>(registry)))
            {
                r->SendEvent("devicelost");
            }
        }
        // The state cache still describes the lost device, so it is invalidated before Reset.
        controller.GetStateManager()->InvalidateCache();
        ASSERT_EQ(Ok, device->Reset(settings.records));
        SwapChain* swapChain = nullptr;
        ASSERT_EQ(Ok, device->GetSwapChain(0, &swapChain));
        controller.GetHeads()[0]->AttachSwapChain(swapChain);
        // Head 0 now holds the chain, so the reference GetSwapChain handed out is released here.
        swapChain->Release();
        for (int registry = 0; registry < Qen::EngineRegistryCount; ++registry)
        {
            if (BaseLib::CResourceRegistry* r =
                    controller.GetRegistry(static_cast<Qen::EngineRegistry>(registry)))
            {
                // "devicereset" goes out only once head 0 has its swap chain again.
                r->SendEvent("devicereset");
            }
        }
        // Ok here confirms the device has left the not-reset state.
        ASSERT_EQ(Ok, device->TestCooperativeLevel());
    }

    // Both standard effects compile without a message, declare every engine parameter and both
    // techniques, give materials exactly the colour parameters (and the diffuse map when textured), and
    // keep the register image and the palette within the device's vertex constants.
    void CheckStandardEffects(std::uint32_t constants, std::uint32_t paletteSize)
    {
        // The material factory's MAXVERTEXSHADERCONST macro must spell the device's vertex
        // constant count in decimal, for example "256".
        const char* macro = nullptr;
        for (std::size_t i = 0; i + 1 < controller.GetMaterialFactory()->GetShaderMacroCount(); ++i)
        {
            if (std::string(controller.GetMaterialFactory()->GetShaderMacros()[i].Name) ==
                "MAXVERTEXSHADERCONST")
            {
                macro = controller.GetMaterialFactory()->GetShaderMacros()[i].Definition;
            }
        }
        ASSERT_NE(nullptr, macro);
        ASSERT_EQ(std::to_string(constants), macro);

        // Expected material parameter names per effect, in order; the textured effect adds only
        // the trailing diffuse map.
        const struct
        {
            const char* file;
            std::vector<std::string> rows;
        } effects[] = {{"std_default.fx",
                        {"c_vMaterialAmbient", "c_vMaterialDiffuse", "c_vMaterialSpecular",
                         "c_vMaterialEmissive", "c_fSpecularPower", "c_tDiffuseMap"}},
                       {"std_untextured.fx",
                        {"c_vMaterialAmbient", "c_vMaterialDiffuse", "c_vMaterialSpecular",
                         "c_vMaterialEmissive", "c_fSpecularPower"}}};
        for (const auto& e : effects)
        {
            CResourcePtr<CMaterial> material;
            controller.GetMaterialFactory()->GetMaterial(std::string("shader>") + e.file, material, false);
            // Loaded through the "shader>" alias set up in SetUp.
            ASSERT_TRUE(material && material->GetEffectShader() != nullptr) << e.file;
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            const CEffectShader& shader = *material->GetEffectShader();
            // Each engine semantic except WorldView needs a handle in both effects.
            for (int h = 0; h < CEffectShader::SemanticHandleCount; ++h)
            {
                if (h != CEffectShader::WorldView)
                {
                    EXPECT_NE(nullptr,
                              shader.GetSemanticHandle(static_cast<CEffectShader::SemanticHandle>(h)))
                        << e.file << " semantic " << h;
                }
            }
            for (CEffectShader::NamedHandle h :
                 {CEffectShader::NumBonesPerVertex, CEffectShader::LightDir, CEffectShader::Time})
            {
                EXPECT_NE(nullptr, shader.GetNamedHandle(h)) << e.file << " name " << h;
            }
            // Both a static and a skinned technique must exist, so either kind of mesh can be
            // drawn.
            EXPECT_NE(nullptr, shader.GetStaticMeshTechnique()) << e.file;
            EXPECT_NE(nullptr, shader.GetSkinnedMeshTechnique()) << e.file;

            std::vector<std::string> rows;
            for (std::size_t i = 0; i < material->GetParameterCount(); ++i)
            {
                rows.push_back(material->GetParameterRow(i).name);
            }
            // Comparing whole vectors checks both which parameters exist and their order.
            EXPECT_EQ(e.rows, rows) << e.file;
            const int diffuse = material->FindParameter("c_vMaterialDiffuse");
            ASSERT_GE(diffuse, 0);
            // The diffuse colour's default is read as four floats and must be opaque white.
            const auto* white = static_cast<const float*>(material->GetParameterRow(diffuse).value.Bytes());
            EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), std::vector<float>(white, white + 4)) << e.file;

            Platform::GfxKit::Effect& effect = *shader.GetEffect();
            Platform::GfxKit::ParameterDesc palette;
            ASSERT_EQ(Ok, effect.GetParameterDesc(shader.GetSemanticHandle(CEffectShader::BoneMatrixPalette),
                                                  &palette));
            // The palette's element count follows the device's constants: 26 matrices for 256, 18
            // for 128, as the two tests pass in.
            EXPECT_EQ(paletteSize, palette.Elements) << e.file;
            // The registers the compiled effect uses must fit in the device's vertex constants.
            EXPECT_LE(effect.Constants().registers, constants) << e.file;
        }
    }

    Qen::CModelLoadOptions options;
    BaseLib::CSmartPointer<Qen::CRenderContext> context;
};

TEST_F(StandardEffectsTest, BothEffectsCompileCleanlyAndDeclareWhatTheEngineSets)
{
    CheckStandardEffects(256, 26);
}

class FewConstantsTest : public StandardEffectsTest
{
protected:
    FewConstantsTest()
    {
        // A simulated adapter with 128 vertex constants, pushed in the constructor so it exists
        // before ResourceFixture::SetUp runs.
        SimulatedAdapter adapter;
        adapter.maxVertexShaderConst = 128;
        simulated.push_back(adapter);
    }
};

TEST_F(FewConstantsTest, TheBonePaletteShrinksToFitTheVertexConstants)
{
    CheckStandardEffects(128, 18);
}

TEST_F(StandardEffectsTest, CrateIsTexturedLitAndShadedWithARedSide)
{
    const CResourcePtr<CModel> crate = Model("crate.x");
    ASSERT_TRUE(crate);
    const Qen::CMeshContainer* container = crate->GetFrameRoot()->FirstContainer();
    ASSERT_NE(nullptr, container);
    // One container with two materials: a textured one on std_default.fx and an untextured one on
    // std_untextured.fx.
    ASSERT_EQ(2u, container->NumMaterials);
    EXPECT_STREQ("xfl-shader>std_default.fx", container->pEffects[0].pEffectFilename);
    EXPECT_STREQ("xfl-shader>std_untextured.fx", container->pEffects[1].pEffectFilename);
    const int map = container->materials[0]->FindParameter("c_tDiffuseMap");
    ASSERT_GE(map, 0);
    // A texture in the map parameter shows the X file's crate.tga was found through the
    // xfl-texture alias.
    EXPECT_NE(nullptr, container->materials[0]->GetParameterRow(map).value.Texture()) << "crate.tga loaded";

    // Seen from the front, above and to the left; the light comes from above-left and from behind the
    // crate: the top and the red left side are lit, the front gets only the ambient floor.
    LookAt({-3.0f, 3.2f, -4.5f}, {0.0f, 0.0f, 0.0f});
    // Normalised, the light is (0.518, -0.829, -0.207): it meets the top (normal +y) at 0.829, the
    // left side (normal -x) at 0.518, and points away from the front (normal -z), which keeps only
    // the 0.3 floor.
    SetLight(1.0f, -1.6f, -0.4f);
    const std::vector<std::uint32_t> pixels = Draw(*crate, "crate.png");

    // The texture's two tones show on the lit top: bright and dark squares near the middle, where
    // four squares of the 16-texel checker meet.
    const auto tones = [&](float cx, float cy, float cz, float ux, float uy, float uz, float vx, float vy,
                           float vz) {
        // Samples a 0.6 by 0.6 patch of a face centred at (cx, cy, cz) and spanned by u and v, in
        // steps of 0.05, keeping the brightest and darkest pixel sums.
        int brightest = 0;
        int darkest = 3 * 255;
        for (float s = -0.3f; s <= 0.3f; s += 0.05f)
        {
            for (float t = -0.3f; t <= 0.3f; t += 0.05f)
            {
                const int b = Brightness(
                    At(pixels, Project(cx + s * ux + t * vx, cy + s * uy + t * vy, cz + s * uz + t * vz)));
                brightest = std::max(brightest, b);
                darkest = std::min(darkest, b);
            }
        }
        return std::pair<int, int>{brightest, darkest};
    };
    // Top face: centre (0, 1, 0), spanned along x and z.
    const auto [topBright, topDark] = tones(0, 1, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_GT(topBright, 2 * topDark) << "the checker shows on the lit top";
    // Front face: centre (0, 0, -1), spanned along x and y.
    const auto [frontBright, frontDark] = tones(0, 0, -1, 1, 0, 0, 0, 1, 0);
    EXPECT_GT(frontBright, frontDark + 20) << "and, darker, in the shade";
    // Lit at about 0.881 against 0.3, the front sums must stay below 40 % of the top's.
    EXPECT_LT(frontBright, topBright * 4 / 10) << "the shaded front is darker than the lit top";
    EXPECT_LT(frontDark, topDark * 4 / 10);
    // 540 × 0.3 = 162 expected for the front's light squares, within 12.
    EXPECT_NEAR(static_cast<float>(224 + 196 + 120) * 0.3f, static_cast<float>(frontBright), 12.0f)
        << "the ambient floor";

    // A light square of the top, lit: (224, 196, 120) × the Lambert term over the floor.
    const float lambert = 1.6f / std::sqrt(1.0f + 1.6f * 1.6f + 0.4f * 0.4f);
    // 0.3 + 0.7 × 0.829 ≈ 0.881, so a light top square sums to about 540 × 0.881 ≈ 476, within 24.
    const float light = 0.3f + 0.7f * lambert;
    EXPECT_NEAR(static_cast<float>(224 + 196 + 120) * light, static_cast<float>(topBright), 24.0f);

    // The left side: red, lit.
    const Colour red = At(pixels, Project(-1.0f, 0.0f, 0.0f));
    // 1 / 1.929 ≈ 0.518 gives about 0.663; red ≈ 0.9 × 255 × 0.663 ≈ 152, green ≈ 0.1 × 255 ×
    // 0.663 ≈ 17, and blue matches green.
    const float leftLight = 0.3f + 0.7f * (1.0f / std::sqrt(1.0f + 1.6f * 1.6f + 0.4f * 0.4f));
    EXPECT_NEAR(0.9f * 255.0f * leftLight, static_cast<float>(red.r), 6.0f);
    EXPECT_NEAR(0.1f * 255.0f * leftLight, static_cast<float>(red.g), 6.0f);
    EXPECT_NEAR(red.g, red.b, 2);

    // Around the crate: the background.
    const Colour outside = At(pixels, Project(0.0f, -2.5f, 0.0f));
    // (0, -2.5, 0) lies below the crate, so only Draw's clear colour 0xFF202020 shows, whose red
    // byte is 0x20.
    EXPECT_EQ(0x20, outside.r);
}

// A square facing -z, textured, without normals in the file.
constexpr const char* kSquareWithoutNormals = R"(xof 0303txt 0032
Mesh Square {
 4;
 -1;-1;0;, -1;1;0;, 1;1;0;, 1;-1;0;;
 1;
 4;0,1,2,3;;
 MeshTextureCoords { 4; 0;1;, 0;0;, 1;0;, 1;1;; }
 MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "crate.tga"; } } }
}
)";

TEST_F(StandardEffectsTest, MeshesWithoutNormalsGetThemComputedAndLit)
{
    // The square goes into the fixture's folder and is loaded by full path, while walker.x comes
    // through the models alias.
    WriteFile("square.x", kSquareWithoutNormals);
    const struct
    {
        std::string file;
        const char* effect;
        bool texCoords; // in the file; only the textured effect asks for them
    } cases[] = {{"models>walker.x", "xfl-shader>std_untextured.fx", false},
                 {(folder / "square.x").string(), "xfl-shader>std_default.fx", true}};
    for (const auto& c : cases)
    {
        options = Qen::CModelLoadOptions();
        const CResourcePtr<CModel> model = controller.GetModelFactory()->GetModel(&options, c.file, false);
        ASSERT_TRUE(model && model->GetFrameRoot() != nullptr) << c.file;
        int containers = 0;
        // Every container of the model is checked, however deep in the frame tree it sits.
        Qen::ForEachMeshContainer(model->GetFrameRoot(), [&](Qen::CMeshContainer& container) {
            ++containers;
            EXPECT_STREQ(c.effect, container.pEffects[0].pEffectFilename);
            VertexElement declaration[Qen::kVertexDeclarationRoom];
            // The mesh's declaration after loading must hold a normal element, though the files
            // give none.
            Qen::ReadMeshDeclaration(*container.mesh, declaration);
            EXPECT_GE(Qen::FindVertexElement(declaration, DeclUsage::Normal, 0), 0) << c.file;
            // A texture-coordinate element exists only where the file has coordinates, matching
            // the effect that reads them.
            EXPECT_EQ(c.texCoords, Qen::FindVertexElement(declaration, DeclUsage::TexCoord, 0) >= 0)
                << c.file;
        });
        // Zero containers would let the checks above pass without running.
        EXPECT_GT(containers, 0) << c.file;
    }
    // No step of either load raised a box.
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // Lit head-on through the computed normals: a light square of the texture at its full colour.
    options = Qen::CModelLoadOptions();
    const CResourcePtr<CModel> square =
        controller.GetModelFactory()->GetModel(&options, (folder / "square.x").string(), false);
    LookAt({0.0f, 0.0f, -4.0f}, {0.0f, 0.0f, 0.0f});
    // Camera and light both look along +z, so the square, facing -z, gets the full Lambert term:
    // 0.3 + 0.7 × 1 = 1.0, and a texel shows at its stored colour.
    SetLight(0.0f, 0.0f, 1.0f);
    const Colour lit = At(Draw(*square), Project(-0.25f, 0.25f, 0.0f));
    EXPECT_NEAR(224, lit.r, 8);
    EXPECT_NEAR(196, lit.g, 8);
    EXPECT_NEAR(120, lit.b, 8);
}

TEST_F(StandardEffectsTest, ArmBendsAtTheElbowAndTheUpperArmStays)
{
    const CResourcePtr<CModel> arm = Model("arm.x");
    ASSERT_TRUE(arm);
    ASSERT_TRUE(arm->FindAnimation(".default"));
    // The default animation is one unit long, so times 0 and 1 are its first and last poses.
    EXPECT_FLOAT_EQ(1.0f, arm->GetAnimationLength(".default"));
    // The camera faces +z from in front of the arm, centred on (2, 1, 0), so world x and y map
    // straight onto the picture.
    LookAt({2.0f, 1.0f, -9.0f}, {2.0f, 1.0f, 0.0f});
    SetLight(0.3f, -0.4f, 1.0f);

    arm->ApplyAnimation(".default", 0.0f);
    const std::vector<std::uint32_t> rest = Draw(*arm, "arm_rest.png");
    arm->ApplyAnimation(".default", 1.0f);
    const std::vector<std::uint32_t> bent = Draw(*arm, "arm_bent.png");
    // The two poses must give different pictures before any part is located.
    EXPECT_NE(rest, bent);

    // Colour tests loose enough to hold under lighting: the hand is yellow, the arm segments blue.
    const auto yellow = [](const Colour& c) { return c.r > 120 && c.g > 100 && c.b < c.r / 3; };
    const auto blue = [](const Colour& c) { return c.b > 120 && c.r < c.b / 2; };
    // The hand segment's middle: 3.8 along the arm at rest; bent by 90° about z at the elbow (2, 0, 0),
    // it stands 1.8 above the elbow.
    EXPECT_TRUE(FoundNear(rest, Project(3.8f, 0.0f, -0.25f), 3, yellow)) << "the hand at rest";
    // At rest, nothing yellow stands above the elbow.
    EXPECT_FALSE(FoundNear(rest, Project(2.0f, 1.8f, -0.25f), 3, yellow));
    EXPECT_TRUE(FoundNear(bent, Project(2.0f, 1.8f, -0.25f), 3, yellow)) << "the hand after the bend";
    EXPECT_FALSE(FoundNear(bent, Project(3.8f, 0.0f, -0.25f), 3, yellow));
    // The forearm's middle moved up too; the upper arm did not move.
    EXPECT_TRUE(FoundNear(bent, Project(2.0f, 1.0f, -0.25f), 1, blue));
    for (const float x : {0.2f, 0.8f, 1.4f})
    {
        EXPECT_TRUE(blue(At(rest, Project(x, 0.0f, -0.25f)))) << x;
        // Equal brightness before and after shows the upper arm neither moved nor changed its
        // shading.
        EXPECT_EQ(Brightness(At(rest, Project(x, 0.0f, -0.25f))),
                  Brightness(At(bent, Project(x, 0.0f, -0.25f))))
            << x;
        // 0.6 above the upper arm stays free of blue after the bend.
        EXPECT_FALSE(blue(At(bent, Project(x, 0.6f, -0.25f)))) << "nothing above the upper arm " << x;
    }
}

TEST_F(StandardEffectsTest, ADeviceLossAndResetLeaveThePictureAsItWas)
{
    const CResourcePtr<CModel> crate = Model("crate.x");
    const CResourcePtr<CModel> arm = Model("arm.x");
    ASSERT_TRUE(crate && arm);
    LookAt({-3.0f, 3.2f, -4.5f}, {0.0f, 0.0f, 0.0f});
    SetLight(1.0f, -1.6f, -0.4f);
    // A half-way pose, so the arm is drawn away from its rest pose both before and after the
    // reset.
    arm->ApplyAnimation(".default", 0.5f);
    const std::vector<std::uint32_t> before = Draw(*crate);
    const std::vector<std::uint32_t> armBefore = Draw(*arm);
    LoseAndResetEverything();
    // The frames after the reset must match the earlier ones pixel for pixel.
    EXPECT_EQ(before, Draw(*crate));
    EXPECT_EQ(armBefore, Draw(*arm));
    // No box came from the loads, the loss, the reset or the redraws.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
} // namespace EngineTesting
