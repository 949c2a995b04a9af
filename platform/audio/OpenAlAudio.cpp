// The audio layer over OpenAL Soft: one context made current for the whole process, one source per
// buffer, EFX reverb for the environments, AL_SOFT_deferred_updates for committed 3D settings.

#include "platform/audio/Audio.h"
#include "platform/audio/AudioCommon.h"
#include "platform/os/Thread.h"

// The extension functions (deferred updates) are linked directly.
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Platform
{

namespace
{

// Plays the layer's audio buffers through OpenAL by keeping each buffer's bytes in memory and
// copying them into AL buffers on demand. A non-looping play uploads the whole copy as one AL
// buffer. A looping play streams it as a ring of about 100 ms chunks. Pump refills and retires the
// ring only when Play, Stop, GetStatus, GetCurrentPosition or SetCurrentPosition run, so the
// caller must poll within the roughly 300 ms queued ahead, or the source runs dry until the next
// pump restarts it. The device owns the listener, the primary buffer, the reverb slot and a list
// of live buffers, and listener rolloff and committed 3D values reach every buffer through that
// list. A replaceable factory opens the device, and by default it opens OpenAL on a helper thread.
constexpr float Pi = 3.14159265358979f;

// Reads and clears OpenAL's error flag and maps it to the layer's codes. The flag keeps the first
// error since it was last read, so callers clear it with alGetError() before the calls they want
// judged. Invalid value and invalid enum both become InvalidParam, and any other error, such as
// AL_INVALID_OPERATION, becomes InvalidCall.
AudioResult ResultOfAlError()
{
    switch (alGetError())
    {
    case AL_NO_ERROR:
        return AudioOk;
    case AL_INVALID_VALUE:
    case AL_INVALID_ENUM:
        return AudioErrInvalidParam;
    case AL_OUT_OF_MEMORY:
        return AudioErrOutOfMemory;
    default:
        return AudioErrInvalidCall;
    }
}

// Left-handed (the layer's) to right-handed (OpenAL's) and back: z changes sign.
void ToAl(const AudioVector& v, ALfloat out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    // Example: (1, 2, 3) becomes (1, 2, -3); GetPositionInEffect negates z again on the way back.
    out[2] = -v.z;
}

// Indexed by the environment number that LoadEnvironment takes and GetCurrentEnvironment returns,
// so the order of this list fixes what each number means.
const EFXEAXREVERBPROPERTIES ReverbPresets[AudioReverbEnvironmentCount] = {
    EFX_REVERB_PRESET_GENERIC,    EFX_REVERB_PRESET_PADDEDCELL,    EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,   EFX_REVERB_PRESET_LIVINGROOM,    EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM, EFX_REVERB_PRESET_CONCERTHALL,   EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,      EFX_REVERB_PRESET_HANGAR,        EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,    EFX_REVERB_PRESET_STONECORRIDOR, EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,     EFX_REVERB_PRESET_CITY,          EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,     EFX_REVERB_PRESET_PLAIN,         EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,  EFX_REVERB_PRESET_UNDERWATER,    EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,      EFX_REVERB_PRESET_PSYCHOTIC,
};

// The EFX entry points, looked up once the context exists.
struct Efx
{
    // All null until Load succeeds. The destructor and LoadEnvironment use them only once a slot
    // exists, which requires a successful Load.
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALEFFECTFV effectfv = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;

    // Called only after ALC_EXT_EFX was found on the open device. Returns false if any one entry
    // point is missing, and QueryListenerPropertySet then reports no interface.
    bool Load()
    {
        genEffects = reinterpret_cast<LPALGENEFFECTS>(alGetProcAddress("alGenEffects"));
        deleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(alGetProcAddress("alDeleteEffects"));
        effecti = reinterpret_cast<LPALEFFECTI>(alGetProcAddress("alEffecti"));
        effectf = reinterpret_cast<LPALEFFECTF>(alGetProcAddress("alEffectf"));
        effectfv = reinterpret_cast<LPALEFFECTFV>(alGetProcAddress("alEffectfv"));
        genSlots =
            reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(alGetProcAddress("alGenAuxiliaryEffectSlots"));
        deleteSlots = reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(
            alGetProcAddress("alDeleteAuxiliaryEffectSlots"));
        sloti = reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(alGetProcAddress("alAuxiliaryEffectSloti"));
        return genEffects && deleteEffects && effecti && effectf && effectfv && genSlots && deleteSlots &&
               sloti;
    }
};

class AlDevice;

// 3D values waiting for the listener's commit.
struct Pending3D
{
    // Each engaged optional is a value set with deferred apply and not yet committed. ApplyPending
    // sends only these and then empties the whole struct, so a field set twice before a commit
    // sends only its last value.
    std::optional<AudioVector> position, velocity, coneOrientation;
    std::optional<float> minDistance, maxDistance;
    std::optional<std::uint32_t> coneInside, coneOutside;
    std::optional<std::int32_t> coneOutsideVolume;
};

// One OpenAL source per layer buffer. The bytes live in m_bytes, and playback runs either as one
// uploaded static AL buffer or as a queue of chunks copied from m_bytes. The logical state (mode,
// saved position, last-pass flag) follows what the source actually did, through Pump.
class AlBuffer final : public IAudioBuffer
{
public:
    AlBuffer(AlDevice& device, const WaveFormat& format, std::uint32_t bytes, std::uint32_t flags);
    ~AlBuffer() override;

    AudioResult Lock(std::uint32_t offset, std::uint32_t bytes, AudioLockedRange& range) override;
    AudioResult Unlock(const AudioLockedRange& range) override;
    AudioResult Play(std::uint32_t flags) override;
    AudioResult Stop() override;
    AudioResult GetStatus(std::uint32_t& status) override;
    AudioResult GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) override;
    AudioResult SetCurrentPosition(std::uint32_t offset) override;
    AudioResult SetVolume(std::int32_t millibels) override;
    AudioResult GetVolume(std::int32_t& millibels) override
    {
        millibels = m_volume;
        return AudioOk;
    }
    AudioResult SetPan(std::int32_t millibels) override;
    AudioResult GetPan(std::int32_t& millibels) override
    {
        millibels = m_pan;
        return AudioOk;
    }
    AudioResult SetFrequency(std::uint32_t hertz) override;
    AudioResult GetFrequency(std::uint32_t& hertz) override
    {
        hertz = m_frequency == 0 ? m_format.samplesPerSec : m_frequency;
        return AudioOk;
    }
    AudioResult SetPosition(const AudioVector& position, std::uint32_t apply) override;
    AudioResult GetPosition(AudioVector& position) override;
    AudioResult GetPositionInEffect(AudioVector& position) override;
    AudioResult SetVelocity(const AudioVector& velocity, std::uint32_t apply) override;
    AudioResult GetVelocity(AudioVector& velocity) override;
    AudioResult SetMinDistance(float distance, std::uint32_t apply) override;
    AudioResult GetMinDistance(float& distance) override;
    AudioResult SetMaxDistance(float distance, std::uint32_t apply) override;
    AudioResult GetMaxDistance(float& distance) override;
    AudioResult SetConeOrientation(const AudioVector& direction, std::uint32_t apply) override;
    AudioResult GetConeOrientation(AudioVector& direction) override;
    AudioResult SetConeAngles(std::uint32_t inside, std::uint32_t outside, std::uint32_t apply) override;
    AudioResult SetConeOutsideVolume(std::int32_t millibels, std::uint32_t apply) override;
    AudioResult QueryPropertySet(std::unique_ptr<IAudioPropertySet>& set) override;

    // Applies what waits for the commit (inside the device's deferred block).
    void ApplyPending();
    void ApplyRolloff(float rolloff);
    bool Is3D() const { return m_is3D; }

private:
    // Stopped: nothing attached, m_position holds where the next Play starts. Static: the whole
    // copy plays once as one AL buffer. Ring: chunks are streamed in a loop, or up to the copy's
    // end when m_ringEnding is set.
    enum class Mode
    {
        Stopped,
        Static,
        Ring,
    };
    // One queued AL buffer: its name, its byte offset into m_bytes and its length. Chunks sit in
    // queue order, oldest first, matching the source's own queue.
    struct Chunk
    {
        ALuint name;
        std::uint32_t offset;
        std::uint32_t size;
    };

    // Bytes of whole frames of the copy.
    std::uint32_t PlayableSize() const { return m_size - m_size % m_format.blockAlign; }
    // Only 1 channel counts as mono, and only 8 bits as 8-bit. Every other channel count is sent
    // as stereo and every other bit depth as 16-bit.
    ALenum AlFormat() const;
    void StartStatic(std::uint32_t from);
    void StartRing(std::uint32_t from);
    void QueueChunks();
    // Unqueues what played, queues more, notices the end; keeps the logical state in step.
    void Pump();
    std::uint32_t PlayCursor();
    void DetachAll();
    void ApplyPan();
    void Apply3D(const Pending3D& values);

    AlDevice& m_device;
    WaveFormat m_format;
    std::uint32_t m_size;
    bool m_is3D;
    // The layer's copy. Lock hands out pointers into it, and AL only ever receives copies of it
    // through alBufferData.
    std::vector<std::uint8_t> m_bytes;
    ALuint m_source = 0;
    ALuint m_staticName = 0;
    // True at creation and after each Unlock. StartStatic re-uploads the copy only while it is
    // set.
    bool m_staticDirty = true;
    std::deque<Chunk> m_queue;
    // AL buffer names retired from the ring, reused by QueueChunks before any new name is
    // generated, and deleted in the destructor.
    std::vector<ALuint> m_freeNames;
    Mode m_mode = Mode::Stopped;
    // Set when the ring should stop at the copy's end instead of wrapping; GetStatus then drops
    // the looping flag.
    bool m_ringEnding = false;
    // Only meaningful while stopped: 0 after a natural end, the cursor saved by Stop, or an offset
    // set by SetCurrentPosition.
    std::uint32_t m_position = 0;
    // Byte offset in m_bytes of the next chunk to queue, which also serves as the ring's write
    // cursor.
    std::uint32_t m_ringRead = 0;
    // Ring cursor bookkeeping: where the ring started, the bytes of chunks played and unqueued since, and
    // the last position reported (the cursor never goes back: a source that ran dry between two queries
    // reports offset 0, which must not read as a wrap).
    std::uint32_t m_ringOrigin = 0;
    std::uint64_t m_consumed = 0;
    std::uint64_t m_lastReported = 0;
    std::int32_t m_volume = 0;
    std::int32_t m_pan = 0;
    // 0 means the buffer's own sample rate, which GetFrequency then reports.
    std::uint32_t m_frequency = 0;
    // Last values set (deferred ones included) and those waiting for the commit.
    AudioVector m_position3D, m_velocity3D, m_coneOrientation{0.0f, 0.0f, 1.0f};
    // The constructor sends these defaults to a 3D source, so the getters match AL before any
    // setter runs.
    float m_minDistance = 1.0f, m_maxDistance = 1e9f;
    Pending3D m_pending;
};

// The listener's reverb property set. It only forwards to the device, so it must not outlive the
// device that made it.
class AlPropertySet final : public IAudioPropertySet
{
public:
    explicit AlPropertySet(AlDevice& device) : m_device(device) {}
    AudioResult QuerySupport(std::uint32_t property, std::uint32_t& support) override;
    AudioResult Set(std::uint32_t property, std::int32_t value) override;

private:
    AlDevice& m_device;
};

// A 3D buffer's reverb send: bound when it was queried; nothing further to set.
class AlBufferPropertySet final : public IAudioPropertySet
{
public:
    // Reports no settable property. The send itself was connected when QueryPropertySet handed
    // this set out.
    AudioResult QuerySupport(std::uint32_t, std::uint32_t& support) override
    {
        support = 0;
        return AudioOk;
    }
    AudioResult Set(std::uint32_t, std::int32_t) override { return AudioErrInvalidCall; }
};

// The one listener, owned by the device. m_values takes every setter's value at once; Apply sends
// values to AL and records them in m_applied, either immediately or at CommitDeferredSettings.
class AlListener final : public IAudioListener
{
public:
    explicit AlListener(AlDevice& device) : m_device(device) {}
    AudioResult GetAllParameters(AudioListenerParameters& parameters) override
    {
        parameters = m_values;
        return AudioOk;
    }
    AudioResult SetAllParameters(const AudioListenerParameters& parameters, std::uint32_t apply) override;
    AudioResult SetPosition(const AudioVector& position, std::uint32_t apply) override;
    AudioResult GetPosition(AudioVector& position) override
    {
        position = m_values.position;
        return AudioOk;
    }
    AudioResult SetOrientation(const AudioVector& front, const AudioVector& top,
                               std::uint32_t apply) override;
    AudioResult GetOrientation(AudioVector& front, AudioVector& top) override
    {
        front = m_values.front;
        top = m_values.top;
        return AudioOk;
    }
    AudioResult SetVelocity(const AudioVector& velocity, std::uint32_t apply) override;
    AudioResult SetDistanceFactor(float metresPerUnit, std::uint32_t apply) override;
    AudioResult SetRolloffFactor(float factor, std::uint32_t apply) override;
    AudioResult SetDopplerFactor(float factor, std::uint32_t apply) override;
    AudioResult CommitDeferredSettings() override;

    void ApplyPending();
    float Rolloff() const { return m_values.rolloffFactor; }

private:
    void Apply(const AudioListenerParameters& values);
    AudioResult Store(std::uint32_t apply);

    AlDevice& m_device;
    AudioListenerParameters m_values;  // last set
    AudioListenerParameters m_applied; // in effect
    // Set by a deferred setter, cleared when ApplyPending sends the stored values.
    bool m_pending = false;
};

// Accepts any format without change and hands out the device-owned listener, which lives as long
// as the device.
class AlPrimary final : public IAudioPrimaryBuffer
{
public:
    explicit AlPrimary(AlListener& listener) : m_listener(listener) {}
    AudioResult SetFormat(const WaveFormat&) override { return AudioOk; }
    AudioResult QueryListener(IAudioListener*& listener) override
    {
        listener = &m_listener;
        return AudioOk;
    }

private:
    AlListener& m_listener;
};

// Owns the ALC device and context for its whole life, plus the EFX reverb objects, which are
// created lazily. Keeps raw pointers to its live buffers for listener-wide updates.
class AlDevice final : public IAudioDevice
{
public:
    // m_primary binds to m_listener, which works because m_listener is declared first and so is
    // constructed first.
    AlDevice(ALCdevice* device, ALCcontext* context)
        : m_alcDevice(device), m_context(context), m_listener(*this), m_primary(m_listener)
    {
        // Clears any error left by setup, so the first ResultOfAlError only sees later calls.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alGetError();
    }
    // Each live AlBuffer holds a reference to this device and unregisters in its own destructor,
    // so all buffers must be destroyed first. The EFX objects are deleted while the context is
    // still current. The context is then released before it is destroyed, and the device is closed
    // last.
    ~AlDevice() override
    {
        if (m_slot != 0)
        {
            m_efx.deleteSlots(1, &m_slot);
            m_efx.deleteEffects(1, &m_effect);
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        alcCloseDevice(m_alcDevice);
    }

    // Reports all-zero caps.
    AudioResult GetCaps(AudioDeviceCaps& caps) override
    {
        caps = AudioDeviceCaps{};
        return AudioOk;
    }
    // Only stores the values and makes no AL call.
    AudioResult SetCooperativeLevel(void* window, std::uint32_t level) override
    {
        m_window = window;
        m_level = level;
        return AudioOk;
    }
    AudioResult CreatePrimaryBuffer(IAudioPrimaryBuffer*& primary) override
    {
        primary = &m_primary;
        return AudioOk;
    }
    AudioResult CreateBuffer(const WaveFormat& format, std::uint32_t bytes, std::uint32_t flags,
                             std::unique_ptr<IAudioBuffer>& buffer) override
    {
        const AudioResult check = CheckBufferRequest(format, bytes);
        if (check != AudioOk)
        {
            return check;
        }
        // The AlBuffer constructor reports nothing itself, so the flag is cleared here and read
        // after construction. On an error, `created` is destroyed here, which also removes it from
        // m_buffers.
        alGetError();
        auto created = std::make_unique<AlBuffer>(*this, format, bytes, flags);
        const AudioResult result = ResultOfAlError();
        if (result != AudioOk)
        {
            return result;
        }
        buffer = std::move(created);
        return AudioOk;
    }
    AudioResult QueryListenerPropertySet(std::unique_ptr<IAudioPropertySet>& set) override
    {
        // Set up only once. If the extension or an entry point is missing, m_slot stays 0 and a
        // later call tries again.
        if (m_slot == 0)
        {
            if (!alcIsExtensionPresent(m_alcDevice, "ALC_EXT_EFX") || !m_efx.Load())
            {
                return AudioErrNoInterface;
            }
            alGetError();
            m_efx.genSlots(1, &m_slot);
            if (alGetError() != AL_NO_ERROR)
            {
                // Keeps the destructor from deleting a slot that was never made.
                m_slot = 0;
                return AudioErrNoInterface;
            }
            m_efx.genEffects(1, &m_effect);
            // EAX reverb is tried first and plain reverb second. If neither type is accepted,
            // m_reverbType stays 0, and the returned set then reports no support while
            // LoadEnvironment rejects every environment.
            m_efx.effecti(m_effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
            if (alGetError() == AL_NO_ERROR)
            {
                m_reverbType = AL_EFFECT_EAXREVERB;
            }
            else
            {
                m_efx.effecti(m_effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
                m_reverbType = alGetError() == AL_NO_ERROR ? AL_EFFECT_REVERB : 0;
            }
            if (m_reverbType != 0)
            {
                // Loads the first preset so the slot holds an effect before any environment is
                // chosen.
                LoadEnvironment(0);
            }
        }
        set = std::make_unique<AlPropertySet>(*this);
        return AudioOk;
    }
    AudioResult GetSpeakerConfig(std::uint32_t& combined) override
    {
        combined = m_speakers;
        return AudioOk;
    }
    AudioResult SetSpeakerConfig(std::uint32_t combined) override
    {
        m_speakers = combined;
        return AudioOk;
    }
    int GetCurrentEnvironment() override { return m_environment; }

    bool HasReverb() const { return m_reverbType != 0; }
    ALuint Slot() const { return m_slot; }
    // Loads preset `environment` into the effect. Numbers outside
    // 0..AudioReverbEnvironmentCount-1, or a device without a reverb type, give InvalidParam.
    AudioResult LoadEnvironment(int environment)
    {
        if (m_reverbType == 0 || environment < 0 || environment >= AudioReverbEnvironmentCount)
        {
            return AudioErrInvalidParam;
        }
        const EFXEAXREVERBPROPERTIES& p = ReverbPresets[environment];
        alGetError();
        if (m_reverbType == AL_EFFECT_EAXREVERB)
        {
            m_efx.effectf(m_effect, AL_EAXREVERB_DENSITY, p.flDensity);
            m_efx.effectf(m_effect, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
            m_efx.effectf(m_effect, AL_EAXREVERB_GAIN, p.flGain);
            m_efx.effectf(m_effect, AL_EAXREVERB_GAINHF, p.flGainHF);
            m_efx.effectf(m_effect, AL_EAXREVERB_GAINLF, p.flGainLF);
            m_efx.effectf(m_effect, AL_EAXREVERB_DECAY_TIME, p.flDecayTime);
            m_efx.effectf(m_effect, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
            m_efx.effectf(m_effect, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
            m_efx.effectf(m_effect, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
            m_efx.effectf(m_effect, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
            m_efx.effectfv(m_effect, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
            m_efx.effectf(m_effect, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
            m_efx.effectf(m_effect, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
            m_efx.effectfv(m_effect, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
            m_efx.effectf(m_effect, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
            m_efx.effectf(m_effect, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
            m_efx.effectf(m_effect, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
            m_efx.effectf(m_effect, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
            m_efx.effectf(m_effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
            m_efx.effectf(m_effect, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
            m_efx.effectf(m_effect, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
            m_efx.effectf(m_effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
            m_efx.effecti(m_effect, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
        }
        else
        {
            // Plain reverb has no parameters for the low-frequency gain and ratio, the pans, echo,
            // modulation or reference frequencies, so those preset fields are left out.
            m_efx.effectf(m_effect, AL_REVERB_DENSITY, p.flDensity);
            m_efx.effectf(m_effect, AL_REVERB_DIFFUSION, p.flDiffusion);
            m_efx.effectf(m_effect, AL_REVERB_GAIN, p.flGain);
            m_efx.effectf(m_effect, AL_REVERB_GAINHF, p.flGainHF);
            m_efx.effectf(m_effect, AL_REVERB_DECAY_TIME, p.flDecayTime);
            m_efx.effectf(m_effect, AL_REVERB_DECAY_HFRATIO, p.flDecayHFRatio);
            m_efx.effectf(m_effect, AL_REVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
            m_efx.effectf(m_effect, AL_REVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
            m_efx.effectf(m_effect, AL_REVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
            m_efx.effectf(m_effect, AL_REVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
            m_efx.effectf(m_effect, AL_REVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
            m_efx.effectf(m_effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
            m_efx.effecti(m_effect, AL_REVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
        }
        // An EFX slot takes the effect's parameters when the effect is attached, so the effect is
        // attached again after each change.
        m_efx.sloti(m_slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(m_effect));
        const AudioResult result = ResultOfAlError();
        if (result == AudioOk)
        {
            // Only a fully accepted load changes the number that GetCurrentEnvironment reports.
            m_environment = environment;
        }
        return result;
    }

    // Holds no ownership. Each AlBuffer adds itself once in its constructor and removes itself in
    // its destructor.
    void Add(AlBuffer* buffer) { m_buffers.push_back(buffer); }
    void Remove(AlBuffer* buffer)
    {
        m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
    }
    const std::vector<AlBuffer*>& Buffers() const { return m_buffers; }
    AlListener& Listener() { return m_listener; }

private:
    ALCdevice* m_alcDevice;
    ALCcontext* m_context;
    AlListener m_listener;
    AlPrimary m_primary;
    Efx m_efx;
    ALuint m_slot = 0;
    ALuint m_effect = 0;
    ALenum m_reverbType = 0;
    int m_environment = 0;
    void* m_window = nullptr;
    std::uint32_t m_level = 0;
    std::uint32_t m_speakers = AudioSpeakerCombined(AudioSpeakerStereo, AudioSpeakerGeometryWide);
    std::vector<AlBuffer*> m_buffers;
};

// ---- property sets ----

AudioResult AlPropertySet::QuerySupport(std::uint32_t property, std::uint32_t& support)
{
    support = 0;
    // Support is reported only after a reverb effect type was accepted; otherwise every property
    // reads 0.
    if (m_device.HasReverb() && (property == AudioReverbAllParameters || property == AudioReverbEnvironment))
    {
        support = AudioSupportGet | AudioSupportSet;
    }
    return AudioOk;
}

AudioResult AlPropertySet::Set(std::uint32_t property, std::int32_t value)
{
    // The value is the preset index, and LoadEnvironment checks its range.
    if (property != AudioReverbEnvironment)
    {
        return AudioErrInvalidParam;
    }
    return m_device.LoadEnvironment(value);
}

// ---- listener ----

void AlListener::Apply(const AudioListenerParameters& v)
{
    ALfloat position[3];
    ALfloat velocity[3];
    ALfloat orientation[6];
    ToAl(v.position, position);
    ToAl(v.velocity, velocity);
    // OpenAL takes orientation as six floats, the front ("at") vector followed by the top ("up")
    // vector.
    ToAl(v.front, orientation);
    ToAl(v.top, orientation + 3);
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_VELOCITY, velocity);
    alListenerfv(AL_ORIENTATION, orientation);
    // Speed of sound in units per second: 343.3 m/s divided by metres per unit. For example, 0.5 m
    // per unit gives 686.6 units/s. SetAllParameters does not check the factor, so this test keeps
    // a zero or negative one away from alSpeedOfSound.
    if (v.distanceFactor > 0.0f)
    {
        alSpeedOfSound(343.3f / v.distanceFactor);
    }
    alDopplerFactor(v.dopplerFactor);
    // OpenAL has rolloff only per source, so a changed listener rolloff is copied to every buffer,
    // and only when it differs from the value already in effect.
    if (v.rolloffFactor != m_applied.rolloffFactor)
    {
        for (AlBuffer* buffer : m_device.Buffers())
        {
            buffer->ApplyRolloff(v.rolloffFactor);
        }
    }
    // Records what is now in effect, so the next Apply can compare rolloff against it.
    m_applied = v;
}

AudioResult AlListener::Store(std::uint32_t apply)
{
    // Deferred: no AL call until CommitDeferredSettings. Immediate: every stored field is sent,
    // including ones set deferred earlier.
    if (apply == AudioApplyDeferred)
    {
        m_pending = true;
        return AudioOk;
    }
    alGetError();
    Apply(m_values);
    return ResultOfAlError();
}

void AlListener::ApplyPending()
{
    if (m_pending)
    {
        Apply(m_values);
        m_pending = false;
    }
}

AudioResult AlListener::SetAllParameters(const AudioListenerParameters& parameters, std::uint32_t apply)
{
    m_values = parameters;
    return Store(apply);
}

AudioResult AlListener::SetPosition(const AudioVector& position, std::uint32_t apply)
{
    m_values.position = position;
    return Store(apply);
}

AudioResult AlListener::SetOrientation(const AudioVector& front, const AudioVector& top, std::uint32_t apply)
{
    m_values.front = front;
    m_values.top = top;
    return Store(apply);
}

AudioResult AlListener::SetVelocity(const AudioVector& velocity, std::uint32_t apply)
{
    m_values.velocity = velocity;
    return Store(apply);
}

AudioResult AlListener::SetDistanceFactor(float metresPerUnit, std::uint32_t apply)
{
    // Written as a negated comparison so NaN is rejected as well as 0 and negative values.
    if (!(metresPerUnit > 0.0f))
    {
        return AudioErrInvalidParam;
    }
    m_values.distanceFactor = metresPerUnit;
    return Store(apply);
}

AudioResult AlListener::SetRolloffFactor(float factor, std::uint32_t apply)
{
    if (!(factor >= 0.0f))
    {
        return AudioErrInvalidParam;
    }
    m_values.rolloffFactor = factor;
    return Store(apply);
}

AudioResult AlListener::SetDopplerFactor(float factor, std::uint32_t apply)
{
    if (!(factor >= 0.0f))
    {
        return AudioErrInvalidParam;
    }
    m_values.dopplerFactor = factor;
    return Store(apply);
}

AudioResult AlListener::CommitDeferredSettings()
{
    alGetError();
    // Between alDeferUpdatesSOFT and alProcessUpdatesSOFT, AL holds back changes, so the listener
    // and all buffers change together. The result reports the first error of the whole batch.
    alDeferUpdatesSOFT();
    ApplyPending();
    for (AlBuffer* buffer : m_device.Buffers())
    {
        buffer->ApplyPending();
    }
    alProcessUpdatesSOFT();
    return ResultOfAlError();
}

// ---- buffers ----

AlBuffer::AlBuffer(AlDevice& device, const WaveFormat& format, std::uint32_t bytes, std::uint32_t flags)
    : m_device(device), m_format(format), m_size(bytes), m_is3D((flags & AudioBufferCtrl3D) != 0),
      m_bytes(bytes, 0)
{
    // Failures here are not returned; CreateBuffer reads the error flag after construction.
    alGenSources(1, &m_source);
    alGenBuffers(1, &m_staticName);
    if (m_is3D)
    {
        // 3D sources use world coordinates and take the listener's current rolloff, which Apply
        // keeps updated.
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(m_source, AL_REFERENCE_DISTANCE, m_minDistance);
        alSourcef(m_source, AL_MAX_DISTANCE, m_maxDistance);
        alSourcef(m_source, AL_ROLLOFF_FACTOR, device.Listener().Rolloff());
    }
    else
    {
        // 2D sources sit relative to the listener with rolloff 0, so distance never lowers their
        // gain and their position only carries the pan.
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        ApplyPan();
    }
    // Registers the buffer for commits and rolloff updates.
    m_device.Add(this);
}

AlBuffer::~AlBuffer()
{
    m_device.Remove(this);
    // The source is stopped and its buffers detached first, because OpenAL refuses to delete a
    // buffer still attached to a source. The queued chunk names and the static name then go out
    // with the free names in one delete.
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    alDeleteSources(1, &m_source);
    for (const Chunk& chunk : m_queue)
    {
        m_freeNames.push_back(chunk.name);
    }
    m_freeNames.push_back(m_staticName);
    alDeleteBuffers(static_cast<ALsizei>(m_freeNames.size()), m_freeNames.data());
    // Errors from teardown are cleared and not reported.
    alGetError();
}

ALenum AlBuffer::AlFormat() const
{
    if (m_format.channels == 1)
    {
        return m_format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    }
    return m_format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

AudioResult AlBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, AudioLockedRange& range)
{
    range = AudioLockedRange{};
    // Rejects an empty request, a length above the copy, or an offset at or past its end. A range
    // that runs over the end wraps to the start. Example: size 1000, offset 900, 300 bytes gives
    // part1 100 bytes at 900 and part2 200 bytes at 0.
    if (offset >= m_size || bytes > m_size || bytes == 0)
    {
        return AudioErrInvalidParam;
    }
    range.part1 = m_bytes.data() + offset;
    range.size1 = std::min(bytes, m_size - offset);
    if (range.size1 < bytes)
    {
        range.part2 = m_bytes.data();
        range.size2 = bytes - range.size1;
    }
    return AudioOk;
}

AudioResult AlBuffer::Unlock(const AudioLockedRange&)
{
    // The range is ignored and the whole copy is re-uploaded at the next static start. Chunks
    // already queued in a ring keep their old bytes; chunks queued later read the new ones.
    m_staticDirty = true;
    return AudioOk;
}

void AlBuffer::DetachAll()
{
    alSourceStop(m_source);
    // Setting AL_BUFFER to 0 on the stopped source empties its queue, so every chunk name can go
    // back to the free list.
    alSourcei(m_source, AL_BUFFER, 0);
    for (const Chunk& chunk : m_queue)
    {
        m_freeNames.push_back(chunk.name);
    }
    m_queue.clear();
}

void AlBuffer::StartStatic(std::uint32_t from)
{
    DetachAll();
    const std::uint32_t playable = PlayableSize();
    // Only whole frames are uploaded, so a trailing partial frame is never sent.
    if (m_staticDirty)
    {
        alBufferData(m_staticName, AlFormat(), m_bytes.data(), static_cast<ALsizei>(playable),
                     static_cast<ALsizei>(m_format.samplesPerSec));
        m_staticDirty = false;
    }
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    alSourcei(m_source, AL_BUFFER, static_cast<ALint>(m_staticName));
    // The start is aligned down to a frame, and an offset in the partial tail or beyond restarts
    // at 0. Example: blockAlign 4, playable 1000: from 7 gives 4, from 1002 gives 0.
    const std::uint32_t start = from < playable ? from - from % m_format.blockAlign : 0;
    alSourcei(m_source, AL_BYTE_OFFSET, static_cast<ALint>(start));
    alSourcePlay(m_source);
    m_mode = Mode::Static;
}

void AlBuffer::StartRing(std::uint32_t from)
{
    DetachAll();
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    const std::uint32_t playable = PlayableSize();
    // Same alignment as StartStatic. m_ringOrigin keeps this start so PlayCursor can add played
    // bytes to it.
    m_ringRead = from < playable ? from - from % m_format.blockAlign : 0;
    m_ringOrigin = m_ringRead;
    m_consumed = 0;
    m_lastReported = 0;
    m_ringEnding = false;
    m_mode = Mode::Ring;
    QueueChunks();
    alSourcePlay(m_source);
}

void AlBuffer::QueueChunks()
{
    const std::uint32_t playable = PlayableSize();
    const std::uint32_t frame = m_format.blockAlign;
    // About 100 ms per chunk, with three chunks kept ahead. Example: 44100 Hz with 4-byte frames
    // gives 4410 × 4 = 17640 bytes per chunk and 52920 ahead. Below 10 Hz the division gives 0,
    // and one frame is used instead.
    const std::uint32_t chunkBytes = std::max(frame, m_format.samplesPerSec / 10 * frame);
    const std::uint32_t aheadBytes = 3 * chunkBytes;
    std::uint32_t queued = 0;
    bool crossedRingEnd = false;
    // A chunk whose offset lies below the chunk before it means the queue has already wrapped past
    // the copy's end.
    for (std::size_t i = 0; i < m_queue.size(); ++i)
    {
        queued += m_queue[i].size;
        crossedRingEnd = crossedRingEnd || (i > 0 && m_queue[i].offset < m_queue[i - 1].offset);
    }
    // A last pass asked for after the queue already went past the ring's end can no longer stop exactly
    // there (queued chunks cannot be taken back from a playing source): it ends with what is queued
    // rather than playing a whole further lap.
    if (m_ringEnding && crossedRingEnd)
    {
        return;
    }
    while (queued < aheadBytes)
    {
        // At the copy's end, a last pass stops queueing and a looping ring wraps to 0.
        if (m_ringRead >= playable)
        {
            if (m_ringEnding)
            {
                return;
            }
            m_ringRead = 0;
        }
        // The last chunk of a lap can be short. Example: playable 20000, read 17640, chunk 17640
        // gives 2360 bytes.
        const std::uint32_t size = std::min(chunkBytes, playable - m_ringRead);
        ALuint name = 0;
        if (!m_freeNames.empty())
        {
            name = m_freeNames.back();
            m_freeNames.pop_back();
        }
        else
        {
            alGenBuffers(1, &name);
        }
        alBufferData(name, AlFormat(), m_bytes.data() + m_ringRead, static_cast<ALsizei>(size),
                     static_cast<ALsizei>(m_format.samplesPerSec));
        alSourceQueueBuffers(m_source, 1, &name);
        m_queue.push_back(Chunk{name, m_ringRead, size});
        m_ringRead += size;
        queued += size;
    }
}

void AlBuffer::Pump()
{
    // A static play needs only its end noticed, since nothing is queued.
    ALint state = AL_STOPPED;
    if (m_mode == Mode::Static)
    {
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED)
        {
            // Played to its end: the next Play starts from the beginning.
            m_mode = Mode::Stopped;
            m_position = 0;
        }
        return;
    }
    if (m_mode != Mode::Ring)
    {
        return;
    }
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    // Only front names are unqueued, because OpenAL retires queued buffers oldest first. Their
    // sizes accumulate in m_consumed for PlayCursor.
    for (ALint i = 0; i < processed && !m_queue.empty(); ++i)
    {
        ALuint name = m_queue.front().name;
        alSourceUnqueueBuffers(m_source, 1, &name);
        m_freeNames.push_back(name);
        m_consumed += m_queue.front().size;
        m_queue.pop_front();
    }
    QueueChunks();
    // An empty queue after refilling means QueueChunks had nothing left to add on a last pass.
    if (m_queue.empty())
    {
        // The last pass has played out.
        DetachAll();
        m_mode = Mode::Stopped;
        m_position = 0;
        return;
    }
    // Read after queueing: a source that ran dry before the new chunks came stopped, and every buffer of
    // a stopped source counts as processed, so it must play again now or the new chunks would be dropped
    // unheard at the next pump.
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
    {
        alSourcePlay(m_source);
    }
}

std::uint32_t AlBuffer::PlayCursor()
{
    ALint offset = 0;
    alGetSourcei(m_source, AL_BYTE_OFFSET, &offset);
    // With one static AL buffer, the byte offset is already the offset into the copy.
    if (m_mode == Mode::Static)
    {
        return static_cast<std::uint32_t>(std::max(offset, 0));
    }
    if (m_mode == Mode::Ring && !m_queue.empty())
    {
        // Played bytes equal retired chunk bytes plus the offset within the current chunk.
        // Example: origin 8000, consumed 17640, offset 1000, playable 20000 gives (8000 + 18640) %
        // 20000 = 6640.
        const std::uint64_t played =
            std::max(m_consumed + static_cast<std::uint64_t>(std::max(offset, 0)), m_lastReported);
        m_lastReported = played;
        return static_cast<std::uint32_t>((m_ringOrigin + played) % PlayableSize());
    }
    // Stopped, or a ring with nothing queued: the saved position.
    return m_position;
}

AudioResult AlBuffer::Play(std::uint32_t flags)
{
    const bool looping = (flags & AudioPlayLooping) != 0;
    alGetError();
    Pump();
    // A Play while streaming only sets the ring's mode. A looping Play keeps wrapping. A
    // non-looping Play turns the ring into its last pass, so the sound ends at the copy's end, not
    // at once.
    if (m_mode == Mode::Ring)
    {
        m_ringEnding = !looping;
        return AudioOk;
    }
    if (m_mode == Mode::Static)
    {
        // A looping Play switches a playing static buffer to the ring from its current cursor. A
        // non-looping Play leaves it playing as it was, without a restart.
        if (looping)
        {
            StartRing(PlayCursor());
        }
        return ResultOfAlError();
    }
    // From stopped, play resumes at m_position, which is 0 after a natural end or the cursor saved
    // by Stop.
    if (looping)
    {
        StartRing(m_position);
    }
    else
    {
        StartStatic(m_position);
    }
    return ResultOfAlError();
}

AudioResult AlBuffer::Stop()
{
    Pump();
    // Pump runs first, so a static play that already ended reads as Stopped and keeps position 0
    // instead of its end offset.
    if (m_mode != Mode::Stopped)
    {
        m_position = PlayCursor();
        DetachAll();
        m_mode = Mode::Stopped;
    }
    // Errors from stopping are cleared and Stop always reports success.
    alGetError();
    return AudioOk;
}

AudioResult AlBuffer::GetStatus(std::uint32_t& status)
{
    Pump();
    status = 0;
    if (m_mode != Mode::Stopped)
    {
        status |= AudioStatusPlaying;
        // Reported as looping only while the ring wraps; a ring on its last pass counts as playing
        // but not looping.
        if (m_mode == Mode::Ring && !m_ringEnding)
        {
            status |= AudioStatusLooping;
        }
    }
    return AudioOk;
}

AudioResult AlBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write)
{
    Pump();
    const std::uint32_t cursor = PlayCursor();
    if (play != nullptr)
    {
        *play = cursor;
    }
    // In a ring, the write cursor is the next byte to be queued, taken modulo m_size so a read
    // offset of m_size reads as 0. In static mode or stopped, the play and write cursors are the
    // same.
    if (write != nullptr)
    {
        *write = m_mode == Mode::Ring ? m_ringRead % m_size : cursor;
    }
    return AudioOk;
}

AudioResult AlBuffer::SetCurrentPosition(std::uint32_t offset)
{
    if (offset >= m_size)
    {
        return AudioErrInvalidParam;
    }
    Pump();
    // Restarting the ring discards queued chunks but keeps the last-pass flag, so a sound that was
    // finishing still finishes.
    if (m_mode == Mode::Ring)
    {
        const bool ending = m_ringEnding;
        StartRing(offset);
        m_ringEnding = ending;
    }
    else if (m_mode == Mode::Static)
    {
        StartStatic(offset);
    }
    else
    {
        // While stopped, the offset is only stored; the next Play aligns it to a frame.
        m_position = offset;
    }
    return ResultOfAlError();
}

AudioResult AlBuffer::SetVolume(std::int32_t millibels)
{
    if (millibels < -10000 || millibels > 0)
    {
        return AudioErrInvalidParam;
    }
    m_volume = millibels;
    alSourcef(m_source, AL_GAIN, GainOfMillibels(millibels));
    return ResultOfAlError();
}

void AlBuffer::ApplyPan()
{
    // Example: pan 5000 gives t = 0.5 and pan -10000 gives t = -1.
    const float t = static_cast<float>(m_pan) / 10000.0f; // -1 left .. +1 right
    if (m_format.channels == 1)
    {
        // On the listener's horizontal circle: straight ahead at 0, fully at one side at the ends.
        const float angle = t * Pi / 2.0f;
        // OpenAL faces -z, so this places the source on a unit circle around the listener.
        // Example: t = 0.5 gives angle π/4 and position (0.707, 0, -0.707), ahead and to the
        // right; t = -1 gives (-1, 0, 0), fully left.
        alSource3f(m_source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
        return;
    }
    // A centred stereo buffer reaches the output channels unchanged; a panned one turns both channel
    // angles (counter-clockwise positive) toward the side.
    alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, m_pan == 0 ? AL_TRUE : AL_FALSE);
    const float side = t > 0.0f ? -Pi / 2.0f : Pi / 2.0f;
    const float amount = std::fabs(t);
    // Each channel moves linearly from ±π/6 toward `side`. Examples: t = 0 gives ±30°; t = 0.5
    // gives {-30°, -60°}; t = 1 gives both -90° (right); t = -1 gives both +90° (left).
    const ALfloat angles[2] = {Pi / 6.0f + (side - Pi / 6.0f) * amount,
                               -Pi / 6.0f + (side + Pi / 6.0f) * amount};
    alSourcefv(m_source, AL_STEREO_ANGLES, angles);
}

AudioResult AlBuffer::SetPan(std::int32_t millibels)
{
    if (millibels < -10000 || millibels > 10000)
    {
        return AudioErrInvalidParam;
    }
    m_pan = millibels;
    alGetError();
    // A 3D buffer keeps the value for GetPan, but its position comes from SetPosition, so the pan
    // is not sent.
    if (!m_is3D)
    {
        ApplyPan();
    }
    return ResultOfAlError();
}

AudioResult AlBuffer::SetFrequency(std::uint32_t hertz)
{
    if (!FrequencyInRange(hertz))
    {
        return AudioErrInvalidParam;
    }
    m_frequency = hertz;
    // The pitch is the ratio to the buffer's own rate. Example: 22050 Hz on a 44100 Hz buffer
    // gives 0.5. A value of 0 restores 1.0.
    const float pitch =
        hertz == 0 ? 1.0f : static_cast<float>(hertz) / static_cast<float>(m_format.samplesPerSec);
    alSourcef(m_source, AL_PITCH, pitch);
    return ResultOfAlError();
}

// Sends only the engaged fields, so one setter never re-sends the others. Vectors get z flipped,
// and cone angles go to AL as degrees.
void AlBuffer::Apply3D(const Pending3D& v)
{
    ALfloat value[3];
    if (v.position)
    {
        ToAl(*v.position, value);
        alSourcefv(m_source, AL_POSITION, value);
    }
    if (v.velocity)
    {
        ToAl(*v.velocity, value);
        alSourcefv(m_source, AL_VELOCITY, value);
    }
    if (v.coneOrientation)
    {
        ToAl(*v.coneOrientation, value);
        alSourcefv(m_source, AL_DIRECTION, value);
    }
    if (v.minDistance)
    {
        alSourcef(m_source, AL_REFERENCE_DISTANCE, *v.minDistance);
    }
    if (v.maxDistance)
    {
        alSourcef(m_source, AL_MAX_DISTANCE, *v.maxDistance);
    }
    if (v.coneInside)
    {
        alSourcef(m_source, AL_CONE_INNER_ANGLE, static_cast<float>(*v.coneInside));
    }
    if (v.coneOutside)
    {
        alSourcef(m_source, AL_CONE_OUTER_ANGLE, static_cast<float>(*v.coneOutside));
    }
    if (v.coneOutsideVolume)
    {
        alSourcef(m_source, AL_CONE_OUTER_GAIN, GainOfMillibels(*v.coneOutsideVolume));
    }
}

void AlBuffer::ApplyPending()
{
    // Runs inside CommitDeferredSettings' deferred block, so its changes apply together with the
    // listener's.
    Apply3D(m_pending);
    m_pending = Pending3D{};
}

// 2D sources keep rolloff 0, so listener rolloff never attenuates them.
void AlBuffer::ApplyRolloff(float rolloff)
{
    if (m_is3D)
    {
        alSourcef(m_source, AL_ROLLOFF_FACTOR, rolloff);
    }
}

// Defines one 3D setter per field. The getter's member takes the value at once, even when
// deferred, so Get returns what was last set, not what is audible. An immediate apply also drops
// any value of the same field still waiting, so a later commit cannot bring an older value back.
#define QUARROW_AUDIO_3D_SETTER(Name, Field, Member, Type)                                                   \
    AudioResult AlBuffer::Set##Name(Type value, std::uint32_t apply)                                         \
    {                                                                                                        \
        if (!m_is3D)                                                                                         \
        {                                                                                                    \
            return AudioErrControlUnavail;                                                                   \
        }                                                                                                    \
        Member = value;                                                                                      \
        Pending3D change;                                                                                    \
        change.Field = value;                                                                                \
        if (apply == AudioApplyDeferred)                                                                     \
        {                                                                                                    \
            m_pending.Field = value;                                                                         \
            return AudioOk;                                                                                  \
        }                                                                                                    \
        m_pending.Field.reset();                                                                             \
        alGetError();                                                                                        \
        Apply3D(change);                                                                                     \
        return ResultOfAlError();                                                                            \
    }

QUARROW_AUDIO_3D_SETTER(Position, position, m_position3D, const AudioVector&)
QUARROW_AUDIO_3D_SETTER(Velocity, velocity, m_velocity3D, const AudioVector&)
QUARROW_AUDIO_3D_SETTER(ConeOrientation, coneOrientation, m_coneOrientation, const AudioVector&)
QUARROW_AUDIO_3D_SETTER(MinDistance, minDistance, m_minDistance, float)
QUARROW_AUDIO_3D_SETTER(MaxDistance, maxDistance, m_maxDistance, float)
#undef QUARROW_AUDIO_3D_SETTER

AudioResult AlBuffer::SetConeAngles(std::uint32_t inside, std::uint32_t outside, std::uint32_t apply)
{
    if (!m_is3D)
    {
        return AudioErrControlUnavail;
    }
    // Degrees from 0 to 360, with the inner cone no wider than the outer one. Example: inside 90,
    // outside 60 is rejected.
    if (inside > 360 || outside > 360 || inside > outside)
    {
        return AudioErrInvalidParam;
    }
    Pending3D change;
    change.coneInside = inside;
    change.coneOutside = outside;
    if (apply == AudioApplyDeferred)
    {
        m_pending.coneInside = inside;
        m_pending.coneOutside = outside;
        return AudioOk;
    }
    alGetError();
    Apply3D(change);
    return ResultOfAlError();
}

AudioResult AlBuffer::SetConeOutsideVolume(std::int32_t millibels, std::uint32_t apply)
{
    if (!m_is3D)
    {
        return AudioErrControlUnavail;
    }
    if (millibels < -10000 || millibels > 0)
    {
        return AudioErrInvalidParam;
    }
    Pending3D change;
    change.coneOutsideVolume = millibels;
    if (apply == AudioApplyDeferred)
    {
        m_pending.coneOutsideVolume = millibels;
        return AudioOk;
    }
    alGetError();
    Apply3D(change);
    return ResultOfAlError();
}

AudioResult AlBuffer::GetPosition(AudioVector& position)
{
    // The output is written even for a 2D buffer, which still gets ControlUnavail.
    position = m_position3D;
    return m_is3D ? AudioOk : AudioErrControlUnavail;
}

AudioResult AlBuffer::GetPositionInEffect(AudioVector& position)
{
    if (!m_is3D)
    {
        return AudioErrControlUnavail;
    }
    // Reads AL instead of m_position3D, so a deferred position not yet committed is not included.
    // z is negated back to the layer's handedness.
    ALfloat value[3] = {0.0f, 0.0f, 0.0f};
    alGetSourcefv(m_source, AL_POSITION, value);
    position = AudioVector{value[0], value[1], -value[2]};
    return ResultOfAlError();
}

AudioResult AlBuffer::GetVelocity(AudioVector& velocity)
{
    velocity = m_velocity3D;
    return m_is3D ? AudioOk : AudioErrControlUnavail;
}

AudioResult AlBuffer::GetMinDistance(float& distance)
{
    distance = m_minDistance;
    return m_is3D ? AudioOk : AudioErrControlUnavail;
}

AudioResult AlBuffer::GetMaxDistance(float& distance)
{
    distance = m_maxDistance;
    return m_is3D ? AudioOk : AudioErrControlUnavail;
}

AudioResult AlBuffer::GetConeOrientation(AudioVector& direction)
{
    direction = m_coneOrientation;
    return m_is3D ? AudioOk : AudioErrControlUnavail;
}

AudioResult AlBuffer::QueryPropertySet(std::unique_ptr<IAudioPropertySet>& set)
{
    if (!m_is3D)
    {
        return AudioErrNoInterface;
    }
    // Connects send 0 to the device's reverb slot only if QueryListenerPropertySet already created
    // it; otherwise the set is still returned with no send. Errors from the connection are cleared
    // and not reported.
    if (m_device.Slot() != 0)
    {
        alSource3i(m_source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_device.Slot()), 0,
                   AL_FILTER_NULL);
        alGetError();
    }
    set = std::make_unique<AlBufferPropertySet>();
    return AudioOk;
}

// ---- opening ----

struct OpenRequest
{
    // Filled by OpenOutput on whichever thread runs it. Both fields are null after a failure.
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

// Runs on a thread that may use every processor the process started with, so that the mixer threads
// OpenAL starts inside alcCreateContext inherit all of them, not the caller's binding.
std::uint32_t OpenOutput(void* argument)
{
    auto& request = *static_cast<OpenRequest*>(argument);
    // nullptr asks OpenAL for its default output device.
    request.device = alcOpenDevice(nullptr);
    if (request.device == nullptr)
    {
        return 1;
    }
    // Asks for a 44100 Hz mix; the attribute list ends with 0.
    const ALCint attributes[] = {ALC_FREQUENCY, 44100, 0};
    request.context = alcCreateContext(request.device, attributes);
    // The context is made current for the whole process, so it stays usable on the caller's thread
    // after the helper thread ends.
    if (request.context == nullptr || alcMakeContextCurrent(request.context) == ALC_FALSE)
    {
        if (request.context != nullptr)
        {
            alcDestroyContext(request.context);
        }
        alcCloseDevice(request.device);
        // Both fields are reset, so OpenAlDevice only needs to test the context.
        request = OpenRequest{};
        return 1;
    }
    return 0;
}

AudioResult OpenAlDevice(std::unique_ptr<IAudioDevice>& device)
{
    OpenRequest request;
    // Waits for the thread to end before reading `request`, which lives on this stack.
    Handle thread = StartThread(OpenOutput, &request, 0, nullptr);
    if (thread != nullptr)
    {
        WaitFor(thread);
        CloseHandle(thread);
    }
    else
    {
        // If no thread could start, the output is opened on the caller's own thread, with its
        // processor binding.
        OpenOutput(&request);
    }
    if (request.context == nullptr)
    {
        return AudioErrNoDriver;
    }
    // AlDevice takes over the ALC device and context and releases both in its destructor.
    device = std::make_unique<AlDevice>(request.device, request.context);
    return AudioOk;
}

// Guards the replaceable factory; an empty factory means the OpenAL device is opened.
std::mutex g_factoryMutex;
AudioDeviceFactory g_factory;

} // namespace

AudioResult CreateAudioDevice(std::unique_ptr<IAudioDevice>& device)
{
    // The factory is copied under the lock and called outside it, so a factory may itself call
    // SetAudioDeviceFactory or CreateAudioDevice without deadlocking.
    AudioDeviceFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    // The caller's pointer is emptied before any open, so it starts from nothing whichever path
    // runs.
    device.reset();
    return factory ? factory(device) : OpenAlDevice(device);
}

AudioDeviceFactory SetAudioDeviceFactory(AudioDeviceFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    // Returns the previous factory so the caller can put it back later.
    return std::exchange(g_factory, std::move(factory));
}

} // namespace Platform
