/*
 * Draws a frame hierarchy's meshes through their materials' effect shaders. RenderFrameHierarchy
 * walks each frame, its following siblings and their children, and skips a hidden, culled or
 * scaled-away frame together with its whole subtree. It hands each enabled container to
 * DrawMeshContainer, which fills the file-level s_drawing that every helper reads. The container
 * is then drawn either slot by slot at its bone matrix or combination by combination with a
 * palette built in s_palette. For each subset the order is material, palette, standard matrices,
 * light, technique, time and then the passes; s_drawing is emptied at the end, so the helpers work
 * only inside one DrawMeshContainer call.
 */
#include "engine/MeshDrawing.h"

#include "engine/Camera.h"
#include "engine/DeviceStateMgr.h"
#include "engine/EffectShader.h"
#include "engine/EngineController.h"
#include "engine/Material.h"
#include "foundation/Debug.h"
#include "platform/gfx/Device.h"
#include "platform/gfxkit/effect/Effect.h"
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/gfxkit/mesh/SkinInfo.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace Qen
{

namespace
{

using Platform::GfxKit::BoneCombination;
using Platform::GfxKit::Effect;
using Platform::GfxKit::MatrixMultiply;

// ToMatrix copies bytes between the two matrix types, which holds only while their sizes match.
static_assert(sizeof(BaseLib::CMatrix) == sizeof(Matrix));

Matrix ToMatrix(const BaseLib::CMatrix& m)
{
    Matrix out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

// What one DrawMeshContainer call works with.
struct DrawingState
{
    CMeshContainer* container = nullptr;
    CRenderContext* context = nullptr;
    CEngineController* engine = nullptr;
    CDeviceStateMgr* stateManager = nullptr;
    Matrix world;
    bool skinned = false;
};

// One drawing at a time: the helpers read these instead of taking parameters.
DrawingState s_drawing;
// Holds the palette of the last bone combination drawn; GetBonePalette returns it.
Matrix s_palette[kBonePaletteSize];
// The (effect, technique) pairs already traced, so that a missing technique shows once in the log
// rather than once per frame.
std::set<std::pair<const Effect*, std::string>> s_tracedTechniques;

void TraceSkippedSlot(CMeshContainer& container, std::uint32_t slot)
{
    // Only the first skipped slot of a container is traced; the flag stays set afterwards.
    if (!std::exchange(container.skippedSlotTraced, true))
    {
        BaseLib::DebugOutput("mesh %s: material slot %u has no effect, its faces are not drawn\n",
                             container.Name != nullptr ? container.Name : "", slot);
    }
}

// The material of a slot with an effect shader, waited for; null for an empty slot or one past the count.
CMaterial* UsableMaterial(const CMeshContainer& container, std::uint32_t slot)
{
    // Blocks until the material has loaded; a material whose load gave no shader counts as
    // missing.
    if (slot >= container.NumMaterials || container.materials == nullptr || !container.materials[slot])
    {
        return nullptr;
    }
    CMaterial* material = container.materials[slot].Get();
    material->WaitUntilLoaded();
    return material->GetEffectShader() != nullptr ? material : nullptr;
}

void SetMatrixIfPresent(Effect* effect, EffectHandle handle, const Matrix& value)
{
    if (handle != nullptr)
    {
        effect->SetMatrix(handle, &value);
    }
}

// Sets each standard matrix for which the effect has a semantic handle. World-view-projection is
// world × viewProjection, and the inverse is taken without its determinant. s_drawing.world is
// overwritten with the matrix given.
void SetStandardMatrices(CEffectShader& shader, const Matrix& world)
{
    const CRenderContext& context = *s_drawing.context;
    Effect* effect = shader.GetEffect();
    s_drawing.world = world;
    const Matrix view = ToMatrix(context.view);
    const Matrix viewProjection = ToMatrix(context.viewProjection);
    Matrix worldInverse;
    Platform::GfxKit::MatrixInverse(&worldInverse, nullptr, &world);
    Matrix worldViewProjection;
    MatrixMultiply(&worldViewProjection, &world, &viewProjection);
    SetMatrixIfPresent(effect, shader.GetSemanticHandle(CEffectShader::World), world);
    SetMatrixIfPresent(effect, shader.GetSemanticHandle(CEffectShader::View), view);
    SetMatrixIfPresent(effect, shader.GetSemanticHandle(CEffectShader::Projection),
                       ToMatrix(context.projection));
    SetMatrixIfPresent(effect, shader.GetSemanticHandle(CEffectShader::WorldInverse), worldInverse);
    SetMatrixIfPresent(effect, shader.GetSemanticHandle(CEffectShader::ViewInverse),
                       ToMatrix(context.inverseView));
    SetMatrixIfPresent(effect, shader.GetSemanticHandle(CEffectShader::ViewProjection), viewProjection);
    SetMatrixIfPresent(effect, shader.GetSemanticHandle(CEffectShader::WorldViewProjection),
                       worldViewProjection);
}

void SetLightDirection(CEffectShader& shader)
{
    const EffectHandle handle = shader.GetNamedHandle(CEffectShader::LightDir);
    if (handle != nullptr)
    {
        const BaseLib::CVector3& direction = s_drawing.context->lightDirection;
        // w = 0 marks a direction, which translation leaves unchanged.
        const float value[4] = {direction.x, direction.y, direction.z, 0.0f};
        shader.GetEffect()->SetVector(handle, value);
    }
}

// Without a context name, the shader's own static or skinned technique is used. Otherwise the name
// with the variant and the mesh suffix is tried first, then the name with the suffix. Example:
// name "shadow" with variant "_lo" on a skinned mesh tries "shadow_lo_skinnedmesh", then
// "shadow_skinnedmesh".
void SetTechnique(CEffectShader& shader)
{
    Effect* effect = shader.GetEffect();
    const std::string& name = s_drawing.context->name;
    if (name.empty())
    {
        const EffectHandle technique =
            s_drawing.skinned ? shader.GetSkinnedMeshTechnique() : shader.GetStaticMeshTechnique();
        if (technique != nullptr)
        {
            effect->SetTechnique(technique);
        }
        return;
    }
    const char* suffix = s_drawing.skinned ? "_skinnedmesh" : "_staticmesh";
    const std::string& variant = s_drawing.context->variant;
    if (!variant.empty() && Platform::Gfx::Succeeded(effect->SetTechnique((name + variant + suffix).c_str())))
    {
        return;
    }
    const std::string technique = name + suffix;
    // An effect without that technique keeps its current one; the trace shows the missing pass.
    if (Platform::Gfx::Failed(effect->SetTechnique(technique.c_str())) &&
        s_tracedTechniques.emplace(effect, technique).second)
    {
        BaseLib::DebugOutput("effect has no technique %s, drawn with its current technique\n",
                             technique.c_str());
    }
}

void SetTime(CEffectShader& shader)
{
    const EffectHandle handle = shader.GetNamedHandle(CEffectShader::Time);
    if (handle != nullptr)
    {
        shader.GetEffect()->SetFloat(handle, s_drawing.context->time);
    }
}

// Draws the subset once for each pass of the current technique; the counter rises once per call,
// not once per pass.
void RunPasses(CEffectShader& shader, std::uint32_t subset)
{
    std::uint32_t passes = 0;
    shader.Begin(&passes, Platform::GfxKit::DoNotSaveState);
    for (std::uint32_t p = 0; p < passes; ++p)
    {
        shader.GetEffect()->BeginPass(p);
        s_drawing.container->mesh->DrawSubset(subset);
        // The mesh bound its buffers and declaration on the device itself.
        s_drawing.stateManager->InvalidateBindings();
        shader.GetEffect()->EndPass();
    }
    shader.End();
    ++s_drawing.engine->GetStatistics().counters[2];
}

void DrawStatic(CMeshContainer& container)
{
    // Every slot at the container's matrix × the node's world: SetStandardMatrices keeps the last matrix
    // it set, so the node's world is read once here.
    const Matrix nodeWorld = s_drawing.world;
    // boneMatrices[0] follows the owner frame's combined matrix once it has been bound; until then
    // the node's world is used alone.
    Matrix world = nodeWorld;
    if (container.boneMatrices != nullptr && container.boneMatrices[0] != nullptr)
    {
        MatrixMultiply(&world, container.boneMatrices[0], &nodeWorld);
    }
    // Here the subset number is the material slot.
    for (std::uint32_t slot = 0; slot < container.NumMaterials; ++slot)
    {
        CMaterial* material = UsableMaterial(container, slot);
        if (material == nullptr)
        {
            TraceSkippedSlot(container, slot);
            continue;
        }
        CEffectShader& shader = *material->GetEffectShader();
        material->Apply();
        SetStandardMatrices(shader, world);
        SetLightDirection(shader);
        SetTechnique(shader);
        SetTime(shader);
        RunPasses(shader, slot);
    }
}

// palette[k] = offset × followed matrix for the entries the combination uses; a bone outside the skin
// or not yet bound follows the identity.
void FillPalette(const CMeshContainer& container, const BoneCombination& combination, std::uint32_t size)
{
    // Example: bone 3 with offset O and bound matrix C gives palette[k] = O × C. A NoBone entry
    // leaves palette[k] as the previous combination left it.
    const Platform::GfxKit::SkinInfo& skin = *container.pSkinInfo;
    for (std::uint32_t k = 0; k < size; ++k)
    {
        const std::uint32_t bone = combination.BoneId[k];
        if (bone == Platform::GfxKit::NoBone)
        {
            continue;
        }
        const Matrix* offset = skin.GetBoneOffsetMatrix(bone);
        // The check against GetNumBones keeps the boneMatrices index inside the skin's bones.
        const Matrix* followed = container.boneMatrices != nullptr && bone < skin.GetNumBones()
                                     ? container.boneMatrices[bone]
                                     : nullptr;
        const Matrix identity;
        MatrixMultiply(&s_palette[k], offset != nullptr ? offset : &identity,
                       followed != nullptr ? followed : &identity);
    }
}

void DrawSkinned(CMeshContainer& container)
{
    const BoneCombination* combinations = container.BoneCombinations();
    // Clamped so that neither FillPalette nor SetMatrixArray goes past the end of s_palette.
    const std::uint32_t paletteSize = std::min(container.paletteSize, kBonePaletteSize);
    const Matrix world = s_drawing.world;
    // Each combination is drawn as the subset with its own index, using the material of its
    // AttribId.
    for (std::uint32_t b = 0; combinations != nullptr && b < container.numBoneCombinations; ++b)
    {
        const BoneCombination& combination = combinations[b];
        CMaterial* material = UsableMaterial(container, combination.AttribId);
        if (material == nullptr)
        {
            TraceSkippedSlot(container, combination.AttribId);
            continue;
        }
        CEffectShader& shader = *material->GetEffectShader();
        material->Apply();
        FillPalette(container, combination, paletteSize);
        Effect* effect = shader.GetEffect();
        const EffectHandle bonesPerVertex = shader.GetNamedHandle(CEffectShader::NumBonesPerVertex);
        if (bonesPerVertex != nullptr)
        {
            effect->SetInt(bonesPerVertex, static_cast<std::int32_t>(container.maxVertexInfluences));
        }
        const EffectHandle palette = shader.GetSemanticHandle(CEffectShader::BoneMatrixPalette);
        if (palette != nullptr)
        {
            // Only the first paletteSize entries are uploaded.
            effect->SetMatrixArray(palette, s_palette, paletteSize);
        }
        SetStandardMatrices(shader, world);
        SetLightDirection(shader);
        SetTechnique(shader);
        SetTime(shader);
        RunPasses(shader, b);
    }
}

// The state manager caches the device's software processing setting, so the device is called only
// when that setting changes.
void SetSoftwareProcessing(bool on)
{
    CDeviceStateMgr::SoftwareProcessing& state = s_drawing.stateManager->CachedSoftwareProcessing();
    const CDeviceStateMgr::SoftwareProcessing wanted =
        on ? CDeviceStateMgr::SoftwareProcessingOn : CDeviceStateMgr::SoftwareProcessingOff;
    if (state != wanted)
    {
        state = wanted;
        s_drawing.engine->GetDevice()->SetSoftwareVertexProcessing(on);
    }
}

// The walk's state: the context held, the world, the frustum when culling.
struct WalkState
{
    CRenderContext* context;
    Matrix world;
    const CFrustum* frustum;
};

// The sphere centre is moved by the frame's combined matrix and then by the walk's world. The
// sphere is outside when, for any plane, normal · centre − radius > d. Example: normal (0,0,1), d
// 10, centre z 15 and radius 3 give 15 − 3 = 12 > 10, so the frame is culled.
bool OutsideFrustum(const CFrame& frame, const WalkState& state)
{
    Vector3 inModel;
    Platform::GfxKit::Vec3TransformCoord(&inModel, &frame.sphereCentre, &frame.combinedMatrix);
    Vector3 centre;
    Platform::GfxKit::Vec3TransformCoord(&centre, &inModel, &state.world);
    for (const BaseLib::CPlane& plane : state.frustum->planes)
    {
        if (plane.normal.x * centre.x + plane.normal.y * centre.y + plane.normal.z * centre.z -
                frame.sphereRadius >
            plane.d)
        {
            return true;
        }
    }
    return false;
}

// Hidden when the squared length of the first row of the visibility frame's transformation is
// below 0.25, that is, a scale under 0.5 along that row; a scale of 0.4 gives 0.16, which hides
// the frame.
bool HiddenByVisibilityFrame(const CFrame& frame)
{
    if (frame.visibilityFrame == nullptr)
    {
        return false;
    }
    const float(&row)[4] = frame.visibilityFrame->TransformationMatrix.m[0];
    return row[0] * row[0] + row[1] * row[1] + row[2] * row[2] < 0.25f;
}

// Every skip also skips the frame's children, because the recursion comes after its checks. With
// culling on, an empty sphere (negative radius) counts as culled.
void RenderFrames(const WalkState& state, CFrame* first)
{
    for (CFrame* frame = first; frame != nullptr; frame = frame->Sibling())
    {
        if (!frame->visible)
        {
            continue;
        }
        if (state.frustum != nullptr && (frame->sphereRadius < 0.0f || OutsideFrustum(*frame, state)))
        {
            continue;
        }
        if (HiddenByVisibilityFrame(*frame))
        {
            continue;
        }
        for (CMeshContainer* c = frame->FirstContainer(); c != nullptr; c = c->Next())
        {
            if (c->enabled)
            {
                DrawMeshContainer(*c, state.world, state.context);
            }
        }
        if (frame->FirstChild() != nullptr)
        {
            RenderFrames(state, frame->FirstChild());
        }
    }
}

} // namespace

const Matrix* GetBonePalette()
{
    return s_palette;
}

void RenderFrameHierarchy(CRenderContext* context, const Matrix& world, bool cull, CFrame* root)
{
    // The context is held for the whole walk; the root's following siblings are drawn too.
    BaseLib::CSmartPointer<CRenderContext> held(context);
    const WalkState state{context, world, cull ? &context->frustum : nullptr};
    RenderFrames(state, root);
}

void DrawMeshContainer(CMeshContainer& container, const Matrix& world, CRenderContext* context)
{
    // Falls back to the global engine when the context names none. Without a mesh, an engine or a
    // state manager, nothing is drawn and no counter changes.
    CEngineController* engine = context->engine != nullptr ? context->engine : CEngineController::GetEngine();
    if (container.mesh == nullptr || engine == nullptr || engine->GetStateManager() == nullptr)
    {
        return;
    }
    BaseLib::CSmartPointer<CRenderContext> held(context);
    s_drawing = DrawingState{
        &container, context, engine, engine->GetStateManager(), world, container.pSkinInfo != nullptr};
    if (container.softwareSkinning)
    {
        SetSoftwareProcessing(true);
    }
    if (s_drawing.skinned)
    {
        DrawSkinned(container);
    }
    else
    {
        DrawStatic(container);
    }
    CEngineStatistics& statistics = engine->GetStatistics();
    // Faces and containers are counted even when every slot was skipped.
    statistics.counters[0] += container.mesh->GetNumFaces();
    statistics.counters[1] += 1;
    if (container.softwareSkinning)
    {
        SetSoftwareProcessing(false);
    }
    // Emptied so that no pointer to this container or context outlives the call.
    s_drawing = DrawingState{};
}

} // namespace Qen
