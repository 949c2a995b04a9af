/*
 * Runs the map editor screen: a hidden panel holds the playing field, the cell properties window
 * and a toolbar whose New, Load and Save buttons clear the map or open a modal file picker to read
 * or write it as XML. The screen is both owners of its CMapEditorRenderer2D, so right clicks come
 * back to OnCellRightClicked, which cycles the cell's walk bits. The selected cell is kept here
 * and shown in the cell window. Edits from a right click, from the cell window's change callback
 * or from New set m_unsavedEdits and redraw. At most one picker exists, tracked by handle, and
 * closing it makes the next command swallow a quit.
 */
#include "tools/mapeditor/MapEditorScreen.h"

#include "foundation/Color.h"
#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "framework/CommandQueue.h"
#include "framework/InputManager.h"
#include "framework/UIScreen.h"
#include "game/content/FileTranslator.h"
#include "game/map/EditableMap.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/ScreenPanel.h"
#include "game/world/QuarrowWorld.h"
#include "tools/mapeditor/MapCellPropertiesWindow.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/FilePicker.h"
#include "ui/controls/ResolveAs.h"
#include "ui/controls/ScrollWindow.h"

#include <utility>

namespace
{

constexpr const char* kScreenLayout = "interface>mapeditorscreen.xml";
constexpr const char* kToolbarLayout = "interface>mapeditortoolbar.xml";
// Where the cell properties window sits below the panel's top, in pixels.
constexpr int kCellWindowTop = 70;

// May return null; the callers here check it.
UILib::CWindowManager* WindowManager()
{
    return UILib::CWindowManager::GetInstance();
}

} // namespace

GameLib::CUIScreen* CreateMapEditorScreen(GameUserInterface* userInterface, CQuarrowWorld* world)
{
    return new CMapEditorScreen(userInterface, world);
}

CMapEditorScreen::CMapEditorScreen(GameUserInterface* userInterface, CQuarrowWorld* world)
    : CMapScreen(userInterface, world)
{
    // Qualified so the call from the constructor is this class's version.
    CMapEditorScreen::CreateWindows();
}

CMapEditorScreen::~CMapEditorScreen()
{
    // The picker's callback is bound to this screen, so the picker is taken down first.
    ClosePicker();
}

void CMapEditorScreen::CreateWindows()
{
    // Without a layer root nothing is built.
    UILib::CWindow* root = ScreenLayerRoot();
    if (root == nullptr)
    {
        BaseLib::DebugOutput("Map editor: no window system; the screen has no windows\n");
        return;
    }
    // A panel the size of the root, kept hidden after its layout loads.
    UILib::CPanel* panel = CreateScreenPanel(root->GetSize(), BaseLib::CColor(255, 255, 255, 0));
    root->AddChild(panel->GetHandle());
    m_panel = panel->GetHandle();
    UILib::CWindowFactory* factory = UILib::CUILibSystem::GetInstance()->GetWindowFactory();
    factory->LoadLayout(kScreenLayout, panel);
    panel->SetVisible(false);

    // Searched recursively; the field is stretched over the whole panel.
    m_playingField = panel->FindChildByName("playingfield", true);
    if (m_playingField == nullptr)
    {
        BaseLib::DebugOutput("Map editor: layout \"%s\" has no window \"playingfield\"; no map is shown\n",
                             kScreenLayout);
    }
    else
    {
        m_playingField->SetSize(panel->GetSize().cx, panel->GetSize().cy);
    }

    // The cell window's edits come back through OnCellChanged.
    m_cellWindow = CMapCellPropertiesWindow::Create(GetWorld());
    m_cellWindow->SetChangeCallback(
        CMapCellPropertiesWindow::CChangeCallback::Bind(this, &CMapEditorScreen::OnCellChanged));
    m_cellWindow->SetPosition(0, kCellWindowTop);
    panel->AddChild(m_cellWindow->GetHandle());

    factory->LoadLayout(kToolbarLayout, panel);
    // Each toolbar button is looked up by name and class; one missing from the layout is logged
    // and its action is unavailable.
    const auto hook = [&](const char* name, void (CMapEditorScreen::*handler)(UILib::CBasicButton*)) {
        auto* button = static_cast<UILib::CButton*>(panel->FindChildByName(name, true, "CButton"));
        if (button == nullptr)
        {
            BaseLib::DebugOutput("Map editor: layout \"%s\" has no CButton \"%s\"; it is left out\n",
                                 kToolbarLayout, name);
            return;
        }
        button->SetOnClick(UILib::CButtonCallback::Bind(this, handler));
    };
    hook("newbutton", &CMapEditorScreen::OnNew);
    hook("loadbutton", &CMapEditorScreen::OnLoad);
    hook("savebutton", &CMapEditorScreen::OnSave);
}

void CMapEditorScreen::CreateRenderer()
{
    CEditableMap* map = GetPlayableMap();
    if (map == nullptr)
    {
        BaseLib::DebugOutput("Map editor: the world has no map with cells; no map is shown\n");
        return;
    }
    // This screen fills both owner roles: the base renderer's owner, and the editor owner giving
    // the selected cell and taking right clicks.
    m_renderer = new CMapEditorRenderer2D(this, this, map);
    if (GetUserInterface() != nullptr)
    {
        GetUserInterface()->ResetTimeStep();
    }
}

void CMapEditorScreen::OnActivate()
{
    CMapScreen::OnActivate();
    // A fresh activation starts with no unsaved edits and no picker close pending.
    m_unsavedEdits = false;
    m_pickerJustClosed = false;
    if (GetWorld() != nullptr && GetWorld()->GetCommandQueue() != nullptr)
    {
        // The world enters editor mode through its command queue and is told to leave it in
        // OnDeactivate.
        GetWorld()->GetCommandQueue()->PostCommand("SetEditorMode", "true");
    }
}

void CMapEditorScreen::OnDeactivate()
{
    // The picker is closed before the base deactivates, so no modal picker outlives the active
    // screen.
    ClosePicker();
    if (m_unsavedEdits)
    {
        const CEditableMap* map = GetWorld() != nullptr ? GetWorld()->GetMap() : nullptr;
        BaseLib::DebugOutput(
            "Map editor: edits of \"%s\" not saved are dropped; the map is read from its file again\n",
            map != nullptr ? map->GetName().c_str() : "");
        m_unsavedEdits = false;
    }
    CMapScreen::OnDeactivate();
    if (GetWorld() != nullptr && GetWorld()->GetCommandQueue() != nullptr)
    {
        GetWorld()->GetCommandQueue()->PostCommand("SetEditorMode", "false");
    }
}

void CMapEditorScreen::OnStart()
{
    CMapScreen::OnStart();
    const GameLib::CCommandQueue* commands = GetWorld() != nullptr ? GetWorld()->GetCommandQueue() : nullptr;
    // The selection resets to (0, 0) only when no commands are queued; otherwise it is left as it
    // was.
    if (commands == nullptr || commands->IsEmpty())
    {
        m_selectedX = 0;
        m_selectedY = 0;
        if (m_cellWindow != nullptr)
        {
            m_cellWindow->ShowCell(0, 0);
        }
    }
}

void CMapEditorScreen::OnCommand()
{
    GameLib::CInputManager* input = GetOwner() != nullptr ? GetOwner()->GetInputManager() : nullptr;
    if (input == nullptr)
    {
        return;
    }
    // While a picker is open, and on the first command after it closed, a quit is swallowed so the
    // key that closes the picker does not also leave the editor; std::exchange clears the flag as
    // it reads it.
    if (GetPicker() != nullptr || std::exchange(m_pickerJustClosed, false))
    {
        input->ConsumeActionEvent("quit", "gui");
        return;
    }
    // Quit fades out to the main menu; the editor action switches straight to the map screen.
    if (input->ConsumeActionEvent("quit", "gui"))
    {
        SetNextScreen("mainmenu");
        m_states.SetState("FadeOut");
    }
    else if (input->ConsumeActionEvent("editor", "gui") && GetOwner() != nullptr)
    {
        GetOwner()->SwitchTo("map");
    }
}

bool CMapEditorScreen::IsInnerCell(int x, int y) const
{
    const CEditableMap* map = GetPlayableMap();
    // Inner cells exclude the border ring: on a 10 x 8 map, x runs 1 to 8 and y 1 to 6.
    return map != nullptr && x > 0 && y > 0 && x < map->GetSize().cx - 1 && y < map->GetSize().cy - 1;
}

void CMapEditorScreen::Redraw()
{
    if (m_renderer != nullptr)
    {
        m_renderer->Draw();
    }
}

void CMapEditorScreen::SelectCell(int x, int y)
{
    // Border cells cannot be selected, so the call is ignored.
    if (!IsInnerCell(x, y))
    {
        return;
    }
    m_selectedX = x;
    m_selectedY = y;
    Redraw();
    if (m_cellWindow != nullptr)
    {
        m_cellWindow->ShowCell(x, y);
    }
}

void CMapEditorScreen::OnCellRightClicked(int x, int y)
{
    if (!IsInnerCell(x, y))
    {
        return;
    }
    m_selectedX = x;
    m_selectedY = y;
    // IsInnerCell has already checked that the map exists.
    MapCell& cell = GetPlayableMap()->GetCell(x, y);
    // Walk bits step through 0 to 63 on each right click, 63 wrapping to 0.
    cell.walkBits = static_cast<std::uint8_t>((cell.walkBits + 1) % 64);
    m_unsavedEdits = true;
    if (m_cellWindow != nullptr)
    {
        // The cell window is refilled because the bits changed behind it.
        m_cellWindow->ShowCell(x, y);
    }
    Redraw();
}

void CMapEditorScreen::OnCellChanged()
{
    m_unsavedEdits = true;
    Redraw();
}

void CMapEditorScreen::OnNew(UILib::CBasicButton*)
{
    CEditableMap* map = GetPlayableMap();
    if (map == nullptr)
    {
        return;
    }
    // The selection stays where it was, and the cell window shows its cleared state.
    map->ClearCells();
    m_unsavedEdits = true;
    if (m_cellWindow != nullptr)
    {
        m_cellWindow->ShowCell(m_selectedX, m_selectedY);
    }
    Redraw();
}

UILib::CFilePicker* CMapEditorScreen::GetPicker() const
{
    // The picker is found from its stored handle each time rather than kept as a pointer.
    return UILib::ResolveAs<UILib::CFilePicker>(m_picker);
}

UILib::CFilePicker* CMapEditorScreen::OpenPicker(std::int32_t mode)
{
    UILib::CWindowManager* windows = WindowManager();
    UILib::CWindow* root = windows != nullptr ? windows->GetLayerRoot(0) : nullptr;
    const CEditableMap* map = GetWorld() != nullptr ? GetWorld()->GetMap() : nullptr;
    // Only one picker at a time, and none without a window root or a map.
    if (root == nullptr || map == nullptr || GetPicker() != nullptr)
    {
        return nullptr;
    }
    auto* picker = static_cast<UILib::CFilePicker*>(UILib::CFilePicker::Create());
    root->AddChild(picker->GetHandle());
    picker->CenterInParent();
    picker->SetAlwaysOnTop(true);
    // Save lists level files after clearing the picker's filters; open adds map files to whatever
    // filters the picker starts with.
    if (mode == UILib::CFilePicker::SaveMode)
    {
        picker->ClearFilters();
        picker->AddFilter("Level Files", "*.xml");
    }
    else
    {
        picker->AddFilter("Map Files", "*.xml");
    }
    picker->SetMode(mode);
    picker->SetPickableKinds(UILib::CFilePicker::PickFiles);
    const BaseLib::CPathAliases* aliases = UILib::CUILibSystem::GetInstance()->GetPathAliases();
    // The picker opens in the folder "level>" resolves to, or the current directory without
    // aliases, with the map's name as the file.
    picker->SetDirectory(BaseLib::CString(aliases != nullptr ? aliases->ResolvePath("level>").c_str() : "."));
    picker->SetFileName(BaseLib::CString(map->GetName().c_str()));
    m_picker = picker->GetHandle();
    // Pushed as modal so input goes to the picker until ClosePicker removes it.
    windows->PushModalWindow(picker);
    windows->ActivateWindow(picker->GetHandle(), true);
    return picker;
}

void CMapEditorScreen::ClosePicker()
{
    UILib::CFilePicker* picker = GetPicker();
    // The handle is cleared first, so a second call finds no picker.
    m_picker = 0;
    if (picker == nullptr)
    {
        return;
    }
    if (UILib::CWindowManager* windows = WindowManager())
    {
        windows->RemoveModalWindow(picker);
    }
    // Events are suppressed so destroying the picker raises none.
    picker->SuppressEvents();
    picker->Destroy();
    // OnCommand reads this once to swallow a quit that may have closed the picker.
    m_pickerJustClosed = true;
}

void CMapEditorScreen::OnLoad(UILib::CBasicButton*)
{
    if (UILib::CFilePicker* picker = OpenPicker(UILib::CFilePicker::OpenMode))
    {
        picker->SetCallback(UILib::CFilePickerCallback::Bind(this, &CMapEditorScreen::OnLoadPicked));
    }
}

void CMapEditorScreen::OnSave(UILib::CBasicButton*)
{
    if (UILib::CFilePicker* picker = OpenPicker(UILib::CFilePicker::SaveMode))
    {
        picker->SetCallback(UILib::CFilePickerCallback::Bind(this, &CMapEditorScreen::OnSavePicked));
    }
}

void CMapEditorScreen::OnLoadPicked(UILib::CFilePicker* picker, bool cancelled)
{
    CEditableMap* map = GetWorld() != nullptr ? GetWorld()->GetMap() : nullptr;
    if (!cancelled && map != nullptr)
    {
        const std::string file = static_cast<const char*>(picker->GetFileName());
        // A failed read keeps m_unsavedEdits and still redraws whatever was read.
        if (map->LoadXml(0, file))
        {
            m_unsavedEdits = false;
        }
        else
        {
            BaseLib::DebugOutput("Map editor: \"%s\" is no map file; the map shows what could be read\n",
                                 file.c_str());
        }
        // An existing renderer releases its windows and reloads resources into the playing field;
        // without one, a renderer is made for the map now.
        if (m_renderer != nullptr)
        {
            m_renderer->Release();
        }
        else
        {
            CreateRenderer();
        }
        if (auto* field = dynamic_cast<UILib::CScrollWindow*>(m_playingField);
            m_renderer != nullptr && field != nullptr)
        {
            m_renderer->LoadResources(field);
        }
        // A selection no longer among the new map's inner cells falls back to (0, 0).
        if (!IsInnerCell(m_selectedX, m_selectedY))
        {
            m_selectedX = 0;
            m_selectedY = 0;
        }
        Redraw();
        if (m_cellWindow != nullptr)
        {
            m_cellWindow->ShowCell(m_selectedX, m_selectedY);
        }
    }
    ClosePicker();
}

std::string CMapEditorScreen::SaveFileName(const std::string& chosen)
{
    const std::string ending = ".xml";
    // The check is case-sensitive: "level" becomes "level.xml", "a.xml" stays, and "a.XML" becomes
    // "a.XML.xml".
    const bool ends = chosen.size() >= ending.size() &&
                      chosen.compare(chosen.size() - ending.size(), ending.size(), ending) == 0;
    return ends ? chosen : chosen + ending;
}

void CMapEditorScreen::OnSavePicked(UILib::CFilePicker* picker, bool cancelled)
{
    CEditableMap* map = GetWorld() != nullptr ? GetWorld()->GetMap() : nullptr;
    if (!cancelled && map != nullptr)
    {
        const std::string file = SaveFileName(static_cast<const char*>(picker->GetFileName()));
        // A failed save is logged and leaves the edits marked unsaved.
        if (map->SaveXml(file))
        {
            m_unsavedEdits = false;
        }
        else
        {
            BaseLib::DebugOutput("Map editor: the map could not be saved as \"%s\"\n", file.c_str());
        }
        if (m_cellWindow != nullptr)
        {
            m_cellWindow->ShowCell(m_selectedX, m_selectedY);
        }
        Redraw();
    }
    // The picker is closed whether the pick was cancelled or not.
    ClosePicker();
}
