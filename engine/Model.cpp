/*
 * Backs a model resource made of a frame hierarchy, one counted animation controller and a
 * name-keyed map of animations, plus a player that drives one model's animation from engine time.
 * Animations enter through SetHierarchy, CreateAnimationController or AddAnimation, which
 * registers each animation set with the controller. ApplyAnimation puts the named set on track 0
 * at a position and marks the frame matrices dirty, and Render recomputes them before drawing.
 * Device events and size queries walk every mesh still attached to a container. Resources still
 * scheduled for loading are waited for before their sets or pose are used.
 */
#include "engine/Model.h"

#include "engine/Camera.h"
#include "engine/EngineController.h"
#include "engine/MeshDrawing.h"
#include "foundation/Debug.h"
#include "foundation/RefCounted.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfxkit/anim/AnimationController.h"
#include "platform/gfxkit/anim/AnimationSet.h"
#include "platform/gfxkit/mesh/Mesh.h"
#include "platform/os/MessageBox.h"

#include <cmath>
#include <cstdio>

namespace Qen
{

using Platform::GfxKit::AnimationController;
using Platform::GfxKit::AnimationSet;
using Platform::GfxKit::Mesh;

namespace
{

// 1/30 s as a single-precision value widened: whole steps of this length without smooth time.
constexpr double kAnimationStep = static_cast<double>(1.0f / 30.0f);
// 0.0001 s as a single-precision value widened: how far before its end a non-looping animation holds.
constexpr double kEndMargin = static_cast<double>(0.0001f);

// Blocks only while the resource is scheduled; in any other state it returns at once.
void WaitIfScheduled(BaseLib::CResource& resource)
{
    if (resource.GetState() == BaseLib::ResourceScheduled)
    {
        resource.WaitUntilLoaded();
    }
}

// Containers whose mesh was released, which ReleaseDeviceObject leaves null, are skipped, so size
// queries and device events still work on an unloaded model.
template <typename Visit> void ForEachMesh(CFrame* root, Visit visit)
{
    ForEachMeshContainer(root, [&visit](CMeshContainer& container) {
        if (container.mesh != nullptr)
        {
            visit(*container.mesh);
        }
    });
}

} // namespace

CModel::CModel(CEngineController* engine, BaseLib::CResourceFactory* factory)
    : CEngineResource(factory, engine)
{}

CModel::~CModel()
{
    m_animations.clear();
    SetController(nullptr);
}

std::uint32_t CModel::GetSize() const
{
    std::uint32_t size = 0;
    ForEachMesh(m_root, [&size](Mesh& mesh) {
        Platform::Gfx::IndexBuffer* indices = nullptr;
        Platform::Gfx::VertexBuffer* vertices = nullptr;
        // A buffer that cannot be obtained adds nothing; one that can is released once its size is
        // read.
        if (Platform::Gfx::Succeeded(mesh.GetIndexBuffer(&indices)) && indices != nullptr)
        {
            size += indices->Size();
            indices->Release();
        }
        if (Platform::Gfx::Succeeded(mesh.GetVertexBuffer(&vertices)) && vertices != nullptr)
        {
            size += vertices->Size();
            vertices->Release();
        }
    });
    return size;
}

// Takes the event by value; any name other than the three compared below does nothing.
void CModel::HandleEvent(std::string event)
{
    if (event == "devicelost")
    {
        bool defaultPool = false;
        ForEachMesh(m_root, [&defaultPool](Mesh& mesh) {
            Platform::Gfx::IndexBuffer* indices = nullptr;
            Platform::Gfx::VertexBuffer* vertices = nullptr;
            // These results are not checked; a buffer left null counts as not in the default pool.
            mesh.GetIndexBuffer(&indices);
            mesh.GetVertexBuffer(&vertices);
            // One mesh with both buffers in the default pool sets the flag for the whole model; a
            // mesh with either buffer elsewhere or missing does not.
            if (indices != nullptr && vertices != nullptr &&
                indices->GetPool() == Platform::Gfx::Pool::Default &&
                vertices->GetPool() == Platform::Gfx::Pool::Default)
            {
                defaultPool = true;
            }
            // Each buffer obtained is released whatever its pool.
            if (indices != nullptr)
            {
                indices->Release();
            }
            if (vertices != nullptr)
            {
                vertices->Release();
            }
        });
        DropOnLoss(defaultPool);
    }
    else if (event == "devicereset")
    {
        RestoreAfterReset();
    }
    else if (event == "precache")
    {
        ForEachMesh(m_root, [](Mesh& mesh) {
            // Only buffers that the mesh options mark as managed are pre-loaded, and index and
            // vertex buffers are checked separately.
            if ((mesh.GetOptions() & Platform::GfxKit::MeshOption::VbManaged) != 0)
            {
                Platform::Gfx::VertexBuffer* vertices = nullptr;
                if (Platform::Gfx::Succeeded(mesh.GetVertexBuffer(&vertices)) && vertices != nullptr)
                {
                    vertices->PreLoad();
                    vertices->Release();
                }
            }
            if ((mesh.GetOptions() & Platform::GfxKit::MeshOption::IbManaged) != 0)
            {
                Platform::Gfx::IndexBuffer* indices = nullptr;
                if (Platform::Gfx::Succeeded(mesh.GetIndexBuffer(&indices)) && indices != nullptr)
                {
                    indices->PreLoad();
                    indices->Release();
                }
            }
        });
    }
}

void CModel::ReleaseDeviceObject()
{
    // Only the meshes are dropped, which is what lets ForEachMesh skip these containers
    // afterwards.
    ForEachMeshContainer(m_root, [](CMeshContainer& container) { SetMeshContainerMesh(container, nullptr); });
}

// The new controller gains its reference before the old one loses its, so passing the controller
// already held never drops its count to zero in between.
void CModel::SetController(AnimationController* controller)
{
    if (controller != nullptr)
    {
        controller->AddRef();
    }
    if (m_controller != nullptr)
    {
        m_controller->Release();
    }
    m_controller = controller;
}

void CModel::SetHierarchy(CFrame* root, AnimationController* controller, CAnimation* animation)
{
    // The root and controller are set before the animation is added, so its targets are checked
    // against this hierarchy and its set is registered with this controller.
    m_root = root;
    SetController(controller);
    if (animation != nullptr)
    {
        AddAnimation(".default", animation);
    }
    if (root != nullptr)
    {
        Platform::GfxKit::Vector4 centre;
        // The root's bounding-sphere centre is carried through the root's own transformation, and
        // only x, y and z are kept; the radius is taken unscaled. A null root leaves the bounds as
        // they were.
        Platform::GfxKit::Vec3Transform(&centre, &root->sphereCentre, &root->TransformationMatrix);
        m_boundsCentre = {centre.x, centre.y, centre.z};
        m_boundsRadius = root->sphereRadius;
    }
}

CFrame* CModel::TakeHierarchy(AnimationController*& controller)
{
    m_animations.clear();
    // The caller's old controller is released before the model's reference is moved into it.
    if (controller != nullptr)
    {
        controller->Release();
    }
    controller = m_controller; // the model's reference goes to the caller
    m_controller = nullptr;
    CFrame* root = m_root;
    m_root = nullptr;
    return root;
}

void CModel::RegisterFrameOutputs()
{
    // Requires a controller, and both callers check for one first. Unnamed frames are skipped,
    // matching the output count CreateAnimationController reserves.
    ForEachFrame(m_root, [this](CFrame& frame) {
        if (frame.Name != nullptr && frame.Name[0] != '\0')
        {
            m_controller->RegisterAnimationOutput(frame.Name, &frame.TransformationMatrix, nullptr, nullptr,
                                                  nullptr);
        }
    });
}

void CModel::CopyHierarchyFrom(const CModel& source)
{
    if (source.m_root != nullptr)
    {
        m_root = CloneFrameHierarchy(source.m_root);
        const std::string id = GetId();
        ForEachMeshContainer(m_root, [this, &id](CMeshContainer& container) {
            // Bones are bound against the copy's root, so skinned meshes in the copy follow the
            // copy's frames rather than the source's.
            BindBoneMatrices(container, m_root, id.c_str());
        });
    }
    if (source.m_controller != nullptr)
    {
        AnimationController* clone = nullptr;
        const AnimationController& from = *source.m_controller;
        // The clone asks for the same output, set, track and event capacities as the source. On
        // failure clone stays null and no outputs are registered, yet the animations are still
        // copied.
        from.CloneAnimationController(from.GetMaxNumAnimationOutputs(), from.GetMaxNumAnimationSets(),
                                      from.GetMaxNumTracks(), from.GetMaxNumEvents(), &clone);
        SetController(nullptr);
        m_controller = clone; // the clone's one reference
        if (m_controller != nullptr)
        {
            // Registering the outputs again points the clone at the copy's frame matrices.
            RegisterFrameOutputs();
        }
        // The map is copied, so both models refer to the same animation objects.
        m_animations = source.m_animations;
    }
    // These settings are copied whether or not the source has a hierarchy or a controller.
    m_boundsCentre = source.m_boundsCentre;
    m_boundsRadius = source.m_boundsRadius;
    m_matricesDirty = source.m_matricesDirty;
    m_frustumCulling = source.m_frustumCulling;
    m_smoothTime = source.m_smoothTime;
    m_speed = source.m_speed;
}

void CModel::ShowUndeclared(const std::string& name) const
{
    char text[1024];
    // snprintf truncates the text to the 1023 characters the buffer can hold.
    std::snprintf(text, sizeof(text), "model: %s\nanim: %s", GetId().c_str(), name.c_str());
    Platform::MessageBoxA(nullptr, text,
                          "anim not declared:", Platform::MessageBoxIconError | Platform::MessageBoxOk);
}

void CModel::ApplyAnimation(const std::string& name, float time)
{
    const BaseLib::CResourcePtr<CAnimation> animation = FindAnimation(name);
    // An undeclared name is reported before a missing controller, so it shows the box even on a
    // model without one.
    if (!animation)
    {
        ShowUndeclared(name);
        return;
    }
    if (m_controller == nullptr)
    {
        BaseLib::DebugOutput("model %s has no animation controller: %s not applied\n", GetId().c_str(),
                             name.c_str());
        return;
    }
    WaitIfScheduled(*animation);
    m_controller->SetTrackAnimationSet(0, animation->GetAnimationSet());
    // Without smooth time the position is cut to a whole number of 1/30 s steps toward zero. Speed
    // 1 and time 0.05 give 0.0333, and time -0.05 gives -0.0333, since fmod keeps the sign of t.
    double t = static_cast<double>(m_speed) * static_cast<double>(time);
    if (!m_smoothTime)
    {
        t -= std::fmod(t, kAnimationStep);
    }
    m_controller->SetTrackEnable(0, true);
    m_controller->SetTrackWeight(0, 1.0f);
    m_controller->SetTrackPosition(0, t);
    // Advancing by zero evaluates the track at the position just set without moving time on; the
    // dirty flag then makes the next Render rebuild the frame matrices.
    m_controller->AdvanceTime(0.0, nullptr);
    m_matricesDirty = true;
}

float CModel::GetAnimationLength(const std::string& name)
{
    const BaseLib::CResourcePtr<CAnimation> animation = FindAnimation(name);
    if (!animation)
    {
        ShowUndeclared(name);
        return 0.0f;
    }
    WaitIfScheduled(*animation);
    const AnimationSet* set = animation->GetAnimationSet();
    const double period = set != nullptr ? set->GetPeriod() : 0.0;
    // A period of 2 s at speed 0.5 gives 4 s; an animation without a set gives 0.
    return static_cast<float>(period) / m_speed;
}

void CModel::Render(CRenderContext* context, const Matrix& world)
{
    // The context's engine is filled in before the empty-hierarchy check, so even a model without
    // a root sets it.
    if (context->engine == nullptr)
    {
        context->engine = m_engine;
    }
    if (m_root == nullptr)
    {
        return;
    }
    if (m_matricesDirty)
    {
        // Matrices are rebuilt from the root with Matrix{} as the parent, only when an animation
        // or a caller has marked them dirty.
        UpdateFrameMatrices(m_root, Matrix{});
        m_matricesDirty = false;
    }
    const BaseLib::CSmartPointer<CRenderContext> held(context);
    // Culling by frame bounds is asked for only while the model has no controller and culling is
    // on.
    RenderFrameHierarchy(held.Get(), world, m_controller == nullptr && m_frustumCulling, m_root);
}

void CModel::CreateAnimationController()
{
    if (m_controller != nullptr || m_root == nullptr)
    {
        return;
    }
    std::uint32_t named = 0;
    // Counts frames with a non-empty name. That count sizes the controller's outputs and matches
    // the frames RegisterFrameOutputs registers.
    ForEachFrame(m_root, [&named](CFrame& frame) {
        if (frame.Name != nullptr && frame.Name[0] != '\0')
        {
            ++named;
        }
    });
    if (Platform::Gfx::Failed(Platform::GfxKit::CreateAnimationController(named, 64, 1, 1, &m_controller)))
    {
        // A failed creation leaves the model without a controller.
        m_controller = nullptr;
        return;
    }
    RegisterFrameOutputs();
    // Without an animation factory the controller exists, but no ".default" rest pose is declared.
    if (m_engine->GetAnimationFactory() == nullptr)
    {
        return;
    }
    BaseLib::CResourcePtr<CAnimation> rest;
    m_engine->GetAnimationFactory()->CreateRestPoseAnimation(rest, m_root, "", GetId());
    if (rest)
    {
        // AddAnimation registers the rest pose's set with the controller just created.
        AddAnimation(".default", rest.Get());
    }
}

BaseLib::CResourcePtr<CAnimation> CModel::FindAnimation(const std::string& name) const
{
    // An empty name or an empty map gives an empty pointer without a lookup.
    if (m_animations.empty() || name.empty())
    {
        return {};
    }
    const auto found = m_animations.find(name);
    return found != m_animations.end() ? found->second : BaseLib::CResourcePtr<CAnimation>();
}

void CModel::CheckAnimationTargets(const CAnimation& animation) const
{
    const AnimationSet* set = animation.GetAnimationSet();
    if (set == nullptr)
    {
        return;
    }
    // Each animation in the set names a target frame. A target missing from the hierarchy is only
    // traced, and the animation is kept.
    for (std::uint32_t i = 0; i < set->GetNumAnimations(); ++i)
    {
        const char* target = nullptr;
        if (Platform::Gfx::Succeeded(set->GetAnimationNameByIndex(i, &target)) &&
            Platform::GfxKit::FrameFind(m_root, target) == nullptr)
        {
            BaseLib::DebugOutput("WARNING: Animation target does not exist in Model:\n\tModelname = %s\n\t"
                                 "AnimationId = %s\n\tAnimationTarget = %s\n",
                                 GetId().c_str(), animation.GetId().c_str(), target != nullptr ? target : "");
        }
    }
}

void CModel::AddAnimation(const std::string& name, CAnimation* animation)
{
    // A null animation is still stored under the name below, replacing an earlier entry.
    if (animation != nullptr)
    {
        // Waiting first lets the target check and the registration see the loaded animation set.
        WaitIfScheduled(*animation);
        CheckAnimationTargets(*animation);
        AnimationSet* set = animation->GetAnimationSet();
        if (m_controller != nullptr && set != nullptr)
        {
            bool held = false;
            // The registered sets are scanned linearly, and each set obtained is released after
            // the comparison. The scan stops at the first match, so a set is registered only once.
            for (std::uint32_t i = 0; i < m_controller->GetNumAnimationSets() && !held; ++i)
            {
                AnimationSet* registered = nullptr;
                if (Platform::Gfx::Succeeded(m_controller->GetAnimationSet(i, &registered)))
                {
                    held = registered == set;
                    registered->Release();
                }
            }
            if (!held)
            {
                m_controller->RegisterAnimationSet(set);
            }
        }
    }
    m_animations[name] = animation;
}

CAnimationPlayer::CAnimationPlayer(CEngineController* engine)
    : engine(engine != nullptr ? engine : CEngineController::GetEngine())
{}

CAnimationPlayer::~CAnimationPlayer() = default;

// With length 2 s, t 1.5 returns 1.5. t 3 returns 1.9999 when not looping and fmod(3, 2) = 1 when
// looping. From length − 0.0001 on, a non-looping animation is held there and never reaches its
// final instant.
double CAnimationPlayer::MapTime(double t) const
{
    if (length == 0.0)
    {
        return 0.0;
    }
    if (t < length - kEndMargin)
    {
        return t;
    }
    if (looping)
    {
        return std::fmod(t, length);
    }
    return length - kEndMargin;
}

void CAnimationPlayer::Update()
{
    // Does nothing without an animation name, a model or an engine.
    if (animationName.empty() || !model || engine == nullptr)
    {
        return;
    }
    // Elapsed time is engine time since startTime; the model is waited for if still scheduled
    // before its animation is applied.
    const double elapsed = engine->GetEngineTime() - startTime;
    WaitIfScheduled(*model);
    // The mapped seconds are narrowed to float, and ApplyAnimation then scales them by the model's
    // speed.
    model->ApplyAnimation(animationName, static_cast<float>(MapTime(elapsed)));
}

} // namespace Qen
