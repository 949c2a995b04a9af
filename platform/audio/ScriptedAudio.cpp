/*
 * Implements scripted test doubles of the audio device, primary buffer, listener and buffers. They
 * play nothing; they record calls as text entries in the device's calls log and keep the values
 * they were given. The device acts as its own primary buffer and listener and hands out itself.
 * Buffers join the device's buffers list when built and leave it when destroyed, so the device
 * must outlive them. 3D values go into a `set` copy and reach `committed` only on an immediate
 * call or on CommitDeferredSettings.
 */
#include "platform/audio/ScriptedAudio.h"

#include "platform/audio/AudioCommon.h"

#include <algorithm>
#include <cstdio>

namespace Platform
{

namespace
{

// Formats a vector with %g for the log, so (1, 2.5, 0) becomes "1,2.5,0"; snprintf truncates
// rather than overruns the 96-byte buffer.
std::string Text(const AudioVector& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g,%g", v.x, v.y, v.z);
    return text;
}

// Only AudioApplyDeferred reads as deferred; every other value is logged as immediate.
const char* ApplyText(std::uint32_t apply)
{
    return apply == AudioApplyDeferred ? "deferred" : "immediate";
}

// The listener's reverb: answers by the device's reverbAvailable, environments 0..25.
class ScriptedPropertySet final : public IAudioPropertySet
{
public:
    // Holds a reference, so the device must outlive the set; each call logs to that device and
    // writes into it.
    explicit ScriptedPropertySet(ScriptedAudioDevice& device) : m_device(device) {}
    AudioResult QuerySupport(std::uint32_t property, std::uint32_t& support) override
    {
        // Support is read from reverbAvailable at each call, so a test can switch it after the set
        // was handed out.
        m_device.calls.push_back("QuerySupport(" + std::to_string(property) + ")");
        support = m_device.reverbAvailable ? AudioSupportGet | AudioSupportSet : 0;
        return AudioOk;
    }
    AudioResult Set(std::uint32_t property, std::int32_t value) override
    {
        // Logged before validation, so rejected values still appear in the call log.
        m_device.calls.push_back("SetProperty(" + std::to_string(property) + "," + std::to_string(value) +
                                 ")");
        // Only the reverb-environment property is accepted, with a value in [0,
        // AudioReverbEnvironmentCount); anything else leaves environment unchanged.
        if (property != AudioReverbEnvironment || value < 0 || value >= AudioReverbEnvironmentCount)
        {
            return AudioErrInvalidParam;
        }
        m_device.environment = value;
        return AudioOk;
    }

private:
    ScriptedAudioDevice& m_device;
};

// Per-buffer property set handed out by QueryPropertySet: it reports no supported features,
// refuses every Set and logs nothing.
class ScriptedBufferPropertySet final : public IAudioPropertySet
{
public:
    AudioResult QuerySupport(std::uint32_t, std::uint32_t& support) override
    {
        support = 0;
        return AudioOk;
    }
    AudioResult Set(std::uint32_t, std::int32_t) override { return AudioErrInvalidCall; }
};

} // namespace

// ---- buffer ----

ScriptedAudioBuffer::ScriptedAudioBuffer(ScriptedAudioDevice& device, int bufferId,
                                         const WaveFormat& bufferFormat, std::uint32_t bufferSize,
                                         std::uint32_t bufferFlags)
    : id(bufferId), format(bufferFormat), size(bufferSize), flags(bufferFlags), bytes(bufferSize, 0),
      m_device(device)
{
    // Registration makes the buffer findable through Buffer(id) and reached by
    // CommitDeferredSettings for as long as it lives.
    m_device.buffers.push_back(this);
}

ScriptedAudioBuffer::~ScriptedAudioBuffer()
{
    // Removal comes before logging, so once destroyed Buffer(id) returns null; Record still writes
    // to the device, which must therefore outlive the buffer.
    auto& list = m_device.buffers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Record("Release()");
}

void ScriptedAudioBuffer::Record(const std::string& call)
{
    m_device.calls.push_back("b" + std::to_string(id) + "." + call);
}

// Hands out pointers straight into bytes, so whatever the caller writes lands there with no copy
// at Unlock; a range running past the end wraps to the start in a second part.
AudioResult ScriptedAudioBuffer::Lock(std::uint32_t offset, std::uint32_t count, AudioLockedRange& range)
{
    Record("Lock(" + std::to_string(offset) + "," + std::to_string(count) + ")");
    // Reset to a value-initialized range first, so a failed lock returns no stale pointers.
    range = AudioLockedRange{};
    // A scripted lockResult takes precedence over every argument check, though the call is already
    // logged.
    if (lockResult != AudioOk)
    {
        return lockResult;
    }
    // Refuses a count of zero, a count larger than the buffer, or an offset at or past the end.
    if (offset >= size || count > size || count == 0)
    {
        return AudioErrInvalidParam;
    }
    range.part1 = bytes.data() + offset;
    // Example: size 100, offset 80, count 40 gives part1 at 80 of 20 bytes and part2 at 0 of 20
    // bytes; count 10 sets part1 alone, 10 bytes.
    range.size1 = std::min(count, size - offset);
    if (range.size1 < count)
    {
        range.part2 = bytes.data();
        range.size2 = count - range.size1;
    }
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::Unlock(const AudioLockedRange& range)
{
    Record("Unlock(" + std::to_string(range.size1) + "," + std::to_string(range.size2) + ")");
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::Play(std::uint32_t playFlags)
{
    Record("Play(" + std::to_string(playFlags) + ")");
    // Replaces the whole status, so Play without AudioPlayLooping clears an earlier looping bit
    // and any other bit the test set.
    status = AudioStatusPlaying | ((playFlags & AudioPlayLooping) != 0 ? AudioStatusLooping : 0);
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::Stop()
{
    Record("Stop()");
    // Clears only the playing and looping bits, keeping other bits set by the test.
    status &= ~(AudioStatusPlaying | AudioStatusLooping);
    return AudioOk;
}

// Not logged, like the other getters, so polling leaves the call log unchanged.
AudioResult ScriptedAudioBuffer::GetStatus(std::uint32_t& value)
{
    value = status;
    return AudioOk;
}

// Returns the cursors the test set; either pointer may be null to skip it.
AudioResult ScriptedAudioBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write)
{
    if (play != nullptr)
    {
        *play = playCursor;
    }
    if (write != nullptr)
    {
        *write = writeCursor;
    }
    return AudioOk;
}

// Moves both cursors together; an offset at or past size is refused but still logged.
AudioResult ScriptedAudioBuffer::SetCurrentPosition(std::uint32_t offset)
{
    Record("SetCurrentPosition(" + std::to_string(offset) + ")");
    if (offset >= size)
    {
        return AudioErrInvalidParam;
    }
    playCursor = offset;
    writeCursor = offset;
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::SetVolume(std::int32_t millibels)
{
    Record("SetVolume(" + std::to_string(millibels) + ")");
    // Accepts -10000..0 millibels; out-of-range values are logged but leave volume unchanged.
    if (millibels < -10000 || millibels > 0)
    {
        return AudioErrInvalidParam;
    }
    volume = millibels;
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::GetVolume(std::int32_t& millibels)
{
    millibels = volume;
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::SetPan(std::int32_t millibels)
{
    Record("SetPan(" + std::to_string(millibels) + ")");
    // Pan accepts -10000..10000 millibels, symmetric around centre.
    if (millibels < -10000 || millibels > 10000)
    {
        return AudioErrInvalidParam;
    }
    pan = millibels;
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::GetPan(std::int32_t& millibels)
{
    millibels = pan;
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::SetFrequency(std::uint32_t hertz)
{
    Record("SetFrequency(" + std::to_string(hertz) + ")");
    // The shared FrequencyInRange check decides; a refused value leaves frequency as it was.
    if (!FrequencyInRange(hertz))
    {
        return AudioErrInvalidParam;
    }
    frequency = hertz;
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::GetFrequency(std::uint32_t& hertz)
{
    // Zero means never set, so the format's rate is reported: a 22050 Hz buffer with no
    // SetFrequency reads 22050.
    hertz = frequency == 0 ? format.samplesPerSec : frequency;
    return AudioOk;
}

// Shared tail of the 3D setters. The caller has already stored the value in set and passes log
// text ending after its arguments, so "SetPosition(1,2,3" becomes
// "b0.SetPosition(1,2,3,deferred)".
AudioResult ScriptedAudioBuffer::Set3D(const std::string& call, std::uint32_t apply)
{
    Record(call + "," + ApplyText(apply) + ")");
    // Buffers without AudioBufferCtrl3D refuse here, after the value was already written into set.
    if ((flags & AudioBufferCtrl3D) == 0)
    {
        return AudioErrControlUnavail;
    }
    if (apply == AudioApplyImmediate)
    {
        // Commit copies the whole of set, so an immediate call also brings this buffer's earlier
        // deferred values into effect.
        Commit();
    }
    return AudioOk;
}

AudioResult ScriptedAudioBuffer::SetPosition(const AudioVector& position, std::uint32_t apply)
{
    set.position = position;
    return Set3D("SetPosition(" + Text(position), apply);
}

AudioResult ScriptedAudioBuffer::GetPosition(AudioVector& position)
{
    position = set.position;
    // Reports the last value set, deferred or not; GetPositionInEffect reads committed instead.
    // Both return the control error when the 3D flag is missing.
    return (flags & AudioBufferCtrl3D) != 0 ? AudioOk : AudioErrControlUnavail;
}

AudioResult ScriptedAudioBuffer::GetPositionInEffect(AudioVector& position)
{
    position = committed.position;
    return (flags & AudioBufferCtrl3D) != 0 ? AudioOk : AudioErrControlUnavail;
}

AudioResult ScriptedAudioBuffer::SetVelocity(const AudioVector& velocity, std::uint32_t apply)
{
    set.velocity = velocity;
    return Set3D("SetVelocity(" + Text(velocity), apply);
}

AudioResult ScriptedAudioBuffer::GetVelocity(AudioVector& velocity)
{
    velocity = set.velocity;
    return (flags & AudioBufferCtrl3D) != 0 ? AudioOk : AudioErrControlUnavail;
}

AudioResult ScriptedAudioBuffer::SetMinDistance(float distance, std::uint32_t apply)
{
    set.minDistance = distance;
    // std::to_string prints six decimals, so a distance of 2 is logged as
    // "SetMinDistance(2.000000,immediate)".
    return Set3D("SetMinDistance(" + std::to_string(distance), apply);
}

AudioResult ScriptedAudioBuffer::GetMinDistance(float& distance)
{
    distance = set.minDistance;
    return (flags & AudioBufferCtrl3D) != 0 ? AudioOk : AudioErrControlUnavail;
}

AudioResult ScriptedAudioBuffer::SetMaxDistance(float distance, std::uint32_t apply)
{
    set.maxDistance = distance;
    return Set3D("SetMaxDistance(" + std::to_string(distance), apply);
}

AudioResult ScriptedAudioBuffer::GetMaxDistance(float& distance)
{
    distance = set.maxDistance;
    return (flags & AudioBufferCtrl3D) != 0 ? AudioOk : AudioErrControlUnavail;
}

AudioResult ScriptedAudioBuffer::SetConeOrientation(const AudioVector& direction, std::uint32_t apply)
{
    set.coneOrientation = direction;
    return Set3D("SetConeOrientation(" + Text(direction), apply);
}

AudioResult ScriptedAudioBuffer::GetConeOrientation(AudioVector& direction)
{
    direction = set.coneOrientation;
    return (flags & AudioBufferCtrl3D) != 0 ? AudioOk : AudioErrControlUnavail;
}

AudioResult ScriptedAudioBuffer::SetConeAngles(std::uint32_t inside, std::uint32_t outside,
                                               std::uint32_t apply)
{
    set.coneInside = inside;
    set.coneOutside = outside;
    // Both angles share one log entry, for example "SetConeAngles(90,180,deferred)".
    return Set3D("SetConeAngles(" + std::to_string(inside) + "," + std::to_string(outside), apply);
}

AudioResult ScriptedAudioBuffer::SetConeOutsideVolume(std::int32_t millibels, std::uint32_t apply)
{
    set.coneOutsideVolume = millibels;
    return Set3D("SetConeOutsideVolume(" + std::to_string(millibels), apply);
}

// Needs the 3D flag; on success marks sendBound and hands the caller an owned property set that
// supports nothing.
AudioResult ScriptedAudioBuffer::QueryPropertySet(std::unique_ptr<IAudioPropertySet>& propertySet)
{
    Record("QueryPropertySet()");
    if ((flags & AudioBufferCtrl3D) == 0)
    {
        return AudioErrNoInterface;
    }
    // Set only here and never cleared for the buffer's life.
    sendBound = true;
    propertySet = std::make_unique<ScriptedBufferPropertySet>();
    return AudioOk;
}

// ---- device ----

AudioDeviceFactory ScriptedAudioDevice::Factory(ScriptedAudioDevice** made, AudioResult result)
{
    // Each call of the returned function builds a fresh device and overwrites *made. A failing
    // result is returned at once, leaving device and *made untouched. The caller's unique_ptr owns
    // the device; *made only observes it.
    return [made, result](std::unique_ptr<IAudioDevice>& device) -> AudioResult {
        if (result != AudioOk)
        {
            return result;
        }
        auto scripted = std::make_unique<ScriptedAudioDevice>();
        if (made != nullptr)
        {
            *made = scripted.get();
        }
        device = std::move(scripted);
        return AudioOk;
    };
}

ScriptedAudioDevice::ScriptedAudioDevice() = default;
ScriptedAudioDevice::~ScriptedAudioDevice() = default;

// Linear search over living buffers; ids are unique because buffersMade only grows, so a released
// id never matches again.
ScriptedAudioBuffer* ScriptedAudioDevice::Buffer(int id) const
{
    for (ScriptedAudioBuffer* buffer : buffers)
    {
        if (buffer->id == id)
        {
            return buffer;
        }
    }
    return nullptr;
}

bool ScriptedAudioDevice::Called(const std::string& call) const
{
    // Whole-entry match: "b0.Play(" does not match "b0.Play(1)".
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

AudioResult ScriptedAudioDevice::GetCaps(AudioDeviceCaps& caps)
{
    // Reports value-initialized caps and is not logged.
    caps = AudioDeviceCaps{};
    return AudioOk;
}

AudioResult ScriptedAudioDevice::SetCooperativeLevel(void*, std::uint32_t level)
{
    calls.push_back("SetCooperativeLevel(" + std::to_string(level) + ")");
    return AudioOk;
}

AudioResult ScriptedAudioDevice::CreatePrimaryBuffer(IAudioPrimaryBuffer*& primary)
{
    calls.push_back("CreatePrimaryBuffer()");
    // The device itself serves as the primary buffer, so the pointer is non-owning and valid while
    // the device lives.
    primary = this;
    return AudioOk;
}

AudioResult ScriptedAudioDevice::CreateBuffer(const WaveFormat& format, std::uint32_t bytes,
                                              std::uint32_t flags, std::unique_ptr<IAudioBuffer>& buffer)
{
    // Logged before any check, so refused requests still appear.
    calls.push_back("CreateBuffer(" + std::to_string(format.channels) + "," +
                    std::to_string(format.samplesPerSec) + "," + std::to_string(format.bitsPerSample) + "," +
                    std::to_string(bytes) + "," + std::to_string(flags) + ")");
    // A scripted failure takes precedence; only when it is AudioOk does the shared request check
    // run.
    AudioResult result = createBufferResult;
    if (result == AudioOk)
    {
        result = CheckBufferRequest(format, bytes);
    }
    if (result != AudioOk)
    {
        return result;
    }
    // buffersMade grows only on success, so created buffers get ids 0, 1, 2 in order; the caller
    // owns the buffer.
    buffer = std::make_unique<ScriptedAudioBuffer>(*this, buffersMade++, format, bytes, flags);
    return AudioOk;
}

AudioResult ScriptedAudioDevice::QueryListenerPropertySet(std::unique_ptr<IAudioPropertySet>& set)
{
    calls.push_back("QueryListenerPropertySet()");
    // With reverb unavailable, no property set is handed out at all.
    if (!reverbAvailable)
    {
        return AudioErrNoInterface;
    }
    set = std::make_unique<ScriptedPropertySet>(*this);
    return AudioOk;
}

AudioResult ScriptedAudioDevice::GetSpeakerConfig(std::uint32_t& combined)
{
    combined = speakers;
    return AudioOk;
}

AudioResult ScriptedAudioDevice::SetSpeakerConfig(std::uint32_t combined)
{
    // Stored as given, with no validation.
    calls.push_back("SetSpeakerConfig(" + std::to_string(combined) + ")");
    speakers = combined;
    return AudioOk;
}

AudioResult ScriptedAudioDevice::SetFormat(const WaveFormat& format)
{
    // Only logged; the format itself is not kept.
    calls.push_back("SetFormat(" + std::to_string(format.channels) + "," +
                    std::to_string(format.samplesPerSec) + "," + std::to_string(format.bitsPerSample) + ")");
    return AudioOk;
}

AudioResult ScriptedAudioDevice::QueryListener(IAudioListener*& listener)
{
    calls.push_back("QueryListener()");
    // The same non-owning self pointer as CreatePrimaryBuffer.
    listener = this;
    return AudioOk;
}

// Shared tail of the listener setters, like Set3D but with no control check. An immediate call
// copies all of listenerSet into listenerCommitted, carrying earlier deferred values with it.
AudioResult ScriptedAudioDevice::StoreListener(const std::string& call, std::uint32_t apply)
{
    calls.push_back("listener." + call + "," + ApplyText(apply) + ")");
    if (apply == AudioApplyImmediate)
    {
        listenerCommitted = listenerSet;
    }
    return AudioOk;
}

AudioResult ScriptedAudioDevice::GetAllParameters(AudioListenerParameters& parameters)
{
    // Returns the last values set, not the committed ones.
    parameters = listenerSet;
    return AudioOk;
}

AudioResult ScriptedAudioDevice::SetAllParameters(const AudioListenerParameters& parameters,
                                                  std::uint32_t apply)
{
    listenerSet = parameters;
    // Only rolloff and doppler from the whole parameter block go into the log text.
    return StoreListener("SetAllParameters(rolloff " + std::to_string(parameters.rolloffFactor) +
                             ",doppler " + std::to_string(parameters.dopplerFactor),
                         apply);
}

AudioResult ScriptedAudioDevice::SetPosition(const AudioVector& position, std::uint32_t apply)
{
    listenerSet.position = position;
    return StoreListener("SetPosition(" + Text(position), apply);
}

AudioResult ScriptedAudioDevice::GetPosition(AudioVector& position)
{
    position = listenerSet.position;
    return AudioOk;
}

AudioResult ScriptedAudioDevice::SetOrientation(const AudioVector& front, const AudioVector& top,
                                                std::uint32_t apply)
{
    listenerSet.front = front;
    listenerSet.top = top;
    return StoreListener("SetOrientation(" + Text(front) + "," + Text(top), apply);
}

AudioResult ScriptedAudioDevice::GetOrientation(AudioVector& front, AudioVector& top)
{
    front = listenerSet.front;
    top = listenerSet.top;
    return AudioOk;
}

AudioResult ScriptedAudioDevice::SetVelocity(const AudioVector& velocity, std::uint32_t apply)
{
    listenerSet.velocity = velocity;
    return StoreListener("SetVelocity(" + Text(velocity), apply);
}

AudioResult ScriptedAudioDevice::SetDistanceFactor(float metresPerUnit, std::uint32_t apply)
{
    listenerSet.distanceFactor = metresPerUnit;
    return StoreListener("SetDistanceFactor(" + std::to_string(metresPerUnit), apply);
}

AudioResult ScriptedAudioDevice::SetRolloffFactor(float factor, std::uint32_t apply)
{
    listenerSet.rolloffFactor = factor;
    return StoreListener("SetRolloffFactor(" + std::to_string(factor), apply);
}

AudioResult ScriptedAudioDevice::SetDopplerFactor(float factor, std::uint32_t apply)
{
    listenerSet.dopplerFactor = factor;
    return StoreListener("SetDopplerFactor(" + std::to_string(factor), apply);
}

// Commits the listener and each living buffer, including buffers without the 3D flag, whose set is
// copied just the same.
AudioResult ScriptedAudioDevice::CommitDeferredSettings()
{
    calls.push_back("Commit()");
    listenerCommitted = listenerSet;
    for (ScriptedAudioBuffer* buffer : buffers)
    {
        buffer->Commit();
    }
    return AudioOk;
}

} // namespace Platform
