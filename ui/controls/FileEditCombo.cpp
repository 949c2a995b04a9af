/*
 * Combines an edit field and a "..." button into a file field, with a hidden CFilePicker dialog
 * behind the button. The edit and button are children kept by handle and resolved through the
 * window manager, so GetEdit and GetButton may return null. The picker is held by pointer, shown
 * as a modal window on each click and destroyed with the combo. The chosen or typed path is kept
 * split into m_folder and m_fileName, and UpdateDisplayedText writes either the full path or the
 * bare name into the edit, according to m_displayMode.
 */
#include "ui/controls/FileEditCombo.h"

#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/FileBrowserList.h"
#include "ui/controls/FilePicker.h"
#include "ui/controls/PropertyTable.h"

namespace UILib
{

using BaseLib::CString;

namespace
{

const CPropertyTable<CFileEditCombo>& FileEditComboProperties()
{
    // The table is built once, on first use, and shared by every combo.
    static const CPropertyTable<CFileEditCombo> table = [] {
        CPropertyTable<CFileEditCombo> t;
        t.Enum("Display Mode", "How to display the file name.", "ShowFullPath",
               "ShowOnlyFilename ShowFullPath", &CFileEditCombo::SetDisplayMode,
               &CFileEditCombo::GetDisplayMode);
        return t;
    }();
    return table;
}

CWindow* Resolve(Handle handle)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    // No window manager, or a zero handle, gives null.
    return manager != nullptr && handle != 0 ? manager->Resolve(handle) : nullptr;
}

// The text after the last "/" (backslashes counting as "/").
CString NamePart(const CString& path)
{
    CString text = path;
    text.ForwardSlashes();
    const int slash = text.ReverseFindSlash();
    // Example: "C:\\data\\a.xml" gives "a.xml". A path with no slash is returned whole.
    return slash < 0 ? text : text.MidFrom(slash + 1);
}

} // namespace

CFileEditCombo::CFileEditCombo()
{
    auto* edit = new CEditControl();
    edit->SetName("__editbutton");
    edit->SetReadOnly(false);
    // The field starts empty, as no file is chosen yet.
    edit->SetText(CString());
    m_edit = edit->GetHandle();
    AddChild(m_edit);
    auto* button = new CButton();
    button->SetName("__browsebutton");
    button->SetText("...");
    m_button = button->GetHandle();
    AddChild(m_button);
    // The picker is not added as a child here; it joins the combo's layer only when the button is
    // clicked.
    m_picker = new CFilePicker();
    m_picker->SetName("__picker");
    m_picker->SetVisible(false);
    m_picker->SetConfirmOverwrite(true);
    OnSize();
}

CFileEditCombo::~CFileEditCombo()
{
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        // The picker leaves the modal stack, and its callback is emptied before Destroy, so no
        // later EndDialog reaches OnPickerClosed on this combo.
        manager->RemoveModalWindow(m_picker);
    }
    m_picker->SetCallback(CFilePickerCallback());
    m_picker->Destroy();
}

CWindow* CFileEditCombo::Create()
{
    return new CFileEditCombo();
}

void CFileEditCombo::GetProperties(CPropertyList& list)
{
    CTransparentWindow::GetProperties(list);
    FileEditComboProperties().AppendTo(list, this);
}

CEditControl* CFileEditCombo::GetEdit() const
{
    return static_cast<CEditControl*>(Resolve(m_edit));
}

CButton* CFileEditCombo::GetButton() const
{
    return static_cast<CButton*>(Resolve(m_button));
}

bool CFileEditCombo::OnSize()
{
    const std::int32_t w = GetSize().cx;
    const std::int32_t h = GetSize().cy;
    // The button is 1.5 times as wide as the field is high. Example: h 20 gives a 30-pixel button
    // at w - 30 and an edit w - 40 wide, leaving a 10-pixel gap.
    const std::int32_t b = 3 * h / 2;
    if (CButton* button = GetButton())
    {
        button->SetPosition(w - b, 0);
        button->SetSize(b, h);
    }
    if (CEditControl* edit = GetEdit())
    {
        edit->SetPosition(0, 0);
        edit->SetSize(w - b - 10, h);
    }
    return true;
}

bool CFileEditCombo::OnMessage(const CWindowMessage& message)
{
    if (message.Is("BtnClick") && message.second == m_button)
    {
        CWindowManager* manager = CWindowManager::GetInstance();
        if (manager != nullptr)
        {
            // The picker is placed in the combo's layer, centred, switched to open mode and
            // preselected with the edit's current path before it becomes modal.
            manager->AddToLayer(m_picker, GetLayerIndex());
        }
        m_picker->SetVisible(true);
        m_picker->CenterInParent();
        m_picker->SetMode(CFilePicker::OpenMode);
        if (const CEditControl* edit = GetEdit())
        {
            m_picker->GetBrowserList()->SelectPath(edit->GetText());
        }
        if (manager != nullptr)
        {
            manager->PushModalWindow(m_picker);
            // The keys go to the picker, not to the button behind it.
            manager->ActivateWindow(m_picker->GetHandle(), true);
        }
        // OnPickerClosed is called when the picker ends, whether it was cancelled or accepted.
        m_picker->SetCallback(CFilePickerCallback::Bind(this, &CFileEditCombo::OnPickerClosed));
        return true;
    }
    if (message.Is("EditChng") && message.second == m_edit)
    {
        if (const CEditControl* edit = GetEdit())
        {
            // The field shows the full path by default: a typed folder part becomes the folder, so
            // GetFullPath holds it once and GetFileName stays a bare name.
            const CString text = edit->GetText();
            const int slash = text.ReverseFindSlash();
            if (slash < 0)
            {
                // A bare name keeps the current m_folder.
                m_fileName = text;
            }
            else
            {
                m_folder = text.Left(slash + 1);
                m_fileName = text.MidFrom(slash + 1);
            }
        }
        OnFileChanged();
        return true;
    }
    return CTransparentWindow::OnMessage(message);
}

void CFileEditCombo::OnFileChanged()
{
    if (!AreEventsSuppressed() && m_onFileChanged.IsSet())
    {
        m_onFileChanged(this);
    }
}

void CFileEditCombo::OnPickerClosed(CFilePicker* picker, bool cancelled)
{
    // A cancelled picker leaves m_folder, m_fileName and the edit as they were.
    if (!cancelled)
    {
        TakePickerResult();
        UpdateDisplayedText();
    }
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        manager->RemoveModalWindow(picker);
    }
    // The picker is only detached and hidden, so the next click reuses it with its folder and
    // filters.
    picker->RemoveFromParent();
    picker->SetVisible(false);
}

void CFileEditCombo::TakePickerResult()
{
    // In open mode the picker's file name is the full selected path. Only its last part is kept,
    // and the folder comes from the picker's list.
    m_fileName = NamePart(m_picker->GetFileName());
    m_folder = m_picker->GetDirectory();
}

void CFileEditCombo::UpdateDisplayedText()
{
    CEditControl* edit = GetEdit();
    if (edit == nullptr)
    {
        return;
    }
    const CString text = m_displayMode == ShowFullPath ? GetFullPath() : GetFileName();
    // An unchanged text sends no change event.
    if (text == edit->GetText())
    {
        return;
    }
    // The edit's events are suppressed around the write, and the combo then reports the change
    // once itself.
    edit->SuppressEvents();
    edit->SetText(text);
    edit->ResumeEvents();
    OnFileChanged();
}

void CFileEditCombo::SetFileName(const CString& path)
{
    // Exact: on this file system a.xml and A.xml are two files.
    if (path == m_fileName || path == GetFullPath())
    {
        return;
    }
    CFileBrowserList* list = m_picker->GetBrowserList();
    // SelectPath may move the picker's list to the path's folder, and that folder then becomes
    // m_folder.
    const bool matched = list->SelectPath(path);
    const CString name = NamePart(path);
    if (name.GetLength() == 0)
    {
        m_fileName = CString();
    }
    else if (matched)
    {
        // A matched entry gives the spelling listed in the folder, which can differ from the given
        // one after a prefix match.
        m_fileName = NamePart(list->GetSelectedText());
    }
    else
    {
        m_fileName = name;
    }
    m_folder = list->GetDirectory();
    UpdateDisplayedText();
}

void CFileEditCombo::SetDirectory(const CString& folder)
{
    if (folder != m_folder)
    {
        // The change goes only to the picker's list. m_folder takes it up at the next pick or
        // SetFileName.
        m_picker->SetDirectory(folder);
    }
}

void CFileEditCombo::SetDisplayMode(std::int32_t mode)
{
    if (mode != m_displayMode)
    {
        m_displayMode = mode;
        UpdateDisplayedText();
    }
}

void CFileEditCombo::AddFilter(const CString& description, const CString& pattern)
{
    m_picker->AddFilter(description, pattern);
}

void CFileEditCombo::SetConfirmOverwrite(bool confirm)
{
    m_picker->SetConfirmOverwrite(confirm);
}

void CFileEditCombo::SetSelectableEntries(std::uint32_t kinds)
{
    m_picker->SetPickableKinds(kinds);
}

} // namespace UILib
