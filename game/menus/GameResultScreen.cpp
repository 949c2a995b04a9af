/*
 * Runs the level result page. It waits until the world's command queue is empty, then copies the
 * run's progress into the current profile and saves it. It fills the labels for moves, time, best
 * values and star limits, and picks which buttons to show from the play mode. During MainMenu it
 * plays the star sound and reveals the stars one at a time over time.
 */
#include "game/menus/GameResultScreen.h"

#include "foundation/Debug.h"
#include "framework/CommandQueue.h"
#include "game/context/GameContext.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "sound/SoundDevice.h"
#include "sound/SoundDeviceRegistry.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace
{

// Labels are stored by position and read through LabelIndex, so this order must follow that enum.
constexpr const char* kLabelNames[] = {"levellabel",      "moveslabel",     "bestmoveslabel",
                                       "timelabel",       "besttimelabel",  "3goldmoveslabel",
                                       "2goldmoveslabel", "1goldmoveslabel"};
constexpr const char* kGoldLabelNames[] = {"goldlabel1", "goldlabel2", "goldlabel3"};
// Indexed by the star count; entry 0 is never played because a run with no stars returns before
// any sound.
constexpr const char* kGoldSounds[] = {nullptr, "sound>1star.wav", "sound>2stars.wav", "sound>3stars.wav"};
constexpr std::int32_t kPlayModeMap = 1;
constexpr std::int32_t kPlayModeBasic = 2;

} // namespace

CGameResultScreen::CGameResultScreen(GameUserInterface* userInterface, GameWorld* world)
    : CBookMenuScreen(userInterface, world, "gameresult", PageGameResult, "interface>gameresultscreen.xml")
{}

void CGameResultScreen::OnActivate()
{
    CBookMenuScreen::OnActivate();
    CreateWindows();
}

void CGameResultScreen::BindControls(UILib::CWindow& panel)
{
    m_continueButton = BindButton(panel, "continuebutton", &CGameResultScreen::OnContinue);
    BindButton(panel, "retrybutton", &CGameResultScreen::OnRetry);
    m_backToMenuButton = BindButton(panel, "backtomenubutton", &CGameResultScreen::OnBackToMenu);
    m_nextButton = BindButton(panel, "nextbutton", &CGameResultScreen::OnNext);
    for (int i = 0; i < LabelCount; ++i)
    {
        m_labels[i] = static_cast<UILib::CLabel*>(FindControl(panel, kLabelNames[i], "CLabel"));
    }
    for (int i = 0; i < 3; ++i)
    {
        m_goldLabels[i] = FindControl(panel, kGoldLabelNames[i], "CLabel");
    }
}

bool CGameResultScreen::OnStart()
{
    // The commands posted at the level's end carry this run's result into the game context.
    const GameLib::CCommandQueue* commands = GetWorld() != nullptr ? GetWorld()->GetCommandQueue() : nullptr;
    if (commands != nullptr && !commands->IsEmpty())
    {
        // Returning false while commands are still queued keeps the page from saving a result the
        // context does not yet hold.
        return false;
    }
    SaveProgress();
    return true;
}

void CGameResultScreen::SaveProgress()
{
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    // Results from developer levels are never written to a profile.
    if (context != nullptr && context->IsDeveloperLevel())
    {
        return;
    }
    SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    CQuarrowSaveGame* profile = saveGames != nullptr ? saveGames->GetSaveGameList().GetCurrent() : nullptr;
    if (context == nullptr || profile == nullptr)
    {
        BaseLib::DebugOutput("GameResult: no current profile; the progress is not saved\n");
        return;
    }
    // The context's progress replaces the profile's, and then the whole list is written to the
    // file.
    profile->GetProgress().CopyProgress(context->GetProgress());
    saveGames->GetSaveGameList().Save();
}

std::int32_t CGameResultScreen::GetGold() const
{
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    // The count is clamped so that it can index kGoldSounds and the three star labels safely; for
    // example, 5 stars become 3 and -1 becomes 0.
    return context != nullptr ? std::clamp(context->GetLastResult().stars, 0, 3) : 0;
}

std::int32_t CGameResultScreen::GetPlayMode() const
{
    const SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    // Falls back to the map play mode when there is no save-game manager.
    return saveGames != nullptr ? saveGames->GetPlayMode() : kPlayModeMap;
}

void CGameResultScreen::OnEnterFadeIn()
{
    if (GetPanel() == nullptr)
    {
        return;
    }
    // Every star label is hidden before the fade-in; OnUpdateMainMenu only ever shows them.
    for (UILib::CWindow* gold : m_goldLabels)
    {
        if (gold != nullptr)
        {
            gold->SetVisible(false);
        }
    }
    FillLabels();
    ShowButtons();
}

void CGameResultScreen::SetLabel(LabelIndex label, const char* text)
{
    if (m_labels[label] != nullptr)
    {
        m_labels[label]->SetText(text);
    }
}

void CGameResultScreen::FillLabels()
{
    GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    if (context == nullptr)
    {
        return;
    }
    const LevelResult& result = context->GetLastResult();
    const LevelRecord* record = context->GetCurrentLevelRecord();
    char text[32];
    if (context->IsDeveloperLevel())
    {
        SetLabel(LevelLabel, DeveloperLevelName(context->GetDeveloperLevel()).c_str());
    }
    else
    {
        // The map index followed by the level number counted from 1: map 2 with level index 4
        // shows "2-05".
        std::snprintf(text, sizeof(text), "%d-%02d", context->GetMapIndex(), context->GetLevelIndex() + 1);
        SetLabel(LevelLabel, text);
    }
    std::snprintf(text, sizeof(text), "%d", result.moves);
    SetLabel(MovesLabel, text);
    // The space flag puts a space in front of a positive minute count: 125 seconds shows " 2:05".
    std::snprintf(text, sizeof(text), "% d:%02d", result.seconds / 60, result.seconds % 60);
    SetLabel(TimeLabel, text);
    // A level never solved has no best values; its record's markers for none are no numbers to show.
    if (record != nullptr && record->GetBestMoves() != LevelRecord::NoMoves)
    {
        std::snprintf(text, sizeof(text), "%u", record->GetBestMoves());
        SetLabel(BestMovesLabel, text);
    }
    else
    {
        SetLabel(BestMovesLabel, "---");
    }
    if (record != nullptr && record->GetBestValue() != LevelRecord::NoTime)
    {
        std::snprintf(text, sizeof(text), "% d:%02d", record->GetBestValue() / 60,
                      record->GetBestValue() % 60);
        SetLabel(BestTimeLabel, text);
    }
    else
    {
        SetLabel(BestTimeLabel, "---");
    }
    const LabelIndex limits[] = {OneGoldMovesLabel, TwoGoldMovesLabel, ThreeGoldMovesLabel};
    for (int gold = 1; gold <= 3; ++gold)
    {
        // Star limits are filled from one star up to three, each into its matching label.
        std::snprintf(text, sizeof(text), "%d", context->GetStarMoveLimit(gold));
        SetLabel(limits[gold - 1], text);
    }
}

bool CGameResultScreen::IsDeveloperLevel() const
{
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    return context != nullptr && context->IsDeveloperLevel();
}

std::string CGameResultScreen::DeveloperLevelName(const std::string& file)
{
    // The file's name with the folder it lies in: "basic/05.blvl" tells the level apart from
    // "jungle/05.blvl".
    const std::filesystem::path path(file);
    const std::filesystem::path folder = path.parent_path().filename();
    // A file lying at the root has no folder, so only its file name is shown. The generic string
    // always uses forward slashes.
    return folder.empty() ? path.filename().string() : (folder / path.filename()).generic_string();
}

void CGameResultScreen::ShowButtons()
{
    const std::int32_t playMode = GetPlayMode();
    // A developer level has neither a map to go on with nor a next level.
    const bool developer = IsDeveloperLevel();
    // Continue appears only for a map run. Every other run gets back-to-menu, and Next also
    // appears unless it is a developer level.
    const bool fromMap = playMode == kPlayModeMap && !developer;
    if (m_continueButton != nullptr)
    {
        m_continueButton->SetVisible(fromMap);
    }
    if (m_backToMenuButton != nullptr)
    {
        m_backToMenuButton->SetVisible(!fromMap);
    }
    if (m_nextButton == nullptr)
    {
        return;
    }
    m_nextButton->SetVisible(!fromMap && !developer);
    if (fromMap || developer)
    {
        return;
    }
    GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    const MapProgress* map = context != nullptr ? context->GetCurrentMapProgress() : nullptr;
    const SaveGameManager* saveGames = GetUserInterface()->GetSaveGameManager();
    // The next level is the selected one plus one: with level 4 selected, Next looks at record 5
    // and needs more than 5 records in use.
    const std::int32_t next = (saveGames != nullptr ? saveGames->GetSelectedLevel() : 0) + 1;
    const bool exists = map != nullptr && next >= 0 && next < map->GetUsedRecordCount();
    // Basic levels open one after another; elsewhere only a level solved before can be replayed.
    const bool enabled = exists && (playMode == kPlayModeBasic || map->GetLevelRecord(next).IsSolved());
    m_nextButton->SetDisabled(!enabled);
}

void CGameResultScreen::OnEnterMainMenu()
{
    // Resets the clock that the staggered star display measures from.
    m_elapsed = 0.0;
    const std::int32_t gold = GetGold();
    if (gold == 0)
    {
        return;
    }
    SoundLib::CSoundDeviceRegistry* sound = SoundLib::CSoundDeviceRegistry::GetExistingInstance();
    if (SoundLib::CSoundDevice* device = sound != nullptr ? sound->GetDevice(0) : nullptr)
    {
        // Plays one sound for the whole count, chosen by the number of stars earned.
        device->PlayOneShot(kGoldSounds[gold], 100, 0, false);
    }
}

void CGameResultScreen::OnUpdateMainMenu()
{
    if (GetUserInterface() != nullptr)
    {
        m_elapsed += GetUserInterface()->GetTimeStep();
    }
    if (GetPanel() == nullptr)
    {
        return;
    }
    const std::int32_t gold = GetGold();
    // The first star shows at once; the second and third appear once the elapsed time passes their
    // delays, and only when they were earned.
    const bool shown[] = {gold >= 1, m_elapsed > SecondGoldDelay && gold >= 2,
                          m_elapsed > ThirdGoldDelay && gold >= 3};
    for (int i = 0; i < 3; ++i)
    {
        if (shown[i] && m_goldLabels[i] != nullptr)
        {
            m_goldLabels[i]->SetVisible(true);
        }
    }
}

void CGameResultScreen::OnQuitAction()
{
    // Escape acts as back-to-menu, even on a map run where that button is hidden.
    OnBackToMenu(nullptr);
}

void CGameResultScreen::OnContinue(UILib::CBasicButton*)
{
    if (!IsWaitingForPlayer())
    {
        return;
    }
    PlayMenuSound(false);
    SetNextScreen("map");
}

void CGameResultScreen::OnRetry(UILib::CBasicButton*)
{
    if (!IsWaitingForPlayer())
    {
        return;
    }
    PlayMenuSound(false);
    SetNextScreen(GetUserInterface()->GetPuzzleScreenName());
}

void CGameResultScreen::OnNext(UILib::CBasicButton*)
{
    SaveGameManager* saveGames = GetUserInterface()->GetSaveGameManager();
    if (!IsWaitingForPlayer() || saveGames == nullptr)
    {
        return;
    }
    PlayMenuSound(false);
    // The selected level is advanced before SwitchToLevel is posted, so the command carries the
    // new index.
    saveGames->SetSelectedLevel(saveGames->GetSelectedLevel() + 1);
    if (GetWorld() != nullptr && GetWorld()->GetCommandQueue() != nullptr)
    {
        GetWorld()->GetCommandQueue()->PostCommand("SwitchToLevel", saveGames->GetSelectedLevel());
    }
    SetNextScreen(GetUserInterface()->GetPuzzleScreenName());
}

void CGameResultScreen::OnBackToMenu(UILib::CBasicButton*)
{
    if (!IsWaitingForPlayer())
    {
        return;
    }
    PlayMenuSound(true);
    // Developer levels go back to the developer menu, map runs go to the map, and every other run
    // goes to the level selection.
    SetNextScreen(IsDeveloperLevel() ? "devmenu" : GetPlayMode() == kPlayModeMap ? "map" : "levelselection");
}
