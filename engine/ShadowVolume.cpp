/*
 * Replaces a mesh container's mesh with a shadow-volume mesh, in one of two forms.
 * BuildShadowVolume gives each face its own three vertices and fills every edge between faces of
 * different normals with a quad, so a vertex program can extrude it. BuildShrunkShadowVolume
 * extrudes for one fixed light here, building a position-only mesh with caps and silhouette quads.
 * Both read the source layout through the vertex-element helpers and use the container's
 * adjacency, making it when missing, to find each face's neighbours. Both end the program on an
 * open edge and pass the finished mesh to ReplaceMesh, which also rebuilds the adjacency for the
 * new faces.
 */
#include "engine/ShadowVolume.h"

#include "engine/VertexElements.h"
#include "foundation/Debug.h"
#include "platform/gfxkit/UtilityTrace.h"
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/gfxkit/mesh/MeshPreparation.h"
#include "platform/os/MessageBox.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Qen
{

namespace
{

using Platform::GfxKit::Mesh;
using Platform::GfxKit::NoNeighbour;
namespace DeclType = Platform::Gfx::DeclType;
namespace DeclUsage = Platform::Gfx::DeclUsage;

// Above this many vertices a 16-bit index cannot address them all, so IndexOptions then asks for
// 32-bit indices.
constexpr std::uint32_t kMaxShortIndexVertices = 65535;
// Marks a representative vertex whose plain or extruded copy has not yet been appended to the
// output.
constexpr std::uint32_t kNotMade = 0xFFFFFFFF;

Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector3 AddScaled(const Vector3& a, const Vector3& b, float s)
{
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

bool Equal(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

Vector3 ReadVector(const Mesh& mesh, std::uint32_t vertex, const VertexElement& element)
{
    Vector3 v;
    // Copies the three floats at the element's offset inside the vertex; memcpy reads them
    // whatever the alignment of the vertex bytes.
    std::memcpy(&v, mesh.Vertex(vertex) + element.Offset, sizeof v);
    return v;
}

// The container's adjacency, made when it has none.
const std::uint32_t* Adjacency(CMeshContainer& container)
{
    if (container.pAdjacency == nullptr)
    {
        // Three entries per face, one neighbour per edge; the container keeps the array, so later
        // calls reuse it and ReplaceMesh frees it.
        container.pAdjacency = new std::uint32_t[std::size_t(container.mesh->GetNumFaces()) * 3];
        container.mesh->GenerateAdjacency(0.0f, container.pAdjacency);
    }
    return container.pAdjacency;
}

// The edge of face `a` that leads back to face f; 3 when none does.
std::uint32_t EdgeBack(const std::uint32_t* adjacency, std::uint32_t a, std::uint32_t f)
{
    std::uint32_t m = 0;
    // Example: if face a's entries are {9, f, 4}, the loop stops at m = 1, the edge of a that it
    // shares with f.
    while (m < 3 && adjacency[3 * a + m] != f)
    {
        ++m;
    }
    return m;
}

[[noreturn]] void NotClosed(const char* modelName, const CMeshContainer& container)
{
    BaseLib::DebugMessageBox(
        Platform::MessageBoxOk, "shadow volume error", "geometry is not closed!\n  model = %s\n  mesh = %s\n",
        modelName != nullptr ? modelName : "", container.Name != nullptr ? container.Name : "");
    // Never returns, so a caller needs no path after an open edge.
    std::exit(-1);
}

// The new mesh takes the container's place with a fresh adjacency.
void ReplaceMesh(CMeshContainer& container, Mesh* mesh)
{
    SetMeshContainerMesh(container, mesh);
    // Drops the creation reference once the container holds the mesh; the old adjacency describes
    // the replaced faces, so it is freed and generated again for the new ones.
    mesh->Release();
    delete[] container.pAdjacency;
    container.pAdjacency = new std::uint32_t[std::size_t(mesh->GetNumFaces()) * 3];
    mesh->GenerateAdjacency(0.0f, container.pAdjacency);
}

std::uint32_t IndexOptions(std::uint32_t options, std::size_t vertices)
{
    // Example: 30,000 faces give 90,000 corner vertices, above 65,535, so Use32Bit is added;
    // 20,000 faces give 60,000 and the flag is removed even when the source had it.
    return vertices > kMaxShortIndexVertices ? options | Platform::GfxKit::MeshOption::Use32Bit
                                             : options & ~Platform::GfxKit::MeshOption::Use32Bit;
}

} // namespace

void BuildShadowVolume(CMeshContainer& container, float pullIn, const char* modelName)
{
    Mesh& source = *container.mesh;
    VertexElement declaration[kVertexDeclarationRoom];
    ReadMeshDeclaration(source, declaration);
    const int position = FindVertexElement(declaration, DeclUsage::Position, 0);
    const int normal = FindVertexElement(declaration, DeclUsage::Normal, 0);
    const int indices = FindVertexElement(declaration, DeclUsage::BlendIndices, 0);
    const int weights = FindVertexElement(declaration, DeclUsage::BlendWeight, 0);
    // Without positions nothing can be built, and the container keeps its mesh; normals, blend
    // indices and weights are optional and only add their own output elements.
    if (position < 0)
    {
        return;
    }

    // The output layout: blend weights keep their source type, so every weight arrives whole.
    VertexElement layout[kVertexDeclarationRoom];
    InitVertexDeclaration(layout);
    AddVertexElement(layout, {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0});
    AddVertexElement(layout, {0, 0, DeclType::Float3, 0, DeclUsage::Normal, 0});
    const int indicesOut =
        indices >= 0 ? AddVertexElement(layout, {0, 0, DeclType::Color, 0, DeclUsage::BlendIndices, 0}) : -1;
    const int weightsOut =
        weights >= 0
            ? AddVertexElement(layout, {0, 0, declaration[weights].Type, 0, DeclUsage::BlendWeight, 0})
            : -1;
    // Example: with blend indices and 12-byte weights the stride is 12 + 12 + 4 + 12 = 40; with
    // neither it is 24.
    const std::uint32_t stride = Platform::GfxKit::GetDeclVertexSize(layout, 0);

    const std::uint32_t faces = source.GetNumFaces();
    const std::vector<std::uint32_t> corners = source.Indices();
    const std::uint32_t* adjacency = Adjacency(container);
    // One output vertex per face corner: corner j of face f becomes vertex 3f + j, so no two faces
    // share a vertex.
    std::vector<std::uint8_t> vertices(std::size_t(faces) * 3 * stride);
    std::vector<Vector3> faceNormals(faces);
    for (std::uint32_t f = 0; f < faces; ++f)
    {
        Vector3 p[3];
        for (int j = 0; j < 3; ++j)
        {
            p[j] = ReadVector(source, corners[3 * f + j], declaration[position]);
        }
        // (p0 - p1) × (p0 - p2) equals (p1 - p0) × (p2 - p0), so the normal follows the face's
        // winding.
        Vector3 n = Platform::GfxKit::Vec3Cross(Sub(p[0], p[1]), Sub(p[0], p[2]));
        Platform::GfxKit::Vec3Normalize(&n, &n);
        faceNormals[f] = n;
        for (int j = 0; j < 3; ++j)
        {
            const std::uint32_t from = corners[3 * f + j];
            std::uint8_t* out = vertices.data() + (std::size_t(3) * f + j) * stride;
            Vector3 at = p[j];
            if (normal >= 0)
            {
                // Moves the corner back along its own source normal by pullIn before it is stored.
                at = AddScaled(at, ReadVector(source, from, declaration[normal]), -pullIn);
            }
            // Offsets 0 and 12 hold because position and normal were added first to the layout, in
            // that order.
            std::memcpy(out, &at, 12);
            std::memcpy(out + 12, &n, 12);
            if (indicesOut >= 0)
            {
                std::memcpy(out + layout[indicesOut].Offset,
                            source.Vertex(from) + declaration[indices].Offset, 4);
            }
            if (weightsOut >= 0)
            {
                std::memcpy(out + layout[weightsOut].Offset,
                            source.Vertex(from) + declaration[weights].Offset,
                            GetDeclTypeSize(declaration[weights].Type));
            }
        }
    }

    std::vector<std::uint32_t> triangles;
    triangles.reserve(std::size_t(faces) * 9);
    // The first 3 · faces indices draw every face from its own three corners.
    for (std::uint32_t i = 0; i < faces * 3; ++i)
    {
        triangles.push_back(i);
    }
    for (std::uint32_t f = 0; f < faces; ++f)
    {
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            // Entry k is the neighbour across edge k, the edge from corner k to corner k + 1.
            const std::uint32_t a = adjacency[3 * f + k];
            if (a == NoNeighbour)
            {
                NotClosed(modelName, container);
            }
            // Each shared edge is seen from both of its faces, and only the lower-numbered face
            // emits it. Example: faces 2 and 5 share an edge; at f = 2 the quad is made, while at
            // f = 5 a < f gives m = 3 and the edge is skipped.
            const std::uint32_t m = a > f ? EdgeBack(adjacency, a, f) : 3;
            // Faces with identical normals cannot have a silhouette between them, so their edge
            // gets no quad; an edge whose neighbour does not point back is skipped too.
            if (m == 3 || Equal(faceNormals[f], faceNormals[a]))
            {
                continue;
            }
            // Neighbouring faces traverse the shared edge in opposite order, so f's corners k + 1
            // and k face a's corners m and m + 1. The two triangles join f's copy of the edge to
            // a's copy.
            triangles.insert(triangles.end(), {3 * f + (k + 1) % 3, 3 * f + k, 3 * a + m});
            triangles.insert(triangles.end(), {3 * a + m, 3 * f + k, 3 * a + (m + 1) % 3});
        }
    }

    Mesh* volume = nullptr;
    Platform::Gfx::Device* device = nullptr;
    source.GetDevice(&device);
    // Three indices per triangle: the faces plus two triangles per emitted edge.
    const auto triangleCount = static_cast<std::uint32_t>(triangles.size() / 3);
    // The vertex count is the 3 · faces corner copies; the source's options are kept except the
    // index width.
    const Platform::Gfx::Result made = Platform::GfxKit::CreateMesh(
        triangleCount, faces * 3, IndexOptions(source.GetOptions(), std::size_t(faces) * 3), layout, device,
        &volume);
    // GetDevice added a reference, which is not needed once CreateMesh has returned.
    device->Release();
    if (Platform::Gfx::Failed(made))
    {
        BaseLib::DebugOutput("shadow volume of mesh %s in %s could not be made\n",
                             container.Name != nullptr ? container.Name : "",
                             modelName != nullptr ? modelName : "");
        return;
    }
    volume->SetVertexBytes(vertices);
    volume->SetIndices(triangles);
    ReplaceMesh(container, volume);
    // DebugMute returns the previous mute state, which is restored right after the weld.
    const bool previous = Platform::GfxKit::DebugMute(true);
    const Platform::GfxKit::WeldEpsilons exact{};
    // Value-initialised epsilons are all zero; the adjacency array is passed as both input and
    // output, so it is updated in place.
    Platform::GfxKit::WeldVertices(container.mesh,
                                   Platform::GfxKit::WeldFlag::WeldPartialMatches |
                                       Platform::GfxKit::WeldFlag::DoNotSplit,
                                   &exact, container.pAdjacency, container.pAdjacency, nullptr, nullptr);
    Platform::GfxKit::DebugMute(previous);
}

void BuildShrunkShadowVolume(CMeshContainer& container, const Vector3& lightDirection,
                             const Vector3& lightPosition, float extrusion, float pullIn,
                             const char* modelName)
{
    Mesh& source = *container.mesh;
    VertexElement declaration[kVertexDeclarationRoom];
    ReadMeshDeclaration(source, declaration);
    const int position = FindVertexElement(declaration, DeclUsage::Position, 0);
    const int normal = FindVertexElement(declaration, DeclUsage::Normal, 0);
    if (position < 0)
    {
        return;
    }
    const char* model = modelName != nullptr ? modelName : "";
    const char* mesh = container.Name != nullptr ? container.Name : "";

    // The light in the mesh's own space.
    Matrix toMesh;
    if (container.owner != nullptr)
    {
        Platform::GfxKit::MatrixInverse(&toMesh, nullptr, &container.owner->combinedMatrix);
    }
    // A directional light ignores the position: every vertex is moved along the same direction.
    const bool directional = lightPosition.x == FLT_MAX;
    Vector3 light;
    Vector3 direction;
    Platform::GfxKit::Vec3TransformCoord(&light, &lightPosition, &toMesh);
    Platform::GfxKit::Vec3TransformNormal(&direction, &lightDirection, &toMesh);
    // A zero direction is left as it is rather than normalized.
    if (Platform::GfxKit::Vec3Length(direction) > 0.0f)
    {
        Platform::GfxKit::Vec3Normalize(&direction, &direction);
    }

    // Positions, pulled in along the normals when there are normals to pull along.
    const std::uint32_t count = source.GetNumVertices();
    std::vector<Vector3> positions(count);
    for (std::uint32_t v = 0; v < count; ++v)
    {
        positions[v] = ReadVector(source, v, declaration[position]);
        // The pulled positions are used for the whole volume, caps and extrusion alike.
        if (pullIn != 0.0f && normal >= 0)
        {
            positions[v] = AddScaled(positions[v], ReadVector(source, v, declaration[normal]), -pullIn);
        }
    }
    const std::uint32_t* adjacency = Adjacency(container);
    std::vector<std::uint32_t> representatives(count);
    // Maps each vertex to a representative, and vertices that share a representative are treated
    // as one point. This lets caps and quads join through a single output vertex per point.
    source.ConvertAdjacencyToPointReps(adjacency, representatives.data());
    for (std::uint32_t v = 0; v < count; ++v)
    {
        // Pull-in moves each corner along its own normal, so split normals at a hard edge would
        // turn one shared point into several positions under one representative.
        if (!Equal(positions[v], positions[representatives[v]]))
        {
            BaseLib::DebugMessageBox(
                Platform::MessageBoxOk, "shadow volume error",
                "ShadowVolumeShrink doesn't work with HardEdges in ShadowMesh!\n  model = %s\n  mesh = %s\n",
                model, mesh);
            std::exit(-1);
        }
    }

    const std::uint32_t faces = source.GetNumFaces();
    const std::vector<std::uint32_t> corners = source.Indices();
    std::vector<Vector3> out;
    // Output index of each representative's extruded and plain copies; each copy is appended at
    // most once, on first use, in first-use order.
    std::vector<std::uint32_t> extruded(count, kNotMade);
    std::vector<std::uint32_t> plain(count, kNotMade);
    std::vector<bool> away(faces);
    // For a point light, the unit direction from the light to the point; for a directional light,
    // the shared direction.
    const auto lightVector = [&](const Vector3& at) {
        if (directional)
        {
            return direction;
        }
        Vector3 l = Sub(at, light);
        if (Platform::GfxKit::Vec3Length(l) > 0.0f)
        {
            Platform::GfxKit::Vec3Normalize(&l, &l);
        }
        return l;
    };
    const auto extrudedOf = [&](std::uint32_t vertex) {
        const std::uint32_t r = representatives[vertex];
        if (extruded[r] == kNotMade)
        {
            extruded[r] = static_cast<std::uint32_t>(out.size());
            // Example: a point at (0,0,0), a direction of (0,-1,0) and an extrusion of 100 give
            // (0,-100,0).
            out.push_back(AddScaled(positions[r], lightVector(positions[r]), extrusion));
        }
        return extruded[r];
    };
    const auto plainOf = [&](std::uint32_t vertex) {
        const std::uint32_t r = representatives[vertex];
        if (plain[r] == kNotMade)
        {
            plain[r] = static_cast<std::uint32_t>(out.size());
            out.push_back(positions[r]);
        }
        return plain[r];
    };
    std::vector<std::uint32_t> triangles;
    for (std::uint32_t f = 0; f < faces; ++f)
    {
        const Vector3& p0 = positions[corners[3 * f]];
        // Only the sign of the dot product is used, so l is not normalized here.
        const Vector3 l = directional ? direction : Sub(p0, light);
        const Vector3 n = Platform::GfxKit::Vec3Cross(Sub(positions[corners[3 * f + 1]], p0),
                                                      Sub(positions[corners[3 * f + 2]], p0));
        // True when the winding normal points away from the light: such faces form the back cap
        // from extruded copies, and the rest stay at their own positions as the front cap.
        away[f] = Platform::GfxKit::Vec3Dot(l, n) > 0.0f;
        for (int j = 0; j < 3; ++j)
        {
            triangles.push_back(away[f] ? extrudedOf(corners[3 * f + j]) : plainOf(corners[3 * f + j]));
        }
    }
    // With zero extrusion each extruded copy lies on its plain copy, so no silhouette quads are
    // made.
    if (extrusion != 0.0f)
    {
        for (std::uint32_t f = 0; f < faces; ++f)
        {
            for (std::uint32_t k = 0; k < 3; ++k)
            {
                const std::uint32_t a = adjacency[3 * f + k];
                if (a == NoNeighbour)
                {
                    Platform::MessageBoxA(nullptr, "shadow geometry is not closed!", "Error", 0);
                    std::exit(-1);
                }
                const std::uint32_t m = EdgeBack(adjacency, a, f);
                // A silhouette edge lies between a face turned away (f) and a face toward the
                // light (a). Taking it only from the away side makes one quad per edge.
                if (!away[f] || away[a] || m == 3)
                {
                    continue;
                }
                const std::uint32_t fk = corners[3 * f + k];
                const std::uint32_t fk1 = corners[3 * f + (k + 1) % 3];
                const std::uint32_t am = corners[3 * a + m];
                const std::uint32_t am1 = corners[3 * a + (m + 1) % 3];
                // Face a runs the shared edge in reverse, so am matches fk1 and am1 matches fk;
                // the quad joins the extruded edge to the plain one.
                triangles.insert(triangles.end(), {extrudedOf(fk1), extrudedOf(fk), plainOf(am)});
                triangles.insert(triangles.end(), {plainOf(am), extrudedOf(fk), plainOf(am1)});
            }
        }
    }

    Platform::Gfx::Device* device = nullptr;
    source.GetDevice(&device);
    Mesh* volume = nullptr;
    const Platform::Gfx::Result made = Platform::GfxKit::CreateMeshFVF(
        static_cast<std::uint32_t>(triangles.size() / 3), static_cast<std::uint32_t>(out.size()),
        IndexOptions(Platform::GfxKit::MeshOption::SystemMem | Platform::GfxKit::MeshOption::Dynamic,
                     out.size()),
        Platform::Gfx::Fvf::Xyz, device, &volume);
    device->Release();
    if (Platform::Gfx::Failed(made))
    {
        BaseLib::DebugOutput("shadow volume of mesh %s in %s could not be made\n", mesh, model);
        return;
    }
    // Fvf::Xyz takes 12 bytes per vertex, three floats, the layout of each Vector3 copied here.
    std::vector<std::uint8_t> bytes(out.size() * 12);
    std::memcpy(bytes.data(), out.data(), bytes.size());
    volume->SetVertexBytes(bytes);
    volume->SetIndices(triangles);
    ReplaceMesh(container, volume);
}

} // namespace Qen
