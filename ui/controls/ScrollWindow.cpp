/*
 * Implements two nested controls. CBasicScrollWindow shows a content window, its client area,
 * through a viewport by placing it at the negated scroll offset, clamped to 0..content − view on
 * each axis. CScrollWindow wraps such a view with a horizontal and a vertical CScrollBar, and
 * UpdateLayout decides bar visibility, view size and each bar's range and page. When the content
 * is resized, the view re-clamps and sends "BScrWChn" so the layout is redone. Bar moves arrive as
 * "BtnClick" with the bar's handle and go into the view's offset, while the property setters move
 * the view first and then copy its clamped offset into the bar.
 */
#include "ui/controls/ScrollWindow.h"

#include "ui/Visualization.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"
#include "ui/controls/ScrollBar.h"

#include <algorithm>
#include <limits>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CSize;

namespace
{

// Fill style for the corner square between the two bars.
constexpr std::int32_t CornerFillStyle = 0;
// Step per arrow press for both bars, set in the constructor.
constexpr std::int32_t BarSpeed = 8;
// Wheel delta per notch; integer division turns any smaller delta into zero notches.
constexpr std::int32_t WheelDeltaPerNotch = 120;
// Upper bound of the integer properties and cap for the wheel target.
constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();

CWindow* Resolve(Handle handle)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    // Yields nullptr when there is no window manager or the handle is 0.
    return manager != nullptr && handle != 0 ? manager->Resolve(handle) : nullptr;
}

const CPropertyTable<CScrollWindow>& ScrollWindowProperties()
{
    // Built once on first use and shared by every scroll window.
    static const CPropertyTable<CScrollWindow> table = [] {
        CPropertyTable<CScrollWindow> t;
        t.Scalar<int>("H Scroll Pos", "Horizontal Scroll Pos", 0, 0, IntMax, &CScrollWindow::SetHScrollPos,
                      &CScrollWindow::GetHScrollPos);
        t.Scalar<int>("V Scroll Pos", "Vertical Scroll Pos", 0, 0, IntMax, &CScrollWindow::SetVScrollPos,
                      &CScrollWindow::GetVScrollPos);
        t.Scalar<int>("H Scroll Speed", "Horizontal scrolling speed in units/button press", 0, 0, IntMax,
                      &CScrollWindow::SetHScrollSpeed, &CScrollWindow::GetHScrollSpeed);
        t.Scalar<int>("V Scroll Speed", "Vertical scrolling speed in units/button press", 0, 0, IntMax,
                      &CScrollWindow::SetVScrollSpeed, &CScrollWindow::GetVScrollSpeed);
        // The mode enum lists Auto, Always, Never in that order, with Auto as the default.
        t.Enum("H Scroll Mode", "Mode of horizontal scroll bar", "Auto", "Auto Always Never",
               &CScrollWindow::SetHScrollMode, &CScrollWindow::GetHScrollMode);
        t.Enum("V Scroll Mode", "Mode of horizontal scroll bar", "Auto", "Auto Always Never",
               &CScrollWindow::SetVScrollMode, &CScrollWindow::GetVScrollMode);
        // Content size is bounded to 1..10000 on each axis, default 100 by 100.
        t.Scalar<CSize>("Client Area Size", "Size of client Area", CSize(100, 100), CSize(1, 1),
                        CSize(10000, 10000), &CScrollWindow::SetClientAreaSize,
                        &CScrollWindow::GetClientAreaSize);
        return t;
    }();
    return table;
}

} // namespace

// CBasicScrollWindow

CBasicScrollWindow::CBasicScrollWindow()
{
    // The default content is an empty plain window until SetClientArea replaces it.
    AttachClientArea(new CWindow());
}

CWindow* CBasicScrollWindow::Create()
{
    return new CBasicScrollWindow();
}

void CBasicScrollWindow::SetClientAreaSize(const CSize& size)
{
    if (CWindow* clientArea = GetClientArea())
    {
        clientArea->SetSize(size.cx, size.cy);
    }
}

void CBasicScrollWindow::SetClientArea(CWindow* window)
{
    if (window == nullptr)
    {
        return;
    }
    // The new content inherits the old content's size, or 1 by 1 if there was none, so swapping
    // content keeps the scroll extents.
    CSize size(1, 1);
    if (CWindow* old = GetClientArea())
    {
        size = old->GetSize();
        CWindow::RemoveChild(m_clientArea);
        old->Destroy();
    }
    m_clientArea = window->GetHandle();
    window->SetSize(size.cx, size.cy);
    CWindow::AddChild(m_clientArea);
    // Clamps whatever position the new window has into the range its size allows.
    OnSize();
}

CPoint CBasicScrollWindow::GetScrollPosition() const
{
    const CWindow* clientArea = GetClientArea();
    if (clientArea == nullptr)
    {
        return CPoint(0, 0);
    }
    const CPoint position = clientArea->GetPosition();
    // The content sits at the negated offset: scrolled right by 30 means the content's x is −30.
    return CPoint(-position.x, -position.y);
}

void CBasicScrollWindow::SetScrollPosition(std::int32_t x, std::int32_t y)
{
    CWindow* clientArea = GetClientArea();
    if (clientArea == nullptr)
    {
        return;
    }
    const CSize client = clientArea->GetSize();
    // Content 500 wide in a view 200 wide gives maxX 300, so 400 becomes 300; content no wider
    // than the view gives 0 and pins it at the left.
    const std::int32_t maxX = std::max(client.cx - m_width, 0);
    const std::int32_t maxY = std::max(client.cy - m_height, 0);
    x = std::max(std::min(x, maxX), 0);
    y = std::max(std::min(y, maxY), 0);
    clientArea->SetPosition(-x, -y);
}

bool CBasicScrollWindow::OnSize()
{
    // Re-clamps after a resize; widening the view from 200 to 300 over 500-wide content lowers an
    // offset of 300 to 200.
    const CPoint position = GetScrollPosition();
    SetScrollPosition(position.x, position.y);
    return true;
}

bool CBasicScrollWindow::OnMessage(const CWindowMessage& message)
{
    if (message.Is("sChWSize"))
    {
        // Size changes of other children are consumed here and never reach CWindow::OnMessage.
        if (message.second != m_clientArea)
        {
            return true;
        }
        if (CWindow* clientArea = GetClientArea())
        {
            clientArea->EnsureMinimumSize(GetSize());
        }
        OnSize();
        CWindowManager* manager = CWindowManager::GetInstance();
        if (manager != nullptr && m_parent != 0 && !AreEventsSuppressed())
        {
            // Sent synchronously with the view's handle; CScrollWindow answers by redoing its
            // layout. With events suppressed the re-clamp above still happens, but the parent is
            // not told.
            manager->SendMessage(CWindowMessage("BScrWChn", 0, 0, m_handle), m_parent);
        }
        return true;
    }
    return CWindow::OnMessage(message);
}

// CScrollWindow

CScrollWindow::CScrollWindow()
{
    CScrollBar* horizontal = new CScrollBar();
    // Style 0 is horizontal; CScrollBar::SetSize then holds its height at the theme thickness.
    horizontal->SetStyle(0);
    horizontal->SetName("__hscrollbar");
    horizontal->SetScrollSpeed(BarSpeed);
    m_horizontalBar = horizontal->GetHandle();
    CWindow::AddChild(m_horizontalBar);

    CScrollBar* vertical = new CScrollBar();
    vertical->SetStyle(1);
    vertical->SetName("__vscrollbar");
    vertical->SetScrollSpeed(BarSpeed);
    m_verticalBar = vertical->GetHandle();
    CWindow::AddChild(m_verticalBar);

    // The view becomes this window's client area, so the user's content lives one level deeper, as
    // the view's client area.
    CBasicScrollWindow* view = new CBasicScrollWindow();
    AttachClientArea(view);
    view->SetPosition(0, 0);
    // Places the bars and sizes the view for the initial size.
    UpdateLayout();
}

CWindow* CScrollWindow::Create()
{
    return new CScrollWindow();
}

void CScrollWindow::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    ScrollWindowProperties().AppendTo(list, this);
}

CBasicScrollWindow* CScrollWindow::GetView() const
{
    // The cast relies on the constructor having attached a CBasicScrollWindow as the client area.
    return static_cast<CBasicScrollWindow*>(GetClientArea());
}

CScrollBar* CScrollWindow::GetHorizontalBar() const
{
    return static_cast<CScrollBar*>(Resolve(m_horizontalBar));
}

CScrollBar* CScrollWindow::GetVerticalBar() const
{
    return static_cast<CScrollBar*>(Resolve(m_verticalBar));
}

// Properties

void CScrollWindow::SetClientAreaSize(const CSize& size)
{
    if (CBasicScrollWindow* view = GetView())
    {
        view->SetClientAreaSize(size);
    }
}

CSize CScrollWindow::GetClientAreaSize() const
{
    const CBasicScrollWindow* view = GetView();
    const CWindow* clientArea = view != nullptr ? view->GetClientArea() : nullptr;
    return clientArea != nullptr ? clientArea->GetSize() : CSize(0, 0);
}

void CScrollWindow::SetHScrollPos(std::int32_t x)
{
    CBasicScrollWindow* view = GetView();
    if (view == nullptr)
    {
        return;
    }
    // The view clamps the request first and the bar then takes the clamped value, so both agree;
    // if the bar's position changes, its posted "BtnClick" later sets the view to that same value.
    view->SetScrollPosition(x, view->GetScrollPosition().y);
    if (CScrollBar* bar = GetHorizontalBar())
    {
        bar->SetScrollPos(view->GetScrollPosition().x);
    }
}

std::int32_t CScrollWindow::GetHScrollPos() const
{
    const CBasicScrollWindow* view = GetView();
    // Returns 0 without a view; the speed getters likewise return 0 without their bar.
    return view != nullptr ? view->GetScrollPosition().x : 0;
}

void CScrollWindow::SetVScrollPos(std::int32_t y)
{
    CBasicScrollWindow* view = GetView();
    if (view == nullptr)
    {
        return;
    }
    view->SetScrollPosition(view->GetScrollPosition().x, y);
    if (CScrollBar* bar = GetVerticalBar())
    {
        bar->SetScrollPos(view->GetScrollPosition().y);
    }
}

std::int32_t CScrollWindow::GetVScrollPos() const
{
    const CBasicScrollWindow* view = GetView();
    return view != nullptr ? view->GetScrollPosition().y : 0;
}

void CScrollWindow::SetHScrollSpeed(std::int32_t speed)
{
    if (CScrollBar* bar = GetHorizontalBar())
    {
        bar->SetScrollSpeed(speed);
    }
}

std::int32_t CScrollWindow::GetHScrollSpeed() const
{
    const CScrollBar* bar = GetHorizontalBar();
    return bar != nullptr ? bar->GetScrollSpeed() : 0;
}

void CScrollWindow::SetVScrollSpeed(std::int32_t speed)
{
    if (CScrollBar* bar = GetVerticalBar())
    {
        bar->SetScrollSpeed(speed);
    }
}

std::int32_t CScrollWindow::GetVScrollSpeed() const
{
    const CScrollBar* bar = GetVerticalBar();
    return bar != nullptr ? bar->GetScrollSpeed() : 0;
}

void CScrollWindow::SetHScrollMode(int mode)
{
    // Out-of-range modes are pulled into 0..3 before the layout is redone.
    m_horizontalMode = std::clamp(mode, 0, 3);
    UpdateLayout();
}

void CScrollWindow::SetVScrollMode(int mode)
{
    m_verticalMode = std::clamp(mode, 0, 3);
    UpdateLayout();
}

// Layout

bool CScrollWindow::IsNeeded(std::int32_t mode, std::int32_t clientLength, std::int32_t viewLength) const
{
    // Always forces the bar, Auto shows it only when the content is longer than the view, and any
    // other mode hides it.
    return mode == ModeAlways || (mode == ModeAuto && clientLength - viewLength > 0);
}

bool CScrollWindow::BothBarsShown() const
{
    const CScrollBar* horizontal = GetHorizontalBar();
    const CScrollBar* vertical = GetVerticalBar();
    return horizontal != nullptr && vertical != nullptr && horizontal->GetVisible() && vertical->GetVisible();
}

void CScrollWindow::UpdateLayout()
{
    CBasicScrollWindow* view = GetView();
    CScrollBar* horizontal = GetHorizontalBar();
    CScrollBar* vertical = GetVerticalBar();
    if (view == nullptr || horizontal == nullptr || vertical == nullptr)
    {
        return;
    }
    const CWindow* clientArea = view->GetClientArea();
    const CSize client = clientArea != nullptr ? clientArea->GetSize() : CSize(0, 0);
    // Bar thickness comes from the bars' current sizes, which CScrollBar::SetSize keeps at the
    // theme thickness.
    const std::int32_t barHeight = horizontal->GetSize().cy;
    const std::int32_t barWidth = vertical->GetSize().cx;
    std::int32_t viewWidth = m_width;
    std::int32_t viewHeight = m_height;
    // Bars are pinned to the bottom and right edges before their visibility is decided.
    horizontal->SetPosition(0, m_height - barHeight);
    vertical->SetPosition(m_width - barWidth, 0);

    // The horizontal bar is tested against the full width first; in a 200 by 200 window with
    // 16-pixel bars and 190 by 250 content it is not needed yet, but the vertical bar is (250 >
    // 200), which leaves width 184.
    bool horizontalNeeded = IsNeeded(m_horizontalMode, client.cx, viewWidth);
    if (horizontalNeeded)
    {
        viewHeight -= barHeight;
    }
    const bool verticalNeeded = IsNeeded(m_verticalMode, client.cy, viewHeight);
    if (verticalNeeded)
    {
        viewWidth -= barWidth;
    }
    // The vertical bar may have narrowed the view enough to need the horizontal one.
    if (!horizontalNeeded && IsNeeded(m_horizontalMode, client.cx, viewWidth))
    {
        // In the example 190 > 184 now needs the horizontal bar too, leaving a 184 by 184 view.
        horizontalNeeded = true;
        viewHeight -= barHeight;
    }
    // The view gets the space that the visible bars leave.
    view->SetSize(viewWidth, viewHeight);
    horizontal->SetVisible(horizontalNeeded);
    vertical->SetVisible(verticalNeeded);

    const CPoint offset = view->GetScrollPosition();
    CPoint target = offset;
    if (horizontalNeeded)
    {
        // The horizontal bar stops short of the corner when both bars show, leaving the square
        // that Paint fills.
        horizontal->SetSize(m_width - (verticalNeeded ? barWidth : 0), barHeight);
        // Range client − 1 with page = view length makes the bar's largest position client − view,
        // the same limit SetScrollPosition uses; content 500 in a view 200 gives range 499, page
        // 200, largest 300.
        horizontal->SetRange(client.cx - 1);
        horizontal->SetPageSize(viewWidth);
        // In Always mode with content no longer than the view, the page is cut to range + 1, the
        // largest position is 0, and the bar is disabled.
        horizontal->SetDisabled(client.cx - viewWidth <= 0);
        // SetRange and SetPageSize may have clamped the bar's position; the view follows it.
        target.x = horizontal->GetScrollPos();
    }
    if (verticalNeeded)
    {
        vertical->SetSize(barWidth, m_height - (horizontalNeeded ? barHeight : 0));
        vertical->SetRange(client.cy - 1);
        vertical->SetPageSize(viewHeight);
        vertical->SetDisabled(client.cy - viewHeight <= 0);
        target.y = vertical->GetScrollPos();
    }
    // A hidden bar keeps no position of its own: that axis keeps the view's offset (re-clamped).
    view->SetScrollPosition(target.x, target.y);
    Invalidate(false);
}

bool CScrollWindow::OnSize()
{
    UpdateLayout();
    return true;
}

bool CScrollWindow::ApplyVisualization()
{
    UpdateLayout();
    return CWindow::ApplyVisualization();
}

bool CScrollWindow::OnMessage(const CWindowMessage& message)
{
    // The view reports that its content changed size.
    if (message.Is("BScrWChn"))
    {
        UpdateLayout();
        return true;
    }
    if (message.Is("BtnClick"))
    {
        // Clicks of buttons inside the content go on to the owner; only the bars scroll the view.
        CBasicScrollWindow* view = GetView();
        if (view == nullptr || (message.second != m_horizontalBar && message.second != m_verticalBar))
        {
            return CWindow::OnMessage(message);
        }
        // Only the axis of the sending bar changes; the other axis keeps the view's offset, and
        // the view clamps the bar's value.
        const CPoint offset = view->GetScrollPosition();
        if (message.second == m_horizontalBar)
        {
            view->SetScrollPosition(GetHorizontalBar()->GetScrollPos(), offset.y);
        }
        else
        {
            view->SetScrollPosition(offset.x, GetVerticalBar()->GetScrollPos());
        }
        return true;
    }
    if (message.Is("MWheel"))
    {
        // The signed wheel delta is in the high 16 bits of the second value, and a positive delta
        // scrolls up: 240 gives 2 notches, so at speed 8 a position of 40 becomes 24 and 10 clamps
        // to 0, while −120 scrolls down by 8 and 60 moves nothing.
        const auto delta = static_cast<std::int16_t>(message.second >> 16);
        const std::int32_t notches = delta / WheelDeltaPerNotch;
        const std::int64_t target = static_cast<std::int64_t>(GetVScrollPos()) -
                                    static_cast<std::int64_t>(notches) * GetVScrollSpeed();
        // SetVScrollPos clamps further to the content and updates the vertical bar.
        SetVScrollPos(static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, IntMax)));
        return true;
    }
    return CWindow::OnMessage(message);
}

void CScrollWindow::Paint(CDrawContext& context)
{
    CVisualization* visualization = VisualizationOf(*this);
    // The bottom-right corner square is uncovered only when both bars show.
    if (visualization == nullptr || !BothBarsShown())
    {
        return;
    }
    const CScrollBar* horizontal = GetHorizontalBar();
    const CScrollBar* vertical = GetVerticalBar();
    visualization->FillBackground(
        context,
        CRect(m_width - vertical->GetSize().cx, m_height - horizontal->GetSize().cy, m_width, m_height),
        CornerFillStyle);
}

} // namespace UILib
