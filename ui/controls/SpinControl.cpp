/*
 * A spin control made of an edit child and two arrow buttons, created in the constructor and held
 * by handles resolved through the window manager. In Up-Down style both buttons stack to the right
 * of the edit; in Left-Right style one sits at each end. Button presses arrive as "BtnDown"
 * messages and arrow keys as key events, and both go to the virtual StepUp and StepDown.
 * NotifyChange sends "SpinChng" synchronously to the parent. CSpinControlText steps through a list
 * of strings shown in a read-only edit, with index -1 meaning no entry.
 */
#include "ui/controls/SpinControl.h"

#include "ui/Visualization.h"
#include "ui/WindowManager.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"

#include <cctype>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CString;

namespace
{

constexpr std::int32_t SpinFrameStyle = 1;
constexpr std::int32_t ArrowFrameStyle = 2;
constexpr std::int32_t ArrowPushedFrameStyle = 5;

const CPropertyTable<CBasicSpinControl>& SpinProperties()
{
    // Built once on the first call and shared by all spin controls.
    static const CPropertyTable<CBasicSpinControl> table = [] {
        CPropertyTable<CBasicSpinControl> t;
        t.Enum("Style", "Button Style", "Up-Down", "Up-Down Left-Right", &CBasicSpinControl::SetStyle,
               &CBasicSpinControl::GetStyle);
        t.Bool("Editable", "May the user type text?", true, &CBasicSpinControl::SetEditable,
               &CBasicSpinControl::GetEditable);
        t.Bool("Frame", "Draw frame around button?", true, &CBasicSpinControl::SetFrame,
               &CBasicSpinControl::GetFrame);
        return t;
    }();
    return table;
}

} // namespace

// Arrow buttons

void CBasicSpinControl::CBasicSpinControlButton::SetDirection(std::int32_t direction)
{
    // Repaints only when the direction actually changes.
    if (direction != m_direction)
    {
        m_direction = direction;
        Invalidate(false);
    }
}

void CBasicSpinControl::CBasicSpinControlButton::Paint(CDrawContext& context)
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        // The pushed look shows while the mouse holds the button or it is pushed, and never when
        // it is disabled.
        const bool held = !IsDisabled() && (IsMouseHeld() || IsPushed());
        visualization->DrawSpinButton(context, CPoint(0, 0), m_direction,
                                      held ? ArrowPushedFrameStyle : ArrowFrameStyle);
    }
}

// Basic spin control

CBasicSpinControl::CBasicSpinControl()
{
    CEditControl* edit = new CEditControl();
    edit->SetName("__edit");
    // The edit draws no frame of its own; Paint draws one around the whole control.
    edit->SetFrame(false);
    m_edit = edit->GetHandle();
    CBasicSpinControlButton* first = new CBasicSpinControlButton();
    first->SetName("__button1");
    m_buttons[0] = first->GetHandle();
    CBasicSpinControlButton* second = new CBasicSpinControlButton();
    second->SetName("__button2");
    m_buttons[1] = second->GetHandle();
    AddChild(m_edit);
    AddChild(m_buttons[0]);
    AddChild(m_buttons[1]);
    m_style = -1;
    // Sets the button directions and applies the visualization, which sizes and lays out the
    // children.
    SetStyle(UpDown);
    // Only the width counts; SetSize derives the height from the borders and button height.
    SetSize(100, 100);
    ApplyVisualization();
}

CBasicSpinControl::~CBasicSpinControl() = default;

CEditControl* CBasicSpinControl::GetEdit() const
{
    CWindowManager* manager = CWindowManager::GetInstance();
    // Null when there is no window manager; the handle is cast without a type check to the edit
    // made in the constructor.
    return manager != nullptr ? static_cast<CEditControl*>(manager->Resolve(m_edit)) : nullptr;
}

CBasicSpinControl::CBasicSpinControlButton* CBasicSpinControl::GetButton(int index) const
{
    CWindowManager* manager = CWindowManager::GetInstance();
    // Index 0 is the first button, 1 the second.
    return manager != nullptr ? static_cast<CBasicSpinControlButton*>(manager->Resolve(m_buttons[index]))
                              : nullptr;
}

void CBasicSpinControl::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    SpinProperties().AppendTo(list, this);
}

void CBasicSpinControl::NotifyChange()
{
    if (AreEventsSuppressed())
    {
        return;
    }
    // Sent rather than posted, so the parent handles it before this call returns.
    SendNotification(CWindowMessage("SpinChng", CWindowMessage::Input, 0, m_handle), m_parent);
    // Suppression is checked again because the parent's handler runs during SendNotification and
    // may suppress events.
    if (!AreEventsSuppressed() && m_onChange.IsSet())
    {
        m_onChange(this);
    }
}

bool CBasicSpinControl::OnMessage(const CWindowMessage& message)
{
    if (message.Is("BtnDown"))
    {
        // The first button steps up, the second down.
        if (message.second == m_buttons[0])
        {
            StepUp();
            return true;
        }
        if (message.second == m_buttons[1])
        {
            StepDown();
            return true;
        }
    }
    // Other messages, and "BtnDown" from other windows, go to the base.
    return CWindow::OnMessage(message);
}

bool CBasicSpinControl::OnKeyDown(std::uint32_t key, std::uint8_t)
{
    // Keys are swallowed while the control is disabled.
    if (IsDisabled())
    {
        return true;
    }
    if (key == ArrowUpKey)
    {
        StepUp();
        return true;
    }
    if (key == ArrowDownKey)
    {
        StepDown();
        return true;
    }
    // Other keys are reported as unhandled.
    return false;
}

bool CBasicSpinControl::OnActivate()
{
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        // Activation is passed on to the edit.
        manager->ActivateWindow(m_edit, true);
    }
    return true;
}

void CBasicSpinControl::SetStyle(std::int32_t style)
{
    m_style = style;
    CBasicSpinControlButton* first = GetButton(0);
    CBasicSpinControlButton* second = GetButton(1);
    if (first != nullptr && second != nullptr)
    {
        // Up-Down gives the buttons direction codes 0 and 1, Left-Right gives 3 and 2; the codes
        // are passed to DrawSpinButton.
        first->SetDirection(style == LeftRight ? 3 : 0);
        second->SetDirection(style == LeftRight ? 2 : 1);
    }
    // Button metrics depend on the style, so they are read again and the children are laid out
    // anew.
    ApplyVisualization();
}

void CBasicSpinControl::SetEditable(bool editable)
{
    if (CEditControl* edit = GetEdit())
    {
        edit->SetReadOnly(!editable);
    }
}

bool CBasicSpinControl::GetEditable() const
{
    const CEditControl* edit = GetEdit();
    // A missing edit counts as not editable.
    return edit != nullptr && !edit->GetReadOnly();
}

void CBasicSpinControl::SetFrame(bool frame)
{
    if (frame != m_frame)
    {
        m_frame = frame;
        // The frame changes the inset, so the children are laid out again.
        OnSize();
        Invalidate(false);
    }
}

void CBasicSpinControl::SetEditText(const CString& text)
{
    if (CEditControl* edit = GetEdit())
    {
        edit->SetText(text);
    }
}

CString CBasicSpinControl::GetEditText() const
{
    const CEditControl* edit = GetEdit();
    return edit != nullptr ? edit->GetText() : CString();
}

bool CBasicSpinControl::OnSize()
{
    CEditControl* edit = GetEdit();
    CBasicSpinControlButton* first = GetButton(0);
    CBasicSpinControlButton* second = GetButton(1);
    if (edit == nullptr || first == nullptr || second == nullptr)
    {
        return true;
    }
    // With the frame off, the children start at (0, 0) and use the full size.
    const CRect inset = m_frame ? m_borders : CRect();
    if (m_style == LeftRight)
    {
        // For example, with width 100, buttons 15 wide and insets of 2: the edit is 66 wide at x
        // 17, the second button is at x 2 and the first at x 83.
        const std::int32_t editWidth = m_width - 2 * m_buttonWidth - inset.left - inset.right;
        edit->SetSize(editWidth, m_height - inset.top - inset.bottom);
        edit->SetPosition(inset.left + m_buttonWidth, inset.top);
        second->SetPosition(inset.left, inset.top);
        first->SetPosition(inset.left + m_buttonWidth + editWidth, inset.top);
    }
    else
    {
        // With the same numbers, the edit is 81 wide at x 2, and both buttons sit at x 83, the
        // second one button height below the first.
        const std::int32_t editWidth = m_width - m_buttonWidth - inset.left - inset.right;
        edit->SetSize(editWidth, m_height - inset.top - inset.bottom);
        edit->SetPosition(inset.left, inset.top);
        first->SetPosition(inset.left + editWidth, inset.top);
        second->SetPosition(inset.left + editWidth, inset.top + m_buttonHeight);
    }
    return true;
}

void CBasicSpinControl::SetSize(std::int32_t width, std::int32_t)
{
    const std::int32_t buttons = m_style == LeftRight ? 1 : 2;
    // The requested height is ignored. Borders 2 + 2 and buttons 10 high give 24 in Up-Down style
    // and 14 in Left-Right.
    CWindow::SetSize(width, m_borders.top + m_borders.bottom + buttons * m_buttonHeight);
}

bool CBasicSpinControl::ApplyVisualization()
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        const CVisualizationMetrics& metrics = visualization->GetMetrics();
        m_buttonWidth =
            m_style == LeftRight ? metrics.horizontalSpinButtonWidth : metrics.verticalSpinButtonWidth;
        m_buttonHeight =
            m_style == LeftRight ? metrics.horizontalSpinButtonHeight : metrics.verticalSpinButtonHeight;
        for (int i = 0; i < 2; ++i)
        {
            if (CBasicSpinControlButton* button = GetButton(i))
            {
                button->SetSize(m_buttonWidth, m_buttonHeight);
            }
        }
        // Borders come from the same frame style that Paint draws.
        m_borders = visualization->GetBorderWidths(SpinFrameStyle);
    }
    // Re-applies the size with the new metrics, then lays out the children.
    SetSize(m_width, m_height);
    OnSize();
    return CWindow::ApplyVisualization();
}

void CBasicSpinControl::Paint(CDrawContext& context)
{
    if (!m_frame)
    {
        return;
    }
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        // The last argument is 1 when disabled, 0 otherwise.
        visualization->DrawFrame(context, GetClientRect(), SpinFrameStyle, IsDisabled() ? 1 : 0);
    }
}

// Text spin control

CSpinControlText::CSpinControlText()
{
    // Starts empty and read-only, so only stepping and selection change the text until SetEditable
    // allows typing.
    SetEditText(CString());
    if (CEditControl* edit = GetEdit())
    {
        edit->SetReadOnly(true);
    }
}

CWindow* CSpinControlText::Create()
{
    return new CSpinControlText();
}

CString CSpinControlText::GetDebugDescription() const
{
    return CString("CSpinControlText Contents = ") + GetText();
}

void CSpinControlText::StepUp()
{
    // StepUp moves toward index 0; from -1 or 0 it goes to 0.
    SetCurrentIndex(m_current <= 0 ? 0 : m_current - 1);
}

void CSpinControlText::StepDown()
{
    // StepDown from -1 jumps to the last entry; otherwise it goes to the next one, and
    // SetCurrentIndex clamps at the end.
    SetCurrentIndex(m_current < 0 ? GetCount() - 1 : m_current + 1);
}

std::int32_t CSpinControlText::SetCurrentIndex(std::int32_t index)
{
    // An empty list forces index -1 and notifies only if an entry was selected before; the edit's
    // text is left as it is.
    if (m_entries.empty())
    {
        if (m_current != -1)
        {
            NotifyChange();
        }
        m_current = -1;
        return m_current;
    }
    // With 3 entries, 7 becomes 2 and -4 becomes 0.
    if (index > GetCount() - 1)
    {
        index = GetCount() - 1;
    }
    if (index < 0)
    {
        index = 0;
    }
    // An unchanged index neither sets the text nor notifies.
    if (index == m_current)
    {
        return m_current;
    }
    m_current = index;
    SetEditText(m_entries[static_cast<std::size_t>(index)]);
    Invalidate(false);
    NotifyChange();
    return m_current;
}

std::int32_t CSpinControlText::AddString(const CString& text)
{
    m_entries.push_back(text);
    const std::int32_t index = GetCount() - 1;
    // The first string becomes current only while the edit is empty.
    if (index == 0 && GetEditText().GetLength() == 0)
    {
        SetCurrentIndex(0);
    }
    OnSize();
    return index;
}

CString CSpinControlText::GetString(std::int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_entries[static_cast<std::size_t>(index)] : CString();
}

std::int32_t CSpinControlText::FindString(const CString& text) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i] == text)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t CSpinControlText::RemoveString(std::int32_t index)
{
    if (index >= 0 && index < GetCount())
    {
        // The current index and the edit text stay as they were.
        m_entries.erase(m_entries.begin() + index);
        OnSize();
    }
    // Returns the number of entries left, whether or not anything was removed.
    return GetCount();
}

bool CSpinControlText::SelectByInitial(char character)
{
    if (character == 0)
    {
        return false;
    }
    // Case-insensitive match on the first byte of each entry.
    const int wanted = std::toupper(static_cast<unsigned char>(character));
    const auto matches = [&](std::int32_t i) {
        const CString& entry = m_entries[static_cast<std::size_t>(i)];
        return entry.GetLength() > 0 &&
               std::toupper(static_cast<unsigned char>(static_cast<const char*>(entry)[0])) == wanted;
    };
    // The search starts after the current entry, wraps to the start and stops before the current
    // one, so the current entry is never picked again. For example, with Apple, Banana, Avocado
    // and entry 0 current, 'a' selects 2. With index -1 the first loop covers the whole list.
    for (std::int32_t i = m_current + 1; i < GetCount(); ++i)
    {
        if (matches(i))
        {
            SetCurrentIndex(i);
            return true;
        }
    }
    for (std::int32_t i = 0; i < m_current && i < GetCount(); ++i)
    {
        if (matches(i))
        {
            SetCurrentIndex(i);
            return true;
        }
    }
    return false;
}

bool CSpinControlText::OnMessage(const CWindowMessage& message)
{
    if (message.Is("EditChng") && message.second == GetEdit()->GetHandle())
    {
        // Typed text selects the entry that matches it exactly, or -1 when none does; no
        // notification is sent.
        m_current = FindString(GetEditText());
        return true;
    }
    return CBasicSpinControl::OnMessage(message);
}

} // namespace UILib
