// Sounds on device 0: the real device over the scripted stand-in for priorities and fades, the silent
// device for the rest; descriptions as XML elements.

#include "sound/Sound.h"

#include "WaveBytes.h"
#include "platform/Counter.h"
#include "platform/audio/ScriptedAudio.h"
#include "platform/os/DebugOutput.h"
#include "sound/DirectSound8Device.h"
#include "sound/NullSoundDevice.h"
#include "sound/SoundDeviceRegistry.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using SoundLib::C3DSound;
using SoundLib::CMultiChannelSound;
using SoundLib::CSoundDeviceRegistry;

namespace
{

// Counts how often its voice was taken from it.
class CountingSound : public CMultiChannelSound
{
public:
    // Lets a test check that a sound lost its voice exactly once.
    int detached = 0;
    void DetachVoice() override
    {
        ++detached;
        // The base call still runs, so the voice really is released.
        CMultiChannelSound::DetachVoice();
    }
};

class Sounds : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        CSoundDeviceRegistry::DestroyInstance();
        // The counter is pinned at 1000 seconds' worth of ticks, so sound timing moves only
        // through Tick(milliseconds).
        Platform::SetCounterOverride(1000 * Platform::CounterFrequency());
        // mono.wav holds 44100 bytes at 2 bytes per frame: 22050 frames, one second at 22050 Hz.
        // other.wav is 0.1 s; stereo.wav, at 4 bytes per frame, is 1100 frames.
        WriteFile("mono.wav", WaveBytes::Pcm(1, 22050, 16, WaveBytes::Ramp(44100)));
        WriteFile("other.wav", WaveBytes::Pcm(1, 22050, 16, WaveBytes::Ramp(4410)));
        WriteFile("stereo.wav", WaveBytes::Pcm(2, 22050, 16, WaveBytes::Ramp(4400)));
        mono = PathOf("mono.wav");
    }
    void TearDown() override
    {
        CSoundDeviceRegistry::DestroyInstance();
        Platform::ClearCounterOverride();
        // Restores the factory that RealDevice replaced, so later tests create devices normally.
        Platform::SetAudioDeviceFactory(previous);
        TempFolderTest::TearDown();
    }
    // The real device over the scripted layer as device 0.
    SoundLib::CDirectSound8Device& RealDevice()
    {
        // From here on, device creation goes through the scripted audio layer; the factory it
        // replaces is kept for TearDown.
        previous = Platform::SetAudioDeviceFactory(Platform::ScriptedAudioDevice::Factory(&scripted));
        // The registry was destroyed in SetUp, so the new device must land in slot 0.
        EXPECT_EQ(SoundLib::CDirectSound8Device::Create(nullptr, false), 0);
        CSoundDeviceRegistry::GetInstance()->Tick();
        return *static_cast<SoundLib::CDirectSound8Device*>(
            CSoundDeviceRegistry::GetInstance()->GetDevice(0));
    }
    SoundLib::CSoundDevice& SilentDevice()
    {
        EXPECT_EQ(SoundLib::CNullSoundDevice::Create(), 0);
        return *CSoundDeviceRegistry::GetInstance()->GetDevice(0);
    }
    void Tick(std::uint64_t milliseconds)
    {
        // Converts milliseconds to counter ticks: 1000 ms × frequency / 1000 gives one second of
        // ticks.
        Platform::AdvanceCounterOverride(milliseconds * Platform::CounterFrequency() / 1000);
        CSoundDeviceRegistry::GetInstance()->Tick();
    }

    std::string mono;
    Platform::AudioDeviceFactory previous;
    Platform::ScriptedAudioDevice* scripted = nullptr;
};

} // namespace

TEST_F(Sounds, PriorityDecidesWhoGetsAVoiceAndTheLoserForgetsIt)
{
    auto& device = RealDevice();
    CountingSound a, b, c, d;
    for (CountingSound* sound : {&a, &b, &c, &d})
    {
        sound->SetFile(mono);
    }
    d.SetPriority(1.0f);
    ASSERT_TRUE(a.Play());
    EXPECT_EQ(a.GetVoiceIndex(), 0);
    // Voices 1 to 14 are filled directly, so after a on voice 0, b gets voice 15 and c, at the
    // default priority, finds none free.
    for (int i = 1; i < 15; ++i)
    {
        ASSERT_TRUE(device.GetVoice(i)->Load(mono, false));
        ASSERT_TRUE(device.GetVoice(i)->Play());
    }
    EXPECT_TRUE(b.Play());
    EXPECT_EQ(b.GetVoiceIndex(), 15);
    EXPECT_FALSE(c.Play());
    EXPECT_EQ(c.GetVoiceIndex(), -1);
    // d, with priority 1.0, takes voice 0 from a, which stops and drops its index.
    EXPECT_TRUE(d.Play());
    EXPECT_EQ(d.GetVoiceIndex(), 0);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(a.GetVoiceIndex(), -1);
    EXPECT_EQ(a.detached, 1);
}

TEST_F(Sounds, FadeInRisesOnTheRegistryClock)
{
    auto& device = RealDevice();
    CMultiChannelSound sound;
    sound.SetFile(mono);
    // Starts at once on voice 0 at volume 0, then rises to 80 over 2 seconds on the registry
    // clock.
    sound.FadeIn(2.0f, 80.0f);
    ASSERT_EQ(sound.GetVoiceIndex(), 0);
    SoundLib::CVoice& voice = *device.GetVoice(0);
    EXPECT_TRUE(voice.IsPlaying());
    EXPECT_NEAR(voice.GetVolume(), 0.0f, 0.01f);
    Tick(1000);
    // Halfway through the fade, 1000 of 2000 ms, the volume is 80 / 2 = 40.
    EXPECT_NEAR(voice.GetVolume(), 40.0f, 0.5f);
    Tick(1000);
    EXPECT_NEAR(voice.GetVolume(), 80.0f, 0.1f);
    // The fade drives only the voice; the sound keeps its own volume of 100.
    EXPECT_EQ(sound.GetVolume(), 100.0f);
}

TEST_F(Sounds, SetFileLoadsIntoTheHeldVoiceWhichThenLeavesTheSound)
{
    auto& device = SilentDevice();
    CMultiChannelSound sound;
    sound.SetFile(mono);
    ASSERT_TRUE(sound.Play());
    ASSERT_EQ(sound.GetVoiceIndex(), 0);
    // The new file is loaded into the voice the sound holds, and the sound then gives that voice
    // up.
    sound.SetFile(PathOf("other.wav"));
    EXPECT_EQ(device.GetVoice(0)->GetFileName(), PathOf("other.wav"));
    EXPECT_EQ(sound.GetVoiceIndex(), -1);
    EXPECT_EQ(sound.GetFile(), PathOf("other.wav"));
}

TEST_F(Sounds, ValuesReachTheVoiceOnlyWhenTheyDifferFromTheDefaults)
{
    auto& device = SilentDevice();
    CMultiChannelSound sound;
    sound.SetFile("any.ogg");
    sound.SetPan(-0.5f);
    sound.SetPitch(1.5f);
    sound.SetLooping(true);
    sound.SetVolume(30.0f);
    ASSERT_TRUE(sound.Play());
    SoundLib::CVoice& voice = *device.GetVoice(0);
    EXPECT_EQ(voice.GetPan(), -0.5f);
    EXPECT_EQ(voice.GetPitch(), 1.5f);
    EXPECT_TRUE(voice.GetLooping());
    EXPECT_EQ(voice.GetVolume(), 30.0f);
    sound.SetVolume(60.0f);
    // A change made while the sound holds the voice reaches the voice at once.
    EXPECT_EQ(voice.GetVolume(), 60.0f);
    // Played again while it still holds the voice: no new load.
    voice.SetPitch(2.0f);
    ASSERT_TRUE(sound.Play());
    // Pitch 2.0, set on the voice directly, survives, so the second Play neither reloads nor
    // reapplies the sound's values.
    EXPECT_EQ(voice.GetPitch(), 2.0f);
}

TEST_F(Sounds, DescriptionsKeepFileLevelsAndDistancesButNotPanOrLooping)
{
    C3DSound saved;
    saved.SetFile("sound>steps.wav");
    saved.SetVolume(0.5f);
    saved.SetPitch(1.25f);
    saved.SetPriority(3.0f);
    saved.SetMinFadeDistance(2.0f);
    saved.SetMaxFadeDistance(40.0f);
    saved.SetMaxHearingDistance(60.0f);
    saved.SetPan(0.75f);
    saved.SetLooping(true);
    TiXmlElement element("sound");
    saved.Save(&element);
    // Values are written as child elements holding text.
    EXPECT_STREQ(element.FirstChildElement("volume")->GetText(), "0.5");

    C3DSound loaded;
    // The file is loaded with its alias text unchanged. Pan and looping are not saved, so they
    // come back as 0 and false.
    loaded.Load(&element);
    EXPECT_EQ(loaded.GetFile(), "sound>steps.wav");
    EXPECT_EQ(loaded.GetVolume(), 0.5f);
    EXPECT_EQ(loaded.GetPitch(), 1.25f);
    EXPECT_EQ(loaded.GetPriority(), 3.0f);
    EXPECT_EQ(loaded.GetMinFadeDistance(), 2.0f);
    EXPECT_EQ(loaded.GetMaxFadeDistance(), 40.0f);
    EXPECT_EQ(loaded.GetMaxHearingDistance(), 60.0f);
    EXPECT_EQ(loaded.GetPan(), 0.0f);
    EXPECT_FALSE(loaded.GetLooping());

    TiXmlElement partial("sound");
    partial.LinkEndChild(new TiXmlElement("file"));
    CMultiChannelSound silent;
    // Elements missing from the description are read as 0, not as the defaults of 100 and so on.
    silent.Load(&partial);
    EXPECT_EQ(silent.GetVolume(), 0.0f);
    EXPECT_EQ(silent.GetPitch(), 0.0f);
    CMultiChannelSound untouched;
    // A null element is ignored by both Load and Save, so the default volume of 100 remains.
    untouched.Load(nullptr);
    untouched.Save(nullptr);
    EXPECT_EQ(untouched.GetVolume(), 100.0f);
}

TEST_F(Sounds, Play2DAndPlay3DHandTheSoundsValuesToTheVoice)
{
    C3DSound positional;
    positional.SetFile(mono);
    positional.SetVolume(50.0f);
    positional.SetPitch(2.0f);
    positional.SetPriority(4.0f);
    positional.SetMinFadeDistance(3.0f);
    positional.SetMaxFadeDistance(30.0f);
    CMultiChannelSound plain;
    plain.SetFile(mono);
    plain.SetVolume(25.0f);
    plain.SetPriority(2.0f);

    // The silent device is checked first and then the real one. Each pass ends by destroying the
    // registry, so the next device again takes slot 0.
    for (bool real : {false, true})
    {
        SCOPED_TRACE(real ? "real voice" : "silent voice");
        SoundLib::CSoundDevice& device =
            real ? static_cast<SoundLib::CSoundDevice&>(RealDevice()) : SilentDevice();
        SoundLib::CVoice& voice = *device.GetVoice(1);
        // The third argument sets looping, checked as true here and as false after Play2D.
        ASSERT_TRUE(voice.Play3D(positional, {4, 0, 2}, true));
        EXPECT_TRUE(voice.Is3D());
        EXPECT_NEAR(voice.GetVolume(), 50.0f, 0.1f); // the sound's volume reaches a 3D voice too
        EXPECT_EQ(voice.GetPitch(), 2.0f);
        EXPECT_EQ(voice.GetPriority(), 4.0f);
        EXPECT_EQ(voice.GetMinDistance(), 3.0f);
        EXPECT_EQ(voice.GetMaxDistance(), 30.0f);
        EXPECT_EQ(voice.GetPosition(), BaseLib::CVector3(4, 0, 2));
        EXPECT_TRUE(voice.GetLooping());

        ASSERT_TRUE(voice.Play2D(plain, false));
        EXPECT_FALSE(voice.Is3D());
        EXPECT_NEAR(voice.GetVolume(), 25.0f, 0.1f);
        EXPECT_EQ(voice.GetPriority(), 2.0f);
        EXPECT_FALSE(voice.GetLooping());

        if (real)
        {
            EXPECT_TRUE(voice.IsPlaying());
            Platform::DebugOutputCapture capture;
            C3DSound stereo;
            stereo.SetFile(PathOf("stereo.wav"));
            // A sample with two channels is refused for 3D, with exactly this trace.
            EXPECT_FALSE(voice.Play3D(stereo, {0, 0, 0}, false));
            EXPECT_EQ(capture.Text(), "Error: sample cannot be a 3D-Sound; it has more than one cannel!\n");
            // Once the device is disabled, both play calls report success but nothing plays.
            device.SetEnabled(false);
            EXPECT_TRUE(voice.Play2D(plain, false));
            EXPECT_TRUE(voice.Play3D(positional, {0, 0, 0}, false));
            EXPECT_FALSE(voice.IsPlaying());
        }
        CSoundDeviceRegistry::DestroyInstance();
        Platform::SetAudioDeviceFactory(previous);
    }
}

TEST_F(Sounds, ASoundOutlivingItsVoiceOrTheRegistryIsHarmless)
{
    auto& device = RealDevice();
    {
        CMultiChannelSound sound;
        sound.SetFile(mono);
        ASSERT_TRUE(sound.Play());
        EXPECT_TRUE(device.GetVoice(0)->HasOwnerCallback());
    }
    // Destroying the sound clears the owner callback without calling it.
    EXPECT_FALSE(device.GetVoice(0)->HasOwnerCallback()); // cleared without being called
    EXPECT_TRUE(device.GetVoice(0)->IsPlaying());         // and the voice plays on

    auto* late = new CountingSound();
    late->SetFile(mono);
    ASSERT_TRUE(late->Play());
    // Destroying the registry detaches the voice from late once. Stop and Play afterwards fail
    // quietly and leave no registry behind.
    CSoundDeviceRegistry::DestroyInstance();
    EXPECT_EQ(late->GetVoiceIndex(), -1);
    EXPECT_EQ(late->detached, 1);
    late->Stop();
    EXPECT_FALSE(late->Play());
    delete late;
    EXPECT_EQ(CSoundDeviceRegistry::GetExistingInstance(), nullptr);
}
