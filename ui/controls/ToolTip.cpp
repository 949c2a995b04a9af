/*
 * Shows a small text box near the mouse for an owner window and removes itself once the mouse
 * leaves the owner. The constructor takes the mouse capture, so positional messages come to
 * OnMessage. While the pointer stays over the owner or its descendants, OnMessage moves the tool
 * tip after it with PlaceAt; otherwise it releases the capture, destroys the tool tip and passes
 * the message on to the window under the pointer. Placement picks the position and FitToContent
 * the size.
 */
#include "ui/controls/ToolTip.h"

#include "ui/DrawContext.h"
#include "ui/Visualization.h"
#include "ui/WindowManager.h"

#include <algorithm>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CSize;

namespace
{

// The fill style and font index of the tool tip's look.
constexpr std::int32_t TooltipFillStyle = 7;
constexpr std::int32_t TooltipFontIndex = 5;

} // namespace

CToolTip::CToolTip(Handle owner) : m_owner(owner)
{
    SetText("Tooltip");
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        // The capture is taken at once, so the tool tip receives positional messages anywhere, not
        // only over itself.
        manager->SetMouseCapture(this);
    }
    SetCanTakeFocus(false);
    if (GetBackground())
    {
        SetBackground(false);
        SetTransparent(true);
        Invalidate(false);
    }
    SetTransparent(false);
    m_dismissed = false;
    LayoutText();
    if (GetAutoEnlarge())
    {
        FitToContent(false);
    }
    ApplyVisualization();
}

CToolTip* CToolTip::Create(Handle owner)
{
    return new CToolTip(owner);
}

// With a bitmap the label's own fitting is used. Otherwise the width gets the width of one space
// in the tool tip font on each side, and when exact is false the size only grows. Example: content
// 40×12, a space 3 wide and a current size of 50×10 give 50×12, because 46 and 12 are each kept at
// least at the current value.
void CToolTip::FitToContent(bool exact)
{
    if (GetBitmap().IsValid())
    {
        CLabel::FitToContent(exact);
        return;
    }
    CVisualization* visualization = GetVisualization();
    const std::int32_t margin =
        visualization != nullptr ? visualization->GetTextWidth(TooltipFontIndex, " ") : 0;
    const CSize content = GetContentSize();
    CSize size(content.cx + 2 * margin, content.cy);
    if (!exact)
    {
        size.cx = std::max(size.cx, m_width);
        size.cy = std::max(size.cy, m_height);
    }
    SetSize(size.cx, size.cy);
}

// Tries three spots two pixels from the mouse: to the right with its bottom just below the mouse,
// to the left above it, and to the left below it. The first that lies fully inside the parent
// wins; otherwise it goes right and below, unchecked. Example: mouse (10,5) and size 30×20 give
// (12,−13), (−22,−17) and (−22,7), which all leave the parent, so (12,7) is used.
CPoint CToolTip::Placement(const CPoint& mouse, const CSize& size, const CSize& parentSize)
{
    const CPoint candidates[] = {
        CPoint(mouse.x + 2, mouse.y + 2 - size.cy),
        CPoint(mouse.x - 2 - size.cx, mouse.y - 2 - size.cy),
        CPoint(mouse.x - 2 - size.cx, mouse.y + 2),
    };
    for (const CPoint& p : candidates)
    {
        if (p.x >= 0 && p.y >= 0 && p.x + size.cx < parentSize.cx && p.y + size.cy < parentSize.cy)
        {
            return p;
        }
    }
    return CPoint(mouse.x + 2, mouse.y + 2);
}

void CToolTip::PlaceAt(const CPoint& screenPoint)
{
    CWindow* parent = GetParent();
    if (parent == nullptr)
    {
        return;
    }
    // The mouse point is converted to parent client coordinates because Placement compares against
    // the parent's size.
    const CPoint p = Placement(parent->ScreenToClient(screenPoint), GetSize(), parent->GetSize());
    SetPosition(p.x, p.y);
}

void CToolTip::OnParentChanged()
{
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        PlaceAt(manager->GetLastMousePosition());
    }
}

bool CToolTip::OnMessage(const CWindowMessage& message)
{
    if (!message.IsPositional())
    {
        return CWindow::OnMessage(message);
    }
    CWindowManager* manager = CWindowManager::GetInstance();
    if (manager == nullptr)
    {
        return true;
    }
    const CPoint point(message.GetX(), message.GetY());
    // Hidden while asking, so that the tool tip never finds itself.
    SetVisible(false);
    CWindow* under = manager->WindowFromPoint(point);
    SetVisible(true);
    const Handle underHandle = under != nullptr ? under->GetHandle() : 0;
    const bool move = message.Is("MMove");
    if (move)
    {
        PlaceAt(point);
        // A move that stays over the owner or anything inside it keeps the tool tip, and the
        // message is swallowed.
        if (under != nullptr && (underHandle == m_owner || under->IsDescendantOf(m_owner)))
        {
            return true;
        }
    }
    // Any other positional message, or a move off the owner, dismisses the tool tip; m_dismissed
    // makes that happen only once.
    if (!m_dismissed)
    {
        manager->ReleaseMouseCapture(this);
        Destroy();
        m_dismissed = true;
    }
    // The owner is not activated again here: that would hand it the keyboard focus on every move off it.
    // A click that dismisses the tool tip moves the focus through its own delivery below.
    if (under != nullptr && !AreEventsSuppressed())
    {
        manager->SendMessage(message, underHandle);
    }
    return true;
}

void CToolTip::Paint(CDrawContext& context)
{
    CVisualization* visualization = GetVisualization();
    if (visualization != nullptr)
    {
        visualization->FillBackground(context, GetClientRect(), TooltipFillStyle);
    }
    PaintText(context);
    if (visualization != nullptr)
    {
        visualization->DrawFrame(context, GetClientRect(), 0, IsDisabled() ? 1 : 0);
    }
}

} // namespace UILib
