/*
 * Tests the committed shader effect files on the fixture's simulated device. A table check
 * compiles each file through the material factory and compares its register use, its technique
 * names and the programs each pass sets against a row per file, and requires that no material
 * carries a light-table row. Other tests show that the shared pool's light table reaches materials
 * made both before and after the pool, that a spoilt effect gives one message box while its model
 * draws nothing, and that the particle effect draws a soft dot in the ambient pass and nothing in
 * the light pass. A subclass reruns the table check on an adapter with 128 vertex constants.
 */
#include "tests/media/SceneEffectsFixture.h"

#include "engine/Camera.h"
#include "engine/Model.h"
#include "engine/ModelFactory.h"
#include "engine/ModelLoadOptions.h"
#include "engine/TextureFactory.h"
#include "framework/ParticleSourceNode.h"
#include "platform/gfx/Texture.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/MessageBox.h"

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

// The committed effect files: they compile on the device without a message, carry the techniques the
// renderer and the nodes select, keep the light table in the shared pool, and draw the particles.
namespace MediaTesting
{
namespace
{

using BaseLib::CResourcePtr;
using Platform::GfxKit::Effect;

class EffectFilesTest : public SceneEffectsFixture
{
protected:
    // 160 × 120 is the head size the particle test uses both for the camera's aspect ratio and for
    // turning projected points into pixel indices.
    EffectFilesTest()
    {
        headWidth = 160;
        headHeight = 120;
    }

    std::string Macro(const char* name) const
    {
        const Qen::CMaterialFactory& factory = *controller.GetMaterialFactory();
        for (std::size_t i = 0; i + 1 < factory.GetShaderMacroCount(); ++i)
        {
            if (std::string(factory.GetShaderMacros()[i].Name) == name)
            {
                return factory.GetShaderMacros()[i].Definition;
            }
        }
        return "";
    }

    // Every effect file compiles through the material factory without a box, within the vertex
    // constants, with exactly the techniques of its row; a state-only technique's passes set no program.
    void CheckEveryEffectFile(const std::string& constants)
    {
        // The definition the factory compiles with must equal the device's constant count before
        // any file is measured against that count.
        ASSERT_EQ(constants, Macro("MAXVERTEXSHADERCONST"));
        const std::vector<std::string> mesh = {"_staticmesh",
                                               "_skinnedmesh",
                                               "ambientpass_staticmesh",
                                               "ambientpass_skinnedmesh",
                                               "lightpass_staticmesh",
                                               "lightpass_skinnedmesh",
                                               "lightpass_shadows0_staticmesh",
                                               "lightpass_shadows0_skinnedmesh",
                                               "lightpass_shadows1_staticmesh",
                                               "lightpass_shadows1_skinnedmesh",
                                               "shadowmap_staticmesh",
                                               "shadowmap_skinnedmesh"};
        // The rows are matched to the files by index, so the order here has to follow the order of
        // the files list below.
        const struct
        {
            std::vector<std::string> techniques;
            bool drawsItself; // its passes set both programs, else none
        } expected[] = {{{}, false},
                        {{"ambientpass_particlemesh", "lightpass_particlemesh"}, true},
                        {{"ambientpass", "lightpass", "shadowmap"}, false},
                        {mesh, true},
                        {mesh, true}};
        // EffectFiles() must return exactly this list in this order; an added, removed or renamed
        // file fails here, before any row is paired with the wrong file.
        const std::vector<std::string> files = {"_shared.fx", "particles.fx", "scene.fx", "std_default.fx",
                                                "std_untextured.fx"};
        ASSERT_EQ(files, EffectFiles()) << "a new effect file gets its row here";
        for (std::size_t f = 0; f < files.size(); ++f)
        {
            const CResourcePtr<Qen::CMaterial> material = Material(files[f]);
            Effect* effect = EffectOf(material);
            ASSERT_NE(nullptr, effect) << files[f];
            EXPECT_EQ("", Boxes()) << files[f];
            // The string count is parsed for the comparison; with "128", a file using 129
            // registers fails.
            EXPECT_LE(effect->Constants().registers, std::stoul(constants)) << files[f];

            std::vector<std::string> techniques;
            Platform::GfxKit::EffectDesc desc;
            ASSERT_EQ(Ok, effect->GetDesc(&desc));
            for (std::uint32_t t = 0; t < desc.Techniques; ++t)
            {
                Platform::GfxKit::TechniqueDesc technique;
                ASSERT_EQ(Ok, effect->GetTechniqueDesc(effect->GetTechnique(t), &technique));
                techniques.push_back(technique.Name);
                // The passes are read from the parsed source rather than the compiled description.
                // Each technique has exactly one pass, except lightpass_particlemesh, which has
                // none. That empty technique is why the particle light pass further down adds no
                // draw call.
                const auto& passes = effect->Source().techniques[t].passes;
                EXPECT_EQ(technique.Name == std::string("lightpass_particlemesh") ? 0u : 1u, passes.size())
                    << files[f] << " " << technique.Name;
                for (const auto& pass : passes)
                {
                    // drawsItself means both program indices are set (0 or above). The state-only
                    // rows (_shared.fx and scene.fx) must leave both negative, so the renderer's
                    // own programs stay in use.
                    EXPECT_EQ(expected[f].drawsItself, pass.vertexProgram >= 0)
                        << files[f] << " " << technique.Name;
                    EXPECT_EQ(expected[f].drawsItself, pass.fragmentProgram >= 0)
                        << files[f] << " " << technique.Name;
                }
            }
            EXPECT_EQ(expected[f].techniques, techniques) << files[f];

            // The light table is the pool's: no material of any file carries a row of it.
            for (std::size_t i = 0; i < material->GetParameterCount(); ++i)
            {
                const std::string row = material->GetParameterRow(i).name;
                // rfind with position 0 tests for a prefix, so every element and member row of
                // c_axLights is caught along with the other three pool names.
                EXPECT_TRUE(row.rfind("c_axLights", 0) != 0 && row != "c_iLightIndex" &&
                            row != "c_iNumLights" && row != "c_tShadowMap")
                    << files[f] << " has the row " << row;
            }
        }
        // What the particle node's material is made with.
        const CResourcePtr<Qen::CMaterial> particles = Material("particles.fx");
        // The particle material takes only its texture, which the particle test sets as
        // g_tTexture.
        ASSERT_EQ(1u, particles->GetParameterCount());
        EXPECT_EQ("g_tTexture", particles->GetParameterRow(0).name);
    }
};

TEST_F(EffectFilesTest, EveryFileCompilesCleanlyWithItsTechniquesOnTheDevicesConstants)
{
    CheckEveryEffectFile("256");
}

class FewConstantsEffectFilesTest : public EffectFilesTest
{
protected:
    // The 128-constant adapter is added to the fixture's simulated list, so the test below expects
    // the factory's macro to read "128" and every file to fit within that.
    FewConstantsEffectFilesTest()
    {
        EngineTesting::SimulatedAdapter adapter;
        adapter.maxVertexShaderConst = 128;
        simulated.push_back(adapter);
    }
};

TEST_F(FewConstantsEffectFilesTest, EveryFileStillFitsWithHalfTheConstants)
{
    CheckEveryEffectFile("128");
}

TEST_F(EffectFilesTest, TheSharedPoolHoldsTheLightTableThatEveryMaterialSeesAfterItsApply)
{
    // A mesh material made before the pool (models may load first) and one made after it.
    const CResourcePtr<Qen::CMaterial> before = Material("std_default.fx", true);
    // The pool is created between the two materials, so the test covers both creation orders.
    controller.GetMaterialFactory()->CreateSharedEffectPool("shader>_shared.fx");
    const CResourcePtr<Qen::CMaterial> after = Material("std_untextured.fx", true);
    EXPECT_EQ("", Boxes());
    Qen::CEffectShader* shared = controller.GetMaterialFactory()->GetSharedEffect();
    ASSERT_NE(nullptr, shared);
    Effect& pool = *shared->GetEffect();

    Platform::GfxKit::ParameterDesc desc;
    ASSERT_EQ(Ok, pool.GetParameterDesc("c_axLights", &desc));
    // c_axLights holds three lights, the batch size named in the message.
    EXPECT_EQ(3u, desc.Elements) << "the renderer's batch size";
    // Masking with Shared checks only that flag, whatever other flags the parameter has.
    EXPECT_EQ(Platform::GfxKit::ParameterFlag::Shared, desc.Flags & Platform::GfxKit::ParameterFlag::Shared);
    const struct
    {
        const char* name;
        std::uint32_t bytes;
    } members[] = {{"c_axLights[2].vDirectionWS", 16},
                   {"c_axLights[2].vLightColor", 16},
                   {"c_axLights[2].mShadowTransform", 64},
                   {"c_iLightIndex", 4},
                   {"c_iNumLights", 4}};
    for (const auto& m : members)
    {
        ASSERT_EQ(Ok, pool.GetParameterDesc(m.name, &desc)) << m.name;
        EXPECT_EQ(m.bytes, desc.Bytes) << m.name;
    }
    ASSERT_EQ(Ok, pool.GetParameterDesc("c_tShadowMap", &desc));
    EXPECT_EQ(Platform::GfxKit::ParameterFlag::Shared, desc.Flags & Platform::GfxKit::ParameterFlag::Shared);
    EXPECT_EQ(Platform::GfxKit::ParameterType::Texture, desc.Type);
    Platform::GfxKit::EffectDesc poolDesc;
    ASSERT_EQ(Ok, pool.GetDesc(&poolDesc));
    // The four parameters are c_axLights, c_iLightIndex, c_iNumLights and c_tShadowMap, so
    // anything else placed in _shared.fx fails here.
    EXPECT_EQ(4u, poolDesc.Parameters) << "the light table and nothing else";

    // The values are written only into the pool. Each material must then read them back through
    // its own effect, and must still do so on its second Apply.
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(Ok, pool.SetInt("c_iNumLights", 2));
    ASSERT_EQ(Ok, pool.SetVector("c_axLights[1].vLightColor", red));
    for (const CResourcePtr<Qen::CMaterial>* material : {&before, &after})
    {
        (*material)->Apply();
        (*material)->Apply(); // the recorded block replayed
        Effect* effect = EffectOf(*material);
        ASSERT_NE(nullptr, effect);
        std::int32_t lights = 0;
        EXPECT_EQ(Ok, effect->GetInt("c_iNumLights", &lights));
        EXPECT_EQ(2, lights);
        float colour[4] = {};
        EXPECT_EQ(Ok, effect->GetVector("c_axLights[1].vLightColor", colour));
        EXPECT_EQ(1.0f, colour[0]);
    }
}

TEST_F(EffectFilesTest, AHandDamagedEffectGivesOneBoxNamingFileAndLineAndTheModelDrawsWithoutIt)
{
    // The shader folder copied, with one line of the untextured effect spoilt as a player's edit would.
    const std::filesystem::path shaders = folder / "shader";
    std::filesystem::create_directories(shaders);
    // Every file of the committed shader folder is copied, so only the one edited line differs
    // from the real media.
    for (const auto& entry : std::filesystem::directory_iterator(QUARROW_MEDIA_DIR "/shader"))
    {
        std::filesystem::copy_file(entry.path(), shaders / entry.path().filename());
    }
    std::ifstream in(shaders / "std_untextured.fx");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    in.close();
    ASSERT_GT(lines.size(), 10u);
    // Index 8 is the ninth line, which is why the box must name "std_untextured.fx(9)". The file
    // must have more than ten lines for the edit to land inside it.
    lines[8] = "float4 c_vBroken = { 1, 2 };";
    std::ofstream out(shaders / "std_untextured.fx");
    for (const std::string& line : lines)
    {
        out << line << "\n";
    }
    out.close();
    // Registering the alias makes the model's effect lookups read the copied folder instead of the
    // committed one.
    controller.GetPathAliases().RegisterPathAlias("xfl-shader", shaders.string());
    const float lo[3] = {-1, -1, -1};
    const float hi[3] = {1, 1, 1};
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    WriteFile("box.x", BoxModel(lo, hi, grey));

    Qen::CModelLoadOptions options;
    const CResourcePtr<Qen::CModel> model =
        controller.GetModelFactory()->GetModel(&options, (folder / "box.x").string(), false);
    ASSERT_TRUE(model && model->GetFrameRoot() != nullptr);
    // Exactly one box is expected for the spoilt file; a second box or none fails, and the message
    // lists every box shown.
    ASSERT_EQ(1u, boxes.size()) << Boxes();
    EXPECT_EQ(0u, boxes[0].rfind("failed to load effect file|", 0)) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find("std_untextured.fx(9): error")) << boxes[0];

    BaseLib::CSmartPointer<Qen::CRenderContext> context(Qen::CRenderContext::Create());
    context->engine = &controller;
    context->name = "ambientpass";
    controller.GetHeads()[0]->BeginFrame();
    // The target is cleared to 0xFF102030, so any pixel of another value would mean the material
    // without an effect drew something.
    ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF102030, 1.0f, 0));
    ASSERT_EQ(Ok, device->BeginScene());
    model->Render(context.Get(), Qen::Matrix{});
    const std::vector<std::uint32_t> pixels = EndDrawing();
    EXPECT_EQ(std::vector<std::uint32_t>(pixels.size(), 0xFF102030u), pixels)
        << "nothing drawn without the effect";
    // Rendering must not retry the failed compile, which would have shown another box.
    EXPECT_EQ(1u, boxes.size()) << "the material is not compiled again";
    // The platform keeps the last box's caption for the whole process; later checks in this process
    // read it as "no box was shown".
    Platform::MessageBoxA(nullptr, "", "", Platform::MessageBoxOk);
}

// A particle source whose particles the test places.
class PlacedParticles : public GameLib::CParticleSourceNode
{
public:
    using CParticleSourceNode::CParticleSourceNode;
    // Sets the live count and rebuilds each particle from a default so only its position is set.
    // It needs no more positions than SetMaxParticles allowed; here that is two of two.
    void Place(const std::vector<BaseLib::CVector3>& positions)
    {
        m_liveCount = static_cast<int>(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            m_particles[i] = GameLib::CParticle{};
            m_particles[i].position = positions[i];
        }
    }
};

TEST_F(EffectFilesTest, TheSoftDotGlowsInTheAmbientPassAndTheLightPassDrawsNothing)
{
    // The texture: 64 × 64, white, its alpha falling from the centre to nothing at the rim.
    CResourcePtr<Qen::CTexture> dot;
    // floating.tga is loaded into the managed pool so its first level can be locked and read
    // directly below.
    controller.GetTextureFactory()->LoadTexture("texture>floating.tga", dot, Pool::Managed);
    ASSERT_TRUE(dot && dot->GetTexture() != nullptr);
    auto* texture = static_cast<Texture*>(dot->GetTexture());
    SurfaceDesc level;
    ASSERT_EQ(Ok, texture->GetLevelDesc(0, &level));
    ASSERT_EQ(64u, level.Width);
    ASSERT_EQ(64u, level.Height);
    ASSERT_EQ(Format::A8R8G8B8, level.Format);
    LockedRect locked;
    ASSERT_EQ(Ok, texture->LockRect(0, &locked, nullptr, LockFlag::ReadOnly));
    const auto texel = [&](int x, int y) {
        // Pitch is in bytes, so dividing by 4 gives the row length in 32-bit texels; the top byte
        // is alpha.
        return static_cast<const std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x];
    };
    EXPECT_GE(texel(32, 32) >> 24, 250u) << "opaque at the centre";
    for (const auto& corner :
         {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 63}, std::pair{63, 63}, std::pair{0, 32}})
    {
        EXPECT_EQ(0u, texel(corner.first, corner.second) >> 24) << "clear at the rim";
    }
    // Starting above 255 lets the first sample pass whatever its alpha. Each later step to the
    // right must then be strictly less transparent-to-opaque than the one before it.
    std::uint32_t previous = 256;
    for (int x = 32; x < 64; x += 4)
    {
        EXPECT_LT(texel(x, 32) >> 24, previous) << "falling at " << x;
        // Mirror and transpose checks, for example x = 36 against column 27 and against row 36 of
        // the centre column, show the falloff is round and not square.
        EXPECT_EQ(texel(x, 32) >> 24, texel(63 - x, 32) >> 24) << "round at " << x;
        EXPECT_EQ(texel(x, 32) >> 24, texel(32, x) >> 24) << "round at " << x;
        // The colour bits must stay white, so the particle's brightness comes from alpha alone.
        EXPECT_EQ(0xFFFFFFu, texel(x, 32) & 0xFFFFFFu);
        previous = texel(x, 32) >> 24;
    }
    texture->UnlockRect(0);

    // The material as the floating particles make it; two particles side by side, facing a camera.
    CResourcePtr<Qen::CMaterial> material = Material("particles.fx", true);
    material->SetParameter("g_tTexture", dot);
    PlacedParticles particles(&controller);
    particles.SetMaxParticles(2);
    particles.SetMaterial(material.Get());
    particles.SetBaseSize(1.0f);
    particles.Place({{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
    Qen::CCamera camera;
    camera.position = {0.0f, 0.0f, -4.0f};
    camera.aspectRatio = static_cast<float>(headWidth) / static_cast<float>(headHeight);
    camera.fieldOfView = 1.2f;
    camera.Update();
    BaseLib::CSmartPointer<Qen::CRenderContext> context(Qen::CRenderContext::Create());
    context->engine = &controller;
    context->view = camera.view;
    context->inverseView = camera.cameraToWorld;
    context->projection = camera.projection;
    context->viewProjection = camera.viewProjection;
    // Projects a world point through viewProjection, divides by w and maps clip space to pixels
    // with y flipped; clip x/w of 0.5 gives (0.25 + 0.5) × 160 = pixel 120. The mask keeps the low
    // byte of the 32-bit pixel.
    const auto pixelOf = [&](const std::vector<std::uint32_t>& pixels, float x, float y) {
        BaseLib::CVector4 clip;
        BaseLib::TransformVector4(clip, BaseLib::CVector4(x, y, 0.0f, 1.0f), camera.viewProjection);
        const auto px = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(headWidth));
        const auto py = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(headHeight));
        return pixels[static_cast<std::size_t>(py * headWidth + px)] & 0xFFu;
    };
    // Each pass gets its own frame and a black clear, so the light pass's pixels show only what
    // that pass itself drew.
    const auto draw = [&](const char* pass, const char* picture) {
        context->name = pass;
        controller.GetHeads()[0]->BeginFrame();
        EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000, 1.0f, 0));
        EXPECT_EQ(Ok, device->BeginScene());
        particles.Render(context);
        return EndDrawing(picture);
    };

    Platform::DebugOutputCapture traces;
    // The draw-call count is taken once before both passes. The ambient pass must add exactly one
    // call, and the light pass must add none on top of it.
    const std::uint64_t calls = device->Counters().drawCalls;
    const std::vector<std::uint32_t> ambient = draw("ambientpass", "particles_ambient.png");
    EXPECT_EQ(calls + 1, device->Counters().drawCalls) << "one draw for both particles";
    for (const float x : {-1.0f, 1.0f})
    {
        const std::uint32_t centre = pixelOf(ambient, x, 0.0f);
        const std::uint32_t halfway = pixelOf(ambient, x + 0.5f, 0.0f);
        EXPECT_GE(centre, 240u) << x;
        EXPECT_GT(halfway, 40u) << x;
        // At half the radius the value must lie clearly below the centre (60 less) but stay above
        // 40, which is the soft falloff the texture checks promised.
        EXPECT_LT(halfway, centre - 60) << "soft towards the rim " << x;
        EXPECT_LT(pixelOf(ambient, x + 0.95f, 0.0f), 8u) << "no square edge " << x;
        EXPECT_LT(pixelOf(ambient, x + 0.9f, 0.9f), 4u) << "nothing in the corner " << x;
    }
    EXPECT_EQ(0u, pixelOf(ambient, 0.0f, 1.5f)) << "the background";

    const std::vector<std::uint32_t> light = draw("lightpass", nullptr);
    EXPECT_EQ(calls + 1, device->Counters().drawCalls) << "the light pass runs no pass";
    EXPECT_EQ(std::vector<std::uint32_t>(light.size(), 0xFF000000u), light);
    // The capture must not contain "particlemesh", so neither pass may trace anything about the
    // particle techniques.
    EXPECT_EQ(std::string::npos, traces.Text().find("particlemesh")) << traces.Text();
}

} // namespace
} // namespace MediaTesting
