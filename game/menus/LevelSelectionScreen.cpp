/*
 * Shows the current map's levels in a grid of SlotCount slots, SlotsPerRow to a row, starting at
 * m_first, and lets the player scroll by rows and start a level. BindControls caches the slot
 * buttons, number and star labels and the info labels once the panel exists. UpdateLevelButtons
 * repaints them from the map progress and the save-game play mode whenever m_first changes, and
 * OnStart resets to the top. Mouse moves feed ShowLevelInfo through FindSlot. A click goes through
 * FindSlot to OnLevel, which checks the level file before recording the selection, posting a
 * switch command and moving to the puzzle screen.
 */
#include "game/menus/LevelSelectionScreen.h"

#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "framework/CommandQueue.h"
#include "framework/GameLibApplication.h"
#include "game/content/LevelList.h"
#include "game/context/GameContext.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Indexed by a record's rating; entry 0 is never read because a rating of 0 hides the stars label.
constexpr const char* kGoldBitmaps[] = {nullptr, "menu_levelselect_gold1.png", "menu_levelselect_gold2.png",
                                        "menu_levelselect_gold3.png"};

// The level that slot 1 shows on the last page: the last row of levels in the bottom row.
std::int32_t LastFirstLevel(std::int32_t count)
{
    // Rows rounded up: 23 levels give (23 + 4) / 5 = 5 rows.
    const std::int32_t rows = (count + 4) / 5;
    // Rows beyond the four on screen, times five: for 23 levels, 5 - 20 / 5 = 1 row, so the last
    // page starts at level index 5 and shows levels 6 to 23. With four rows or fewer the max keeps
    // it at 0.
    return 5 * std::max(0, rows - CLevelSelectionScreen::SlotCount / CLevelSelectionScreen::SlotsPerRow);
}

} // namespace

CLevelSelectionScreen::CLevelSelectionScreen(GameUserInterface* userInterface, GameWorld* world)
    : CBookMenuScreen(userInterface, world, "levelselection", PageLevelSelection,
                      "interface>levelselectscreen.xml")
{}

void CLevelSelectionScreen::OnActivate()
{
    CBookMenuScreen::OnActivate();
    CreateWindows();
}

void CLevelSelectionScreen::BindControls(UILib::CWindow& panel)
{
    // One callback is shared by every slot's button, its number label and the panel. Moving onto
    // the bare panel makes FindSlot return -1, which resets the info labels to "---".
    const UILib::CMouseCallback showInfo =
        UILib::CMouseCallback::Bind(this, &CLevelSelectionScreen::ShowLevelInfo);
    char name[32];
    for (int i = 0; i < SlotCount; ++i)
    {
        Slot& slot = m_slots[i];
        // Control names count from 1: slot 0 binds "levelnumberbutton1" and "starslabel1".
        std::snprintf(name, sizeof(name), "levelnumberbutton%d", i + 1);
        slot.button = BindButton(panel, name, &CLevelSelectionScreen::OnLevel);
        // Cleared first so a slot whose button is missing does not keep a label from an earlier
        // panel.
        slot.number = nullptr;
        if (slot.button != nullptr)
        {
            slot.button->SetOnMouseMove(showInfo);
            // The number label is looked up inside the button, not the panel; it gets the same
            // handler so hovering the digits also shows the level's info.
            slot.number = static_cast<UILib::CLabel*>(FindControl(*slot.button, "numberlabel", "CLabel"));
            if (slot.number != nullptr)
            {
                slot.number->SetOnMouseMove(showInfo);
            }
        }
        std::snprintf(name, sizeof(name), "starslabel%d", i + 1);
        slot.stars = static_cast<UILib::CLabel*>(FindControl(panel, name, "CLabel"));
    }
    BindButton(panel, "backbutton", &CLevelSelectionScreen::OnBack);
    UILib::CButton* up = static_cast<UILib::CButton*>(FindControl(panel, "upbutton", "CButton"));
    UILib::CButton* down = static_cast<UILib::CButton*>(FindControl(panel, "downbutton", "CButton"));
    if (up != nullptr)
    {
        up->SetOnDown(UILib::CButtonDownCallback::Bind(this, &CLevelSelectionScreen::OnUp));
    }
    if (down != nullptr)
    {
        down->SetOnDown(UILib::CButtonDownCallback::Bind(this, &CLevelSelectionScreen::OnDown));
    }
    m_upButton = up;
    m_downButton = down;
    m_rangeLabel = static_cast<UILib::CLabel*>(FindControl(panel, "levelrangelabel", "CLabel"));
    m_bestMovesLabel = static_cast<UILib::CLabel*>(FindControl(panel, "bestmoveslabel", "CLabel"));
    m_bestTimeLabel = static_cast<UILib::CLabel*>(FindControl(panel, "besttimelabel", "CLabel"));
    // Looked up with no class name and kept as a plain window, since it is only shown or hidden.
    m_levelErrorLabel = FindControl(panel, "levelerrorlabel", nullptr);
    m_levelErrorFileLabel = static_cast<UILib::CLabel*>(FindControl(panel, "levelerrorfilelabel", "CLabel"));
    panel.SetOnMouseMove(showInfo);
}

bool CLevelSelectionScreen::OnStart()
{
    // Each start of the screen shows the first rows again, whatever page was left.
    m_first = 0;
    UpdateLevelButtons();
    ShowUnreadableLevel("");
    return true;
}

void CLevelSelectionScreen::OnQuitAction()
{
    SetNextScreen("freeplay");
}

std::int32_t CLevelSelectionScreen::GetLevelCount() const
{
    // Any missing link from world to map progress gives 0 levels, which hides every slot.
    GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    const MapProgress* map = context != nullptr ? context->GetCurrentMapProgress() : nullptr;
    return map != nullptr ? map->GetUsedRecordCount() : 0;
}

void CLevelSelectionScreen::UpdateLevelButtons()
{
    // Slot and label pointers are only valid while the panel exists, so nothing is touched without
    // it.
    if (GetPanel() == nullptr)
    {
        return;
    }
    GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    const MapProgress* map = context != nullptr ? context->GetCurrentMapProgress() : nullptr;
    const std::int32_t count = GetLevelCount();
    const SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    // Play mode 2 unlocks levels in sequence: level 0 always, and each later level once the one
    // before it is solved. Other modes open only levels already solved.
    const bool basic = saveGames != nullptr && saveGames->GetPlayMode() == 2;
    char text[32];
    for (int i = 0; i < SlotCount; ++i)
    {
        const std::int32_t level = m_first + i;
        const bool exists = map != nullptr && level >= 0 && level < count;
        bool enabled = false;
        std::uint32_t rating = 0;
        if (exists)
        {
            enabled = basic ? level == 0 || map->GetLevelRecord(level - 1).IsSolved()
                            : map->GetLevelRecord(level).IsSolved();
            rating = map->GetLevelRecord(level).GetRating();
        }
        const Slot& slot = m_slots[i];
        if (slot.number != nullptr)
        {
            // The number text is set even when hidden. A disabled slot hides its number but keeps
            // its button visible as long as the level exists.
            std::snprintf(text, sizeof(text), "%d", level + 1);
            slot.number->SetText(text);
            slot.number->SetVisible(enabled);
        }
        if (slot.button != nullptr)
        {
            slot.button->SetDisabled(!enabled);
            slot.button->SetVisible(exists);
        }
        if (slot.stars != nullptr)
        {
            slot.stars->SetVisible(rating > 0);
            if (rating > 0)
            {
                // Ratings 1 to 3 pick a bitmap from kGoldBitmaps.
                slot.stars->SetBitmapFile(kGoldBitmaps[rating]);
            }
        }
    }
    if (m_upButton != nullptr)
    {
        // At the top once m_first is in the first row.
        m_upButton->SetDisabled(m_first < 5);
    }
    if (m_downButton != nullptr)
    {
        // Disabled on the last page: with 23 levels there are 5 rows, so m_first 5 gives 1 >= 5 -
        // 4. This matches the upper bound that LastFirstLevel sets in Scroll.
        m_downButton->SetDisabled(m_first / 5 >= (count + 4) / 5 - 4);
    }
    if (m_rangeLabel != nullptr)
    {
        // The shown range is clipped to the count: m_first 5 with 23 levels reads "6 - 23 / 23".
        std::snprintf(text, sizeof(text), "%d - %d / %d", m_first + 1, std::min(m_first + SlotCount, count),
                      count);
        m_rangeLabel->SetText(text);
    }
}

void CLevelSelectionScreen::Scroll(std::int32_t levels)
{
    // The sound plays even when the clamp leaves m_first unchanged.
    PlayMenuSound(false);
    // A repeat that comes after the button was disabled (in the same frame, or from a button still held)
    // stops at the first or the last row.
    m_first = std::clamp(m_first + levels, 0, LastFirstLevel(GetLevelCount()));
    UpdateLevelButtons();
}

void CLevelSelectionScreen::OnUp(UILib::CBasicButton*, bool)
{
    // The repeat flag is not looked at; every call, held or not, moves one row.
    Scroll(-SlotsPerRow);
}

void CLevelSelectionScreen::OnDown(UILib::CBasicButton*, bool)
{
    Scroll(SlotsPerRow);
}

void CLevelSelectionScreen::OnBack(UILib::CBasicButton*)
{
    // Clicks are ignored unless the base reports it is waiting for the player.
    if (!IsWaitingForPlayer())
    {
        return;
    }
    PlayMenuSound(true);
    SetNextScreen("freeplay");
}

int CLevelSelectionScreen::FindSlot(const UILib::CWindow* window) const
{
    if (window == nullptr || GetPanel() == nullptr)
    {
        return -1;
    }
    for (int i = 0; i < SlotCount; ++i)
    {
        // Either the button or its number label identifies the slot, since both carry the
        // mouse-move handler.
        if (window == m_slots[i].button || window == m_slots[i].number)
        {
            return i;
        }
    }
    return -1;
}

void CLevelSelectionScreen::OnLevel(UILib::CBasicButton* button)
{
    const int slot = FindSlot(button);
    // A button that is not a slot, or a click while the base is not waiting for the player, does
    // nothing.
    if (slot < 0 || !IsWaitingForPlayer())
    {
        return;
    }
    const std::int32_t level = m_first + slot;
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    GameLib::CGameLibApplication* application =
        GetUserInterface() != nullptr ? GetUserInterface()->GetApplication() : nullptr;
    if (context == nullptr || application == nullptr)
    {
        return;
    }
    // FindUnreadableLevel gives the name of a file it could not read, or an empty string when the
    // level can be loaded.
    const std::string unreadable = FindUnreadableLevel(context->GetLevelFiles(), level,
                                                       context->GetMapIndex(), application->GetPathAliases());
    if (!unreadable.empty())
    {
        PlayMenuSound(true);
        BaseLib::DebugOutput("Level selection: level %d (\"%s\") cannot be read; not started\n", level + 1,
                             unreadable.c_str());
        // The player stays on this page. The error labels stay up until the next accepted click or
        // OnStart.
        ShowUnreadableLevel(unreadable);
        return;
    }
    // An accepted click clears any earlier refusal before the level is started.
    ShowUnreadableLevel("");
    PlayMenuSound(false);
    if (SaveGameManager* saveGames = GetUserInterface()->GetSaveGameManager())
    {
        // The selection is recorded before the world is told to switch level. Then the puzzle
        // screen named by the user interface follows.
        saveGames->SetSelectedLevel(level);
    }
    if (GetWorld() != nullptr && GetWorld()->GetCommandQueue() != nullptr)
    {
        GetWorld()->GetCommandQueue()->PostCommand("SwitchToLevel", level);
    }
    SetNextScreen(GetUserInterface()->GetPuzzleScreenName());
}

void CLevelSelectionScreen::ShowUnreadableLevel(const std::string& file)
{
    if (m_levelErrorLabel != nullptr)
    {
        m_levelErrorLabel->SetVisible(!file.empty());
    }
    if (m_levelErrorFileLabel != nullptr)
    {
        // The file label gets the short file name, which is empty when hiding.
        m_levelErrorFileLabel->SetText(BaseLib::CString(ShortFileName(file).c_str()));
        m_levelErrorFileLabel->SetVisible(!file.empty());
    }
}

void CLevelSelectionScreen::ShowLevelInfo(UILib::CWindow* window, BaseLib::CPoint&)
{
    if (GetPanel() == nullptr)
    {
        return;
    }
    const int slot = FindSlot(window);
    // With slot -1, level is m_first - 1, but the slot test below rejects it before any record is
    // read.
    const std::int32_t level = m_first + slot;
    GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    const MapProgress* map = context != nullptr ? context->GetCurrentMapProgress() : nullptr;
    // A record is read only for a slot inside the used records; otherwise both labels show "---".
    const LevelRecord* record = slot >= 0 && map != nullptr && level >= 0 && level < map->GetUsedRecordCount()
                                    ? &map->GetLevelRecord(level)
                                    : nullptr;
    char moves[32] = "---";
    char time[32] = "---";
    if (record != nullptr && record->IsSolved())
    {
        // Moves are shown only for solved levels.
        std::snprintf(moves, sizeof(moves), "%u", record->GetBestMoves());
        if (record->GetBestValue() != LevelRecord::NoTime)
        {
            // The best value is shown as minutes and two-digit seconds: 125 gives "2:05". NoTime
            // keeps "---".
            std::snprintf(time, sizeof(time), "%d:%02d", record->GetBestValue() / 60,
                          record->GetBestValue() % 60);
        }
    }
    if (m_bestMovesLabel != nullptr)
    {
        m_bestMovesLabel->SetText(moves);
    }
    if (m_bestTimeLabel != nullptr)
    {
        m_bestTimeLabel->SetText(time);
    }
}
