/*
 * Runs a modal open or save dialog made of a CFileBrowserList, a file-type combo box, a file name
 * edit, and OK and Cancel buttons, all children kept by handle and looked up through the window
 * manager. OnMessage ties them together: a list selection fills the edit, typed text selects the
 * entry of that exact name, and a combo change applies the matching entry of m_filters to the
 * list. OK goes through Accept, which in save mode may first ask about overwriting. Accept,
 * Cancel, Escape and closing all end in EndDialog, which posts "FilePick" or "PickCncl" and calls
 * m_callback.
 */
#include "ui/controls/FilePicker.h"

#include "foundation/Paths.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/FileBrowserList.h"
#include "ui/controls/MessageBox.h"

namespace UILib
{

using BaseLib::CString;

namespace
{

constexpr std::uint32_t KeyEscape = 266;

template <typename W> W* WindowOf(Handle handle)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    // The cast is unchecked, so the handle must name a window of type W. Returns null without a
    // manager or for a zero handle.
    return manager != nullptr && handle != 0 ? static_cast<W*>(manager->Resolve(handle)) : nullptr;
}

template <typename W> Handle AddPart(CFilePicker& picker, W* window, const char* name)
{
    window->SetName(name);
    // Gives the child its name, attaches it to the picker and returns the handle that the caller
    // keeps in a member.
    picker.AddChild(window->GetHandle());
    return window->GetHandle();
}

} // namespace

CFilePicker::CFilePicker()
{
    m_list = AddPart(*this, new CFileBrowserList(), "__list");
    auto* combo = new CComboBox();
    combo->SetAllowAnyText(false);
    m_typeCombo = AddPart(*this, combo, "__extensioncombobox");
    auto* edit = new CEditControl();
    edit->SetText(CString());
    m_fileNameEdit = AddPart(*this, edit, "__filenameedit");
    auto* ok = new CButton();
    ok->SetText("OK");
    m_okButton = AddPart(*this, ok, "__okbutton");
    auto* cancel = new CButton();
    cancel->SetText("Cancel");
    m_cancelButton = AddPart(*this, cancel, "__cancelbutton");
    // The first filter also sets the list's pattern and the combo's text.
    AddFilter("All Files", "*.*");
    // The open mode's texts from the start: SetMode changes them only on a change of mode.
    ok->SetText("Open");
    SetCaption("Open File");
    SetSize(350, 400);
    if (!GetCloseButton())
    {
        SetCloseButton(true);
    }
    OnSize();
    CreateOwnCanvas();
    // Fills the list. UpdateOkButton then disables OK, since nothing is selected in open mode.
    SetDirectory("");
    UpdateOkButton();
    ApplyVisualization();
}

CFilePicker::~CFilePicker()
{
    // The question's answer would reach back into this picker: it goes first, unanswered.
    if (CMessageBox* question = WindowOf<CMessageBox>(m_question))
    {
        question->SuppressEvents();
        question->Destroy();
    }
}

CWindow* CFilePicker::Create()
{
    return new CFilePicker();
}

CFileBrowserList* CFilePicker::GetBrowserList() const
{
    return WindowOf<CFileBrowserList>(m_list);
}

CComboBox* CFilePicker::GetTypeComboBox() const
{
    return WindowOf<CComboBox>(m_typeCombo);
}

CEditControl* CFilePicker::GetFileNameEdit() const
{
    return WindowOf<CEditControl>(m_fileNameEdit);
}

CButton* CFilePicker::GetOkButton() const
{
    return WindowOf<CButton>(m_okButton);
}

CButton* CFilePicker::GetCancelButton() const
{
    return WindowOf<CButton>(m_cancelButton);
}

bool CFilePicker::OnSize()
{
    CDialogWindow::OnSize();
    const CWindow* client = GetClientArea();
    if (client == nullptr)
    {
        return true;
    }
    const std::int32_t cw = client->GetSize().cx;
    const std::int32_t ch = client->GetSize().cy;
    const auto place = [](CWindow* window, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        if (window != nullptr)
        {
            window->SetPosition(x, y);
            window->SetSize(w, h);
        }
    };
    place(GetBrowserList(), 10, 10, cw - 20, ch - 80);
    // The rows are placed from the bottom: the type combo 60 pixels up and the name edit 30 up,
    // each beside a 60-pixel button 70 pixels from the client's right edge. Example: a client 330
    // wide puts the buttons at x 260.
    place(GetTypeComboBox(), 10, ch - 60, GetSize().cx - 90, 20);
    place(GetFileNameEdit(), 10, ch - 30, GetSize().cx - 90, 20);
    place(GetOkButton(), cw - 70, ch - 60, 60, 20);
    place(GetCancelButton(), cw - 70, ch - 30, 60, 20);
    return true;
}

bool CFilePicker::ApplyVisualization()
{
    if (const CWindow* parent = WindowOf<CWindow>(GetParentHandle()))
    {
        // Centres the picker in its parent before drawing; integer division drops any half pixel.
        SetPosition((parent->GetSize().cx - GetSize().cx) / 2, (parent->GetSize().cy - GetSize().cy) / 2);
    }
    return CDialogWindow::ApplyVisualization();
}

void CFilePicker::SetMode(std::int32_t mode)
{
    if (mode == m_mode)
    {
        return;
    }
    m_mode = mode;
    if (CButton* ok = GetOkButton())
    {
        ok->SetText(mode == OpenMode ? "Open" : "Save");
    }
    SetCaption(mode == OpenMode ? "Open File" : "Save File As");
    // The rule for enabling OK depends on the mode, so it is checked again.
    UpdateOkButton();
}

void CFilePicker::AddFilter(const CString& description, const CString& pattern)
{
    // m_filters and the combo's items are appended together, so a combo index selects its filter.
    // Each added filter becomes the active one: the list switches to its pattern and the combo
    // shows its entry.
    m_filters.emplace_back(description, pattern);
    if (CFileBrowserList* list = GetBrowserList())
    {
        list->SetFilter(pattern);
    }
    if (CComboBox* combo = GetTypeComboBox())
    {
        // Example: "All Files" with "*.*" shows as "All Files (*.*)".
        const CString entry = CString::FromFormat("%s (%s)", static_cast<const char*>(description),
                                                  static_cast<const char*>(pattern));
        combo->AddItem(entry);
        combo->SetText(entry);
    }
}

void CFilePicker::ClearFilters()
{
    if (CComboBox* combo = GetTypeComboBox())
    {
        if (CComboBox::CComboBoxList* entries = combo->GetList())
        {
            entries->RemoveAllItems();
        }
        // The emptied text reaches this picker as "CombChng": the list shows all files.
        if (CEditControl* edit = combo->GetEdit())
        {
            edit->SetText(CString());
        }
    }
    // Both the combo's items and m_filters are emptied, so combo indexes keep matching filters.
    m_filters.clear();
}

void CFilePicker::SetDirectory(const CString& path)
{
    if (CFileBrowserList* list = GetBrowserList())
    {
        list->SetDirectory(path);
    }
}

CString CFilePicker::GetDirectory() const
{
    const CFileBrowserList* list = GetBrowserList();
    return list != nullptr ? list->GetDirectory() : CString();
}

void CFilePicker::SetFileName(const CString& path)
{
    if (CFileBrowserList* list = GetBrowserList())
    {
        list->SelectPath(path);
    }
}

void CFilePicker::SetPickableKinds(std::uint32_t kinds)
{
    m_pickableKinds = kinds;
    UpdateOkButton();
}

void CFilePicker::UpdateOkButton()
{
    CButton* ok = GetOkButton();
    const CFileBrowserList* list = GetBrowserList();
    if (ok == nullptr || list == nullptr)
    {
        return;
    }
    const std::int32_t selected = list->GetSelectedIndex();
    bool enabled = false;
    // In open mode, the kind of the selected entry must be among m_pickableKinds. ".." counts as
    // none of the three kinds, so it leaves OK disabled.
    if (m_mode == OpenMode)
    {
        // Nothing selected gives nothing to open.
        if (list->IsFileEntry(selected))
        {
            enabled = (m_pickableKinds & PickFiles) != 0;
        }
        else if (list->IsFolderEntry(selected))
        {
            enabled = (m_pickableKinds & PickFolders) != 0;
        }
        else if (list->IsDriveEntry(selected))
        {
            enabled = (m_pickableKinds & PickDrives) != 0;
        }
    }
    else if (selected < 0 || list->IsFileEntry(selected))
    {
        // Save mode needs a typed name, and OK stays disabled while a folder, ".." or a drive is
        // selected.
        const CEditControl* edit = GetFileNameEdit();
        enabled = edit != nullptr && edit->GetText().GetLength() > 0;
    }
    ok->SetDisabled(!enabled);
}

void CFilePicker::Accept()
{
    CFileBrowserList* list = GetBrowserList();
    if (list == nullptr)
    {
        return;
    }
    if (m_mode == OpenMode)
    {
        // Open mode returns the selected path: for a drive this is its root, otherwise the folder
        // plus the entry's name.
        m_fileName = list->GetSelectedPath();
        EndDialog(false);
        return;
    }
    const CEditControl* edit = GetFileNameEdit();
    const CString typed = edit != nullptr ? edit->GetText() : CString();
    CString path = list->GetDirectory();
    if (!path.EndsWith("/"))
    {
        path += "/";
    }
    // Save mode joins the list's folder and the typed name, adding "/" when the folder lacks it.
    m_fileName = path + typed;
    // A file hidden by the filter (another type, a hidden name) is as much overwritten as a listed one.
    const bool exists =
        list->FindItem(typed) >= 0 || BaseLib::FileExists(static_cast<const char*>(m_fileName));
    if (m_confirmOverwrite && exists)
    {
        // While a question is open, a second OK does nothing.
        if (WindowOf<CMessageBox>(m_question) != nullptr)
        {
            return;
        }
        const CString text =
            CString::FromFormat("File '%s' already exists. Are you sure you want to overwrite this file?",
                                static_cast<const char*>(m_fileName));
        CMessageBox* question = CMessageBox::Create(
            "Confirm Overwrite", text, CMessageBox::ButtonsYesNo | CMessageBox::IconWarning,
            CMessageBoxCallback::Bind(this, &CFilePicker::OnOverwriteAnswer));
        // The handle is kept so the destructor and a second OK can find the question. It is 0 when
        // no box was created.
        m_question = question != nullptr ? question->GetHandle() : 0;
        return;
    }
    EndDialog(false);
}

void CFilePicker::OnOverwriteAnswer(std::int32_t result)
{
    // Any answer ends the question, but only Yes ends the dialog; No leaves the picker open.
    m_question = 0;
    if (result == CMessageBox::ResultYes)
    {
        EndDialog(false);
    }
}

void CFilePicker::EndDialog(bool cancelled)
{
    if (AreEventsSuppressed())
    {
        return;
    }
    // m_notifyWindow receives the result when it still resolves to a window; otherwise the parent
    // does.
    const Handle receiver = WindowOf<CWindow>(m_notifyWindow) != nullptr ? m_notifyWindow : GetParentHandle();
    if (CWindowManager* manager = CWindowManager::GetInstance(); manager != nullptr && receiver != 0)
    {
        // EndDialog neither hides nor removes the picker; that is left to whoever receives the
        // message or callback.
        manager->PostMessage(receiver, CWindowMessage(cancelled ? "PickCncl" : "FilePick",
                                                      CWindowMessage::Input, 0, GetHandle()));
    }
    // The callback runs after the message is posted, in this same call.
    if (m_callback.IsSet())
    {
        m_callback(this, cancelled);
    }
}

bool CFilePicker::OnClose()
{
    EndDialog(true);
    return true;
}

bool CFilePicker::OnKeyDown(std::uint32_t key, std::uint8_t modifiers)
{
    if (key == KeyEscape)
    {
        // Escape cancels the dialog instead of going to the dialog base.
        EndDialog(true);
        return true;
    }
    return CDialogWindow::OnKeyDown(key, modifiers);
}

bool CFilePicker::OnMessage(const CWindowMessage& message)
{
    CFileBrowserList* list = GetBrowserList();
    CEditControl* edit = GetFileNameEdit();
    if (message.Is("BtnClick") && message.second == m_okButton)
    {
        Accept();
        return true;
    }
    if (message.Is("BtnClick") && message.second == m_cancelButton)
    {
        EndDialog(true);
        return true;
    }
    if (message.Is("LBoxChng") && message.second == m_list && list != nullptr)
    {
        if (list->GetSelectedIndex() >= 0)
        {
            // Picking an entry copies its name into the edit and its full path into m_fileName.
            m_fileName = list->GetSelectedPath();
            if (edit != nullptr)
            {
                edit->SetText(list->GetSelectedText());
            }
        }
        UpdateOkButton();
        return true;
    }
    if (message.Is("LBoxDClk"))
    {
        const CButton* ok = GetOkButton();
        // A double click accepts only what OK would accept, and the message still goes on to the
        // base class.
        if (ok != nullptr && !ok->IsDisabled())
        {
            Accept();
        }
    }
    else if (message.Is("CombChng") && list != nullptr)
    {
        const CComboBox* combo = GetTypeComboBox();
        const std::int32_t selected = combo != nullptr ? combo->GetSelection() : -1;
        // An index with no filter, such as -1 after ClearFilters, gives an empty pattern, which
        // SetFilter turns into "*.*".
        list->SetFilter(selected >= 0 && selected < static_cast<std::int32_t>(m_filters.size())
                            ? m_filters[static_cast<std::size_t>(selected)].second
                            : CString());
    }
    else if (message.Is("EditChng") && list != nullptr && edit != nullptr)
    {
        const CString text = edit->GetText();
        // When the edit holds the selected entry's name, as after a list click, the selection is
        // left alone.
        if (text != list->GetSelectedText())
        {
            // Only an entry of exactly that name is selected; any other text leaves no selection.
            const std::int32_t exact = list->FindItem(text);
            if (exact >= 0)
            {
                list->Select(exact);
            }
            else
            {
                list->Select(-1);
            }
        }
        UpdateOkButton();
    }
    else if (message.Is("EditUpdt") && m_mode == OpenMode && list != nullptr && edit != nullptr &&
             edit->GetText() != list->GetSelectedText())
    {
        // While the user types in open mode, the list jumps to an entry by prefix.
        list->SelectByPrefix(edit->GetText(), false);
    }
    return CDialogWindow::OnMessage(message);
}

} // namespace UILib
