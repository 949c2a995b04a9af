/*
 * Holds an animation set as an engine resource and builds such resources from sets passed in
 * through parameters. Counted references pass along one path: the caller, the parameters, the copy
 * Create stores in the resource, and finally Load, which adds its own reference, optionally swaps
 * the set for a compressed one and hands it to the animation. Each holder releases what it holds,
 * so the caller's reference is never consumed.
 */
#include "engine/Animation.h"

#include "engine/RestPose.h"
#include "foundation/ResourceRegistry.h"
#include "platform/gfxkit/anim/AnimationSet.h"

#include <memory>

namespace Qen
{

using Platform::GfxKit::AnimationSet;

CAnimation::~CAnimation()
{
    ReleaseDeviceObject();
}

std::uint32_t CAnimation::GetSize() const
{
    if (m_set == nullptr)
    {
        return 0;
    }
    // For example, 3 animations with a period of 2.5 seconds give 3 × 2500 = 7500.
    return m_set->GetNumAnimations() * static_cast<std::uint32_t>(m_set->GetPeriod() * 1000.0);
}

void CAnimation::ReleaseDeviceObject()
{
    TakeAnimationSet(nullptr);
}

void CAnimation::TakeAnimationSet(AnimationSet* set)
{
    // The new set is stored before the old one is released. Passing in the set already held works
    // because the caller's reference replaces the one being released.
    AnimationSet* old = m_set;
    m_set = set;
    if (old != nullptr)
    {
        old->Release();
    }
}

CAnimationFactory::TAnimationParameters::TAnimationParameters(const TAnimationParameters& other)
    : CResourceParameters(other)
{
    *this = other;
}

CAnimationFactory::TAnimationParameters&
CAnimationFactory::TAnimationParameters::operator=(const TAnimationParameters& other)
{
    source = other.source;
    // The reference is added before the old one is released, so self-assignment does not free the
    // set.
    if (other.animationSet != nullptr)
    {
        other.animationSet->AddRef();
    }
    if (animationSet != nullptr)
    {
        animationSet->Release();
    }
    animationSet = other.animationSet;
    compress = other.compress;
    compressionFlags = other.compressionFlags;
    lossiness = other.lossiness;
    return *this;
}

CAnimationFactory::TAnimationParameters::~TAnimationParameters()
{
    if (animationSet != nullptr)
    {
        animationSet->Release();
    }
}

CAnimationFactory::CAnimationFactory(CEngineController* engine, BaseLib::CResourceRegistry* registry)
    : CResourceFactory(registry, nullptr), m_engine(engine)
{}

CAnimationFactory::~CAnimationFactory()
{
    GetRegistry()->DestroyResourcesOf(this);
}

BaseLib::CResourcePtr<CAnimation>& CAnimationFactory::GetAnimation(BaseLib::CResourcePtr<CAnimation>& out,
                                                                   AnimationSet* set, bool compress,
                                                                   std::uint32_t compressionFlags,
                                                                   float lossiness, const std::string& name)
{
    TAnimationParameters parameters;
    if (set != nullptr)
    {
        set->AddRef();
    }
    parameters.animationSet = set;
    parameters.compress = compress;
    parameters.compressionFlags = compressionFlags;
    parameters.lossiness = lossiness;
    return AssignTypedResource(out, GetResource(name, parameters, false, false));
}

BaseLib::CResourcePtr<CAnimation>&
CAnimationFactory::CreateRestPoseAnimation(BaseLib::CResourcePtr<CAnimation>& out, CFrame* root,
                                           const std::string& setName, const std::string& resourceName)
{
    AnimationSet* set = BuildRestPoseSet(root, setName.c_str());
    GetAnimation(out, set, false, 0, 0.0f, resourceName);
    if (set != nullptr)
    {
        // The reference returned by the builder is dropped here; the animation now holds the set
        // through its own reference.
        set->Release();
    }
    return out;
}

AnimationSet* CAnimationFactory::CompressAnimationSet(AnimationSet* set, std::uint32_t flags, float lossiness)
{
    using namespace Platform::GfxKit;
    KeyframedAnimationSet* keyframed = nullptr;
    // A successful query adds a reference on keyframed, which is released below whether or not
    // compression worked.
    if (set == nullptr || Platform::Gfx::Failed(set->QueryInterface(KeyframedAnimationSetId,
                                                                    reinterpret_cast<void**>(&keyframed))))
    {
        return set;
    }
    // Without a compressed set the uncompressed one stays: losing it would leave the model without its
    // animation.
    ByteBuffer* data = nullptr;
    CompressedAnimationSet* compressed = nullptr;
    if (Platform::Gfx::Succeeded(keyframed->Compress(flags, lossiness, nullptr, &data)) && data != nullptr)
    {
        CreateCompressedAnimationSet(keyframed->GetName(), keyframed->GetSourceTicksPerSecond(),
                                     keyframed->GetPlaybackType(), data, 0, nullptr, &compressed);
    }
    if (data != nullptr)
    {
        data->Release();
    }
    keyframed->Release();
    if (compressed == nullptr)
    {
        return set;
    }
    // Compression succeeded, so the caller's reference to the original set is consumed and the
    // compressed set's reference is returned in its place.
    set->Release();
    return compressed;
}

BaseLib::CResource* CAnimationFactory::Create(const BaseLib::CResourceParameters& parameters)
{
    auto* animation = new CAnimation(this, m_engine);
    animation->SetParameters(
        std::make_unique<TAnimationParameters>(static_cast<const TAnimationParameters&>(parameters)));
    // The animation is returned even when loading fails; in that case it is simply not marked
    // loaded.
    if (Load(animation))
    {
        animation->SetState(BaseLib::ResourceLoaded);
    }
    return animation;
}

void CAnimationFactory::Destroy(BaseLib::CResource* resource)
{
    DestroyEngineResource(this, resource);
}

bool CAnimationFactory::Load(BaseLib::CResource* resource)
{
    const auto& parameters = static_cast<const TAnimationParameters&>(*resource->GetParameters());
    AnimationSet* set = parameters.animationSet;
    if (set != nullptr)
    {
        // The parameters keep their own reference, so the animation gets an extra one, which
        // compression may consume in exchange for the compressed set.
        set->AddRef();
        if (parameters.compress)
        {
            set = CompressAnimationSet(set, parameters.compressionFlags, parameters.lossiness);
        }
    }
    static_cast<CAnimation*>(resource)->TakeAnimationSet(set);
    return set != nullptr;
}

void CAnimationFactory::Unload(BaseLib::CResource* resource)
{
    UnloadEngineResource(resource);
}

} // namespace Qen
