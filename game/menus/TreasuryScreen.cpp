/*
 * Shows the treasury: the table rows come from kRows, the numbers come from the game context's
 * ProgressRecord, and the hoard picture is picked by total gold. The state machine runs the visit.
 * On its first update "Start" builds the panel and fills it in. "MainMenu" waits for Escape or the
 * back button to name a next screen, and "FadeOut" switches to it. OnDeactivate destroys every
 * window and zeroes the handles, so each visit builds and reads progress afresh.
 */
#include "game/menus/TreasuryScreen.h"

#include "foundation/Color.h"
#include "foundation/Debug.h"
#include "framework/CommandQueue.h"
#include "framework/InputManager.h"
#include "framework/UIScreen.h"
#include "game/context/GameContext.h"
#include "game/menus/LayoutWindows.h"
#include "game/savegame/ProgressRecord.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "game/screen/ScreenFader.h"
#include "game/screen/ScreenPanel.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"

#include <cstdio>
#include <utility>

namespace
{

// Used for both the fade in and the fade out.
constexpr float kFadeSeconds = 0.5f;
constexpr const char* kBackScreen = "gamemenu";

// When a row of the table is shown.
enum class RowShown
{
    Always,      // basic and total: only gold and maximum are made visible
    MapOpen,     // the map of the row's mask is open
    TreasureGold // some treasure gold was collected
};

// One table row: the layout window names for its gold, maximum, name, placeholder and icon, the
// mask passed to the star counts, and the rule for showing it.
struct Row
{
    const char* gold;
    const char* maximum;
    const char* name;
    const char* placeholder; // null: none
    const char* icon;        // null: none
    std::uint32_t mask;      // bit i map i, bit 8 the treasures
    RowShown shown;
    int map; // the map whose opening shows the row
};

// Bits 0 to 4, the masks of the five map rows (1u << 0 up to 1u << 4) taken together.
constexpr std::uint32_t kAllMaps = 0x1Fu;

// The order here is the order of m_rows; the static_assert in the constructor holds the count at
// RowCount (7). The total row's mask equals the one UpdateStatistics passes to ShowPicture.
constexpr Row kRows[] = {
    {"basic", "basicall", "basiclabel", nullptr, "basicgold", 1u << 0, RowShown::Always, 0},
    {"jungle", "jungleall", "junglelabel", "junglelabel_hidden", "junglegold", 1u << 1, RowShown::MapOpen, 1},
    {"swamp", "swampall", "swamplabel", "swamplabel_hidden", "swampgold", 1u << 2, RowShown::MapOpen, 2},
    {"cave", "caveall", "cavelabel", "cavelabel_hidden", "cavegold", 1u << 3, RowShown::MapOpen, 3},
    {"temple", "templeall", "templelabel", "templelabel_hidden", "templegold", 1u << 4, RowShown::MapOpen, 4},
    {"treasure", "treasureall", "treasurelabel", "treasurelabel_hidden", "treasuregold",
     ProgressRecord::TreasureMask, RowShown::TreasureGold, 0},
    {"total", "totalall", "totallabel", nullptr, nullptr, kAllMaps | ProgressRecord::TreasureMask,
     RowShown::Always, 0}};

UILib::Handle HandleOf(const UILib::CWindow* window)
{
    return window != nullptr ? window->GetHandle() : 0;
}

void SetVisible(UILib::Handle handle, bool visible)
{
    if (UILib::CWindow* window = ResolveLayoutWindow(handle))
    {
        window->SetVisible(visible);
    }
}

// The text is formatted into 32 bytes; snprintf cuts anything longer, which a single int never
// needs.
void SetLabel(UILib::Handle handle, const char* format, int value)
{
    if (auto* label = static_cast<UILib::CLabel*>(ResolveLayoutWindow(handle)))
    {
        char text[32];
        std::snprintf(text, sizeof(text), format, value);
        label->SetText(BaseLib::CString(text));
    }
}

} // namespace

CTreasuryScreen::CTreasuryScreen(GameUserInterface* userInterface, GameWorld* world)
    : CQuarrowUIScreen(userInterface, world)
{
    // Fails the build if a row is added to kRows without RowCount growing, or the other way round.
    static_assert(std::size(kRows) == RowCount);
    m_states.AddState("Start", this, &CTreasuryScreen::UpdateStart);
    m_states.AddState("FadeIn", this, &CTreasuryScreen::EnterFadeIn, &CTreasuryScreen::UpdateFadeIn);
    m_states.AddState("MainMenu", this, &CTreasuryScreen::EnterMainMenu, &CTreasuryScreen::UpdateMainMenu,
                      &CTreasuryScreen::LeaveMainMenu);
    m_states.AddState("FadeOut", this, &CTreasuryScreen::EnterFadeOut, &CTreasuryScreen::UpdateFadeOut);
}

CTreasuryScreen::~CTreasuryScreen()
{
    UILib::CWindow::Delete(GetPanel());
}

std::string CTreasuryScreen::GetTreasureLayout(int totalGold)
{
    // The lowest total gold of each picture after the first.
    static constexpr int kThresholds[] = {50, 100, 200, 400, 600, 800, 1000, 1100, 1200, 1252};
    // Counts the thresholds reached. They rise, so the count is the picture number. For example,
    // 150 reaches 50 and 100, giving "interface>treasure2.xml"; 1252 reaches all ten; anything
    // below 50, negatives included, gives 0.
    int picture = 0;
    for (const int threshold : kThresholds)
    {
        picture += totalGold >= threshold ? 1 : 0;
    }
    return "interface>treasure" + std::to_string(picture) + ".xml";
}

UILib::CWindow* CTreasuryScreen::GetPanel() const
{
    return ResolveLayoutWindow(m_panel);
}

UILib::CWindow* CTreasuryScreen::GetPictureWindow() const
{
    return ResolveLayoutWindow(m_picture);
}

const ProgressRecord* CTreasuryScreen::GetProgress() const
{
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    return context != nullptr ? &context->GetProgress() : nullptr;
}

void CTreasuryScreen::Update()
{
    m_states.UpdateState();
}

void CTreasuryScreen::OnActivate()
{
    // The music is left alone: the game menu's plays on.
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->SetCursorVisible(true);
    }
    // Building is left to the "Start" state's first update rather than done here.
    m_states.SetState("Start");
}

void CTreasuryScreen::OnDeactivate()
{
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->SetVisible(false);
    }
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->SetCursorVisible(false);
    }
    DestroyWindows();
}

void CTreasuryScreen::CreateWindows()
{
    // A second call while the panel still exists would stack a second layout over root.
    if (GetPanel() != nullptr)
    {
        return;
    }
    UILib::CWindow* root = ScreenLayerRoot();
    if (root == nullptr)
    {
        return;
    }
    // Fully transparent and as large as the layer's root, so only the loaded layout is seen.
    UILib::CPanel* panel = CreateScreenPanel(root->GetSize(), BaseLib::CColor(0, 0, 0, 0));
    m_panel = panel->GetHandle();
    const std::string file = TranslatedLayout(LayoutFile);
    // A layout that does not load is traced by the factory; the page then shows nothing but the way back
    // by Escape.
    UILib::CUILibSystem::GetInstance()->GetWindowFactory()->LoadLayout(file, panel);
    root->AddChild(panel->GetHandle());

    for (int i = 0; i < RowCount; ++i)
    {
        const Row& row = kRows[i];
        RowWindows& windowsOfRow = m_rows[i];
        // Rows whose table entry has no placeholder or icon keep 0 for those handles.
        windowsOfRow = RowWindows{};
        windowsOfRow.gold = HandleOf(FindLayoutWindow(*panel, file, row.gold, "CLabel"));
        windowsOfRow.maximum = HandleOf(FindLayoutWindow(*panel, file, row.maximum, "CLabel"));
        windowsOfRow.name = HandleOf(FindLayoutWindow(*panel, file, row.name));
        if (row.placeholder != nullptr)
        {
            windowsOfRow.placeholder = HandleOf(FindLayoutWindow(*panel, file, row.placeholder));
        }
        if (row.icon != nullptr)
        {
            windowsOfRow.icon = HandleOf(FindLayoutWindow(*panel, file, row.icon));
        }
    }
    m_pictureLabel = HandleOf(FindLayoutWindow(*panel, file, "picturelabel", "CLabel"));
    // The way back takes any window class that clicks.
    if (auto* back = dynamic_cast<UILib::CBasicButton*>(FindLayoutWindow(*panel, file, "backbutton")))
    {
        back->SetOnClick(UILib::CButtonCallback::Bind(this, &CTreasuryScreen::OnBack));
    }
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->ResetTimeStep();
    }
}

void CTreasuryScreen::DestroyWindows()
{
    if (UILib::CWindow* picture = GetPictureWindow())
    {
        // Destroyed first because the picture hangs off "picturelabel" inside the panel. The
        // handles are then zeroed, so GetPanel returns null and the next CreateWindows builds
        // anew.
        picture->Destroy();
    }
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->Destroy();
    }
    m_picture = 0;
    m_panel = 0;
    m_pictureLabel = 0;
    for (RowWindows& row : m_rows)
    {
        row = RowWindows{};
    }
}

void CTreasuryScreen::UpdateStatistics()
{
    const ProgressRecord* progress = GetProgress();
    if (progress == nullptr)
    {
        return;
    }
    for (int i = 0; i < RowCount; ++i)
    {
        const Row& row = kRows[i];
        const RowWindows& windows = m_rows[i];
        // The gold label ends with "/" so that next to the maximum it reads, for example, "37/"
        // "120".
        SetLabel(windows.gold, "%d/", progress->CountStars(row.mask));
        SetLabel(windows.maximum, "%d", progress->MaxStars(row.mask));
        // Only numbers are shown for basic and total; their name, icon and placeholder are left as
        // the layout has them.
        if (row.shown == RowShown::Always)
        {
            SetVisible(windows.gold, true);
            SetVisible(windows.maximum, true);
            continue;
        }
        // Map rows ask whether their own map (row.map) is open; the treasure row asks whether any
        // treasure gold exists. The placeholder shows exactly when the rest of the row is hidden.
        const bool shown = row.shown == RowShown::MapOpen ? progress->GetMapProgress(row.map).IsOpen()
                                                          : progress->GetTreasureGold() > 0;
        SetVisible(windows.gold, shown);
        SetVisible(windows.maximum, shown);
        SetVisible(windows.name, shown);
        SetVisible(windows.icon, shown);
        SetVisible(windows.placeholder, !shown);
    }
    // Same mask as the total row, so the picture matches the total shown.
    ShowPicture(progress->CountStars(kAllMaps | ProgressRecord::TreasureMask));
}

void CTreasuryScreen::ShowPicture(int totalGold)
{
    if (UILib::CWindow* old = GetPictureWindow())
    {
        // The old hoard goes first, so the label never holds two pictures.
        old->Destroy();
    }
    m_picture = 0;
    UILib::CWindow* label = ResolveLayoutWindow(m_pictureLabel);
    UILib::CUILibSystem* system = UILib::CUILibSystem::GetInstance();
    if (label == nullptr || system == nullptr || system->GetWindowFactory() == nullptr)
    {
        return;
    }
    // A hoard that does not load is traced by the factory; the numbers show without a picture.
    UILib::CWindow* picture = system->GetWindowFactory()->LoadLayout(GetTreasureLayout(totalGold), label);
    // A picture whose parent is not the label was not attached, so it would not be destroyed with
    // the panel; it is deleted here and m_picture stays 0.
    if (picture != nullptr && picture->GetParentHandle() != label->GetHandle())
    {
        // Built only in part: the factory handed it over without a parent.
        picture->Delete();
        picture = nullptr;
    }
    m_picture = HandleOf(picture);
}

void CTreasuryScreen::UpdateStart()
{
    CreateWindows();
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->SetVisible(true);
    }
    UpdateStatistics();
    m_states.SetState("FadeIn");
}

void CTreasuryScreen::EnterFadeIn()
{
    FadeTo(1.0f, kFadeSeconds);
}

void CTreasuryScreen::UpdateFadeIn()
{
    if (!IsFading())
    {
        m_states.SetState("MainMenu");
    }
}

void CTreasuryScreen::EnterMainMenu()
{
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->SetNotHitable(false);
    }
    // Drops any screen named earlier, so the page does not fade out as soon as it becomes usable.
    m_nextScreen.clear();
}

void CTreasuryScreen::UpdateMainMenu()
{
    GameLib::CInputManager* input = GetOwner() != nullptr ? GetOwner()->GetInputManager() : nullptr;
    // Escape is consumed in the "gui" context; a back button click has already set m_nextScreen
    // through OnBack, and either is picked up on this same check.
    if (input != nullptr && input->ConsumeActionEvent("quit", "gui"))
    {
        m_nextScreen = kBackScreen;
    }
    if (!m_nextScreen.empty())
    {
        m_states.SetState("FadeOut");
    }
}

void CTreasuryScreen::LeaveMainMenu()
{
    if (UILib::CWindow* panel = GetPanel())
    {
        // Clicks are no longer taken during the fade out, so a second click cannot change the next
        // screen.
        panel->SetNotHitable(true);
        panel->Activate();
    }
}

void CTreasuryScreen::EnterFadeOut()
{
    FadeTo(0.0f, kFadeSeconds);
}

void CTreasuryScreen::UpdateFadeOut()
{
    FinishFadeOut(m_nextScreen, m_states, "Treasury", "the page");
}

void CTreasuryScreen::OnBack(UILib::CBasicButton*)
{
    PlayMenuSound(true);
    // Only recorded here; the state change happens in UpdateMainMenu on the next update.
    m_nextScreen = kBackScreen;
}
