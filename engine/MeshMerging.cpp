/*
 * Combines the meshes that share a group frame into one mesh container hung on that frame, then
 * destroys the originals. MergeMeshes walks every container and resolves its group frame with
 * GroupFrame. It skips meshes above the device's index or primitive limits, and skinned ones
 * unless skinned merging is on, and gathers the rest per group in first-seen order. Each group of
 * two or more goes through MergeBatch: FillBatch records transforms and offsets, the meshes are
 * concatenated, an optional rigid skin and the merged material list are built, and adjacency is
 * generated. RemoveMerged runs only afterwards, since every merge step reads the originals through
 * the Batch.
 */
#include "engine/MeshMerging.h"

#include "engine/AdapterRecord.h"
#include "engine/EngineController.h"
#include "engine/ModelLoadOptions.h"
#include "engine/VertexElements.h"
#include "foundation/Debug.h"
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/gfxkit/mesh/SkinInfo.h"
#include "platform/os/MessageBox.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace Qen
{

namespace
{

using Platform::GfxKit::Mesh;
using Platform::GfxKit::SkinInfo;

constexpr std::uint32_t kMergedOptions = 0x990;
constexpr std::uint32_t kShortIndexLimit = 65536;

// One batch's containers with their transforms into the group frame and their offsets in the merge.
struct Batch
{
    // Parallel vectors: entry i of meshes, transforms, vertexOffsets and faceOffsets all describe
    // containers[i], since FillBatch appends to them in one loop.
    std::vector<CMeshContainer*> containers;
    std::vector<Mesh*> meshes;
    std::vector<Matrix> transforms;
    std::vector<std::uint32_t> vertexOffsets;
    std::vector<std::uint32_t> faceOffsets;
    // Running totals over the containers filled so far; after FillBatch they are the merged mesh's
    // vertex and face counts.
    std::uint32_t vertices = 0;
    std::uint32_t faces = 0;
};

// Climbs from the container's owner to the nearest frame, the owner included, that has a
// visibility frame, stopping at a frame without a parent, so the root is the group when none has
// one. For owner F3 under F2 under root R, with only F2 holding a visibility frame, the group is
// F2. A null owner yields null.
CFrame* GroupFrame(const CMeshContainer& container)
{
    CFrame* frame = container.owner;
    while (frame != nullptr && frame->visibilityFrame == nullptr && frame->parent != nullptr)
    {
        frame = frame->parent;
    }
    return frame;
}

void FillBatch(Batch& batch, const CFrame& group)
{
    // Each transform is the owner's combined matrix multiplied by the inverse of the group's,
    // carrying the container's mesh from its own frame into the group frame's space.
    Matrix toGroup;
    Platform::GfxKit::MatrixInverse(&toGroup, nullptr, &group.combinedMatrix);
    for (CMeshContainer* container : batch.containers)
    {
        Matrix transform;
        Platform::GfxKit::MatrixMultiply(&transform, &container->owner->combinedMatrix, &toGroup);
        batch.meshes.push_back(container->mesh);
        batch.transforms.push_back(transform);
        // Offsets are the totals before this container is added, so its vertices start there in
        // the merged mesh: meshes of 100 and 50 vertices give offsets 0 and 100 and a total of
        // 150.
        batch.vertexOffsets.push_back(batch.vertices);
        batch.faceOffsets.push_back(batch.faces);
        batch.vertices += container->mesh->GetNumVertices();
        batch.faces += container->mesh->GetNumFaces();
    }
}

// Gives the merged mesh a skin with one bone per distinct name. Skinned containers contribute
// their own bone names, and each unskinned container becomes one rigid bone named after its owner
// frame, holding all its vertices at weight 1. The std::set removes duplicates and sorts the
// names, so bone indices follow name order, not container order. Returns null when the skin cannot
// be created.
SkinInfo* BuildRigidSkin(Mesh& merged, const Batch& batch)
{
    std::set<std::string> names;
    for (std::size_t i = 0; i < batch.containers.size(); ++i)
    {
        const CMeshContainer& container = *batch.containers[i];
        if (container.pSkinInfo != nullptr)
        {
            for (std::uint32_t b = 0; b < container.pSkinInfo->GetNumBones(); ++b)
            {
                const char* name = container.pSkinInfo->GetBoneName(b);
                // A null bone name is stored as the empty string; the matching pass below compares
                // it the same way.
                names.insert(name != nullptr ? name : "");
            }
            continue;
        }
        // An unnamed owner frame gets a name built from the container's index in hex, so index 26
        // gives ".rigid_skinning_frame_001a". It is written into the frame itself, so the
        // comparison with the owner's name further down finds it.
        if (container.owner->Name == nullptr || container.owner->Name[0] == '\0')
        {
            char generated[128];
            std::snprintf(generated, sizeof generated, ".rigid_skinning_frame_%04x",
                          static_cast<unsigned>(i));
            SetName(container.owner->Name, generated);
        }
        names.insert(container.owner->Name);
    }

    VertexElement declaration[kVertexDeclarationRoom];
    // The skin is created with the merged mesh's own vertex declaration and vertex count, so its
    // influences address merged vertices.
    ReadMeshDeclaration(merged, declaration);
    SkinInfo* skin = nullptr;
    if (Platform::Gfx::Failed(Platform::GfxKit::CreateSkinInfo(
            merged.GetNumVertices(), declaration, static_cast<std::uint32_t>(names.size()), &skin)))
    {
        return nullptr;
    }
    std::uint32_t bone = 0;
    for (const std::string& name : names)
    {
        std::vector<std::uint32_t> vertices;
        std::vector<float> weights;
        // When several containers contribute the same name, their influences accumulate in one
        // bone and the offset matrix written last wins.
        Matrix offset;
        for (std::size_t i = 0; i < batch.containers.size(); ++i)
        {
            const CMeshContainer& container = *batch.containers[i];
            Matrix fromGroup;
            // fromGroup undoes container i's merge transform, taking group-frame positions back
            // into the container's own space.
            Platform::GfxKit::MatrixInverse(&fromGroup, nullptr, &batch.transforms[i]);
            const SkinInfo* parts = container.pSkinInfo;
            if (parts == nullptr)
            {
                if (name != container.owner->Name)
                {
                    continue;
                }
                for (std::uint32_t k = 0; k < container.mesh->GetNumVertices(); ++k)
                {
                    // Local vertex indices are shifted by the container's offset: vertex 5 of a
                    // container at offset 100 becomes merged vertex 105.
                    vertices.push_back(batch.vertexOffsets[i] + k);
                    weights.push_back(1.0f);
                }
                offset = fromGroup;
                continue;
            }
            for (std::uint32_t b = 0; b < parts->GetNumBones(); ++b)
            {
                const char* boneName = parts->GetBoneName(b);
                if (name != (boneName != nullptr ? boneName : ""))
                {
                    continue;
                }
                const std::uint32_t count = parts->GetNumBoneInfluences(b);
                std::vector<std::uint32_t> partVertices(count);
                std::vector<float> partWeights(count);
                parts->GetBoneInfluence(b, partVertices.data(), partWeights.data());
                for (std::uint32_t k = 0; k < count; ++k)
                {
                    vertices.push_back(batch.vertexOffsets[i] + partVertices[k]);
                    weights.push_back(partWeights[k]);
                }
                // The part's bone offset is applied after undoing the merge transform, because
                // merged vertices now lie in the group frame rather than in the part's own space.
                Platform::GfxKit::MatrixMultiply(&offset, &fromGroup, parts->GetBoneOffsetMatrix(b));
            }
        }
        // bone counts up through the sorted names, so exactly names.size() bones are filled,
        // matching the count the skin was created with.
        skin->SetBoneName(bone, name.c_str());
        skin->SetBoneInfluence(bone, static_cast<std::uint32_t>(vertices.size()), vertices.data(),
                               weights.data());
        skin->SetBoneOffsetMatrix(bone, &offset);
        ++bone;
    }
    return skin;
}

// The batch's distinct effect instances in container-then-material order, and each face's attribute
// mapped to its instance in that list.
void MergeMaterials(CMeshContainer& merged, const Batch& batch)
{
    std::vector<EffectInstance> distinct;
    std::vector<std::uint32_t> attributes(batch.faces, 0);
    for (std::size_t i = 0; i < batch.containers.size(); ++i)
    {
        const CMeshContainer& container = *batch.containers[i];
        std::vector<std::uint32_t> slotOf(container.NumMaterials);
        for (std::uint32_t m = 0; m < container.NumMaterials; ++m)
        {
            const EffectInstance& instance = container.pEffects[m];
            const auto found =
                std::find_if(distinct.begin(), distinct.end(), [&instance](const EffectInstance& other) {
                    return EffectInstancesEqual(instance, other);
                });
            // For a new instance found is end and this difference equals distinct.size(), the
            // index push_back gives it next. With container A holding materials [X, Y] and B
            // holding [Y, Z], distinct becomes [X, Y, Z] and B's slots are [1, 2].
            slotOf[m] = static_cast<std::uint32_t>(found - distinct.begin());
            if (found == distinct.end())
            {
                distinct.push_back(instance);
            }
        }
        const std::vector<std::uint32_t>& source = container.mesh->Attributes();
        for (std::uint32_t f = 0; f < container.mesh->GetNumFaces(); ++f)
        {
            // A face whose attribute names no material keeps it.
            attributes[batch.faceOffsets[i] + f] = source[f] < slotOf.size() ? slotOf[source[f]] : source[f];
        }
    }
    // If the attribute buffer cannot be locked it is left as it was, while the merged material
    // list below is still installed.
    std::uint32_t* written = nullptr;
    if (Platform::Gfx::Succeeded(merged.mesh->LockAttributeBuffer(0, &written)))
    {
        std::copy(attributes.begin(), attributes.end(), written);
        merged.mesh->UnlockAttributeBuffer();
    }
    CopyEffectInstances(merged, static_cast<std::uint32_t>(distinct.size()), distinct.data());
}

void MergeBatch(Batch& batch, CFrame& group, CEngineController& engine, bool mergeSkinned)
{
    FillBatch(batch, group);
    // Either count reaching 65536 adds 32-bit indices: 70000 vertices with 20000 faces sets
    // Use32Bit, while 65535 of each keeps the base options.
    const std::uint32_t options = batch.vertices >= kShortIndexLimit || batch.faces >= kShortIndexLimit
                                      ? kMergedOptions | Platform::GfxKit::MeshOption::Use32Bit
                                      : kMergedOptions;
    Mesh* merged = nullptr;
    // Each mesh is concatenated with its own transform, so the merged vertices come out in
    // group-frame space and in container order, matching the offsets FillBatch recorded.
    if (Platform::Gfx::Failed(Platform::GfxKit::ConcatenateMeshes(
            batch.meshes.data(), static_cast<std::uint32_t>(batch.meshes.size()), options,
            batch.transforms.data(), nullptr, nullptr, engine.GetDevice(), &merged)))
    {
        BaseLib::DebugOutput("meshes of frame %s could not be merged\n",
                             group.Name != nullptr ? group.Name : "");
        batch.containers.clear(); // nothing is removed
        return;
    }
    auto* container = new CMeshContainer();
    SetMeshContainerMesh(*container, merged);
    merged->Release();
    container->MeshData.Type = Platform::GfxKit::MeshDataType::Mesh;
    if (mergeSkinned)
    {
        // A failed skin creation leaves the merged container without a skin.
        container->pSkinInfo = BuildRigidSkin(*merged, batch);
    }
    MergeMaterials(*container, batch);
    container->pAdjacency = new std::uint32_t[std::size_t(merged->GetNumFaces()) * 3];
    merged->GenerateAdjacency(0.0f, container->pAdjacency);
    // The merged container is pushed at the head of the group's list. All batches were gathered
    // before any merging, so it is never part of a batch and RemoveMerged leaves it in place.
    container->pNextMeshContainer = group.pMeshContainer;
    group.pMeshContainer = container;
    container->owner = &group;
}

// Unlinks each original from its owner's list by walking a pointer to the link that refers to it,
// then destroys it. A container not found in that list is still destroyed.
void RemoveMerged(const Batch& batch)
{
    for (CMeshContainer* container : batch.containers)
    {
        Platform::GfxKit::MeshContainer** link = &container->owner->pMeshContainer;
        while (*link != nullptr && *link != container)
        {
            link = &(*link)->pNextMeshContainer;
        }
        if (*link != nullptr)
        {
            *link = container->pNextMeshContainer;
        }
        // Clearing the next pointer detaches it from its former neighbours before it is destroyed.
        container->pNextMeshContainer = nullptr;
        DestroyMeshContainer(container);
    }
}

} // namespace

// Returns false when any non-null frame name occurs more than once and traces each repeat. Two
// frames with empty names count as duplicates; null names are ignored.
bool CheckFrameNames(CFrame* root, const char* modelName)
{
    std::set<std::string> seen;
    bool unique = true;
    ForEachFrame(root, [&](CFrame& frame) {
        if (frame.Name != nullptr && !seen.insert(frame.Name).second)
        {
            BaseLib::DebugOutput("WARNING: frame name \"%s\" exists multiple times in model %s\n", frame.Name,
                                 modelName);
            unique = false;
        }
    });
    return unique;
}

void MergeMeshes(CEngineController* engine, const CModelLoadOptions& options, CFrame* root)
{
    // Duplicates matter only for skinned merging, where bones are keyed by name and two frames
    // sharing one name would fall into the same bone. Merging still goes ahead after the warning.
    if (options.mergeSkinnedMeshes && !CheckFrameNames(root, options.name.c_str()))
    {
        BaseLib::DebugMessageBox(
            Platform::MessageBoxIconWarning, "warning",
            "frame names in model are not unique!\n(see debug output for details)\tmodelfile = %s",
            options.name.c_str());
    }
    const Platform::Gfx::Caps& caps = engine->GetDeviceAdapter()->caps;
    // The limits are capped at 2147483646 and turned into counts in 64 bits, so the +1 cannot
    // overflow: MaxVertexIndex 65535 admits a mesh of 65536 vertices and rejects one of 65537.
    // Each container is checked on its own.
    const std::uint64_t vertexLimit = std::uint64_t(std::min(caps.MaxVertexIndex, 2147483646u)) + 1;
    const std::uint64_t faceLimit = std::uint64_t(std::min(caps.MaxPrimitiveCount, 2147483646u)) + 1;

    std::vector<std::pair<CFrame*, Batch>> groups;
    // A vector searched linearly keeps groups in the order their first container was visited.
    ForEachMeshContainer(root, [&](CMeshContainer& container) {
        CFrame* group = GroupFrame(container);
        if (group == nullptr || container.mesh == nullptr || container.mesh->GetNumVertices() > vertexLimit ||
            container.mesh->GetNumFaces() > faceLimit ||
            (container.pSkinInfo != nullptr && !options.mergeSkinnedMeshes))
        {
            return;
        }
        auto found =
            std::find_if(groups.begin(), groups.end(), [group](const auto& g) { return g.first == group; });
        if (found == groups.end())
        {
            groups.emplace_back(group, Batch{});
            // The new group is the last element; re-deriving the iterator after emplace_back keeps
            // it valid if the vector reallocated.
            found = groups.end() - 1;
        }
        found->second.containers.push_back(&container);
    });
    for (auto& [group, batch] : groups)
    {
        // A group with a single container has nothing to merge and keeps it unchanged.
        if (batch.containers.size() < 2)
        {
            continue;
        }
        MergeBatch(batch, *group, *engine, options.mergeSkinnedMeshes);
        // Removal comes after the merge because MergeBatch reads the originals' meshes, skins and
        // materials.
        RemoveMerged(batch);
    }
}

} // namespace Qen
