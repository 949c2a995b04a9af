/*
 * Draws the scene through one scene effect, in passes. Each frame clears the target, draws an
 * ambient pass over every renderable node, then works through the lights in batches sized by the
 * shared effect's c_axLights array. For each batch it sets the lights' parameters, draws their
 * shadow maps into one shared render target and adds a light pass. Init loads the effect and
 * builds the shadow resources; SetShadowsEnabled rebuilds them; SetSceneBounds supplies the box
 * that ComputeLightMatrices fits each orthographic light volume to. m_renderables and m_lights are
 * gathered anew in Render and indexed together by the batch loop and DrawShadowMaps. Each failure
 * is traced once through its m_traced flag.
 */
#include "game/puzzle/QuarrowRenderer.h"

#include "engine/Camera.h"
#include "engine/EffectShader.h"
#include "engine/EngineController.h"
#include "engine/Material.h"
#include "engine/MaterialFactory.h"
#include "engine/SurfaceFactory.h"
#include "engine/TextureFactory.h"
#include "foundation/Debug.h"
#include "foundation/Geometry.h"
#include "foundation/RefCounted.h"
#include "framework/CameraNode.h"
#include "framework/LightSourceNode.h"
#include "framework/ModelNode.h"
#include "framework/SceneManager.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Records.h"
#include "platform/gfx/Results.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"
#include "platform/gfxkit/Math.h"
#include "platform/gfxkit/effect/Effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{

using BaseLib::CMatrix;
using BaseLib::CVector3;
using BaseLib::CVector4;

constexpr const char* kSceneEffectFile = "shader>scene.fx";
// The scene box grows by 0.1 on every side before a light's volume is fitted to it.
constexpr float kBoxMargin = 0.1f;

// From a light's clip space to its shadow map: u = 0 at the left edge, v = 0 at the top row.
const CMatrix kClipToShadowMap(CVector4(0.5f, 0.0f, 0.0f, 0.0f), CVector4(0.0f, -0.5f, 0.0f, 0.0f),
                               CVector4(0.0f, 0.0f, 1.0f, 0.0f), CVector4(0.5f, 0.5f, 0.0f, 1.0f));

// The white texel of the shadow texture used while shadows are off: every point fully lit. The factory
// calls this after every creation of the texture, so it survives a reset.
void FillWhite(Qen::CTextureFactory::TFill*, Platform::Gfx::BaseTexture* texture)
{
    // Only a plain 2D texture is filled; any other resource, or a failed lock, leaves the texel
    // unwritten.
    if (texture == nullptr || texture->GetType() != Platform::Gfx::ResourceType::Texture)
    {
        return;
    }
    auto* plain = static_cast<Platform::Gfx::Texture*>(texture);
    Platform::Gfx::LockedRect locked;
    if (Platform::Gfx::Succeeded(plain->LockRect(0, &locked, nullptr, 0)))
    {
        *static_cast<std::uint32_t*>(locked.pBits) = 0xFFFFFFFFu;
        plain->UnlockRect(0);
    }
}

// This rejects NaN, infinity, the zero vector and vectors whose squared length overflows. For
// example, components of 1e20 square to 1e40, which is beyond float range. Without this check,
// normalising later would divide by zero or by infinity.
bool IsUsableDirection(const CVector3& d)
{
    return std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && d.Dot(d) > 0.0f &&
           std::isfinite(d.Dot(d));
}

// The inverse of m. The inverse of an affine matrix (last column 0, 0, 0, 1) is affine, but a general
// inversion leaves rounding noise in that column, which the frustum would read as a perspective (and an
// orthographic light's frustum then turns inside out): the column is put back exactly.
CMatrix InverseOf(const CMatrix& m)
{
    CMatrix inverse;
    m.GetInverse(inverse);
    // Only an exact 0, 0, 0, 1 column counts as affine.
    if (m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f)
    {
        inverse.m[0][3] = 0.0f;
        inverse.m[1][3] = 0.0f;
        inverse.m[2][3] = 0.0f;
        inverse.m[3][3] = 1.0f;
    }
    return inverse;
}

} // namespace

CQuarrowRenderer::CQuarrowRenderer() = default;

CQuarrowRenderer::~CQuarrowRenderer()
{
    // Shadow resources go first, then the effect's reference; std::exchange nulls the member
    // before Release runs.
    ReleaseShadowResources();
    if (m_sceneEffect != nullptr)
    {
        std::exchange(m_sceneEffect, nullptr)->Release();
    }
}

void CQuarrowRenderer::Init(Qen::CEngineController* engine, GameLib::CSceneManager* sceneManager)
{
    m_engine = engine;
    m_sceneManager = sceneManager;
    Qen::CEffectShader* effect = nullptr;
    if (Qen::CMaterialFactory* materials = engine != nullptr ? engine->GetMaterialFactory() : nullptr)
    {
        BaseLib::CResourcePtr<Qen::CMaterial> material;
        // The material comes through the material factory by its path; with no factory or no
        // material, the effect stays null.
        materials->GetMaterial(kSceneEffectFile, material, false);
        if (material)
        {
            // Outside the factory's call: the registry's lock is not held while this waits.
            material->WaitUntilLoaded();
            effect = material->GetEffectShader();
        }
    }
    // Init may run again. The new effect is referenced before the old one is released, so
    // re-initialising with the same effect never drops its count to zero.
    if (effect != nullptr)
    {
        effect->AddRef();
    }
    if (m_sceneEffect != nullptr)
    {
        m_sceneEffect->Release();
    }
    m_sceneEffect = effect;
    if (m_sceneEffect == nullptr)
    {
        BaseLib::DebugOutput("Renderer: \"%s\" gave no effect; the scene is only cleared\n",
                             kSceneEffectFile);
    }
    // Shadow resources are rebuilt on every Init, because before it m_engine was null and
    // SetShadowsEnabled only stored the flag.
    CreateShadowResources();
}

void CQuarrowRenderer::SetSceneBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    // These bounds are read on each light's matrices, so a change applies from the next frame's
    // light passes.
    m_sceneMin = CVector3(minX, minY, minZ);
    m_sceneMax = CVector3(maxX, maxY, maxZ);
}

void CQuarrowRenderer::SetShadowsEnabled(bool enabled)
{
    m_shadowsEnabled = enabled;
    if (m_engine != nullptr)
    {
        CreateShadowResources();
    }
}

void CQuarrowRenderer::CreateShadowResources()
{
    // Releasing first means the shadow-on and shadow-off resources are never held together.
    ReleaseShadowResources();
    // Without a texture factory, nothing is created; DrawShadowMaps then returns false, and the
    // light pass binds a null shadow map.
    if (m_engine == nullptr || m_engine->GetTextureFactory() == nullptr)
    {
        return;
    }
    using namespace Platform::Gfx;
    if (m_shadowsEnabled)
    {
        // One level: the device does not rebuild the mip chain of a texture drawn into, so further
        // levels would hold stale depths for the light pass to sample.
        m_engine->GetTextureFactory()->CreateTexture(m_shadowTexture, kShadowMapSize, kShadowMapSize, 1,
                                                     Usage::RenderTarget, Format::X8R8G8B8, Pool::Default,
                                                     nullptr, nullptr, nullptr, "");
        if (Qen::CSurfaceFactory* surfaces = m_engine->GetSurfaceFactory())
        {
            // The depth surface matches the map's size because the two are bound together in
            // DrawShadowMaps.
            surfaces->GetSurface(m_shadowDepth, kShadowMapSize, kShadowMapSize, Format::D24X8, 0, 0, "");
        }
    }
    else
    {
        // While shadows are off, a 1×1 managed texture filled white by FillWhite stands in as the
        // shadow map.
        m_engine->GetTextureFactory()->CreateTexture(m_shadowTexture, 1, 1, 1, 0, Format::X8R8G8B8,
                                                     Pool::Managed, nullptr, nullptr, &FillWhite, "");
    }
}

void CQuarrowRenderer::ReleaseShadowResources()
{
    m_shadowTexture.Clear();
    m_shadowDepth.Clear();
}

int CQuarrowRenderer::LightBatchSize()
{
    const char* reason = nullptr;
    int size = 0;
    // Called only from Render after the effect check, so m_engine is non-null here.
    Qen::CMaterialFactory* materials = m_engine->GetMaterialFactory();
    Qen::CEffectShader* shared = materials != nullptr ? materials->GetSharedEffect() : nullptr;
    if (shared == nullptr || shared->GetEffect() == nullptr)
    {
        reason = "there is no shared effect";
    }
    else
    {
        Platform::GfxKit::Effect* effect = shared->GetEffect();
        Platform::GfxKit::EffectHandle table = effect->GetParameterByName(nullptr, "c_axLights");
        Platform::GfxKit::ParameterDesc desc;
        if (table == nullptr || Platform::Gfx::Failed(effect->GetParameterDesc(table, &desc)))
        {
            reason = "the shared effect has no \"c_axLights\"";
        }
        else if (desc.Elements < 1)
        {
            reason = "the shared effect's \"c_axLights\" is no array";
        }
        else
        {
            size = static_cast<int>(desc.Elements);
        }
    }
    // Only the first failure is traced, even if the reason changes later; 0 means no light pass is
    // drawn.
    if (reason != nullptr && !m_tracedNoBatch)
    {
        m_tracedNoBatch = true;
        BaseLib::DebugOutput("Renderer: %s; only the ambient pass is drawn\n", reason);
    }
    return size;
}

void CQuarrowRenderer::Render()
{
    Platform::Gfx::Device* device = m_engine != nullptr ? m_engine->GetDevice() : nullptr;
    if (device == nullptr)
    {
        return;
    }
    // No stencil: the heads' depth buffers have none, and the device drops a clear that asks for it.
    device->Clear(0, nullptr, Platform::Gfx::ClearFlag::Target | Platform::Gfx::ClearFlag::ZBuffer,
                  kClearColour, 1.0f, 0);
    // The clear above happens even when nothing can be drawn.
    if (m_sceneEffect == nullptr || m_sceneManager == nullptr)
    {
        return;
    }
    if (m_camera == nullptr)
    {
        if (!m_tracedNoCamera)
        {
            m_tracedNoCamera = true;
            BaseLib::DebugOutput("Renderer: no camera node; the scene is only cleared\n");
        }
        return;
    }
    Qen::CCamera* camera = m_camera->GetCamera();
    // The camera is updated before its view and projection are read by the passes.
    camera->Update();

    // The vectors are reused across frames, so their capacity stays while their contents are
    // gathered anew.
    m_renderables.clear();
    m_lights.clear();
    m_sceneManager->GetNodesOfType(typeid(GameLib::CRenderableNode), m_renderables);
    m_sceneManager->GetNodesOfType(typeid(GameLib::CLightSourceNode), m_lights);
    OrderForDrawing(m_renderables);

    // The ambient pass is drawn even in a scene with no lights.
    RenderPass("ambientpass", m_renderables, camera->view, camera->projection, kLitPassMask,
               camera->leftHanded);
    if (m_lights.empty())
    {
        return;
    }
    const int batch = LightBatchSize();
    if (batch < 1)
    {
        return;
    }
    // The shared effect exists here because LightBatchSize returned at least 1.
    Platform::GfxKit::Effect* shared = m_engine->GetMaterialFactory()->GetSharedEffect()->GetEffect();
    for (std::size_t first = 0; first < m_lights.size(); first += static_cast<std::size_t>(batch))
    {
        // Example: 5 lights with a batch of 4 give [0, 4) and then [4, 5), and the second pass
        // gets c_iNumLights = 1.
        const std::size_t end = std::min(first + static_cast<std::size_t>(batch), m_lights.size());
        // The batch's lights whose shadow maps are drawn, and whether they all lead the batch.
        int casters = 0;
        bool castersLead = true;
        for (std::size_t i = first; i < end; ++i)
        {
            Qen::CLightDescription& light = *static_cast<GameLib::CLightSourceNode*>(m_lights[i])->GetLight();
            const bool hasVolume = SetLightParameters(static_cast<int>(i - first), light);
            if (m_shadowsEnabled && light.castsShadows && hasVolume)
            {
                // Casters lead only when they fill the first slots in order. A lone caster in slot
                // 0 leads; a lone caster in slot 1 does not, because casters is 0 when i - first
                // is 1.
                castersLead = castersLead && casters == static_cast<int>(i - first);
                ++casters;
            }
        }
        // With shadows off, the white texture is already the map, so nothing is drawn and the maps
        // count as drawn.
        const bool mapsDrawn = !m_shadowsEnabled || DrawShadowMaps(first, end);
        const char* variant = "";
        // A variant is chosen only for zero casters, or for one caster in slot 0, with the maps
        // drawn; otherwise the pass runs with the empty variant.
        if (mapsDrawn && castersLead && casters <= 1)
        {
            variant = casters == 0 ? "_shadows0" : "_shadows1";
        }
        shared->SetTexture("c_tShadowMap", m_shadowTexture ? m_shadowTexture->GetTexture() : nullptr);
        SetSharedInt("c_iNumLights", static_cast<std::int32_t>(end - first));
        RenderPass("lightpass", m_renderables, camera->view, camera->projection, kLitPassMask,
                   camera->leftHanded, variant);
        // The pool holds no reference to a default-pool texture between frames: it would block a reset.
        shared->SetTexture("c_tShadowMap", nullptr);
    }
}

void CQuarrowRenderer::OrderForDrawing(std::vector<GameLib::CSceneGraphNode*>& nodes)
{
    // Within each run of consecutive model nodes, nodes are stable-sorted by their world bounds'
    // w, while other nodes keep their places and split the runs. Example: [A(w 3), B(w 1), light,
    // C(w 2)] becomes [B, A, light, C].
    const auto isModel = [](GameLib::CSceneGraphNode* node) {
        return node->IsKindOf(typeid(GameLib::CModelNode));
    };
    auto first = nodes.begin();
    while (first != nodes.end())
    {
        if (!isModel(*first))
        {
            ++first;
            continue;
        }
        const auto last = std::find_if_not(first, nodes.end(), isModel);
        std::stable_sort(first, last, [](GameLib::CSceneGraphNode* a, GameLib::CSceneGraphNode* b) {
            return a->GetWorldBounds().w < b->GetWorldBounds().w;
        });
        first = last;
    }
}

bool CQuarrowRenderer::DrawShadowMaps(std::size_t first, std::size_t end)
{
    using namespace Platform::Gfx;
    Device* device = m_engine->GetDevice();
    BaseTexture* texture = m_shadowTexture ? m_shadowTexture->GetTexture() : nullptr;
    Surface* depth = m_shadowDepth ? m_shadowDepth->GetSurface() : nullptr;
    if (texture == nullptr || depth == nullptr || texture->GetType() != ResourceType::Texture)
    {
        return false;
    }
    Surface* level = nullptr;
    // The surface level comes back referenced and is released at the end with the saved surfaces.
    if (Failed(static_cast<Texture*>(texture)->GetSurfaceLevel(0, &level)))
    {
        return false;
    }
    Surface* savedTarget = nullptr;
    Surface* savedDepth = nullptr;
    // The current target and depth surface are saved, so the frame's own ones are restored after
    // the maps are drawn.
    device->GetRenderTarget(0, &savedTarget);
    device->GetDepthStencilSurface(&savedDepth);
    device->SetRenderTarget(0, level);
    device->SetDepthStencilSurface(depth);
    // Clearing to white once means every part of the map that no caster draws over stays fully
    // lit.
    device->Clear(0, nullptr, ClearFlag::Target, 0xFFFFFFFFu, 1.0f, 0);
    for (std::size_t i = first; i < end; ++i)
    {
        Qen::CLightDescription& light = *static_cast<GameLib::CLightSourceNode*>(m_lights[i])->GetLight();
        if (!light.castsShadows)
        {
            continue;
        }
        CMatrix view;
        CMatrix projection;
        // A light with an unusable direction has already been zeroed by SetLightParameters, so it
        // is skipped here.
        if (!ComputeLightMatrices(light.direction, view, projection))
        {
            continue; // traced where its parameters were set
        }
        // Only depth is cleared per light; colour is shared across the batch's casters and must
        // survive between them.
        device->Clear(0, nullptr, ClearFlag::ZBuffer, 0, 1.0f, 0);
        SetSharedInt("c_iLightIndex", static_cast<std::int32_t>(i - first));
        // The light's slot in the batch is set first, so the shadowmap pass knows which light it
        // draws. The flag is true because the light projections are left-handed.
        RenderPass("shadowmap", m_renderables, view, projection, kShadowPassMask, true);
    }
    device->SetRenderTarget(0, savedTarget);
    device->SetDepthStencilSurface(savedDepth);
    // A back buffer held by anyone blocks the device's reset: all three go at once.
    for (Surface* held : {savedTarget, savedDepth, level})
    {
        if (held != nullptr)
        {
            held->Release();
        }
    }
    // True whenever the target could be bound, even when no light in the batch cast a shadow.
    return true;
}

void CQuarrowRenderer::SetSharedInt(const char* name, std::int32_t value)
{
    // This assumes the material factory and shared effect exist, which Render checked through
    // LightBatchSize.
    m_engine->GetMaterialFactory()->GetSharedEffect()->GetEffect()->SetInt(name, value);
}

bool CQuarrowRenderer::SetLightParameters(int index, Qen::CLightDescription& light)
{
    // Three members of c_axLights[index] are written: direction, colour and the transform from
    // world to shadow-map texels.
    CMatrix view;
    CMatrix projection;
    CMatrix shadowTransform = CMatrix::Identity;
    CVector3 colour = light.colour;
    const bool hasVolume = ComputeLightMatrices(light.direction, view, projection);
    if (hasVolume)
    {
        // With row vectors, a world point goes through the light's view, then its orthographic
        // projection, then into u, v texture space.
        shadowTransform = view * projection * kClipToShadowMap;
    }
    else
    {
        // The light keeps its place in the batch but adds nothing and casts no shadow.
        colour = CVector3(0.0f, 0.0f, 0.0f);
        if (!m_tracedBadDirection)
        {
            m_tracedBadDirection = true;
            BaseLib::DebugOutput("Renderer: a light with the direction (%g, %g, %g) lights nothing\n",
                                 static_cast<double>(light.direction.x),
                                 static_cast<double>(light.direction.y),
                                 static_cast<double>(light.direction.z));
        }
    }
    Platform::GfxKit::Effect* shared = m_engine->GetMaterialFactory()->GetSharedEffect()->GetEffect();
    const float direction[4] = {light.direction.x, light.direction.y, light.direction.z, 0.0f};
    const float lightColour[4] = {colour.x, colour.y, colour.z, 0.0f};
    Platform::Gfx::Matrix matrix;
    static_assert(sizeof(matrix.m) == sizeof(shadowTransform.m));
    std::memcpy(matrix.m, shadowTransform.m, sizeof(matrix.m));
    char name[64];
    // The longest name, with a two-digit index, fits well inside the 64-byte buffer.
    std::snprintf(name, sizeof name, "c_axLights[%d].vDirectionWS", index);
    shared->SetVector(name, direction);
    std::snprintf(name, sizeof name, "c_axLights[%d].vLightColor", index);
    shared->SetVector(name, lightColour);
    std::snprintf(name, sizeof name, "c_axLights[%d].mShadowTransform", index);
    shared->SetMatrix(name, &matrix);
    return hasVolume;
}

bool CQuarrowRenderer::ComputeLightMatrices(const CVector3& direction, CMatrix& lightView,
                                            CMatrix& lightProjection) const
{
    if (!IsUsableDirection(direction))
    {
        return false;
    }
    // Normalising here is guarded against zero and overflow by IsUsableDirection.
    const CVector3 d = direction / direction.Length();
    const CVector3 margin(kBoxMargin, kBoxMargin, kBoxMargin);
    const CVector3 lo = m_sceneMin - margin;
    const CVector3 hi = m_sceneMax + margin;
    const CVector3 centre = (lo + hi) * 0.5f;
    const CVector3 extent = hi - lo;

    // The face the light enters through: among those facing the light, the one whose plane the line
    // from the centre back towards the light meets first.
    const CVector3 normals[6] = {{-1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f},
                                 {1.0f, 0.0f, 0.0f},  {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, 1.0f}};
    const BaseLib::CLine back{centre, -d};
    float nearest = 0.0f;
    int face = -1;
    CVector3 entry;
    for (int f = 0; f < 6; ++f)
    {
        const CVector3& n = normals[f];
        // A face can receive the light only when its outward normal points back toward the light,
        // that is, n·(−d) > 0.
        if (n.Dot(-d) <= 0.0f)
        {
            continue;
        }
        // The first three normals are negative, so their planes pass through lo; the last three
        // pass through hi.
        const BaseLib::CPlane plane{n, n.Dot(f < 3 ? lo : hi)};
        const CVector3 point = BaseLib::IntersectLinePlane(plane, back);
        const float distance = (point - centre).Length();
        // The first face that faces the light is taken, then replaced by any face whose plane the
        // back line meets closer to the centre.
        if (face < 0 || distance < nearest)
        {
            face = f;
            nearest = distance;
            entry = point;
        }
    }
    if (face < 0)
    {
        return false;
    }
    const CVector3& n = normals[face];
    // Up is chosen so that it is never parallel to the face's normal, which keeps the cross
    // product non-zero.
    const CVector3 up = n.x == 0.0f ? CVector3(1.0f, 0.0f, 0.0f) : CVector3(0.0f, 1.0f, 0.0f);
    CVector3 side = n.Cross(up);
    side = side / side.Length();
    // The rows are the light's frame in world space: side, up, the light's direction as z, and the
    // entry point as origin. Its inverse maps world points into the light's space.
    CMatrix light(CVector4(side, 0.0f), CVector4(up, 0.0f), CVector4(d, 0.0f), CVector4(entry, 1.0f));
    lightView = InverseOf(light);

    // The light's x runs along side and its y along up: each spans the box's extent on that axis plus
    // the light's slant across the box's depth.
    const float depth = std::fabs(extent.Dot(n) / d.Dot(n));
    const float width = std::fabs(side.Dot(extent)) + std::fabs(side.Dot(d)) * depth;
    const float height = std::fabs(up.Dot(extent)) + std::fabs(up.Dot(d)) * depth;
    Platform::Gfx::Matrix ortho;
    // z runs from the entry face (0) to the far side of the box (depth) along the light's
    // direction.
    Platform::GfxKit::MatrixOrthoLH(&ortho, width, height, 0.0f, depth);
    static_assert(sizeof(ortho.m) == sizeof(lightProjection.m));
    std::memcpy(lightProjection.m, ortho.m, sizeof(ortho.m));
    return true;
}

void CQuarrowRenderer::RenderPass(const char* technique, const std::vector<GameLib::CSceneGraphNode*>& nodes,
                                  const CMatrix& view, const CMatrix& projection, std::uint32_t mask,
                                  bool leftHanded, const char* variant)
{
    Platform::GfxKit::Effect* effect = m_sceneEffect->GetEffect();
    Platform::GfxKit::EffectHandle handle = effect->GetTechniqueByName(technique);
    if (handle == nullptr)
    {
        if (std::find(m_tracedTechniques.begin(), m_tracedTechniques.end(), technique) ==
            m_tracedTechniques.end())
        {
            m_tracedTechniques.push_back(technique);
            BaseLib::DebugOutput("Renderer: \"%s\" has no technique \"%s\"; that pass draws nothing\n",
                                 kSceneEffectFile, technique);
        }
        return;
    }
    // A fresh context is made for each pass, so the view, matrices and variant never leak between
    // passes.
    BaseLib::CSmartPointer<Qen::CRenderContext> context(Qen::CRenderContext::Create());
    context->engine = m_engine;
    context->name = technique;
    context->variant = variant;
    context->view = view;
    context->inverseView = InverseOf(view);
    context->projection = projection;
    // The inverse projection is stored in the context's unused field; the frustum below is built
    // from it.
    context->unused = InverseOf(projection);
    // With row vectors, view then projection.
    context->viewProjection = view * projection;
    // In the view's handedness (the light projections are left-handed): each plane's normal points out
    // of the frustum, so what lies in view is drawn and what lies outside is culled.
    context->frustum.SetFromMatrix(context->unused * context->inverseView, leftHanded);
    // A right-handed view mirrors the picture and with it every triangle's winding.
    Platform::Gfx::Device* device = m_engine->GetDevice();
    device->SetMirroredView(!leftHanded);

    effect->SetTechnique(handle);
    std::uint32_t passes = 0;
    // Passes are run with the device state left as each pass sets it, so the mirrored flag set
    // above stays in force until it is reset below.
    m_sceneEffect->Begin(&passes, Platform::GfxKit::DoNotSaveState);
    for (std::uint32_t pass = 0; pass < passes; ++pass)
    {
        effect->BeginPass(pass);
        for (GameLib::CSceneGraphNode* node : nodes)
        {
            auto* renderable = static_cast<GameLib::CRenderableNode*>(node);
            // A node is drawn when any of its visibility bits is also in the pass's mask.
            if ((renderable->IsVisible() & mask) != 0)
            {
                renderable->Render(context);
            }
        }
        effect->EndPass();
    }
    m_sceneEffect->End();
    // Mirroring is switched off after every pass, so drawing that follows is never flipped.
    device->SetMirroredView(false);
}
