/*
 * Creates, walks, copies and frees frame hierarchies and the mesh containers hanging from them.
 * Frames are linked by first-child and sibling pointers, and each frame carries a chain of
 * containers. The parent, owner and visibility back links are filled in by LinkFrames or during
 * cloning. Names are heap strings owned by their field and replaced through SetName. Meshes, skin
 * info and bone-combination buffers are reference counted. Adjacency, bone-matrix arrays and the
 * three parallel material arrays are owned arrays that EmptyMeshContainer frees. Bone matrices
 * point into frames' combinedMatrix, so they see whatever UpdateFrameMatrices last wrote there.
 */
#include "engine/FrameHierarchy.h"

#include "engine/Material.h"
#include "engine/VertexElements.h"
#include "foundation/Debug.h"
#include "foundation/Helpers.h"
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/gfxkit/mesh/SkinInfo.h"

#include <cstring>
#include <vector>

namespace Qen
{

namespace
{

// The pointer is left null, so a second call or a later destroy does nothing.
template <typename T> void ReleaseAndClear(T*& object)
{
    if (object != nullptr)
    {
        object->Release();
        object = nullptr;
    }
}

// Returns its argument, so a copy can take a shared reference in a single assignment.
template <typename T> T* AddRefed(T* object)
{
    if (object != nullptr)
    {
        object->AddRef();
    }
    return object;
}

// The matrix that bones without a frame follow: nothing ever writes it.
Matrix s_unboundBone;

// A container with no usable vertex positions gets this fixed sphere instead of one computed from
// vertex data.
void SetEmptySphere(Vector3& centre, float& radius)
{
    centre = {kEmptySphereCentre, kEmptySphereCentre, kEmptySphereCentre};
    radius = kEmptySphereRadius;
}

std::uint32_t* CopyAdjacency(const CMeshContainer& source)
{
    if (source.pAdjacency == nullptr || source.mesh == nullptr)
    {
        return nullptr;
    }
    // Adjacency holds three entries per face, so a mesh with 100 faces copies 300 values. The
    // count comes from the source's mesh, which the copy shares.
    const std::size_t entries = std::size_t(source.mesh->GetNumFaces()) * 3;
    auto* copy = new std::uint32_t[entries];
    std::memcpy(copy, source.pAdjacency, entries * sizeof(std::uint32_t));
    return copy;
}

} // namespace

CFrame::CFrame() = default;

CMeshContainer::CMeshContainer()
{
    MeshData.Type = 0;
}

Platform::GfxKit::BoneCombination* CMeshContainer::BoneCombinations() const
{
    // Without a bone-combination buffer the answer is null; otherwise the buffer's memory is read
    // as BoneCombination entries.
    return boneCombinations == nullptr
               ? nullptr
               : static_cast<Platform::GfxKit::BoneCombination*>(boneCombinations->GetBufferPointer());
}

// Covers the whole sibling chain starting at frame and every subtree below it, recursing once per
// tree level. Running it after building or editing links makes the parent and owner pointers agree
// with the child and container chains. The first frame's own parent is left as it was.
void LinkFrames(CFrame* frame)
{
    for (CFrame* f = frame; f != nullptr; f = f->Sibling())
    {
        for (CMeshContainer* c = f->FirstContainer(); c != nullptr; c = c->Next())
        {
            c->owner = f;
        }
        for (CFrame* child = f->FirstChild(); child != nullptr; child = child->Sibling())
        {
            child->parent = f;
        }
        LinkFrames(f->FirstChild());
    }
}

void ForEachFrame(CFrame* root, const std::function<void(CFrame&)>& visit)
{
    if (root == nullptr)
    {
        return;
    }
    // Depth first, pre-order; an explicit stack keeps deep chains off the call stack.
    std::vector<CFrame*> pending{root};
    while (!pending.empty())
    {
        CFrame* frame = pending.back();
        pending.pop_back();
        visit(*frame);
        // The root's siblings are not visited, but every other frame's siblings are. The child is
        // pushed last so it is popped first, giving a frame, then its subtree, then its next
        // sibling.
        if (frame != root && frame->Sibling() != nullptr)
        {
            pending.push_back(frame->Sibling());
        }
        if (frame->FirstChild() != nullptr)
        {
            pending.push_back(frame->FirstChild());
        }
    }
}

void ForEachMeshContainer(CFrame* root, const std::function<void(CMeshContainer&)>& visit)
{
    ForEachFrame(root, [&visit](CFrame& frame) {
        for (CMeshContainer* c = frame.FirstContainer(); c != nullptr;)
        {
            CMeshContainer* next = c->Next(); // the visit may unlink c
            visit(*c);
            c = next;
        }
    });
}

// Recursion covers both siblings and children, so the depth grows with sibling-chain length as
// well as tree depth. The top copy's parent is left unset; only the children's parents are filled
// in here.
CFrame* CloneFrameHierarchy(const CFrame* source)
{
    auto* copy = new CFrame();
    SetName(copy->Name, source->Name);
    copy->TransformationMatrix = source->TransformationMatrix;
    if (source->Sibling() != nullptr)
    {
        copy->pFrameSibling = CloneFrameHierarchy(source->Sibling());
    }
    if (source->FirstChild() != nullptr)
    {
        copy->pFrameFirstChild = CloneFrameHierarchy(source->FirstChild());
        for (CFrame* child = copy->FirstChild(); child != nullptr; child = child->Sibling())
        {
            child->parent = copy;
        }
    }
    if (source->FirstContainer() != nullptr)
    {
        copy->pMeshContainer = CloneMeshContainer(source->FirstContainer());
        for (CMeshContainer* c = copy->FirstContainer(); c != nullptr; c = c->Next())
        {
            c->owner = copy;
        }
    }
    // The visibility frame is matched by position: the source's children and the copy's children
    // are walked in step. A visibility frame that is not one of the children gives null.
    if (source->visibilityFrame != nullptr)
    {
        const CFrame* sourceChild = source->FirstChild();
        CFrame* copyChild = copy->FirstChild();
        while (sourceChild != nullptr && sourceChild != source->visibilityFrame)
        {
            sourceChild = sourceChild->Sibling();
            copyChild = copyChild->Sibling();
        }
        copy->visibilityFrame = sourceChild != nullptr ? copyChild : nullptr;
    }
    copy->combinedMatrix = source->combinedMatrix;
    copy->sphereCentre = source->sphereCentre;
    copy->sphereRadius = source->sphereRadius;
    copy->visible = source->visible;
    return copy;
}

void RemoveChildFrame(CFrame* parent, CFrame* child)
{
    if (parent == nullptr || child == nullptr)
    {
        return;
    }
    // link points at the pointer that holds the child, either the first-child field or a sibling
    // field, so unlinking is a single store wherever the child sits.
    Platform::GfxKit::Frame** link = &parent->pFrameFirstChild;
    while (*link != nullptr && *link != child)
    {
        link = &(*link)->pFrameSibling;
    }
    // A child that is not under this parent leaves everything unchanged.
    if (*link == nullptr)
    {
        return;
    }
    if (parent->visibilityFrame == child)
    {
        parent->visibilityFrame = nullptr;
    }
    *link = child->pFrameSibling;
    // The detached frame keeps its own children and containers, and now belongs to the caller.
    child->pFrameSibling = nullptr;
    child->parent = nullptr;
}

void UpdateFrameMatrices(CFrame* frame, const Matrix& parentMatrix)
{
    for (CFrame* f = frame; f != nullptr; f = f->Sibling())
    {
        // The frame's own transform is multiplied by the parent's combined matrix, with the parent
        // on the right; each child then uses this result as its parent matrix.
        Platform::GfxKit::MatrixMultiply(&f->combinedMatrix, &f->TransformationMatrix, &parentMatrix);
        if (f->FirstChild() != nullptr)
        {
            UpdateFrameMatrices(f->FirstChild(), f->combinedMatrix);
        }
    }
}

// Duplicating before freeing keeps the call correct even when text points at the string the field
// already holds.
void SetName(char*& field, const char* text)
{
    char* copy = BaseLib::StrDup(text);
    BaseLib::StrFree(field);
    field = copy;
}

void DestroyFrame(CFrame* frame)
{
    if (frame != nullptr)
    {
        BaseLib::StrFree(frame->Name);
        delete frame;
    }
}

// Siblings are handled by the loop and children by recursion. Each frame's containers are
// destroyed before the frame that holds their chain.
void DestroyFrameHierarchy(CFrame* frame)
{
    while (frame != nullptr)
    {
        CFrame* sibling = frame->Sibling();
        DestroyFrameHierarchy(frame->FirstChild());
        for (CMeshContainer* c = frame->FirstContainer(); c != nullptr;)
        {
            CMeshContainer* next = c->Next();
            DestroyMeshContainer(c);
            c = next;
        }
        DestroyFrame(frame);
        frame = sibling;
    }
}

// Every pointer this frees is reset to null and the counts go to zero, so the container can be
// emptied again or deleted.
void EmptyMeshContainer(CMeshContainer& container)
{
    SetMeshContainerMesh(container, nullptr);
    ReleaseAndClear(container.pSkinInfo);
    ReleaseAndClear(container.boneCombinations);
    container.numBoneCombinations = 0;
    SetName(container.Name, nullptr);
    ResizeMaterialArrays(container, 0);
    delete[] container.pAdjacency;
    container.pAdjacency = nullptr;
    delete[] container.boneMatrices;
    container.boneMatrices = nullptr;
}

void DestroyMeshContainer(CMeshContainer* container)
{
    if (container != nullptr)
    {
        EmptyMeshContainer(*container);
        delete container;
    }
}

void ResizeMaterialArrays(CMeshContainer& container, std::uint32_t count)
{
    // The same count keeps the existing contents. Any other count, larger or smaller, discards
    // every entry and starts fresh, so callers copy data in after resizing.
    if (count == container.NumMaterials)
    {
        return;
    }
    for (std::uint32_t i = 0; i < container.NumMaterials; ++i)
    {
        BaseLib::StrFree(container.pMaterials[i].pTextureFilename);
        FreeEffectInstance(container.pEffects[i]);
    }
    delete[] container.pMaterials;
    delete[] container.pEffects;
    delete[] container.materials;
    container.pMaterials = nullptr;
    container.pEffects = nullptr;
    container.materials = nullptr;
    if (count != 0)
    {
        // All three arrays are made with the same count, which becomes NumMaterials.
        container.pMaterials = new XFileMaterial[count]{};
        container.pEffects = new EffectInstance[count];
        for (std::uint32_t i = 0; i < count; ++i)
        {
            InitEffectInstance(container.pEffects[i]);
        }
        container.materials = new BaseLib::CResourcePtr<CMaterial>[count];
    }
    container.NumMaterials = count;
}

void CopyXFileMaterials(CMeshContainer& container, std::uint32_t count, const XFileMaterial* materials)
{
    ResizeMaterialArrays(container, count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        container.pMaterials[i].MatD3D = materials[i].MatD3D;
        SetName(container.pMaterials[i].pTextureFilename, materials[i].pTextureFilename);
    }
}

void CopyEffectInstances(CMeshContainer& container, std::uint32_t count, const EffectInstance* instances)
{
    // After CopyXFileMaterials with the same count, this resize does nothing, so the materials
    // just copied are kept.
    ResizeMaterialArrays(container, count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        EffectInstance& target = container.pEffects[i];
        // The fresh instance from the resize is freed before being filled, so any earlier contents
        // of the slot are released too.
        FreeEffectInstance(target);
        target.pEffectFilename = BaseLib::StrDup(instances[i].pEffectFilename);
        ResizeEffectDefaults(target, instances[i].NumDefaults);
        CopyEffectDefaults(target, instances[i].pDefaults, instances[i].NumDefaults);
    }
}

CMeshContainer* CloneMeshContainer(const CMeshContainer* source)
{
    auto* copy = new CMeshContainer();
    SetName(copy->Name, source->Name);
    // The mesh is shared rather than duplicated: both containers hold a reference to it.
    SetMeshContainerMesh(*copy, source->mesh);
    copy->MeshData.Type = source->MeshData.Type;
    if (source->pMaterials != nullptr)
    {
        CopyXFileMaterials(*copy, source->NumMaterials, source->pMaterials);
    }
    if (source->pEffects != nullptr)
    {
        CopyEffectInstances(*copy, source->NumMaterials, source->pEffects);
    }
    copy->pAdjacency = CopyAdjacency(*source);
    // Each engine material is waited on and then cloned, so the copy holds its own material
    // resource. When the counts match, the resize keeps the XFile and effect arrays copied above.
    if (source->materials != nullptr)
    {
        ResizeMaterialArrays(*copy, source->NumMaterials);
        for (std::uint32_t i = 0; i < source->NumMaterials; ++i)
        {
            CMaterial* material = source->materials[i].Get();
            if (material == nullptr)
            {
                copy->materials[i] = nullptr;
                continue;
            }
            material->WaitUntilLoaded();
            BaseLib::CResourcePtr<BaseLib::CResource> clone = material->Clone();
            copy->materials[i] = static_cast<CMaterial*>(clone.Get());
        }
    }
    // Skin info and bone combinations are shared by reference. boneMatrices is not copied; it
    // stays as the constructor left it, to be bound against the copy's own frames.
    copy->pSkinInfo = AddRefed(source->pSkinInfo);
    if (source->Next() != nullptr)
    {
        copy->pNextMeshContainer = CloneMeshContainer(source->Next());
    }
    copy->maxVertexInfluences = source->maxVertexInfluences;
    copy->numBoneCombinations = source->numBoneCombinations;
    copy->paletteSize = source->paletteSize;
    copy->softwareSkinning = source->softwareSkinning;
    copy->enabled = source->enabled;
    copy->boneCombinations = AddRefed(source->boneCombinations);
    return copy;
}

void SetMeshContainerMesh(CMeshContainer& container, Platform::GfxKit::Mesh* mesh)
{
    // The new mesh gains its reference before the old one is released, so passing in the mesh the
    // container already holds keeps it alive.
    AddRefed(mesh);
    ReleaseAndClear(container.mesh);
    container.mesh = mesh;
    container.MeshData.pMesh = mesh;
}

void BindBoneMatrices(CMeshContainer& container, CFrame* root, const char* modelName)
{
    Platform::GfxKit::SkinInfo* skin = container.pSkinInfo;
    // Without skin info, a single slot holds the owner frame's matrix. A skin with zero bones
    // still gets one slot, so the array is never empty.
    const std::uint32_t bones = skin != nullptr ? skin->GetNumBones() : 1;
    // An array that is already present is reused as it is.
    if (container.boneMatrices == nullptr)
    {
        container.boneMatrices = new Matrix* [bones == 0 ? 1 : bones] {};
    }
    if (skin == nullptr)
    {
        container.boneMatrices[0] = container.owner != nullptr ? &container.owner->combinedMatrix : nullptr;
        return;
    }
    for (std::uint32_t i = 0; i < bones; ++i)
    {
        const char* name = skin->GetBoneName(i);
        auto* frame = static_cast<CFrame*>(Platform::GfxKit::FrameFind(root, name));
        if (frame != nullptr)
        {
            container.boneMatrices[i] = &frame->combinedMatrix;
            continue;
        }
        // A bone with no frame of that name points at s_unboundBone, so skinning still has a
        // matrix to read, and the miss is logged.
        container.boneMatrices[i] = &s_unboundBone;
        BaseLib::DebugOutput("bone %s not found in %s\n", name != nullptr ? name : "",
                             modelName != nullptr ? modelName : "");
    }
}

void ComputeMeshContainerBounds(CMeshContainer& container)
{
    Platform::GfxKit::Mesh* mesh = container.mesh;
    if (mesh == nullptr)
    {
        SetEmptySphere(container.sphereCentre, container.sphereRadius);
        return;
    }
    VertexElement declaration[kVertexDeclarationRoom];
    ReadMeshDeclaration(*mesh, declaration);
    // Looks up the offset of the first position element within a vertex. A missing position
    // element, a mesh with no vertices or a failed read-only lock each give the empty sphere.
    const int position = FindVertexElement(declaration, Platform::Gfx::DeclUsage::Position, 0);
    void* vertices = nullptr;
    if (position < 0 || mesh->GetNumVertices() == 0 ||
        Platform::Gfx::Failed(mesh->LockVertexBuffer(Platform::Gfx::LockFlag::ReadOnly, &vertices)))
    {
        SetEmptySphere(container.sphereCentre, container.sphereRadius);
        return;
    }
    // Positions are read starting at the position offset, stepped by the vertex size, so the rest
    // of each vertex's data is skipped.
    const auto* first = reinterpret_cast<const Vector3*>(static_cast<const std::uint8_t*>(vertices) +
                                                         declaration[position].Offset);
    Platform::GfxKit::ComputeBoundingSphere(first, mesh->GetNumVertices(), mesh->GetNumBytesPerVertex(),
                                            &container.sphereCentre, &container.sphereRadius);
    mesh->UnlockVertexBuffer();
}

std::uint32_t GetMaterialSortKey(const CMeshContainer& container)
{
    // A container with no materials, or with an empty first slot, sorts with key 0.
    if (container.NumMaterials == 0 || container.materials == nullptr || !container.materials[0])
    {
        return 0;
    }
    CMaterial* material = container.materials[0].Get();
    material->WaitUntilLoaded();
    // Inverting makes a higher sort value give a lower key, and only the low 16 bits are kept: a
    // sort value of 5 gives 0xFFFA.
    return static_cast<std::uint32_t>(~material->GetSortValue()) & 0xFFFFu;
}

} // namespace Qen
