// Cloning, optimising and joining meshes.

#include "platform/gfxkit/mesh/ElementValues.h"
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/gfxkit/mesh/MeshGeometry.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace Platform::GfxKit
{

using namespace Gfx;

namespace
{

// Scans in declaration order and returns the first element in stream 0 with both the usage and the
// usage index, or null when none matches; elements in other streams are never found, so every
// caller here works on stream 0 only.
const VertexElement* FindElement(const std::vector<VertexElement>& elements, std::uint8_t usage,
                                 std::uint8_t usageIndex)
{
    for (const VertexElement& element : elements)
    {
        if (element.Stream == 0 && element.Usage == usage && element.UsageIndex == usageIndex)
        {
            return &element;
        }
    }
    return nullptr;
}

// Copies one vertex's elements into another layout: by usage and usage index, bytes when the types
// match, else through four floats; elements without a source stay as they are (zero).
void CopyVertex(const std::vector<VertexElement>& from, const std::uint8_t* source,
                const std::vector<VertexElement>& to, std::uint8_t* target)
{
    for (const VertexElement& out : to)
    {
        // Output elements outside stream 0 get nothing written.
        if (out.Stream != 0)
        {
            continue;
        }
        // An output element with no source keeps whatever the target already holds. Both callers
        // zero-fill their vertex buffers first, so such elements come out as zero.
        const VertexElement* in = FindElement(from, out.Usage, out.UsageIndex);
        if (in == nullptr)
        {
            continue;
        }
        if (in->Type == out.Type)
        {
            std::memcpy(target + out.Offset, source + in->Offset, ElementSize(out.Type));
        }
        else
        {
            // The types differ, so the value is read as four floats and written back in the output
            // type. Any narrowing or dropped components follow WriteElement's rules.
            WriteElement(out.Type, ReadElement(in->Type, source + in->Offset), target + out.Offset);
        }
    }
}

// Takes the list by value and appends the DeclarationEnd terminator, so `.data()` can be passed
// where a terminated declaration is expected. The returned temporary lives until the end of the
// full expression that uses it, which covers the call it is passed to.
std::vector<VertexElement> WithEnd(std::vector<VertexElement> elements)
{
    elements.push_back(DeclarationEnd);
    return elements;
}

} // namespace

// Makes a mesh with the same face and vertex counts in the given declaration and converts each
// vertex element by element. Indices, per-face attributes and the attribute table are copied
// unchanged, which is valid because faces keep their order.
Result Mesh::CloneMesh(std::uint32_t options, const VertexElement* declaration, Device* device,
                       Mesh** clone) const
{
    Mesh* made = nullptr;
    // The new mesh is made before the output is cleared. On failure the caller gets a null mesh
    // and Make's result.
    const Result result = Make(device, faceCount_, vertexCount_, options, declaration, 0, &made);
    if (clone != nullptr)
    {
        *clone = nullptr;
    }
    if (Failed(result))
    {
        return result;
    }
    // Zero-filled so that output elements without a matching input element read as zero.
    std::vector<std::uint8_t> bytes(std::size_t(vertexCount_) * made->stride_, 0);
    for (std::uint32_t v = 0; v < vertexCount_; ++v)
    {
        CopyVertex(elements_, Vertex(v), made->elements_, bytes.data() + std::size_t(v) * made->stride_);
    }
    made->SetVertexBytes(bytes);
    made->SetIndices(Indices());
    made->attributes_ = attributes_;
    // The table is copied rather than rebuilt: face order and attributes are the same as the
    // source's.
    made->table_ = table_;
    *clone = made;
    return Ok;
}

Result Mesh::CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, Device* device, Mesh** clone) const
{
    // An FVF code that yields no elements is refused before any mesh is made.
    const std::vector<VertexElement> elements = ElementsOfFvf(fvf);
    if (elements.empty())
    {
        if (clone != nullptr)
        {
            *clone = nullptr;
        }
        return InvalidCall;
    }
    const Result result = CloneMesh(options, WithEnd(elements).data(), device, clone);
    // The FVF code is recorded only on the clone, and only once the clone exists.
    if (Succeeded(result))
    {
        (*clone)->fvf_ = fvf;
    }
    return result;
}

// Works in two phases. First it computes the new face order, the kept vertices, the remapped
// adjacency and indices, and the remap buffer, all without touching the mesh. Then it commits.
// Every refusal before the commit leaves the mesh as it was, and a failed Rebuild releases the
// remap buffer it made.
Result Mesh::OptimizeInplace(std::uint32_t flags, const std::uint32_t* adjacencyIn,
                             std::uint32_t* adjacencyOut, std::uint32_t* faceRemap, ByteBuffer** vertexRemap)
{
    if (vertexRemap != nullptr)
    {
        *vertexRemap = nullptr;
    }
    // A copy taken before anything changes. All later remapping reads the old indices from it.
    const std::vector<std::uint32_t> indices = Indices();

    // Faces: grouped by rising attribute, in their old order within a group. The vertex-cache order is
    // the old order: any order within a group is allowed.
    std::vector<std::uint32_t> order(faceCount_);
    // order[newFace] is the old face number; it starts as the identity.
    std::iota(order.begin(), order.end(), 0u);
    if (flags & MeshOptimize::AttributeSort)
    {
        // A stable sort keeps equal attributes in their old order. Example: attributes [2,0,2,0]
        // give order [1,3,0,2].
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return attributes_[a] < attributes_[b]; });
    }

    // Vertices: those no face uses go, the rest keep their order.
    std::vector<std::uint32_t> kept;
    // newIndexOf maps an old vertex to its new number. Vertices that are dropped keep NoNeighbour.
    std::vector<std::uint32_t> newIndexOf(vertexCount_, NoNeighbour);
    if (flags & MeshOptimize::Compact)
    {
        std::vector<bool> used(vertexCount_, false);
        for (std::uint32_t index : indices)
        {
            // Indices at or past the vertex count mark nothing as used; they are turned into 0
            // further down.
            if (index < vertexCount_)
            {
                used[index] = true;
            }
        }
        for (std::uint32_t v = 0; v < vertexCount_; ++v)
        {
            if (used[v])
            {
                // New numbers follow old vertex order. Example: with used = [no, yes, yes], kept
                // is [1,2] and newIndexOf is [NoNeighbour,0,1].
                newIndexOf[v] = static_cast<std::uint32_t>(kept.size());
                kept.push_back(v);
            }
        }
    }
    else
    {
        kept.resize(vertexCount_);
        std::iota(kept.begin(), kept.end(), 0u);
        std::iota(newIndexOf.begin(), newIndexOf.end(), 0u);
    }
    // Under Compact this is reached when no face uses a valid vertex, and also when the mesh has
    // no vertices at all.
    if (kept.empty())
    {
        return InvalidCall; // a mesh keeps at least one vertex
    }

    std::vector<std::uint32_t> newAdjacency;
    if (adjacencyOut != nullptr)
    {
        std::vector<std::uint32_t> generated;
        if (adjacencyIn == nullptr)
        {
            generated.resize(indices.size());
            // Adjacency is generated from the mesh as it is on entry, with a zero epsilon, and
            // only when the caller wants adjacency out.
            GenerateAdjacency(0.0f, generated.data());
            adjacencyIn = generated.data();
        }
        std::vector<std::uint32_t> newFaceOf(faceCount_);
        for (std::uint32_t f = 0; f < faceCount_; ++f)
        {
            // Inverts order, so newFaceOf[oldFace] is the new face number.
            newFaceOf[order[f]] = f;
        }
        newAdjacency.resize(indices.size());
        for (std::uint32_t f = 0; f < faceCount_; ++f)
        {
            for (std::uint32_t k = 0; k < 3; ++k)
            {
                const std::uint32_t neighbour = adjacencyIn[std::size_t(order[f]) * 3 + k];
                // Neighbour numbers are moved into the new face numbering; any entry that is not a
                // face becomes NoNeighbour. With order [1,3,0,2], newFaceOf is [2,0,3,1], so an
                // old neighbour 3 becomes 1.
                newAdjacency[std::size_t(f) * 3 + k] =
                    neighbour < faceCount_ ? newFaceOf[neighbour] : NoNeighbour;
            }
        }
    }

    std::vector<std::uint32_t> newIndices(indices.size());
    std::vector<std::uint32_t> newAttributes(faceCount_);
    for (std::uint32_t f = 0; f < faceCount_; ++f)
    {
        newAttributes[f] = attributes_[order[f]];
        for (std::uint32_t k = 0; k < 3; ++k)
        {
            const std::uint32_t old = indices[std::size_t(order[f]) * 3 + k];
            // An out-of-range old index becomes vertex 0 in the result.
            newIndices[std::size_t(f) * 3 + k] = old < vertexCount_ ? newIndexOf[old] : 0;
        }
    }
    ByteBuffer* remap = nullptr;
    if (vertexRemap != nullptr)
    {
        // Four bytes per kept vertex. Entry i is the old number of new vertex i.
        const Result made = CreateBuffer(static_cast<std::uint32_t>(kept.size() * 4), &remap);
        if (Failed(made))
        {
            return made;
        }
        std::memcpy(remap->GetBufferPointer(), kept.data(), kept.size() * 4);
    }

    // Read before Rebuild, so it describes the mesh as it was on entry.
    const bool hadTable = !table_.empty();
    // Vertex bytes are rebuilt only when vertices were dropped. Otherwise vertices stay in place
    // and only the indices and attributes change.
    if (kept.size() != vertexCount_)
    {
        std::vector<std::uint8_t> bytes(kept.size() * stride_);
        for (std::size_t v = 0; v < kept.size(); ++v)
        {
            // Copies the kept vertices' raw bytes in their old order.
            std::memcpy(bytes.data() + v * stride_, Vertex(kept[v]), stride_);
        }
        const Result rebuilt =
            Rebuild(faceCount_, static_cast<std::uint32_t>(kept.size()), bytes, newIndices, newAttributes);
        if (Failed(rebuilt))
        {
            if (remap != nullptr)
            {
                remap->Release();
            }
            return rebuilt;
        }
    }
    else
    {
        SetIndices(newIndices);
        attributes_ = newAttributes;
    }
    // The table is regenerated when faces were sorted, or when the mesh already had a table, so it
    // matches the new face order and vertex numbering.
    if ((flags & MeshOptimize::AttributeSort) || hadTable)
    {
        BuildAttributeTable();
    }
    if (adjacencyOut != nullptr)
    {
        // Outputs are written only after every step has succeeded. The input adjacency was fully
        // read into newAdjacency first, so adjacencyOut may be the same array as adjacencyIn.
        std::copy(newAdjacency.begin(), newAdjacency.end(), adjacencyOut);
    }
    if (faceRemap != nullptr)
    {
        // faceRemap[newFace] is the old face number.
        std::copy(order.begin(), order.end(), faceRemap);
    }
    if (vertexRemap != nullptr)
    {
        *vertexRemap = remap;
    }
    return Ok;
}

namespace
{

// The output layout of a join without a declaration: the first input's when all inputs have the same
// one, else every (usage, usage index) once in first-seen order, packed in stream 0.
std::vector<VertexElement> JoinedElements(Mesh* const* meshes, std::uint32_t count)
{
    // The caller guarantees at least one mesh.
    const std::vector<VertexElement>& first = meshes[0]->Elements();
    const auto same = [&](const std::vector<VertexElement>& other) {
        return other.size() == first.size() &&
               std::equal(other.begin(), other.end(), first.begin(),
                          [](const VertexElement& a, const VertexElement& b) {
                              // Two elements count as the same only when all six fields match.
                              return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type &&
                                     a.Method == b.Method && a.Usage == b.Usage &&
                                     a.UsageIndex == b.UsageIndex;
                          });
    };
    // All inputs share one layout, the first mesh included, so that layout is used unchanged,
    // other streams and all.
    if (std::all_of(meshes, meshes + count, [&](Mesh* mesh) { return same(mesh->Elements()); }))
    {
        return first;
    }
    std::vector<VertexElement> joined;
    std::uint16_t offset = 0;
    for (std::uint32_t m = 0; m < count; ++m)
    {
        for (const VertexElement& element : meshes[m]->Elements())
        {
            // Elements in other streams are dropped. When inputs disagree on a (usage, usage
            // index) pair, the first mesh that has the pair decides its type and method.
            if (element.Stream != 0 || FindElement(joined, element.Usage, element.UsageIndex) != nullptr)
            {
                continue;
            }
            VertexElement packed = element;
            packed.Offset = offset;
            // Offsets pack elements back to back. Example: if position takes 12 bytes, the next
            // element starts at 12.
            offset = static_cast<std::uint16_t>(offset + ElementSize(element.Type));
            joined.push_back(packed);
        }
    }
    return joined;
}

// Usages transformed as directions (inverse-transpose matrix, then renormalised) rather than as
// points.
bool IsDirection(std::uint8_t usage)
{
    return usage == DeclUsage::Normal || usage == DeclUsage::Tangent || usage == DeclUsage::Binormal;
}

} // namespace

Result ConcatenateMeshes(Mesh* const* meshes, std::uint32_t count, std::uint32_t options,
                         const Matrix* geometryTransforms, const Matrix* textureTransforms,
                         const VertexElement* declaration, Device* device, Mesh** mesh)
{
    if (mesh != nullptr)
    {
        *mesh = nullptr;
    }
    // A non-null texture transform array is refused, as are a null or missing mesh, device or
    // output.
    if (meshes == nullptr || count == 0 || textureTransforms != nullptr || device == nullptr ||
        mesh == nullptr || std::any_of(meshes, meshes + count, [](Mesh* m) { return m == nullptr; }))
    {
        return InvalidCall;
    }
    // Sums are taken in 64 bits, so totals that do not fit 32 bits are refused before anything is
    // made.
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    for (std::uint32_t m = 0; m < count; ++m)
    {
        vertices += meshes[m]->GetNumVertices();
        faces += meshes[m]->GetNumFaces();
    }
    if (vertices > 0xFFFFFFFFu || faces > 0xFFFFFFFFu)
    {
        return InvalidCall;
    }
    std::vector<VertexElement> elements;
    if (declaration != nullptr)
    {
        elements.assign(declaration, declaration + GetDeclLength(declaration));
    }
    else
    {
        elements = JoinedElements(meshes, count);
    }
    Mesh* made = nullptr;
    const Result result =
        Mesh::Make(device, static_cast<std::uint32_t>(faces), static_cast<std::uint32_t>(vertices), options,
                   WithEnd(elements).data(), 0, &made);
    if (Failed(result))
    {
        return result;
    }
    // The stride comes from the new mesh, which follows the output layout, not any input's.
    const std::uint32_t stride = made->GetNumBytesPerVertex();
    std::vector<std::uint8_t> bytes(vertices * stride, 0);
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> attributes;
    indices.reserve(faces * 3);
    attributes.reserve(faces);
    std::uint32_t base = 0;
    for (std::uint32_t m = 0; m < count; ++m)
    {
        const Mesh& input = *meshes[m];
        Matrix normalMatrix;
        // The inverse transpose of this mesh's transform is used for normals, tangents and
        // binormals. It is left unset when there are no transforms, because it is not read then.
        if (geometryTransforms != nullptr)
        {
            Matrix inverse;
            MatrixInverse(&inverse, nullptr, &geometryTransforms[m]);
            MatrixTranspose(&normalMatrix, &inverse);
        }
        for (std::uint32_t v = 0; v < input.GetNumVertices(); ++v)
        {
            std::uint8_t* target = bytes.data() + std::size_t(base + v) * stride;
            CopyVertex(input.Elements(), input.Vertex(v), elements, target);
            if (geometryTransforms == nullptr)
            {
                continue;
            }
            for (const VertexElement& out : elements)
            {
                // Only positions and directions are transformed, and only when this mesh supplied
                // the element. Elements it lacked stay zero.
                if (out.Stream != 0 || FindElement(input.Elements(), out.Usage, out.UsageIndex) == nullptr ||
                    (out.Usage != DeclUsage::Position && !IsDirection(out.Usage)))
                {
                    continue;
                }
                // Reads back the converted output value, so the transform works on what the output
                // type holds.
                const Vector4 value = ReadElement(out.Type, target + out.Offset);
                Vector3 vector{value.x, value.y, value.z};
                if (out.Usage == DeclUsage::Position)
                {
                    // Positions take the full transform, translation included.
                    Vec3TransformCoord(&vector, &vector, &geometryTransforms[m]);
                }
                else
                {
                    Vec3TransformNormal(&vector, &vector, &normalMatrix);
                    Vec3Normalize(&vector, &vector);
                }
                // The fourth component passes through untouched.
                WriteElement(out.Type, {vector.x, vector.y, vector.z, value.w}, target + out.Offset);
            }
        }
        for (std::uint32_t index : input.Indices())
        {
            // Indices shift by the number of vertices of earlier meshes. Example: after a 4-vertex
            // mesh, index 2 becomes 6.
            indices.push_back(base + index);
        }
        // Attributes are copied as they are; no attribute table is built for the joined mesh.
        attributes.insert(attributes.end(), input.Attributes().begin(), input.Attributes().end());
        base += input.GetNumVertices();
    }
    made->SetVertexBytes(bytes);
    made->SetIndices(indices);
    made->SetAttributes(attributes);
    *mesh = made;
    return Ok;
}

} // namespace Platform::GfxKit
