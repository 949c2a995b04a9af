/*
 * Drives the scripted audio device through the platform's device interfaces. It checks that the
 * device logs each call as text, computes wrapped lock ranges, reports the cursors and status the
 * test sets, and holds deferred 3D settings until the listener commits them. Each time the test
 * swaps the device factory, it restores the previous one.
 */
#include "platform/audio/ScriptedAudio.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(ScriptedAudio, RecordsCallsHoldsDeferredValuesAndAnswersWhatTheTestSets)
{
    ScriptedAudioDevice* scripted = nullptr;
    // The factory stores each device it makes through the given pointer, so the test can reach
    // members that only the scripted device has. SetAudioDeviceFactory returns the factory it
    // replaces.
    const AudioDeviceFactory previous = SetAudioDeviceFactory(ScriptedAudioDevice::Factory(&scripted));
    std::unique_ptr<IAudioDevice> device;
    ASSERT_EQ(CreateAudioDevice(device), AudioOk);
    ASSERT_EQ(scripted, device.get());

    const WaveFormat mono{1, 1, 22050, 44100, 2, 16, 18};
    std::unique_ptr<IAudioBuffer> buffer;
    ASSERT_EQ(device->CreateBuffer(mono, 1000, AudioBufferCtrl3D, buffer), AudioOk);
    EXPECT_EQ(device->CreateBuffer(WaveFormat{1, 2, 44100, 264600, 6, 24, 18}, 600, 0, buffer),
              AudioErrBadFormat);
    // Buffer(0) is the buffer made by the first CreateBuffer call, and the call log names it b0.
    ScriptedAudioBuffer& b0 = *scripted->Buffer(0);

    AudioLockedRange range;
    // A lock past the end wraps around: 300 bytes from offset 900 in a 1000-byte buffer gives 100
    // bytes at the end and 200 from the start.
    ASSERT_EQ(b0.Lock(900, 300, range), AudioOk);
    EXPECT_EQ(range.size1, 100u);
    EXPECT_EQ(range.size2, 200u);
    b0.Unlock(range);

    // The cursors are plain fields that the test sets, and GetCurrentPosition reports them back.
    b0.playCursor = 123;
    b0.writeCursor = 456;
    std::uint32_t play = 0, write = 0;
    b0.GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 123u);
    EXPECT_EQ(write, 456u);
    b0.Play(AudioPlayLooping);
    std::uint32_t status = 0;
    b0.GetStatus(status);
    EXPECT_EQ(status, AudioStatusPlaying | AudioStatusLooping);

    // A deferred position is held back, so the position in effect stays at zero until the listener
    // commits.
    b0.SetPosition({1, 2, 3}, AudioApplyDeferred);
    AudioVector inEffect;
    b0.GetPositionInEffect(inEffect);
    EXPECT_EQ(inEffect.x, 0.0f);
    IAudioPrimaryBuffer* primary = nullptr;
    device->CreatePrimaryBuffer(primary);
    IAudioListener* listener = nullptr;
    primary->QueryListener(listener);
    listener->CommitDeferredSettings();
    b0.GetPositionInEffect(inEffect);
    EXPECT_EQ(inEffect.z, 3.0f);

    // Calls are logged as text, with the play flag shown as its number.
    EXPECT_TRUE(scripted->Called("b0.Lock(900,300)"));
    EXPECT_TRUE(scripted->Called("b0.Play(1)"));
    EXPECT_TRUE(scripted->Called("b0.SetPosition(1,2,3,deferred)"));
    EXPECT_TRUE(scripted->Called("Commit()"));

    // Turning reverb off makes the listener property set query fail with AudioErrNoInterface.
    scripted->reverbAvailable = false;
    std::unique_ptr<IAudioPropertySet> set;
    EXPECT_EQ(device->QueryListenerPropertySet(set), AudioErrNoInterface);

    // The buffer is released before the device that made it.
    buffer.reset();
    device.reset();
    SetAudioDeviceFactory(previous);
    ScriptedAudioDevice* unused = nullptr;
    // A factory given an error code makes CreateAudioDevice fail with that error.
    SetAudioDeviceFactory(ScriptedAudioDevice::Factory(&unused, AudioErrNoDriver));
    EXPECT_EQ(CreateAudioDevice(device), AudioErrNoDriver);
    SetAudioDeviceFactory(previous);
}
