#pragma once

#include "framework/UIScreen.h"

#include <string>

class GameUserInterface;
class GameWorld;

namespace GameLib
{
class CStateMachine;
}

namespace SoundLib
{
class CMultiChannelSound;
}

// The base of every game screen: its user interface and world as the controller hands them (not owned;
// the screens see each through what they read of it), the title music that plays on while the player
// moves between the menu screens, and the menu click sounds.
class CQuarrowUIScreen : public GameLib::CUIScreen
{
public:
    // The first screen constructed while the title music has no file sets it up, looping.
    CQuarrowUIScreen(GameUserInterface* userInterface, GameWorld* world);

    // Entering a menu-music screen starts the title music.
    void OnActivate() override;
    // Leaving for a screen that is not a menu-music screen stops it.
    void OnDeactivate() override;
    // Deletes the screen.
    void Release() override { delete this; }

    // Nothing while the music plays; else a fade-in when the current options have music on.
    void StartMenuMusic();
    // A fade-out over 0.5 s.
    void StopMenuMusic();
    // "sound>menucancel.wav" for cancel, else "sound>menuactivate.wav", once on sound device 0; nothing
    // without that device.
    void PlayMenuSound(bool cancel);

    GameUserInterface* GetUserInterface() const { return m_userInterface; }
    GameWorld* GetWorld() const { return m_world; }

    // The game's fader heads for target (0 black, 1 clear) over the seconds; nothing without a fader.
    void FadeTo(float target, float seconds) const;
    // The fader is on its way to its target (false without a fader).
    bool IsFading() const;
    // The world has taken every command posted to it and the fader stands still: a screen may switch on.
    bool IsReadyToSwitch() const;

    // "mainmenu", "gamemenu", "levelselection", "options", "freeplay", "treasury".
    static bool IsMenuMusicScreen(const std::string& name);
    // The title music; null until a screen is constructed and after ReleaseTitleMusic.
    static SoundLib::CMultiChannelSound* GetTitleMusic();
    // Ends the title music object; the user interface calls it when it shuts down, so the next run of
    // the game sets it up afresh.
    static void ReleaseTitleMusic();

protected:
    ~CQuarrowUIScreen() override = default;

    // The end of a fade-out that leaves for the screen next names: once the screen may switch, next is
    // taken (left empty) and switched to. A name without a screen is traced ("<who>: there is no screen
    // "<next>"; <what> stays") and the states go back to "FadeIn": the screen comes back rather than
    // leave the player before a black picture.
    void FinishFadeOut(std::string& next, GameLib::CStateMachine& states, const char* who, const char* what);

private:
    GameUserInterface* m_userInterface;
    GameWorld* m_world;
};
