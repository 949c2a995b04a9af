#include "game/menus/LoadSavedGamesScreen.h"

#include "foundation/Debug.h"
#include "framework/UIScreen.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "platform/os/ComputerName.h"

#include <string>

CLoadSavedGamesScreen::CLoadSavedGamesScreen(GameUserInterface* userInterface, GameWorld* world)
    : CGiantBookUIScreen(userInterface, world)
{}

void CLoadSavedGamesScreen::OnActivate()
{
    CGiantBookUIScreen::OnActivate();
    m_loaded = false;
}

void CLoadSavedGamesScreen::Update()
{
    if (m_loaded)
    {
        return;
    }
    SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    std::string next = "logo";
    if (saveGames != nullptr)
    {
        CSaveGameList& list = saveGames->GetSaveGameList();
        // A missing file leaves the list as it was; a damaged one keeps the profiles read whole before the
        // damage, is moved aside by Load, and the player is told before anything else.
        list.Load();
        if (list.GetLoadDamage() != nullptr && GetOwner() != nullptr &&
            GetOwner()->FindScreen("savedgamesdamaged") != nullptr)
        {
            next = "savedgamesdamaged";
        }
        if (list.GetCurrent() == nullptr)
        {
            list.Get(list.Add())->SetName(Platform::GetComputerName());
        }
    }
    else
    {
        BaseLib::DebugOutput("LoadSavedGames: no saved-games holder; no profiles are read\n");
    }
    m_loaded = true;
    if (GetOwner() != nullptr)
    {
        GetOwner()->SwitchTo(next);
    }
}
