/*
 * Builds and runs animation controllers. A controller gets fixed maximums, named outputs,
 * reference-counted sets and a fixed array of tracks. Bind matches each track's set animations to
 * outputs by name. It is rerun whenever a new output appears or a track's set changes, so
 * AdvanceTime only walks the stored bindings. AdvanceTime moves enabled tracks, samples every
 * bound animation, blends the samples per output in poses_ and writes each result through that
 * output's pointers. sets_ and every track each hold their own reference to a set; the destructor
 * and the clone keep these counts matched.
 */
#include "platform/gfxkit/anim/AnimationController.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>
#include <unordered_map>

namespace Platform::GfxKit
{

using Gfx::InvalidCall;
using Gfx::Ok;
using Gfx::Result;

AnimationController* AnimationController::Make(std::uint32_t maxOutputs, std::uint32_t maxSets,
                                               std::uint32_t maxTracks, std::uint32_t maxEvents)
{
    // Only tracks are allocated up front, and tracks_.size() serves as the track maximum. Outputs
    // and sets grow as they are registered, up to the stored maximums.
    auto* controller = new AnimationController();
    controller->maxOutputs_ = maxOutputs;
    controller->maxSets_ = maxSets;
    controller->maxEvents_ = maxEvents;
    controller->tracks_.resize(maxTracks);
    return controller;
}

Result CreateAnimationController(std::uint32_t maxOutputs, std::uint32_t maxSets, std::uint32_t maxTracks,
                                 std::uint32_t maxEvents, AnimationController** controller)
{
    // The out pointer is cleared after the null check, so every failure after it leaves null
    // behind.
    if (controller == nullptr)
    {
        return InvalidCall;
    }
    *controller = nullptr;
    // A std::bad_alloc from new or from resizing tracks_ becomes OutOfMemory.
    try
    {
        *controller = AnimationController::Make(maxOutputs, maxSets, maxTracks, maxEvents);
    }
    catch (const std::bad_alloc&)
    {
        return Gfx::OutOfMemory;
    }
    return Ok;
}

AnimationController::~AnimationController()
{
    // A set that is both registered and played by a track is released once per holder, matching
    // the separate AddRef of each.
    for (AnimationSet* set : sets_)
    {
        set->Release();
    }
    for (Track& track : tracks_)
    {
        if (track.set != nullptr)
        {
            track.set->Release();
        }
    }
}

// Rebuilds the bindings from scratch. The string_view keys point into outputs_ names, which are
// not changed during this call. emplace keeps the first index of a name. Example: outputs {"hip",
// "knee"} and animations {"knee", "tail"} give one binding (animation 0, output 1).
void AnimationController::Bind(Track& track) const
{
    track.bindings.clear();
    if (track.set == nullptr)
    {
        return;
    }
    std::unordered_map<std::string_view, std::uint32_t> outputOf;
    for (std::uint32_t i = 0; i < outputs_.size(); ++i)
    {
        outputOf.emplace(outputs_[i].name, i);
    }
    const std::vector<AnimationKeys>& animations = track.set->Animations();
    for (std::uint32_t a = 0; a < animations.size(); ++a)
    {
        const auto found = outputOf.find(animations[a].name);
        if (found != outputOf.end())
        {
            track.bindings.push_back({a, found->second});
        }
    }
}

Result AnimationController::RegisterAnimationOutput(const char* name, Matrix* matrix, Vector3* scale,
                                                    Quaternion* rotation, Vector3* translation)
{
    if (name == nullptr)
    {
        return InvalidCall;
    }
    // A name registered again keeps its index, so existing bindings stay valid without rebinding.
    for (Output& output : outputs_)
    {
        if (output.name == name)
        {
            output.matrix = matrix;
            output.scale = scale;
            output.rotation = rotation;
            output.translation = translation;
            return Ok;
        }
    }
    // Only new names count against the maximum, so updating a registered name still works when the
    // controller is full.
    if (outputs_.size() >= maxOutputs_)
    {
        return InvalidCall;
    }
    // The name is copied into a std::string. A reallocation of outputs_ here is harmless, because
    // bindings hold indices.
    outputs_.push_back({name, matrix, scale, rotation, translation});
    // The new output may be the target of a set a track already plays.
    for (Track& track : tracks_)
    {
        // Every track is rebound, since any of them may have an animation named like the new
        // output.
        Bind(track);
    }
    return Ok;
}

Result AnimationController::RegisterAnimationSet(AnimationSet* set)
{
    if (set == nullptr || sets_.size() >= maxSets_ ||
        std::find(sets_.begin(), sets_.end(), set) != sets_.end())
    {
        return InvalidCall;
    }
    sets_.push_back(set);
    set->AddRef();
    return Ok;
}

Result AnimationController::UnregisterAnimationSet(AnimationSet* set)
{
    const auto found = std::find(sets_.begin(), sets_.end(), set);
    if (set == nullptr || found == sets_.end())
    {
        return InvalidCall;
    }
    // Only the controller's reference goes. Tracks playing the set keep theirs and go on animating
    // it.
    sets_.erase(found);
    set->Release();
    return Ok;
}

Result AnimationController::GetAnimationSet(std::uint32_t index, AnimationSet** set) const
{
    if (set == nullptr)
    {
        return InvalidCall;
    }
    *set = nullptr;
    // The caller gets an added reference and must Release it.
    if (index >= sets_.size())
    {
        return InvalidCall;
    }
    *set = sets_[index];
    (*set)->AddRef();
    return Ok;
}

Result AnimationController::SetTrackAnimationSet(std::uint32_t track, AnimationSet* set)
{
    if (track >= tracks_.size())
    {
        return InvalidCall;
    }
    Track& t = tracks_[track];
    // Setting the set a track already plays returns at once, without touching references or
    // rebinding.
    if (t.set == set)
    {
        return Ok;
    }
    if (set != nullptr)
    {
        set->AddRef();
    }
    if (t.set != nullptr)
    {
        t.set->Release();
    }
    t.set = set;
    // A null set leaves the track with no bindings, since Bind clears them first.
    Bind(t);
    return Ok;
}

Result AnimationController::SetTrackEnable(std::uint32_t track, bool enable)
{
    if (track >= tracks_.size())
    {
        return InvalidCall;
    }
    tracks_[track].enable = enable;
    return Ok;
}

Result AnimationController::SetTrackWeight(std::uint32_t track, float weight)
{
    if (track >= tracks_.size())
    {
        return InvalidCall;
    }
    tracks_[track].weight = weight;
    return Ok;
}

Result AnimationController::SetTrackSpeed(std::uint32_t track, float speed)
{
    if (track >= tracks_.size())
    {
        return InvalidCall;
    }
    tracks_[track].speed = speed;
    return Ok;
}

Result AnimationController::SetTrackPosition(std::uint32_t track, double position)
{
    if (track >= tracks_.size())
    {
        return InvalidCall;
    }
    // The position is not wrapped here or in AdvanceTime; GetPeriodicPosition maps it into the
    // set's period when sampling.
    tracks_[track].position = position;
    return Ok;
}

Result AnimationController::AdvanceTime(double delta, const void* callbackHandler)
{
    if (callbackHandler != nullptr)
    {
        return InvalidCall;
    }
    // Resizing keeps poses_ one entry per output. Entries between calls have used false, because
    // every touched entry is reset at the write-out.
    poses_.resize(outputs_.size());
    touched_.clear();
    for (Track& track : tracks_)
    {
        if (!track.enable)
        {
            continue;
        }
        // The position moves even for a track without a set, so a set assigned later starts from
        // the advanced position.
        track.position += delta * track.speed;
        if (track.set == nullptr)
        {
            continue;
        }
        const double at = track.set->GetPeriodicPosition(track.position);
        for (const Binding& binding : track.bindings)
        {
            Pose pose;
            track.set->GetSRT(at, binding.animation, &pose.scale, &pose.rotation, &pose.translation);
            // Poses blend as a running weighted average: each further track takes the share weight
            // / (weights so far + weight). Example: translations 0, 6 and 9 with weights 1, 1 and
            // 2 give 0, then 3 (share 0.5), then 6 (share 0.5). That equals (0 + 6 + 18) / 4.
            Pose& blended = poses_[binding.output];
            if (!blended.used)
            {
                // The first track on an output: its pose as it is.
                touched_.push_back(binding.output);
                blended = pose;
                blended.weight = track.weight;
                blended.used = true;
                continue;
            }
            const float total = blended.weight + track.weight;
            // A total that is zero, negative or NaN leaves the blended pose unchanged rather than
            // dividing by it.
            if (!(total > 0))
            {
                continue;
            }
            const float share = track.weight / total;
            const auto mix = [share](Vector3& a, const Vector3& b) {
                a = {a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share, a.z + (b.z - a.z) * share};
            };
            mix(blended.scale, pose.scale);
            mix(blended.translation, pose.translation);
            // Rotations use the same share through slerp.
            QuaternionSlerp(&blended.rotation, &blended.rotation, &pose.rotation, share);
            blended.weight = total;
        }
    }
    // Only outputs some track animated this call are written. Clearing used here lets the next
    // call start a fresh blend without scanning every pose.
    for (std::uint32_t index : touched_)
    {
        const Output& output = outputs_[index];
        Pose& pose = poses_[index];
        pose.used = false;
        if (output.matrix != nullptr)
        {
            MatrixTransformation(output.matrix, &pose.scale, &pose.rotation, &pose.translation);
        }
        if (output.scale != nullptr)
        {
            *output.scale = pose.scale;
        }
        if (output.rotation != nullptr)
        {
            *output.rotation = pose.rotation;
        }
        if (output.translation != nullptr)
        {
            *output.translation = pose.translation;
        }
    }
    return Ok;
}

Result AnimationController::CloneAnimationController(std::uint32_t maxOutputs, std::uint32_t maxSets,
                                                     std::uint32_t maxTracks, std::uint32_t maxEvents,
                                                     AnimationController** clone) const
{
    if (clone == nullptr)
    {
        return InvalidCall;
    }
    *clone = nullptr;
    // tracksInUse is one past the highest track with a set. Example: sets on tracks 0 and 3 of 8
    // give 4, so a clone may have as few as 4 tracks. Settings of set-less tracks beyond that are
    // dropped.
    std::uint32_t tracksInUse = 0;
    for (std::uint32_t i = 0; i < tracks_.size(); ++i)
    {
        if (tracks_[i].set != nullptr)
        {
            tracksInUse = i + 1;
        }
    }
    if (maxOutputs < outputs_.size() || maxSets < sets_.size() || maxTracks < tracksInUse)
    {
        return InvalidCall;
    }
    AnimationController* copy = nullptr;
    try
    {
        copy = Make(maxOutputs, maxSets, maxTracks, maxEvents);
        // Plain pointer copies without references. Copied tracks keep their bindings, whose output
        // indices hold because outputs_ is copied in the same order.
        copy->outputs_ = outputs_;
        copy->sets_ = sets_;
        for (std::size_t i = 0; i < std::min<std::size_t>(maxTracks, tracks_.size()); ++i)
        {
            copy->tracks_[i] = tracks_[i];
        }
    }
    catch (const std::bad_alloc&)
    {
        // The copied set pointers are cleared before Release, so the destructor does not release
        // references this clone never took.
        if (copy != nullptr)
        {
            copy->sets_.clear();
            for (Track& track : copy->tracks_)
            {
                track.set = nullptr;
            }
            copy->Release();
        }
        return Gfx::OutOfMemory;
    }
    // References are added only after every copy succeeded, so the failure path has no AddRef to
    // undo.
    for (AnimationSet* set : copy->sets_)
    {
        set->AddRef();
    }
    for (Track& track : copy->tracks_)
    {
        if (track.set != nullptr)
        {
            track.set->AddRef();
        }
    }
    *clone = copy;
    return Ok;
}

} // namespace Platform::GfxKit
