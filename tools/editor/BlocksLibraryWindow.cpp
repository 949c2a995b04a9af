/*
 * Runs the "Blocks Library" window. The constructor loads the layout, binds the six buttons and
 * takes the shared library, whose entries RefreshList copies into the list box with one icon each.
 * Place hands the selected entry to the work area. New and Edit open the shared designer with this
 * window's close callback, and OnBlockDesignerClosed writes the result back as an added or
 * replaced entry. Delete asks a yes/no question first, and OnDeleteConfirmed removes whichever
 * entry is selected when the answer arrives. The work area, designer and question are held as
 * handles and looked up again on each use.
 */
#include "tools/editor/BlocksLibraryWindow.h"

#include "engine/EngineController.h"
#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "game/world/QuarrowWorld.h"
#include "puzzle/BlockImageNames.h"
#include "tools/editor/BlockDesignerWindow.h"
#include "tools/editor/PuzzleEditor.h"
#include "tools/editor/PuzzleEditorWorkArea.h"
#include "ui/BitmapCanvas.h"
#include "ui/UILibSystem.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/MessageBox.h"
#include "ui/controls/ResolveAs.h"

namespace
{

constexpr const char* kLayout = "interface>blockslibrary.xml";
constexpr const char* kLibraryFile = "level>blockslibrary.xml";
constexpr const char* kUnnamed = "noname";

// Logs a control the layout lacks and returns null, so each caller must check. The static_cast
// takes the found window to be a W, which is why className is also passed to the lookup.
template <typename W> W* FindControl(UILib::CWindow* parent, const char* name, const char* className)
{
    UILib::CWindow* window = parent->FindChildByName(name, true, className);
    if (window == nullptr)
    {
        BaseLib::DebugOutput("Blocks library: no %s \"%s\" in its layout; it is left out\n", className, name);
    }
    return static_cast<W*>(window);
}

// The library file through the world's path aliases, else the window system's.
std::string LibraryPath(CQuarrowWorld* world)
{
    // Tries the world owner's path aliases first, then the window system's, and finally returns
    // the alias string unresolved.
    if (Qen::CEngineController* owner = world != nullptr ? world->GetOwner() : nullptr)
    {
        return owner->GetPathAliases().ResolvePath(kLibraryFile);
    }
    UILib::CUILibSystem* system = UILib::CUILibSystem::GetInstance();
    if (system != nullptr && system->GetPathAliases() != nullptr)
    {
        return system->GetPathAliases()->ResolvePath(kLibraryFile);
    }
    return kLibraryFile;
}

} // namespace

CBlocksLibraryWindow* CreateBlocksLibraryWindow(CQuarrowWorld* world, CPuzzleEditor* editor,
                                                CPuzzleEditorWorkArea* workArea,
                                                CBlockDesignerWindow* designer)
{
    return new CBlocksLibraryWindow(world, editor, workArea, designer);
}

CBlocksLibraryWindow::CBlocksLibraryWindow(CQuarrowWorld* world, CPuzzleEditor* editor,
                                           CPuzzleEditorWorkArea* workArea, CBlockDesignerWindow* designer)
    : m_world(world), m_editor(editor), m_workArea(workArea != nullptr ? workArea->GetHandle() : 0),
      m_designer(designer != nullptr ? designer->GetHandle() : 0)
{
    SetCaption("Blocks Library");
    UILib::CUILibSystem* system = UILib::CUILibSystem::GetInstance();
    UILib::CWindowFactory* factory = system != nullptr ? system->GetWindowFactory() : nullptr;
    // A layout that is missing or only partly loaded is only logged; the window is still built,
    // and each control it lacks stays null.
    if (factory == nullptr || !factory->LoadLayoutWindows(kLayout, this, nullptr))
    {
        BaseLib::DebugOutput("Blocks library: layout \"%s\" did not load whole\n", kLayout);
    }
    SetSize(240, 480);
    SetAlwaysOnTop(true);

    // Each button's name, its handler and, for the two place buttons only, the member that keeps
    // it; OnPlace compares the pressed button with m_placeVertical to pick the orientation.
    const struct
    {
        const char* name;
        void (CBlocksLibraryWindow::*handler)(UILib::CBasicButton*);
        UILib::CButton** keep;
    } buttons[] = {
        {"placehbutton", &CBlocksLibraryWindow::OnPlace, &m_placeHorizontal},
        {"placevbutton", &CBlocksLibraryWindow::OnPlace, &m_placeVertical},
        {"newbutton", &CBlocksLibraryWindow::OnNew, nullptr},
        {"editbutton", &CBlocksLibraryWindow::OnEdit, nullptr},
        {"deletebutton", &CBlocksLibraryWindow::OnDelete, nullptr},
        {"autobutton", &CBlocksLibraryWindow::OnAuto, nullptr},
    };
    for (const auto& entry : buttons)
    {
        auto* button = FindControl<UILib::CButton>(this, entry.name, "CButton");
        if (button != nullptr)
        {
            button->SetOnClick(UILib::CButtonCallback::Bind(this, entry.handler));
        }
        // A place button the layout lacks is still stored, as null, so OnPlace treats any press as
        // horizontal.
        if (entry.keep != nullptr)
        {
            *entry.keep = button;
        }
    }
    m_list = FindControl<UILib::CListBox>(this, "blockslist", "CListBox");

    // The library is taken before the first RefreshList, which reads it.
    m_library = CSharedBlocksLibrary::Acquire(LibraryPath(world));
    RefreshList();
}

CBlocksLibraryWindow::~CBlocksLibraryWindow()
{
    if (auto* question = UILib::ResolveAs<UILib::CWindow>(m_question))
    {
        // Its answer would reach a window that is gone.
        question->SuppressEvents();
        question->Delete();
    }
    // Only unhooks the designer while its close callback is this window's, so a designer opened by
    // the tool window keeps its own callback.
    if (m_designing)
    {
        if (CBlockDesignerWindow* designer = Designer())
        {
            designer->SetCloseCallback({});
            designer->SetVisible(false);
            if (UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance())
            {
                manager->RemoveModalWindow(designer);
            }
        }
    }
}

CBlockDesignerWindow* CBlocksLibraryWindow::Designer() const
{
    return UILib::ResolveAs<CBlockDesignerWindow>(m_designer);
}

std::int32_t CBlocksLibraryWindow::SelectedEntry() const
{
    const std::int32_t index = m_list != nullptr ? m_list->GetSelectedIndex() : -1;
    // A list index outside the library's count counts as no selection; e.g. with 3 entries, index
    // 3 gives -1.
    return index >= 0 && index < m_library->Library().GetCount() ? index : -1;
}

UILib::CBitmap CBlocksLibraryWindow::DrawEntryIcon(const CMetaBlockDescription& entry)
{
    const auto parts = static_cast<std::int32_t>(entry.GetParts().size());
    if (parts == 0)
    {
        return {};
    }
    // One IconSize square per part, left to right; e.g. 3 parts make a 45 by 15 bitmap.
    UILib::CBitmap icon(IconSize * parts, IconSize, true);
    UILib::CBitmapCanvas canvas(icon);
    for (std::int32_t i = 0; i < parts; ++i)
    {
        // The last two flags say whether the part has a part after it and one before it; for 3
        // parts that is (true, false), (true, true), (false, true), so the images join into a
        // chain.
        const std::string image = Block2DImageName(entry.GetParts()[static_cast<std::size_t>(i)].type, false,
                                                   false, i<parts - 1, i> 0);
        const UILib::CBitmap part(BaseLib::CString(image.c_str()), IconSize, IconSize);
        // A part whose image does not load leaves its square undrawn, and the other parts are
        // still drawn.
        if (part.IsValid())
        {
            canvas.DrawBitmap(BaseLib::CPoint(IconSize * i, 0), part, false);
        }
    }
    return icon;
}

void CBlocksLibraryWindow::RefreshList()
{
    if (m_list == nullptr)
    {
        return;
    }
    const std::int32_t selected = m_list->GetSelectedIndex();
    m_list->RemoveAllItems();
    const BlocksLibrary& library = m_library->Library();
    for (std::int32_t i = 0; i < library.GetCount(); ++i)
    {
        const CMetaBlockDescription& entry = library.GetEntry(i);
        m_list->AddItem(entry.GetName().c_str(), DrawEntryIcon(entry));
    }
    // Re-selects by index, not by name, so after an entry is removed or added the same position is
    // selected.
    m_list->Select(selected);
}

void CBlocksLibraryWindow::OnPlace(UILib::CBasicButton* button)
{
    const std::int32_t entry = SelectedEntry();
    auto* workArea = UILib::ResolveAs<CPuzzleEditorWorkArea>(m_workArea);
    if (entry < 0 || workArea == nullptr)
    {
        return;
    }
    // Only the vertical button places vertically; the horizontal button and a null button both
    // place horizontally.
    const bool vertical = button != nullptr && button == m_placeVertical;
    workArea->SetPendingMetaBlock(m_library->Library().GetEntry(entry), vertical);
}

void CBlocksLibraryWindow::OpenDesigner(const CMetaBlockDescription& description)
{
    CBlockDesignerWindow* designer = Designer();
    if (designer == nullptr)
    {
        return;
    }
    // The callback and m_designing are set before the designer is shown, so a close always reaches
    // this window and the destructor knows to unhook it.
    designer->SetCloseCallback(
        CBlockDesignerWindow::CCloseCallback::Bind(this, &CBlocksLibraryWindow::OnBlockDesignerClosed));
    m_designing = true;
    designer->SetVisible(true);
    if (UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance())
    {
        manager->PushModalWindow(designer);
    }
    designer->SetDescription(description, CBlockDesignerWindow::ModeLibraryEntry,
                             m_editor != nullptr ? m_editor->GetGfxSetName() : std::string());
}

void CBlocksLibraryWindow::OnNew(UILib::CBasicButton*)
{
    // The mode tells OnBlockDesignerClosed to add a new entry rather than replace the selected
    // one.
    m_designerMode = DesignNewEntry;
    CMetaBlockDescription description;
    description.SetName(kUnnamed);
    // A new entry starts as two "normal" parts with the default model.
    description.GetParts() = {MetaBlockPart{"normal", "blk_default"}, MetaBlockPart{"normal", "blk_default"}};
    OpenDesigner(description);
}

void CBlocksLibraryWindow::OnEdit(UILib::CBasicButton*)
{
    const std::int32_t entry = SelectedEntry();
    if (entry < 0)
    {
        return;
    }
    m_designerMode = DesignSelectedEntry;
    const CMetaBlockDescription copy = m_library->Library().GetEntry(entry);
    OpenDesigner(copy);
}

void CBlocksLibraryWindow::OnBlockDesignerClosed(bool cancelled)
{
    CBlockDesignerWindow* designer = Designer();
    // Cleared before any early return, so the destructor never unhooks a designer that this window
    // has already let go.
    m_designing = false;
    if (designer == nullptr)
    {
        return;
    }
    designer->SetVisible(false);
    if (UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance())
    {
        manager->RemoveModalWindow(designer);
    }
    if (cancelled)
    {
        return;
    }
    const CMetaBlockDescription description = designer->GetDescription();
    BlocksLibrary& library = m_library->Library();
    if (m_designerMode == DesignSelectedEntry)
    {
        // The entry replaced is the one selected when the designer closes; with nothing selected,
        // the edit is dropped.
        const std::int32_t entry = SelectedEntry();
        if (entry < 0)
        {
            return;
        }
        library.Replace(entry, description);
    }
    else
    {
        library.Add(description);
    }
    RefreshList();
    if (m_list != nullptr)
    {
        // Selects the list item with the saved name, or kUnnamed when that name is empty.
        const std::string name = description.GetName().empty() ? kUnnamed : description.GetName();
        m_list->Select(m_list->FindItem(name.c_str()));
    }
}

void CBlocksLibraryWindow::OnDelete(UILib::CBasicButton*)
{
    // Only one question is open at a time: a second Delete is ignored while m_question still
    // resolves to a window.
    if (SelectedEntry() < 0 || UILib::ResolveAs<UILib::CWindow>(m_question) != nullptr)
    {
        return;
    }
    const BaseLib::CString text = BaseLib::CString::FromFormat(
        "Are you sure you want to delete block '%s'?", static_cast<const char*>(m_list->GetSelectedText()));
    UILib::CMessageBox* question = UILib::CMessageBox::Create(
        "Confirm Delete", text, UILib::CMessageBox::ButtonsYesNo | UILib::CMessageBox::IconWarning,
        UILib::CMessageBoxCallback::Bind(this, &CBlocksLibraryWindow::OnDeleteConfirmed));
    m_question = question != nullptr ? question->GetHandle() : 0;
}

void CBlocksLibraryWindow::OnDeleteConfirmed(std::int32_t result)
{
    // Cleared first, so a new question can be opened even when this answer deletes nothing.
    m_question = 0;
    const std::int32_t entry = SelectedEntry();
    if (result != UILib::CMessageBox::ResultYes || entry < 0)
    {
        return;
    }
    m_library->Library().Remove(entry);
    RefreshList();
}

void CBlocksLibraryWindow::OnAuto(UILib::CBasicButton*)
{
    CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    if (puzzle != nullptr)
    {
        m_library->Library().BuildFromPuzzle(m_editor, *puzzle);
    }
}
