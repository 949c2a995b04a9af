/*
 * Gives every game screen one title-music object, shared through a function-local static, plus
 * fade and switch helpers that work through the user interface's fader and the world's command
 * queue. The first constructor creates and sets up the music. Activation starts it on a menu-music
 * screen, and deactivation fades it out unless the next screen is one too. FinishFadeOut switches
 * only once the world's queue is empty and the fader stands still.
 */
#include "game/screen/QuarrowUIScreen.h"

#include "foundation/Debug.h"
#include "framework/CommandQueue.h"
#include "framework/StateMachine.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "game/screen/ScreenFader.h"
#include "sound/Sound.h"
#include "sound/SoundDevice.h"
#include "sound/SoundDeviceRegistry.h"

#include <memory>
#include <utility>

namespace
{

constexpr const char* kTitleMusicFile = "sound>music/titel01_var01.wav";
// Because OnDeactivate looks at the next screen's name, going from one of these screens to another
// leaves the music playing.
constexpr const char* kMenuMusicScreens[] = {"mainmenu", "gamemenu", "levelselection",
                                             "options",  "freeplay", "treasury"};
constexpr float kMusicFadeSeconds = 0.5f;
constexpr float kMusicVolume = 100.0f;

// A function-local static, so every screen shares the one object and it outlives any single
// screen; only ReleaseTitleMusic ends it.
std::unique_ptr<SoundLib::CMultiChannelSound>& TitleMusic()
{
    static std::unique_ptr<SoundLib::CMultiChannelSound> music;
    return music;
}

} // namespace

CQuarrowUIScreen::CQuarrowUIScreen(GameUserInterface* userInterface, GameWorld* world)
    : m_userInterface(userInterface), m_world(world)
{
    std::unique_ptr<SoundLib::CMultiChannelSound>& music = TitleMusic();
    // After ReleaseTitleMusic the pointer is empty, so the next screen constructed makes a new
    // object.
    if (!music)
    {
        music = std::make_unique<SoundLib::CMultiChannelSound>();
    }
    // Only a music object without a file is set up; later screens leave the file and looping
    // alone.
    if (music->GetFile().empty())
    {
        music->SetFile(kTitleMusicFile);
        music->SetLooping(true);
    }
}

void CQuarrowUIScreen::OnActivate()
{
    // This reads the owner's current screen name, not the name of this screen object; without an
    // owner nothing starts.
    if (GetOwner() != nullptr && IsMenuMusicScreen(GetOwner()->GetCurrentScreenName()))
    {
        StartMenuMusic();
    }
}

void CQuarrowUIScreen::OnDeactivate()
{
    // Without an owner the next screen cannot be known, so the music stops. For example,
    // "mainmenu" to "options" keeps it playing, while "mainmenu" to "ingame3d" fades it out.
    if (GetOwner() == nullptr || !IsMenuMusicScreen(GetOwner()->GetNextScreenName()))
    {
        StopMenuMusic();
    }
}

void CQuarrowUIScreen::StartMenuMusic()
{
    SoundLib::CMultiChannelSound* music = GetTitleMusic();
    // Entering a menu screen from another one finds the music still playing; returning here keeps
    // the fade-in from starting again.
    if (music == nullptr || music->IsPlaying())
    {
        return;
    }
    SaveGameManager* saves = m_userInterface != nullptr ? m_userInterface->GetSaveGameManager() : nullptr;
    // Without the holder the options are the defaults, which have music on.
    if (saves == nullptr || saves->GetCurrentOptions().music != 0)
    {
        music->FadeIn(kMusicFadeSeconds, kMusicVolume);
    }
}

void CQuarrowUIScreen::StopMenuMusic()
{
    if (SoundLib::CMultiChannelSound* music = GetTitleMusic())
    {
        music->FadeOut(kMusicFadeSeconds);
    }
}

void CQuarrowUIScreen::PlayMenuSound(bool cancel)
{
    SoundLib::CSoundDeviceRegistry* sound = SoundLib::CSoundDeviceRegistry::GetExistingInstance();
    if (SoundLib::CSoundDevice* device = sound != nullptr ? sound->GetDevice(0) : nullptr)
    {
        device->PlayOneShot(cancel ? "sound>menucancel.wav" : "sound>menuactivate.wav", 100, 0, false);
    }
}

bool CQuarrowUIScreen::IsMenuMusicScreen(const std::string& name)
{
    for (const char* screen : kMenuMusicScreens)
    {
        if (name == screen)
        {
            return true;
        }
    }
    return false;
}

SoundLib::CMultiChannelSound* CQuarrowUIScreen::GetTitleMusic()
{
    return TitleMusic().get();
}

void CQuarrowUIScreen::ReleaseTitleMusic()
{
    TitleMusic().reset();
}

void CQuarrowUIScreen::FadeTo(float target, float seconds) const
{
    if (ScreenFader* fader = m_userInterface != nullptr ? m_userInterface->GetFader() : nullptr)
    {
        fader->SetTarget(target, seconds);
    }
}

bool CQuarrowUIScreen::IsFading() const
{
    const ScreenFader* fader = m_userInterface != nullptr ? m_userInterface->GetFader() : nullptr;
    return fader != nullptr && fader->IsFading();
}

bool CQuarrowUIScreen::IsReadyToSwitch() const
{
    // A world without a queue counts as having an empty one.
    const GameLib::CCommandQueue* commands = m_world != nullptr ? m_world->GetCommandQueue() : nullptr;
    return (commands == nullptr || commands->IsEmpty()) && !IsFading();
}

void CQuarrowUIScreen::FinishFadeOut(std::string& next, GameLib::CStateMachine& states, const char* who,
                                     const char* what)
{
    if (!IsReadyToSwitch())
    {
        return;
    }
    // The name is taken out of next before the switch, so next is left empty whether or not the
    // switch succeeds.
    const std::string name = std::exchange(next, std::string());
    // Without an owner the name is dropped and the states stay as they are.
    if (GetOwner() != nullptr && !GetOwner()->SwitchTo(name))
    {
        BaseLib::DebugOutput("%s: there is no screen \"%s\"; %s stays\n", who, name.c_str(), what);
        states.SetState("FadeIn");
    }
}
