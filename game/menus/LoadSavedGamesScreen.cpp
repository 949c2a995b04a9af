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
        // A missing file leaves the list as it was; a damaged one keeps the profiles whose checks hold, is
        // moved aside and the kept profiles written in its place by Load; one that cannot be read is left
        // alone.
        list.Load();
        if (list.GetCurrent() == nullptr)
        {
            list.Get(list.Add())->SetName(Platform::GetComputerName());
        }
        // Writing the list at once proves that the player's progress can be kept (and puts a fresh profile
        // on disk). Where the file could not be read, or was damaged and stays, the list refuses to write
        // over it: the failure is told with the rest, so later saves that fail the same way are not.
        list.Save();
        // The player is told before anything else.
        if ((list.GetLoadDamage() != nullptr || list.GetSaveFault() != nullptr) && GetOwner() != nullptr &&
            GetOwner()->FindScreen("savedgamesdamaged") != nullptr)
        {
            next = "savedgamesdamaged";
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
