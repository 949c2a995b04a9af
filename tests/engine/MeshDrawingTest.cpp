/*
 * Exercises the engine's mesh drawing on a live device. Each test builds frames, mesh containers
 * and materials compiled from inline effect text, then draws them with DrawMeshContainer or
 * RenderFrameHierarchy. Results are checked through device counters, controller statistics, the
 * shared bone palette, captured debug traces and read-back pixels. A render context is created per
 * test in SetUp, points at the fixture's controller, and supplies the matrices, technique name and
 * frustum that drawing reads. Counters are cumulative across a test, so every check compares a
 * value taken before the draw with one taken after it.
 */
#include "tests/engine/MeshFixture.h"

#include "engine/Camera.h"
#include "engine/DeviceStateMgr.h"
#include "engine/EffectShader.h"
#include "engine/MeshDrawing.h"
#include "engine/ModelLoadOptions.h"
#include "engine/VertexElements.h"
#include "engine/XFileLoader.h"
#include "platform/gfxkit/TextureFiles.h"
#include "platform/gfxkit/effect/Effect.h"
#include "platform/gfxkit/mesh/SkinInfo.h"
#include "platform/os/DebugOutput.h"

#include <cmath>
#include <cstring>
#include <set>

namespace EngineTesting
{
namespace
{

using BaseLib::CSmartPointer;
using Platform::GfxKit::BoneCombination;
using Platform::GfxKit::Mesh;
using Platform::GfxKit::SkinInfo;
using Qen::CFrame;
using Qen::CMeshContainer;
using Qen::CRenderContext;
using Qen::Matrix;

// A flat colour with the engine's matrices; "shadow_staticmesh" draws blue.
constexpr const char* kSolidEffect = R"(
float4x4 mWorldViewProj : WORLDVIEWPROJECTION;
float4 c_vMaterialDiffuse = {1, 0, 0, 1};
vertexprogram vsPlain
{
    in vec3 aPosition : POSITION;
    void main() { gl_Position = vec4(aPosition, 1.0) * mWorldViewProj; }
}
fragmentprogram fsMaterial { void main() { FragmentColor = c_vMaterialDiffuse; } }
fragmentprogram fsBlue { void main() { FragmentColor = vec4(0.0, 0.0, 1.0, 1.0); } }
technique _staticmesh
{
    pass p0 { VertexProgram = vsPlain; FragmentProgram = fsMaterial; ZEnable = false; CullMode = None; }
}
technique shadow_staticmesh
{
    pass p0 { VertexProgram = vsPlain; FragmentProgram = fsBlue; ZEnable = false; CullMode = None; }
}
)";

// Skinned drawing with two passes that only set the stencil reference, and optionally a restore pass.
std::string SkinnedEffect(bool restore)
{
    // The closing brace is appended after the optional pass, so the technique holds two passes, or
    // three with the restore pass.
    return std::string(R"(
float4x4 mPalette[26] : BONEMATRIXPALETTE;
float4x4 mViewProj : VIEWPROJECTION;
int c_iNumBonesPerVertex = 1;
vertexprogram vsSkin
{
    in vec3 aPosition : POSITION;
    void main() { gl_Position = vec4(aPosition, 1.0) * mPalette[0] * mViewProj; }
}
fragmentprogram fsWhite { void main() { FragmentColor = vec4(1.0); } }
technique _skinnedmesh
{
    pass p0 { VertexProgram = vsSkin; FragmentProgram = fsWhite; StencilRef = 1; }
    pass p1 { VertexProgram = vsSkin; FragmentProgram = fsWhite; StencilRef = 2; }
)") + (restore ? "    pass restore { StencilRef = 3; }\n" : "") +
           "}\n";
}

class MeshDrawingTest : public MeshFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp has to run first so that the controller and device exist before the
        // context is pointed at them.
        MeshFixture::SetUp();
        context = CRenderContext::Create();
        context->engine = &controller;
    }

    void TearDown() override
    {
        // The context is dropped before the base TearDown shuts the engine down, so it never
        // outlives the controller it points at.
        context = nullptr;
        MeshFixture::TearDown();
    }

    // Cumulative statistics; the tests read slot 0 as faces, slot 1 as containers and slot 2 as
    // runs, and only ever compare differences.
    std::uint32_t Counter(int which) { return controller.GetStatistics().counters[which]; }
    // Grows with every draw the device has made so far, so callers subtract a reading taken
    // earlier.
    std::uint64_t Draws() { return device->Counters().drawCalls; }

    void BeginDrawing(std::uint32_t background)
    {
        // Head 0 has to begin its frame before the device is cleared and the scene begins.
        controller.GetHeads()[0]->BeginFrame();
        ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, background, 1.0f, 0));
        ASSERT_EQ(Ok, device->BeginScene());
    }

    std::uint32_t Pixel(const std::vector<std::uint32_t>& pixels, int x, int y) const
    {
        // Rows are headWidth pixels long: on the 64-wide target, (48, 18) is element 18 × 64 + 48
        // = 1200.
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(headWidth) +
                      static_cast<std::size_t>(x)];
    }

    // A square of half size 0.5 around the origin in the xy plane.
    Mesh* Square()
    {
        // Two triangles share the diagonal 0–2; without attributes, both fall in slot 0.
        return MakeMesh({-0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0}, {0, 1, 2, 0, 2, 3});
    }

    // The square in a container of one slot on a new root, its material the solid effect; the context's
    // view-projection the identity.
    CMeshContainer* SolidSquare()
    {
        CFrame* root = AddFrame("root");
        Mesh* square = Square();
        CMeshContainer* container = AddContainer(root, square, 1);
        square->Release();
        container->materials[0] = Material("solid.fx", kSolidEffect);
        // The square's corners then land on screen unchanged, so it covers the middle half of the
        // target.
        std::memcpy(context->viewProjection.m, Matrix{}.m, sizeof(Matrix));
        return container;
    }

    // Three triangles; triangle t moved by bones 2t and 2t + 1 half and half (bone 5 left out with
    // withoutBone5, its share going to bone 4). Each bone's offset moves by its number along x.
    Mesh* SkinnedTriangles(bool withoutBone5, SkinInfo** skin)
    {
        // Three vertices per triangle: triangle 0 spans x 0–1, triangle 1 spans x 2–3 and triangle
        // 2 spans x 4–5.
        Mesh* mesh =
            MakeMesh({0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0, 3, 0, 0, 4, 0, 0, 4, 1, 0, 5, 0, 0},
                     {0, 1, 2, 3, 4, 5, 6, 7, 8});
        VertexElement declaration[Qen::kVertexDeclarationRoom];
        mesh->GetDeclaration(declaration);
        // Nine vertices and six bones.
        EXPECT_EQ(Ok, Platform::GfxKit::CreateSkinInfo(9, declaration, 6, skin));
        for (std::uint32_t bone = 0; bone < 6; ++bone)
        {
            // Bones 0 and 1 move triangle 0, bones 2 and 3 triangle 1, and bones 4 and 5 triangle
            // 2.
            const std::uint32_t t = bone / 2;
            const std::uint32_t vertices[3] = {3 * t, 3 * t + 1, 3 * t + 2};
            const bool alone = withoutBone5 && t == 2;
            // For triangle 2 with withoutBone5, bone 4 gets weight 1 and bone 5 gets 0, so bone 5
            // influences no vertex.
            const float weight = alone ? (bone == 4 ? 1.0f : 0.0f) : 0.5f;
            const float weights[3] = {weight, weight, weight};
            (*skin)->SetBoneInfluence(bone, weight > 0 ? 3 : 0, vertices, weights);
            const std::string name = "bone" + std::to_string(bone);
            (*skin)->SetBoneName(bone, name.c_str());
            Matrix offset;
            // Because bone b's offset is x = b, a palette entry whose bone frame only moves along
            // y or z shows its bone id in the x translation.
            Platform::GfxKit::MatrixTranslation(&offset, static_cast<float>(bone), 0, 0);
            (*skin)->SetBoneOffsetMatrix(bone, &offset);
        }
        return mesh;
    }

    // A container of the skinned triangles split with that palette size, its one slot filled, its bones
    // bound to frames bone0 … bone5 under the root.
    CMeshContainer* AddSkinned(CFrame* root, std::uint32_t paletteSize, bool withoutBone5,
                               const BaseLib::CResourcePtr<Qen::CMaterial>& material)
    {
        SkinInfo* skin = nullptr;
        Mesh* mesh = SkinnedTriangles(withoutBone5, &skin);
        Mesh* blended = nullptr;
        // The container starts without a mesh; the blended one is set on it after conversion.
        CMeshContainer* container = AddContainer(root, nullptr, 1, "skinned");
        // Splits the faces into bone combinations of at most paletteSize bones each; with 2, each
        // triangle's pair of bones becomes its own combination.
        EXPECT_EQ(Ok, skin->ConvertToIndexedBlendedMesh(
                          mesh, Platform::GfxKit::MeshOption::Managed, paletteSize, nullptr, nullptr, nullptr,
                          nullptr, &container->maxVertexInfluences, &container->numBoneCombinations,
                          &container->boneCombinations, &blended));
        mesh->Release();
        Qen::SetMeshContainerMesh(*container, blended);
        blended->Release();
        container->pSkinInfo = skin;
        container->paletteSize = paletteSize;
        container->materials[0] = material;
        // Bones are matched by name, so frames bone0 … bone5 must already exist under root when
        // this runs.
        Qen::BindBoneMatrices(*container, root, "skinned.x");
        return container;
    }

    CSmartPointer<CRenderContext> context;
};

TEST_F(MeshDrawingTest, SkinnedContainersRunEveryPassPerCombinationAndHideTheRestorePass)
{
    CFrame* root = AddFrame("root");
    for (int bone = 0; bone < 6; ++bone)
    {
        AddFrame(("bone" + std::to_string(bone)).c_str(), root);
    }
    // Each pass of the loop adds a fresh container on the same root and bones.
    for (const bool restore : {false, true})
    {
        const auto material = Material(restore ? "restore.fx" : "skinned.fx", SkinnedEffect(restore));
        CMeshContainer* container = AddSkinned(root, 2, false, material);
        // Six bones, two per triangle and a palette of 2 give three combinations.
        ASSERT_EQ(3u, container->numBoneCombinations);
        const std::uint32_t faces = Counter(0);
        const std::uint32_t containers = Counter(1);
        const std::uint32_t runs = Counter(2);
        BeginDrawing(0xFF000000);
        const std::uint64_t draws = Draws();
        const std::uint64_t states = device->Counters().renderStates;
        Qen::DrawMeshContainer(*container, Matrix{}, context.Get());
        EndDrawing();
        // Three combinations times two drawing passes make six draws; the restore pass issues no
        // draw.
        EXPECT_EQ(6u, Draws() - draws) << restore;
        EXPECT_EQ(3u, Counter(0) - faces);
        EXPECT_EQ(1u, Counter(1) - containers);
        EXPECT_EQ(3u, Counter(2) - runs);
        // Stencil references 1, 2 (and 3 from the restore pass) per subset reach the device.
        EXPECT_EQ(restore ? 9u : 6u, device->Counters().renderStates - states) << restore;
        std::uint32_t reference = 0;
        device->GetRenderState(RenderState::StencilRef, &reference);
        // The last pass applied wins: p1 sets 2, while restore sets 3 after it.
        EXPECT_EQ(restore ? 3u : 2u, reference);
    }

    // A container skinned in software switches software vertex processing on for its draw only.
    const auto material = Material("skinned.fx", SkinnedEffect(false));
    CMeshContainer* software = AddSkinned(root, 2, false, material);
    software->softwareSkinning = true;
    Qen::CDeviceStateMgr& states = *controller.GetStateManager();
    // The cache is set to unknown so that the draw has to write the real device state rather than
    // trust the cache.
    states.CachedSoftwareProcessing() = Qen::CDeviceStateMgr::SoftwareProcessingUnknown;
    Qen::DrawMeshContainer(*software, Matrix{}, context.Get());
    // After the draw, software processing is back off in both the cache and the device.
    EXPECT_EQ(Qen::CDeviceStateMgr::SoftwareProcessingOff, states.CachedSoftwareProcessing());
    EXPECT_FALSE(device->GetSoftwareVertexProcessing());
}

TEST_F(MeshDrawingTest, PaletteEntriesWithoutABoneKeepTheirLastValue)
{
    CFrame* root = AddFrame("root");
    std::vector<CFrame*> bones;
    for (int bone = 0; bone < 6; ++bone)
    {
        bones.push_back(AddFrame(("bone" + std::to_string(bone)).c_str(), root));
    }
    const auto material = Material("skinned.fx", SkinnedEffect(false));
    CMeshContainer* full = AddSkinned(root, 6, false, material);
    CMeshContainer* partial = AddSkinned(root, 6, true, material);
    // A palette of 6 holds all six bones, so each container has a single combination.
    ASSERT_EQ(1u, full->numBoneCombinations);
    ASSERT_EQ(1u, partial->numBoneCombinations);
    const BoneCombination& combination = partial->BoneCombinations()[0];
    // In the partial container, palette slot 5 names no bone, because bone 5 influences nothing.
    ASSERT_EQ(Platform::GfxKit::NoBone, combination.BoneId[5]);

    for (std::uint32_t i = 0; i < 6; ++i)
    {
        // Bone frame i moves 10 × i along y.
        Platform::GfxKit::MatrixTranslation(&bones[i]->combinedMatrix, 0, static_cast<float>(10 * i), 0);
    }
    Qen::DrawMeshContainer(*full, Matrix{}, context.Get());
    const Matrix before = Qen::GetBonePalette()[5];
    const std::uint32_t fullBone5 = full->BoneCombinations()[0].BoneId[5];
    // The entry is the offset times the combined matrix: for bone 5, x = 5 from the offset and y =
    // 50 from the frame.
    EXPECT_EQ(static_cast<float>(fullBone5), before.m[3][0]);
    EXPECT_EQ(static_cast<float>(10 * fullBone5), before.m[3][1]);

    for (CFrame* bone : bones)
    {
        // Every bone frame moves to z = 7, so any entry recomputed on the next draw differs from
        // the earlier one.
        bone->combinedMatrix.m[3][2] = 7.0f;
    }
    Qen::DrawMeshContainer(*partial, Matrix{}, context.Get());
    // Slot 5, which names no bone, is left as the full container wrote it.
    EXPECT_EQ(0, std::memcmp(&before, &Qen::GetBonePalette()[5], sizeof(Matrix)));
    // Entry 0 follows the moved frames: offset × combined matrix of its bone.
    const std::uint32_t bone0 = combination.BoneId[0];
    EXPECT_EQ(static_cast<float>(bone0), Qen::GetBonePalette()[0].m[3][0]);
    EXPECT_EQ(7.0f, Qen::GetBonePalette()[0].m[3][2]);
    Matrix fromEffect;
    // The effect's uploaded palette entry 5 also keeps that earlier matrix.
    material->GetEffectShader()->GetEffect()->GetMatrix("mPalette[5]", &fromEffect);
    EXPECT_EQ(0, std::memcmp(&before, &fromEffect, sizeof(Matrix)));
}

// Each of the square's two triangles has a slot of its own: the second is drawn where the first is.
TEST_F(MeshDrawingTest, StaticMeshesDrawEverySlotAtTheirFramesMatrixTimesTheWorld)
{
    CFrame* root = AddFrame("root");
    CFrame* frame = AddFrame("moved", root);
    Platform::GfxKit::MatrixTranslation(&frame->TransformationMatrix, 2, 0, 0);
    Mesh* square = MakeMesh({-0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0},
                            {0, 1, 2, 0, 2, 3}, {0, 1});
    CMeshContainer* container = AddContainer(frame, square, 2);
    square->Release();
    container->materials[0] = Material("solid.fx", kSolidEffect);
    // Both slots share one material handle.
    container->materials[1] = container->materials[0];
    Qen::BindBoneMatrices(*container, root, "solid.x");
    Matrix world;
    Platform::GfxKit::MatrixTranslation(&world, 0, 1, 0);
    // Combined matrices are worked out from each frame's transformation before drawing.
    Qen::UpdateFrameMatrices(root, Matrix{});
    Matrix ortho;
    // An 8 × 8 view maps x from −4 to 4 onto 64 columns and y from 4 down to −4 onto 48 rows,
    // giving column (x + 4) × 8 and row (4 − y) × 6.
    Platform::GfxKit::MatrixOrthoLH(&ortho, 8, 8, -1, 1);
    std::memcpy(context->viewProjection.m, ortho.m, sizeof ortho.m);

    BeginDrawing(0xFF000000);
    Qen::DrawMeshContainer(*container, world, context.Get());
    const std::vector<std::uint32_t> pixels = EndDrawing("mesh_frame_world.png");
    // (2, 1) lies at column 48 and row 18 of the 64 × 48 target.
    EXPECT_TRUE(GfxTesting::NearColor(0xFFFF0000, Pixel(pixels, 48, 18), 2))
        << std::hex << Pixel(pixels, 48, 18);
    // Inside the first triangle (1.75, 1.25) and the second (2.25, 0.75).
    EXPECT_TRUE(GfxTesting::NearColor(0xFFFF0000, Pixel(pixels, 46, 16), 2))
        << std::hex << Pixel(pixels, 46, 16);
    EXPECT_TRUE(GfxTesting::NearColor(0xFFFF0000, Pixel(pixels, 50, 19), 2))
        << std::hex << Pixel(pixels, 50, 19);
    // The square spans y 0.5–1.5 and x 1.5–2.5. Row 24 is y = 0 and column 32 is x = 0, so these
    // pixels lie outside it.
    EXPECT_EQ(0xFF000000u, Pixel(pixels, 48, 24));
    EXPECT_EQ(0xFF000000u, Pixel(pixels, 32, 18));
    EXPECT_EQ(0xFF000000u, Pixel(pixels, 32, 24));
}

TEST_F(MeshDrawingTest, TheContextsNameChoosesTheTechniqueAndAMissingOneIsTracedOnce)
{
    CMeshContainer* container = SolidSquare();
    Platform::GfxKit::Effect* effect = container->materials[0]->GetEffectShader()->GetEffect();
    const auto currentTechnique = [effect]() {
        Platform::GfxKit::TechniqueDesc desc;
        effect->GetTechniqueDesc(effect->GetCurrentTechnique(), &desc);
        return std::string(desc.Name);
    };

    Platform::DebugOutputCapture trace;
    // The name picks the technique "other_staticmesh", which the effect lacks, so drawing falls
    // back to the effect's current technique.
    context->name = "other";
    BeginDrawing(0xFF000000);
    const std::uint64_t draws = Draws();
    Qen::DrawMeshContainer(*container, Matrix{}, context.Get());
    Qen::DrawMeshContainer(*container, Matrix{}, context.Get());
    std::vector<std::uint32_t> pixels = EndDrawing();
    // Both draws still happen, yet the trace holds a single line.
    EXPECT_EQ(2u, Draws() - draws);
    EXPECT_EQ("_staticmesh", currentTechnique());
    EXPECT_TRUE(GfxTesting::NearColor(0xFFFF0000, Pixel(pixels, 32, 24), 2));
    EXPECT_EQ("effect has no technique other_staticmesh, drawn with its current technique\n", trace.Text());

    // With "shadow" the effect does have a matching technique, and it draws blue.
    context->name = "shadow";
    BeginDrawing(0xFF000000);
    Qen::DrawMeshContainer(*container, Matrix{}, context.Get());
    pixels = EndDrawing();
    EXPECT_EQ("shadow_staticmesh", currentTechnique());
    EXPECT_TRUE(GfxTesting::NearColor(0xFF0000FF, Pixel(pixels, 32, 24), 2));

    // No name: the effect's own static technique again.
    context->name.clear();
    Qen::DrawMeshContainer(*container, Matrix{}, context.Get());
    EXPECT_EQ("_staticmesh", currentTechnique());
}

TEST_F(MeshDrawingTest, ADrawThroughTheStateCacheAfterAMeshDrawBindsItsOwnBuffersAgain)
{
    CMeshContainer* container = SolidSquare();
    // Screen-space strip covering x 0–8 over the full 48 rows, in green.
    CachedQuad strip(device, *controller.GetStateManager(), 0, 0, 8, 48, 0xFF00FF00);

    // The strip's buffers and format go into the cache, then the square binds its own past it.
    BeginDrawing(0xFF000000);
    strip.Draw();
    Qen::DrawMeshContainer(*container, Matrix{}, context.Get());
    std::vector<std::uint32_t> pixels = EndDrawing();
    ASSERT_EQ(0xFF00FF00u, Pixel(pixels, 4, 24));
    ASSERT_TRUE(GfxTesting::NearColor(0xFFFF0000, Pixel(pixels, 32, 24), 2));

    BeginDrawing(0xFF000000);
    // The strip draws where it should only if the mesh draw left the cache not claiming the
    // strip's buffers. Otherwise Draw skips rebinding, and the square's buffers would be drawn at
    // the centre.
    strip.Draw();
    pixels = EndDrawing("cached_draw_after_mesh.png");
    EXPECT_EQ(0xFF00FF00u, Pixel(pixels, 4, 24)) << "the strip's own buffers";
    EXPECT_EQ(0xFF000000u, Pixel(pixels, 32, 24)) << "not the square's";
}

TEST_F(MeshDrawingTest, EmptySlotsAndCombinationsPastTheMaterialsAreSkippedWithOneTrace)
{
    CFrame* root = AddFrame("root");
    // Two triangles, in slots 0 and 1, and only slot 1 gets a material.
    Mesh* mesh = MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 1, 3, 2}, {0, 1});
    CMeshContainer* container = AddContainer(root, mesh, 2, "lid");
    mesh->Release();
    container->materials[1] = Material("solid.fx", kSolidEffect);

    Platform::DebugOutputCapture trace;
    const std::uint64_t draws = Draws();
    const std::uint32_t runs = Counter(2);
    Qen::DrawMeshContainer(*container, Matrix{}, context.Get());
    Qen::DrawMeshContainer(*container, Matrix{}, context.Get());
    // One draw per call, for slot 1 only; the warning about slot 0 is traced once across both
    // calls.
    EXPECT_EQ(2u, Draws() - draws);
    EXPECT_EQ(2u, Counter(2) - runs);
    EXPECT_EQ("mesh lid: material slot 0 has no effect, its faces are not drawn\n", trace.Text());

    // A skinned container whose combination names slot 1 of a container with one slot.
    for (int bone = 0; bone < 6; ++bone)
    {
        AddFrame(("bone" + std::to_string(bone)).c_str(), root);
    }
    CMeshContainer* skinned = AddSkinned(root, 2, false, Material("skinned.fx", SkinnedEffect(false)));
    // Combination 1 now points at a slot past the container's single material.
    skinned->BoneCombinations()[1].AttribId = 1;
    trace.Clear();
    const std::uint64_t skinnedDraws = Draws();
    Qen::DrawMeshContainer(*skinned, Matrix{}, context.Get());
    // Of the three combinations one is skipped, and the remaining two times two passes make four
    // draws.
    EXPECT_EQ(4u, Draws() - skinnedDraws);
    EXPECT_EQ("mesh skinned: material slot 1 has no effect, its faces are not drawn\n", trace.Text());
}

TEST_F(MeshDrawingTest, CullingAndVisibilityFramesSkipWholeSubtrees)
{
    CFrame* root = AddFrame("root");
    CFrame* door = AddFrame("door", root);
    CFrame* visibility = AddFrame("door_visibility", door);
    CFrame* knob = AddFrame("knob", door);
    door->visibilityFrame = visibility;
    Mesh* square = Square();
    const auto material = Material("solid.fx", kSolidEffect);
    // One container each on root, door and knob, plus a disabled one on knob, so at most three are
    // counted.
    for (CFrame* frame : {root, door, knob})
    {
        AddContainer(frame, square, 1)->materials[0] = material;
    }
    CMeshContainer* disabled = AddContainer(knob, square, 1);
    disabled->materials[0] = material;
    disabled->enabled = false;
    square->Release();
    Qen::UpdateFrameMatrices(root, Matrix{});

    const auto drawn = [this, root](bool cull, const Matrix& world) {
        const std::uint32_t before = Counter(1);
        Qen::RenderFrameHierarchy(context.Get(), world, cull, root);
        return Counter(1) - before;
    };
    const Matrix identity;
    // Fresh frames have empty spheres: drawn without culling, skipped with it.
    EXPECT_EQ(3u, drawn(false, identity));
    // With culling on, the empty spheres of fresh frames are all skipped.
    EXPECT_EQ(0u, drawn(true, identity));
    for (CFrame* frame : {root, door, knob})
    {
        frame->sphereCentre = {0, 0, 0};
        frame->sphereRadius = 1;
    }
    EXPECT_EQ(3u, drawn(true, identity));

    // The sphere is tested at centre × combined × world against each plane, its radius unscaled.
    Platform::GfxKit::MatrixTranslation(&door->combinedMatrix, 2, 0, 0);
    // A right plane at 5: under the identity world, the door's sphere reaches x = 3 and stays
    // inside.
    context->frustum.planes[Qen::CFrustum::Right] = {BaseLib::CVector3(1, 0, 0), 5};
    Matrix far;
    Platform::GfxKit::MatrixTranslation(&far, 10, 0, 0);
    Matrix scaled;
    Platform::GfxKit::MatrixScaling(&scaled, 3.5f, 1, 1);
    EXPECT_EQ(3u, drawn(true, identity));
    // Moved by 10, the root's sphere already lies outside, and with it the whole tree.
    EXPECT_EQ(0u, drawn(true, far));
    // Scaled by 3.5, the root stays at the origin and is drawn, while the door moves to x = 7. The
    // knob is skipped with the door's subtree even though it sits at the origin.
    EXPECT_EQ(1u, drawn(true, scaled)) << "the door at x = 7 with radius 1, not 3.5, lies outside";
    // Restores the default frustum for the checks below.
    context->frustum = Qen::CFrustum();

    Platform::GfxKit::MatrixScaling(&visibility->TransformationMatrix, 0.5f, 1, 1);
    EXPECT_EQ(3u, drawn(false, identity));
    // At a visibility scale of 0.49 the door's subtree is hidden, leaving only the root.
    Platform::GfxKit::MatrixScaling(&visibility->TransformationMatrix, 0.49f, 1, 1);
    EXPECT_EQ(1u, drawn(false, identity));
    Platform::GfxKit::MatrixScaling(&visibility->TransformationMatrix, 1, 1, 1);
    knob->visible = false;
    // Only the knob's subtree drops out, so root and door are still drawn.
    EXPECT_EQ(2u, drawn(false, identity));
}

// A lit, textured effect like the material converter names for textured materials.
constexpr const char* kLitTexturedEffect = R"(
float4x4 mWorldViewProj : WORLDVIEWPROJECTION;
float4x4 mWorld : WORLD;
float3 c_vLightDir = {0, -1, 0};
float4 c_vMaterialDiffuse = {1, 1, 1, 1};
texture2D c_tDiffuseMap;
sampler2D sDiffuse = sampler_state { Texture = <c_tDiffuseMap>; MinFilter = Point; MagFilter = Point; };
vertexprogram vsLit
{
    in vec3 aPosition : POSITION;
    in vec3 aNormal : NORMAL;
    in vec2 aUv : TEXCOORD0;
    out vec2 vUv;
    out float vLight;
    void main()
    {
        gl_Position = vec4(aPosition, 1.0) * mWorldViewProj;
        vUv = aUv;
        vLight = 0.3 + 0.7 * max(dot(normalize((vec4(aNormal, 0.0) * mWorld).xyz), -c_vLightDir), 0.0);
    }
}
fragmentprogram fsLit
{
    in vec2 vUv;
    in float vLight;
    void main() { FragmentColor = vec4(texture(sDiffuse, vUv).rgb * c_vMaterialDiffuse.rgb * vLight, 1.0); }
}
technique _staticmesh
{
    pass p0 { VertexProgram = vsLit; FragmentProgram = fsLit; ZEnable = true; ZWriteEnable = true; CullMode = None; }
}
)";

class XFilePictureTest : public MeshDrawingTest
{
protected:
    XFilePictureTest()
    {
        // Set in the constructor so that it is already in place when SetUp creates the heads.
        headWidth = 128;
        headHeight = 128;
    }
};

TEST_F(XFilePictureTest, ATexturedCubeFromAnXFile)
{
    WriteFile("std_default.fx", kLitTexturedEffect);
    std::vector<std::uint32_t> checker(64);
    for (std::uint32_t i = 0; i < 64; ++i)
    {
        // 2 × 2 texel cells, alternating by the parity of x / 2 + y / 2: texel 10 (x 2, y 1) gives
        // 1 + 0, which is odd, and takes the second colour.
        checker[i] = ((i % 8) / 2 + (i / 8) / 2) % 2 == 0 ? 0xFFE0C040 : 0xFF802010;
    }
    WriteFile("oak.tga", GfxTesting::ImageBytes::Tga(8, 8, checker));

    Qen::CFrameHierarchyAllocator allocator(&controller, nullptr);
    Qen::CModelLoadOptions options;
    ASSERT_TRUE(controller.GetXFileLoader()->LoadMeshHierarchy(
        allocator, std::string(QUARROW_TEST_DATA_DIR) + "/cube.x", options));
    auto* root = controller.GetXFileLoader()->GetFrameRoot();
    // Registered so that MeshFixture's TearDown destroys this hierarchy too.
    roots.push_back(root);
    Qen::LinkFrames(root);
    Qen::UpdateFrameMatrices(root, Matrix{});
    Qen::ForEachMeshContainer(root, [this, root](CMeshContainer& c) {
        for (std::uint32_t i = 0; i < c.NumMaterials; ++i)
        {
            // Each slot's effect instance from the file is turned into a material.
            controller.GetMaterialFactory()->GetMaterialForEffectInstance(c.pEffects[i], c.materials[i]);
        }
        Qen::BindBoneMatrices(c, root, "cube.x");
    });
    ASSERT_TRUE(root->FirstContainer()->materials[0]);
    EXPECT_TRUE(boxes.empty()) << boxes[0];

    Qen::CCamera camera;
    camera.position = {3.0f, 3.5f, -4.5f};
    // Forward is the unit vector from the camera towards the origin.
    const float length = std::sqrt(3.0f * 3.0f + 3.5f * 3.5f + 4.5f * 4.5f);
    camera.forward = {-3.0f / length, -3.5f / length, 4.5f / length};
    camera.aspectRatio = 1.0f;
    camera.fieldOfView = 0.7f;
    camera.Update();
    context->view = camera.view;
    context->inverseView = camera.cameraToWorld;
    context->projection = camera.projection;
    context->viewProjection = camera.viewProjection;
    context->lightDirection = {-0.3f, -0.8f, 0.52f};

    BeginDrawing(0xFF203050);
    Qen::RenderFrameHierarchy(context.Get(), Matrix{}, false, root);
    const std::vector<std::uint32_t> pixels = EndDrawing("xfile_cube.png");
    // The corners keep the clear colour, while the centre is covered by the cube.
    EXPECT_EQ(0xFF203050u, Pixel(pixels, 2, 2));
    EXPECT_EQ(0xFF203050u, Pixel(pixels, 125, 125));
    EXPECT_NE(0xFF203050u, Pixel(pixels, 64, 64));
    // Both checker colours show, each lit to more than one brightness.
    std::set<std::uint32_t> light;
    std::set<std::uint32_t> dark;
    for (std::uint32_t p : pixels)
    {
        const std::uint32_t r = (p >> 16) & 0xFF;
        const std::uint32_t g = (p >> 8) & 0xFF;
        // 0xFFE0C040 has red 224 and green 192, so g × 2 > r; 0xFF802010 has red 128 and green 32,
        // so it does not. Lighting scales both channels alike, which keeps each texel on its side,
        // and r / 16 buckets the brightness.
        if (p != 0xFF203050u && r > 0)
        {
            (g * 2 > r ? light : dark).insert(r / 16);
        }
    }
    // At least two brightness buckets per colour show that the faces are lit differently.
    EXPECT_GE(light.size(), 2u);
    EXPECT_GE(dark.size(), 2u);
}

} // namespace
} // namespace EngineTesting
