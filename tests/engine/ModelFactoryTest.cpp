/*
 * Tests the model factory and model finishing. Covered are key building from resolved paths and
 * options, sharing of loaded models by key, reloads that keep frames, clones that share meshes but
 * not materials, primitive models and their failure paths, render-priority parsing and sibling
 * sorting, and pruning of empty leaf frames. The fixture writes the effects that primitives use,
 * maps the "models" alias to the test data, and makes a render context. Drawn counts draws around
 * one Render, and Picture renders into the back buffer and returns its pixels so that two renders
 * can be compared.
 */
#include "tests/engine/MeshFixture.h"

#include "engine/Camera.h"
#include "engine/ModelFactory.h"
#include "engine/ModelFinishing.h"
#include "engine/VertexElements.h"
#include "platform/gfxkit/TextureFiles.h"
#include "platform/gfxkit/anim/AnimationSet.h"
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/gfxkit/mesh/SkinInfo.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <set>

namespace EngineTesting
{
namespace
{

using BaseLib::CResourcePtr;
using Platform::GfxKit::Mesh;
using Qen::CFrame;
using Qen::CMeshContainer;
using Qen::CModel;
using Qen::CModelFactory;
using Qen::CModelLoadOptions;
using Qen::Matrix;

// Returns direct children in sibling order, with a null name recorded as an empty string so the
// list can be compared.
std::vector<std::string> ChildNames(const CFrame* frame)
{
    std::vector<std::string> names;
    for (const CFrame* child = frame->FirstChild(); child != nullptr; child = child->Sibling())
    {
        names.push_back(child->Name != nullptr ? child->Name : "");
    }
    return names;
}

class ModelFactoryTest : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        // Primitive materials name std_untextured.fx (checked below), so these files must exist
        // before any model loads.
        WriteFile("std_untextured.fx", kFlatColourEffect);
        WriteFile("std_default.fx", kFlatColourEffect);
        // Must be registered before any "models>" name is resolved by the tests.
        controller.GetPathAliases().RegisterPathAlias("models", QUARROW_TEST_DATA_DIR);
        context = Qen::CRenderContext::Create();
        // Render reaches the engine through this context, so it is wired up before any Drawn or
        // Picture call.
        context->engine = &controller;
        factory = controller.GetModelFactory();
    }

    void TearDown() override
    {
        // Dropped before MeshFixture::TearDown so the context does not outlive the fixture's
        // objects.
        context = nullptr;
        MeshFixture::TearDown();
    }

    std::uint32_t Drawn(CModel& model, const Matrix& world = Matrix{})
    {
        // The tests count draws as the rise in statistics counter 1 across a single Render; an
        // unloaded model gives 0.
        const std::uint32_t before = controller.GetStatistics().counters[1];
        model.Render(context.Get(), world);
        return controller.GetStatistics().counters[1] - before;
    }

    // The model drawn alone (both containers counted) at the identity; the back buffer's pixels.
    std::vector<std::uint32_t> Picture(CModel& model)
    {
        controller.GetHeads()[0]->BeginFrame();
        EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000, 1.0f, 0));
        EXPECT_EQ(Ok, device->BeginScene());
        Matrix world;
        // The model is scaled by half so it fits the view at the identity.
        Platform::GfxKit::MatrixScaling(&world, 0.5f, 0.5f, 0.5f);
        // The walker model has two containers, so one render makes two draws.
        EXPECT_EQ(2u, Drawn(model, world));
        EXPECT_EQ(Ok, device->EndScene());
        Surface* backBuffer = nullptr;
        EXPECT_EQ(Ok, device->GetBackBuffer(0, 0, 0, &backBuffer));
        std::vector<std::uint32_t> pixels;
        EXPECT_EQ(Ok, device->ReadPixels(backBuffer, pixels));
        backBuffer->Release();
        // At least one pixel must differ from the clear colour, otherwise two empty pictures would
        // compare equal.
        EXPECT_NE(std::count(pixels.begin(), pixels.end(), 0xFF000000u),
                  static_cast<std::ptrdiff_t>(pixels.size()))
            << "something drawn";
        return pixels;
    }

    // The green diffuse channel is 0.4 + 0.1 × kind, so each kind draws in its own green, which
    // the side-by-side picture test checks.
    CResourcePtr<CModel> Primitive(std::int32_t kind, const std::string& name)
    {
        CModelFactory::TModelParameters parameters;
        parameters.kind = kind;
        parameters.boxWidth = parameters.boxHeight = parameters.boxDepth = 1.2f;
        parameters.radius1 = 0.3f;
        parameters.radius2 = 0.7f;
        parameters.slices = parameters.stacks = parameters.sides = parameters.rings = 12;
        parameters.material.MatD3D.Diffuse = {0.2f, 0.4f + 0.1f * static_cast<float>(kind), 0.9f, 1.0f};
        CResourcePtr<CModel> model;
        // The name is the resource key, so calling this again with the same name returns the same
        // model.
        return Qen::AssignTypedResource(model, factory->GetResource(name, parameters));
    }

    CModelFactory* factory = nullptr;
    BaseLib::CSmartPointer<Qen::CRenderContext> context;
};

TEST_F(ModelFactoryTest, KeysHoldThePathAndTheOptionsThatChangeTheModel)
{
    const std::string path = std::string(QUARROW_TEST_DATA_DIR) + "/walker.x";
    CModelLoadOptions shadow;
    shadow.buildShadowVolume = true;
    shadow.shadowVolumeLightDirection = {1, 2, 3};
    shadow.shadowVolumeLightPosition = {4, 5, 6};
    shadow.shadowVolumeExtrusion = 2.0f;
    CModelLoadOptions strip;
    strip.stripNormals = true;
    CModelLoadOptions final;
    final.finalMeshOptions = 0x661;
    // None of these fields change the key suffix (last case), so models differing only in them are
    // shared.
    CModelLoadOptions unkeyed;
    unkeyed.simplificationFactor = 0.5f;
    unkeyed.weldEpsilons.Position = 0.25f;
    unkeyed.lastValue = 9;
    const struct
    {
        const CModelLoadOptions& options;
        const char* suffix;
    } cases[] = {{CModelLoadOptions(), "_0x2d2_0x44fced8e_0x660"},
                 {shadow, "_0x22d2_0x61ced91_0x660"},
                 {strip, "_0x3d2_0x44fced8e_0x660"},
                 {final, "_0x2d2_0x44fced8e_0x661"},
                 {unkeyed, "_0x2d2_0x44fced8e_0x660"}};
    for (const auto& c : cases)
    {
        // The key is the path resolved to the file on disk plus the suffix, so "Walker.X" under
        // the alias becomes ".../walker.x".
        EXPECT_EQ(path + c.suffix, factory->BuildModelKey("models>Walker.X", c.options)) << c.suffix;
    }

    CModelLoadOptions first;
    CModelLoadOptions second;
    second.simplificationFactor = 0.5f;
    // Both options records give the same key, so the second call returns the already loaded model.
    const CResourcePtr<CModel> a = factory->GetModel(&first, "models>walker.x", false);
    const CResourcePtr<CModel> b = factory->GetModel(&second, "models>walker.x", false);
    ASSERT_TRUE(a && a->GetState() == BaseLib::ResourceLoaded);
    EXPECT_EQ(a.Get(), b.Get());
    // GetModel writes the requested name into the options record it was given.
    EXPECT_EQ("models>walker.x", first.name) << "the caller's record is named";

    // The file by its absolute path, its name inside the alias's folder in capitals.
    const std::string byPathName = std::string(QUARROW_TEST_DATA_DIR) + "/WALKER.X";
    const CResourcePtr<CModel> byPath = factory->GetModel(nullptr, byPathName, false);
    EXPECT_EQ(a.Get(), byPath.Get());
    // With no options passed, the default record is used and takes the requested name.
    EXPECT_EQ(byPathName, CModelLoadOptions::GetDefault().name) << "the default record is used and renamed";
    // Cleared so later tests don't see a leftover name in the shared default record.
    CModelLoadOptions::GetDefault().name.clear();

    // The file's animation became a compressed animation named by the file.
    ASSERT_TRUE(a->FindAnimation(".default"));
    // The animation's id is the name that was requested, not the resolved path.
    EXPECT_EQ("models>walker.x", a->FindAnimation(".default")->GetId());
    EXPECT_FLOAT_EQ(1.0f, a->GetAnimationLength(".default"));
}

TEST_F(ModelFactoryTest, OneFileIsOneModelWhateverCaseItsMediaNameHasAndFoldersKeepTheirCase)
{
    // The fixture's folder behind "media" has capitals and a blank.
    const std::filesystem::path copy = folder / "models" / "walker.x";
    // A real copy under the fixture's folder, so that "media>" names resolve to an existing file.
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(std::string(QUARROW_TEST_DATA_DIR) + "/walker.x", copy);
    CModelLoadOptions options;
    EXPECT_EQ(copy.string() + "_0x2d2_0x44fced8e_0x660",
              factory->BuildModelKey("media>Models/Walker.X", options));
    const CResourcePtr<CModel> byAlias = factory->GetModel(&options, "media>Models/Walker.X", false);
    ASSERT_TRUE(byAlias && byAlias->GetState() == BaseLib::ResourceLoaded);
    // Different case in the alias part resolves to the same file, hence the same key and model.
    EXPECT_EQ(byAlias.Get(), factory->GetModel(&options, "media>models/WALKER.x", false).Get());
    // An absolute path in different case also reaches the one model.
    EXPECT_EQ(byAlias.Get(), factory->GetModel(&options, (folder / "MODELS/walker.X").string(), false).Get());

    // The same file name under a folder that differs from the fixture's in case only is another file.
    std::string lowered = folder.filename().string();
    // A lower-cased folder name gives a separate folder on a case-sensitive file system; the
    // assertion below requires the two names to differ.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::filesystem::path twinFolder = folder.parent_path() / lowered;
    ASSERT_NE(twinFolder, folder);
    std::filesystem::create_directories(twinFolder / "models");
    std::filesystem::copy_file(copy, twinFolder / "models" / "walker.x");
    {
        const CResourcePtr<CModel> twin =
            factory->GetModel(&options, (twinFolder / "models/walker.x").string(), false);
        ASSERT_TRUE(twin && twin->GetState() == BaseLib::ResourceLoaded);
        EXPECT_NE(byAlias.Get(), twin.Get());
        // The key keeps the folder's own case, which is what separates it from the fixture's
        // folder.
        EXPECT_EQ((twinFolder / "models/walker.x").string() + "_0x2d2_0x44fced8e_0x660", twin->GetId());
    }
    // The twin model is released by the end of the block above, before its folder is removed.
    std::filesystem::remove_all(twinFolder);
}

TEST_F(ModelFactoryTest, ReloadsRefillTheKeptFramesAndClonesShareTheMeshes)
{
    const CResourcePtr<CModel> model = factory->GetModel(nullptr, "models>walker.x", false);
    ASSERT_TRUE(model);
    CFrame* arm = static_cast<CFrame*>(Platform::GfxKit::FrameFind(model->GetFrameRoot(), "arm"));
    ASSERT_NE(nullptr, arm);
    const std::vector<std::uint32_t> before = Picture(*model);
    const std::uint32_t size = model->GetSize();

    // Unload drops the meshes but keeps frames and containers, so the arm pointer stays valid.
    model->Unload();
    EXPECT_EQ(nullptr, arm->FirstContainer()->mesh);
    EXPECT_EQ(0u, Drawn(*model));
    // The reload refills the same frames instead of building new ones.
    EXPECT_TRUE(model->EnsureLoaded());
    EXPECT_EQ(arm, Platform::GfxKit::FrameFind(model->GetFrameRoot(), "arm")) << "frames kept";
    EXPECT_NE(nullptr, arm->FirstContainer()->mesh);
    EXPECT_EQ(size, model->GetSize());
    EXPECT_EQ(before, Picture(*model)) << "the same picture after the reload";

    // The last argument asks for a clone: a new model with its own frames.
    const CResourcePtr<CModel> clone = factory->GetModel(nullptr, "models>walker.x", true);
    ASSERT_TRUE(clone && clone.Get() != model.Get());
    EXPECT_NE(model->GetFrameRoot(), clone->GetFrameRoot());
    std::vector<CMeshContainer*> mine;
    std::vector<CMeshContainer*> theirs;
    Qen::ForEachMeshContainer(model->GetFrameRoot(), [&mine](CMeshContainer& c) { mine.push_back(&c); });
    Qen::ForEachMeshContainer(clone->GetFrameRoot(), [&theirs](CMeshContainer& c) { theirs.push_back(&c); });
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t i = 0; i < mine.size(); ++i)
    {
        // Containers are compared pairwise in traversal order; both trees come from one file, so
        // the orders match.
        EXPECT_EQ(mine[i]->mesh, theirs[i]->mesh);
        EXPECT_NE(mine[i]->materials[0].Get(), theirs[i]->materials[0].Get()) << "materials of its own";
    }
    // A clone reloaded after an unload takes the source's meshes again.
    clone->Unload();
    EXPECT_TRUE(clone->EnsureLoaded());
    // mine and theirs still point to valid containers, because unloading keeps the containers.
    EXPECT_EQ(mine[0]->mesh, theirs[0]->mesh);
}

TEST_F(ModelFactoryTest, PrimitivesDrawWithTheStandardEffectAndUnknownKindsFail)
{
    std::vector<CResourcePtr<CModel>> models;
    for (std::int32_t kind :
         {Qen::ModelBox, Qen::ModelSphere, Qen::ModelCylinder, Qen::ModelTorus, Qen::ModelTeapot})
    {
        models.push_back(Primitive(kind, "kind" + std::to_string(kind)));
        const CResourcePtr<CModel>& model = models.back();
        ASSERT_TRUE(model && model->GetState() == BaseLib::ResourceLoaded) << kind;
        CFrame* root = model->GetFrameRoot();
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(nullptr, root->Name);
        EXPECT_EQ(nullptr, root->FirstChild());
        ASSERT_NE(nullptr, root->FirstContainer());
        EXPECT_EQ(nullptr, root->FirstContainer()->Next());
        EXPECT_EQ(root, root->FirstContainer()->owner);
        ASSERT_TRUE(root->FirstContainer()->materials[0]);
        EXPECT_STREQ("xfl-shader>std_untextured.fx", root->FirstContainer()->pEffects[0].pEffectFilename);
    }
    // The message reads boxes[0] only when the check fails, which means at least one box exists
    // then.
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // These are not primitive kinds: the resource exists but stays unloaded, with no frames and no
    // box shown.
    for (std::int32_t kind : {1, 7, -1})
    {
        const CResourcePtr<CModel> model = Primitive(kind, "bad" + std::to_string(kind));
        ASSERT_TRUE(model);
        EXPECT_EQ(BaseLib::ResourceUnloaded, model->GetState()) << kind;
        EXPECT_EQ(nullptr, model->GetFrameRoot());
    }

    const CResourcePtr<CModel> missing = factory->GetModel(nullptr, "models>nothing.x", false);
    ASSERT_TRUE(missing);
    EXPECT_EQ(BaseLib::ResourceUnloaded, missing->GetState());
    // Both boxes come from the missing file alone, which confirms the bad kinds raised none.
    ASSERT_EQ(2u, boxes.size()) << "each box once";
    EXPECT_EQ("failed to load mesh from x-file|models>nothing.x", boxes[0]);
    EXPECT_EQ("could not load model file.|filename = models>nothing.x", boxes[1]);
    // GetModel with null options renamed the shared default record, so it is reset here.
    CModelLoadOptions::GetDefault().name.clear();
}

class ModelKindsPictureTest : public ModelFactoryTest
{
protected:
    ModelKindsPictureTest()
    {
        // 320 × 80 gives five 64-pixel columns, one per model, matching the camera's aspect of 4.
        headWidth = 320;
        headHeight = 80;
    }
};

TEST_F(ModelKindsPictureTest, EveryKindSideBySide)
{
    std::vector<CResourcePtr<CModel>> models;
    for (std::int32_t kind :
         {Qen::ModelBox, Qen::ModelSphere, Qen::ModelCylinder, Qen::ModelTorus, Qen::ModelTeapot})
    {
        models.push_back(Primitive(kind, "kind" + std::to_string(kind)));
        ASSERT_TRUE(models.back() && models.back()->GetFrameRoot() != nullptr);
    }
    Qen::CCamera camera;
    camera.position = {0.0f, 1.2f, -4.0f};
    // Normalises (0, -1.2, 4), the direction from the camera at (0, 1.2, -4) toward the origin.
    const float length = std::sqrt(1.2f * 1.2f + 16.0f);
    camera.forward = {0.0f, -1.2f / length, 4.0f / length};
    camera.aspectRatio = 4.0f;
    camera.fieldOfView = 0.6f;
    camera.Update();
    context->view = camera.view;
    context->projection = camera.projection;
    context->viewProjection = camera.viewProjection;

    controller.GetHeads()[0]->BeginFrame();
    ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000, 1.0f, 0));
    ASSERT_EQ(Ok, device->BeginScene());
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        Matrix world;
        // Centres at x = -3.2, -1.6, 0, 1.6, 3.2, spaced 1.6 apart.
        Platform::GfxKit::MatrixTranslation(&world, -3.2f + 1.6f * static_cast<float>(i), 0, 0);
        // The teapot (index 4) is halved to fit its column.
        const float scale = i == 4 ? 0.5f : 1.0f;
        Matrix scaled;
        Platform::GfxKit::MatrixScaling(&scaled, scale, scale, scale);
        // Scale first, then translate, so the translation itself is not scaled.
        Platform::GfxKit::MatrixMultiply(&world, &scaled, &world);
        // Each primitive has one container, so one draw.
        EXPECT_EQ(1u, Drawn(*models[i], world)) << i;
    }
    ASSERT_EQ(Ok, device->EndScene());
    Surface* backBuffer = nullptr;
    ASSERT_EQ(Ok, device->GetBackBuffer(0, 0, 0, &backBuffer));
    std::vector<std::uint32_t> pixels;
    ASSERT_EQ(Ok, device->ReadPixels(backBuffer, pixels));
    // Saved for inspection; the checks below read the pixels already copied.
    EXPECT_EQ(Ok, Platform::GfxKit::SaveSurfaceToFile(OutputPath("model_kinds.png").c_str(),
                                                      Platform::GfxKit::ImageFileFormat::Png, backBuffer,
                                                      nullptr, nullptr));
    backBuffer->Release();
    // Each fifth of the picture shows its model in its own green.
    for (int i = 0; i < 5; ++i)
    {
        std::set<std::uint32_t> greens;
        for (int y = 0; y < headHeight; ++y)
        {
            for (int x = i * 64; x < i * 64 + 64; ++x)
            {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y * headWidth + x)];
                if (p != 0xFF000000u)
                {
                    // Keeps the green channel, bits 8..15, of every pixel that is not the clear
                    // colour.
                    greens.insert((p >> 8) & 0xFF);
                }
            }
        }
        // The expected green uses kind = i + 2, e.g. i = 0 → 0.6 × 255 = 153, i = 4 → 255; the ±1
        // allows for rounding.
        const auto expected = static_cast<std::uint32_t>(std::lround((0.4 + 0.1 * (i + 2)) * 255.0));
        EXPECT_TRUE(greens.count(expected - 1) + greens.count(expected) + greens.count(expected + 1) > 0)
            << "model " << i;
    }
}

TEST_F(ModelFactoryTest, FinishingSortsByPriorityAndPrunesEmptyLeaves)
{
    const struct
    {
        const char* name;
        std::int32_t priority;
    } priorities[] = {{nullptr, 50},
                      {"glass_renderpriority70", 70},
                      {"renderpriority", 50},
                      {"xrenderpriorityx", 50},
                      {"renderpriority-5", -5},
                      {"renderpriority99999999999", INT_MAX},
                      {"b", 50}};
    for (const auto& p : priorities)
    {
        EXPECT_EQ(p.priority, Qen::GetRenderPriority(p.name)) << (p.name ? p.name : "null");
    }

    CModelLoadOptions options;
    const CResourcePtr<CModel> model = factory->GetModel(&options, "models>priorities.x", false);
    ASSERT_TRUE(model && model->GetState() == BaseLib::ResourceLoaded);
    // The expected sibling order after finishing, with the empty "locator" frame first.
    EXPECT_EQ((std::vector<std::string>{"locator", "b", "c_renderpriority", "a_renderpriority10",
                                        "d_renderpriority99999999999"}),
              ChildNames(model->GetFrameRoot()));

    CModelLoadOptions every;
    // This flag changes the key, so a second, separate model is loaded and its empty "locator"
    // leaf is pruned.
    every.pruneEmptyLeafFrames = true;
    const CResourcePtr<CModel> pruned = factory->GetModel(&every, "models>priorities.x", false);
    ASSERT_TRUE(pruned && pruned.Get() != model.Get());
    EXPECT_EQ((std::vector<std::string>{"b", "c_renderpriority", "a_renderpriority10",
                                        "d_renderpriority99999999999"}),
              ChildNames(pruned->GetFrameRoot()));
}

TEST_F(ModelFactoryTest, FinishingKeepsBonesAnimatedFramesAndLargeIndices)
{
    // Frames only: sorted and pruned, nothing to optimise; the root stays even when empty.
    CFrame* bare = AddFrame("bare");
    AddFrame("z_renderpriority90", bare);
    // x has only the empty leaf y; once y is pruned x becomes an empty leaf too, so the parent is
    // pruned after its children.
    AddFrame("y", AddFrame("x", bare));
    CModelLoadOptions every;
    every.pruneEmptyLeafFrames = true;
    Qen::FinishModel(&controller, roots.back(), every, nullptr);
    EXPECT_EQ(bare, roots.back());
    EXPECT_TRUE(ChildNames(bare).empty()) << "an emptied parent goes after its children";

    // An empty bone and an animated locator stay with flag A; an unused empty leaf goes.
    CFrame* root = AddFrame("root");
    CFrame* hand = AddFrame("hand", root);
    AddFrame("locator", root);
    AddFrame("spare", root);
    std::vector<float> positions;
    std::vector<std::uint32_t> indices;
    // 70002 vertices exceed the 16-bit index range, so this mesh needs 32-bit indices.
    for (std::uint32_t i = 0; i < 70002; ++i)
    {
        // Positions cycle through x in 0..2 and y in 0..6.
        positions.insert(positions.end(), {static_cast<float>(i % 3), static_cast<float>(i / 3 % 7), 0.0f});
        indices.push_back(i);
    }
    Mesh* large = MakeMesh(positions, indices);
    CMeshContainer* skinned = AddContainer(root, large, 1);
    large->Release();
    VertexElement declaration[Qen::kVertexDeclarationRoom];
    skinned->mesh->GetDeclaration(declaration);
    // One bone named "hand", so the hand frame counts as a bone when finishing.
    ASSERT_EQ(Ok, Platform::GfxKit::CreateSkinInfo(70002, declaration, 1, &skinned->pSkinInfo));
    skinned->pSkinInfo->SetBoneName(0, "hand");
    Platform::GfxKit::KeyframedAnimationSet* set = nullptr;
    ASSERT_EQ(Ok, Platform::GfxKit::CreateKeyframedAnimationSet("move", 30.0, 0, 1, 0, nullptr, &set));
    Platform::GfxKit::KeyVector3 key;
    // Keys for "locator" in the set passed to FinishModel keep that frame as animated; "spare" has
    // neither and is pruned.
    set->RegisterAnimationSRTKeys("locator", 0, 0, 1, nullptr, nullptr, &key, nullptr);

    Mesh* small = nullptr;
    // Position and normal, three floats each at offsets 0 and 12, so stripNormals has a normal to
    // remove.
    const VertexElement positionsOnly[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                           {0, 12, DeclType::Float3, 0, DeclUsage::Normal, 0},
                                           DeclarationEnd};
    // One face, three vertices.
    ASSERT_EQ(Ok, Platform::GfxKit::CreateMesh(1, 3, Platform::GfxKit::MeshOption::Managed, positionsOnly,
                                               device, &small));
    small->SetIndices({0, 1, 2});
    CMeshContainer* narrow = AddContainer(hand, small, 1);
    small->Release();

    every.stripNormals = true;
    Qen::FinishModel(&controller, roots.back(), every, set);
    set->Release();
    EXPECT_EQ((std::vector<std::string>{"locator", "hand"}), ChildNames(root)) << "empty frames first";
    EXPECT_EQ(0x661u, skinned->mesh->GetOptions()) << "70,002 vertices keep 32-bit indices";
    EXPECT_EQ(0x660u, narrow->mesh->GetOptions()) << "a 16-bit mesh is never widened";
    EXPECT_EQ(nullptr, narrow->pAdjacency);
    narrow->mesh->GetDeclaration(declaration);
    EXPECT_LT(Qen::FindVertexElement(declaration, DeclUsage::Normal, 0), 0) << "normals stripped";

    // Flag B alone keeps every named leaf.
    CFrame* other = AddFrame("other");
    AddFrame("locator", other);
    // With default options the unnamed empty leaf is pruned while the named "locator" stays.
    AddFrame(nullptr, other);
    Qen::FinishModel(&controller, roots.back(), CModelLoadOptions(), nullptr);
    EXPECT_EQ((std::vector<std::string>{"locator"}), ChildNames(other));
}

} // namespace
} // namespace EngineTesting
