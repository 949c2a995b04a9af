/*
 * Keeps, for a mesh with a fixed vertex count, each bone's name, offset matrix and list of
 * (vertex, weight) influences. From these it turns a mesh into an indexed blended mesh. The
 * setters check bone and vertex numbers first and change nothing when they reject a call.
 * ConvertToIndexedBlendedMesh reads capped influences through VertexInfluences and groups faces
 * into bone combinations that fit a palette. It gives each combination its own copies of its
 * vertices and builds the declaration with BlendedElements. Finally it reorders faces by
 * combination with an attribute sort and writes its optional outputs only after every step has
 * succeeded.
 */
#include "platform/gfxkit/mesh/SkinInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Platform::GfxKit
{

using Gfx::InvalidCall;
using Gfx::Ok;
using Gfx::Result;
using Gfx::VertexElement;
namespace DeclType = Gfx::DeclType;
namespace DeclUsage = Gfx::DeclUsage;

SkinInfo* SkinInfo::Make(std::uint32_t vertices, const VertexElement* declaration, std::uint32_t bones)
{
    auto* skin = new SkinInfo();
    // vertexCount_ sets the range of vertex numbers that SetBoneInfluence accepts. For conversion
    // it must equal the mesh's vertex count.
    skin->vertexCount_ = vertices;
    // A null declaration leaves elements_ empty; otherwise GetDeclLength(declaration) elements are
    // copied.
    if (declaration != nullptr)
    {
        skin->elements_.assign(declaration, declaration + GetDeclLength(declaration));
    }
    skin->bones_.resize(bones);
    return skin;
}

Result CreateSkinInfo(std::uint32_t vertices, const VertexElement* declaration, std::uint32_t bones,
                      SkinInfo** skin)
{
    if (skin == nullptr)
    {
        return InvalidCall;
    }
    *skin = nullptr;
    // A bad_alloc from the allocation or the copies becomes OutOfMemory, with *skin left null.
    try
    {
        *skin = SkinInfo::Make(vertices, declaration, bones);
    }
    catch (const std::bad_alloc&)
    {
        return Gfx::OutOfMemory;
    }
    return Ok;
}

const char* SkinInfo::GetBoneName(std::uint32_t bone) const
{
    // Returns null both for an out-of-range bone and for a bone whose name was never set.
    if (bone >= bones_.size() || !bones_[bone].name)
    {
        return nullptr;
    }
    return bones_[bone].name->c_str();
}

Result SkinInfo::SetBoneName(std::uint32_t bone, const char* name)
{
    if (bone >= bones_.size() || name == nullptr)
    {
        return InvalidCall;
    }
    bones_[bone].name = name;
    return Ok;
}

const Matrix* SkinInfo::GetBoneOffsetMatrix(std::uint32_t bone) const
{
    // The pointer refers into bones_; an out-of-range bone gives null.
    return bone < bones_.size() ? &bones_[bone].offset : nullptr;
}

Result SkinInfo::SetBoneOffsetMatrix(std::uint32_t bone, const Matrix* offset)
{
    if (bone >= bones_.size() || offset == nullptr)
    {
        return InvalidCall;
    }
    bones_[bone].offset = *offset;
    return Ok;
}

std::uint32_t SkinInfo::GetNumBoneInfluences(std::uint32_t bone) const
{
    // Counts every stored entry, including zero or negative weights, which VertexInfluences later
    // skips.
    return bone < bones_.size() ? static_cast<std::uint32_t>(bones_[bone].vertices.size()) : 0;
}

Result SkinInfo::GetBoneInfluence(std::uint32_t bone, std::uint32_t* vertices, float* weights) const
{
    if (bone >= bones_.size())
    {
        return InvalidCall;
    }
    const Bone& b = bones_[bone];
    // Each non-null array must have room for GetNumBoneInfluences(bone) entries; passing null
    // skips that array.
    if (vertices != nullptr)
    {
        std::copy(b.vertices.begin(), b.vertices.end(), vertices);
    }
    if (weights != nullptr)
    {
        std::copy(b.weights.begin(), b.weights.end(), weights);
    }
    return Ok;
}

Result SkinInfo::SetBoneInfluence(std::uint32_t bone, std::uint32_t count, const std::uint32_t* vertices,
                                  const float* weights)
{
    if (bone >= bones_.size() || (count > 0 && (vertices == nullptr || weights == nullptr)))
    {
        return InvalidCall;
    }
    // Every entry is checked before anything is stored, so a rejected call keeps the bone's
    // earlier influences. A count of 0 clears them. Weights only need to be finite, so zero and
    // negative ones are kept, and a vertex may be listed more than once.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (vertices[i] >= vertexCount_ || !std::isfinite(weights[i]))
        {
            return InvalidCall;
        }
    }
    Bone& b = bones_[bone];
    b.vertices.assign(vertices, vertices + count);
    b.weights.assign(weights, weights + count);
    return Ok;
}

std::vector<std::vector<SkinInfo::Influence>> SkinInfo::VertexInfluences(std::uint32_t limit) const
{
    // Per vertex, collects the bones with positive weight, in rising bone order.
    std::vector<std::vector<Influence>> perVertex(vertexCount_);
    for (std::uint32_t bone = 0; bone < bones_.size(); ++bone)
    {
        const Bone& b = bones_[bone];
        for (std::size_t i = 0; i < b.vertices.size(); ++i)
        {
            if (b.weights[i] > 0)
            {
                perVertex[b.vertices[i]].push_back({bone, b.weights[i]});
            }
        }
    }
    for (std::vector<Influence>& influences : perVertex)
    {
        // Vertices at or below the limit keep their weights exactly as set, with no normalising.
        if (influences.size() <= limit)
        {
            continue;
        }
        // The stable sort keeps bone order among equal weights, so a tie drops the higher bone.
        // Example with limit 2: weights 0.5, 0.3 and 0.2 keep 0.5 and 0.3. Dividing by their sum,
        // 0.8, gives 0.625 and 0.375.
        std::stable_sort(influences.begin(), influences.end(),
                         [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
        influences.resize(limit);
        // The sum is taken in double. All kept weights are positive, so it is never zero.
        double sum = 0;
        for (const Influence& influence : influences)
        {
            sum += influence.weight;
        }
        for (Influence& influence : influences)
        {
            influence.weight = static_cast<float>(influence.weight / sum);
        }
    }
    return perVertex;
}

Result SkinInfo::GetMaxVertexInfluences(std::uint32_t* maxInfluences) const
{
    if (maxInfluences == nullptr)
    {
        return InvalidCall;
    }
    // Counts only positive weights, as VertexInfluences does, but with no limit. A vertex listed
    // twice for one bone counts twice. With no influences the answer is 0.
    std::vector<std::uint32_t> counts(vertexCount_, 0);
    std::uint32_t most = 0;
    for (const Bone& b : bones_)
    {
        for (std::size_t i = 0; i < b.vertices.size(); ++i)
        {
            if (b.weights[i] > 0)
            {
                most = std::max(most, ++counts[b.vertices[i]]);
            }
        }
    }
    *maxInfluences = most;
    return Ok;
}

namespace
{

// The declaration of the blended mesh: POSITION 0, the blend weights (when more than one influence),
// the blend indices, then the input's other elements in their order, packed in stream 0.
std::vector<VertexElement> BlendedElements(const std::vector<VertexElement>& input, std::uint32_t influences)
{
    std::vector<VertexElement> output;
    const auto isPosition = [](const VertexElement& e) {
        return e.Usage == DeclUsage::Position && e.UsageIndex == 0;
    };
    const auto isBlend = [](const VertexElement& e) {
        return (e.Usage == DeclUsage::BlendWeight || e.Usage == DeclUsage::BlendIndices) && e.UsageIndex == 0;
    };
    std::uint16_t offset = 0;
    // add moves each element into stream 0 at the running offset, so offsets are packed in the
    // order elements are added.
    const auto add = [&](VertexElement element) {
        element.Stream = 0;
        element.Offset = offset;
        offset = static_cast<std::uint16_t>(offset + Gfx::ElementSize(element.Type));
        output.push_back(element);
    };
    // Only the first POSITION 0 element is taken. If there is none, the output starts with the
    // blend data.
    for (const VertexElement& element : input)
    {
        if (isPosition(element))
        {
            add(element);
            break;
        }
    }
    // most - 1 weights are stored. The type is Float1 plus influences - 2, so 2 influences give
    // Float1 and each further influence raises the type by one. With a single influence no weight
    // element is written.
    if (influences > 1)
    {
        add({0, 0, static_cast<std::uint8_t>(DeclType::Float1 + (influences - 2)), 0, DeclUsage::BlendWeight,
             0});
    }
    // Blend indices are always four bytes, one palette slot per influence.
    add({0, 0, DeclType::UByte4, 0, DeclUsage::BlendIndices, 0});
    for (const VertexElement& element : input)
    {
        // Elements from other streams and any blend elements in the input are dropped, so the
        // output uses one stream.
        if (!isPosition(element) && !isBlend(element) && element.Stream == 0)
        {
            add(element);
        }
    }
    return output;
}

// One bone combination: faces of a single attribute whose vertices' bones all fit in one palette.
struct Combination
{
    std::uint32_t attribute = 0;
    std::vector<std::uint32_t> bones; // in palette order
    std::vector<std::uint32_t> faces; // old face numbers, in order
};

} // namespace

Result SkinInfo::ConvertToIndexedBlendedMesh(Mesh* mesh, std::uint32_t options, std::uint32_t paletteSize,
                                             const std::uint32_t* adjacencyIn, std::uint32_t* adjacencyOut,
                                             std::uint32_t* faceRemap, ByteBuffer** vertexRemap,
                                             std::uint32_t* maxVertexInfluences,
                                             std::uint32_t* combinationCount, ByteBuffer** combinations,
                                             Mesh** blended) const
{
    // Outputs are nulled first, so any failure return leaves them null.
    if (blended == nullptr)
    {
        return InvalidCall;
    }
    *blended = nullptr;
    if (vertexRemap != nullptr)
    {
        *vertexRemap = nullptr;
    }
    if (combinations != nullptr)
    {
        *combinations = nullptr;
    }
    // Influences are indexed by the vertex numbers given to Make, so the mesh must have exactly
    // that many vertices.
    if (mesh == nullptr || paletteSize == 0 || mesh->GetNumVertices() != vertexCount_)
    {
        return InvalidCall;
    }

    // most is the largest influence count of any vertex after the MaxBlendInfluences cap. It is at
    // least 1, so a mesh with no influences still gets blend indices.
    const std::vector<std::vector<Influence>> influences = VertexInfluences(MaxBlendInfluences);
    std::uint32_t most = 1;
    for (const std::vector<Influence>& vertex : influences)
    {
        most = std::max(most, static_cast<std::uint32_t>(vertex.size()));
    }

    // Faces grouped greedily, attribute by rising attribute, in their order within each.
    const std::uint32_t faceCount = mesh->GetNumFaces();
    const std::vector<std::uint32_t> indices = mesh->Indices();
    const std::vector<std::uint32_t>& attributes = mesh->Attributes();
    std::vector<std::uint32_t> byAttribute(faceCount);
    for (std::uint32_t f = 0; f < faceCount; ++f)
    {
        byAttribute[f] = f;
    }
    // The stable sort keeps the original face order within each attribute.
    std::stable_sort(byAttribute.begin(), byAttribute.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return attributes[a] < attributes[b]; });
    std::vector<Combination> groups;
    std::vector<std::uint32_t> faceBones;
    for (std::uint32_t face : byAttribute)
    {
        faceBones.clear();
        // faceBones gathers the distinct bones of the face's three vertices, in first-seen order.
        for (int k = 0; k < 3; ++k)
        {
            for (const Influence& influence : influences[indices[std::size_t(face) * 3 + k]])
            {
                if (std::find(faceBones.begin(), faceBones.end(), influence.bone) == faceBones.end())
                {
                    faceBones.push_back(influence.bone);
                }
            }
        }
        // A face whose own bones exceed the palette can never be placed, so the whole call fails
        // before anything is made.
        if (faceBones.size() > paletteSize)
        {
            return Gfx::TooManyInfluences;
        }
        // This is greedy grouping: a face joins the last group only when the attribute matches and
        // its new bones fit. With paletteSize 4 and a group holding bones 0, 1 and 2, a face using
        // 2 and 3 adds one bone and fits. A face using 3 and 4 would make five and opens a new
        // group.
        const auto fits = [&](const Combination& group) {
            std::size_t added = 0;
            for (std::uint32_t bone : faceBones)
            {
                added += std::find(group.bones.begin(), group.bones.end(), bone) == group.bones.end() ? 1 : 0;
            }
            return group.bones.size() + added <= paletteSize;
        };
        if (groups.empty() || groups.back().attribute != attributes[face] || !fits(groups.back()))
        {
            groups.push_back({attributes[face], {}, {}});
        }
        Combination& group = groups.back();
        for (std::uint32_t bone : faceBones)
        {
            if (std::find(group.bones.begin(), group.bones.end(), bone) == group.bones.end())
            {
                group.bones.push_back(bone);
            }
        }
        group.faces.push_back(face);
    }
    for (Combination& group : groups)
    {
        if (group.bones.empty() && !bones_.empty())
        {
            group.bones.push_back(0); // faces that no bone moves still need a palette slot to name
        }
    }

    // Vertices: each combination's own copies, in rising old order.
    std::vector<std::uint32_t> oldVertexOf;
    std::vector<std::uint32_t> newIndices(indices.size());
    std::vector<std::uint32_t> newAttributes(faceCount);
    std::vector<std::uint32_t> combinationOf;
    std::vector<std::uint32_t> slotOf(vertexCount_, NoBone);
    // Each group gets new vertices for the distinct old vertices its faces use, in sorted order. A
    // vertex used by two groups is copied into both. slotOf is overwritten per group; this works
    // because each group's faces are remapped right after its vertices, before the next group
    // reuses the entries.
    for (std::uint32_t b = 0; b < groups.size(); ++b)
    {
        const Combination& group = groups[b];
        std::vector<std::uint32_t> used;
        for (std::uint32_t face : group.faces)
        {
            for (int k = 0; k < 3; ++k)
            {
                used.push_back(indices[std::size_t(face) * 3 + k]);
            }
        }
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        for (std::uint32_t vertex : used)
        {
            slotOf[vertex] = static_cast<std::uint32_t>(oldVertexOf.size());
            oldVertexOf.push_back(vertex);
            combinationOf.push_back(b);
        }
        for (std::uint32_t face : group.faces)
        {
            // Faces keep their old positions here. Their new attribute is the group number, which
            // the attribute sort below uses to gather each group's faces together.
            newAttributes[face] = b;
            for (int k = 0; k < 3; ++k)
            {
                newIndices[std::size_t(face) * 3 + k] = slotOf[indices[std::size_t(face) * 3 + k]];
            }
        }
    }
    const auto newVertexCount = static_cast<std::uint32_t>(oldVertexOf.size());

    std::vector<VertexElement> elements = BlendedElements(mesh->Elements(), most);
    // The stride is computed before DeclarationEnd is appended, so the terminator adds nothing.
    const std::uint32_t stride = StreamVertexSize(elements.data(), elements.size(), 0);
    elements.push_back(Gfx::DeclarationEnd);
    // Keeps the caller's options plus the input's 32-bit flag. Because copying vertices can raise
    // the count, more than 0xFFFF new vertices also forces 32-bit indices.
    std::uint32_t meshOptions = options | (mesh->GetOptions() & MeshOption::Use32Bit);
    if (newVertexCount > 0xFFFF)
    {
        meshOptions |= MeshOption::Use32Bit;
    }
    Gfx::Device* device = nullptr;
    // GetDevice hands back a reference, which is released once the mesh has been created.
    mesh->GetDevice(&device);
    Mesh* result = nullptr;
    const Result made = CreateMesh(faceCount, newVertexCount, meshOptions, elements.data(), device, &result);
    device->Release();
    if (Gfx::Failed(made))
    {
        return made;
    }

    // The buffer is zero-filled, so unused blend-index bytes and unmatched elements read as 0.
    std::vector<std::uint8_t> bytes(std::size_t(newVertexCount) * stride, 0);
    const std::vector<VertexElement>& inputElements = mesh->Elements();
    for (std::uint32_t v = 0; v < newVertexCount; ++v)
    {
        std::uint8_t* out = bytes.data() + std::size_t(v) * stride;
        const std::uint8_t* in = mesh->Vertex(oldVertexOf[v]);
        const std::vector<std::uint32_t>& palette = groups[combinationOf[v]].bones;
        for (std::size_t e = 0; e + 1 < elements.size(); ++e)
        {
            const VertexElement& element = elements[e];
            if (element.Usage == DeclUsage::BlendWeight && element.UsageIndex == 0)
            {
                const std::vector<Influence>& vertex = influences[oldVertexOf[v]];
                float weights[MaxBlendInfluences] = {};
                // A vertex with no influences gets weight 1 in its first slot. Only the first most
                // - 1 weights are written, so the last influence's weight is not stored.
                if (vertex.empty())
                {
                    weights[0] = 1;
                }
                for (std::size_t i = 0; i < vertex.size() && i + 1 < most; ++i)
                {
                    weights[i] = vertex[i].weight;
                }
                std::memcpy(out + element.Offset, weights, (most - 1) * sizeof(float));
            }
            else if (element.Usage == DeclUsage::BlendIndices && element.UsageIndex == 0)
            {
                const std::vector<Influence>& vertex = influences[oldVertexOf[v]];
                // Each influence's bone is written as its slot in the group's palette. The bone is
                // always there, because a group takes every bone of its faces' vertices.
                for (std::size_t i = 0; i < vertex.size(); ++i)
                {
                    const auto slot =
                        std::find(palette.begin(), palette.end(), vertex[i].bone) - palette.begin();
                    out[element.Offset + i] = static_cast<std::uint8_t>(slot);
                }
            }
            else
            {
                // Other elements are found in the input by usage and usage index, using the first
                // match, and copied at the element's size.
                for (const VertexElement& source : inputElements)
                {
                    if (source.Usage == element.Usage && source.UsageIndex == element.UsageIndex)
                    {
                        std::memcpy(out + element.Offset, in + source.Offset, Gfx::ElementSize(element.Type));
                        break;
                    }
                }
            }
        }
    }
    result->SetVertexBytes(bytes);
    result->SetIndices(newIndices);
    result->SetAttributes(newAttributes);

    // The faces sorted by combination through the attribute sort, which also carries the adjacency.
    std::vector<std::uint32_t> adjacency;
    // The adjacency comes from the caller or is generated with epsilon 0. It holds three entries
    // per face in old face order, which matches the new mesh before the sort.
    if (adjacencyIn != nullptr)
    {
        adjacency.assign(adjacencyIn, adjacencyIn + std::size_t(faceCount) * 3);
    }
    else
    {
        adjacency.resize(std::size_t(faceCount) * 3);
        mesh->GenerateAdjacency(0.0f, adjacency.data());
    }
    std::vector<std::uint32_t> order(faceCount);
    // Sorts faces by attribute, which here means by group. Adjacency is remapped in place, and
    // order receives each new face's number from before the sort.
    const Result sorted = result->OptimizeInplace(MeshOptimize::AttributeSort, adjacency.data(),
                                                  adjacency.data(), order.data(), nullptr);
    if (Gfx::Failed(sorted))
    {
        result->Release();
        return sorted;
    }

    ByteBuffer* remap = nullptr;
    ByteBuffer* records = nullptr;
    try
    {
        if (vertexRemap != nullptr)
        {
            remap = ByteBuffer::Make(newVertexCount * 4);
            std::memcpy(remap->GetBufferPointer(), oldVertexOf.data(), oldVertexOf.size() * 4);
        }
        if (combinations != nullptr)
        {
            // The records first, then each record's palette of bone ids, which its BoneId points at.
            const std::size_t recordBytes = groups.size() * sizeof(BoneCombination);
            // Records come first, then paletteSize ids per record. A total that does not fit in 32
            // bits is raised as bad_alloc, so it shares the OutOfMemory cleanup.
            const std::size_t total = recordBytes + groups.size() * std::size_t(paletteSize) * 4;
            if (total > 0xFFFFFFFFu)
            {
                throw std::bad_alloc();
            }
            records = ByteBuffer::Make(static_cast<std::uint32_t>(total));
            auto* base = static_cast<std::uint8_t*>(records->GetBufferPointer());
            auto* ids = reinterpret_cast<std::uint32_t*>(base + recordBytes);
            std::uint32_t faceStart = 0;
            std::uint32_t vertexStart = 0;
            for (std::size_t b = 0; b < groups.size(); ++b)
            {
                BoneCombination record;
                record.AttribId = groups[b].attribute;
                record.FaceStart = faceStart;
                record.FaceCount = static_cast<std::uint32_t>(groups[b].faces.size());
                record.VertexStart = vertexStart;
                // Vertices were appended group by group, so each group's vertices form one
                // contiguous run, and counting its entries gives the run's length. FaceStart
                // follows the faces in group order, which the attribute sort produces.
                record.VertexCount = static_cast<std::uint32_t>(
                    std::count(combinationOf.begin(), combinationOf.end(), static_cast<std::uint32_t>(b)));
                // BoneId points into this same buffer, so the palette ids live exactly as long as
                // the records.
                record.BoneId = ids + b * paletteSize;
                for (std::uint32_t k = 0; k < paletteSize; ++k)
                {
                    // Palette slots beyond the group's bones are filled with NoBone.
                    record.BoneId[k] = k < groups[b].bones.size() ? groups[b].bones[k] : NoBone;
                }
                faceStart += record.FaceCount;
                vertexStart += record.VertexCount;
                std::memcpy(base + b * sizeof(BoneCombination), &record, sizeof record);
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // Only remap and the new mesh can be live here; records is still null if its own creation
        // threw.
        if (remap != nullptr)
        {
            remap->Release();
        }
        result->Release();
        return Gfx::OutOfMemory;
    }

    // These outputs are written only once every step above has succeeded.
    if (adjacencyOut != nullptr)
    {
        std::copy(adjacency.begin(), adjacency.end(), adjacencyOut);
    }
    if (faceRemap != nullptr)
    {
        // order holds each new face's number before the sort, which is its old number too.
        std::copy(order.begin(), order.end(), faceRemap);
    }
    if (vertexRemap != nullptr)
    {
        *vertexRemap = remap;
    }
    if (maxVertexInfluences != nullptr)
    {
        *maxVertexInfluences = most;
    }
    if (combinationCount != nullptr)
    {
        *combinationCount = static_cast<std::uint32_t>(groups.size());
    }
    if (combinations != nullptr)
    {
        *combinations = records;
    }
    *blended = result;
    return Ok;
}

} // namespace Platform::GfxKit
