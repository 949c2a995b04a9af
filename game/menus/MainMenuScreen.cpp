/*
 * Binds the main menu's four buttons to handlers that each play a menu sound and pick the next
 * screen. Escape and the quit button both lead to "shutdown".
 */
#include "game/menus/MainMenuScreen.h"

#include "foundation/Debug.h"
#include "game/context/GameContext.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"

CMainMenuScreen::CMainMenuScreen(GameUserInterface* userInterface, GameWorld* world)
    : CBookMenuScreen(userInterface, world, "mainmenu", PageMainMenu, "interface>mainmenuscreen.xml")
{}

void CMainMenuScreen::BindControls(UILib::CWindow& panel)
{
    BindButton(panel, "playbutton", &CMainMenuScreen::OnPlay);
    BindButton(panel, "optionsbutton", &CMainMenuScreen::OnOptions);
    BindButton(panel, "savegamebutton", &CMainMenuScreen::OnSaveGames);
    BindButton(panel, "quitbutton", &CMainMenuScreen::OnQuit);
}

void CMainMenuScreen::OnQuitAction()
{
    SetNextScreen("shutdown");
}

void CMainMenuScreen::OnPlay(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    GameWorld* world = GetWorld();
    const GameContext* context = world != nullptr ? world->GetGameContext() : nullptr;
    // Only when the context's state is 0 is the profile's progress loaded and "StartGame" posted.
    // Otherwise the game menu opens on the game as it is.
    if (context != nullptr && context->GetState() == 0)
    {
        SaveGameManager* saveGames =
            GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
        const CQuarrowSaveGame* profile =
            saveGames != nullptr ? saveGames->GetSaveGameList().GetCurrent() : nullptr;
        if (profile != nullptr)
        {
            // The progress is handed to the world before the start command is posted.
            world->SetProgress(profile->GetProgress());
        }
        else
        {
            BaseLib::DebugOutput("MainMenu: no current profile; the game starts on the progress it holds\n");
        }
        PostWorldCommand("StartGame", "");
    }
    // The game menu follows in every case, even with no world or context.
    SetNextScreen("gamemenu");
}

void CMainMenuScreen::OnOptions(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    SetNextScreen("options");
}

void CMainMenuScreen::OnSaveGames(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    SetNextScreen("filemenu");
}

void CMainMenuScreen::OnQuit(UILib::CBasicButton*)
{
    // Quit passes true to PlayMenuSound, as the back buttons do, unlike the other three buttons
    // here.
    PlayMenuSound(true);
    SetNextScreen("shutdown");
}
