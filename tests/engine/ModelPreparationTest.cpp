/*
 * Drives the engine's model preparation over hand-built frame hierarchies and checks what it
 * leaves behind: vertex layouts with appended normal, tangent and binormal streams, error boxes
 * for meshes that cannot get them, visibility frames, bounding spheres, simplified meshes with
 * matching adjacency, and bone palettes for skinned meshes. Meshes come from Square or the
 * fixture's MakeMesh and are attached with AddContainer or WithEffect. PrepareModel then runs on
 * the root frame, and Layout and Floats read the result back. ParseStreamSemantic, CIndexPairList,
 * SimplificationTarget and GetEffectPaletteSize are also checked directly, with effects written as
 * text to files and named with the "xfl-shader>" prefix.
 */
#include "tests/engine/MeshFixture.h"

#include "engine/EffectShader.h"
#include "engine/IndexPairList.h"
#include "engine/ModelLoadOptions.h"
#include "engine/ModelPreparation.h"
#include "engine/VertexElements.h"
#include "foundation/Helpers.h"
#include "platform/gfxkit/mesh/SkinInfo.h"
#include "platform/os/DebugOutput.h"

#include <cmath>
#include <cstring>

namespace EngineTesting
{
namespace
{

using Platform::GfxKit::Mesh;
using Platform::GfxKit::SkinInfo;
using Qen::CFrame;
using Qen::CMeshContainer;

// Asks through Qen_REQUIRE_INPUTSTREAMS for texture coordinates, a tangent and a normal. A mesh
// using it must therefore gain a tangent stream, which can only be computed when texture
// coordinates exist.
constexpr const char* kStreamsEffect = R"(
struct Streams { float2 uv : TEXCOORD0; float3 t : TANGENT; float3 n : NORMAL; };
Streams Qen_REQUIRE_INPUTSTREAMS;
technique _staticmesh { pass p0 { ZEnable = false; } }
)";

// Binds the stream struct to a variable named input, unlike kStreamsEffect. Its BLENDWEIGHT member
// is one of the semantics ParseStreamSemantic refuses in the cases table below.
constexpr const char* kNormalEffect = R"(
struct Streams { float3 n : NORMAL; float4 extra : BLENDWEIGHT; };
Streams input : Qen_REQUIRE_INPUTSTREAMS;
technique _staticmesh { pass p0 { ZEnable = false; } }
)";

// Declares a 26-entry BONEMATRIXPALETTE, which is what limits a container using this effect to a
// palette of 26.
constexpr const char* kPaletteEffect = R"(
float4x4 mWorld : WORLD;
float4x4 mPalette[26] : BONEMATRIXPALETTE;
technique _skinnedmesh { pass p0 { ZEnable = false; } }
)";

// Lists the vertex declaration as "usage.usageIndex@offset:type" strings, one per element, so a
// whole layout compares in one expectation. For example, the Float3 position at offset 0 reads
// "0.0@0:2" and a Float2 texture coordinate at 24 reads "5.0@24:1".
std::vector<std::string> Layout(Mesh* mesh)
{
    VertexElement declaration[Qen::kVertexDeclarationRoom];
    mesh->GetDeclaration(declaration);
    std::vector<std::string> layout;
    // The declaration ends at the element whose stream is 0xFF, as the DeclarationEnd entry that
    // Square pushes does.
    for (std::uint32_t i = 0; declaration[i].Stream != 0xFF; ++i)
    {
        const VertexElement& e = declaration[i];
        layout.push_back(std::to_string(e.Usage) + "." + std::to_string(e.UsageIndex) + "@" +
                         std::to_string(e.Offset) + ":" + std::to_string(e.Type));
    }
    return layout;
}

class ModelPreparationTest : public MeshFixture
{
protected:
    // Two triangles of a unit square in the xy plane with the given elements (position always; normal
    // (0, 0, -1) and texture coordinates (x, y) when asked).
    Mesh* Square(bool normals, bool texture)
    {
        std::vector<VertexElement> elements = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
        // Offset is the byte position of the next element: 12 after the position, 24 after a
        // normal, plus 8 for texture coordinates. This gives vertex strides of 12, 20, 24 or 32
        // bytes.
        std::uint16_t offset = 12;
        if (normals)
        {
            elements.push_back({0, offset, DeclType::Float3, 0, DeclUsage::Normal, 0});
            offset += 12;
        }
        if (texture)
        {
            elements.push_back({0, offset, DeclType::Float2, 0, DeclUsage::TexCoord, 0});
            offset += 8;
        }
        elements.push_back(DeclarationEnd);
        Mesh* mesh = nullptr;
        // Two faces over four vertices. The element order pushed above must match the order in
        // which each vertex's floats are interleaved below.
        EXPECT_EQ(Ok, Platform::GfxKit::CreateMesh(2, 4, Platform::GfxKit::MeshOption::Managed,
                                                   elements.data(), device, &mesh));
        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        std::vector<float> values;
        for (const auto& c : corners)
        {
            values.insert(values.end(), {c[0], c[1], 0.0f});
            if (normals)
            {
                values.insert(values.end(), {0.0f, 0.0f, -1.0f});
            }
            if (texture)
            {
                values.insert(values.end(), {c[0], c[1]});
            }
        }
        // Four bytes per float, copied verbatim as the vertex buffer. With both options that is 4
        // vertices × 8 floats × 4 bytes = 128 bytes.
        std::vector<std::uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        mesh->SetVertexBytes(bytes);
        // Triangles (0,1,2) and (0,2,3) split the square along the diagonal from corner (0,0) to
        // corner (1,1).
        mesh->SetIndices({0, 1, 2, 0, 2, 3});
        return mesh;
    }

    // A container whose one effect instance names the file (written from text first).
    CMeshContainer* WithEffect(CFrame* frame, Mesh* mesh, const std::string& file, const std::string& text)
    {
        WriteFile(file, text);
        CMeshContainer* container = AddContainer(frame, mesh, 1, "Box");
        // The reference handed out by Square or MakeMesh is dropped here, so callers pass a fresh
        // mesh and do not release it themselves.
        mesh->Release();
        // PrepareModel resolves this name into materials[0]; the first test checks that slot is
        // filled afterwards.
        container->pEffects[0].pEffectFilename = BaseLib::StrDup(("xfl-shader>" + file).c_str());
        return container;
    }

    // Copies three floats from the element with the given usage (usage index 0) at one vertex, or
    // returns an empty vector when the mesh has no such element.
    std::vector<float> Floats(Mesh* mesh, std::uint32_t vertex, std::uint32_t usage)
    {
        VertexElement declaration[Qen::kVertexDeclarationRoom];
        mesh->GetDeclaration(declaration);
        const int at = Qen::FindVertexElement(declaration, usage, 0);
        if (at < 0)
        {
            return {};
        }
        std::vector<float> values(3);
        std::memcpy(values.data(), mesh->Vertex(vertex) + declaration[at].Offset, 12);
        return values;
    }

    // Shared by every PrepareModel call of a test; tests set name, generateNormals or
    // simplificationFactor before calling.
    Qen::CModelLoadOptions options;
};

TEST_F(ModelPreparationTest, EffectsRequiringStreamsGetTangentsAppendedAndComputed)
{
    options.name = "crate.x";
    CFrame* root = AddFrame(nullptr);
    CFrame* lid = AddFrame("Lid", root);
    CMeshContainer* container = WithEffect(lid, Square(true, true), "streams.fx", kStreamsEffect);
    Qen::PrepareModel(&controller, options, root);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(container->materials[0]);
    // The tangent (usage 6) is appended at 32, after the 8-byte texture coordinates at 24. A
    // binormal (usage 7) at 44 follows it even though the effect named only a tangent.
    EXPECT_EQ((std::vector<std::string>{"0.0@0:2", "3.0@12:2", "5.0@24:1", "6.0@32:2", "7.0@44:2"}),
              Layout(container->mesh));
    EXPECT_EQ((std::vector<float>{0, 0, -1}), Floats(container->mesh, 2, DeclUsage::Normal));
    // At vertex 2, the corner (1, 1), u grows along x and v along y, so the tangent is the +x
    // axis.
    EXPECT_EQ((std::vector<float>{1, 0, 0}), Floats(container->mesh, 2, DeclUsage::Tangent));
    EXPECT_EQ((std::vector<float>{0, 0, 0}), Floats(container->mesh, 2, DeclUsage::Binormal))
        << "not asked for";
    // The unnamed root contributes an empty name before the first separator, followed by the frame
    // Lid and the container name Box.
    EXPECT_EQ(" / Lid / Box", Qen::DescribeMesh(*container));

    // Without texture coordinates: the box, and the mesh as cleaning left it.
    CFrame* other = AddFrame("crate");
    CMeshContainer* bare = WithEffect(other, Square(true, false), "streams.fx", kStreamsEffect);
    Qen::PrepareModel(&controller, options, other);
    // Tangents need texture coordinates, so the second model yields exactly one error box naming
    // the model and the mesh path. No tangent element is appended.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("error|missing texture coordinates in mesh!\n  model = crate.x\n  mesh = crate / Box\n",
              boxes[0]);
    EXPECT_EQ((std::vector<std::string>{"0.0@0:2", "3.0@12:2"}), Layout(bare->mesh));
}

TEST_F(ModelPreparationTest, MissingNormalsAreComputedForTheEffectThatAsks)
{
    CFrame* root = AddFrame("root");
    CMeshContainer* container = WithEffect(root, Square(false, false), "normal.fx", kNormalEffect);
    Qen::PrepareModel(&controller, options, root);
    EXPECT_TRUE(boxes.empty());
    // BLENDWEIGHT is no stream semantic: ignored. Normal, tangent and binormal appended in that order.
    EXPECT_EQ((std::vector<std::string>{"0.0@0:2", "3.0@12:2", "6.0@24:2", "7.0@36:2"}),
              Layout(container->mesh));
    // Vertex 1 is (0, 1, 0). The square lies in the xy plane, so its computed normal lies along z,
    // and fabs leaves the sign to the winding.
    const std::vector<float> normal = Floats(container->mesh, 1, DeclUsage::Normal);
    ASSERT_EQ(3u, normal.size());
    EXPECT_FLOAT_EQ(1.0f, std::fabs(normal[2]));

    // The generate flags ask for the same without any effect.
    CFrame* plain = AddFrame("plain");
    Mesh* mesh = Square(false, false);
    // A container with no material slots has no effect to ask for streams; only generateNormals
    // can make them appear here.
    CMeshContainer* generated = AddContainer(plain, mesh, 0);
    mesh->Release();
    options.generateNormals = true;
    Qen::PrepareModel(&controller, options, plain);
    // Position plus three appended elements, the same count the effect case produced.
    EXPECT_EQ(3u, Layout(generated->mesh).size() - 1);
}

TEST_F(ModelPreparationTest, SemanticsIndexPairsAndSimplificationTargets)
{
    // Accepted semantics are upper-case names with an optional decimal suffix that becomes the
    // usage index (TEXCOORD1 gives usage 5, index 1; COLOR12 gives index 12). A trailing letter,
    // lower case, a minus sign, BLENDWEIGHT and the empty string are refused.
    const struct
    {
        const char* semantic;
        bool accepted;
        std::uint32_t usage;
        std::uint32_t index;
    } cases[] = {{"NORMAL", true, 3, 0},       {"TEXCOORD1", true, 5, 1}, {"BINORMAL", true, 7, 0},
                 {"COLOR12", true, 10, 12},    {"POSITION", true, 0, 0},  {"TANGENT0", true, 6, 0},
                 {"NORMALS", false, 0, 0},     {"normal", false, 0, 0},   {"TEXCOORD-1", false, 0, 0},
                 {"BLENDWEIGHT", false, 0, 0}, {"", false, 0, 0}};
    for (const auto& c : cases)
    {
        // Both outputs start at 99, so an accepted case proves they were written.
        std::uint32_t usage = 99;
        std::uint32_t index = 99;
        EXPECT_EQ(c.accepted, Qen::ParseStreamSemantic(c.semantic, usage, index)) << c.semantic;
        if (c.accepted)
        {
            EXPECT_EQ(c.usage, usage) << c.semantic;
            EXPECT_EQ(c.index, index) << c.semantic;
        }
    }

    Qen::CIndexPairList list;
    EXPECT_EQ(0u, list.Capacity());
    // 33 appends of (0,0), (1,0), (2,0) repeating, one more than 32, push the capacity to 64.
    for (std::uint32_t i = 0; i < 33; ++i)
    {
        list.Append(i % 3, 0);
    }
    EXPECT_EQ(64u, list.Capacity());
    // Dropping back to 32 entries shrinks the capacity to 32.
    list.RemoveAt(32);
    EXPECT_EQ(32u, list.Capacity());
    // The 32 entries hold only three distinct pairs, and the first of each survives in order 0, 1,
    // 2. Removing duplicates does not reduce the capacity.
    list.RemoveDuplicates();
    ASSERT_EQ(3u, list.Count());
    EXPECT_EQ(0u, list[0].first);
    EXPECT_EQ(2u, list[2].first);
    EXPECT_EQ(32u, list.Capacity());
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        list.RemoveAt(0);
    }
    // Once the last entry is removed the storage is freed, and the capacity is 0 again.
    EXPECT_EQ(0u, list.Capacity());

    // Target face counts: 7 × 0.5 = 3.5 gives 4. Both 10 × 0.1 = 1 and 1 × 0.5 = 0.5 are raised to
    // 2, and a factor of 1 keeps all 10.
    EXPECT_EQ(4u, Qen::SimplificationTarget(7, 0.5f));
    EXPECT_EQ(2u, Qen::SimplificationTarget(10, 0.1f));
    EXPECT_EQ(2u, Qen::SimplificationTarget(1, 0.5f));
    EXPECT_EQ(10u, Qen::SimplificationTarget(10, 1.0f));
}

TEST_F(ModelPreparationTest, VisibilityFramesBoundsAndSimplification)
{
    CFrame* root = AddFrame("root");
    CFrame* door = AddFrame("door", root);
    // Preparation picks this child as the door's visibility frame, as checked below.
    AddFrame("door_visibility", door);
    CFrame* knob = AddFrame("knob", door);
    AddFrame("Visibility", knob); // letter case counts
    // Preset on purpose: preparation clears it, because the knob has no child it accepts as a
    // visibility frame.
    knob->visibilityFrame = root;
    // Two single points (radius 0) at x = 0 and x = 2 on the knob; a flat 4 × 4 grid of 18 faces on the root.
    for (const float x : {0.0f, 2.0f})
    {
        // Three equal vertices make one degenerate face, so each point mesh bounds to radius 0 at
        // its x.
        Mesh* point = MakeMesh({x, 0, 0, x, 0, 0, x, 0, 0}, {0, 1, 2});
        AddContainer(knob, point, 0);
        point->Release();
    }
    std::vector<float> grid;
    std::vector<std::uint32_t> faces;
    for (std::uint32_t y = 0; y < 4; ++y)
    {
        for (std::uint32_t x = 0; x < 4; ++x)
        {
            grid.insert(grid.end(), {static_cast<float>(x) / 3.0f, static_cast<float>(y) / 3.0f, 0.0f});
            if (x < 3 && y < 3)
            {
                // v is the index of cell (x, y)'s lower-left vertex. Each cell gives triangles (v,
                // v+4, v+5) and (v, v+5, v+1); for example, cell (0, 0) gives (0, 4, 5) and (0, 5,
                // 1).
                const std::uint32_t v = 4 * y + x;
                faces.insert(faces.end(), {v, v + 4, v + 5, v, v + 5, v + 1});
            }
        }
    }
    Mesh* mesh = MakeMesh(grid, faces);
    CMeshContainer* gridContainer = AddContainer(root, mesh, 0);
    mesh->Release();
    // Moves the knob up 5, so its bounds, and the door's built from them, are centred at y = 5.
    Platform::GfxKit::MatrixTranslation(&knob->TransformationMatrix, 0, 5, 0);
    options.simplificationFactor = 0.5f;
    Qen::PrepareModel(&controller, options, root);

    EXPECT_STREQ("door_visibility", door->visibilityFrame->Name);
    EXPECT_EQ(nullptr, knob->visibilityFrame);
    EXPECT_EQ(knob, knob->FirstContainer()->owner);
    EXPECT_EQ(5.0f, knob->combinedMatrix.m[3][1]);
    // Radii all 0: the plain average of the centres.
    EXPECT_FLOAT_EQ(1.0f, knob->sphereCentre.x);
    // The two points lie 2 apart, so the enclosing sphere has radius 1 about x = 1.
    EXPECT_FLOAT_EQ(1.0f, knob->sphereRadius);
    EXPECT_FLOAT_EQ(5.0f, door->sphereCentre.y) << "the knob's centre moved by its own transformation";
    EXPECT_FLOAT_EQ(1.0f, door->sphereRadius);
    // The root's sphere must reach from the grid near the origin up to the knob at y = 5.
    EXPECT_GT(root->sphereRadius, 3.0f);
    // door_visibility holds no mesh, so its radius stays at the most negative float.
    EXPECT_EQ(-3.4028235e38f, door->FirstChild()->sphereRadius);
    // Simplification asks for 9 of 18 faces: only the interior vertices can go.
    EXPECT_GE(gridContainer->mesh->GetNumFaces(), 9u);
    EXPECT_LT(gridContainer->mesh->GetNumFaces(), 18u);
    ASSERT_NE(nullptr, gridContainer->pAdjacency);
    // The stored adjacency must equal what the simplified mesh generates now (three entries of 4
    // bytes per face), so it was rebuilt after simplification.
    std::vector<std::uint32_t> fresh(std::size_t(gridContainer->mesh->GetNumFaces()) * 3);
    gridContainer->mesh->GenerateAdjacency(0.0f, fresh.data());
    EXPECT_EQ(0, std::memcmp(fresh.data(), gridContainer->pAdjacency, fresh.size() * 4));
}

// Triangle b (of `bones`) is moved by bone b alone; the first vertex's weights sum to `firstSum`.
SkinInfo* SkinPerTriangle(Mesh* mesh, std::uint32_t bones, float firstSum = 1.0f)
{
    VertexElement declaration[Qen::kVertexDeclarationRoom];
    mesh->GetDeclaration(declaration);
    SkinInfo* skin = nullptr;
    EXPECT_EQ(Ok, Platform::GfxKit::CreateSkinInfo(mesh->GetNumVertices(), declaration, bones, &skin));
    for (std::uint32_t b = 0; b < bones; ++b)
    {
        // Triangle b uses vertices 3b to 3b+2, the layout the skinned test builds.
        const std::uint32_t vertices[3] = {3 * b, 3 * b + 1, 3 * b + 2};
        // A firstSum other than 1 leaves vertex 0's weights not summing to 1. The skinned test
        // expects that to be traced as one invalid vertex.
        const float weights[3] = {b == 0 ? firstSum : 1.0f, 1.0f, 1.0f};
        skin->SetBoneInfluence(b, 3, vertices, weights);
        skin->SetBoneName(b, ("bone" + std::to_string(b)).c_str());
    }
    return skin;
}

TEST_F(ModelPreparationTest, SkinnedMeshesTakeTheSmallestPaletteAndColourIndices)
{
    for (const std::uint32_t bones : {40u, 12u})
    {
        CFrame* root = AddFrame("root");
        std::vector<float> positions;
        std::vector<std::uint32_t> indices;
        for (std::uint32_t b = 0; b < bones; ++b)
        {
            const auto x = static_cast<float>(b);
            // Triangle b sits at x = b, so the 40 or 12 triangles stay apart.
            positions.insert(positions.end(), {x, 0, 0, x, 1, 0, x + 0.5f, 0, 0});
            indices.insert(indices.end(), {3 * b, 3 * b + 1, 3 * b + 2});
        }
        Mesh* mesh = MakeMesh(positions, indices);
        CMeshContainer* container = WithEffect(root, mesh, "palette.fx", kPaletteEffect);
        // Passing 0.7 only in the 12-bone run means only that run traces the invalid-vertex
        // warning.
        container->pSkinInfo = SkinPerTriangle(container->mesh, bones, bones == 12 ? 0.7f : 1.0f);
        Platform::DebugOutputCapture trace;
        options.name = "palette.x";
        Qen::PrepareModel(&controller, options, root);
        // 40 bones exceed the effect's 26-entry palette, so the palette is 26 and the bones split
        // into 2 combinations. 12 bones fit one combination with a palette of 12.
        EXPECT_EQ(bones == 40 ? 26u : 12u, container->paletteSize);
        EXPECT_EQ(bones == 40 ? 2u : 1u, container->numBoneCombinations);
        EXPECT_FALSE(container->softwareSkinning);
        VertexElement declaration[Qen::kVertexDeclarationRoom];
        container->mesh->GetDeclaration(declaration);
        const int blendIndices = Qen::FindVertexElement(declaration, DeclUsage::BlendIndices, 0);
        ASSERT_GE(blendIndices, 0);
        // Blend indices end up stored as a Color element.
        EXPECT_EQ(DeclType::Color, declaration[blendIndices].Type);
        EXPECT_EQ(bones == 12 ? 1u : 0u,
                  trace.Text().find("WARNING: detected 1 invalid vertices in the SkinInfo of palette.x\n") !=
                      std::string::npos)
            << trace.Text();
        // Every bone found its frame? None exists here: each is traced and follows the identity.
        EXPECT_NE(nullptr, container->boneMatrices[bones - 1]);
    }
}

TEST_F(ModelPreparationTest, EmptySlotsAndSlotsWithoutEffectCountAsPaletteSixteenAndAddNoStreams)
{
    // A syntax error on purpose. Answering Ignore to the message box lets the material load
    // without an effect shader.
    WriteFile("broken.fx", "float4 oops = ;");
    answers = {Platform::MessageBoxAnswerIgnore};
    BaseLib::CResourcePtr<Qen::CMaterial> broken;
    controller.GetMaterialFactory()->GetMaterial("xfl-shader>broken.fx", broken, true);
    ASSERT_TRUE(broken);
    ASSERT_EQ(nullptr, broken->GetEffectShader());

    CFrame* root = AddFrame("root");
    Mesh* mesh = MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    CMeshContainer* container = AddContainer(root, mesh, 2);
    mesh->Release();
    container->materials[1] = broken;
    // Slot 0 is empty and slot 1's material has no effect shader. Both count as 16, and neither
    // adds required streams.
    EXPECT_EQ(16u, Qen::GetEffectPaletteSize(*container));
    Qen::CIndexPairList streams;
    Qen::CollectRequiredStreams(*container, streams);
    EXPECT_EQ(0u, streams.Count());

    CMeshContainer* none = AddContainer(root, nullptr, 0);
    // A container with no slots at all gives the largest 32-bit signed value.
    EXPECT_EQ(2147483647u, Qen::GetEffectPaletteSize(*none));
    // The smallest value over all slots wins: 26 from the palette effect against 16 from slot 1.
    container->materials[0] = Material("palette.fx", kPaletteEffect);
    EXPECT_EQ(16u, Qen::GetEffectPaletteSize(*container)) << "the slot without effect gives 16";
    container->materials[1] = nullptr;
    EXPECT_EQ(16u, Qen::GetEffectPaletteSize(*container)) << "an empty slot gives 16 too";
    // With one slot left, the palette effect's 26 alone decides.
    Qen::ResizeMaterialArrays(*container, 1);
    container->materials[0] = Material("palette.fx", kPaletteEffect);
    EXPECT_EQ(26u, Qen::GetEffectPaletteSize(*container));
}

class OldVertexShaderPreparationTest : public ModelPreparationTest
{
protected:
    OldVertexShaderPreparationTest()
    {
        SimulatedAdapter adapter;
        // A vertex shader version the next test treats as below 1.1.
        adapter.vertexShaderVersion = 0xFFFE0100;
        simulated.push_back(adapter);
    }
};

TEST_F(OldVertexShaderPreparationTest, VertexShadersBelowOnePointOneSkinInSoftware)
{
    CFrame* root = AddFrame("root");
    Mesh* mesh = MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    CMeshContainer* container = AddContainer(root, mesh, 0);
    mesh->Release();
    container->pSkinInfo = SkinPerTriangle(container->mesh, 1);
    Qen::PrepareModel(&controller, options, root);
    EXPECT_TRUE(container->softwareSkinning);
    // With one bone the palette holds one matrix.
    EXPECT_EQ(1u, container->paletteSize);
}

} // namespace
} // namespace EngineTesting
