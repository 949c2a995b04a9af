/*
 * Runs a book page's screen through four named states. Start builds the panel and layout once,
 * FadeIn fades in and turns the book to the page, MainMenu passes input to the subclass hooks and
 * controls, and FadeOut ends in the screen switch. The panel is kept only as a window handle and
 * resolved on each use, so every step copes with a panel that is gone. Subclasses steer the flow
 * only by setting the next screen, which UpdateMainMenu notices. Each activation restarts at
 * Start, which builds windows only while no panel exists.
 */
#include "game/menus/BookMenuScreen.h"

#include "foundation/Color.h"
#include "foundation/Debug.h"
#include "framework/CommandQueue.h"
#include "framework/InputManager.h"
#include "framework/UIScreen.h"
#include "game/content/FileTranslator.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "game/screen/ScreenFader.h"
#include "game/screen/ScreenPanel.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"

#include <utility>

namespace
{

constexpr float kFadeSeconds = 0.5f;
// The line a page shows once after a save of the saved games failed, and its layout.
constexpr const char* kSaveFailedLine = "savefailedline";
constexpr const char* kSaveFailedLayout = "interface>savefailedline.xml";

} // namespace

CBookMenuScreen::CBookMenuScreen(GameUserInterface* userInterface, GameWorld* world, std::string ownName,
                                 std::int32_t page, std::string layoutFile)
    : CGiantBookUIScreen(userInterface, world), m_ownName(std::move(ownName)), m_page(page),
      m_layoutFile(std::move(layoutFile))
{
    // Transitions below are SetState calls by these names, so renaming a state here means renaming
    // those calls too.
    m_states.AddState("Start", this, &CBookMenuScreen::UpdateStart);
    m_states.AddState("FadeIn", this, &CBookMenuScreen::EnterFadeIn, &CBookMenuScreen::UpdateFadeIn);
    m_states.AddState("MainMenu", this, &CBookMenuScreen::EnterMainMenu, &CBookMenuScreen::UpdateMainMenu,
                      &CBookMenuScreen::LeaveMainMenu);
    m_states.AddState("FadeOut", this, &CBookMenuScreen::EnterFadeOut, &CBookMenuScreen::UpdateFadeOut);
}

CBookMenuScreen::~CBookMenuScreen()
{
    // GetPanel is null when no panel was built or it no longer resolves.
    UILib::CWindow::Delete(GetPanel());
}

UILib::CWindow* CBookMenuScreen::GetPanel() const
{
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    // The handle is resolved on every call. A handle of 0 means no panel was built, and a missing
    // window manager also answers null.
    return m_panel != 0 && windows != nullptr ? windows->Resolve(m_panel) : nullptr;
}

void CBookMenuScreen::Update()
{
    m_states.UpdateState();
}

void CBookMenuScreen::OnActivate()
{
    // Base activation comes first, then the cursor, then Start; OnDeactivate undoes these in
    // reverse order.
    CGiantBookUIScreen::OnActivate();
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->SetCursorVisible(true);
    }
    m_states.SetState("Start");
}

void CBookMenuScreen::OnDeactivate()
{
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->SetCursorVisible(false);
    }
    CGiantBookUIScreen::OnDeactivate();
}

void CBookMenuScreen::CreateWindows()
{
    if (GetPanel() != nullptr)
    {
        return;
    }
    // Without layer 0's root nothing is built and m_panel stays 0, so a later call can try again.
    const UILib::CWindow* root = ScreenLayerRoot();
    if (root == nullptr)
    {
        return;
    }
    // The size of the page's frame, which the book keeps in the middle of a window of any size: a window
    // smaller than the book then cuts the page only at its own edges. The root's without a frame.
    const UILib::CWindow* frame = GetPageFrame(m_page);
    UILib::CPanel* panel =
        CreateScreenPanel(frame != nullptr ? frame->GetSize() : root->GetSize(), BaseLib::CColor(0, 0, 0, 0));
    // Only the handle is kept; GetPanel resolves it anew each time.
    m_panel = panel->GetHandle();
    const CFileTranslator* translator = CFileTranslator::GetInstance();
    // A layout that does not load is traced by the factory; the page then shows the book alone and the
    // "quit" action still leads away.
    UILib::CUILibSystem::GetInstance()->GetWindowFactory()->LoadLayout(
        translator != nullptr ? translator->Translate(m_layoutFile) : m_layoutFile, panel);
    // Bound after the layout is loaded so its controls can be found; if the layout failed to load,
    // FindControl traces each control as missing.
    BindControls(*panel);
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->ResetTimeStep();
    }
}

void CBookMenuScreen::DestroyPanel()
{
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->Destroy();
    }
    // Zeroed even when the panel was already gone, so the next CreateWindows builds a fresh one.
    m_panel = 0;
}

bool CBookMenuScreen::ConsumeQuitAction()
{
    GameLib::CInputManager* input = GetOwner() != nullptr ? GetOwner()->GetInputManager() : nullptr;
    // The event is taken only when an input manager exists, and it is consumed even if
    // OnQuitAction does nothing with it.
    return input != nullptr && input->ConsumeActionEvent("quit", "gui");
}

void CBookMenuScreen::PostWorldCommand(const std::string& name, const std::string& argument)
{
    if (GetWorld() != nullptr && GetWorld()->GetCommandQueue() != nullptr)
    {
        GetWorld()->GetCommandQueue()->PostCommand(name, argument);
    }
}

UILib::CWindow* CBookMenuScreen::FindControl(UILib::CWindow& panel, const char* name,
                                             const char* expectedClass)
{
    UILib::CWindow* window = panel.FindChildByName(BaseLib::CString(name), true, expectedClass);
    if (window == nullptr)
    {
        // A null or empty class is reported as "window".
        BaseLib::DebugOutput("%s: the layout \"%s\" has no %s \"%s\"; that part of the page does nothing\n",
                             m_ownName.c_str(), m_layoutFile.c_str(),
                             expectedClass != nullptr && expectedClass[0] != '\0' ? expectedClass : "window",
                             name);
    }
    return window;
}

bool CBookMenuScreen::IsWaitingForPlayer() const
{
    // Both conditions are needed: a next screen already chosen in this frame, or any state other
    // than MainMenu, means input is not taken.
    return m_nextScreen.empty() && m_states.GetCurrentStateName() == "MainMenu";
}

void CBookMenuScreen::ShowSaveFailureLine()
{
    UILib::CWindow* panel = GetPanel();
    GameUserInterface* ui = GetUserInterface();
    SaveGameManager* saveGames = ui != nullptr ? ui->GetSaveGameManager() : nullptr;
    if (panel == nullptr || saveGames == nullptr)
    {
        return;
    }
    // Taking the fault marks it told, so each failure shows the line on one page only, and the
    // next page that runs this hides it again.
    const bool untold = saveGames->GetSaveGameList().TakeUntoldSaveFault() != nullptr;
    UILib::CWindow* line = panel->FindChildByName(BaseLib::CString(kSaveFailedLine), true);
    // The layout is loaded only when a failure is untold and the panel lacks the line; a line
    // loaded for an earlier failure is reused.
    if (untold && line == nullptr)
    {
        const CFileTranslator* translator = CFileTranslator::GetInstance();
        UILib::CUILibSystem::GetInstance()->GetWindowFactory()->LoadLayout(
            translator != nullptr ? translator->Translate(kSaveFailedLayout) : kSaveFailedLayout, panel);
        line = panel->FindChildByName(BaseLib::CString(kSaveFailedLine), true);
        if (line == nullptr)
        {
            BaseLib::DebugOutput("%s: a save failed, and the line that tells it cannot be shown (%s)\n",
                                 m_ownName.c_str(), kSaveFailedLayout);
        }
    }
    // An existing line follows the flag both ways: shown for a new failure, hidden otherwise.
    if (line != nullptr)
    {
        line->SetVisible(untold);
    }
}

void CBookMenuScreen::UpdateStart()
{
    // After the first build this returns at once, so the frames spent in Start while OnStart
    // returns false cost only the lookup.
    CreateWindows();
    if (!OnStart())
    {
        return;
    }
    ShowSaveFailureLine();
    if (UILib::CWindow* panel = GetPanel())
    {
        // The panel ignores the mouse until EnterMainMenu, so clicks during the fade-in reach no
        // control.
        panel->SetNotHitable(true);
        panel->Activate();
    }
    m_states.SetState("FadeIn");
}

void CBookMenuScreen::EnterFadeIn()
{
    OnEnterFadeIn();
    FadeTo(1.0f, kFadeSeconds);
    // Without an owner, the previous screen counts as empty.
    const std::string previous = GetOwner() != nullptr ? GetOwner()->GetPreviousScreenName() : std::string();
    TurnToPage(ShowOnPage(m_page, GetPanel(), m_ownName), IsGiantBookScreen(previous));
}

void CBookMenuScreen::UpdateFadeIn()
{
    // MainMenu begins only once the fader has finished.
    if (!IsFading())
    {
        m_states.SetState("MainMenu");
    }
}

void CBookMenuScreen::EnterMainMenu()
{
    // A next screen left from an earlier visit is cleared so it does not lead straight into
    // FadeOut.
    m_nextScreen.clear();
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->SetNotHitable(false);
    }
    OnEnterMainMenu();
}

void CBookMenuScreen::UpdateMainMenu()
{
    OnUpdateMainMenu();
    if (ConsumeQuitAction())
    {
        OnQuitAction();
    }
    // Checked after both hooks, so a next screen named this frame by a hook, the quit action or a
    // click starts FadeOut at once.
    if (!m_nextScreen.empty())
    {
        m_states.SetState("FadeOut");
    }
}

void CBookMenuScreen::LeaveMainMenu()
{
    if (UILib::CWindow* panel = GetPanel())
    {
        // Ignoring the mouse again keeps clicks during the fade-out from reaching the controls.
        panel->SetNotHitable(true);
        panel->Activate();
    }
}

void CBookMenuScreen::EnterFadeOut()
{
    // There is no fader call when the next screen is another book screen.
    if (IsGiantBookScreen(m_nextScreen))
    {
        return;
    }
    FadeTo(0.0f, kFadeSeconds);
}

void CBookMenuScreen::UpdateFadeOut()
{
    // Runs on every frame of FadeOut, passing the next screen and the state machine to
    // FinishFadeOut.
    FinishFadeOut(m_nextScreen, m_states, m_ownName.c_str(), "the page");
}
