/*
 * Prepares a freshly loaded or built frame hierarchy for drawing. PrepareModel links the frames,
 * updates their matrices, records each frame's visibility child, optionally merges meshes, and
 * then runs every mesh container through a fixed pipeline: materials from effect instances,
 * skinning, bone binding, cleaning, welding, simplification, shadow volumes and the vertex streams
 * that options and effects ask for. It ends by computing bounding spheres from the leaves up.
 * Every step reads the options, engine and root through s_preparation, which is filled only for
 * the duration of PrepareModel, so the helpers must not be called outside it.
 */
#include "engine/ModelPreparation.h"

#include "engine/AdapterRecord.h"
#include "engine/EffectShader.h"
#include "engine/EngineController.h"
#include "engine/IndexPairList.h"
#include "engine/Material.h"
#include "engine/MaterialFactory.h"
#include "engine/MeshMerging.h"
#include "engine/ModelLoadOptions.h"
#include "engine/ShadowVolume.h"
#include "engine/VertexElements.h"
#include "foundation/Debug.h"
#include "platform/gfxkit/ByteBuffer.h"
#include "platform/gfxkit/UtilityTrace.h"
#include "platform/gfxkit/effect/Effect.h"
#include "platform/gfxkit/mesh/MeshPreparation.h"
#include "platform/gfxkit/mesh/SkinInfo.h"
#include "platform/os/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Qen
{

namespace
{

using Platform::Gfx::Failed;
using Platform::Gfx::Succeeded;
using Platform::GfxKit::Effect;
using Platform::GfxKit::Mesh;
namespace DeclUsage = Platform::Gfx::DeclUsage;

// The preparation in progress: what every step reads. Set and cleared by PrepareModel.
struct PreparationSlots
{
    const CModelLoadOptions* options = nullptr;
    CEngineController* engine = nullptr;
    CFrame* root = nullptr;
};
PreparationSlots s_preparation;

// The palette size for a slot whose material has no effect, and the fallback when no slot gives a
// positive size.
constexpr std::uint32_t kDefaultPalette = 16;
// Used when a container has no materials, so that taking the minimum with the bone count in Skin
// leaves the bone count.
constexpr std::uint32_t kNoPaletteLimit = 2147483647;
// Effects list the streams they need in a parameter with this name or semantic.
constexpr const char* kStreamsParameter = "Qen_REQUIRE_INPUTSTREAMS";

// Valid only while PrepareModel runs; used in every message.
const char* ModelName()
{
    return s_preparation.options->name.c_str();
}

// The mesh replaces the container's (the container takes its own reference; the caller's is dropped).
void TakeMesh(CMeshContainer& container, Mesh* mesh)
{
    SetMeshContainerMesh(container, mesh);
    mesh->Release();
}

// The effect of a slot with a material that has one, waited for; null otherwise.
Effect* SlotEffect(const CMeshContainer& container, std::uint32_t slot)
{
    // A container without a material array, or a slot without a material, has no effect.
    if (container.materials == nullptr || !container.materials[slot])
    {
        return nullptr;
    }
    CMaterial* material = container.materials[slot].Get();
    // Waits until the material has loaded so that its effect can be inspected.
    material->WaitUntilLoaded();
    return material->GetEffectShader() != nullptr ? material->GetEffectShader()->GetEffect() : nullptr;
}

// The first top-level parameter whose text (its name or its semantic) is exactly `text`.
Platform::GfxKit::EffectHandle FindParameter(Effect& effect, const char* text, bool bySemantic)
{
    Platform::GfxKit::EffectDesc desc;
    effect.GetDesc(&desc);
    // Only top-level parameters are searched; the first match in declaration order wins.
    for (std::uint32_t i = 0; i < desc.Parameters; ++i)
    {
        const Platform::GfxKit::EffectHandle parameter = effect.GetParameter(nullptr, i);
        Platform::GfxKit::ParameterDesc parameterDesc;
        effect.GetParameterDesc(parameter, &parameterDesc);
        if (std::strcmp(bySemantic ? parameterDesc.Semantic : parameterDesc.Name, text) == 0)
        {
            return parameter;
        }
    }
    return nullptr;
}

void MaterialsFromEffectInstances(CMeshContainer& container)
{
    CMaterialFactory& factory = *s_preparation.engine->GetMaterialFactory();
    for (std::uint32_t i = 0; i < container.NumMaterials; ++i)
    {
        BaseLib::CResourcePtr<CMaterial> material;
        factory.GetMaterialForEffectInstance(container.pEffects[i], material);
        // Only slots whose material changed are reassigned.
        if (material.Get() != container.materials[i].Get())
        {
            container.materials[i] = material;
        }
    }
}

void CheckSkinWeights(const Platform::GfxKit::SkinInfo& skin)
{
    // One sum per vertex over all bones; a vertex no bone touches sums to 0 and is counted as
    // invalid.
    std::vector<float> sums(skin.GetNumVertices(), 0.0f);
    for (std::uint32_t bone = 0; bone < skin.GetNumBones(); ++bone)
    {
        const std::uint32_t count = skin.GetNumBoneInfluences(bone);
        std::vector<std::uint32_t> vertices(count);
        std::vector<float> weights(count);
        skin.GetBoneInfluence(bone, vertices.data(), weights.data());
        for (std::uint32_t i = 0; i < count; ++i)
        {
            sums[vertices[i]] += weights[i];
        }
    }
    // Tolerance 0.002: weights 0.5 and 0.499 pass, 0.5 and 0.49 are reported.
    const auto invalid =
        std::count_if(sums.begin(), sums.end(), [](float sum) { return std::fabs(sum - 1.0f) > 0.002f; });
    if (invalid != 0)
    {
        BaseLib::DebugOutput("WARNING: detected %d invalid vertices in the SkinInfo of %s\n",
                             static_cast<int>(invalid), ModelName());
    }
}

void Skin(CMeshContainer& container)
{
    Platform::GfxKit::SkinInfo& skin = *container.pSkinInfo;
    CheckSkinWeights(skin);
    // Example: an effect palette of 26 with 40 bones gives 26; with no materials the palette
    // equals the bone count.
    const std::uint32_t palette = std::min(GetEffectPaletteSize(container), skin.GetNumBones());
    const std::uint32_t vertexShader =
        s_preparation.engine->GetDeviceAdapter()->caps.VertexShaderVersion & 0xFFFF;
    // A vertex-shader version below 0x101 in its low 16 bits selects software skinning, which
    // FinishMesh later uses to keep the mesh out of managed memory.
    container.softwareSkinning = vertexShader < 0x101;
    // The previous combination buffer is released before conversion writes a new one.
    if (container.boneCombinations != nullptr)
    {
        container.boneCombinations->Release();
        container.boneCombinations = nullptr;
    }
    container.numBoneCombinations = 0;
    container.paletteSize = palette;
    Mesh* blended = nullptr;
    if (container.mesh == nullptr ||
        Failed(skin.ConvertToIndexedBlendedMesh(
            container.mesh, 0, palette, container.pAdjacency, container.pAdjacency, nullptr, nullptr,
            &container.maxVertexInfluences, &container.numBoneCombinations, &container.boneCombinations,
            &blended)))
    {
        // The previous mesh stays; without combinations the container draws nothing.
        container.numBoneCombinations = 0;
        BaseLib::DebugOutput("skinning failed for mesh %s in %s\n", DescribeMesh(container).c_str(),
                             ModelName());
        return;
    }
    // The blended mesh replaces the source; the conversion updated the adjacency in place.
    TakeMesh(container, blended);
    VertexElement declaration[kVertexDeclarationRoom];
    ReadMeshDeclaration(*container.mesh, declaration);
    const int indices = FindVertexElement(declaration, DeclUsage::BlendIndices, 0);
    // Blend indices are retyped to Color in the declaration and applied with UpdateSemantics,
    // without cloning the mesh.
    if (indices >= 0 && declaration[indices].Type != Platform::Gfx::DeclType::Color)
    {
        declaration[indices].Type = Platform::Gfx::DeclType::Color;
        container.mesh->UpdateSemantics(declaration);
    }
}

void Clean(CMeshContainer& container)
{
    Mesh* cleaned = nullptr;
    Platform::GfxKit::ByteBuffer* errors = nullptr;
    // Back-facing and bowtie faults are cleaned, with the adjacency updated in place.
    Platform::GfxKit::CleanMesh(
        Platform::GfxKit::CleanFlag::BackFacing | Platform::GfxKit::CleanFlag::Bowties, container.mesh,
        container.pAdjacency, &cleaned, container.pAdjacency, &errors);
    if (errors != nullptr)
    {
        // The error text is cut at the buffer size even when no terminating null lies inside it.
        const std::string text(
            static_cast<const char*>(errors->GetBufferPointer()),
            strnlen(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize()));
        Platform::MessageBoxA(nullptr, text.c_str(), "D3DXCleanMesh", Platform::MessageBoxOk);
        errors->Release();
    }
    // When cleaning gives no mesh, the old one stays.
    if (cleaned != nullptr)
    {
        TakeMesh(container, cleaned);
    }
}

void Weld(CMeshContainer& container)
{
    // Debug output is muted during welding and its previous state restored afterwards.
    const bool previous = Platform::GfxKit::DebugMute(true);
    Platform::GfxKit::WeldVertices(
        container.mesh,
        Platform::GfxKit::WeldFlag::WeldPartialMatches | Platform::GfxKit::WeldFlag::DoNotSplit,
        &s_preparation.options->weldEpsilons, container.pAdjacency, container.pAdjacency, nullptr, nullptr);
    Platform::GfxKit::DebugMute(previous);
}

void Simplify(CMeshContainer& container)
{
    Mesh* simplified = nullptr;
    // Example: 1000 faces at factor 0.5 give a target of 500 faces.
    const std::uint32_t target =
        SimplificationTarget(container.mesh->GetNumFaces(), s_preparation.options->simplificationFactor);
    if (Failed(Platform::GfxKit::SimplifyMesh(container.mesh, container.pAdjacency, nullptr, nullptr, target,
                                              Platform::GfxKit::SimplifyFlag::Face, &simplified)))
    {
        // On failure, mesh and adjacency are left untouched.
        return;
    }
    TakeMesh(container, simplified);
    // The old adjacency no longer matches the new faces, so it is rebuilt with three entries per
    // face and zero epsilon.
    delete[] container.pAdjacency;
    container.pAdjacency = new std::uint32_t[std::size_t(container.mesh->GetNumFaces()) * 3];
    container.mesh->GenerateAdjacency(0.0f, container.pAdjacency);
}

// The streams of one usage index: report what cannot be made, append and compute normals, tangents and
// binormals that are wanted and missing.
void CompleteStreams(CMeshContainer& container, std::uint32_t k, bool normal, bool tangent, bool binormal,
                     bool texture, bool position, bool colour)
{
    // Nothing asked for at this index: the declaration is not even read.
    if (!(normal || tangent || binormal || texture || position || colour))
    {
        return;
    }
    VertexElement declaration[kVertexDeclarationRoom];
    ReadMeshDeclaration(*container.mesh, declaration);
    const auto present = [&declaration, k](std::uint32_t usage) {
        return FindVertexElement(declaration, usage, k) >= 0;
    };
    // Each wanted flag stays set only if that stream is missing at index k.
    normal = normal && !present(DeclUsage::Normal);
    tangent = tangent && !present(DeclUsage::Tangent);
    binormal = binormal && !present(DeclUsage::Binormal);
    texture = texture && !present(DeclUsage::TexCoord);
    position = position && !present(DeclUsage::Position);
    colour = colour && !present(DeclUsage::Color);
    // Texture coordinates, positions and colours cannot be generated, so missing ones are only
    // reported.
    if (texture)
    {
        BaseLib::DebugMessageBox(Platform::MessageBoxIconWarning, "error",
                                 "missing texture coordinates in mesh!\n  model = %s\n  mesh = %s\n",
                                 ModelName(), DescribeMesh(container).c_str());
    }
    if (position)
    {
        BaseLib::DebugMessageBox(Platform::MessageBoxIconWarning, "error",
                                 "missing position data in mesh!\n  model = %s  mesh = %s", ModelName(),
                                 DescribeMesh(container).c_str());
    }
    if (colour)
    {
        BaseLib::DebugMessageBox(Platform::MessageBoxIconWarning, "error",
                                 "missing vertex colors in mesh!\n  model = %s  mesh = %s", ModelName(),
                                 DescribeMesh(container).c_str());
    }
    if (!(normal || tangent || binormal))
    {
        return;
    }
    bool appended = false;
    // Each of the three that is absent gets a Float3 element at index k, even when only one of
    // them is to be computed.
    for (const std::uint8_t usage : {DeclUsage::Normal, DeclUsage::Tangent, DeclUsage::Binormal})
    {
        if (!present(usage))
        {
            AddVertexElement(declaration,
                             {0, 0, Platform::Gfx::DeclType::Float3, 0, usage, static_cast<std::uint8_t>(k)});
            appended = true;
        }
    }
    Mesh* source = container.mesh;
    // The mesh is cloned only when elements were appended, otherwise the container's own mesh is
    // the source; a failed clone ends the step.
    if (appended && Failed(container.mesh->CloneMesh(container.mesh->GetOptions(), declaration,
                                                     s_preparation.engine->GetDevice(), &source)))
    {
        return;
    }
    const std::uint32_t none = Platform::GfxKit::NoUsage;
    Mesh* computed = nullptr;
    // Texture coordinates of index k are the input; streams not wanted get NoUsage so the
    // computation leaves them alone.
    Platform::GfxKit::ComputeTangentFrameEx(
        source, DeclUsage::TexCoord, k, tangent ? DeclUsage::Tangent : none, k,
        binormal ? DeclUsage::Binormal : none, k, normal ? DeclUsage::Normal : none, k,
        Platform::GfxKit::TangentOption::DontOrthogonalize, container.pAdjacency, 0.25f, 0.25f, 0.25f,
        &computed, nullptr);
    // Only the temporary clone is released; the container's own mesh is not released here.
    if (appended)
    {
        source->Release();
    }
    // A failed computation leaves the container's mesh as it was.
    if (computed != nullptr)
    {
        TakeMesh(container, computed);
    }
}

void PrepareInputStreams(CMeshContainer& container)
{
    const CModelLoadOptions& options = *s_preparation.options;
    CIndexPairList streams;
    // Effect-declared streams are read only when materials are loaded, since they come from the
    // materials' effects.
    if (options.readStreamsFromEffects && options.loadMaterials)
    {
        CollectRequiredStreams(container, streams);
    }
    // The generate options ask only for streams at index 0.
    if (options.generateNormals)
    {
        streams.Append(DeclUsage::Normal, 0);
    }
    if (options.generateTangents)
    {
        streams.Append(DeclUsage::Tangent, 0);
    }
    if (options.generateBinormals)
    {
        streams.Append(DeclUsage::Binormal, 0);
    }
    streams.RemoveDuplicates();
    // Usage indices 0 to 7 are completed; a stream asked for at a higher index is neither made nor
    // reported.
    for (std::uint32_t k = 0; k < 8; ++k)
    {
        CompleteStreams(container, k, streams.Contains(DeclUsage::Normal, k),
                        streams.Contains(DeclUsage::Tangent, k), streams.Contains(DeclUsage::Binormal, k),
                        streams.Contains(DeclUsage::TexCoord, k), streams.Contains(DeclUsage::Position, k),
                        streams.Contains(DeclUsage::Color, k));
    }
}

void PrepareContainer(CMeshContainer& container)
{
    const CModelLoadOptions& options = *s_preparation.options;
    // Materials come first because Skin reads the palette size and PrepareInputStreams the
    // required streams from their effects.
    if (options.loadMaterials)
    {
        MaterialsFromEffectInstances(container);
    }
    if (container.pSkinInfo != nullptr)
    {
        Skin(container);
    }
    // Bone binding runs even for a container without a mesh; only the geometry steps below need
    // one.
    BindBoneMatrices(container, s_preparation.root, ModelName());
    if (container.mesh == nullptr)
    {
        return;
    }
    Clean(container);
    if (options.weldVertices)
    {
        Weld(container);
    }
    // A factor of exactly 1 skips simplification.
    if (options.simplificationFactor != 1.0f)
    {
        Simplify(container);
    }
    if (options.buildShadowVolume)
    {
        BuildShadowVolume(container, options.shadowVolumePullIn, ModelName());
    }
    // A nonzero extrusion builds the shrunk shadow volume whether or not the plain one was built.
    if (options.shadowVolumeExtrusion != 0.0f)
    {
        const BaseLib::CVector3& direction = options.shadowVolumeLightDirection;
        const BaseLib::CVector3& position = options.shadowVolumeLightPosition;
        BuildShrunkShadowVolume(container, {direction.x, direction.y, direction.z},
                                {position.x, position.y, position.z}, options.shadowVolumeExtrusion,
                                options.shadowVolumePullIn, ModelName());
    }
    // Streams are completed last, on the geometry left by cleaning, welding and simplification.
    PrepareInputStreams(container);
}

// A frame's visibility frame is its first child whose name contains "visibility"; every frame is
// reset first, so frames without such a child end with null.
void FindVisibilityFrames(CFrame* root)
{
    ForEachFrame(root, [](CFrame& frame) {
        frame.visibilityFrame = nullptr;
        for (CFrame* child = frame.FirstChild(); child != nullptr; child = child->Sibling())
        {
            if (child->Name != nullptr && std::strstr(child->Name, "visibility") != nullptr)
            {
                frame.visibilityFrame = child;
                break;
            }
        }
    });
}

struct SpherePart
{
    Vector3 centre;
    float radius;
};

// Children are handled before their parent, so each child's sphere exists when the parent combines
// it.
void ComputeFrameBounds(CFrame* first)
{
    for (CFrame* frame = first; frame != nullptr; frame = frame->Sibling())
    {
        ComputeFrameBounds(frame->FirstChild());
        std::vector<SpherePart> parts;
        for (CFrame* child = frame->FirstChild(); child != nullptr; child = child->Sibling())
        {
            // A negative radius marks a child or container without bounds; such parts are ignored.
            if (child->sphereRadius >= 0.0f)
            {
                SpherePart part{{}, child->sphereRadius};
                // The child's centre is moved into the parent's space by the child's
                // transformation; its radius is used unscaled.
                Platform::GfxKit::Vec3TransformCoord(&part.centre, &child->sphereCentre,
                                                     &child->TransformationMatrix);
                parts.push_back(part);
            }
        }
        for (CMeshContainer* c = frame->FirstContainer(); c != nullptr; c = c->Next())
        {
            ComputeMeshContainerBounds(*c);
            if (c->sphereRadius >= 0.0f)
            {
                parts.push_back({c->sphereCentre, c->sphereRadius});
            }
        }
        // A frame with no bounded part gets the empty sphere constants.
        if (parts.empty())
        {
            frame->sphereCentre = {kEmptySphereCentre, kEmptySphereCentre, kEmptySphereCentre};
            frame->sphereRadius = kEmptySphereRadius;
            continue;
        }
        double weights = 0.0;
        for (const SpherePart& part : parts)
        {
            weights += part.radius;
        }
        // Weighted by the radii; with every radius 0 the plain average.
        double sum[3] = {};
        // Example: parts at (0,0,0) radius 1 and (4,0,0) radius 3 give weights 0.25 and 0.75 and
        // the centre (3,0,0).
        for (const SpherePart& part : parts)
        {
            const double weight =
                weights > 0.0 ? part.radius / weights : 1.0 / static_cast<double>(parts.size());
            sum[0] += part.centre.x * weight;
            sum[1] += part.centre.y * weight;
            sum[2] += part.centre.z * weight;
        }
        const Vector3 centre{static_cast<float>(sum[0]), static_cast<float>(sum[1]),
                             static_cast<float>(sum[2])};
        float radius = 0.0f;
        // Continuing the example, the radius is max(3 + 1, 1 + 3) = 4, a sphere enclosing both
        // parts.
        for (const SpherePart& part : parts)
        {
            const Vector3 d{part.centre.x - centre.x, part.centre.y - centre.y, part.centre.z - centre.z};
            radius = std::max(radius, Platform::GfxKit::Vec3Length(d) + part.radius);
        }
        frame->sphereCentre = centre;
        frame->sphereRadius = radius;
    }
}

} // namespace

// Walks from the owning frame up through the parents, prefixing each name: container "body" in
// frame "arm" under "scene" gives "scene / arm / body"; an unnamed frame adds only " / ".
std::string DescribeMesh(const CMeshContainer& container)
{
    std::string text = container.Name != nullptr ? container.Name : "";
    for (const CFrame* frame = container.owner; frame != nullptr; frame = frame->parent)
    {
        text = " / " + text;
        if (frame->Name != nullptr)
        {
            text = frame->Name + text;
        }
    }
    return text;
}

// Rounded up and never below 2: 3 faces at 0.1 give ceil(0.3) = 1, raised to 2; a negative factor
// also gives 2.
std::uint32_t SimplificationTarget(std::uint32_t faces, float factor)
{
    const float target = std::ceil(static_cast<float>(faces) * factor);
    return std::max(2u, static_cast<std::uint32_t>(std::max(target, 0.0f)));
}

// Matches a name as a prefix in table order, then needs nothing or only digits after it:
// "TEXCOORD3" gives TexCoord 3, "NORMAL" gives index 0, "NORMALX" matches nothing. The outputs are
// written only on success.
bool ParseStreamSemantic(const char* semantic, std::uint32_t& usage, std::uint32_t& usageIndex)
{
    static const struct
    {
        const char* name;
        std::uint32_t usage;
    } kNames[] = {{"NORMAL", DeclUsage::Normal},     {"TANGENT", DeclUsage::Tangent},
                  {"BINORMAL", DeclUsage::Binormal}, {"TEXCOORD", DeclUsage::TexCoord},
                  {"COLOR", DeclUsage::Color},       {"POSITION", DeclUsage::Position}};
    for (const auto& entry : kNames)
    {
        const std::size_t length = std::strlen(entry.name);
        if (std::strncmp(semantic, entry.name, length) != 0)
        {
            continue;
        }
        const char* rest = semantic + length;
        if (*rest == '\0')
        {
            usage = entry.usage;
            usageIndex = 0;
            return true;
        }
        if (std::all_of(rest, rest + std::strlen(rest), [](char c) { return c >= '0' && c <= '9'; }))
        {
            int index = 0;
            std::sscanf(rest, "%d", &index);
            usage = entry.usage;
            usageIndex = static_cast<std::uint32_t>(index);
            return true;
        }
    }
    return false;
}

// Each slot gives its effect's BONEMATRIXPALETTE element count, 16 when it has no effect, and is
// skipped when its effect lacks that parameter; the smallest wins, so slots of 26 and of no effect
// give 16. If every slot is skipped or the smallest is 0, 16 is returned.
std::uint32_t GetEffectPaletteSize(const CMeshContainer& container)
{
    if (container.NumMaterials == 0)
    {
        return kNoPaletteLimit;
    }
    std::int64_t smallest = -1;
    for (std::uint32_t slot = 0; slot < container.NumMaterials; ++slot)
    {
        Effect* effect = SlotEffect(container, slot);
        std::int64_t value = kDefaultPalette;
        if (effect != nullptr)
        {
            const Platform::GfxKit::EffectHandle palette = FindParameter(*effect, "BONEMATRIXPALETTE", true);
            if (palette == nullptr)
            {
                continue;
            }
            Platform::GfxKit::ParameterDesc desc;
            effect->GetParameterDesc(palette, &desc);
            value = desc.Elements;
        }
        smallest = smallest < 0 ? value : std::min(smallest, value);
    }
    return smallest > 0 ? static_cast<std::uint32_t>(smallest) : kDefaultPalette;
}

void CollectRequiredStreams(const CMeshContainer& container, CIndexPairList& streams)
{
    for (std::uint32_t slot = 0; slot < container.NumMaterials; ++slot)
    {
        Effect* effect = SlotEffect(container, slot);
        if (effect == nullptr)
        {
            continue;
        }
        // Looked up by name first, then by semantic.
        Platform::GfxKit::EffectHandle required = FindParameter(*effect, kStreamsParameter, false);
        if (required == nullptr)
        {
            required = FindParameter(*effect, kStreamsParameter, true);
        }
        if (required == nullptr)
        {
            continue;
        }
        Platform::GfxKit::ParameterDesc desc;
        effect->GetParameterDesc(required, &desc);
        // Each member of the parameter's structure names one stream by its semantic; unparsable
        // semantics are skipped.
        for (std::uint32_t m = 0; m < desc.StructMembers; ++m)
        {
            Platform::GfxKit::ParameterDesc member;
            effect->GetParameterDesc(effect->GetParameter(required, m), &member);
            std::uint32_t usage = 0;
            std::uint32_t usageIndex = 0;
            if (ParseStreamSemantic(member.Semantic, usage, usageIndex))
            {
                streams.Append(usage, usageIndex);
            }
        }
    }
    streams.RemoveDuplicates();
}

void PrepareModel(CEngineController* engine, const CModelLoadOptions& options, CFrame* root)
{
    // Filled here and cleared at the end, so the helpers' shared state never outlives the call.
    s_preparation = {&options, engine, root};
    LinkFrames(root);
    // Frame matrices are updated from the identity before merging and bone binding run.
    UpdateFrameMatrices(root, Matrix{});
    FindVisibilityFrames(root);
    if (options.mergeMeshes)
    {
        // Merging runs before the per-container steps, so they work on the merged meshes.
        MergeMeshes(engine, options, root);
    }
    ForEachMeshContainer(root, [](CMeshContainer& container) { PrepareContainer(container); });
    // Bounds come last, from the final meshes.
    ComputeFrameBounds(root);
    s_preparation = {};
}

} // namespace Qen
