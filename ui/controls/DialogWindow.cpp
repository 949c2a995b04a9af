/*
 * Provides a movable window with a caption bar, a frame, an optional close button and one client
 * area that fills the space inside them. ApplyVisualization reads the frame and caption metrics,
 * derives m_clientTop and the minimum size, and OnSize lays out the client area and close button
 * from them. Clicking the caption while dragging is enabled captures the mouse and moves the
 * dialog by the mouse's offset from where the drag began, until the button is released. Closing
 * posts "DlgClose" to the parent and calls the close callback. Two free helpers let dialogs post a
 * result code and recognise clicks on their OK and Cancel buttons.
 */
#include "ui/controls/DialogWindow.h"

#include "ui/Visualization.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"
#include "ui/controls/ResolveAs.h"

#include <algorithm>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CSize;

namespace
{

constexpr std::int32_t DialogFrameStyle = 7;
constexpr std::int32_t CloseButtonRaisedStyle = 2;
constexpr std::int32_t CloseButtonPressedStyle = 5;

CWindow* Resolve(Handle handle)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    return manager != nullptr && handle != 0 ? manager->Resolve(handle) : nullptr;
}

const CPropertyTable<CDialogWindow>& DialogProperties()
{
    static const CPropertyTable<CDialogWindow> table = [] {
        CPropertyTable<CDialogWindow> t;
        t.String("Caption", "Text shown in title bar", BaseLib::CString(), &CDialogWindow::SetCaption,
                 &CDialogWindow::GetCaption);
        t.Bool("Close Button", "Turns Close-Button on or off", true, &CDialogWindow::SetCloseButton,
               &CDialogWindow::GetCloseButton);
        t.Bool("Draggable", "Is the window draggable with the mouse", true, &CDialogWindow::SetDraggable,
               &CDialogWindow::GetDraggable);
        return t;
    }();
    return table;
}

} // namespace

// CCloseButton

void CDialogWindow::CCloseButton::Paint(CDrawContext& context)
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        // The pressed look is shown only while the button is enabled.
        const bool pressed = IsPushed() && !IsDisabled();
        visualization->DrawCloseButton(context, GetClientRect(),
                                       pressed ? CloseButtonPressedStyle : CloseButtonRaisedStyle);
    }
}

void CDialogWindow::CCloseButton::NotifyClick()
{
    // Nothing happens when the parent is not a dialog.
    if (auto* dialog = dynamic_cast<CDialogWindow*>(GetParent()))
    {
        dialog->OnClose();
    }
}

// CDialogWindow

CDialogWindow::CDialogWindow()
{
    AttachClientArea(new CWindow());
    SetCaption("DialogWindow");
    // Activation notifications drive the caption repaints below, so the bar can show whether the
    // dialog has focus.
    EnableActivationNotifications();
    ApplyVisualization();
}

CDialogWindow::~CDialogWindow()
{
    if (m_dragging)
    {
        if (CWindowManager* manager = CWindowManager::GetInstance())
        {
            // A dialog destroyed mid-drag still holds the mouse capture, which is released here.
            manager->ReleaseMouseCapture(this);
        }
    }
}

CWindow* CDialogWindow::Create()
{
    return new CDialogWindow();
}

void CDialogWindow::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    DialogProperties().AppendTo(list, this);
}

CDialogWindow::CCloseButton* CDialogWindow::GetCloseButtonWindow() const
{
    return static_cast<CCloseButton*>(Resolve(m_closeButton));
}

void CDialogWindow::RemoveChild(Handle child)
{
    if (child != 0 && child == m_closeButton)
    {
        // Cleared so that later lookups do not resolve a handle that no longer belongs to the
        // close button.
        m_closeButton = 0;
    }
    CClientAreaWindow::RemoveChild(child);
}

CRect CDialogWindow::GetCaptionRect() const
{
    // Spans the bar between the side margins, from m_titleTop down by one caption height.
    return CRect(m_titleMargin, m_titleTop, m_width - m_titleMargin, m_titleTop + m_titleBarHeight);
}

void CDialogWindow::InvalidateCaption()
{
    InvalidateRect(GetCaptionRect(), false);
}

void CDialogWindow::SetCaption(const BaseLib::CString& caption)
{
    // An unchanged caption causes no repaint.
    if (caption == m_caption)
    {
        return;
    }
    m_caption = caption;
    InvalidateCaption();
}

void CDialogWindow::SetCloseButton(bool on)
{
    if (!on)
    {
        if (CWindow* button = Resolve(m_closeButton))
        {
            // Cleared before Destroy, so that RemoveChild, if reached during the destroy, sees no
            // close button to clear.
            m_closeButton = 0;
            button->Destroy();
        }
        m_closeButton = 0;
        return;
    }
    if (Resolve(m_closeButton) != nullptr)
    {
        return;
    }
    auto* button = new CCloseButton();
    button->SetName("__closebutton");
    m_closeButton = button->GetHandle();
    // Qualified as CWindow::AddChild, so any override further down the class hierarchy is skipped.
    CWindow::AddChild(m_closeButton);
    // Lays the new button out at the caption's right edge.
    OnSize();
}

bool CDialogWindow::OnClose()
{
    // While events are suppressed a close request has no effect.
    if (AreEventsSuppressed())
    {
        return true;
    }
    // Posted, not sent, so the parent handles it after this call returns.
    PostNotification(m_parent, CWindowMessage("DlgClose", CWindowMessage::Input, 0, m_handle));
    if (m_onClose.IsSet())
    {
        m_onClose(this);
    }
    return true;
}

bool CDialogWindow::ApplyVisualization()
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        m_borders = visualization->GetBorderWidths(DialogFrameStyle);
        const CVisualizationMetrics& metrics = visualization->GetMetrics();
        m_titleBarHeight = metrics.captionHeight;
        m_titleMargin = metrics.dialogMarginX;
        m_titleTop = metrics.dialogMarginY;
    }
    // The client area starts below the caption bar, or below the top frame if that is deeper.
    m_clientTop = std::max(m_titleTop + m_titleBarHeight, m_borders.top);
    if (CWindow* clientArea = GetClientArea())
    {
        clientArea->SetPosition(m_borders.left, m_clientTop);
    }
    // OnSize sizes the client area for the new insets; the minimum keeps the caption bar and the frame.
    OnSize();
    // Example: caption height 20 and side borders 4 each give a minimum width of 68; the minimum
    // height is the client top plus the bottom border.
    SetMinimumSize(
        CSize(3 * m_titleBarHeight + m_borders.left + m_borders.right, m_clientTop + m_borders.bottom));
    // Run again because SetMinimumSize may have grown the window.
    OnSize();
    return CWindow::ApplyVisualization();
}

bool CDialogWindow::OnSize()
{
    if (CWindow* clientArea = GetClientArea())
    {
        // Both sizes are clamped to zero so a window smaller than its frame gets an empty client
        // area, not a negative one.
        clientArea->SetSize(std::max(m_width - m_borders.left - m_borders.right, 0),
                            std::max(m_height - m_clientTop - m_borders.bottom, 0));
    }
    if (CWindow* button = Resolve(m_closeButton))
    {
        // The close button is a square two pixels shorter than the caption bar, one pixel below
        // its top and one pixel inside the right frame.
        const std::int32_t side = m_titleBarHeight - 2;
        button->SetSize(side, side);
        button->SetPosition(m_width - m_borders.right - button->GetSize().cx - 1, m_titleTop + 1);
    }
    return true;
}

void CDialogWindow::Paint(CDrawContext& context)
{
    CVisualization* visualization = VisualizationOf(*this);
    if (visualization == nullptr)
    {
        return;
    }
    visualization->DrawCaptionBar(context, CPoint(m_titleMargin, m_titleTop), m_width - 2 * m_titleMargin,
                                  m_caption, HasFocus());
    visualization->DrawFrame(context, GetClientRect(), DialogFrameStyle, IsDisabled() ? 1 : 0);
}

bool CDialogWindow::OnActivate()
{
    InvalidateCaption();
    return true;
}

bool CDialogWindow::OnDeactivate()
{
    InvalidateCaption();
    return true;
}

bool CDialogWindow::OnOtherActivated()
{
    InvalidateCaption();
    return true;
}

bool CDialogWindow::OnOtherDeactivated()
{
    InvalidateCaption();
    return true;
}

bool CDialogWindow::OnLButtonDown(CPoint& point, std::uint8_t)
{
    // Strict bounds: a click on the bar's very edge or margins does not start a drag.
    const bool inCaption = point.y > m_titleTop && point.y < m_titleTop + m_titleBarHeight &&
                           point.x > m_titleMargin && point.x < m_width - m_titleMargin;
    CWindowManager* manager = CWindowManager::GetInstance();
    if (m_draggable && inCaption && manager != nullptr)
    {
        manager->SetMouseCapture(this);
        m_dragging = true;
        // Drag positions use the manager's last mouse position rather than the local point, so the
        // dialog's own movement during the drag does not affect the offsets.
        m_dragStartMouse = manager->GetLastMousePosition();
        m_dragStartPosition = GetPosition();
    }
    return true;
}

bool CDialogWindow::OnMouseMove(CPoint&, std::uint8_t)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    if (!m_dragging || manager == nullptr)
    {
        return true;
    }
    const CPoint mouse = manager->GetLastMousePosition();
    // Within a parent the dialog follows only while the mouse is inside it; without one, anywhere.
    if (CWindow* parent = GetParent())
    {
        // Moves are ignored while the mouse is outside the parent, so the dialog stays where it
        // was until the mouse comes back.
        if (parent->WindowFromPoint(mouse, false) == nullptr)
        {
            return true;
        }
    }
    // Example: start position (100, 50), mouse from (300, 60) to (320, 90) places the dialog at
    // (120, 80).
    SetPosition(m_dragStartPosition.x + mouse.x - m_dragStartMouse.x,
                m_dragStartPosition.y + mouse.y - m_dragStartMouse.y);
    return true;
}

bool CDialogWindow::OnLButtonUp(CPoint&, std::uint8_t)
{
    if (m_dragging)
    {
        m_dragging = false;
        if (CWindowManager* manager = CWindowManager::GetInstance())
        {
            manager->ReleaseMouseCapture(this);
        }
    }
    return true;
}

void PostDialogResult(const CWindow& dialog, Handle target, const char* code)
{
    // A target that no longer resolves to a window falls back to the dialog's parent; with
    // neither, nothing is posted.
    const Handle receiver = ResolveAs<CWindow>(target) != nullptr ? target : dialog.GetParentHandle();
    if (CWindowManager* manager = CWindowManager::GetInstance(); manager != nullptr && receiver != 0)
    {
        manager->PostMessage(receiver, CWindowMessage(code, CWindowMessage::Input, 0, dialog.GetHandle()));
    }
}

DialogButtonClick OkOrCancelClick(const CWindowMessage& message, Handle okButton, Handle cancelButton)
{
    if (!message.Is("BtnClick"))
    {
        return DialogButtonClick::None;
    }
    // If both handles are equal, the click counts as OK.
    if (message.second == okButton)
    {
        return DialogButtonClick::Ok;
    }
    return message.second == cancelButton ? DialogButtonClick::Cancel : DialogButtonClick::None;
}

} // namespace UILib
