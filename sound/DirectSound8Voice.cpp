/*
 * Plays one sound file through one layer buffer: Load picks a sample source by extension, and
 * CreateBuffer sizes the buffer either for the whole sample or, for long Ogg files, as a
 * one-second ring that RefillStream tops up. Public methods take the owning device's lock, which
 * device Update also holds while calling UpdateFade and RefillStream. Volumes in percent and pans
 * in [-1, 1] are converted to and from the layer's millibel scale. m_streamState tracks a stream:
 * 1 while the source still supplies data, 2 once a short read marks m_endOffset, 3 once playback
 * is switched to non-looping to finish.
 */
#include "sound/DirectSound8Voice.h"

#include "foundation/Debug.h"
#include "sound/CachedWaveSampleSource.h"
#include "sound/DirectSound8Device.h"
#include "sound/OggFileSampleSource.h"
#include "sound/Sound.h"
#include "sound/SoundDeviceRegistry.h"
#include "sound/WaveResource.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace SoundLib
{

namespace
{

using Platform::AudioOk;
using Platform::AudioVector;

AudioVector ToAudio(const BaseLib::CVector3& v)
{
    return AudioVector{v.x, v.y, v.z};
}

BaseLib::CVector3 FromAudio(const AudioVector& v)
{
    return BaseLib::CVector3(v.x, v.y, v.z);
}

// The size check comes first, because compare with a start position past the text would throw.
bool EndsWith(const std::string& text, const char* ending)
{
    const std::string end(ending);
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Volumes are kept in [0, 100]; not-a-number counts as 0.
float ClampVolume(float percent)
{
    if (!(percent > 0.0f))
    {
        return 0.0f;
    }
    // Example: 150 gives 100 and -5 gives 0.
    return std::min(percent, 100.0f);
}

// Cursors preset the way the refill expects when the layer answers nothing.
constexpr std::uint32_t UnreadCursor = 666;

} // namespace

// Percent to millibels as 1000·ln(percent/100), clamped to ±10000 and truncated: 100 gives 0, 50
// gives -693, and 0, negatives or NaN give the floor -10000.
std::int32_t CDirectSound8Voice::VolumeToMillibels(float percent)
{
    if (!(percent > 0.0f))
    {
        return -10000;
    }
    const float factor = percent * 0.01f;
    const float millibels = 1000.0f * std::log(factor);
    return static_cast<std::int32_t>(std::clamp(millibels, -10000.0f, 10000.0f));
}

// Inverse of VolumeToMillibels: -693 gives about 50.007 and -10000 about 0.0045, so a silenced
// voice reads back slightly above 0.
float CDirectSound8Voice::MillibelsToVolume(std::int32_t millibels)
{
    return static_cast<float>(100.0 * std::exp(millibels / 1000.0));
}

// Magnitude is -1000·ln(1-|p|), so 0.5 gives 693 and -0.5 gives -693; a full pan, where the log
// would be infinite, gives ±10000, and NaN gives centre.
std::int32_t CDirectSound8Voice::PanToMillibels(float pan)
{
    if (std::isnan(pan))
    {
        return 0;
    }
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const float a = 1.0f - std::fabs(p);
    const std::int32_t magnitude =
        a == 0.0f ? 10000 : static_cast<std::int32_t>(std::min(10000.0f, -1000.0f * std::log(a)));
    return p > 0.0f ? magnitude : -magnitude;
}

// Inverse of PanToMillibels: ±693 gives about ±0.5, and the ±10000 ends map to exactly ±1.
float CDirectSound8Voice::MillibelsToPan(std::int32_t millibels)
{
    if (millibels <= -10000)
    {
        return -1.0f;
    }
    if (millibels >= 10000)
    {
        return 1.0f;
    }
    const float magnitude = static_cast<float>(1.0 - std::exp(-std::abs(millibels) / 1000.0));
    return millibels < 0 ? -magnitude : magnitude;
}

// Starts from Reset's defaults; every method locks through m_device, so the device must outlive
// the voice.
CDirectSound8Voice::CDirectSound8Voice(int index, CDirectSound8Device* device)
    : m_index(index), m_device(device)
{
    Reset();
}

// Releases layer objects under the device lock; the device destroys its voices before its layer.
CDirectSound8Voice::~CDirectSound8Voice()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    ReleaseBuffers();
    m_source.reset();
}

// The property set is dropped before the buffer it came from, and the voice stops counting as 3D.
void CDirectSound8Voice::ReleaseBuffers()
{
    m_propertySet.reset();
    m_buffer.reset();
    m_is3D = false;
}

// Restores playback defaults and drops the source but not the buffer; Load calls ReleaseBuffers
// first.
void CDirectSound8Voice::Reset()
{
    m_volume = 100.0f;
    m_pan = 0.0f;
    m_pitch = 1.0f;
    m_looping = m_filled = m_paused = m_pausedWhilePlaying = m_fading = m_streaming = false;
    m_streamState = 0;
    m_3DMode = 0;
    SetPriority(0.0f);
    m_position = BaseLib::CVector3(0.0f, 0.0f, 0.0f);
    m_source.reset();
    ReleaseOwner();
}

// The name is lowercased only for the extension test; the original goes to the source. .wav and
// .wave use cached wave data, .ogg reads from the file and may stream, and anything else returns
// false with the voice already cleared.
bool CDirectSound8Voice::Load(const std::string& fileName, bool is3D)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    ReleaseBuffers();
    Reset();
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    bool streamingAllowed = false;
    if (EndsWith(lower, ".wav") || EndsWith(lower, ".wave"))
    {
        m_source = std::make_unique<CCachedWaveSampleSource>(GetWaveResource(fileName));
    }
    else if (EndsWith(lower, ".ogg"))
    {
        m_source = std::make_unique<COggFileSampleSource>(fileName);
        streamingAllowed = true;
    }
    else
    {
        return false;
    }
    // On failure the source and stream state are cleared, so the voice reports no file and no
    // stream.
    if (!m_source->IsValid() ||
        !CreateBuffer(*m_source->GetFormat(), m_source->GetLengthBytes(), is3D, streamingAllowed))
    {
        m_source.reset();
        m_streaming = false;
        m_streamState = 0;
        return false;
    }
    return true;
}

// 3D buffers must be mono and trade pan control for 3D control, which is why SetPan ignores 3D
// voices.
bool CDirectSound8Voice::CreateBuffer(const Platform::WaveFormat& format, std::uint32_t dataBytes, bool is3D,
                                      bool streamingAllowed)
{
    std::uint32_t flags = Platform::AudioBufferGetCurrentPosition2 | Platform::AudioBufferCtrlVolume |
                          Platform::AudioBufferCtrlPan | Platform::AudioBufferCtrlFrequency;
    if (is3D)
    {
        if (format.channels != 1)
        {
            BaseLib::DebugOutput("Error: sample cannot be a 3D-Sound; it has more than one cannel!\n");
            return false;
        }
        flags = Platform::AudioBufferGetCurrentPosition2 | Platform::AudioBufferCtrlVolume |
                Platform::AudioBufferCtrl3D | Platform::AudioBufferCtrlFrequency;
    }
    // Streams only when the data exceeds two seconds, then uses a one-second ring. At 176400 bytes
    // per second a 1,000,000-byte file exceeds 352800 and gets a 176400-byte ring, while a
    // 300,000-byte file is loaded whole. The 64-bit product keeps twice the rate from overflowing.
    if (streamingAllowed && static_cast<std::uint64_t>(dataBytes) > 2ull * format.avgBytesPerSec)
    {
        m_bufferSize = format.avgBytesPerSec;
        m_streaming = true;
        m_streamState = 1;
        m_nextWriteOffset = 0;
    }
    else
    {
        m_bufferSize = dataBytes;
        m_streaming = false;
        m_streamState = 0;
    }
    const Platform::AudioResult result =
        m_device->GetLayer()->CreateBuffer(format, m_bufferSize, flags, m_buffer);
    if (result != AudioOk || !m_buffer)
    {
        BaseLib::DebugOutput("Error: CreateSoundBuffer failed!, Reason: %s\n",
                             CDirectSound8Device::DescribeResult(result));
        m_buffer.reset();
        return false;
    }
    // m_is3D is set only once the buffer exists; a property-set failure then releases the buffer
    // and clears it again.
    m_is3D = is3D;
    if (is3D && m_device->IsEaxRequested())
    {
        const Platform::AudioResult query = m_buffer->QueryPropertySet(m_propertySet);
        if (query != AudioOk)
        {
            BaseLib::DebugOutput("Error: QueryInterface for IID_IKsPropertySet failed!, Reason: %s\n",
                                 CDirectSound8Device::DescribeResult(query));
            ReleaseBuffers();
            return false;
        }
    }
    return true;
}

std::string CDirectSound8Voice::GetFileName() const
{
    return m_source ? m_source->GetName() : std::string();
}

// Locks the whole buffer from offset 0 and has the source fill both parts of the locked range,
// with m_looping letting it wrap at its end. A failed lock releases the buffer, so the voice must
// be loaded again.
bool CDirectSound8Voice::FillWholeBuffer()
{
    Platform::AudioLockedRange range;
    if (m_buffer->Lock(0, m_bufferSize, range) != AudioOk)
    {
        ReleaseBuffers();
        return false;
    }
    m_source->Read(range.part1, range.size1, m_looping);
    if (range.part2 != nullptr)
    {
        m_source->Read(range.part2, range.size2, m_looping);
    }
    m_buffer->Unlock(range);
    m_nextWriteOffset = 0;
    return true;
}

// A disabled device reports success without playing, and an already-playing voice is left as it
// is.
bool CDirectSound8Voice::Play()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_device->IsEnabled())
    {
        return true;
    }
    if (!m_buffer)
    {
        return false;
    }
    if (IsPlaying())
    {
        return true;
    }
    // A stream paused while it played resumes where it was: its ring, next write offset and state are
    // kept (a refill here would jump up to a second ahead).
    if (m_streaming && m_paused && m_pausedWhilePlaying && m_filled)
    {
        m_paused = false;
        m_pausedWhilePlaying = false;
        return m_buffer->Play(m_streamState == 3 ? 0 : Platform::AudioPlayLooping) == AudioOk;
    }
    m_paused = false;
    m_pausedWhilePlaying = false;
    // A static buffer filled once is replayed as it stands; a stream is always refilled from
    // wherever its source stands, which is 0 after Stop seeks it.
    if (!m_filled || m_streaming)
    {
        if (!m_source || !FillWholeBuffer())
        {
            return false;
        }
    }
    m_filled = true;
    m_streamState = m_streaming ? 1 : 0;
    // Streams play the ring looping regardless of m_looping; RefillStream switches to non-looping
    // at the end.
    return m_buffer->Play(m_looping || m_streaming ? Platform::AudioPlayLooping : 0) == AudioOk;
}

// Loads afresh, so any previous file and settings on this voice are replaced.
bool CDirectSound8Voice::Play2D(CMultiChannelSound& sound, bool looping)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_device->IsEnabled())
    {
        return true;
    }
    if (!Load(sound.GetFile(), false))
    {
        return false;
    }
    SetVolume(sound.GetVolume());
    SetPitch(sound.GetPitch());
    SetPriority(sound.GetPriority());
    SetLooping(looping);
    Play();
    return true;
}

bool CDirectSound8Voice::Play3D(C3DSound& sound, const BaseLib::CVector3& position, bool looping)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_device->IsEnabled())
    {
        return true;
    }
    if (!Load(sound.GetFile(), true))
    {
        return false;
    }
    SetVolume(sound.GetVolume());
    SetPitch(sound.GetPitch());
    SetPosition(position);
    SetMinDistance(sound.GetMinFadeDistance());
    SetMaxDistance(sound.GetMaxFadeDistance());
    SetPriority(sound.GetPriority());
    // Commits deferred 3D settings such as position and distances before playback starts, instead
    // of waiting for Update.
    if (Platform::IAudioListener* listener = m_device->GetLayerListener())
    {
        listener->CommitDeferredSettings();
    }
    SetLooping(looping);
    Play();
    return true;
}

// m_pausedWhilePlaying tells Play whether a stream may resume in place; pausing a stopped voice
// records false.
void CDirectSound8Voice::Pause()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer)
    {
        return;
    }
    m_pausedWhilePlaying = IsPlaying();
    m_buffer->Stop();
    m_paused = true;
}

// SetPlayPosition(0) rewinds a static buffer. For a stream it seeks the source to 0 and, since the
// buffer was just stopped, marks it unfilled so Play refills from the start.
void CDirectSound8Voice::Stop()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer)
    {
        return;
    }
    m_buffer->Stop();
    SetPlayPosition(0.0);
    m_fading = false;
    m_paused = false;
    m_pausedWhilePlaying = false;
}

// A failed status query counts as not playing.
bool CDirectSound8Voice::IsPlaying()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    std::uint32_t status = 0;
    return m_buffer && m_buffer->GetStatus(status) == AudioOk && (status & Platform::AudioStatusPlaying) != 0;
}

// Play is reissued on a playing buffer to change its looping flag; streams stay looping.
void CDirectSound8Voice::SetLooping(bool looping)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    m_looping = looping;
    if (m_buffer && IsPlaying())
    {
        m_buffer->Play(m_looping || m_streaming ? Platform::AudioPlayLooping : 0);
    }
}

void CDirectSound8Voice::SetPlayPosition(double seconds)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer || !m_source)
    {
        return;
    }
    // A playing stream only seeks its source, so already-buffered audio plays before RefillStream
    // writes data from the new place; a stopped one is marked unfilled for Play.
    if (m_streaming)
    {
        m_source->Seek(seconds);
        if (!IsPlaying())
        {
            m_filled = false;
            m_buffer->SetCurrentPosition(0);
        }
        return;
    }
    // Clamped while floating point; a position beyond the buffer is refused by the layer.
    const double position = static_cast<double>(m_source->GetBytesPerSecond()) * seconds;
    // Example: 0.5 s at 176400 bytes per second is byte 88200. Zero, negative or NaN seconds
    // rewind to 0, and positions at or past m_bufferSize are ignored here.
    if (!(position > 0.0))
    {
        m_buffer->SetCurrentPosition(0);
    }
    else if (position < static_cast<double>(m_bufferSize))
    {
        m_buffer->SetCurrentPosition(static_cast<std::uint32_t>(position));
    }
}

// Returns seconds, and 0 when the voice is stopped or paused.
double CDirectSound8Voice::GetPlayPosition()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer || !m_source || !IsPlaying())
    {
        return 0.0;
    }
    std::uint32_t play = UnreadCursor;
    std::uint32_t write = UnreadCursor;
    m_buffer->GetCurrentPosition(&play, &write);
    const double bytesPerSecond = m_source->GetBytesPerSecond();
    if (!(bytesPerSecond > 0.0))
    {
        return 0.0;
    }
    // Static buffer: play cursor bytes over the rate, e.g. 88200 / 176400 = 0.5 s.
    if (!m_streaming)
    {
        return play / bytesPerSecond;
    }
    // The source has read up to Tell(), and the bytes from the play cursor to the next write
    // offset are still queued. Example: ring 1000, next write 800, play 300 gives ahead 500, so at
    // 1000 bytes per second the result is Tell() minus 0.5.
    if (m_streamState == 1)
    {
        const std::uint32_t ahead = (m_nextWriteOffset + m_bufferSize - play) % m_bufferSize;
        return m_source->Tell() - ahead / bytesPerSecond;
    }
    // Once the cursor passes m_endOffset in state 3 the whole length has played; otherwise the
    // result is the length minus the bytes left before m_endOffset.
    if (m_streamState == 3 && play >= m_endOffset)
    {
        return m_source->GetLength();
    }
    const std::uint32_t ahead = (m_endOffset + m_bufferSize - play) % m_bufferSize;
    return m_source->GetLength() - ahead / bytesPerSecond;
}

double CDirectSound8Voice::GetLength()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    return m_source ? m_source->GetLength() : 0.0;
}

// Sets volume without cancelling a fade, for UpdateFade; SetVolume is the public path that does
// cancel it.
void CDirectSound8Voice::ApplyVolume(float percent)
{
    m_volume = ClampVolume(percent);
    if (m_buffer)
    {
        m_buffer->SetVolume(VolumeToMillibels(m_volume));
    }
}

void CDirectSound8Voice::SetVolume(float percent)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer)
    {
        return;
    }
    // Only a changed clamped volume cancels a running fade; repeating the current volume leaves it
    // going.
    const float volume = ClampVolume(percent);
    if (volume != m_volume)
    {
        if (m_fading)
        {
            BaseLib::DebugOutput("Warning: voice %d was fading, fade stopped because SetVolume was called!\n",
                                 m_index);
            m_fading = false;
        }
        ApplyVolume(volume);
    }
}

// Reads the layer's millibels back, so the value can differ slightly from the one set, e.g. 50
// reads as about 50.007; without a buffer the stored percent is returned.
float CDirectSound8Voice::GetVolume()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    std::int32_t millibels = 0;
    if (!m_buffer || m_buffer->GetVolume(millibels) != AudioOk)
    {
        return m_volume;
    }
    return MillibelsToVolume(millibels);
}

// 3D buffers have no pan control, so pan is ignored for them and m_pan is kept.
void CDirectSound8Voice::SetPan(float pan)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer || m_is3D)
    {
        return;
    }
    m_pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    m_buffer->SetPan(PanToMillibels(m_pan));
}

float CDirectSound8Voice::GetPan()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer)
    {
        return m_pan;
    }
    if (m_is3D)
    {
        return 0.0f;
    }
    std::int32_t millibels = 0;
    return m_buffer->GetPan(millibels) == AudioOk ? MillibelsToPan(millibels) : m_pan;
}

// The frequency is the source's sample rate times the factor, truncated: 44100 × 1.5 gives 66150.
void CDirectSound8Voice::SetPitch(float factor)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer || !m_source || factor == m_pitch)
    {
        return;
    }
    m_pitch = factor;
    // A product that is not a number or beyond any rate is refused here, as the layer refuses a rate
    // outside its range: the previous frequency stays.
    const double frequency = std::trunc(static_cast<double>(m_source->GetFormat()->samplesPerSec) * factor);
    if (frequency >= 0.0 && frequency <= 4.0e9)
    {
        m_buffer->SetFrequency(static_cast<std::uint32_t>(frequency));
    }
}

// Deferred until the next commit in Update or Play3D; non-3D voices ignore it.
void CDirectSound8Voice::SetMinDistance(float distance)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (m_buffer && m_is3D)
    {
        m_buffer->SetMinDistance(distance, Platform::AudioApplyDeferred);
    }
}

// -1 signals no buffer, a voice that is not 3D, or a failed query.
float CDirectSound8Voice::GetMinDistance()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    float distance = -1.0f;
    if (!m_buffer || !m_is3D || m_buffer->GetMinDistance(distance) != AudioOk)
    {
        return -1.0f;
    }
    return distance;
}

void CDirectSound8Voice::SetMaxDistance(float distance)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (m_buffer && m_is3D)
    {
        m_buffer->SetMaxDistance(distance, Platform::AudioApplyDeferred);
    }
}

float CDirectSound8Voice::GetMaxDistance()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    float distance = -1.0f;
    if (!m_buffer || !m_is3D || m_buffer->GetMaxDistance(distance) != AudioOk)
    {
        return -1.0f;
    }
    return distance;
}

// m_position is stored in every case for the device's multi-listener pass, which then writes the
// output position itself.
bool CDirectSound8Voice::SetPosition(const BaseLib::CVector3& position)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    m_position = position;
    if (m_device->GetListenerCount() >= 2)
    {
        return true; // the device places the voice for all listeners
    }
    return m_buffer && m_is3D &&
           m_buffer->SetPosition(ToAudio(position), Platform::AudioApplyDeferred) == AudioOk;
}

// Takes no lock of its own because UpdateMultiListener calls it inside Update's lock; deferred
// like the other 3D setters and committed by that Update.
void CDirectSound8Voice::SetOutputPosition(const BaseLib::CVector3& position)
{
    if (m_buffer && m_is3D)
    {
        m_buffer->SetPosition(ToAudio(position), Platform::AudioApplyDeferred);
    }
}

// Returns what the layer holds, which with several listeners is the blended output position rather
// than m_position.
BaseLib::CVector3 CDirectSound8Voice::GetAppliedPosition()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    AudioVector position;
    if (!m_buffer || !m_is3D || m_buffer->GetPosition(position) != AudioOk)
    {
        return BaseLib::CVector3(0.0f, 0.0f, 0.0f);
    }
    return FromAudio(position);
}

bool CDirectSound8Voice::SetVelocity(const BaseLib::CVector3& velocity)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    return m_buffer && m_is3D &&
           m_buffer->SetVelocity(ToAudio(velocity), Platform::AudioApplyDeferred) == AudioOk;
}

BaseLib::CVector3 CDirectSound8Voice::GetVelocity()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    AudioVector velocity;
    if (!m_buffer || !m_is3D || m_buffer->GetVelocity(velocity) != AudioOk)
    {
        return BaseLib::CVector3(0.0f, 0.0f, 0.0f);
    }
    return FromAudio(velocity);
}

// Only voices in 3D mode 1 accept a cone direction; others return false.
bool CDirectSound8Voice::SetOrientation(const BaseLib::CVector3& orientation)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    return m_buffer && m_is3D && m_3DMode == 1 &&
           m_buffer->SetConeOrientation(ToAudio(orientation), Platform::AudioApplyDeferred) == AudioOk;
}

BaseLib::CVector3 CDirectSound8Voice::GetOrientation()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    AudioVector direction;
    if (!m_buffer || !m_is3D || m_buffer->GetConeOrientation(direction) != AudioOk)
    {
        return BaseLib::CVector3(0.0f, 0.0f, 0.0f);
    }
    return FromAudio(direction);
}

bool CDirectSound8Voice::SetCone(float insideAngle, float outsideAngle, float outsideVolume)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer || !m_is3D || m_3DMode != 1)
    {
        return false;
    }
    // Degrees are clamped to [0, 360] and rounded, e.g. 45.6 gives 46; negatives and NaN give 0.
    auto angle = [](float degrees) {
        return degrees > 0.0f ? static_cast<std::uint32_t>(std::lround(std::min(degrees, 360.0f))) : 0u;
    };
    m_buffer->SetConeAngles(angle(insideAngle), angle(outsideAngle), Platform::AudioApplyDeferred);
    // The outside volume uses the same percent-to-millibel mapping as voice volume, e.g. 50 gives
    // -693.
    m_buffer->SetConeOutsideVolume(VolumeToMillibels(outsideVolume), Platform::AudioApplyDeferred);
    return true;
}

// Schedules a fade that UpdateFade advances during Update; fading a silent voice to 0 stops it at
// once, and a target equal to the current volume cancels any fade.
void CDirectSound8Voice::FadeTo(float targetVolume, int durationMs)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (targetVolume == 0.0f && m_volume == 0.0f)
    {
        Stop();
        return;
    }
    if (m_volume == targetVolume)
    {
        m_fading = false;
        return;
    }
    const std::int64_t now = CSoundDeviceRegistry::GetInstance()->GetTime();
    // A fade already heading to the same target and ending no later than the new one is kept.
    // Example: started at 1000 for 2000 ms, now 2500, remaining 500; a new 1000 ms request keeps
    // it, while a 300 ms request restarts.
    if (m_fading && m_fadeTarget == targetVolume)
    {
        const std::int64_t remaining = m_fadeStart + m_fadeDuration - now;
        if (remaining <= durationMs)
        {
            return;
        }
    }
    // Restarts from the current volume, so an interrupted fade begins from the level it reached.
    m_fadeStart = now;
    m_fadeStartVolume = m_volume;
    m_fadeTarget = targetVolume;
    m_fadeDuration = durationMs;
    m_fading = true;
}

// Linear in time: start 100, target 0, duration 1000 ms and 250 ms elapsed give 75. At or past the
// duration, including a zero duration, the target is applied and a target of 0 stops the voice.
void CDirectSound8Voice::UpdateFade(std::int64_t timeMs)
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_fading)
    {
        return;
    }
    const std::int64_t elapsed = timeMs - m_fadeStart;
    if (elapsed < m_fadeDuration)
    {
        const float progress = static_cast<float>(elapsed) / static_cast<float>(m_fadeDuration);
        ApplyVolume(m_fadeStartVolume + (m_fadeTarget - m_fadeStartVolume) * progress);
        return;
    }
    ApplyVolume(m_fadeTarget);
    m_fading = false;
    if (m_fadeTarget == 0.0f)
    {
        Stop();
    }
}

// Writes new source data into the ring between the last written offset and the current play
// cursor, keeping up to one ring of audio queued ahead of playback.
void CDirectSound8Voice::RefillStream()
{
    Platform::CriticalSectionLock lock(m_device->GetLock());
    if (!m_buffer || !m_source || m_bufferSize == 0)
    {
        return;
    }
    std::uint32_t play = UnreadCursor;
    std::uint32_t write = UnreadCursor;
    m_buffer->GetCurrentPosition(&play, &write);
    // Equal offsets mean nothing to write: the previous pass filled up to this play cursor.
    if (m_nextWriteOffset == play)
    {
        return;
    }
    // The span from play to write cursor may be in use by playback, so a write offset inside it
    // skips this pass. Example: play 300, write 400 make offsets 300 to 399 unsafe; with play 900
    // and a wrapped write 100, offsets 900 to 999 and 0 to 99 are unsafe.
    const bool unsafe = play <= write ? (m_nextWriteOffset >= play && m_nextWriteOffset < write)
                                      : (m_nextWriteOffset >= play || m_nextWriteOffset < write);
    if (unsafe)
    {
        BaseLib::DebugOutput("Warning: write cursor in unsafe position\n");
        return;
    }
    // Bytes from the next write offset round to the play cursor: ring 1000, next 800, play 300
    // give 1000 - 800 + 300 = 500, locked as parts of 200 and 300.
    const std::uint32_t bytes =
        play > m_nextWriteOffset ? play - m_nextWriteOffset : m_bufferSize - m_nextWriteOffset + play;
    std::uint32_t status = 0;
    m_buffer->GetStatus(status);
    // A lost buffer is left alone and the same span is tried again on the next Update.
    if ((status & Platform::AudioStatusBufferLost) != 0)
    {
        return;
    }
    Platform::AudioLockedRange range;
    const Platform::AudioResult locked = m_buffer->Lock(m_nextWriteOffset, bytes, range);
    if (locked != AudioOk)
    {
        BaseLib::DebugOutput("Error: Lock of streaming IDirectSoundBuffer8 failed!, Reason: %s\n",
                             CDirectSound8Device::DescribeResult(locked));
        return;
    }
    const std::uint32_t r1 = m_source->Read(range.part1, range.size1, m_looping);
    std::uint32_t r2 = 0;
    if (range.part2 != nullptr)
    {
        r2 = m_source->Read(range.part2, range.size2, m_looping);
    }
    m_buffer->Unlock(range);
    // The first short read marks where the data ends: in part 1 at its offset plus the bytes read,
    // in part 2, which starts at ring offset 0, at the bytes read.
    if (m_streamState == 1)
    {
        if (r1 < range.size1)
        {
            m_endOffset = m_nextWriteOffset + r1;
            m_streamState = 2;
        }
        else if (range.part2 != nullptr && r2 < range.size2)
        {
            m_endOffset = r2;
            m_streamState = 2;
        }
    }
    // When part 1 ran short and reaches the ring's end, the buffer is replayed non-looping so it
    // stops at that end, state 3 stops further refills in Update, and the source is rewound for a
    // later Play.
    if (r1 < range.size1 && m_nextWriteOffset + range.size1 >= m_bufferSize)
    {
        m_buffer->Play(0);
        m_streamState = 3;
        m_source->Seek(0.0);
    }
    // The next pass resumes at this pass's play cursor, where the written span ended.
    m_nextWriteOffset = play;
}

} // namespace SoundLib
