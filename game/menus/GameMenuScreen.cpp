#include "game/menus/GameMenuScreen.h"

// Runs the game menu page: three buttons lead to the map, free play or the treasury, and going
// back also shuts the game.
CGameMenuScreen::CGameMenuScreen(GameUserInterface* userInterface, GameWorld* world)
    : CBookMenuScreen(userInterface, world, "gamemenu", PageGameMenu, "interface>gamemenuscreen.xml")
{}

void CGameMenuScreen::BindControls(UILib::CWindow& panel)
{
    BindButton(panel, "adventurebutton", &CGameMenuScreen::OnAdventure);
    BindButton(panel, "freeplaybutton", &CGameMenuScreen::OnFreePlay);
    BindButton(panel, "treasurebutton", &CGameMenuScreen::OnTreasury);
    BindButton(panel, "backbutton", &CGameMenuScreen::OnBack);
}

void CGameMenuScreen::OnQuitAction()
{
    // Escape acts exactly like the back button, including the cancel sound and the "ShutGame"
    // command.
    OnBack(nullptr);
}

void CGameMenuScreen::OnAdventure(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    SetNextScreen("map");
}

void CGameMenuScreen::OnFreePlay(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    SetNextScreen("freeplay");
}

void CGameMenuScreen::OnTreasury(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    SetNextScreen("treasury");
}

void CGameMenuScreen::OnBack(UILib::CBasicButton*)
{
    PlayMenuSound(true);
    SetNextScreen("mainmenu");
    // The command is posted after the next screen is set.
    PostWorldCommand("ShutGame", "");
}
