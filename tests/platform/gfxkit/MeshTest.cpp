/*
 * Tests of the mesh layer against a drawing fixture. Each test builds meshes through the creation,
 * cloning, concatenation and shape functions and checks their counts, layouts and buffers; the
 * drawing tests also render into the fixture's target and sample pixels. Every mesh a test keeps
 * goes through Keep into the fixture's list, and TearDown empties that list before the base
 * fixture tears down, so kept meshes drop their references while the device still exists.
 * Adjacency and ExpectClosedAndSymmetric check the three-entries-per-face array that
 * GenerateAdjacency fills, and ExpectOutward checks triangle winding against a reference point.
 */
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/gfxkit/UtilityTrace.h"
#include "platform/gfxkit/mesh/Shapes.h"

#include "tests/platform/gfx/DrawFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace GfxTesting
{
namespace
{

using namespace Platform::GfxKit;
using Platform::GfxKit::Vector3;

// Deleter for MeshPtr: it calls Release instead of delete, so destroying the unique_ptr gives up
// one reference rather than freeing the mesh directly.
struct MeshRelease
{
    void operator()(Mesh* mesh) const { mesh->Release(); }
};
using MeshPtr = std::unique_ptr<Mesh, MeshRelease>;

// A 32-byte vertex: position at byte 0 (12 bytes), normal at 12 (12 bytes), texture coordinates at
// 24 (8 bytes). Cube's fill loop relies on the stride v * 32 and the offset 24.
constexpr VertexElement kCubeElements[] = {
    {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
    {0, 12, DeclType::Float3, 0, DeclUsage::Normal, 0},
    {0, 24, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
    DeclarationEnd,
};

// Copies sizeof(T) bytes from a byte offset within one vertex. memcpy avoids an aligned read
// through a cast pointer, so T only needs to be trivially copyable.
template <typename T> T Read(const Mesh& mesh, std::uint32_t vertex, std::uint32_t offset)
{
    T value;
    std::memcpy(&value, mesh.Vertex(vertex) + offset, sizeof(T));
    return value;
}

// Three entries per face, one per edge. Epsilon 0 joins only edges whose positions match exactly.
// A failed call is recorded as a test failure but the vector is still returned.
std::vector<std::uint32_t> Adjacency(const Mesh& mesh)
{
    std::vector<std::uint32_t> adjacency(mesh.GetNumFaces() * 3);
    EXPECT_EQ(Ok, mesh.GenerateAdjacency(0.0f, adjacency.data()));
    return adjacency;
}

// Closed: no open edge; symmetric: when f names g, g names f across exactly one edge.
void ExpectClosedAndSymmetric(const std::vector<std::uint32_t>& adjacency, const char* what)
{
    const std::size_t faces = adjacency.size() / 3;
    for (std::size_t f = 0; f < faces; ++f)
    {
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t g = adjacency[f * 3 + k];
            // ASSERT only returns from this helper, so the caller continues after the first
            // out-of-range neighbour.
            ASSERT_LT(g, faces) << what << " face " << f << " edge " << k;
            // A count of exactly one means g names f on a single edge; two would mean the pair
            // shares two edges, and zero means the link is one-sided.
            EXPECT_EQ(1, std::count(adjacency.begin() + g * 3, adjacency.begin() + g * 3 + 3, f))
                << what << " " << f;
        }
    }
}

class MeshTest : public DrawFixture
{
protected:
    // Meshes are released before the base fixture's teardown, which is where the device would go
    // away.
    void TearDown() override
    {
        meshes.clear();
        DrawFixture::TearDown();
    }

    // Takes over the caller's reference. A kept mesh must not be released by the test as well, or
    // it would be released twice.
    Mesh* Keep(Mesh* mesh)
    {
        meshes.emplace_back(mesh);
        return mesh;
    }

    // A 24-vertex cube of side 2 with a normal per face and texture coordinates (u, v) per corner.
    Mesh* Cube(std::uint32_t options = MeshOption::Managed)
    {
        Mesh* box = nullptr;
        // The box is only a source of geometry. It is cloned into kCubeElements and then released,
        // so only the clone's reference remains.
        EXPECT_EQ(Ok, CreateBox(device, 2, 2, 2, &box, nullptr));
        Mesh* cube = nullptr;
        EXPECT_EQ(Ok, box->CloneMesh(options, kCubeElements, device, &cube));
        box->Release();
        void* data = nullptr;
        EXPECT_EQ(Ok, cube->LockVertexBuffer(0, &data));
        // 24 vertices are 6 faces of 4 corners each. v % 4 picks the corner: 0 gives (0, 0), 1
        // gives (1, 0), 2 gives (1, 1), 3 gives (0, 1).
        for (std::uint32_t v = 0; v < 24; ++v)
        {
            const float uv[2] = {static_cast<float>(v % 4 == 1 || v % 4 == 2),
                                 static_cast<float>(v % 4 >= 2)};
            std::memcpy(static_cast<std::uint8_t*>(data) + v * 32 + 24, uv, 8);
        }
        // The buffer is unlocked before the mesh is handed out, so tests can lock it again.
        cube->UnlockVertexBuffer();
        return Keep(cube);
    }

    std::vector<MeshPtr> meshes;
};

TEST_F(MeshTest, CubeAdjacencyPointRepsClonesAndSemantics)
{
    Mesh* cube = Cube();
    ASSERT_EQ(24u, cube->GetNumVertices());
    ASSERT_EQ(12u, cube->GetNumFaces());
    EXPECT_EQ(32u, cube->GetNumBytesPerVertex());
    const std::vector<std::uint32_t> adjacency = Adjacency(*cube);
    ExpectClosedAndSymmetric(adjacency, "cube");

    // Point reps map each vertex to one vertex at the same spot. The checks below require the
    // representative to have the lowest index in its group and an identical position.
    std::vector<std::uint32_t> reps(24);
    ASSERT_EQ(Ok, cube->ConvertAdjacencyToPointReps(adjacency.data(), reps.data()));
    std::map<std::uint32_t, int> groups;
    for (std::uint32_t v = 0; v < 24; ++v)
    {
        EXPECT_LE(reps[v], v);
        ++groups[reps[v]];
        const Vector3 a = cube->Position(v);
        const Vector3 b = cube->Position(reps[v]);
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z);
    }
    // A cube has 8 corners, and each is shared by three faces that each carry their own vertex
    // with a different normal, so there are 8 groups of 3.
    EXPECT_EQ(8u, groups.size());
    for (const auto& [rep, size] : groups)
    {
        EXPECT_EQ(3, size) << rep;
    }

    // An added tangent comes out zero; positions and texture coordinates stay.
    const VertexElement withTangent[] = {
        {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
        {0, 12, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
        {0, 20, DeclType::Float3, 0, DeclUsage::Tangent, 0},
        DeclarationEnd,
    };
    Mesh* tangent = nullptr;
    // The new layout is 12 + 8 + 12 = 32 bytes. The normal is dropped and the texture coordinates
    // move from offset 24 to 12.
    ASSERT_EQ(Ok, cube->CloneMesh(MeshOption::Managed, withTangent, device, &tangent));
    Keep(tangent);
    for (std::uint32_t v = 0; v < 24; ++v)
    {
        // The position bytes are copied unchanged at offset 0.
        EXPECT_EQ(0, std::memcmp(tangent->Vertex(v), cube->Vertex(v), 12));
        EXPECT_EQ(0, std::memcmp(tangent->Vertex(v) + 12, cube->Vertex(v) + 24, 8));
        EXPECT_EQ((std::array<float, 3>{0, 0, 0}), (Read<std::array<float, 3>>(*tangent, v, 20)));
    }

    // 32-bit indices and back keep every face.
    Mesh* wide = nullptr;
    // Use32Bit asks for a 32-bit index buffer, which the descriptor below confirms.
    ASSERT_EQ(Ok, cube->CloneMesh(MeshOption::Managed | MeshOption::Use32Bit, kCubeElements, device, &wide));
    Keep(wide);
    IndexBuffer* indexBuffer = nullptr;
    ASSERT_EQ(Ok, wide->GetIndexBuffer(&indexBuffer));
    IndexBufferDesc desc;
    indexBuffer->GetDesc(&desc);
    EXPECT_EQ(Format::Index32, desc.Format);
    indexBuffer->Release();
    Mesh* narrow = nullptr;
    // Cloning back by FVF (position, normal and one texture set, without Use32Bit) checks that
    // widening and narrowing the indices keeps the same index list.
    ASSERT_EQ(Ok, wide->CloneMeshFVF(MeshOption::Managed, Fvf::Xyz | Fvf::Normal | (1 << Fvf::TexCountShift),
                                     device, &narrow));
    Keep(narrow);
    EXPECT_EQ(cube->Indices(), wide->Indices());
    EXPECT_EQ(cube->Indices(), narrow->Indices());

    // Retyping BLENDINDICES from UBYTE4 to D3DCOLOR keeps the vertex size; growing an element does not.
    const VertexElement skinned[] = {
        {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
        {0, 12, DeclType::UByte4, 0, DeclUsage::BlendIndices, 0},
        DeclarationEnd,
    };
    Mesh* skin = nullptr;
    // One face over three vertices: counts are given faces first, then vertices.
    ASSERT_EQ(Ok, CreateMesh(1, 3, MeshOption::Managed, skinned, device, &skin));
    Keep(skin);
    // GetDeclLength counts the elements before the end marker, here 2.
    VertexElement retyped[MaxDeclarationLength];
    skin->GetDeclaration(retyped);
    EXPECT_EQ(2u, GetDeclLength(retyped));
    // UByte4 and Color both take 4 bytes, so every offset and the vertex size stay the same and
    // the retype is accepted.
    retyped[1].Type = DeclType::Color;
    EXPECT_EQ(Ok, skin->UpdateSemantics(retyped));
    VertexElement read[MaxDeclarationLength];
    skin->GetDeclaration(read);
    EXPECT_EQ(DeclType::Color, read[1].Type);
    retyped[1].Type = DeclType::Float4;
    // Float4 would take 16 bytes and change the vertex size. The call is refused and the
    // declaration keeps Color, as the read-back below shows.
    EXPECT_EQ(InvalidCall, skin->UpdateSemantics(retyped));
    skin->GetDeclaration(read);
    EXPECT_EQ(DeclType::Color, read[1].Type);
}

// Two triangles along one edge whose second copy is off by 0.001: joined within an epsilon of 0.01
// only; a zero-length edge joins nothing.
TEST_F(MeshTest, AdjacencyJoinsEdgesWithinEpsilon)
{
    Mesh* pair = nullptr;
    // Three faces over nine vertices, position only.
    ASSERT_EQ(Ok, CreateMeshFVF(3, 9, MeshOption::Managed, Fvf::Xyz, device, &pair));
    Keep(pair);
    // Face 0's edge from (0,1,0) to (1,0,0) (its edge 1) lies 0.001 from face 1's edge from
    // (1.001,0,0) to (0,1.001,0) (its edge 0). Face 2's first two corners coincide.
    const float positions[9][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1.001f, 0, 0}, {0, 1.001f, 0},
                                   {1, 1, 0}, {5, 5, 5}, {5, 5, 5}, {6, 5, 5}};
    void* data = nullptr;
    pair->LockVertexBuffer(0, &data);
    std::memcpy(data, positions, sizeof positions);
    pair->UnlockVertexBuffer();
    pair->SetIndices({0, 1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<std::uint32_t> adjacency(9);
    // With epsilon 0 the 0.001 gap keeps the two edges apart, so every entry is NoNeighbour.
    ASSERT_EQ(Ok, pair->GenerateAdjacency(0.0f, adjacency.data()));
    EXPECT_EQ(std::vector<std::uint32_t>(9, NoNeighbour), adjacency);
    // 0.01 covers the 0.001 gap, so face 0's edge 1 names face 1 and face 1's edge 0 names face 0.
    // The degenerate face 2 still joins nothing.
    ASSERT_EQ(Ok, pair->GenerateAdjacency(0.01f, adjacency.data()));
    EXPECT_EQ((std::vector<std::uint32_t>{NoNeighbour, 1, NoNeighbour, 0, NoNeighbour, NoNeighbour,
                                          NoNeighbour, NoNeighbour, NoNeighbour}),
              adjacency);
    // A negative epsilon is refused.
    EXPECT_EQ(InvalidCall, pair->GenerateAdjacency(-1.0f, adjacency.data()));

    VertexElement declaration[MaxDeclarationLength];
    pair->GetDeclaration(declaration);
    // Stream 0 holds three floats, 12 bytes. Stream 1 has no elements, so its size is 0.
    EXPECT_EQ(12u, GetDeclVertexSize(declaration, 0));
    EXPECT_EQ(0u, GetDeclVertexSize(declaration, 1));
}

TEST(UtilityTrace, MuteSilencesTheLayersLinesAndReturnsThePreviousState)
{
    // The capture collects the debug output written while it lives.
    Platform::DebugOutputCapture capture;
    // DebugMute returns the previous state: the layer starts unmuted.
    EXPECT_FALSE(DebugMute(true));
    UtilityTrace("hidden");
    // Unmuting here also leaves the layer unmuted for the tests that follow.
    EXPECT_TRUE(DebugMute(false));
    UtilityTrace("shown");
    // Only the unmuted line appears, with a newline added by the trace.
    EXPECT_EQ("shown\n", capture.Text());
}

// A square of four triangles around its centre in clip space: face f covers the top, right, bottom
// and left quarter in turn; vertex 5 is used by no face.
Mesh* Fan(Device* device, std::uint32_t color)
{
    // A 16-byte vertex: a float3 position at 0 and a 4-byte colour at 12. The local Vertex struct
    // below must match this layout exactly for the memcpy.
    const VertexElement elements[] = {
        {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
        {0, 12, DeclType::Color, 0, DeclUsage::Color, 0},
        DeclarationEnd,
    };
    Mesh* mesh = nullptr;
    // Four faces over six vertices. The mesh is returned unkept, so the caller owns its reference.
    EXPECT_EQ(Ok, CreateMesh(4, 6, MeshOption::Managed, elements, device, &mesh));
    struct Vertex
    {
        float x, y, z;
        std::uint32_t color;
    };
    // Vertex 0 is the centre. Vertices 1 to 4 are the top-left, top-right, bottom-right and
    // bottom-left corners. Vertex 5 lies far outside and no index names it.
    const Vertex vertices[] = {{0, 0, 0.5f, color},         {-0.8f, 0.8f, 0.5f, color},
                               {0.8f, 0.8f, 0.5f, color},   {0.8f, -0.8f, 0.5f, color},
                               {-0.8f, -0.8f, 0.5f, color}, {5, 5, 5, color}};
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    std::memcpy(data, vertices, sizeof vertices);
    mesh->UnlockVertexBuffer();
    // Faces (0,1,2), (0,2,3), (0,3,4) and (0,4,1) are the top, right, bottom and left quarters.
    mesh->SetIndices({0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
    std::uint32_t* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    // Top and bottom get attribute 1; right and left get attribute 0.
    std::copy_n(std::begin({1u, 0u, 1u, 0u}), 4, attributes);
    mesh->UnlockAttributeBuffer();
    return mesh;
}

TEST_F(MeshTest, OptimizeSortsByAttributeCompactsAndDrawSubsetDrawsOnlyItsFaces)
{
    Mesh* fan = Keep(Fan(device, 0xFFFF0000u));
    std::vector<std::uint32_t> adjacency = Adjacency(*fan);
    std::vector<std::uint32_t> faceRemap(4);
    ByteBuffer* vertexRemap = nullptr;
    // Adjacency is given as both input and output, so it is rewritten in place for the new face
    // order.
    ASSERT_EQ(Ok, fan->OptimizeInplace(MeshOptimize::AttributeSort | MeshOptimize::Compact, adjacency.data(),
                                       adjacency.data(), faceRemap.data(), &vertexRemap));
    // Entry i names the old face now at position i. The attribute-0 faces (old 1 and 3) come first
    // and the attribute-1 faces (old 0 and 2) follow, each pair in its old order.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 3, 0, 2}), faceRemap);
    // The rewritten adjacency must match a fresh computation on the reordered mesh.
    EXPECT_EQ(Adjacency(*fan), adjacency);
    // Compacting drops the unused vertex 5, leaving 5. The remap is the identity because only the
    // last vertex went.
    EXPECT_EQ(5u, fan->GetNumVertices());
    ASSERT_NE(nullptr, vertexRemap);
    const auto* remap = static_cast<const std::uint32_t*>(vertexRemap->GetBufferPointer());
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2, 3, 4}), std::vector<std::uint32_t>(remap, remap + 5));
    vertexRemap->Release();
    std::uint32_t entries = 0;
    // A null table only asks for the number of entries.
    fan->GetAttributeTable(nullptr, &entries);
    ASSERT_EQ(2u, entries);
    AttributeRange table[2];
    fan->GetAttributeTable(table, &entries);
    EXPECT_EQ(0u, table[0].AttribId);
    EXPECT_EQ(0u, table[0].FaceStart);
    EXPECT_EQ(2u, table[0].FaceCount);
    EXPECT_EQ(1u, table[1].AttribId);
    EXPECT_EQ(2u, table[1].FaceStart);
    EXPECT_EQ(2u, table[1].FaceCount);
    // Subset 1 is the top and bottom faces, which together use vertices 0 to 4, so its vertex
    // range spans all five.
    EXPECT_EQ(0u, table[1].VertexStart);
    EXPECT_EQ(5u, table[1].VertexCount);

    device->SetVertexShader(vertexProgram);
    device->SetPixelShader(colourProgram);
    // With culling off, the pixel checks depend only on which faces are drawn, not on their
    // winding.
    device->SetRenderState(RenderState::CullMode, Cull::None);
    // Each call clears a 64 x 64 black target and draws one subset. It stores the number of draw
    // calls the subset issued and returns one character per quarter, '#' where the pixel is red.
    const auto drawSubset = [&](std::uint32_t id, std::uint64_t& draws) {
        UseTarget(64, 64, 0xFF000000u);
        const std::uint64_t before = device->Counters().drawCalls;
        EXPECT_EQ(Ok, device->BeginScene());
        EXPECT_EQ(Ok, fan->DrawSubset(id));
        EXPECT_EQ(Ok, device->EndScene());
        draws = device->Counters().drawCalls - before;
        const std::vector<std::uint32_t> pixels = Pixels(target);
        // Top, right, bottom, left quarters: lit or not.
        std::string lit;
        // The sample points lie inside the top, right, bottom and left quarters.
        for (const auto& [x, y] : {std::pair{32, 10}, {54, 32}, {32, 54}, {10, 32}})
        {
            lit += pixels[y * 64 + x] == 0xFFFF0000u ? '#' : '.';
        }
        return lit;
    };
    std::uint64_t draws = 0;
    // The sorted table gives subset 1 one contiguous run, so it takes a single draw call.
    EXPECT_EQ("#.#.", drawSubset(1, draws)); // the old faces 0 and 2
    EXPECT_EQ(1u, draws);
    // An id with no faces still returns Ok, draws nothing and issues no draw call. The string
    // comparison keeps the failure message short.
    EXPECT_EQ("", std::string(drawSubset(7, draws) == "...." ? "" : "drew"));
    EXPECT_EQ(0u, draws);

    // Rewriting the attributes drops the table; the draw follows the new attributes in runs.
    std::uint32_t* attributes = nullptr;
    ASSERT_EQ(Ok, fan->LockAttributeBuffer(0, &attributes));
    // After the sort, new face 0 is old face 1 (right) and new face 3 is old face 2 (bottom).
    std::copy_n(std::begin({1u, 0u, 0u, 1u}), 4, attributes); // new faces 0 and 3: old faces 1 and 2
    fan->UnlockAttributeBuffer();
    fan->GetAttributeTable(nullptr, &entries);
    // Writing the attribute buffer discards the table built by the sort.
    EXPECT_EQ(0u, entries);
    EXPECT_EQ(".##.", drawSubset(1, draws));
    // Without a table, faces 0 and 3 are not adjacent, so the subset is drawn in two runs.
    EXPECT_EQ(2u, draws);
}

// Two boxes joined: the second's positions moved and its normals unchanged by a translation, turned by a
// rotation; a part without normals gets zero normals.
TEST_F(MeshTest, ConcatenationOffsetsTransformsAndFillsMissingElements)
{
    Mesh* boxes[2] = {};
    ASSERT_EQ(Ok, CreateBox(device, 1, 1, 1, &boxes[0], nullptr));
    ASSERT_EQ(Ok, CreateBox(device, 1, 1, 1, &boxes[1], nullptr));
    Keep(boxes[0]);
    Keep(boxes[1]);
    Matrix transforms[2];
    // Only the second box is moved, 3 units along x.
    MatrixTranslation(&transforms[1], 3, 0, 0);
    Mesh* joined = nullptr;
    ASSERT_EQ(
        Ok, ConcatenateMeshes(boxes, 2, MeshOption::Managed, transforms, nullptr, nullptr, device, &joined));
    Keep(joined);
    // 24 + 24 vertices and 12 + 12 faces.
    EXPECT_EQ(48u, joined->GetNumVertices());
    EXPECT_EQ(24u, joined->GetNumFaces());
    const std::vector<std::uint32_t> indices = joined->Indices();
    // The second part's indices start at entry 36 (12 faces times 3) and are shifted by the first
    // part's 24 vertices.
    EXPECT_EQ(boxes[0]->Indices()[0] + 24, indices[36]);
    for (std::uint32_t v = 0; v < 24; ++v)
    {
        const Vector3 p = boxes[0]->Position(v);
        const Vector3 q = joined->Position(24 + v);
        EXPECT_FLOAT_EQ(p.x + 3, q.x);
        // A translation leaves the normal bytes at offset 12 unchanged.
        EXPECT_EQ(0, std::memcmp(joined->Vertex(24 + v) + 12, boxes[0]->Vertex(v) + 12, 12));
    }
    // Starting at 1 shows that the call really writes 0 when the joined mesh has no table.
    std::uint32_t entries = 1;
    joined->GetAttributeTable(nullptr, &entries);
    EXPECT_EQ(0u, entries);

    // A quarter turn about z turns (1, 0, 0) into (0, 1, 0).
    MatrixRotationZ(&transforms[1], std::numbers::pi_v<float> / 2);
    Mesh* turned = nullptr;
    ASSERT_EQ(
        Ok, ConcatenateMeshes(boxes, 2, MeshOption::Managed, transforms, nullptr, nullptr, device, &turned));
    Keep(turned);
    for (std::uint32_t v = 0; v < 24; ++v)
    {
        const auto n = Read<Vector3>(*boxes[0], v, 12);
        // Only normals exactly along +x are checked, since the quarter turn maps them to +y.
        if (n.x == 1)
        {
            const auto m = Read<Vector3>(*turned, 24 + v, 12);
            EXPECT_NEAR(0, m.x, 1e-6);
            EXPECT_NEAR(1, m.y, 1e-6);
        }
    }

    // Position-only part first: the joined layout is position then normal, the first part's normals zero.
    Mesh* bare = nullptr;
    ASSERT_EQ(Ok, CreateMeshFVF(1, 3, MeshOption::Managed, Fvf::Xyz, device, &bare));
    Keep(bare);
    Mesh* mixed[2] = {bare, boxes[0]};
    Mesh* both = nullptr;
    // The bare mesh comes first. The joined layout still gains the box's normal, placed at offset
    // 12 after the position.
    ASSERT_EQ(Ok, ConcatenateMeshes(mixed, 2, MeshOption::Managed, nullptr, nullptr, nullptr, device, &both));
    Keep(both);
    VertexElement layout[MaxDeclarationLength];
    both->GetDeclaration(layout);
    ASSERT_EQ(2u, GetDeclLength(layout));
    EXPECT_EQ(DeclUsage::Normal, layout[1].Usage);
    EXPECT_EQ(12u, layout[1].Offset);
    for (std::uint32_t v = 0; v < 3; ++v)
    {
        // The bare mesh's three vertices have no normal, so theirs are filled with zeros.
        EXPECT_EQ((std::array<float, 3>{0, 0, 0}), (Read<std::array<float, 3>>(*both, v, 12)));
    }

    // 70,000 vertices need 32-bit indices.
    Mesh* large[2] = {};
    ASSERT_EQ(Ok, CreateMeshFVF(1, 40000, MeshOption::SystemMem, Fvf::Xyz, device, &large[0]));
    ASSERT_EQ(Ok, CreateMeshFVF(1, 30000, MeshOption::SystemMem, Fvf::Xyz, device, &large[1]));
    Keep(large[0]);
    Keep(large[1]);
    Mesh* big = nullptr;
    // 40,000 + 30,000 vertices exceed what 16-bit indices can address, so the join is refused and
    // the output stays null.
    EXPECT_EQ(InvalidCall,
              ConcatenateMeshes(large, 2, MeshOption::SystemMem, nullptr, nullptr, nullptr, device, &big));
    EXPECT_EQ(nullptr, big);
    ASSERT_EQ(Ok, ConcatenateMeshes(large, 2, MeshOption::SystemMem | MeshOption::Use32Bit, nullptr, nullptr,
                                    nullptr, device, &big));
    Keep(big);
    EXPECT_EQ(70000u, big->GetNumVertices());
}

// Every face's (p1 - p0) x (p2 - p0) points away from the centre (or the centre line) it is given.
void ExpectOutward(const Mesh& mesh, Vector3 (*centreOf)(Vector3), const char* what)
{
    const std::vector<std::uint32_t> indices = mesh.Indices();
    for (std::size_t i = 0; i < indices.size(); i += 3)
    {
        const Vector3 p0 = mesh.Position(indices[i]);
        const Vector3 p1 = mesh.Position(indices[i + 1]);
        const Vector3 p2 = mesh.Position(indices[i + 2]);
        // The face normal is taken from the edges p1 - p0 and p2 - p0, so its direction follows
        // the winding.
        const Vector3 cross =
            Vec3Cross({p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z});
        const Vector3 middle{(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3};
        // The reference point is computed from the face's centroid, which lets curved shapes use a
        // per-face centre.
        const Vector3 centre = centreOf(middle);
        const Vector3 away{middle.x - centre.x, middle.y - centre.y, middle.z - centre.z};
        // A positive dot product means the normal points away from the reference point. The helper
        // stops at the first face that does not.
        ASSERT_GT(Vec3Dot(cross, away), 0.0f) << what << " face " << i / 3;
    }
}

TEST_F(MeshTest, PrimitivesAreClosedAndWoundOutward)
{
    Mesh* box = nullptr;
    ByteBuffer* boxAdjacency = nullptr;
    ASSERT_EQ(Ok, CreateBox(device, 1, 2, 3, &box, &boxAdjacency));
    Keep(box);
    EXPECT_EQ(24u, box->GetNumVertices());
    EXPECT_EQ(12u, box->GetNumFaces());
    // A created box defaults to the Managed option.
    EXPECT_EQ(MeshOption::Managed, box->GetOptions());
    const auto* adjacency = static_cast<const std::uint32_t*>(boxAdjacency->GetBufferPointer());
    // The adjacency CreateBox hands back (12 faces times 3 = 36 entries) must equal
    // GenerateAdjacency's with epsilon 0.
    EXPECT_EQ(Adjacency(*box), std::vector<std::uint32_t>(adjacency, adjacency + 36));
    boxAdjacency->Release();

    Mesh* sphere = nullptr;
    ASSERT_EQ(Ok, CreateSphere(device, 1, 8, 4, &sphere, nullptr));
    Keep(sphere);
    for (std::uint32_t v = 0; v < sphere->GetNumVertices(); ++v)
    {
        const Vector3 p = sphere->Position(v);
        const auto n = Read<Vector3>(*sphere, v, 12);
        // On a unit sphere each position has length 1 and doubles as its own normal.
        EXPECT_NEAR(1.0f, Vec3Length(p), 1e-6f);
        EXPECT_NEAR(p.x, n.x, 1e-6f);
        EXPECT_NEAR(p.y, n.y, 1e-6f);
        EXPECT_NEAR(p.z, n.z, 1e-6f);
    }
    Mesh* cylinder = nullptr;
    Mesh* cone = nullptr;
    Mesh* torus = nullptr;
    Mesh* teapot = nullptr;
    ASSERT_EQ(Ok, CreateCylinder(device, 0.5f, 0.5f, 2, 12, 3, &cylinder, nullptr));
    // Differing end radii make this cylinder a cone. It and the teapot are checked for closure
    // below but not for winding.
    ASSERT_EQ(Ok, CreateCylinder(device, 0.8f, 0.3f, 1, 10, 2, &cone, nullptr));
    ASSERT_EQ(Ok, CreateTorus(device, 0.25f, 1, 8, 16, &torus, nullptr));
    ASSERT_EQ(Ok, CreateTeapot(device, &teapot, nullptr));
    for (Mesh* mesh : {cylinder, cone, torus, teapot})
    {
        Keep(mesh);
    }
    const std::pair<Mesh*, const char*> closed[] = {{box, "box"},           {sphere, "sphere"},
                                                    {cylinder, "cylinder"}, {cone, "cone"},
                                                    {torus, "torus"},       {teapot, "teapot"}};
    for (const auto& [mesh, what] : closed)
    {
        ExpectClosedAndSymmetric(Adjacency(*mesh), what);
    }
    const auto origin = [](Vector3) { return Vector3{}; };
    ExpectOutward(*box, origin, "box");
    ExpectOutward(*sphere, origin, "sphere");
    ExpectOutward(
        *cylinder,
        [](Vector3 p) {
            // With length 2 the caps lie at z = ±1. Cap faces are measured from the origin, and
            // side faces from the axis point at their own height.
            return std::fabs(p.z) == 1.0f ? Vector3{} : Vector3{0, 0, p.z};
        },
        "cylinder");
    ExpectOutward(
        *torus,
        [](Vector3 p) {
            const float length = std::hypot(p.x, p.y);
            // The ring has radius 1, so the tube's centre nearest a face is its centroid's
            // direction in the xy plane scaled to length 1.
            return Vector3{p.x / length, p.y / length, 0};
        },
        "torus");

    const struct
    {
        const char* what;
        Result result;
    } refusals[] = {
        {"negative box", CreateBox(device, -1, 1, 1, &box, nullptr)},
        {"sphere of 2 slices", CreateSphere(device, 1, 2, 4, &sphere, nullptr)},
        {"sphere of 1 stack", CreateSphere(device, 1, 8, 1, &sphere, nullptr)},
        {"negative cylinder", CreateCylinder(device, 1, 1, -1, 8, 1, &cylinder, nullptr)},
        {"torus of 2 rings", CreateTorus(device, 0.2f, 1, 8, 2, &torus, nullptr)},
    };
    for (const auto& refusal : refusals)
    {
        EXPECT_EQ(InvalidCall, refusal.result) << refusal.what;
    }
}

TEST_F(MeshTest, PoolsFollowTheOptionsAndDefaultPoolMeshesBlockReset)
{
    Mesh* system = nullptr;
    // SystemMem and WriteOnly must reach both the vertex and the index buffer.
    ASSERT_EQ(Ok,
              CreateMeshFVF(2, 4, MeshOption::SystemMem | MeshOption::WriteOnly, Fvf::Xyz, device, &system));
    Keep(system);
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    ASSERT_EQ(Ok, system->GetVertexBuffer(&vertexBuffer));
    ASSERT_EQ(Ok, system->GetIndexBuffer(&indexBuffer));
    VertexBufferDesc vertexDesc;
    IndexBufferDesc indexDesc;
    vertexBuffer->GetDesc(&vertexDesc);
    indexBuffer->GetDesc(&indexDesc);
    EXPECT_EQ(Pool::SystemMemory, vertexDesc.Pool);
    EXPECT_EQ(Pool::SystemMemory, indexDesc.Pool);
    EXPECT_EQ(Usage::WriteOnly, vertexDesc.Usage);
    EXPECT_EQ(Usage::WriteOnly, indexDesc.Usage);
    vertexBuffer->Release();
    indexBuffer->Release();

    Mesh* tooLarge = nullptr;
    // 70,000 vertices without Use32Bit are refused and leave the output null.
    EXPECT_EQ(InvalidCall, CreateMeshFVF(1, 70000, MeshOption::Managed, Fvf::Xyz, device, &tooLarge));
    EXPECT_EQ(nullptr, tooLarge);
    // A mesh with zero faces is refused.
    EXPECT_EQ(InvalidCall, CreateMeshFVF(0, 3, MeshOption::Managed, Fvf::Xyz, device, &tooLarge));

    Mesh* inDefaultPool = nullptr;
    // Options 0 place the mesh in the default pool. It is not kept because it must be released
    // before the second Reset.
    ASSERT_EQ(Ok, CreateMeshFVF(2, 4, 0, Fvf::Xyz, device, &inDefaultPool));
    Device* held = nullptr;
    ASSERT_EQ(Ok, inDefaultPool->GetDevice(&held));
    EXPECT_EQ(device, held);
    // GetDevice added a reference, which is given back here.
    held->Release();
    PresentParameters record = Record(windows[0], 64, 64);
    {
        Platform::DebugOutputCapture traces;
        // Reset is refused while a default-pool mesh exists. The capture takes the debug lines
        // this produces.
        EXPECT_EQ(InvalidCall, device->Reset(&record));
    }
    // A count of 0 shows this was the last reference, which lets the Reset below succeed.
    EXPECT_EQ(0u, inDefaultPool->Release());
    EXPECT_EQ(Ok, device->Reset(&record));
}

// The five primitives side by side, coloured by their normals, turned a little towards the viewer.
TEST_F(MeshTest, DrawsTheFivePrimitives)
{
    // c[0].x and c[0].y move the shape, c[0].z scales it, and c[0].w further scales y. Depth is
    // 0.5 plus a tenth of the turned z. The colour maps each normal component from -1..1 to 0..1.
    constexpr const char* kLitProgram = R"(
layout(location = 0) in vec3 Position;
layout(location = 3) in vec3 Normal;
layout(std140) uniform VertexConstants { vec4 c[256]; };
out vec4 vColor;
out vec2 vTexCoord;
void main()
{
    mat3 turn = mat3(1, 0, 0, 0, 0.8776, -0.4794, 0, 0.4794, 0.8776) *
                mat3(0.8253, 0, 0.5646, 0, 1, 0, -0.5646, 0, 0.8253);
    vec3 p = turn * Position;
    vec3 n = turn * Normal;
    gl_Position = vec4(p.x * c[0].z + c[0].x, p.y * c[0].z * c[0].w + c[0].y, 0.5 + p.z * 0.1, 1);
    vColor = vec4(n * 0.5 + 0.5, 1);
    vTexCoord = vec2(0);
}
)";
    Shader* lit = nullptr;
    std::string log;
    ASSERT_EQ(Ok, device->CreateVertexShader(kLitProgram, &lit, &log)) << log;
    UseTarget(320, 64, 0xFF000000u);
    Mesh* shapes[5] = {};
    ASSERT_EQ(Ok, CreateBox(device, 1.2f, 1.2f, 1.2f, &shapes[0], nullptr));
    ASSERT_EQ(Ok, CreateSphere(device, 0.8f, 24, 12, &shapes[1], nullptr));
    ASSERT_EQ(Ok, CreateCylinder(device, 0.6f, 0.4f, 1.4f, 20, 2, &shapes[2], nullptr));
    ASSERT_EQ(Ok, CreateTorus(device, 0.22f, 0.6f, 12, 24, &shapes[3], nullptr));
    ASSERT_EQ(Ok, CreateTeapot(device, &shapes[4], nullptr));
    device->SetVertexShader(lit);
    device->SetPixelShader(colourProgram);
    ASSERT_EQ(Ok, device->BeginScene());
    for (int i = 0; i < 5; ++i)
    {
        Keep(shapes[i]);
        // The x centres -0.8, -0.4, 0, 0.4 and 0.8 fall at pixels 32, 96, 160, 224 and 288, the
        // middles of five 64-pixel slots. The y factor 5 matches the target being five times wider
        // than tall.
        const float place[4] = {-0.8f + 0.4f * static_cast<float>(i), 0, 0.17f, 5.0f};
        device->SetVertexShaderConstantF(0, place, 1);
        EXPECT_EQ(Ok, shapes[i]->DrawSubset(0)) << i;
    }
    ASSERT_EQ(Ok, device->EndScene());
    lit->Release();
    const std::vector<std::uint32_t> pixels = Pixels(target);
    // The image is saved to the output path for inspection.
    ASSERT_EQ(Ok, SaveSurfaceToPng(target, OutputPath("primitives.png")));
    // Every slot is covered in its middle but for the torus, whose hole shows the background.
    for (int i = 0; i < 5; ++i)
    {
        int covered = 0;
        for (int y = 0; y < 64; ++y)
        {
            for (int x = 64 * i; x < 64 * i + 64; ++x)
            {
                // Any non-black pixel counts as covered in the slot's 64 x 64 square.
                covered += pixels[y * 320 + x] != 0xFF000000u;
            }
        }
        EXPECT_GT(covered, 400) << i;
        // The centre pixel of each slot is black only for the torus.
        EXPECT_EQ(i == 3, pixels[32 * 320 + 32 + 64 * i] == 0xFF000000u) << i;
    }
    // The sphere's middle shows the side facing the viewer (normal towards -z: little blue); a wrong
    // winding would cull it and show the far side.
    EXPECT_LT(pixels[32 * 320 + 96] & 0xFF, 0x60u);
}

} // namespace
} // namespace GfxTesting
