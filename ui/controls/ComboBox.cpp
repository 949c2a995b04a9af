/*
 * Builds a drop-down control out of three windows: an edit field and a button as children, and a
 * list that is never a child of the combo box but is put into the combo box's window-manager layer
 * only while open. The list and the edit talk back through the combo box: edit changes are matched
 * against the entries, list choices are written into the edit, and "CombChng" plus the change
 * callback report each edit change. OpenList sizes and places the list below or above the field
 * and gives it the focus; CloseList takes it out of its layer, resets its selection to the shown
 * text and returns focus to the edit. The m_opening flag keeps the list from closing itself during
 * the focus change it causes while opening.
 */
#include "ui/controls/ComboBox.h"

#include "ui/DrawContext.h"
#include "ui/Visualization.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"

#include <algorithm>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CSize;
using BaseLib::CString;

namespace
{

// The window system's key codes of "sKeyDown" used here.
enum : std::uint32_t
{
    KeyEnter = 260,
    KeyEscape = 266,
    KeyDown = 275,
};

constexpr std::int32_t FrameStyle = 1;
constexpr std::int32_t ButtonNormal = 2;
constexpr std::int32_t ButtonPushed = 5;
constexpr float FadeInSpeed = 3.0f;

const CPropertyTable<CComboBox>& ComboBoxProperties()
{
    // Built once on first call and shared by every combo box.
    static const CPropertyTable<CComboBox> table = [] {
        CPropertyTable<CComboBox> t;
        t.String("Text", "Text shown in the box", CString(), &CComboBox::SetText, &CComboBox::GetText);
        t.Bool("Allow Any Text", "Allow user to type any text in the box?", true, &CComboBox::SetAllowAnyText,
               &CComboBox::GetAllowAnyText);
        t.Bool("Frame", "Draw a frame around this control?", true, &CComboBox::SetFrame,
               &CComboBox::GetFrame);
        t.Scalar<std::int32_t>("Max List Height", "Maximum height of pop-up list", 300, 0, 10000,
                               &CComboBox::SetMaxListHeight, &CComboBox::GetMaxListHeight);
        return t;
    }();
    return table;
}

CWindow* Resolve(Handle handle)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    // Handle 0 or a missing manager gives null rather than a lookup.
    return manager != nullptr && handle != 0 ? manager->Resolve(handle) : nullptr;
}

} // namespace

// The text part

bool CComboBox::CComboBoxEdit::OnMessage(const CWindowMessage& message)
{
    // Only in read-only mode does a click open or close the list; in either case the click still
    // goes on to the edit control.
    if (message.Is("MLBDwn") && !IsDisabled() && GetReadOnly())
    {
        if (m_combo->IsListOpen())
        {
            m_combo->CloseList();
        }
        else
        {
            m_combo->OpenList();
        }
    }
    return CEditControl::OnMessage(message);
}

void CComboBox::CComboBoxEdit::FixSize(const CSize& size)
{
    // Set directly: SetMinimumSize and SetMaximumSize never lower a minimum nor raise a maximum.
    m_minWidth = size.cx;
    m_minHeight = size.cy;
    m_maxWidth = size.cx;
    m_maxHeight = size.cy;
    // Applies the new limits at once, growing or shrinking the current size to exactly size.
    EnsureMinimumSize(size);
    LimitSize(size);
}

// The button

void CComboBox::CComboBoxButton::Paint(CDrawContext& context)
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        // The pushed look is shown only while the button is enabled.
        visualization->DrawComboButton(context, GetClientRect(),
                                       IsPushed() && !IsDisabled() ? ButtonPushed : ButtonNormal);
    }
}

// The list

CComboBox::CComboBoxList::CComboBoxList(CComboBox* combo) : m_combo(combo)
{
    // Open, the list lies outside any modal dialog holding the combo box; the bar it makes later
    // inherits the bit.
    SetExemptFromModal(true);
    CreateOwnCanvas();
}

void CComboBox::CComboBoxList::EndDrag()
{
    CPoint point;
    // A button-up at the origin ends any drag in the base list without choosing from a real mouse
    // position.
    CListBox::OnLButtonUp(point, 0);
}

bool CComboBox::CComboBoxList::OnDeactivate()
{
    // A closed list has nothing to keep or close.
    if (!m_open)
    {
        return true;
    }
    CWindowManager* manager = CWindowManager::GetInstance();
    const CWindow* focus = manager != nullptr ? manager->Resolve(manager->GetFocus()) : nullptr;
    const CWindow* button = m_combo->GetButton();
    // The focus went into the list or one of its own children, so the list stays open and active.
    if (focus != nullptr && (focus == this || focus->IsDescendantOf(m_handle)))
    {
        Activate();
    }
    else if (focus != nullptr && focus == button)
    {
        // Back to the front, the focus left with the button: its "BtnClick" closes the list.
        manager->ActivateWindow(m_handle, false);
    }
    else if (!m_combo->GetAllowAnyText() && m_combo->HasFocus())
    {
        Activate();
    }
    else
    {
        // Focus left for any other window, so the list closes.
        m_combo->CloseList();
    }
    return true;
}

bool CComboBox::CComboBoxList::OnKeyDown(std::uint32_t key, std::uint8_t modifiers)
{
    if (key == KeyEscape || key == KeyEnter)
    {
        // Enter copies the highlighted entry into the field; Escape closes without changing the
        // text.
        m_combo->ActivateEdit();
        if (key == KeyEnter)
        {
            m_combo->SetText(GetSelectedText());
        }
        m_combo->CloseList();
        m_combo->ActivateEdit();
        CListBox::OnKeyDown(key, modifiers);
        return true;
    }
    // The arrows move on from the entry shown selected, wherever the mouse put it.
    if (IsValidIndex(m_selected))
    {
        m_caret = m_selected;
    }
    return CListBox::OnKeyDown(key, modifiers);
}

bool CComboBox::CComboBoxList::OnMouseMove(CPoint& point, std::uint8_t modifiers)
{
    if (!m_dragging)
    {
        // The selection follows the mouse; the shown text stays until the list is left with a choice.
        SelectItemAtPoint(point);
    }
    else if (point.y < 0)
    {
        // Dragging above the list steps the selection up one entry per move, stopping at the
        // first.
        if (m_selected > 0)
        {
            Select(m_selected - 1);
        }
    }
    else if (point.y >= m_height)
    {
        // Dragging below the list steps the selection down one entry per move.
        Select(m_selected + 1);
    }
    else
    {
        CListBox::OnMouseMove(point, modifiers);
    }
    return true;
}

bool CComboBox::CComboBoxList::OnLButtonUp(CPoint& point, std::uint8_t modifiers)
{
    // A release without a drag in progress is swallowed.
    if (!m_dragging)
    {
        return true;
    }
    CListBox::OnLButtonUp(point, modifiers);
    // Read before CloseList, which resets the list's selection to the entry matching the field's
    // current text.
    const std::int32_t chosen = m_selected;
    m_combo->CloseList();
    if (chosen >= 0)
    {
        // SetSelection also writes the chosen entry's text into the field.
        m_combo->SetSelection(chosen);
    }
    m_combo->ActivateEdit();
    return true;
}

// The combo box

CComboBox::CComboBox()
{
    auto* edit = new CComboBoxEdit(this);
    edit->SetName("__editcontrol");
    edit->SetText(CString()); // before it has a parent: nothing to tell
    edit->SetFrame(false);
    // Starts read-only; SetAllowAnyText changes this.
    edit->SetReadOnly(true);
    m_edit = edit->GetHandle();
    AddChild(m_edit);

    auto* button = new CComboBoxButton();
    button->SetName("__button");
    m_button = button->GetHandle();
    AddChild(m_button);

    auto* list = new CComboBoxList(this);
    list->SetName("__list");
    // Not added as a child: OpenList places it in a layer only while it is open.
    m_list = list->GetHandle();

    ApplyVisualization();
}

CComboBox::~CComboBox()
{
    // The list has no parent when closed, so it is deleted here by handle.
    if (CWindow* list = Resolve(m_list))
    {
        list->Delete();
    }
}

CWindow* CComboBox::Create()
{
    return new CComboBox();
}

CComboBox::CComboBoxEdit* CComboBox::GetEdit() const
{
    // These getters cast without a type check, relying on the handle having been made for this
    // window type.
    return static_cast<CComboBoxEdit*>(Resolve(m_edit));
}

CComboBox::CComboBoxButton* CComboBox::GetButton() const
{
    return static_cast<CComboBoxButton*>(Resolve(m_button));
}

CComboBox::CComboBoxList* CComboBox::GetList() const
{
    return static_cast<CComboBoxList*>(Resolve(m_list));
}

void CComboBox::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    ComboBoxProperties().AppendTo(list, this);
}

bool CComboBox::HasFocus() const
{
    const CComboBoxList* list = GetList();
    // Focus in the open list counts as focus in the combo box.
    return CWindow::HasFocus() || (list != nullptr && list->HasFocus());
}

CString CComboBox::GetDebugDescription() const
{
    return CString("CComboBox Content = ") + GetText();
}

// Text and selection

CString CComboBox::GetText() const
{
    const CComboBoxEdit* edit = GetEdit();
    return edit != nullptr ? edit->GetText() : CString();
}

void CComboBox::SetText(const CString& text)
{
    CComboBoxList* list = GetList();
    const std::int32_t index = list != nullptr ? list->FindItem(text) : -1;
    // A text equal to an entry always selects that entry; any other text is shown only when free
    // text is allowed, and is otherwise ignored.
    if (index >= 0)
    {
        SetSelection(index);
    }
    else if (m_allowAnyText)
    {
        if (CComboBoxEdit* edit = GetEdit())
        {
            edit->SetText(text);
        }
    }
}

std::int32_t CComboBox::SetSelection(std::int32_t index)
{
    CComboBoxList* list = GetList();
    if (list == nullptr)
    {
        return -1;
    }
    // Select's result is returned as given by the list.
    const std::int32_t result = list->Select(index);
    if (CComboBoxEdit* edit = GetEdit())
    {
        // The field always shows the selected entry's text.
        edit->SetText(list->GetSelectedText());
    }
    return result;
}

std::int32_t CComboBox::GetSelection() const
{
    const CComboBoxList* list = GetList();
    return list != nullptr ? list->GetSelectedIndex() : -1;
}

std::int32_t CComboBox::AddItem(const CString& text)
{
    CComboBoxList* list = GetList();
    if (list == nullptr)
    {
        return -1;
    }
    const std::int32_t index = list->AddItem(text);
    // The first entry added becomes the selection, so a field without free text shows an entry
    // from the start.
    if (list->GetItemCount() == 1)
    {
        SetSelection(0);
    }
    return index;
}

void CComboBox::SetAllowAnyText(bool allow)
{
    if (allow == m_allowAnyText)
    {
        return;
    }
    m_allowAnyText = allow;
    if (CComboBoxEdit* edit = GetEdit())
    {
        // The field accepts typing only when free text is allowed.
        edit->SetReadOnly(!allow);
    }
    if (!allow && GetSelection() < 0)
    {
        // With free text forbidden, an empty selection is replaced by the first entry.
        SetSelection(0);
    }
}

void CComboBox::SetFrame(bool frame)
{
    if (frame != m_frame)
    {
        m_frame = frame;
        // The frame width changes the inner area, so the field and button are laid out again.
        OnSize();
        Invalidate(false);
    }
}

void CComboBox::SynchroniseWithText()
{
    CComboBoxList* list = GetList();
    CComboBoxEdit* edit = GetEdit();
    if (list == nullptr || edit == nullptr)
    {
        return;
    }
    const CString text = edit->GetText();
    const std::int32_t index = list->FindItem(text);
    if (index >= 0)
    {
        list->Select(index);
    }
    else if (m_allowAnyText)
    {
        // A free text that matches no entry clears the selection.
        list->Select(-1);
    }
    else if (!list->IsEmpty() || text.GetLength() > 0)
    {
        // A text that is no entry is refused: the selection's text comes back (another "EditChng").
        edit->SetText(list->GetSelectedText());
    }
}

bool CComboBox::NotifyChange()
{
    if (!AreEventsSuppressed())
    {
        if (m_parent != 0)
        {
            // The message carries the combo box's handle so the parent can tell which control
            // changed.
            SendNotification(CWindowMessage("CombChng", CWindowMessage::Input, 0, m_handle), m_parent);
        }
        if (m_onChange.IsSet())
        {
            m_onChange(this);
        }
    }
    // Reports handled whether or not events were suppressed.
    return true;
}

// The list

bool CComboBox::IsListOpen() const
{
    const CComboBoxList* list = GetList();
    return list != nullptr && list->IsOpen();
}

void CComboBox::ActivateEdit()
{
    CWindowManager* manager = CWindowManager::GetInstance();
    if (manager != nullptr && m_edit != 0)
    {
        manager->ActivateWindow(m_edit, true);
    }
}

void CComboBox::OpenList()
{
    CComboBoxList* list = GetList();
    CWindowManager* manager = CWindowManager::GetInstance();
    const std::int32_t layer = GetLayerIndex();
    CWindow* root = manager != nullptr ? manager->GetLayerRoot(layer) : nullptr;
    // Nothing opens without the list, its layer's root, or a successful add to that layer.
    if (list == nullptr || root == nullptr || !manager->AddToLayer(list, layer))
    {
        return;
    }
    // Marked open before the list takes the focus, so its OnDeactivate handling applies from then
    // on.
    list->SetOpen(true);

    const CRect& borders = list->GetBorderWidths();
    // Computed in 64 bits so a large row count cannot overflow. Example: 40 rows of 20 pixels plus
    // borders 2 and 2 give 804, clamped to the default maximum of 300.
    const std::int64_t content =
        static_cast<std::int64_t>(list->GetRowHeight()) * list->GetItemCount() + borders.top + borders.bottom;
    const auto height =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(content, 0, std::max(m_maxListHeight, 0)));
    // The list is as wide as the whole combo box.
    list->SetSize(m_width, height);

    // Root coordinates: the root may itself stand anywhere on the screen.
    const CPoint screen = GetScreenPosition();
    const CPoint place(screen.x - root->GetPosition().x, screen.y - root->GetPosition().y);
    const CComboBoxEdit* edit = GetEdit();
    std::int32_t y = place.y + m_borders.top + (edit != nullptr ? edit->GetSize().cy : 0);
    // The list drops below the field; if its bottom would reach the root's bottom edge it goes
    // above instead, but only when that fits at or below the root's top; otherwise it stays below.
    if (y + list->GetSize().cy >= root->GetSize().cy)
    {
        const std::int32_t above = place.y + m_borders.top - list->GetSize().cy;
        if (above >= 0)
        {
            y = above;
        }
    }
    list->SetPosition(place.x, y);

    // The field's end of an edit ("EditUpdt") as the list takes the focus does not close it again.
    m_opening = true;
    list->Activate();
    m_opening = false;
    // The fade-in starts after the list is placed and active.
    list->PlayAnimation("fadein", true, FadeInSpeed, false);
}

void CComboBox::CloseList()
{
    CComboBoxList* list = GetList();
    if (list == nullptr)
    {
        return;
    }
    // Any drag in progress is ended first so the list does not keep tracking the mouse once
    // removed.
    list->EndDrag();
    list->SetOpen(false);
    list->RemoveFromParent();
    // Hovering moved the list's selection; it names the shown entry again, as owners read it.
    list->SuppressEvents();
    // Events are suppressed around the reselection so it does not report a change.
    list->Select(list->FindItem(GetText()));
    list->ResumeEvents();
    // A closed list keeps no focus: keys would go to a window nobody sees.
    CWindowManager* manager = CWindowManager::GetInstance();
    if (manager != nullptr && (manager->GetFocus() == m_list || list->HasFocus()))
    {
        ActivateEdit();
    }
}

// Messages, layout and painting

bool CComboBox::OnMessage(const CWindowMessage& message)
{
    if (message.Is("BtnClick"))
    {
        // Only this combo's own button toggles the list, but every "BtnClick" is consumed here.
        if (m_button != 0 && message.second == m_button)
        {
            if (IsListOpen())
            {
                CloseList();
            }
            else
            {
                OpenList();
            }
        }
        return true;
    }
    if (message.Is("EditChng"))
    {
        SynchroniseWithText();
        NotifyChange();
        return true;
    }
    if (message.Is("EditUpdt"))
    {
        // The field's end of an edit closes an open list unless the list is opening.
        if (IsListOpen() && !m_opening)
        {
            CloseList();
        }
        return true;
    }
    if (message.Is("sKeyDown"))
    {
        const bool open = IsListOpen();
        if (message.first == KeyDown && !open)
        {
            // The down arrow opens a closed list.
            OpenList();
        }
        // Escape with the list closed is the dialog's.
        return open || message.first != KeyEscape;
    }
    return CWindow::OnMessage(message);
}

bool CComboBox::OnActivate()
{
    ActivateEdit();
    return true;
}

bool CComboBox::ApplyVisualization()
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        // Border widths are read for FrameStyle only when a visualization is available; OnSize
        // still runs with the previous values otherwise.
        m_borders = visualization->GetBorderWidths(FrameStyle);
    }
    OnSize();
    return CWindow::ApplyVisualization();
}

bool CComboBox::OnSize()
{
    // Without a frame the field and button fill the whole control.
    const CRect borders = m_frame ? m_borders : CRect(0, 0, 0, 0);
    const std::int32_t innerWidth = std::max(m_width - borders.left - borders.right, 0);
    const std::int32_t h = std::max(m_height - borders.top - borders.bottom, 0);
    CComboBoxButton* button = GetButton();
    CComboBoxEdit* edit = GetEdit();
    if (button == nullptr || edit == nullptr)
    {
        return true;
    }
    // The button is three quarters as wide as the inner height: height 24 with borders 2 and 2
    // gives h 20 and a 15×20 button, and the field takes the rest of the width.
    button->SetSize(3 * h / 4, h);
    const std::int32_t editWidth = std::max(innerWidth - button->GetSize().cx, 0);
    edit->FixSize(CSize(editWidth, h));
    edit->SetPosition(borders.left, borders.top);
    // Placed from the field's actual width, which FixSize has just set.
    button->SetPosition(borders.left + edit->GetSize().cx, borders.top);
    return true;
}

void CComboBox::Paint(CDrawContext& context)
{
    if (m_frame)
    {
        if (CVisualization* visualization = VisualizationOf(*this))
        {
            // State 1 draws the disabled frame, 0 the normal one.
            visualization->DrawFrame(context, GetClientRect(), FrameStyle, IsDisabled() ? 1 : 0);
        }
    }
}

} // namespace UILib
