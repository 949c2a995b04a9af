/*
 * Runs the free-play page, which offers one button for each region. Each button except the basic
 * one is shown only after the player has solved a level on that map, and a placeholder window
 * stands in for it until then. Choosing a region sets the map and the play mode before moving on.
 */
#include "game/menus/FreePlayMenuScreen.h"

#include "game/context/GameContext.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"

#include <string>

namespace
{

// Index 0 is null because the basic region has no placeholder; both loops below start at map 1, so
// this entry is never looked up.
constexpr const char* kHiddenNames[] = {nullptr, "jungle_hidden", "swamp_hidden", "cave_hidden",
                                        "temple_hidden"};

} // namespace

CFreePlayMenuScreen::CFreePlayMenuScreen(GameUserInterface* userInterface, GameWorld* world)
    : CBookMenuScreen(userInterface, world, "freeplay", PageFreePlay, "interface>freeplaymenuscreen.xml")
{}

void CFreePlayMenuScreen::OnActivate()
{
    CBookMenuScreen::OnActivate();
    CreateWindows();
}

void CFreePlayMenuScreen::BindControls(UILib::CWindow& panel)
{
    m_regionButtons[0] = BindButton(panel, "basicbutton", &CFreePlayMenuScreen::OnBasic);
    m_regionButtons[1] = BindButton(panel, "junglebutton", &CFreePlayMenuScreen::OnJungle);
    m_regionButtons[2] = BindButton(panel, "swampbutton", &CFreePlayMenuScreen::OnSwamp);
    m_regionButtons[3] = BindButton(panel, "cavebutton", &CFreePlayMenuScreen::OnCave);
    m_regionButtons[4] = BindButton(panel, "templebutton", &CFreePlayMenuScreen::OnTemple);
    BindButton(panel, "backbutton", &CFreePlayMenuScreen::OnBack);
    for (int map = 1; map < RegionCount; ++map)
    {
        // The placeholders keep the same map index as their buttons, so m_hiddenWindows[0] stays
        // null.
        m_hiddenWindows[map] = FindControl(panel, kHiddenNames[map], "");
    }
}

bool CFreePlayMenuScreen::OnStart()
{
    // Without a panel nothing is shown or hidden, and the method still returns true.
    if (GetPanel() == nullptr)
    {
        return true;
    }
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    for (int map = 1; map < RegionCount; ++map)
    {
        const bool available =
            context != nullptr && context->GetProgress().GetMapProgress(map).HasSolvedLevel();
        if (m_regionButtons[map] != nullptr)
        {
            m_regionButtons[map]->SetVisible(available);
        }
        if (m_hiddenWindows[map] != nullptr)
        {
            m_hiddenWindows[map]->SetVisible(!available);
        }
    }
    return true;
}

void CFreePlayMenuScreen::OnQuitAction()
{
    SetNextScreen("gamemenu");
}

void CFreePlayMenuScreen::OnBasic(UILib::CBasicButton*)
{
    ChooseRegion(0);
}

void CFreePlayMenuScreen::OnJungle(UILib::CBasicButton*)
{
    ChooseRegion(1);
}

void CFreePlayMenuScreen::OnSwamp(UILib::CBasicButton*)
{
    ChooseRegion(2);
}

void CFreePlayMenuScreen::OnCave(UILib::CBasicButton*)
{
    ChooseRegion(3);
}

void CFreePlayMenuScreen::OnTemple(UILib::CBasicButton*)
{
    ChooseRegion(4);
}

void CFreePlayMenuScreen::ChooseRegion(std::int32_t map)
{
    // Clicks that arrive while the page is not waiting for the player are ignored, so a region
    // cannot be chosen twice during a fade.
    if (!IsWaitingForPlayer())
    {
        return;
    }
    PlayMenuSound(false);
    PostWorldCommand("SetMap", std::to_string(map));
    if (SaveGameManager* saveGames =
            GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr)
    {
        // The play mode is 2 plus the map: basic (0) gives 2 and temple (4) gives 6.
        saveGames->SetPlayMode(2 + map);
    }
    SetNextScreen("levelselection");
}

void CFreePlayMenuScreen::OnBack(UILib::CBasicButton*)
{
    if (!IsWaitingForPlayer())
    {
        return;
    }
    PlayMenuSound(true);
    SetNextScreen("gamemenu");
}
