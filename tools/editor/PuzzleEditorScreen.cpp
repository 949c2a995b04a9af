/*
 * Builds the 2D and 3D puzzle editor screens on top of the game's puzzle screens, and each keeps
 * its editor work in one CPuzzleEditorScreenParts member. The parts object owns the CPuzzleEditor
 * and keeps only handles to the work area, designer, library and tool window. It resolves those
 * handles on every access, so a window the window system has already deleted reads as null. Each
 * screen's CreateWindows builds the base windows first, then hands its own 2D or 3D work area to
 * the parts. Each Update skips the frame while world commands are pending, swallows dialog
 * Escapes, goes back to play on the editor key, then runs the base frame and the editor frame.
 * Activation posts SetEditorMode true and deactivation posts it false.
 */
#include "tools/editor/PuzzleEditorScreen.h"

#include "framework/CommandQueue.h"
#include "framework/InputManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/world/DeveloperTools.h"
#include "game/world/QuarrowWorld.h"
#include "tools/editor/BlockDesignerWindow.h"
#include "tools/editor/BlocksLibraryWindow.h"
#include "tools/editor/PuzzleEditor.h"
#include "tools/editor/PuzzleEditorMenuWindow.h"
#include "tools/editor/PuzzleEditorWorkArea2D.h"
#include "tools/editor/PuzzleEditorWorkArea3D.h"
#include "ui/WindowManager.h"
#include "ui/controls/ResolveAs.h"

namespace
{

// The frames after a dialog closed in which a "quit" is still the dialog's Escape.
constexpr int kDialogEscapeFrames = 2;

// Queues the named command with its argument on the world's command queue; with no world or no
// queue the command is dropped without a trace.
void PostCommand(GameLib::CWorld* world, const char* name, const char* argument)
{
    if (GameLib::CCommandQueue* queue = world != nullptr ? world->GetCommandQueue() : nullptr)
    {
        queue->PostCommand(name, argument);
    }
}

void PlaceAtTopRight(UILib::CWindow* window, const UILib::CWindow* rootPanel)
{
    // Puts the window's right edge on the panel's right edge at y 0; e.g. a 1024-wide panel and a
    // 200-wide window give x 824. It reads the current sizes, so it must run after the window has
    // its size.
    window->SetPosition(rootPanel->GetSize().cx - window->GetSize().cx, 0);
}

} // namespace

// Parts

CPuzzleEditorScreenParts::CPuzzleEditorScreenParts(CQuarrowWorld* world)
    : m_world(world), m_editor(std::make_unique<CPuzzleEditor>(world))
{}

CPuzzleEditorScreenParts::~CPuzzleEditorScreenParts()
{
    // The windows call the editor: they go first. The tool window and the library window let go of the
    // designer before it goes.
    for (UILib::Handle handle : {m_toolWindow, m_library, m_workArea, m_designer})
    {
        // A handle that no longer resolves to a window is skipped, so windows the window system
        // already removed are not deleted again.
        if (UILib::CWindow* window = UILib::ResolveAs<UILib::CWindow>(handle))
        {
            window->Delete();
        }
    }
}

CPuzzleEditorWorkArea* CPuzzleEditorScreenParts::GetWorkArea() const
{
    // Resolved anew on each call, so this is null whenever the handle no longer resolves to a work
    // area.
    return UILib::ResolveAs<CPuzzleEditorWorkArea>(m_workArea);
}

CBlockDesignerWindow* CPuzzleEditorScreenParts::GetDesigner() const
{
    return UILib::ResolveAs<CBlockDesignerWindow>(m_designer);
}

CBlocksLibraryWindow* CPuzzleEditorScreenParts::GetLibraryWindow() const
{
    return UILib::ResolveAs<CBlocksLibraryWindow>(m_library);
}

CPuzzleEditorMenuWindow* CPuzzleEditorScreenParts::GetToolWindow() const
{
    return UILib::ResolveAs<CPuzzleEditorMenuWindow>(m_toolWindow);
}

void CPuzzleEditorScreenParts::CreateWindows(CQuarrowWorld* world, UILib::CWindow* rootPanel,
                                             UILib::CWindow* playingField, CPuzzleEditorWorkArea* workArea)
{
    // Stored before the null checks, so GetWorkArea finds the work area and the destructor deletes
    // it even when there is no playing field to hold it.
    m_workArea = workArea->GetHandle();
    if (playingField != nullptr)
    {
        playingField->AddChild(workArea->GetHandle());
        workArea->SetPosition(0, 0);
    }
    // Without a root panel only the work area exists; the designer, library and tool-window
    // handles stay 0.
    if (rootPanel == nullptr)
    {
        return;
    }
    // The order is required: the library takes the designer, and the tool window takes both.
    CBlockDesignerWindow* designer = CreateBlockDesignerWindow();
    m_designer = designer->GetHandle();
    designer->SetVisible(false);
    rootPanel->AddChild(designer->GetHandle());

    CBlocksLibraryWindow* library = CreateBlocksLibraryWindow(world, m_editor.get(), workArea, designer);
    m_library = library->GetHandle();
    library->SetVisible(false);
    rootPanel->AddChild(library->GetHandle());
    // The library and the tool window share the top-right corner; the library starts hidden, so
    // the tool window shows there.
    PlaceAtTopRight(library, rootPanel);

    CPuzzleEditorMenuWindow* tool = CreatePuzzleEditorMenuWindow(m_editor.get(), designer, library);
    m_toolWindow = tool->GetHandle();
    rootPanel->AddChild(tool->GetHandle());
    PlaceAtTopRight(tool, rootPanel);
}

bool CPuzzleEditorScreenParts::MayUpdate(const GameWorld* world)
{
    const GameLib::CCommandQueue* queue = world != nullptr ? world->GetCommandQueue() : nullptr;
    // Also true when there is no world or the world has no queue.
    return queue == nullptr || queue->IsEmpty();
}

void CPuzzleEditorScreenParts::SwallowDialogEscape(GameUserInterface* userInterface,
                                                   const CPuzzleScreen& screen)
{
    const UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance();
    const UILib::CWindow* top = manager != nullptr ? manager->GetTopModalWindow() : nullptr;
    // The in-game menu and the solver and refiner dialogs are the screen's own modal windows; any
    // other top modal window counts as an editor dialog.
    const bool dialogOpen = top != nullptr && top != screen.GetInGameMenu() &&
                            top != screen.GetSolverDialog() && top != screen.GetRefinerDialog();
    if (dialogOpen)
    {
        // Reset to the full count on every frame the dialog is open, so counting down starts only
        // after it closes. With 2, quit is taken while the dialog is open and in the two frames
        // after it closes, and the third frame lets it through.
        m_dialogFrames = kDialogEscapeFrames;
    }
    else if (m_dialogFrames > 0)
    {
        --m_dialogFrames;
    }
    else
    {
        // No dialog and the count is spent: the quit is left for the screen.
        return;
    }
    if (GameLib::CInputManager* input = userInterface != nullptr ? userInterface->GetInputManager() : nullptr)
    {
        // Both screens call this before the puzzle screen's own update, so the quit is taken
        // before that update runs.
        input->ConsumeActionEvent("quit", "gui");
    }
}

bool CPuzzleEditorScreenParts::EditorKeyPressed(GameUserInterface* userInterface)
{
    GameLib::CInputManager* input = userInterface != nullptr ? userInterface->GetInputManager() : nullptr;
    // Gives the consume result, so each editor event is used up here; with no input manager it
    // reads as false.
    return input != nullptr && input->ConsumeActionEvent("editor", "gui");
}

void CPuzzleEditorScreenParts::UpdateEditor()
{
    // Editor first, then the work area, then the tool window's sync with the puzzle; a window
    // whose handle no longer resolves is skipped.
    m_editor->Update();
    if (CPuzzleEditorWorkArea* workArea = GetWorkArea())
    {
        workArea->Update();
    }
    if (CPuzzleEditorMenuWindow* tool = GetToolWindow())
    {
        tool->SyncWithPuzzle();
    }
}

// 2D

GameLib::CUIScreen* CreatePuzzleEditorScreen2D(GameUserInterface* userInterface, CQuarrowWorld* world)
{
    return new CPuzzleEditorScreen2D(userInterface, world);
}

CPuzzleEditorScreen2D::CPuzzleEditorScreen2D(GameUserInterface* userInterface, CQuarrowWorld* world)
    : CPuzzleScreen2D(userInterface, world), m_parts(world)
{}

CPuzzleEditorWorkArea2D* CPuzzleEditorScreen2D::GetWorkArea2D() const
{
    // The cast holds because the 2D screen only ever gives the parts a 2D work area in
    // CreateWindows; a null result stays null.
    return static_cast<CPuzzleEditorWorkArea2D*>(m_parts.GetWorkArea());
}

void CPuzzleEditorScreen2D::CreateWindows()
{
    // The base windows come first, because the root panel and the playing field are read after it
    // and the editor windows go onto them.
    CPuzzleScreen2D::CreateWindows();
    m_parts.CreateWindows(m_parts.GetWorld(), GetRootPanel(), GetPlayingField(),
                          CreatePuzzleEditorWorkArea2D(m_parts.GetWorld(), m_parts.GetEditor()));
}

void CPuzzleEditorScreen2D::LeaveWaitForPuzzle()
{
    // The base handling runs inside AttachBoard, which also hands the new board view to the work
    // area.
    AttachBoard();
}

void CPuzzleEditorScreen2D::AttachBoard()
{
    CPuzzleScreen2D::LeaveWaitForPuzzle();
    if (CPuzzleEditorWorkArea2D* workArea = GetWorkArea2D())
    {
        // The work area uses this board view to map presses to cells and blocks; OnDeactivate
        // clears it again.
        workArea->SetBoardControl(GetBoardView());
    }
}

void CPuzzleEditorScreen2D::Update()
{
    // While commands are pending the whole frame is skipped: the base screen's update and the
    // editor's as well.
    if (!CPuzzleEditorScreenParts::MayUpdate(GetWorld()))
    {
        return;
    }
    m_parts.SwallowDialogEscape(GetUserInterface(), *this);
    // The editor key is consumed even when there is no owner to switch screens.
    if (CPuzzleEditorScreenParts::EditorKeyPressed(GetUserInterface()) && GetOwner() != nullptr)
    {
        GetOwner()->SwitchTo("ingame2d");
    }
    // In 2D the puzzle screen updates before the editor; the 3D screen uses the reverse order.
    CPuzzleScreen2D::Update();
    m_parts.UpdateEditor();
}

void CPuzzleEditorScreen2D::OnActivate()
{
    CPuzzleScreen2D::OnActivate();
    // Posted after the base activation; while it waits in the queue, MayUpdate holds back Update.
    PostCommand(GetWorld(), "SetEditorMode", "true");
}

void CPuzzleEditorScreen2D::OnDeactivate()
{
    CPuzzleScreen2D::OnDeactivate();
    PostCommand(GetWorld(), "SetEditorMode", "false");
    if (CPuzzleEditorWorkArea2D* workArea = GetWorkArea2D())
    {
        // The work area keeps no board view after the screen leaves; AttachBoard sets it again.
        workArea->SetBoardControl(nullptr);
    }
}

void CPuzzleEditorScreen2D::ReleaseBatchScreenshotWait()
{
    CQuarrowWorld* world = m_parts.GetWorld();
    // With no world or no batch processor there is nothing to release.
    if (BatchProcessorInterface* batch = world != nullptr ? world->GetBatchProcessor() : nullptr)
    {
        batch->ClearScreenshotWait();
    }
}

// 3D

GameLib::CUIScreen* CreatePuzzleEditorScreen3D(GameUserInterface* userInterface, CQuarrowWorld* world)
{
    return new CPuzzleEditorScreen3D(userInterface, world);
}

CPuzzleEditorScreen3D::CPuzzleEditorScreen3D(GameUserInterface* userInterface, CQuarrowWorld* world)
    : CPuzzleScreen3D(userInterface, world), m_parts(world)
{}

void CPuzzleEditorScreen3D::CreateWindows()
{
    CPuzzleScreen3D::CreateWindows();
    // The 3D work area also takes the user interface, which it uses for the 3D cursor and the
    // pixel-to-viewport mapping.
    m_parts.CreateWindows(
        m_parts.GetWorld(), GetRootPanel(), GetPlayingField(),
        CreatePuzzleEditorWorkArea3D(m_parts.GetWorld(), GetUserInterface(), m_parts.GetEditor()));
}

void CPuzzleEditorScreen3D::Update()
{
    if (!CPuzzleEditorScreenParts::MayUpdate(GetWorld()))
    {
        return;
    }
    m_parts.SwallowDialogEscape(GetUserInterface(), *this);
    if (CPuzzleEditorScreenParts::EditorKeyPressed(GetUserInterface()) && GetOwner() != nullptr)
    {
        GetOwner()->SwitchTo("ingame3d");
    }
    // Editor first, then the 3D puzzle screen: the reverse of the 2D screen's order.
    m_parts.UpdateEditor();
    CPuzzleScreen3D::Update();
}

void CPuzzleEditorScreen3D::OnActivate()
{
    CPuzzleScreen3D::OnActivate();
    PostCommand(GetWorld(), "SetEditorMode", "true");
}

void CPuzzleEditorScreen3D::OnDeactivate()
{
    CPuzzleScreen3D::OnDeactivate();
    // Unlike the 2D screen, nothing is detached from the work area here.
    PostCommand(GetWorld(), "SetEditorMode", "false");
}
