/*
 * Runs the world-map screen as a state machine: Start builds the windows and renderer, FadeIn
 * leads to Walking, from which the game state leads to a level, a map selection dialog or a
 * cut-scene, and FadeOut leaves for m_nextScreen. Activation posts map commands to the world's
 * command queue and sets up ambience; deactivation deletes the renderer and sequence player and
 * posts the reverse commands. HUD windows are found by name in three layouts loaded into one
 * panel; a missing window is traced and its part skipped. Clicks and buttons become game input
 * channel commands, and the screen refreshes the HUD, the cell's buttons and a cross-faded mood
 * picture from the map every frame.
 */
#include "game/map/MapScreen.h"

#include "foundation/Color.h"
#include "foundation/Debug.h"
#include "foundation/String.h"
#include "framework/CommandQueue.h"
#include "framework/GameLibApplication.h"
#include "framework/InputManager.h"
#include "framework/UIScreen.h"
#include "game/content/FileTranslator.h"
#include "game/content/LevelList.h"
#include "game/context/GameContext.h"
#include "game/input/GameCommand.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/map/EditableMap.h"
#include "game/savegame/QuarrowSaveGame.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "game/screen/ScreenFader.h"
#include "game/screen/ScreenPanel.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "ui/Bitmap.h"
#include "ui/Panel.h"
#include "ui/TextureCanvas.h"
#include "ui/UILibSystem.h"
#include "ui/Window.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"
#include "ui/controls/ScrollWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace
{

constexpr const char* kMainLayout = "interface>mapscreen.xml";
constexpr const char* kCutsceneLayout = "interface>mapscreen_cutscenewindow.xml";
constexpr const char* kSelectionLayout = "interface>mapscreen_mapselection.xml";
constexpr float kFadeSeconds = 0.5f;
// Play mode handed to the save-game manager while this screen is active.
constexpr std::int32_t kMapPlayMode = 1;
// Maps 1 to 4 and the treasure gold.
constexpr std::uint32_t kGoldMask = 286;
// Figure and click each within 0.4 of the cell's centre.
constexpr float kNearCentreSquared = 0.16f;

// May return null (no window system); every caller checks.
UILib::CWindowManager* WindowManager()
{
    return UILib::CWindowManager::GetInstance();
}

void Show(UILib::CWindow* window, bool shown)
{
    if (window != nullptr)
    {
        window->SetVisible(shown);
    }
}

void SetNumber(UILib::CLabel* label, int value)
{
    if (label != nullptr)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", value);
        label->SetText(text);
    }
}

bool NearCentre(float x, float y)
{
    // Offset from the cell's centre: x 3.8 gives 0.3, y 5.5 gives 0, and 0.09 is within 0.16; x
    // 3.9 with y 5.9 gives 0.32 and is not.
    const float fx = x - std::floor(x) - 0.5f;
    const float fy = y - std::floor(y) - 0.5f;
    return fx * fx + fy * fy <= kNearCentreSquared;
}

// Raises the window above its siblings, and only there: activating it would raise its ancestors too,
// lifting the whole HUD layout over an open dialog or cut-scene window.
void BringToFrontOfSiblings(UILib::CWindow* window)
{
    if (UILib::CWindow* parent = window->GetParent())
    {
        const UILib::Handle handle = window->GetHandle();
        // Removing and re-adding the handle makes the window the last child of its parent.
        parent->RemoveChild(handle);
        parent->AddChild(handle);
    }
}

// Raises the window and its ancestors below the top one above their siblings. A dialog opened over the
// HUD needs it: a click on a HUD button activated the HUD's layout, which then stands in front, and a
// window manager's activation does nothing for a window that already has the focus.
void BringToFrontBelow(UILib::CWindow* window, const UILib::CWindow* top)
{
    // Stops before top, e.g. the dialog and its layout windows are raised but the panel is not.
    for (UILib::CWindow* raised = window; raised != nullptr && raised != top; raised = raised->GetParent())
    {
        BringToFrontOfSiblings(raised);
    }
}

// A mood window with its own canvas (a layout may give it one) is drawn at the opacity; one without is
// drawn whole while shown, the picture coming in front at the start of the cross-fade.
void SetOpacity(UILib::CWindow* window, float opacity)
{
    // Windows without a texture canvas ignore the opacity.
    if (auto* canvas = dynamic_cast<UILib::CTextureCanvas*>(window->GetCanvas(false)))
    {
        canvas->SetTransparency(opacity);
    }
}

} // namespace

GameLib::CUIScreen* CreateMapScreen(GameUserInterface* userInterface, GameWorld* world)
{
    return new CMapScreen(userInterface, world);
}

CMapScreen::CMapScreen(GameUserInterface* userInterface, GameWorld* world)
    : CQuarrowUIScreen(userInterface, world)
{
    // Each state takes up to three handlers, in enter, update and leave order: Walking's update is
    // OnCommand, and SequenceEnd's leave, EndSequence, deletes the sequence player.
    m_states.AddState("Start", this, &CMapScreen::OnStart);
    m_states.AddState("FadeIn", this, &CMapScreen::EnterFadeIn, &CMapScreen::UpdateFadeIn);
    m_states.AddState("SelectMap", this, &CMapScreen::EnterSelectMap, &CMapScreen::UpdateSelectMap,
                      &CMapScreen::LeaveSelectMap);
    m_states.AddState("Walking", this, &CMapScreen::EnterWalking, &CMapScreen::OnCommand,
                      &CMapScreen::LeaveWalking);
    m_states.AddState("SequenceStart", this, &CMapScreen::EnterSequenceStart,
                      &CMapScreen::UpdateSequenceStart, &CMapScreen::LeaveSequenceStart);
    m_states.AddState("Sequence", this, &CMapScreen::EnterSequence, &CMapScreen::UpdateSequence,
                      &CMapScreen::LeaveSequence);
    m_states.AddState("SequenceEnd", this, &CMapScreen::EnterSequenceEnd, &CMapScreen::UpdateSequenceEnd,
                      &CMapScreen::EndSequence);
    m_states.AddState("FadeOut", this, &CMapScreen::EnterFadeOut, &CMapScreen::UpdateFadeOut);
    m_states.SetState("Start");
}

CMapScreen::~CMapScreen()
{
    // The player is shut down before it is deleted.
    if (m_sequencePlayer != nullptr)
    {
        m_sequencePlayer->Shutdown();
        delete std::exchange(m_sequencePlayer, nullptr);
    }
    delete std::exchange(m_renderer, nullptr);
    delete std::exchange(m_sequenceDialog, nullptr);
    // The panel is found through its handle, so one the window system already deleted is not
    // deleted again.
    UILib::CWindow::Delete(GetPanel());
}

UILib::CWindow* CMapScreen::GetPanel() const
{
    UILib::CWindowManager* windows = WindowManager();
    // Resolved each time from the handle, so a panel the window system deleted gives null rather
    // than a stale pointer.
    return m_panel != 0 && windows != nullptr ? windows->Resolve(m_panel) : nullptr;
}

CEditableMap* CMapScreen::GetPlayableMap() const
{
    CEditableMap* map = GetWorld() != nullptr ? GetWorld()->GetMap() : nullptr;
    // Null also for a map with no cells, so every user of the map can rely on a grid of at least 1
    // x 1.
    return map != nullptr && map->GetSize().cx > 0 && map->GetSize().cy > 0 ? map : nullptr;
}

std::int32_t CMapScreen::GetGameState() const
{
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    // Without a context every state test in this file fails and the screen stays in Walking.
    return context != nullptr ? context->GetState() : GameContext::NoGame;
}

void CMapScreen::PostWorldCommand(const std::string& name, const std::string& argument)
{
    // Without a queue the command is dropped without trace.
    if (GetWorld() != nullptr && GetWorld()->GetCommandQueue() != nullptr)
    {
        GetWorld()->GetCommandQueue()->PostCommand(name, argument);
    }
}

void CMapScreen::Update()
{
    // The state's update runs first, so the renderer draws the map as the state left it in the
    // same frame.
    m_states.UpdateState();
    const double dt = GetUserInterface() != nullptr ? GetUserInterface()->GetTimeStep() : 0.0;
    m_ambience.Update(dt);
    UpdateMoodImage(dt);
    if (m_renderer != nullptr)
    {
        m_renderer->Update(dt);
    }
}

void CMapScreen::OnActivate()
{
    GameUserInterface* ui = GetUserInterface();
    SaveGameManager* saveGames = ui != nullptr ? ui->GetSaveGameManager() : nullptr;
    if (saveGames != nullptr)
    {
        saveGames->SetPlayMode(kMapPlayMode);
    }
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    // The region drives both the map set in the world and the ambience chosen below; it is 0
    // without a context.
    const std::int32_t region = context != nullptr ? context->GetProgress().GetCurrentMap() : 0;
    PostWorldCommand("SetMap", std::to_string(region));
    PostWorldCommand("StartMap", "");
    PostWorldCommand("SetUserControlEnabled", "true");
    PostWorldCommand("SetPause", "false");
    if (ui != nullptr)
    {
        ui->SetCursorVisible(true);
    }
    m_ambience.Clear();
    // Ambience is built only when the music option is on; otherwise it stays empty after Clear.
    if (saveGames != nullptr && saveGames->GetCurrentOptions().music != 0)
    {
        SetUpAmbience(region);
    }
    // Each activation goes through Start again, so windows built earlier are reused but the
    // renderer is built anew.
    m_states.SetState("Start");
}

void CMapScreen::SetUpAmbience(std::int32_t region)
{
    // Adds count files numbered from 0: "frogs%02d" with 5 gives frogs00 to frogs04.
    const auto numbered = [this](const char* format, int count) {
        for (int i = 0; i < count; ++i)
        {
            char file[64];
            std::snprintf(file, sizeof(file), format, i);
            m_ambience.AddOneShot(file);
        }
    };
    switch (region)
    {
    case 2:
        m_ambience.SetLoop("sound>swamp/swamploop.wav");
        m_ambience.AddOneShot("sound>swamp/duck.wav");
        numbered("sound>swamp/frogs%02d.wav", 5);
        break;
    case 3:
        numbered("sound>cave/drop%02d.wav", 3);
        break;
    case 4:
        m_ambience.SetLoop("sound>temple/temple01.wav");
        // The temple only loops, so the pause and pitch ranges below are not set for it.
        return;
    default:
        m_ambience.SetLoop("sound>jungle/jungleloop.wav");
        numbered("sound>jungle/jbird%02d.wav", 5);
        break;
    }
    m_ambience.SetPauseRange(1.0f, 2.5f);
    m_ambience.SetPitchRange(0.9f, 1.1f);
}

void CMapScreen::DeleteSequencePlayer()
{
    if (m_sequencePlayer != nullptr)
    {
        m_sequencePlayer->Shutdown();
        delete std::exchange(m_sequencePlayer, nullptr);
    }
    if (UILib::CWindowManager* windows = WindowManager(); windows != nullptr && m_cutsceneWindow != nullptr)
    {
        // The cut-scene window no longer holds the mouse once its player is gone.
        windows->RemoveModalWindow(m_cutsceneWindow);
    }
    // Cleared only after EnterSequenceEnd has read it to choose the out animation.
    m_cutsceneShown = false;
}

void CMapScreen::OnDeactivate()
{
    // Windows the window system took down meanwhile (at shut-down) are no longer touched.
    const bool windowsAlive = GetPanel() != nullptr;
    // With the panel gone, the window pointers would dangle, so they are dropped before anything
    // below touches them.
    if (!windowsAlive)
    {
        m_cutsceneWindow = nullptr;
        m_mapSelectionDialog = nullptr;
    }
    DeleteSequencePlayer();
    if (m_renderer != nullptr)
    {
        // Release runs before the delete, so the renderer's windows go while the window system
        // still has them.
        m_renderer->Release();
        delete std::exchange(m_renderer, nullptr);
    }
    delete std::exchange(m_sequenceDialog, nullptr);
    // A dialog left open (the screen left during the map selection) must not keep the mouse from the
    // next screen.
    if (UILib::CWindowManager* windows = WindowManager();
        windows != nullptr && m_mapSelectionDialog != nullptr)
    {
        windows->RemoveModalWindow(m_mapSelectionDialog);
    }
    Show(GetPanel(), false);
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->SetCursorVisible(false);
    }
    // The reverse of the commands posted in OnActivate.
    PostWorldCommand("ShutMap", "");
    PostWorldCommand("SetPause", "true");
    PostWorldCommand("SetUserControlEnabled", "false");
    m_ambience.Stop();
}

void CMapScreen::CreateWindows()
{
    UILib::CWindow* root = ScreenLayerRoot();
    if (root == nullptr)
    {
        BaseLib::DebugOutput("Map screen: no window system; the screen has no windows\n");
        return;
    }
    UILib::CWindowFactory* factory = UILib::CUILibSystem::GetInstance()->GetWindowFactory();
    // A fully transparent panel the size of the screen layer; only its handle is kept, and
    // GetPanel resolves it.
    UILib::CPanel* panel = CreateScreenPanel(root->GetSize(), BaseLib::CColor(255, 255, 255, 0));
    root->AddChild(panel->GetHandle());
    m_panel = panel->GetHandle();
    const CFileTranslator* translator =
        GetUserInterface() != nullptr ? GetUserInterface()->GetFileTranslator() : nullptr;
    for (const char* layout : {kMainLayout, kCutsceneLayout, kSelectionLayout})
    {
        // A layout that does not load is traced by the factory; the windows it should hold are then
        // traced one by one below.
        factory->LoadLayout(translator != nullptr ? translator->Translate(layout) : layout, panel);
    }

    const auto find = [panel](const char* name, const char* className, const char* layout,
                              bool optional = false) -> UILib::CWindow* {
        // Searched through all descendants by name and, when given, by class.
        UILib::CWindow* window = panel->FindChildByName(BaseLib::CString(name), true, className);
        if (window == nullptr && !optional)
        {
            BaseLib::DebugOutput(
                "Map screen: layout \"%s\" has no window \"%s\"%s%s; that part is left out\n", layout, name,
                className != nullptr ? " of the class " : "", className != nullptr ? className : "");
        }
        return window;
    };
    const auto button = [&](const char* name, const char* layout,
                            void (CMapScreen::*handler)(UILib::CBasicButton*)) {
        auto* found = static_cast<UILib::CButton*>(find(name, "CButton", layout));
        if (found != nullptr)
        {
            // Clicks call the given member on this screen.
            found->SetOnClick(UILib::CButtonCallback::Bind(this, handler));
        }
        return found;
    };
    const auto label = [&](const char* name, const char* layout, bool optional = false) {
        return static_cast<UILib::CLabel*>(find(name, "CLabel", layout, optional));
    };

    m_menuButton = button("menubutton", kMainLayout, &CMapScreen::OnMenuButton);
    m_playButton = button("playbutton", kMainLayout, &CMapScreen::OnPlayButton);
    m_openButton = button("openbutton", kMainLayout, &CMapScreen::OnOpenButton);
    m_leaveButton = button("leavebutton", kMainLayout, &CMapScreen::OnLeaveButton);
    const char* const keyNames[3][2] = {
        {"yellowkeylabel", "yellowkey"}, {"redkeylabel", "redkey"}, {"bluekeylabel", "bluekey"}};
    for (int key = 0; key < 3; ++key)
    {
        m_keyLabels[key] = label(keyNames[key][0], kMainLayout);
        m_keyIcons[key] = find(keyNames[key][1], nullptr, kMainLayout);
    }
    m_goldLabel = label("goldlabel", kMainLayout);
    m_goldIcon = find("goldicon", nullptr, kMainLayout);
    m_mapSelectionDialog = find("mapselectiondialog", nullptr, kSelectionLayout);
    m_regionButtons[0] = button("junglebutton", kSelectionLayout, &CMapScreen::OnJungleButton);
    m_regionButtons[1] = button("swampbutton", kSelectionLayout, &CMapScreen::OnSwampButton);
    m_regionButtons[2] = button("cavebutton", kSelectionLayout, &CMapScreen::OnCaveButton);
    m_regionButtons[3] = button("templebutton", kSelectionLayout, &CMapScreen::OnTempleButton);
    m_placeholders[0] = find("swampplaceholder", nullptr, kSelectionLayout);
    m_placeholders[1] = find("caveplaceholder", nullptr, kSelectionLayout);
    m_placeholders[2] = find("templeplaceholder", nullptr, kSelectionLayout);
    m_cutsceneWindow = find("cutscenewindow", nullptr, kCutsceneLayout, true);
    // The canvas is traced as missing only when its window exists.
    m_cutsceneCanvas = find("cutscenecanvas", nullptr, kCutsceneLayout, m_cutsceneWindow == nullptr);
    m_moodWindows[0] = label("mood1", kMainLayout, true);
    m_moodWindows[1] = label("mood2", kMainLayout, true);
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "pylon" + std::to_string(i + 1);
        m_pylons[i] = find(name.c_str(), nullptr, kMainLayout);
        // Pylons and coins start hidden; UpdateHud shows as many as the map and rating give.
        Show(m_pylons[i], false);
    }
    for (int i = 0; i < 3; ++i)
    {
        const std::string name = "coin" + std::to_string(i + 1);
        m_coins[i] = find(name.c_str(), nullptr, kMainLayout);
        Show(m_coins[i], false);
    }
    m_levelLabel = label("levellabel", kMainLayout);
    m_levelErrorLabel = find("levelerrorlabel", nullptr, kMainLayout);
    m_levelErrorFileLabel = label("levelerrorfilelabel", kMainLayout);
    m_playingField = find("playingfield", nullptr, kMainLayout);
    // Hidden until OnStart shows it.
    panel->SetVisible(false);
    if (GetUserInterface() != nullptr)
    {
        GetUserInterface()->ResetTimeStep();
    }
}

void CMapScreen::CreateRenderer()
{
    CEditableMap* map = GetPlayableMap();
    if (map == nullptr)
    {
        BaseLib::DebugOutput("Map screen: the world has no map with cells; no map is shown\n");
        return;
    }
    // The screen is the renderer's owner and receives its pointer calls; the renderer has no
    // windows until OnStart gives it the playing field.
    m_renderer = new CMapRenderer2D(this, map);
    if (GetUserInterface() != nullptr)
    {
        GetUserInterface()->ResetTimeStep();
    }
}

void CMapScreen::WalkTo(int x, int y)
{
    const CEditableMap* map = GetPlayableMap();
    // The outer ring of cells is refused: on a 20 x 15 map only x 1 to 18 and y 1 to 13 can be
    // walked to.
    if (map == nullptr || x <= 0 || y <= 0 || x >= map->GetSize().cx - 1 || y >= map->GetSize().cy - 1)
    {
        return;
    }
    if (CQuarrowInputChannel* channel = GetWorld()->GetGameInputChannel())
    {
        channel->PushMapWalkTo(static_cast<float>(x), static_cast<float>(y));
    }
}

void CMapScreen::OnCellClicked(int x, int y, float px, float py)
{
    const CEditableMap* map = GetPlayableMap();
    if (map == nullptr || x <= 0 || y <= 0 || x >= map->GetSize().cx - 1 || y >= map->GetSize().cy - 1)
    {
        return;
    }
    CQuarrowInputChannel* channel = GetWorld()->GetGameInputChannel();
    if (channel == nullptr)
    {
        return;
    }
    const BaseLib::CPoint figureCell = map->GetPlayerCell();
    const BaseLib::CVector2 figure = map->GetPlayerPosition();
    // An action is chosen only when both the figure and the click are near the centre of the
    // figure's own cell.
    if (figureCell.x == x && figureCell.y == y && NearCentre(figure.x, figure.y) && NearCentre(px, py))
    {
        const MapCell& cell = map->GetCell(x, y);
        const auto fx = static_cast<float>(x);
        const auto fy = static_cast<float>(y);
        // At most one action, in this order: open a locked cell, take an exit, start a level that
        // can be read.
        if (map->IsCellLocked(x, y))
        {
            channel->PushMapEnterCell(fx, fy);
        }
        else if (cell.IsExit())
        {
            channel->PushMapExit(fx, fy);
        }
        else if (cell.HasPuzzle() && CanStartLevel(x, y))
        {
            channel->PushMapStartLevel(fx, fy);
        }
    }
    // The walk is pushed after any action, also when the click chose one.
    channel->PushMapWalkTo(static_cast<float>(x), static_cast<float>(y));
}

void CMapScreen::OnMenuButton(UILib::CBasicButton*)
{
    m_nextScreen = "gamemenu";
}

void CMapScreen::PushForFigureCell(int kind)
{
    const CEditableMap* map = GetPlayableMap();
    CQuarrowInputChannel* channel = GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr;
    // Buttons act only while the map is running, not during walks, levels or cut-scenes.
    if (map == nullptr || channel == nullptr || GetGameState() != GameContext::MapRunning)
    {
        return;
    }
    const BaseLib::CPoint cell = map->GetPlayerCell();
    const auto x = static_cast<float>(cell.x);
    const auto y = static_cast<float>(cell.y);
    switch (static_cast<GameCommandKind>(kind))
    {
    case GameCommandKind::MapEnterCell:
        channel->PushMapEnterCell(x, y);
        break;
    case GameCommandKind::MapStartLevel:
        if (map->GetCell(cell.x, cell.y).HasPuzzle() && CanStartLevel(cell.x, cell.y))
        {
            channel->PushMapStartLevel(x, y);
        }
        break;
    case GameCommandKind::MapExit:
        channel->PushMapExit(x, y);
        break;
    default:
        break;
    }
}

bool CMapScreen::CanStartLevel(int x, int y)
{
    const CEditableMap* map = GetPlayableMap();
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    GameLib::CGameLibApplication* application =
        GetUserInterface() != nullptr ? GetUserInterface()->GetApplication() : nullptr;
    if (map == nullptr || context == nullptr || application == nullptr)
    {
        return false;
    }
    const std::int32_t level = map->GetCell(x, y).puzzle;
    // An empty result means the level file can be read.
    const std::string unreadable = FindUnreadableLevel(context->GetLevelFiles(), level,
                                                       context->GetMapIndex(), application->GetPathAliases());
    if (unreadable.empty())
    {
        ShowUnreadableLevel("");
        return true;
    }
    BaseLib::DebugOutput("Map screen: the level of cell (%d, %d), level %d (\"%s\"), cannot be read; not "
                         "started\n",
                         x, y, level + 1, unreadable.c_str());
    // Remembered so UpdateCellInfo can take the message down once the figure leaves this cell.
    m_refusedCell = BaseLib::CPoint(x, y);
    ShowUnreadableLevel(unreadable);
    return false;
}

void CMapScreen::ShowUnreadableLevel(const std::string& file)
{
    if (file.empty())
    {
        // An empty name also forgets the refused cell.
        m_refusedCell = BaseLib::CPoint(-1, -1);
    }
    Show(m_levelErrorLabel, !file.empty());
    if (m_levelErrorFileLabel != nullptr)
    {
        m_levelErrorFileLabel->SetText(BaseLib::CString(ShortFileName(file).c_str()));
        m_levelErrorFileLabel->SetVisible(!file.empty());
    }
}

void CMapScreen::OnPlayButton(UILib::CBasicButton*)
{
    PushForFigureCell(static_cast<int>(GameCommandKind::MapStartLevel));
}

void CMapScreen::OnOpenButton(UILib::CBasicButton*)
{
    PushForFigureCell(static_cast<int>(GameCommandKind::MapEnterCell));
}

void CMapScreen::OnLeaveButton(UILib::CBasicButton*)
{
    PushForFigureCell(static_cast<int>(GameCommandKind::MapExit));
}

void CMapScreen::HideButtons()
{
    Show(m_playButton, false);
    Show(m_openButton, false);
    Show(m_leaveButton, false);
}

// --- States ---

void CMapScreen::OnStart()
{
    // The windows are built on the first start only; later starts reuse the panel.
    if (GetPanel() == nullptr)
    {
        CreateWindows();
    }
    UILib::CWindow* panel = GetPanel();
    Show(panel, true);
    ShowUnreadableLevel("");
    // The sequence dialog needs the cut-scene window; without it no cut-scene can be played.
    if (m_sequenceDialog == nullptr && m_cutsceneWindow != nullptr)
    {
        m_sequenceDialog = new CSequenceDialog(m_cutsceneWindow);
    }
    const GameLib::CCommandQueue* commands = GetWorld() != nullptr ? GetWorld()->GetCommandQueue() : nullptr;
    // Returns before the renderer is built while world commands, such as those OnActivate posted,
    // are still queued.
    if (commands != nullptr && !commands->IsEmpty())
    {
        return;
    }
    if (m_renderer == nullptr)
    {
        CreateRenderer();
    }
    if (m_renderer != nullptr)
    {
        // The map can only be shown in a scroll window; otherwise the renderer is dropped and the
        // screen runs without a map.
        auto* field = dynamic_cast<UILib::CScrollWindow*>(m_playingField);
        if (field == nullptr)
        {
            BaseLib::DebugOutput("Map screen: \"playingfield\" is no scroll window; no map is shown\n");
            delete std::exchange(m_renderer, nullptr);
        }
        else
        {
            m_renderer->LoadResources(field);
        }
    }
    UpdateHud();
    UpdateCellInfo();
    if (m_mapSelectionDialog != nullptr)
    {
        // Rewinds the panel animations used by map selection and cut-scenes.
        m_mapSelectionDialog->SetAnimationTime("mapchange", 0.0f, true);
    }
    if (panel != nullptr)
    {
        panel->SetAnimationTime("cutscene", 0.0f, true);
    }
    m_states.SetState("FadeIn");
}

void CMapScreen::EnterFadeIn()
{
    if (ScreenFader* fader = GetUserInterface() != nullptr ? GetUserInterface()->GetFader() : nullptr)
    {
        // Jumps to black first, then fades in over half a second.
        fader->SetTarget(0.0f, 0.0f);
        fader->SetTarget(1.0f, kFadeSeconds);
    }
}

void CMapScreen::UpdateFadeIn()
{
    // Walking begins only when the fade is done, so no click acts on a half-faded screen.
    if (!IsFading())
    {
        m_states.SetState("Walking");
    }
}

void CMapScreen::EnterSelectMap()
{
    Show(m_menuButton, false);
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->PlayAnimation("mapchange", true, 1.0f, false);
    }
    if (UILib::CWindowManager* windows = WindowManager();
        windows != nullptr && m_mapSelectionDialog != nullptr)
    {
        // The dialog is made modal first and then activated, after being raised above the HUD.
        windows->PushModalWindow(m_mapSelectionDialog);
        // The leave button's click brought the HUD to the front: the dialog must stand above it.
        BringToFrontBelow(m_mapSelectionDialog, GetPanel());
        windows->ActivateWindow(m_mapSelectionDialog->GetHandle(), true);
    }
    HideButtons();
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    const auto isOpen = [context](int map) {
        return context != nullptr && context->GetProgress().GetMapProgress(map).IsOpen();
    };
    if (m_regionButtons[0] != nullptr)
    {
        // The first region's button always shows but is disabled until map 1 is open; regions 1 to
        // 3 stand for maps 2 to 4.
        m_regionButtons[0]->SetDisabled(!isOpen(1));
    }
    for (int region = 1; region < 4; ++region)
    {
        const bool open = isOpen(region + 1);
        Show(m_regionButtons[region], open);
        // The placeholder also fills the place of a button missing from the layout.
        Show(m_placeholders[region - 1], !open || m_regionButtons[region] == nullptr);
    }
    m_nextScreen.clear();
    // -1 means no choice yet; UpdateSelectMap waits while it is negative.
    m_selectedMap = -1;
    if (m_mapSelectionDialog == nullptr && context != nullptr)
    {
        // Without the dialog nothing could be chosen: the player stays on this map.
        BaseLib::DebugOutput("Map screen: no map-selection dialog; the figure stays on map %d\n",
                             context->GetMapIndex());
        m_selectedMap = context->GetMapIndex();
    }
}

void CMapScreen::UpdateSelectMap()
{
    if (m_selectedMap < 0)
    {
        return;
    }
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    CQuarrowInputChannel* channel = GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr;
    // Choosing the map the player is on returns to walking and leaves the map through the input
    // channel instead of loading it again.
    if (context != nullptr && m_selectedMap == context->GetMapIndex())
    {
        m_states.SetState("Walking");
        if (channel != nullptr)
        {
            channel->PushLeaveMap();
        }
        return;
    }
    if (channel != nullptr)
    {
        channel->PushSelectMap(m_selectedMap);
    }
    // Another map reloads this screen for the new map.
    m_nextScreen = "map";
    m_states.SetState("FadeOut");
}

void CMapScreen::LeaveSelectMap()
{
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->PlayAnimation("mapchange_out", true, 1.0f, false);
    }
    if (UILib::CWindowManager* windows = WindowManager();
        windows != nullptr && m_mapSelectionDialog != nullptr)
    {
        // Removed on every way out of the state, so the dialog never keeps the mouse.
        windows->RemoveModalWindow(m_mapSelectionDialog);
    }
}

void CMapScreen::EnterWalking()
{
    Show(m_menuButton, true);
    m_nextScreen.clear();
}

void CMapScreen::OnCommand()
{
    // Runs each frame while walking, so the buttons and HUD follow the figure.
    UpdateCellInfo();
    UpdateHud();
    GameLib::CInputManager* input = GetOwner() != nullptr ? GetOwner()->GetInputManager() : nullptr;
    if (input != nullptr)
    {
        if (input->ConsumeActionEvent("quit", "gui"))
        {
            m_nextScreen = "gamemenu";
        }
        if (input->ConsumeActionEvent("editor", "gui") && GetOwner() != nullptr)
        {
            // Outside developer mode there is no map editor and the switch does nothing.
            GetOwner()->SwitchTo("mapeditor");
        }
        // Cheats go to the game, not the screen.
        if (input->ConsumeActionEvent("cheat", "game") && GetWorld()->GetGameInputChannel() != nullptr)
        {
            GetWorld()->GetGameInputChannel()->PushCheat();
        }
    }
    // A quit or menu click fades out before any game state below is looked at.
    if (!m_nextScreen.empty())
    {
        m_states.SetState("FadeOut");
        return;
    }
    const std::int32_t state = GetGameState();
    const CQuarrowInputChannel* channel = GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr;
    if (state == GameContext::MapLevelChosen)
    {
        // Falls back to "ingame2d" without a user interface.
        m_nextScreen = GetUserInterface() != nullptr ? GetUserInterface()->GetPuzzleScreenName() : "ingame2d";
        m_states.SetState("FadeOut");
    }
    else if (state == GameContext::MapExitTaken)
    {
        // While the LeaveMap command pushed by UpdateSelectMap is still queued, the game state
        // still reads exit taken; without this test the dialog would open again at once.
        if (channel == nullptr || !channel->ContainsCommand(GameCommandKind::LeaveMap))
        {
            m_states.SetState("SelectMap");
        }
    }
    else if (state == GameContext::SequencePending)
    {
        m_states.SetState("SequenceStart");
    }
    // Ambience fades back in after a cut-scene or level, but not while a cut-scene is about to
    // start.
    if (!m_ambience.IsPlaying() && state != GameContext::SequencePending)
    {
        m_ambience.FadeIn(1.0f, 100.0f);
    }
}

void CMapScreen::EnterSequenceStart()
{
    Show(m_menuButton, false);
    HideButtons();
    // Without the dialog or window no player is made, and UpdateSequenceStart skips the cut-scene.
    if (m_sequenceDialog == nullptr || m_cutsceneWindow == nullptr)
    {
        return;
    }
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->PlayAnimation("cutscene", true, 2.0f, false);
    }
    m_cutsceneShown = true;
    m_sequencePlayer = new CQuarrowSequencePlayer();
    m_sequencePlayer->SetSequenceDialog(m_sequenceDialog);
    m_sequencePlayer->SetAmbience(&m_ambience);
    m_sequencePlayer->SetCanvas(m_cutsceneCanvas);
    m_sequencePlayer->SetInputChannel(GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr);
    m_sequencePlayer->SetUserInterface(GetUserInterface());
    // The player gets the dialog, ambience, canvas, input channel and interface before its
    // commands are registered.
    m_sequencePlayer->RegisterCommands();
    if (UILib::CWindowManager* windows = WindowManager())
    {
        windows->PushModalWindow(m_cutsceneWindow);
        BringToFrontBelow(m_cutsceneWindow, GetPanel());
    }
}

void CMapScreen::UpdateSequenceStart()
{
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    // The cut-scene script is read from "sequence>" plus the level name.
    const std::string name = context != nullptr ? context->GetLevelName() : std::string();
    if (m_sequencePlayer == nullptr)
    {
        // Without the cut-scene window the script could be neither read nor confirmed: it is passed over
        // and the map goes on.
        BaseLib::DebugOutput("Map screen: no cut-scene window; the cut-scene \"%s\" is not played\n",
                             name.c_str());
        m_states.SetState("SequenceEnd");
        return;
    }
    const UILib::CWindow* panel = GetPanel();
    // Waits for the cut-scene window to finish coming in.
    if (panel != nullptr && panel->IsAnimationPlaying("cutscene", true))
    {
        return;
    }
    // The keys go to the focus: the window takes it now that the animation has shown it. Given while
    // the window was hidden, the focus would be lost again when it shows, and the page would answer no
    // key until clicked.
    if (UILib::CWindowManager* windows = WindowManager(); windows != nullptr && m_cutsceneWindow->IsVisible())
    {
        windows->ActivateWindow(m_cutsceneWindow->GetHandle(), true);
    }
    m_sequencePlayer->Load("sequence>" + name);
    if (!m_ambience.IsPlaying())
    {
        m_ambience.FadeIn(3.0f, 100.0f);
    }
    m_sequencePlayer->Start();
    m_states.SetState("Sequence");
}

void CMapScreen::UpdateSequence()
{
    if (m_sequencePlayer == nullptr)
    {
        m_states.SetState("SequenceEnd");
        return;
    }
    if (const CEditableMap* map = GetPlayableMap())
    {
        const char* const keys[3] = {"hasyellowkey", "hasredkey", "hasbluekey"};
        for (int key = 0; key < 3; ++key)
        {
            // Recomputed every frame, so the script sees keys and pylons taken during the
            // cut-scene: a key count of 1 or more is "true".
            m_sequencePlayer->SetVariable(keys[key], map->GetKeyCount(key) >= 1 ? "true" : "false");
        }
        m_sequencePlayer->SetVariable("pylons", std::to_string(map->GetPylonCount()));
    }
    m_sequencePlayer->Update(GetUserInterface() != nullptr ? GetUserInterface()->GetTimeStep() : 0.0);
    if (m_sequencePlayer->IsFinished())
    {
        m_states.SetState("SequenceEnd");
    }
}

void CMapScreen::EnterSequenceEnd()
{
    if (CQuarrowInputChannel* channel = GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr)
    {
        // Pushed also for a skipped cut-scene, so the game leaves its pending state either way.
        channel->PushCutsceneDone();
    }
    if (UILib::CWindow* panel = GetPanel(); panel != nullptr && m_cutsceneShown)
    {
        // Plays only when the cut-scene window was shown in EnterSequenceStart.
        panel->PlayAnimation("cutscene_out", true, 2.0f, false);
    }
    if (!m_ambience.IsPlaying())
    {
        m_ambience.FadeIn(1.0f, 100.0f);
    }
}

void CMapScreen::UpdateSequenceEnd()
{
    const CQuarrowInputChannel* channel = GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr;
    const UILib::CWindow* panel = GetPanel();
    // Walking starts only when the channel has no commands and the out animation has stopped.
    if ((channel == nullptr || !channel->HasCommands()) &&
        (panel == nullptr || !panel->IsAnimationPlaying("cutscene_out", true)))
    {
        m_states.SetState("Walking");
    }
}

void CMapScreen::EndSequence()
{
    // As the leave handler of SequenceEnd, the player and the modal window go whatever state
    // follows.
    DeleteSequencePlayer();
}

void CMapScreen::EnterFadeOut()
{
    // Screen and ambience fade out together over half a second.
    FadeTo(0.0f, kFadeSeconds);
    m_ambience.FadeOut(kFadeSeconds);
}

void CMapScreen::UpdateFadeOut()
{
    FinishFadeOut(m_nextScreen, m_states, "Map screen", "the map");
}

// --- The HUD ---

void CMapScreen::UpdateCellInfo()
{
    // Picks which of the open, play and leave buttons show for the cell the figure stands on.
    const CEditableMap* map = GetPlayableMap();
    // The message of a refused level stays while the figure stands on its cell.
    if (m_refusedCell.x >= 0 && (map == nullptr || map->GetPlayerCell() != m_refusedCell))
    {
        ShowUnreadableLevel("");
    }
    // No buttons while the figure walks or stands outside the grid.
    if (map == nullptr || map->IsWalking())
    {
        HideButtons();
        return;
    }
    const BaseLib::CPoint at = map->GetPlayerCell();
    if (!map->IsInside(at.x, at.y))
    {
        HideButtons();
        return;
    }
    const MapCell& cell = map->GetCell(at.x, at.y);
    const bool locked = map->IsCellLocked(at.x, at.y);
    const GameContext* context = GetWorld()->GetGameContext();
    const std::int32_t current = context != nullptr ? context->GetProgress().GetCurrentMap() : -1;
    // The first map's way back and the last map's way on lead nowhere.
    const bool leadsOn =
        cell.IsExit() && !(current == 1 && cell.GetExitId() == 0) && !(current == 4 && cell.GetExitId() != 0);
    Show(m_openButton, locked);
    Show(m_playButton, !locked && cell.HasPuzzle());
    // A locked cell offers only the open button; the leave button needs neither a lock nor a
    // puzzle.
    Show(m_leaveButton, !locked && !cell.HasPuzzle() && leadsOn);
}

void CMapScreen::UpdateHud()
{
    // Refreshes keys, gold, pylons and the current cell's rating and level name.
    const CEditableMap* map = GetPlayableMap();
    for (int key = 0; key < 3; ++key)
    {
        const int count = map != nullptr ? map->GetKeyCount(key) : 0;
        // A key kind the player has none of is hidden rather than shown as 0.
        Show(m_keyLabels[key], count >= 1);
        Show(m_keyIcons[key], count >= 1);
        SetNumber(m_keyLabels[key], count);
    }
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    if (context != nullptr)
    {
        SetNumber(m_goldLabel, context->GetProgress().CountStars(kGoldMask));
    }
    const int pylons = map != nullptr ? map->GetPylonCount() : 0;
    for (int i = 0; i < 8; ++i)
    {
        // Pylon windows show in order: 3 pylons show pylon1 to pylon3.
        Show(m_pylons[i], i < pylons);
    }
    const MapCell* cell = nullptr;
    if (map != nullptr)
    {
        const BaseLib::CPoint at = map->GetPlayerCell();
        cell = map->IsInside(at.x, at.y) ? &map->GetCell(at.x, at.y) : nullptr;
    }
    // Coins and level name only show on a puzzle cell.
    if (cell == nullptr || !cell->HasPuzzle() || context == nullptr)
    {
        for (UILib::CWindow* coin : m_coins)
        {
            Show(coin, false);
        }
        Show(m_levelLabel, false);
        return;
    }
    const std::int32_t rating = context->GetLevelRating(cell->puzzle);
    for (int i = 0; i < 3; ++i)
    {
        // A rating of 2 shows coin1 and coin2.
        Show(m_coins[i], i < rating);
    }
    if (m_levelLabel != nullptr)
    {
        const std::int32_t mapIndex = map->GetMapIndex();
        char text[32];
        // Map 0 shows as "C", others by their last digit, then the level from 1: map 2, puzzle 4
        // gives "2-05".
        std::snprintf(text, sizeof(text), "%c-%02d",
                      mapIndex == 0 ? 'C' : static_cast<char>('0' + mapIndex % 10), cell->puzzle + 1);
        m_levelLabel->SetText(text);
        m_levelLabel->SetVisible(true);
    }
}

// Cross-fades two mood windows: m_currentMood is shown whole, and the other one is loaded with a
// changed picture, raised and faded in at twice the frame time per frame, about half a second in
// all.
void CMapScreen::UpdateMoodImage(double dt)
{
    if (m_moodWindows[0] == nullptr || m_moodWindows[1] == nullptr || GetPanel() == nullptr)
    {
        return;
    }
    const CEditableMap* map = GetPlayableMap();
    if (map == nullptr)
    {
        Show(m_moodWindows[0], false);
        Show(m_moodWindows[1], false);
        return;
    }
    const int other = 1 - m_currentMood;
    // A new picture is looked at only between fades; a change during a fade waits for it to end.
    if (m_moodFading == 0)
    {
        const BaseLib::CPoint at = map->GetPlayerCell();
        const std::string name = map->GetMoodImage(at.x, at.y);
        if (name != m_moodNames[m_currentMood])
        {
            UILib::CLabel* window = m_moodWindows[other];
            const std::string file = "sequences/" + map->GetSetting() + "/" + name + ".jpg";
            window->SetBitmap(
                UILib::CBitmap(BaseLib::CString(file.c_str()), window->GetSize().cx, window->GetSize().cy));
            m_moodNames[other] = name;
            BringToFrontOfSiblings(window);
            // A new fade starts at 0; with a 0.1-second frame it then reads 0.2, 0.4 and so on up
            // to 1.
            m_moodFade = 0.0f;
            m_moodFading = 1;
        }
    }
    if (m_moodFading != 0)
    {
        // At full opacity the new window becomes the current one and the old one is hidden, as its
        // fade is back at 0.
        if (m_moodFade >= 1.0f)
        {
            m_moodFade = 0.0f;
            m_moodFading = 0;
            m_currentMood = other;
        }
        else
        {
            m_moodFade = std::min(1.0f, m_moodFade + 2.0f * static_cast<float>(dt));
        }
    }
    UILib::CLabel* front = m_moodWindows[m_currentMood];
    UILib::CLabel* back = m_moodWindows[1 - m_currentMood];
    SetOpacity(front, 1.0f);
    front->SetVisible(true);
    SetOpacity(back, m_moodFade);
    // The back window is shown only while it is fading in.
    back->SetVisible(m_moodFade != 0.0f);
}
