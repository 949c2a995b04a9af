/*
 * Gives a prepared hierarchy its final form: sibling frames are sorted by render priority and
 * material, containers within each frame by material, every mesh is optimized and cloned to the
 * final mesh options, and empty leaf frames may be pruned. FinishModel stores the engine and
 * options in two file-level pointers that FinishMesh, ReplaceMesh and Removable read, so these
 * helpers only work while a FinishModel call runs. A frame's render priority comes from a number
 * after "renderpriority" in its name.
 */
#include "engine/ModelFinishing.h"

#include "engine/DisplaySettings.h"
#include "engine/EngineController.h"
#include "engine/ModelLoadOptions.h"
#include "engine/VertexElements.h"
#include "foundation/Helpers.h"
#include "platform/gfxkit/anim/AnimationSet.h"
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/gfxkit/mesh/SkinInfo.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Qen
{

namespace
{

constexpr char kPriorityWord[] = "renderpriority";
constexpr std::int32_t kDefaultPriority = 50;
constexpr std::uint32_t kOptimizeFlags = 0x07000000; // compact, attribute sort, vertex cache
constexpr std::uint32_t kDoNotSplit = 0x20000000;
constexpr std::uint32_t kHardwareVertexProcessing = 0x40;
// Meshes with this many faces or vertices no longer fit 16-bit indices.
constexpr std::uint32_t kLargeMeshElements = 65536;

// The engine and options of the finishing in progress.
CEngineController* g_finishingEngine = nullptr;
const CModelLoadOptions* g_finishingOptions = nullptr;

// Skips the C-locale whitespace characters, one sign, then needs a digit: " -5" and "+7" pass,
// "x5" and "-" fail.
bool StartsWithNumber(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v')
    {
        ++text;
    }
    if (*text == '+' || *text == '-')
    {
        ++text;
    }
    return std::isdigit(static_cast<unsigned char>(*text)) != 0;
}

// A frame without containers uses its first child's first container; deeper descendants are not
// consulted.
const CMeshContainer* SortingContainer(const CFrame& frame)
{
    if (frame.FirstContainer() != nullptr)
    {
        return frame.FirstContainer();
    }
    return frame.FirstChild() != nullptr ? frame.FirstChild()->FirstContainer() : nullptr;
}

// Exchange sort: for every i, each later j swaps with it when before(j, i).
template <typename T, typename Before> void ExchangeSort(std::vector<T>& items, Before before)
{
    // Not stable: with keys B, B, A the A swaps with the first B and the two B's end up reversed.
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        for (std::size_t j = i + 1; j < items.size(); ++j)
        {
            if (before(items[j], items[i]))
            {
                std::swap(items[i], items[j]);
            }
        }
    }
}

void SortContainers(CFrame& frame)
{
    std::vector<CMeshContainer*> containers;
    for (CMeshContainer* c = frame.FirstContainer(); c != nullptr; c = c->Next())
    {
        containers.push_back(c);
    }
    // Higher material keys come first.
    ExchangeSort(containers, [](const CMeshContainer* a, const CMeshContainer* b) {
        return GetMaterialSortKey(*a) > GetMaterialSortKey(*b);
    });
    // The list is relinked in sorted order through a pointer to each next-link; the last link is
    // closed with null.
    Platform::GfxKit::MeshContainer** link = &frame.pMeshContainer;
    for (CMeshContainer* c : containers)
    {
        *link = c;
        link = &c->pNextMeshContainer;
    }
    *link = nullptr;
}

// head is taken by reference because sorting may change which frame comes first.
void SortSiblings(Platform::GfxKit::Frame*& head)
{
    std::vector<CFrame*> frames;
    for (auto* frame = static_cast<CFrame*>(head); frame != nullptr; frame = frame->Sibling())
    {
        frames.push_back(frame);
        // The containers of every sibling are sorted while the list is collected.
        SortContainers(*frame);
    }
    // Lower frame keys come first, so a higher render priority draws earlier.
    ExchangeSort(frames,
                 [](const CFrame* a, const CFrame* b) { return GetFrameSortKey(*a) < GetFrameSortKey(*b); });
    Platform::GfxKit::Frame** link = &head;
    for (CFrame* frame : frames)
    {
        *link = frame;
        link = &frame->pFrameSibling;
    }
    *link = nullptr;
    // Children are sorted after their own level, recursively through the whole tree.
    for (CFrame* frame : frames)
    {
        if (frame->pFrameFirstChild != nullptr)
        {
            SortSiblings(frame->pFrameFirstChild);
        }
    }
}

// The mesh cloned with these options and declaration replaces the container's; a failed clone keeps it.
void ReplaceMesh(CMeshContainer& container, std::uint32_t options, const VertexElement* declaration)
{
    Platform::GfxKit::Mesh* clone = nullptr;
    if (Platform::Gfx::Succeeded(
            container.mesh->CloneMesh(options, declaration, g_finishingEngine->GetDevice(), &clone)) &&
        clone != nullptr)
    {
        SetMeshContainerMesh(container, clone);
        clone->Release();
    }
}

void FinishMesh(CMeshContainer& container, std::uint32_t optimizeFlags)
{
    Platform::GfxKit::Mesh* mesh = container.mesh;
    if (mesh == nullptr)
    {
        return;
    }
    // Faces are reordered with the adjacency updated in place; the adjacency is then deleted, so
    // no later step may rely on it.
    mesh->OptimizeInplace(optimizeFlags, container.pAdjacency, container.pAdjacency, nullptr, nullptr);
    delete[] container.pAdjacency;
    container.pAdjacency = nullptr;

    VertexElement declaration[kVertexDeclarationRoom];
    // Normals are stripped by cloning with a declaration lacking them; when the declaration has
    // none, nothing is cloned.
    if (g_finishingOptions->stripNormals)
    {
        ReadMeshDeclaration(*container.mesh, declaration);
        if (RemoveNormalElement(declaration))
        {
            ReplaceMesh(container, container.mesh->GetOptions(), declaration);
        }
    }

    // Reread because stripping may have replaced the mesh.
    mesh = container.mesh;
    std::uint32_t wanted = g_finishingOptions->finalMeshOptions;
    // A software-skinned mesh goes to system memory instead of managed memory when managed was
    // requested.
    if (container.softwareSkinning &&
        (wanted & Platform::GfxKit::MeshOption::Managed) == Platform::GfxKit::MeshOption::Managed)
    {
        wanted = (wanted & ~Platform::GfxKit::MeshOption::Managed) | Platform::GfxKit::MeshOption::SystemMem;
    }
    // A mesh already on 32-bit indices keeps them when it is too large for 16-bit ones, even if
    // the final options do not ask for them.
    if ((mesh->GetOptions() & Platform::GfxKit::MeshOption::Use32Bit) != 0 &&
        (mesh->GetNumFaces() >= kLargeMeshElements || mesh->GetNumVertices() >= kLargeMeshElements))
    {
        wanted |= Platform::GfxKit::MeshOption::Use32Bit;
    }
    // Cloning happens only when the options differ, so a mesh already in the wanted form is kept.
    if (wanted != mesh->GetOptions())
    {
        ReadMeshDeclaration(*mesh, declaration);
        ReplaceMesh(container, wanted, declaration);
    }
}

// Names that must keep their frames: bones of the hierarchy's skins and targets of the set.
std::set<std::string> FramesInUse(CFrame* root, const Platform::GfxKit::AnimationSet* set)
{
    std::set<std::string> names;
    ForEachMeshContainer(root, [&names](CMeshContainer& container) {
        if (container.pSkinInfo != nullptr)
        {
            for (std::uint32_t bone = 0; bone < container.pSkinInfo->GetNumBones(); ++bone)
            {
                const char* name = container.pSkinInfo->GetBoneName(bone);
                if (name != nullptr)
                {
                    names.insert(name);
                }
            }
        }
    });
    if (set != nullptr)
    {
        for (std::uint32_t i = 0; i < set->GetNumAnimations(); ++i)
        {
            const char* name = nullptr;
            if (Platform::Gfx::Succeeded(set->GetAnimationNameByIndex(i, &name)) && name != nullptr)
            {
                names.insert(name);
            }
        }
    }
    return names;
}

bool Removable(const CFrame& frame, const std::set<std::string>& inUse)
{
    // Only leaves without containers are candidates.
    if (frame.FirstChild() != nullptr || frame.FirstContainer() != nullptr)
    {
        return false;
    }
    const bool unnamed = frame.Name == nullptr || frame.Name[0] == '\0';
    // With only unnamed pruning, named leaves always stay; with full pruning a named leaf stays
    // only if a skin bone or an animation target uses its name.
    if (!g_finishingOptions->pruneEmptyLeafFrames)
    {
        return unnamed;
    }
    return unnamed || inUse.count(frame.Name) == 0;
}

// Children before their parent, so that a frame whose children all went may go in turn.
void PruneChildren(CFrame& frame, const std::set<std::string>& inUse)
{
    CFrame* child = frame.FirstChild();
    while (child != nullptr)
    {
        // The sibling is read before the child may be destroyed.
        CFrame* next = child->Sibling();
        PruneChildren(*child, inUse);
        if (Removable(*child, inUse))
        {
            RemoveChildFrame(&frame, child);
            DestroyFrame(child);
        }
        child = next;
    }
}

} // namespace

// Example: "arm_renderpriority80" gives 80; a null name, a name without the word, or the word with
// nothing numeric after it gives 50. Only the first occurrence of the word counts.
std::int32_t GetRenderPriority(const char* name)
{
    if (name == nullptr)
    {
        return kDefaultPriority;
    }
    const char* word = std::strstr(name, kPriorityWord);
    if (word == nullptr)
    {
        return kDefaultPriority;
    }
    const char* number = word + sizeof(kPriorityWord) - 1;
    return StartsWithNumber(number) ? BaseLib::ParseDecimalInt(number) : kDefaultPriority;
}

std::int32_t GetFrameSortKey(const CFrame& frame)
{
    // Priority 50 gives (100 - 50) << 20 = 0x3200000 and 80 gives 0x1400000, so higher priorities
    // sort first; within one priority, the material key marked with 0x10000 orders frames with a
    // container after those without one.
    const auto priority = static_cast<std::uint32_t>(GetRenderPriority(frame.Name));
    std::uint32_t key = (100u - priority) << 20;
    if (const CMeshContainer* container = SortingContainer(frame))
    {
        key += GetMaterialSortKey(*container) | 0x10000u;
    }
    return static_cast<std::int32_t>(key);
}

void FinishModel(CEngineController* engine, CFrame*& root, const CModelLoadOptions& options,
                 const Platform::GfxKit::AnimationSet* set)
{
    if (root == nullptr)
    {
        return;
    }
    g_finishingEngine = engine;
    g_finishingOptions = &options;

    // The root's sibling list is sorted through a local head so the caller's root receives the new
    // first frame.
    Platform::GfxKit::Frame* head = root;
    SortSiblings(head);
    root = static_cast<CFrame*>(head);

    const CDisplaySettings* settings = engine->GetDeviceSettings();
    // Without device settings, or with software vertex processing, the behaviour counts as 0,
    // which leaves out kDoNotSplit.
    const std::uint32_t behaviour =
        settings == nullptr || settings->softwareVertexProcessing ? 0 : settings->behaviorFlags;
    const std::uint32_t flags =
        (behaviour & kHardwareVertexProcessing) != 0 ? kOptimizeFlags | kDoNotSplit : kOptimizeFlags;
    ForEachMeshContainer(root, [flags](CMeshContainer& container) { FinishMesh(container, flags); });

    // Pruning works below each top-level frame; top-level frames themselves are never removed.
    if (options.pruneEmptyLeafFrames || options.pruneUnnamedEmptyLeafFrames)
    {
        const std::set<std::string> inUse =
            options.pruneEmptyLeafFrames ? FramesInUse(root, set) : std::set<std::string>();
        for (CFrame* frame = root; frame != nullptr; frame = frame->Sibling())
        {
            PruneChildren(*frame, inUse);
        }
    }

    // Cleared so no helper keeps pointing at options that belong to the caller.
    g_finishingEngine = nullptr;
    g_finishingOptions = nullptr;
}

} // namespace Qen
