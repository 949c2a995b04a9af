/*
 * Runs the in-level puzzle screen as a state machine: WaitForPuzzle, Intro, Playing, Outro,
 * ShutLevel. The states are registered once in the constructor, and each activation restarts them
 * at WaitForPuzzle. Each frame, Update first serves the solver and refiner dialogs, returning
 * early while either search runs, then advances the state, refreshes the HUD and drives the lesson
 * sequence player. Buttons and input actions never change the puzzle directly: they post named
 * commands to the world's command queue or push undo, redo and restart on the input channel, and
 * two states wait for that queue to empty before moving on. The screen also shows and hides the
 * sequence's cut-scene window, orders it above the HUD, gives it the focus and places its dialog
 * box.
 */
#include "game/puzzle/PuzzleScreen.h"

#include "foundation/ConfigFile.h"
#include "foundation/Debug.h"
#include "foundation/String.h"
#include "foundation/Timer.h"
#include "framework/CommandQueue.h"
#include "framework/GameLibApplication.h"
#include "framework/InputManager.h"
#include "framework/UIScreen.h"
#include "game/content/EnvironmentDescription.h"
#include "game/content/FileTranslator.h"
#include "game/context/GameContext.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/puzzle/LessonSight.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "game/screen/ScreenFader.h"
#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"
#include "puzzle/PuzzleRefiner.h"
#include "puzzle/PuzzleSolver.h"
#include "ui/UILibSystem.h"
#include "ui/Window.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"
#include "ui/controls/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace
{

// Layout paths in the loader's "folder>file" form. Only the menu layout is passed through the user
// interface's file translator, and only when there is one; the other layouts are loaded as
// written.
constexpr const char* kCutsceneLayout = "interface>ingamescreen_cutscenewindow.xml";
constexpr const char* kMenuLayout = "interface>ingamescreen_menu.xml";
constexpr const char* kSolverLayout = "interface>solver.xml";
constexpr const char* kRefinerLayout = "interface>refiner.xml";
// The intro fade-in and the outro fade-out both take this long, and Intro and Outro only move on
// once IsFading reports false.
constexpr float kFadeSeconds = 0.5f;
// The save games' play mode for which quitting goes to "map" instead of "levelselection" (see
// QuitScreenName).
constexpr int kMapPlayMode = 1;

// Null when the UI system instance or its window manager is missing. Every caller checks the
// result and then skips the modal-stack or focus step.
UILib::CWindowManager* WindowManager()
{
    const UILib::CUILibSystem* system = UILib::CUILibSystem::GetInstance();
    return system != nullptr ? system->GetWindowManager() : nullptr;
}

UILib::CWindowFactory* WindowFactory()
{
    const UILib::CUILibSystem* system = UILib::CUILibSystem::GetInstance();
    return system != nullptr ? system->GetWindowFactory() : nullptr;
}

// Searches all descendants by name and class name, and returns null for a null parent so chained
// lookups on a missing window stay null. The static_cast relies on the class-name filter having
// matched a T.
template <typename T> T* FindControl(UILib::CWindow* parent, const char* name, const char* className)
{
    return parent != nullptr ? static_cast<T*>(parent->FindChildByName(name, true, className)) : nullptr;
}

void SetLabel(UILib::CLabel* label, const char* text)
{
    if (label != nullptr)
    {
        label->SetText(text);
    }
}

// 32 bytes holds any long long in decimal (at most 20 characters with the sign), so the text is
// never cut.
void SetNumber(UILib::CLabel* label, long long value)
{
    if (label != nullptr)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%lld", value);
        label->SetText(text);
    }
}

// Does nothing for a null window or without a window manager, so it may be called for a menu or
// dialog that never opened.
void RemoveFromModalStack(UILib::CWindow* window)
{
    UILib::CWindowManager* windows = WindowManager();
    if (windows != nullptr && window != nullptr)
    {
        windows->RemoveModalWindow(window);
    }
}

// Exact, case-sensitive comparison. An empty name matches nothing, so without an owner (both names
// empty) OnActivate posts StartLevel and EnterShutLevel posts ShutLevel.
bool IsOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
    {
        if (name == candidate)
        {
            return true;
        }
    }
    return false;
}

} // namespace

// Maps each child window name in the solver layout to the SearchDialog member that
// ShowSearchDialog fills. A name the layout lacks leaves that member null, and SetNumber and
// SetLabel then skip it.
const CPuzzleScreen::DialogLabel CPuzzleScreen::kSolverLabels[7] = {
    {"movelabel", &SearchDialog::move},
    {"openlabel", &SearchDialog::open},
    {"closedlabel", &SearchDialog::closed},
    {"totallabel", &SearchDialog::total},
    {"statesleftuntilnextmove", &SearchDialog::statesLeft},
    {"timelabel", &SearchDialog::time},
    {"resultlabel", &SearchDialog::result},
};

// The refiner's table has no move, total, states-left or time entries, so those members stay null
// and UpdateRefinerDialog writes only the five labels named here.
const CPuzzleScreen::DialogLabel CPuzzleScreen::kRefinerLabels[5] = {
    {"openlabel", &SearchDialog::open},         {"closedlabel", &SearchDialog::closed},
    {"originallabel", &SearchDialog::original}, {"highestlabel", &SearchDialog::highest},
    {"resultlabel", &SearchDialog::result},
};

CPuzzleScreen::CPuzzleScreen(GameUserInterface* userInterface, GameWorld* world)
    : CQuarrowUIScreen(userInterface, world)
{
    // The states must exist before OnActivate calls SetState("WaitForPuzzle").
    RegisterStates();
}

CPuzzleScreen::~CPuzzleScreen()
{
    // The screen's windows may already be gone with the window system: the ending sequence is kept
    // away from them.
    if (m_sequencePlayer != nullptr)
    {
        // Clearing the callbacks first keeps the Shutdown inside EndIntroSequence from calling
        // back into SetCutsceneWindowVisible on a screen that is being destroyed.
        m_sequencePlayer->SetCallbacks(nullptr, nullptr, nullptr);
        m_sequencePlayer->SetSequenceDialog(nullptr);
    }
    EndIntroSequence();
}

void CPuzzleScreen::RegisterStates()
{
    m_states.AddState("WaitForPuzzle", this, &CPuzzleScreen::EnterWaitForPuzzle,
                      &CPuzzleScreen::UpdateWaitForPuzzle, &CPuzzleScreen::LeaveWaitForPuzzle);
    m_states.AddState("Intro", this, &CPuzzleScreen::EnterIntro, &CPuzzleScreen::UpdateIntro,
                      &CPuzzleScreen::LeaveIntro);
    m_states.AddState("Playing", this, &CPuzzleScreen::EnterPlaying, &CPuzzleScreen::UpdatePlaying,
                      &CPuzzleScreen::LeavePlaying);
    // Outro and ShutLevel have no leave step. ShutLevel ends only when UpdateShutLevel switches
    // the owner to another screen.
    m_states.AddState("Outro", this, &CPuzzleScreen::EnterOutro, &CPuzzleScreen::UpdateOutro);
    m_states.AddState("ShutLevel", this, &CPuzzleScreen::EnterShutLevel, &CPuzzleScreen::UpdateShutLevel);
}

// CreateWindows does nothing until a root panel is set. layoutFile is used only to name the
// playing field's layout in the log message when that window is missing.
void CPuzzleScreen::SetRootPanel(UILib::CWindow* rootPanel, const std::string& layoutFile)
{
    m_rootPanel = rootPanel;
    m_layoutFile = layoutFile;
}

int CPuzzleScreen::GetGameState() const
{
    // 0 when there is no world or game context.
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    return context != nullptr ? context->GetState() : 0;
}

UILib::CWindow* CPuzzleScreen::FindRequiredWindow(const char* name, const std::string& file)
{
    // Dereferences m_rootPanel unchecked; CreateWindows, its only caller here, returns early when
    // the panel is null. A missing window is logged and null is returned, and each user of the
    // result checks it.
    UILib::CWindow* window = m_rootPanel->FindChildByName(name, true);
    if (window == nullptr)
    {
        BaseLib::DebugOutput("Puzzle screen: layout \"%s\" gave no window \"%s\"; that part is left out\n",
                             file.c_str(), name);
    }
    return window;
}

void CPuzzleScreen::CreateWindows()
{
    if (m_rootPanel == nullptr)
    {
        BaseLib::DebugOutput("Puzzle screen: no root panel; the screen has no windows\n");
        return;
    }
    UILib::CWindowFactory* factory = WindowFactory();
    if (factory != nullptr)
    {
        // The cut-scene and menu layouts are loaded under the root panel before the lookups below,
        // because "cutscenewindow", "ingamemenu" and the menu's buttons come from them.
        factory->LoadLayoutWindows(kCutsceneLayout, m_rootPanel, nullptr);
        const CFileTranslator* translator =
            GetUserInterface() != nullptr ? GetUserInterface()->GetFileTranslator() : nullptr;
        factory->LoadLayoutWindows(translator != nullptr ? translator->Translate(kMenuLayout) : kMenuLayout,
                                   m_rootPanel, nullptr);
    }
    m_cutsceneWindow = FindRequiredWindow("cutscenewindow", kCutsceneLayout);
    m_menu = FindRequiredWindow("ingamemenu", kMenuLayout);
    m_playingField = FindRequiredWindow("playingfield", m_layoutFile);

    // Each button found gets its click handler. The reset, undo and redo buttons, whose enabled
    // state RefreshHud drives, also have their pointer kept here.
    const struct
    {
        const char* name;
        void (CPuzzleScreen::*onClick)(UILib::CBasicButton*);
        UILib::CButton** keep;
    } buttons[] = {
        {"menubutton", &CPuzzleScreen::OnMenuButton, nullptr},
        {"resetbutton", &CPuzzleScreen::OnResetButton, &m_resetButton},
        {"closemenubutton", &CPuzzleScreen::OnCloseMenuButton, nullptr},
        {"quitbutton", &CPuzzleScreen::OnQuitButton, nullptr},
        {"undobutton", &CPuzzleScreen::OnUndoButton, &m_undoButton},
        {"redobutton", &CPuzzleScreen::OnRedoButton, &m_redoButton},
    };
    for (const auto& entry : buttons)
    {
        auto* button = FindControl<UILib::CButton>(m_rootPanel, entry.name, "CButton");
        if (button != nullptr)
        {
            button->SetOnClick(UILib::CButtonCallback::Bind(this, entry.onClick));
        }
        // The kept pointer is written even when the lookup failed, so a missing button leaves
        // null, not a pointer from an earlier layout, and RefreshHud then skips it.
        if (entry.keep != nullptr)
        {
            *entry.keep = button;
        }
    }
    m_levelNumberLabel = FindControl<UILib::CLabel>(m_rootPanel, "levelnumberlabel", "CLabel");
    m_movesLabel = FindControl<UILib::CLabel>(m_rootPanel, "moveslabel", "CLabel");
    m_timeLabel = FindControl<UILib::CLabel>(m_rootPanel, "timelabel", "CLabel");
    if (GetUserInterface() != nullptr)
    {
        // Restarts the UI's time step once the layouts are loaded.
        GetUserInterface()->ResetTimeStep();
    }
}

void CPuzzleScreen::OnActivate()
{
    CQuarrowUIScreen::OnActivate();
    const GameLib::CUIScreenStateMachine* owner = GetOwner();
    const std::string previous = owner != nullptr ? owner->GetPreviousScreenName() : std::string();
    const std::string current = owner != nullptr ? owner->GetCurrentScreenName() : std::string();
    // From the developer menu or an editor the level that is loaded is played.
    if (!IsOneOf(previous, {"editor2d", "editor3d", "devmenu"}) &&
        !IsOneOf(current, {"editor2d", "editor3d"}))
    {
        PostWorldCommand("StartLevel", "");
    }
    // Control and pause are set whether or not a level was started, which undoes the "false" and
    // "true" that EnterOutro posted on the way out.
    PostWorldCommand("SetUserControlEnabled", "true");
    PostWorldCommand("SetPause", "false");
    if (GetUserInterface() != nullptr)
    {
        GetUserInterface()->SetCursorVisible(true);
    }
    // WaitForPuzzle holds until the command queue is empty, so the intro starts only after the
    // commands above have run.
    m_states.SetState("WaitForPuzzle");
}

void CPuzzleScreen::OnDeactivate()
{
    EndIntroSequence();
    SetCutsceneWindowVisible(false);
    // Whatever way the screen is left, nothing of it may stay on the modal stack: only the top modal
    // window takes the mouse, and the next screen would be deaf to it.
    RemoveFromModalStack(m_menu);
    if (m_rootPanel != nullptr)
    {
        // Sets the menu animation back to its start without playing "menu_out", so the next
        // activation opens with the menu closed.
        m_rootPanel->SetAnimationTime("menu", 0.0f, true);
    }
    // Destroys any open search dialog and resets its record, including its failed flag.
    CloseSearchDialog(m_solverDialog);
    CloseSearchDialog(m_refinerDialog);
    if (m_rootPanel != nullptr)
    {
        m_rootPanel->SetVisible(false);
    }
    if (GetUserInterface() != nullptr)
    {
        GetUserInterface()->SetCursorVisible(false);
    }
    CQuarrowUIScreen::OnDeactivate();
}

void CPuzzleScreen::Update()
{
    const int state = GetGameState();
    // While the solver runs, only its dialog is served: the state machine, HUD and lesson sequence
    // are held for those frames, and the same holds for the refiner below.
    if (state == kStateSolverRunning)
    {
        // failed records a layout that gave no dialog, so the load is not retried every frame. The
        // flag is cleared on the first frame the solver is no longer running, so a later run tries
        // again.
        if (m_solverDialog.window == nullptr && !m_solverDialog.failed)
        {
            ShowSearchDialog(m_solverDialog, kSolverLayout, kSolverLabels, &CPuzzleScreen::OnSolverOk);
        }
        UpdateSolverDialog();
        return;
    }
    m_solverDialog.failed = false;
    if (state == kStateRefinerRunning)
    {
        if (m_refinerDialog.window == nullptr && !m_refinerDialog.failed)
        {
            ShowSearchDialog(m_refinerDialog, kRefinerLayout, kRefinerLabels, &CPuzzleScreen::OnRefinerOk);
        }
        UpdateRefinerDialog();
        return;
    }
    m_refinerDialog.failed = false;
    // After a search ends, both dialogs are still updated so the final result text and the OK
    // label appear. Each stays open until its OK button closes it or the screen is deactivated.
    UpdateSolverDialog();
    UpdateRefinerDialog();
    m_states.UpdateState();
    // Returns early without a puzzle, which leaves the labels and buttons as they were.
    RefreshHud();
    UpdateIntroSequence();
    if (m_sequencePlayer != nullptr)
    {
        // The script may have taken the controls or given them back: the HUD shows it in this frame.
        RefreshHud();
    }
}

void CPuzzleScreen::RefreshHud()
{
    const GameWorld* world = GetWorld();
    const CEditablePuzzle* puzzle = world != nullptr ? world->GetPuzzle() : nullptr;
    if (puzzle == nullptr)
    {
        return;
    }
    if (const GameContext* context = world->GetGameContext())
    {
        // Widened before adding 1 so the largest index cannot overflow; index 0 shows as "1".
        SetNumber(m_levelNumberLabel, static_cast<long long>(context->GetLevelIndex()) + 1);
    }
    SetNumber(m_movesLabel, puzzle->GetMoveCount());
    if (m_timeLabel != nullptr && world->GetLevelTimer() != nullptr)
    {
        // The timer's seconds shown as minutes and seconds by FormatLevelTime.
        m_timeLabel->SetText(FormatLevelTime(world->GetLevelTimer()->GetTime()).c_str());
    }
    // The input channel drops undo, redo and restart while the player has no control.
    const CQuarrowInputChannel* channel = world->GetGameInputChannel();
    const bool control = channel != nullptr && channel->IsUserControlEnabled();
    if (m_undoButton != nullptr)
    {
        // Undo and redo need both control and something to undo or redo. Reset below needs control
        // only.
        m_undoButton->SetDisabled(!control || !puzzle->CanUndo());
    }
    if (m_redoButton != nullptr)
    {
        m_redoButton->SetDisabled(!control || !puzzle->CanRedo());
    }
    if (m_resetButton != nullptr)
    {
        m_resetButton->SetDisabled(!control);
    }
}

// 125.7 s gives whole 125, minutes 2, rest 5 and the text " 2:05". 6000 s or more, infinity
// included, keeps the preset 99 and 59 and shows "99:59".
std::string CPuzzleScreen::FormatLevelTime(double seconds)
{
    constexpr double kLastShown = 6000.0; // 100 minutes
    int minutes = 99;
    int rest = 59;
    // The comparison in double keeps huge and non-finite times away from the integer conversion.
    if (!(seconds >= kLastShown))
    {
        // NaN fails the test above and reaches this line, where NaN > 0.0 is false, so NaN and
        // negative times show " 0:00". 5999.9 truncates to 5999, which also gives "99:59".
        const int whole = seconds > 0.0 ? static_cast<int>(seconds) : 0;
        minutes = whole / 60;
        rest = whole % 60;
    }
    char text[16];
    // %2d pads single-digit minutes with a space, so " 2:05" and "42:00" have the same width.
    std::snprintf(text, sizeof(text), "%2d:%02d", minutes, rest);
    return text;
}

std::string CPuzzleScreen::FormatSearchTime(double seconds)
{
    // Non-finite and non-positive times count as 0 and show "0 s". 75.4 gives minutes 1, rest 15
    // and "1:15 min"; 42.9 gives "42 s".
    const double t = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    const long long minutes = static_cast<long long>(t / 60.0);
    const long long rest = static_cast<long long>(t - 60.0 * static_cast<double>(minutes));
    char text[48];
    if (minutes > 0)
    {
        std::snprintf(text, sizeof(text), "%lld:%02lld min", minutes, rest);
    }
    else
    {
        std::snprintf(text, sizeof(text), "%lld s", rest);
    }
    return text;
}

// Dialogs

UILib::CWindow* CPuzzleScreen::LoadDialog(const char* file, UILib::CButton** ok)
{
    // Loads a dialog layout under the root panel, centres it, finds its OK button and pushes the
    // dialog onto the modal stack. On failure it returns null and leaves *ok unwritten.
    UILib::CWindowFactory* factory = WindowFactory();
    UILib::CWindow* dialog = factory != nullptr ? factory->LoadLayout(file, m_rootPanel) : nullptr;
    if (dialog != nullptr && dialog->GetParent() != m_rootPanel)
    {
        // A layout that failed half way hands back what it built, unattached: not a dialog to show.
        dialog->Delete();
        dialog = nullptr;
    }
    if (dialog == nullptr)
    {
        BaseLib::DebugOutput("Puzzle screen: layout \"%s\" gave no dialog window; no dialog is shown\n",
                             file);
        return nullptr;
    }
    // The dialog is centred before it is pushed. Once pushed it is the top modal window, which
    // alone takes the mouse.
    dialog->CenterInParent();
    *ok = FindControl<UILib::CButton>(dialog, "okbutton", "CButton");
    if (*ok == nullptr)
    {
        BaseLib::DebugOutput(
            "Puzzle screen: layout \"%s\" gave no window \"okbutton\"; the dialog has no OK\n", file);
    }
    if (UILib::CWindowManager* windows = WindowManager())
    {
        // Without a window manager the dialog is shown but not modal.
        windows->PushModalWindow(dialog);
    }
    return dialog;
}

void CPuzzleScreen::ShowSearchDialog(SearchDialog& dialog, const char* layout,
                                     std::span<const DialogLabel> labels,
                                     void (CPuzzleScreen::*onOk)(UILib::CBasicButton*))
{
    if (m_rootPanel == nullptr)
    {
        return;
    }
    // Everything is built into a local record and copied over `dialog` only on success. A failed
    // load leaves the old record as it was and sets failed, which Update reads to avoid loading
    // again every frame.
    SearchDialog shown;
    shown.window = LoadDialog(layout, &shown.ok);
    if (shown.window == nullptr)
    {
        dialog.failed = true;
        return;
    }
    if (shown.ok != nullptr)
    {
        shown.ok->SetOnClick(UILib::CButtonCallback::Bind(this, onOk));
    }
    for (const DialogLabel& label : labels)
    {
        // Each table entry holds a pointer to a SearchDialog member, so the label found by that
        // name is stored in the member the entry names.
        shown.*label.label = FindControl<UILib::CLabel>(shown.window, label.name, "CLabel");
    }
    // Looked for in both dialogs, but only UpdateSolverDialog writes to the bar.
    shown.progress = FindControl<UILib::CProgressBar>(shown.window, "statesleftprogressbar", "CProgressBar");
    dialog = shown;
}

void CPuzzleScreen::UpdateSolverDialog()
{
    PuzzleSolver* solver = GetWorld() != nullptr ? GetWorld()->GetSolver() : nullptr;
    // A const reference to the record; the labels and bar it points to are still written through
    // it.
    const SearchDialog& dialog = m_solverDialog;
    if (dialog.window == nullptr || solver == nullptr)
    {
        return;
    }
    // The worker changes its counters meanwhile: each is read once, so the texts and the bar agree, and the
    // move's range and the states left as one pair.
    const PuzzleSolver::MoveStates states = solver->GetMoveStates();
    // Example: inMove 1000 and left 250 give a bar range of 1000, progress 750 and "250" in the
    // states-left label.
    const int statesInMove = states.inMove;
    const int statesLeft = states.left;
    SetNumber(dialog.move, solver->GetCurrentMove());
    SetNumber(dialog.open, solver->GetOpenCount());
    SetNumber(dialog.closed, solver->GetClosedCount());
    SetNumber(dialog.total, solver->GetTotalConstructed());
    SetNumber(dialog.statesLeft, statesLeft);
    if (dialog.progress != nullptr)
    {
        // The bar clamps a progress to the range it holds: the range comes first.
        dialog.progress->SetRange(static_cast<float>(statesInMove));
        dialog.progress->SetProgress(static_cast<float>(statesInMove - statesLeft));
    }
    SetLabel(dialog.time, FormatSearchTime(solver->GetElapsedSeconds()).c_str());
    const int status = solver->GetStatus();
    // The result is chosen once the status is neither not-run nor running. The out-of-memory test
    // comes before the plain stop, and any other finished status reads as success.
    if (status != PuzzleSolver::StatusNotRun && status != PuzzleSolver::StatusRunning)
    {
        // A search its memory budget stopped found nothing: it must not read as a success.
        const char* result = status == PuzzleSolver::StatusNoSolution
                                 ? "Failed; no solution exists for this puzzle."
                             : status == PuzzleSolver::StatusTimeout
                                 ? "Failed; Timeout! (Puzzle may be too difficult for solver)"
                             : status == PuzzleSolver::StatusStopped && solver->RanOutOfMemory()
                                 ? "Failed; Out of memory! (Puzzle may be too difficult for solver)"
                             : status == PuzzleSolver::StatusStopped ? "Stopped."
                                                                     : "Succeeded!";
        SetLabel(dialog.result, result);
        if (dialog.ok != nullptr)
        {
            // The OK button's text becomes "OK" only when the search is done. A click at any time
            // posts StopSolver and closes the dialog.
            dialog.ok->SetText("OK");
        }
    }
}

void CPuzzleScreen::UpdateRefinerDialog()
{
    const PuzzleRefiner* refiner = GetWorld() != nullptr ? GetWorld()->GetRefiner() : nullptr;
    const SearchDialog& dialog = m_refinerDialog;
    if (dialog.window == nullptr || refiner == nullptr)
    {
        return;
    }
    SetNumber(dialog.open, refiner->GetOpenCount());
    SetNumber(dialog.closed, refiner->GetClosedCount());
    SetNumber(dialog.original, refiner->GetOriginalMoves());
    SetNumber(dialog.highest, refiner->GetHighestMoves());
    const int status = refiner->GetStatus();
    if (status != PuzzleRefiner::StatusIdle && status != PuzzleRefiner::StatusRunning)
    {
        // A search its memory budget stopped did not finish: the result says so.
        const bool improved = status != PuzzleRefiner::StatusNotImproved;
        const char* result =
            !refiner->RanOutOfMemory()
                ? (improved ? "Finished and Improved!" : "Finished; no improvement was made.")
                : (improved ? "Stopped; Out of memory! The best puzzle found so far was kept."
                            : "Stopped; Out of memory! No improvement was made.");
        SetLabel(dialog.result, result);
        if (dialog.ok != nullptr)
        {
            dialog.ok->SetText("OK");
        }
    }
}

void CPuzzleScreen::CloseSearchDialog(SearchDialog& dialog)
{
    // The window leaves the modal stack before it is destroyed. A record with no window passes
    // through both steps untouched, and the reset clears its pointers and failed flag.
    RemoveFromModalStack(dialog.window);
    if (dialog.window != nullptr)
    {
        dialog.window->Destroy();
    }
    dialog = SearchDialog{};
}

void CPuzzleScreen::OnSolverOk(UILib::CBasicButton*)
{
    // The stop is posted before the dialog goes, so the search is asked to end even though its
    // counters are no longer shown.
    PostWorldCommand("StopSolver", "");
    CloseSearchDialog(m_solverDialog);
}

void CPuzzleScreen::OnRefinerOk(UILib::CBasicButton*)
{
    PostWorldCommand("StopRefiner", "");
    // The refiner's matching stop is posted before its dialog is destroyed and its record reset.
    CloseSearchDialog(m_refinerDialog);
}

// Menu and buttons

void CPuzzleScreen::OpenMenu()
{
    if (m_rootPanel != nullptr)
    {
        // Plays the "menu" animation, then pushes the menu as the top modal window so that only it
        // takes the mouse.
        m_rootPanel->PlayAnimation("menu", true, 1.0f, false);
    }
    UILib::CWindowManager* windows = WindowManager();
    if (windows != nullptr && m_menu != nullptr)
    {
        windows->PushModalWindow(m_menu);
    }
}

void CPuzzleScreen::CloseMenu(bool animate)
{
    if (m_rootPanel != nullptr)
    {
        if (animate)
        {
            m_rootPanel->PlayAnimation("menu_out", true, 1.0f, false);
        }
        else
        {
            m_rootPanel->SetAnimationTime("menu", 0.0f, true);
        }
    }
    UILib::CWindowManager* windows = WindowManager();
    // Only removed when the menu is the top modal window, so a search dialog above it is not
    // disturbed. OnDeactivate removes the menu unconditionally.
    if (windows != nullptr && m_menu != nullptr && windows->GetTopModalWindow() == m_menu)
    {
        windows->RemoveModalWindow(m_menu);
    }
}

void CPuzzleScreen::OnMenuButton(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    OpenMenu();
}

void CPuzzleScreen::OnCloseMenuButton(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    CloseMenu(true);
}

void CPuzzleScreen::OnResetButton(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    CloseMenu(true);
    if (CQuarrowInputChannel* channel = GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr)
    {
        // Restart goes through the input channel like undo and redo, which drop it while the
        // player has no control.
        channel->PushRestart();
    }
}

void CPuzzleScreen::OnQuitButton(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    CloseMenu(true);
    // The target screen is chosen now. Outro fades out, and ShutLevel switches to the screen saved
    // here. Disabling the root panel stops further clicks during the fade.
    m_pendingScreen = QuitScreenName();
    m_states.SetState("Outro");
    if (m_rootPanel != nullptr)
    {
        m_rootPanel->SetDisabled(true);
    }
}

void CPuzzleScreen::OnUndoButton(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    if (CQuarrowInputChannel* channel = GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr)
    {
        channel->PushUndo();
    }
}

void CPuzzleScreen::OnRedoButton(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    if (CQuarrowInputChannel* channel = GetWorld() != nullptr ? GetWorld()->GetGameInputChannel() : nullptr)
    {
        channel->PushRedo();
    }
}

std::string CPuzzleScreen::QuitScreenName() const
{
    const GameContext* context = GetWorld() != nullptr ? GetWorld()->GetGameContext() : nullptr;
    // Developer levels go back to the developer menu. Otherwise the save games' play mode picks
    // "map", and "levelselection" is used when there is no save manager.
    if (context != nullptr && context->IsDeveloperLevel())
    {
        return "devmenu";
    }
    const SaveGameManager* saves =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    return saves != nullptr && saves->GetPlayMode() == kMapPlayMode ? "map" : "levelselection";
}

void CPuzzleScreen::PostWorldCommand(const char* name, const char* argument)
{
    GameLib::CCommandQueue* queue = GetWorld() != nullptr ? GetWorld()->GetCommandQueue() : nullptr;
    if (queue != nullptr)
    {
        // Without a world or queue the command is dropped with no message.
        queue->PostCommand(name, argument);
    }
}

// States

void CPuzzleScreen::EnterWaitForPuzzle() {}

void CPuzzleScreen::UpdateWaitForPuzzle()
{
    if (m_rootPanel == nullptr)
    {
        CreateWindows();
    }
    // Runs every frame of this state: the menu is closed without animation and the root panel is
    // shown again.
    CloseMenu(false);
    if (m_rootPanel != nullptr)
    {
        m_rootPanel->SetVisible(true);
    }
    const GameLib::CCommandQueue* queue = GetWorld() != nullptr ? GetWorld()->GetCommandQueue() : nullptr;
    // An empty or missing queue means the commands posted on activation have run. The time step is
    // reset right before Intro starts its fade.
    if (queue == nullptr || queue->IsEmpty())
    {
        if (GetUserInterface() != nullptr)
        {
            GetUserInterface()->ResetTimeStep();
        }
        m_states.SetState("Intro");
    }
}

void CPuzzleScreen::LeaveWaitForPuzzle() {}

void CPuzzleScreen::StartIntroSequence()
{
    // Any earlier sequence is ended first. The cut-scene window stays hidden until the sequence
    // asks to show it.
    EndIntroSequence();
    if (m_cutsceneWindow != nullptr)
    {
        m_cutsceneWindow->SetVisible(false);
    }
    GameWorld* world = GetWorld();
    const std::string name = world != nullptr ? world->GetEnvironment().sequenceName : std::string();
    if (name.empty())
    {
        // Without a sequence name no player exists, so IsIntroSequenceEnded reports true and a
        // solved level can leave at once.
        m_cutsceneShown = false;
        return;
    }
    if (m_cutsceneWindow != nullptr)
    {
        // The dialog is made only when the cut-scene window exists; otherwise the player is given
        // a null dialog.
        m_sequenceDialog = std::make_unique<CSequenceDialog>(m_cutsceneWindow);
        // Presses on the cut-scene window go to OnCutscenePress and keys go to IsScreenKey, each
        // returning whether it handled the event.
        m_sequenceDialog->SetPressHook(
            [this](const BaseLib::CPoint& point) { return OnCutscenePress(point); });
        m_sequenceDialog->SetKeyHook([this](std::uint32_t key) { return IsScreenKey(key); });
    }
    m_sequencePlayer = std::make_unique<CQuarrowSequencePlayer>();
    m_sequencePlayer->SetPuzzle(world->GetPuzzle());
    m_sequencePlayer->SetInputChannel(world->GetGameInputChannel());
    m_sequencePlayer->SetSequenceDialog(m_sequenceDialog.get());
    m_sequencePlayer->SetSaveGames(GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager()
                                                                 : nullptr);
    m_sequencePlayer->SetCanvas(m_rootPanel != nullptr ? m_rootPanel->FindChildByName("cutscenecanvas", true)
                                                       : nullptr);
    m_sequencePlayer->SetUserInterface(GetUserInterface());
    m_sequencePlayer->SetDialogBoxPlacer([this](CDialogBox& box) { PlaceDialogBox(box); });
    // The player calls the two static functions with this screen as a void pointer, and they cast
    // it back.
    m_sequencePlayer->SetCallbacks(this, &CPuzzleScreen::ShowCutsceneCallback,
                                   &CPuzzleScreen::CutsceneShownCallback);
    m_sequencePlayer->RegisterCommands();
    m_sequencePlayer->Load("sequence>" + name);
    m_sequencePlayer->Start();
    // The flag matches the hidden window above, and clearing m_controlsGivenBack lets
    // UpdateIntroSequence give control back once for this sequence.
    m_cutsceneShown = false;
    m_controlsGivenBack = false;
}

// Runs each frame after the state update, in every state, but only while a sequence player and a
// puzzle both exist.
void CPuzzleScreen::UpdateIntroSequence()
{
    GameWorld* world = GetWorld();
    CEditablePuzzle* puzzle = world != nullptr ? world->GetPuzzle() : nullptr;
    if (m_sequencePlayer == nullptr || puzzle == nullptr)
    {
        return;
    }
    // The player is pointed at the world's current puzzle whenever the world holds a different
    // one.
    if (m_sequencePlayer->GetPuzzle() != puzzle)
    {
        m_sequencePlayer->SetPuzzle(puzzle);
    }
    m_sequencePlayer->Update(GetUserInterface() != nullptr ? GetUserInterface()->GetTimeStep() : 0.0);
    // m_placeBoxAgain is read once per frame after the player's update, and a set flag triggers
    // one placement.
    if (m_placeBoxAgain)
    {
        m_placeBoxAgain = false;
        PlaceDialogBoxAgain();
    }
    // Control is given back once, when the sequence finishes during Playing.
    if (m_sequencePlayer->IsFinished() && !m_controlsGivenBack && GetStateName() == "Playing")
    {
        PostWorldCommand("SetUserControlEnabled", "true");
        m_controlsGivenBack = true;
    }
}

void CPuzzleScreen::EndIntroSequence()
{
    if (m_sequencePlayer != nullptr)
    {
        // The puzzle it was given may be gone with the level; ending the sequence must not touch it.
        m_sequencePlayer->SetPuzzle(GetWorld() != nullptr ? GetWorld()->GetPuzzle() : nullptr);
        m_sequencePlayer->Shutdown();
        // The player is released before its dialog, so it is already gone when the dialog it was
        // handed is destroyed.
        m_sequencePlayer.reset();
    }
    m_sequenceDialog.reset();
}

bool CPuzzleScreen::IsIntroSequenceEnded() const
{
    // A sequence counts as ended when none exists, when it has finished, or when its "ended"
    // variable is "true", which UpdatePlaying sets on a skip or cheat.
    return m_sequencePlayer == nullptr || m_sequencePlayer->IsFinished() ||
           m_sequencePlayer->GetVariable("ended") == "true";
}

void CPuzzleScreen::SetSequenceVariable(const char* key, const char* value)
{
    if (m_sequencePlayer != nullptr)
    {
        m_sequencePlayer->SetVariable(key, value);
    }
}

void CPuzzleScreen::SetCutsceneWindowVisible(bool visible)
{
    // Acts only when the requested visibility differs from the remembered one. The flag is updated
    // even without a window.
    if (visible != m_cutsceneShown && m_cutsceneWindow != nullptr)
    {
        m_cutsceneWindow->SetVisible(visible);
        // A click on the board brought the HUD's layout in front of the cut-scene window: a page shown
        // after a move must stand above it, or its buttons cannot be clicked.
        UILib::CWindow* parent = visible ? m_cutsceneWindow->GetParent() : nullptr;
        if (parent != nullptr)
        {
            // Removing the child and adding it again puts the cut-scene window last among its
            // parent's children.
            const UILib::Handle handle = m_cutsceneWindow->GetHandle();
            parent->RemoveChild(handle);
            parent->AddChild(handle);
        }
        // The page's keys go to the focus: the window takes it once shown (showing a window drops a
        // focus it held), so Space and Return answer without a click first.
        UILib::CWindowManager* windows = WindowManager();
        if (visible && windows != nullptr && m_cutsceneWindow->IsVisible())
        {
            windows->ActivateWindow(m_cutsceneWindow->GetHandle(), true);
        }
    }
    m_cutsceneShown = visible;
}

bool CPuzzleScreen::OnCutscenePress(const BaseLib::CPoint& point)
{
    // Returns whether the press was used. Presses count only while Playing and while the
    // sequence's page asks for a move.
    if (GetStateName() != "Playing" || m_sequencePlayer == nullptr || m_cutsceneWindow == nullptr ||
        !m_sequencePlayer->IsPageAskingForMove())
    {
        return false;
    }
    const BaseLib::CPoint origin = m_cutsceneWindow->GetScreenPosition();
    // The press comes in the cut-scene window's own pixels and is turned into screen pixels here.
    const BaseLib::CPoint at(origin.x + point.x, origin.y + point.y);
    if (!IsBlockAt(at) || !m_sequencePlayer->ConfirmPageForMove())
    {
        return false;
    }
    // While the cut-scene window is still shown, the press is used up and not passed on.
    if (m_cutsceneWindow->IsVisible() || m_rootPanel == nullptr || m_playingField == nullptr)
    {
        return true;
    }
    // Only a window inside the playing field gets the press, as a left-button press in its own
    // pixels.
    UILib::CWindow* target = m_rootPanel->WindowFromPoint(at, true);
    if (target != nullptr &&
        (target == m_playingField || target->IsDescendantOf(m_playingField->GetHandle())))
    {
        BaseLib::CPoint client = target->ScreenToClient(at);
        target->OnLButtonDown(client, 0);
    }
    return true;
}

bool CPuzzleScreen::IsBlockAt(const BaseLib::CPoint&)
{
    // Here no point holds a block, so OnCutscenePress declines every press.
    return false;
}

bool CPuzzleScreen::IsScreenKey(std::uint32_t) const
{
    return false;
}

bool CPuzzleScreen::BoardPointOnScreen(float, float, BaseLib::CPoint&) const
{
    // Here no board point has a screen place.
    return false;
}

std::vector<BaseLib::CPoint> CPuzzleScreen::CellsInSight() const
{
    const GameWorld* world = GetWorld();
    const CEditablePuzzle* puzzle = world != nullptr ? world->GetPuzzle() : nullptr;
    if (puzzle == nullptr)
    {
        return {};
    }
    // The cells the sequence marks next are filtered by LessonCellsInSight and mapped to the
    // screen through BoardPointOnScreen. The result is empty without a puzzle.
    const std::vector<BaseLib::CPoint> marked =
        m_sequencePlayer != nullptr ? m_sequencePlayer->CellsMarkedNext() : std::vector<BaseLib::CPoint>();
    return LessonPointsInSight(
        LessonCellsInSight(*puzzle, marked),
        [this](float x, float y, BaseLib::CPoint& at) { return BoardPointOnScreen(x, y, at); });
}

bool CPuzzleScreen::HasLesson() const
{
    const GameWorld* world = GetWorld();
    // The same test StartIntroSequence uses to decide whether to start a sequence.
    return world != nullptr && !world->GetEnvironment().sequenceName.empty();
}

std::optional<CLessonBoxPlacement> CPuzzleScreen::LessonBoxPlacement(const BaseLib::CSize& box) const
{
    const UILib::CWindowManager* windows = WindowManager();
    const UILib::CWindow* layer = windows != nullptr ? windows->GetLayerRoot(0) : nullptr;
    // Without the window manager's first layer root there is nothing to place against, and nullopt
    // is returned.
    if (layer == nullptr)
    {
        return std::nullopt;
    }
    // The rectangle's right and bottom edges are position plus size; a window at (10, 20) sized
    // 100 × 50 gives (10, 20, 110, 70).
    const auto screenRect = [](const UILib::CWindow& window) {
        const BaseLib::CPoint at = window.GetScreenPosition();
        return BaseLib::CRect(at.x, at.y, at.x + window.GetSize().cx, at.y + window.GetSize().cy);
    };
    const UILib::CWindow* hud = m_rootPanel != nullptr ? m_rootPanel->FindChildByName("hud", true) : nullptr;
    // The page buttons show only once a page is typed; where they will stand counts from the start.
    const UILib::CWindow* buttons =
        m_cutsceneWindow != nullptr ? m_cutsceneWindow->FindChildByName("continuebutton", true) : nullptr;
    // All rectangles are in screen pixels. The HUD counts only while visible, and an empty
    // rectangle stands for a missing HUD or missing buttons.
    return CLessonBoxPlacement(layer->GetSize(),
                               hud != nullptr && hud->IsVisible() ? screenRect(*hud) : BaseLib::CRect(),
                               buttons != nullptr ? screenRect(*buttons) : BaseLib::CRect(), box);
}

void CPuzzleScreen::PlaceDialogBox(CDialogBox& box) const
{
    const UILib::CWindow* canvas = box.GetParent();
    const UILib::CBitmap& picture = box.GetBitmap();
    // The box size comes from the dialog box's bitmap, and nothing is placed without a valid
    // bitmap.
    const std::optional<CLessonBoxPlacement> placement =
        picture.IsValid() ? LessonBoxPlacement(BaseLib::CSize(picture.GetWidth(), picture.GetHeight()))
                          : std::nullopt;
    if (canvas == nullptr || !placement)
    {
        return;
    }
    const BaseLib::CRect place = placement->Place(CellsInSight());
    box.SetSize(place.right - place.left, place.bottom - place.top);
    const BaseLib::CPoint origin = canvas->GetScreenPosition();
    // The placement is in screen pixels and the box's position is relative to its canvas: a place
    // at x 300 on a canvas at x 100 gives 200.
    box.SetPosition(place.left - origin.x, place.top - origin.y);
}

void CPuzzleScreen::PlaceDialogBoxAgain()
{
    CDialogBox* box = m_sequencePlayer != nullptr ? m_sequencePlayer->GetDialogBox() : nullptr;
    const UILib::CWindow* canvas = box != nullptr ? box->GetParent() : nullptr;
    // Only a visible box with a parent is moved.
    if (canvas == nullptr || !box->IsVisible())
    {
        return;
    }
    // The box keeps its size, so the page stays broken into lines as it is and nothing is typed again.
    const BaseLib::CSize size = box->GetSize();
    const std::optional<CLessonBoxPlacement> placement = LessonBoxPlacement(size);
    if (!placement)
    {
        return;
    }
    // Only the place changes; the box keeps its width and height.
    const BaseLib::CRect place = placement->PlaceKeepingWidth(size.cx, CellsInSight());
    const BaseLib::CPoint origin = canvas->GetScreenPosition();
    box->SetPosition(place.left - origin.x, place.top - origin.y);
}

void CPuzzleScreen::ShowCutsceneCallback(void* screen, bool visible)
{
    // Lets the sequence player show or hide the window through the screen it was handed.
    static_cast<CPuzzleScreen*>(screen)->SetCutsceneWindowVisible(visible);
}

bool CPuzzleScreen::CutsceneShownCallback(void* screen)
{
    // Lets the player ask whether the window is shown.
    return static_cast<const CPuzzleScreen*>(screen)->IsCutsceneWindowVisible();
}

void CPuzzleScreen::EnterIntro()
{
    FadeTo(1.0f, kFadeSeconds);
    StartIntroSequence();
    if (m_cutsceneWindow != nullptr)
    {
        // The cut-scene window does not take the mouse during the intro; LeaveIntro restores this.
        m_cutsceneWindow->SetNotHitable(true);
    }
    // Tells the script the intro is running; LeaveIntro sets it back to "false".
    SetSequenceVariable("introplaying", "true");
}

void CPuzzleScreen::UpdateIntro()
{
    // Playing starts once the fade-in ends, whatever the sequence is doing.
    if (!IsFading())
    {
        m_states.SetState("Playing");
    }
}

void CPuzzleScreen::LeaveIntro()
{
    if (m_cutsceneWindow != nullptr)
    {
        m_cutsceneWindow->SetNotHitable(false);
    }
    SetSequenceVariable("introplaying", "false");
}

void CPuzzleScreen::EnterPlaying()
{
    if (m_rootPanel != nullptr)
    {
        // The panel is enabled only while Playing; LeavePlaying disables it again.
        m_rootPanel->SetDisabled(false);
    }
}

void CPuzzleScreen::UpdatePlaying()
{
    GameUserInterface* ui = GetUserInterface();
    GameLib::CInputManager* input = ui != nullptr ? ui->GetInputManager() : nullptr;
    if (input != nullptr)
    {
        // Quits the same way as the quit button, except that the panel is disabled by
        // LeavePlaying.
        if (input->ConsumeActionEvent("quit", "gui"))
        {
            m_pendingScreen = QuitScreenName();
            m_states.SetState("Outro");
            return;
        }
        const GameLib::CGameLibApplication* application = ui->GetApplication();
        // Only in developer mode. The editor is chosen by the "startup/renderer" setting, where
        // "3d" gives the 3D editor and anything else the 2D one, and the screen switches without
        // an outro.
        if (application != nullptr && application->IsDeveloperMode() &&
            input->ConsumeActionEvent("editor", "gui"))
        {
            const BaseLib::CConfigFile* config = application->GetConfiguration();
            const bool renderer3d = config != nullptr && config->GetString("startup/renderer") == "3d";
            if (GetOwner() != nullptr)
            {
                GetOwner()->SwitchTo(renderer3d ? "editor3d" : "editor2d");
            }
            return;
        }
        const struct
        {
            const char* action;
            const char* command;
        } developerActions[] = {
            {"solve", "Solve"},   {"skiplevel", "SetSolved"}, {"cheat", "SetSolved"},
            {"reload", "Reload"}, {"refine", "Refine"},
        };
        // At most one of these actions is used per frame, the first in table order, and the state
        // check below is skipped that frame.
        for (const auto& entry : developerActions)
        {
            if (input->ConsumeActionEvent(entry.action, "game"))
            {
                PostWorldCommand(entry.command, "");
                // A skip or cheat marks the sequence ended, so a running lesson does not hold back
                // the result screen.
                if (std::string(entry.command) == "SetSolved")
                {
                    SetSequenceVariable("ended", "true");
                }
                return;
            }
        }
    }
    // A solved level goes to the result screen only once the intro sequence has ended.
    if (GetGameState() == kStateLevelSolved && IsIntroSequenceEnded())
    {
        m_pendingScreen = "gameresult";
        m_states.SetState("Outro");
    }
}

void CPuzzleScreen::LeavePlaying()
{
    if (m_rootPanel != nullptr)
    {
        m_rootPanel->SetDisabled(true);
    }
}

void CPuzzleScreen::EnterOutro()
{
    // Control off and pause on for the fade-out; OnActivate turns both back.
    PostWorldCommand("SetUserControlEnabled", "false");
    PostWorldCommand("SetPause", "true");
    FadeTo(0.0f, kFadeSeconds);
}

void CPuzzleScreen::UpdateOutro()
{
    if (!IsFading())
    {
        // The fade-out must end before the level is shut.
        m_states.SetState("ShutLevel");
    }
}

void CPuzzleScreen::EnterShutLevel()
{
    const std::string requested = GetOwner() != nullptr ? GetOwner()->GetNextScreenName() : std::string();
    // Going to an editor or an in-game screen keeps the level loaded; any other next screen has
    // the level shut first.
    if (!IsOneOf(requested, {"editor2d", "editor3d", "ingame2d", "ingame3d"}))
    {
        PostWorldCommand("ShutLevel", "");
    }
}

void CPuzzleScreen::UpdateShutLevel()
{
    const GameLib::CCommandQueue* queue = GetWorld() != nullptr ? GetWorld()->GetCommandQueue() : nullptr;
    // An empty or missing queue means ShutLevel, if posted, has run. The switch then goes to the
    // saved screen and clears it.
    if (queue == nullptr || queue->IsEmpty())
    {
        if (GetOwner() != nullptr)
        {
            GetOwner()->SwitchTo(m_pendingScreen);
        }
        m_pendingScreen.clear();
    }
}
