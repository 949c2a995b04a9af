/*
 * Runs the profile page, which lists the saved profiles in seven slots and lets the player choose,
 * add, copy, delete or rename one. Every window is kept as a handle and looked up through the
 * window manager each time it is used, so a window the layout lacks is simply skipped. Refresh
 * copies the save-game list into the slots and buttons after each change. A rename places one
 * shared edit control over the current slot's label until EndRename takes it away. A state machine
 * runs Start, FadeIn, MainMenu and FadeOut; OnActivate enters Start, and Update drives the current
 * state once per frame.
 */
#include "game/menus/FileMenuScreen.h"

#include "foundation/Color.h"
#include "foundation/Debug.h"
#include "framework/CommandQueue.h"
#include "framework/InputManager.h"
#include "framework/UIScreen.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/GameUserInterface.h"
#include "game/screen/GameWorld.h"
#include "game/screen/ScreenFader.h"
#include "game/screen/ScreenPanel.h"
#include "platform/os/ComputerName.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/Label.h"
#include "ui/controls/ToggleButton.h"

#include <cstdio>
#include <utility>

namespace
{

constexpr const char* kLayout = "interface>filemenuscreen.xml";
constexpr const char* kNameCursor = "menu_profile_cursor.png";
constexpr float kFadeSeconds = 0.5f;

// Returns null for handle 0 without asking the window manager, so fields that were never bound
// (left at 0) act as missing windows.
UILib::CWindow* Resolve(UILib::Handle handle)
{
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    return handle != 0 && windows != nullptr ? windows->Resolve(handle) : nullptr;
}

UILib::Handle HandleOf(const UILib::CWindow* window)
{
    return window != nullptr ? window->GetHandle() : 0;
}

// A missing window is ignored, so a button absent from the layout stays hidden or disabled without
// further checks.
void SetVisible(UILib::Handle handle, bool visible)
{
    if (UILib::CWindow* window = Resolve(handle))
    {
        window->SetVisible(visible);
    }
}

void SetDisabled(UILib::Handle handle, bool disabled)
{
    if (UILib::CWindow* window = Resolve(handle))
    {
        window->SetDisabled(disabled);
    }
}

} // namespace

CFileMenuScreen::CFileMenuScreen(GameUserInterface* userInterface, GameWorld* world)
    : CQuarrowUIScreen(userInterface, world)
{
    // Each state takes an enter and an update method; only MainMenu also has a leave method, which
    // ends a rename and blocks the mouse whenever the page leaves it.
    m_states.AddState("Start", this, &CFileMenuScreen::EnterStart, &CFileMenuScreen::UpdateStart);
    m_states.AddState("FadeIn", this, &CFileMenuScreen::EnterFadeIn, &CFileMenuScreen::UpdateFadeIn);
    m_states.AddState("MainMenu", this, &CFileMenuScreen::EnterMainMenu, &CFileMenuScreen::UpdateMainMenu,
                      &CFileMenuScreen::LeaveMainMenu);
    m_states.AddState("FadeOut", this, &CFileMenuScreen::EnterFadeOut, &CFileMenuScreen::UpdateFadeOut);
}

CFileMenuScreen::~CFileMenuScreen()
{
    // The edit control is deleted on its own because it is a child of the panel only while a
    // rename runs.
    UILib::CWindow::Delete(GetNameEdit());
    UILib::CWindow::Delete(GetPanel());
}

UILib::CWindow* CFileMenuScreen::GetPanel() const
{
    return Resolve(m_panel);
}

UILib::CEditControl* CFileMenuScreen::GetNameEdit() const
{
    return static_cast<UILib::CEditControl*>(Resolve(m_nameEdit));
}

void CFileMenuScreen::Update()
{
    m_states.UpdateState();
}

void CFileMenuScreen::OnActivate()
{
    CQuarrowUIScreen::OnActivate();
    if (GameUserInterface* ui = GetUserInterface())
    {
        ui->SetCursorVisible(true);
    }
    // EnterStart moves straight on to FadeIn, so each activation fades the page in again.
    m_states.SetState("Start");
}

void CFileMenuScreen::OnDeactivate()
{
    // Runs before the page is hidden so that a name still being typed is given to its profile and
    // written.
    EndRename();
    ShowConfirmation(false);
    SetVisible(m_panel, false);
    GameUserInterface* ui = GetUserInterface();
    if (ui != nullptr)
    {
        ui->SetCursorVisible(false);
    }
    // Every change was written as it was made; the page writes once more as it is left.
    SaveProfiles();
    CQuarrowUIScreen::OnDeactivate();
}

void CFileMenuScreen::SaveProfiles()
{
    if (SaveGameManager* saveGames =
            GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr)
    {
        // A failed write is traced by the list, keeps the old file whole and is told on the next page of
        // the book; the player goes on all the same.
        saveGames->GetSaveGameList().Save();
    }
}

// Every lookup goes through the panel, so it returns null until CreateWindows has built the panel;
// a miss is traced with the layout name and the expected class.
UILib::CWindow* CFileMenuScreen::Find(const char* name, const char* expectedClass) const
{
    UILib::CWindow* panel = GetPanel();
    UILib::CWindow* window =
        panel != nullptr ? panel->FindChildByName(BaseLib::CString(name), true, expectedClass) : nullptr;
    if (window == nullptr)
    {
        BaseLib::DebugOutput("FileMenu: the layout \"%s\" has no %s \"%s\"\n", kLayout,
                             expectedClass != nullptr ? expectedClass : "window", name);
    }
    return window;
}

// Returns 0 when the button is missing; that handle then makes each later SetDisabled call do
// nothing.
UILib::Handle CFileMenuScreen::BindButton(const char* name,
                                          void (CFileMenuScreen::*handler)(UILib::CBasicButton*))
{
    auto* button = static_cast<UILib::CButton*>(Find(name, "CButton"));
    if (button == nullptr)
    {
        return 0;
    }
    button->SetOnClick(UILib::CButtonCallback::Bind(this, handler));
    return button->GetHandle();
}

void CFileMenuScreen::CreateWindows()
{
    UILib::CWindow* root = ScreenLayerRoot();
    if (root == nullptr)
    {
        return;
    }
    // The panel covers the whole root and is fully transparent, so only the loaded layout can be
    // seen.
    UILib::CPanel* panel = CreateScreenPanel(root->GetSize(), BaseLib::CColor(0, 0, 0, 0));
    root->AddChild(panel->GetHandle());
    m_panel = panel->GetHandle();
    // The layout carries no words, so it is not translated. One that does not load is traced by the
    // factory; the page then shows nothing and Escape still leads back.
    UILib::CUILibSystem::GetInstance()->GetWindowFactory()->LoadLayout(kLayout, panel);

    // Slots are named from 1: slot index 0 looks up "profile1", "profile1_flag", "profile1_coin"
    // and "profile1_goldlabel", and index 6 looks up "profile7...". The 32-character buffer holds
    // the longest of these names.
    for (std::int32_t i = 0; i < SlotCount; ++i)
    {
        Slot& slot = m_slots[i];
        char name[32];
        std::snprintf(name, sizeof name, "profile%d", i + 1);
        auto* toggle = static_cast<UILib::CToggleButton*>(Find(name, "CToggleButton"));
        if (toggle != nullptr)
        {
            toggle->SetOnClick(UILib::CButtonCallback::Bind(this, &CFileMenuScreen::OnSlot));
            slot.toggle = toggle->GetHandle();
            // The name label is looked up under the toggle itself, not across the whole panel;
            // StartRename later measures it to place the edit control.
            UILib::CWindow* label = toggle->FindChildByName(BaseLib::CString("label"), false, "CLabel");
            if (label == nullptr)
            {
                BaseLib::DebugOutput("FileMenu: the slot \"%s\" has no CLabel \"label\"\n", name);
            }
            slot.name = HandleOf(label);
        }
        std::snprintf(name, sizeof name, "profile%d_flag", i + 1);
        slot.flag = HandleOf(Find(name, "CLabel"));
        std::snprintf(name, sizeof name, "profile%d_coin", i + 1);
        slot.coin = HandleOf(Find(name, "CLabel"));
        std::snprintf(name, sizeof name, "profile%d_goldlabel", i + 1);
        slot.gold = HandleOf(Find(name, "CLabel"));
    }
    m_newButton = BindButton("newbutton", &CFileMenuScreen::OnNew);
    m_copyButton = BindButton("copybutton", &CFileMenuScreen::OnCopy);
    m_deleteButton = BindButton("deletebutton", &CFileMenuScreen::OnDelete);
    m_renameButton = BindButton("renamebutton", &CFileMenuScreen::OnRename);
    BindButton("backbutton", &CFileMenuScreen::OnBack);
    BindButton("yesbutton", &CFileMenuScreen::OnYes);
    BindButton("nobutton", &CFileMenuScreen::OnNo);
    // These two are found under any class (nullptr), because they are only shown, hidden and
    // pushed as a modal window.
    m_confirmDialog = HandleOf(Find("confirmdialog", nullptr));
    m_darkeningPanel = HandleOf(Find("darkeningpanel", nullptr));

    // The edit control is built only once and then reused for every rename. It is not attached
    // here; StartRename adds it to the panel.
    if (GetNameEdit() == nullptr)
    {
        auto* edit = new UILib::CEditControl();
        // Takes the font of the first slot's label so the typed name looks like the names it
        // covers.
        if (const auto* firstName = static_cast<const UILib::CLabel*>(Resolve(m_slots[0].name)))
        {
            edit->SetFont(firstName->GetFont());
        }
        edit->SetFrame(false);
        edit->SetBitmapFile(kNameCursor);
        edit->SetTextLimit(NameLimit);
        edit->SetUpdateCallback(
            UILib::CEditControl::CEditCallback::Bind(this, &CFileMenuScreen::OnNameConfirmed));
        m_nameEdit = edit->GetHandle();
    }
}

void CFileMenuScreen::Refresh()
{
    SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    if (saveGames == nullptr)
    {
        return;
    }
    const CSaveGameList& list = saveGames->GetSaveGameList();
    const std::int32_t count = list.GetCount();
    // Gives -1 when there is no current profile, and -1 matches no slot. For example, with 3
    // profiles and current 1, slots 0 to 2 show their name, coin and star count, and only slot 1
    // shows the flag and is pressed.
    const std::int32_t current = list.GetCurrent() != nullptr ? list.GetCurrentIndex() : -1;
    // A file may hold more profiles than the page has slots: the first seven show.
    for (std::int32_t i = 0; i < SlotCount; ++i)
    {
        const Slot& slot = m_slots[i];
        const bool used = i < count;
        if (used)
        {
            const CQuarrowSaveGame* profile = list.Get(i);
            if (auto* name = static_cast<UILib::CLabel*>(Resolve(slot.name)))
            {
                name->SetText(BaseLib::CString(profile->GetName().c_str()));
            }
            if (auto* gold = static_cast<UILib::CLabel*>(Resolve(slot.gold)))
            {
                char stars[16];
                std::snprintf(stars, sizeof stars, "%d", profile->GetProgress().CountStars(StarMask));
                gold->SetText(BaseLib::CString(stars));
            }
        }
        SetVisible(slot.toggle, used);
        SetVisible(slot.coin, used);
        SetVisible(slot.gold, used);
        // Also sets every toggle's state, which undoes the press that clicking a toggle gave it
        // unless that slot really became current.
        SetVisible(slot.flag, i == current);
        if (auto* toggle = static_cast<UILib::CToggleButton*>(Resolve(slot.toggle)))
        {
            toggle->SetState(i == current);
        }
    }
    // With 7 profiles, New and Copy are disabled. Delete needs at least 2 profiles, so the last
    // profile can never be deleted.
    const bool slotFree = count < SlotCount;
    const bool hasCurrent = current >= 0;
    SetDisabled(m_newButton, !slotFree);
    SetDisabled(m_copyButton, !slotFree || !hasCurrent);
    SetDisabled(m_deleteButton, !hasCurrent || count < 2);
    // A current profile beyond the slots has no name on the page to edit.
    SetDisabled(m_renameButton, !hasCurrent || current >= SlotCount);
}

void CFileMenuScreen::StartRename()
{
    SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    UILib::CEditControl* edit = GetNameEdit();
    UILib::CWindow* panel = GetPanel();
    if (IsRenaming() || saveGames == nullptr || edit == nullptr || panel == nullptr)
    {
        return;
    }
    const std::int32_t current = saveGames->GetSaveGameList().GetCurrentIndex();
    // Only a current index from 0 to 6 has a label on the page; any other value, including -1 for
    // no current profile, is traced and the rename does not start.
    auto* name = current >= 0 && current < SlotCount
                     ? static_cast<UILib::CLabel*>(Resolve(m_slots[current].name))
                     : nullptr;
    if (name == nullptr || saveGames->GetSaveGameList().GetCurrent() == nullptr)
    {
        BaseLib::DebugOutput("FileMenu: profile %d has no name on the page to rename\n", current);
        return;
    }
    // The label's screen position is turned into coordinates inside the panel. For example, a
    // label at (300, 200) on a page at (100, 50) puts the edit control at (200, 150).
    const BaseLib::CPoint label = name->GetScreenPosition();
    const BaseLib::CPoint page = panel->GetScreenPosition();
    edit->SetPosition(label.x - page.x, label.y - page.y);
    edit->SetSize(name->GetSize().cx, name->GetSize().cy);
    panel->AddChild(edit->GetHandle());
    panel->Activate();
    // Starts from the name the label shows, with the cursor after its last character.
    edit->SetText(name->GetText());
    edit->SetCursorPosition(edit->GetModel().GetLength());
    // The buttons stay disabled until EndRename, whose Refresh sets them again from the list.
    SetDisabled(m_newButton, true);
    SetDisabled(m_copyButton, true);
    SetDisabled(m_deleteButton, true);
    SetDisabled(m_renameButton, true);
    // This is set last, once every step that could return early has passed; from here on
    // IsRenaming is true.
    m_renamedProfile = current;
    // The player types at once.
    edit->Activate();
}

void CFileMenuScreen::EndRename()
{
    if (!IsRenaming())
    {
        return;
    }
    // Clears the index before anything else, so IsRenaming is already false during the save and
    // Refresh below, and a second call does nothing.
    const std::int32_t index = std::exchange(m_renamedProfile, -1);
    SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    UILib::CEditControl* edit = GetNameEdit();
    CQuarrowSaveGame* profile = saveGames != nullptr ? saveGames->GetSaveGameList().Get(index) : nullptr;
    if (edit != nullptr)
    {
        if (profile != nullptr)
        {
            const std::string text = static_cast<const char*>(edit->GetText());
            // An empty name is never stored; the computer name takes its place.
            profile->SetName(text.empty() ? Platform::GetComputerName() : text);
            SaveProfiles();
        }
        edit->RemoveFromParent();
        // A detached control keeping the focus would take the next keys unseen.
        UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
        if (UILib::CWindow* panel = GetPanel();
            panel != nullptr && windows != nullptr && windows->GetFocus() == edit->GetHandle())
        {
            panel->Activate();
        }
    }
    // Runs even without an edit control, so the buttons that StartRename disabled are enabled
    // again.
    Refresh();
}

void CFileMenuScreen::ShowConfirmation(bool show)
{
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    UILib::CWindow* dialog = Resolve(m_confirmDialog);
    // The darkening and the dialog are shown or hidden even when the window manager or the dialog
    // is missing; only the modal stack needs both.
    SetVisible(m_darkeningPanel, show);
    SetVisible(m_confirmDialog, show);
    if (windows == nullptr || dialog == nullptr)
    {
        return;
    }
    // Off the stack before (once), so a dialog shown twice is never pushed twice.
    windows->RemoveModalWindow(dialog);
    if (show)
    {
        windows->PushModalWindow(dialog);
        // In front of the darkening, with the keyboard.
        dialog->Activate();
    }
}

bool CFileMenuScreen::ConsumeQuitAction()
{
    GameLib::CInputManager* input = GetOwner() != nullptr ? GetOwner()->GetInputManager() : nullptr;
    // Only the "quit" action in the "gui" context counts, and consuming it stops it from acting
    // again.
    return input != nullptr && input->ConsumeActionEvent("quit", "gui");
}

void CFileMenuScreen::OnSlot(UILib::CBasicButton* button)
{
    PlayMenuSound(false);
    // A rename running under another slot is confirmed first, for the profile it began on.
    EndRename();
    SaveGameManager* saveGames =
        GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr;
    for (std::int32_t i = 0; i < SlotCount && saveGames != nullptr; ++i)
    {
        CSaveGameList& list = saveGames->GetSaveGameList();
        // Clicking the slot that is already current causes no write; the file is written only when
        // SetCurrentIndex reports that the choice took.
        if (button != nullptr && m_slots[i].toggle == button->GetHandle() && list.GetCurrentIndex() != i &&
            list.SetCurrentIndex(i))
        {
            SaveProfiles();
        }
    }
    Refresh();
}

void CFileMenuScreen::OnNew(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    if (SaveGameManager* saveGames =
            GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr)
    {
        CSaveGameList& list = saveGames->GetSaveGameList();
        // The new profile gets the computer name at once, so it is never saved without a name.
        list.Get(list.Add())->SetName(Platform::GetComputerName());
        // On disk under the computer's name before the player types one.
        SaveProfiles();
    }
    // Refresh has to run before StartRename: it puts the new name into the slot's label, and
    // StartRename copies the label's text into the edit control.
    Refresh();
    StartRename();
}

void CFileMenuScreen::OnCopy(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    if (SaveGameManager* saveGames =
            GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr)
    {
        CSaveGameList& list = saveGames->GetSaveGameList();
        // A failed copy (a negative index) leaves the file unwritten; Refresh runs in either case.
        if (list.AddCopy(list.GetCurrentIndex()) >= 0)
        {
            SaveProfiles();
        }
    }
    Refresh();
}

void CFileMenuScreen::OnDelete(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    // Deleting waits for the dialog's yes button; the no button only closes the dialog.
    ShowConfirmation(true);
}

void CFileMenuScreen::OnYes(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    if (SaveGameManager* saveGames =
            GetUserInterface() != nullptr ? GetUserInterface()->GetSaveGameManager() : nullptr)
    {
        CSaveGameList& list = saveGames->GetSaveGameList();
        // Deletes whichever profile is current when yes is pressed; Refresh then redraws the slots
        // from the shortened list before the dialog closes.
        list.Delete(list.GetCurrentIndex());
        SaveProfiles();
    }
    Refresh();
    ShowConfirmation(false);
}

void CFileMenuScreen::OnNo(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    ShowConfirmation(false);
}

void CFileMenuScreen::OnRename(UILib::CBasicButton*)
{
    PlayMenuSound(false);
    StartRename();
}

void CFileMenuScreen::OnBack(UILib::CBasicButton*)
{
    PlayMenuSound(true);
    // Only records where to go; UpdateMainMenu sees the name on its next run and starts the
    // fade-out.
    m_nextScreen = "mainmenu";
}

void CFileMenuScreen::OnNameConfirmed(UILib::CEditControl*)
{
    // Confirming in the edit control ends the rename just as Escape or choosing another slot does.
    EndRename();
}

void CFileMenuScreen::EnterStart()
{
    // The windows are built on the first visit only; later visits reuse the panel.
    if (GetPanel() == nullptr)
    {
        CreateWindows();
    }
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->SetVisible(true);
        // The page ignores the mouse while it fades in; EnterMainMenu lets it take clicks again.
        panel->SetNotHitable(true);
        panel->Activate();
    }
    ShowConfirmation(false);
    Refresh();
    m_states.SetState("FadeIn");
}

void CFileMenuScreen::UpdateStart()
{
    // Start leads on as it is entered.
}

void CFileMenuScreen::EnterFadeIn()
{
    FadeTo(1.0f, kFadeSeconds);
}

void CFileMenuScreen::UpdateFadeIn()
{
    if (!IsFading())
    {
        m_states.SetState("MainMenu");
    }
}

void CFileMenuScreen::EnterMainMenu()
{
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->SetNotHitable(false);
    }
    // Clears any screen name left from the last visit, so the page does not fade out again as soon
    // as it is shown.
    m_nextScreen.clear();
}

void CFileMenuScreen::UpdateMainMenu()
{
    if (ConsumeQuitAction())
    {
        // Escape is how a player ends typing: it confirms a running rename and the page stays.
        if (IsRenaming())
        {
            EndRename();
        }
        else
        {
            m_nextScreen = "mainmenu";
        }
    }
    // A name set by Escape or by the back button on this frame or an earlier one starts the
    // fade-out.
    if (!m_nextScreen.empty())
    {
        m_states.SetState("FadeOut");
    }
}

void CFileMenuScreen::LeaveMainMenu()
{
    EndRename();
    if (UILib::CWindow* panel = GetPanel())
    {
        panel->SetNotHitable(true);
        panel->Activate();
    }
}

void CFileMenuScreen::EnterFadeOut()
{
    FadeTo(0.0f, kFadeSeconds);
}

void CFileMenuScreen::UpdateFadeOut()
{
    // FinishFadeOut receives the target screen and the state machine, and the switch to
    // m_nextScreen happens there.
    FinishFadeOut(m_nextScreen, m_states, "FileMenu", "the page");
}
