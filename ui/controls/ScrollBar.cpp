/*
 * Implements a scroll bar whose setters keep 1 ≤ page ≤ range + 1 and 0 ≤ position ≤ range − page
 * + 1. Two optional child arrow buttons are looked up by handle through the window manager; their
 * "BtnDown" messages step the position by the speed. A click on the track pages, and a press on
 * the thumb starts a drag in m_drag that OnMouseMove turns into positions. Each change recomputes
 * the thumb rectangle with UpdateThumb and repaints, and only SetScrollPos calls NotifyChange. The
 * cross-axis thickness and the arrow lengths come from the visualization metrics in
 * ApplyVisualization.
 */
#include "ui/controls/ScrollBar.h"

#include "ui/Visualization.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;

namespace
{

// Fill style used for the whole client area behind the thumb.
constexpr std::int32_t TrackFillStyle = 5;
// Frame style for an arrow button that is pressed and enabled; the next one is for every other
// button state.
constexpr std::int32_t ButtonPushedFrameStyle = 5;
constexpr std::int32_t ButtonFrameStyle = 2;
// Upper bound of the integer properties, and the cap that keeps position plus a step inside int32
// before SetScrollPos clamps it.
constexpr std::int32_t IntMax = std::numeric_limits<std::int32_t>::max();

const CPropertyTable<CScrollBar>& ScrollBarProperties()
{
    // Built once on first use and shared by every scroll bar; each entry ties a name, description,
    // default and bounds to the setter and getter that apply it.
    static const CPropertyTable<CScrollBar> table = [] {
        CPropertyTable<CScrollBar> t;
        t.Scalar<int>("Range", "Maximum Position of Knob", 0, 0, IntMax, &CScrollBar::SetRange,
                      &CScrollBar::GetRange);
        t.Scalar<int>("Scroll Pos", "Position of Knob", 0, 0, IntMax, &CScrollBar::SetScrollPos,
                      &CScrollBar::GetScrollPos);
        t.Scalar<int>("Page Size", "Slider Position (must be within range)", 0, 0, IntMax,
                      &CScrollBar::SetPageSize, &CScrollBar::GetPageSize);
        t.Scalar<int>("Scroll Speed", "Number of units to scroll\nwhen button pressed.", 0, 0, IntMax,
                      &CScrollBar::SetScrollSpeed, &CScrollBar::GetScrollSpeed);
        t.Bool("Buttons", "Show scrollbar buttons?", true, &CScrollBar::SetButtons, &CScrollBar::GetButtons);
        // The enum text lists Horizontal before Vertical, so the selected index 0 or 1 is the
        // value SetStyle and GetStyle use.
        t.Enum("Style", "Scrollbar style: vertical or horizontal", "Vertical", "Horizontal Vertical",
               &CScrollBar::SetStyle, &CScrollBar::GetStyle);
        return t;
    }();
    return table;
}

CWindow* Resolve(Handle handle)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    // Yields nullptr when there is no window manager or the handle is 0, which is how an absent
    // button is stored.
    return manager != nullptr && handle != 0 ? manager->Resolve(handle) : nullptr;
}

} // namespace

// Arrow buttons

void CScrollBar::CScrollBarButton::SetDirection(std::int32_t direction)
{
    // Repaints only on an actual change, so the repeated calls from UpdateButtonDirections do not
    // invalidate.
    if (direction != m_direction)
    {
        m_direction = direction;
        Invalidate(false);
    }
}

void CScrollBar::CScrollBarButton::Paint(CDrawContext& context)
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        // A disabled button is drawn with the normal frame even while pressed.
        const bool pushed = IsPushed() && !IsDisabled();
        visualization->DrawScrollBarButton(context, CPoint(0, 0), m_direction,
                                           pushed ? ButtonPushedFrameStyle : ButtonFrameStyle);
    }
}

// Construction and properties

CScrollBar::CScrollBar()
{
    // Set before SetButtons so the new buttons get the up and down directions.
    m_vertical = true;
    // m_buttons starts false, so this creates both buttons; the theme thickness is still 0 here,
    // so they stay 0 by 0 until ApplyVisualization sizes them and sets the arrow lengths.
    SetButtons(true);
    SetSize(100, 100);
    ApplyVisualization();
}

CWindow* CScrollBar::Create()
{
    return new CScrollBar();
}

void CScrollBar::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    ScrollBarProperties().AppendTo(list, this);
}

CScrollBar::CScrollBarButton* CScrollBar::GetButton(int index) const
{
    // Any index other than 0 selects the second button; nullptr when buttons are off.
    return static_cast<CScrollBarButton*>(Resolve(index == 0 ? m_button1 : m_button2));
}

// Position, range and page

void CScrollBar::SetScrollPos(std::int32_t position)
{
    // Clamped in 64 bits to 0..LargestPosition(); with range 99 and page 10 the largest is 90, so
    // 95 becomes 90 and −3 becomes 0.
    std::int64_t p = std::max<std::int64_t>(position, 0);
    p = std::min(p, LargestPosition());
    // An unchanged clamped value causes no thumb update, repaint or notification, so repeated
    // steps at an end post nothing.
    if (p == m_position)
    {
        return;
    }
    m_position = static_cast<std::int32_t>(p);
    UpdateThumb();
    Invalidate(false);
    NotifyChange();
}

void CScrollBar::SetRange(std::int32_t range)
{
    if (range == m_range)
    {
        return;
    }
    // Negative ranges become 0.
    m_range = std::max(range, 0);
    // The page never exceeds range + 1, so the largest position stays at 0 or above.
    m_page =
        static_cast<std::int32_t>(std::min<std::int64_t>(m_page, static_cast<std::int64_t>(m_range) + 1));
    // The position is lowered directly here, not through SetScrollPos, so shrinking the range
    // sends no notification; range 20→5 with page 10 gives page 6, largest 0 and position 0.
    if (m_position > LargestPosition())
    {
        m_position = static_cast<std::int32_t>(LargestPosition());
    }
    UpdateThumb();
    Invalidate(false);
}

void CScrollBar::SetPageSize(std::int32_t page)
{
    // Keeps the page in 1..range+1: with range 99 it is at most 100, and 0 or a negative value
    // becomes 1.
    m_page = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(page, 1), static_cast<std::int64_t>(m_range) + 1));
    // Re-clamps the position to the new largest value and notifies if it moved; range 99, position
    // 90 and page 20 give largest 80, so the position becomes 80.
    SetScrollPos(m_position);
    // Still needed when SetScrollPos returned early, because the thumb length depends on the page.
    UpdateThumb();
    Invalidate(false);
}

void CScrollBar::SetScrollSpeed(std::int32_t speed)
{
    // Zero and negative speeds also become 1.
    m_speed = speed < 2 ? 1 : speed;
}

void CScrollBar::NotifyChange()
{
    // Suppression skips both the posted message and the callback.
    if (AreEventsSuppressed())
    {
        return;
    }
    CWindowManager* manager = CWindowManager::GetInstance();
    if (manager != nullptr && m_parent != 0)
    {
        // Posted, not sent, so the parent handles it later; the second value carries this bar's
        // handle, which lets a parent tell its bars apart.
        manager->PostMessage(m_parent, CWindowMessage("BtnClick", CWindowMessage::Input, 0, m_handle));
    }
    if (m_onChange.IsSet())
    {
        m_onChange(this);
    }
}

// Buttons, style and size

void CScrollBar::UpdateButtonDirections()
{
    CScrollBarButton* first = GetButton(0);
    CScrollBarButton* second = GetButton(1);
    // Does nothing while buttons are off.
    if (first != nullptr && second != nullptr)
    {
        first->SetDirection(m_vertical ? DirectionUp : DirectionLeft);
        second->SetDirection(m_vertical ? DirectionDown : DirectionRight);
    }
}

void CScrollBar::SetButtons(bool on)
{
    if (on == m_buttons)
    {
        return;
    }
    m_buttons = on;
    if (on)
    {
        // Buttons are vertical thickness wide and horizontal thickness high, so the arrow spans
        // the button width along a horizontal bar and its height along a vertical one.
        m_horizontalArrowLength = m_verticalThickness;
        m_verticalArrowLength = m_horizontalThickness;
        for (int i = 0; i < 2; ++i)
        {
            Handle& slot = i == 0 ? m_button1 : m_button2;
            // A button that still resolves is kept, so turning buttons on twice makes no
            // duplicates.
            if (Resolve(slot) != nullptr)
            {
                continue;
            }
            CScrollBarButton* button = new CScrollBarButton();
            button->SetName(i == 0 ? "__button1" : "__button2");
            slot = button->GetHandle();
            AddChild(slot);
            // Uses the thickness known now, which is 0 before the first ApplyVisualization.
            button->SetSize(m_verticalThickness, m_horizontalThickness);
        }
        UpdateButtonDirections();
    }
    else
    {
        // Without buttons the arrow length is 0, which also makes the track margins and the
        // minimum thumb length 0.
        m_horizontalArrowLength = 0;
        m_verticalArrowLength = 0;
        // Each slot is zeroed even if its handle no longer resolves, so later lookups yield
        // nullptr.
        for (Handle* slot : {&m_button1, &m_button2})
        {
            if (CWindow* button = Resolve(*slot))
            {
                RemoveChild(*slot);
                button->Delete();
            }
            *slot = 0;
        }
    }
    // Repositions any buttons and recomputes the thumb for the new arrow length.
    OnSize();
    Invalidate(false);
}

void CScrollBar::SetStyle(int style)
{
    // Any nonzero style means vertical.
    const bool vertical = style != 0;
    if (vertical == m_vertical)
    {
        return;
    }
    m_vertical = vertical;
    UpdateButtonDirections();
    Invalidate(false);
    // Forces the theme thickness onto the new cross axis; width and height are not swapped, so the
    // length along the bar is whatever that axis already held.
    SetSize(m_width, m_height);
    OnSize();
}

void CScrollBar::SetSize(std::int32_t width, std::int32_t height)
{
    // While a thickness is 0, because no metrics have been read yet, the requested size passes
    // through unchanged.
    if (m_vertical && m_verticalThickness > 0)
    {
        width = m_verticalThickness;
    }
    else if (!m_vertical && m_horizontalThickness > 0)
    {
        height = m_horizontalThickness;
    }
    CWindow::SetSize(width, height);
}

bool CScrollBar::OnSize()
{
    if (CWindow* first = Resolve(m_button1))
    {
        // The first button sits at the origin and the second in the far corner; because the cross
        // axis equals the button thickness, the buttons land at the two ends of the bar.
        first->SetPosition(0, 0);
    }
    if (CWindow* second = Resolve(m_button2))
    {
        const BaseLib::CSize size = second->GetSize();
        // A vertical bar 16 wide and 200 high with a 16 by 16 button puts it at (0, 184).
        second->SetPosition(m_width - size.cx, m_height - size.cy);
    }
    UpdateThumb();
    return true;
}

bool CScrollBar::ApplyVisualization()
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        const CVisualizationMetrics& metrics = visualization->GetMetrics();
        m_verticalThickness = metrics.scrollBarButtonWidth;
        m_horizontalThickness = metrics.scrollBarButtonHeight;
    }
    CWindow* first = Resolve(m_button1);
    CWindow* second = Resolve(m_button2);
    // Arrow lengths are restored only when both buttons exist, so with buttons off they stay 0.
    if (first != nullptr && second != nullptr)
    {
        first->SetSize(m_verticalThickness, m_horizontalThickness);
        second->SetSize(m_verticalThickness, m_horizontalThickness);
        m_horizontalArrowLength = m_verticalThickness;
        m_verticalArrowLength = m_horizontalThickness;
    }
    // Applies the new thickness to the cross axis, then OnSize moves the buttons and the thumb.
    SetSize(m_width, m_height);
    OnSize();
    return CWindow::ApplyVisualization();
}

// Thumb geometry, computed along the bar and then turned for a vertical bar.
void CScrollBar::UpdateThumb()
{
    const std::int64_t b = GetArrowLength();
    const std::int64_t length = m_vertical ? m_height : m_width;
    const std::int64_t thickness = m_vertical ? m_width : m_height;
    const std::int64_t track = length - 2 * b;
    // The thumb is the page's share of the track, at least the arrow length; height 200 with arrow
    // 16 gives track 168, and range 99 with page 10 gives 168*10/100 = 16.
    std::int64_t thumb = static_cast<std::int64_t>(m_page) * track / (static_cast<std::int64_t>(m_range) + 1);
    thumb = std::max(thumb, b);
    // When the thumb does not fit, including a bar shorter than its two arrows where the track is
    // negative, the thumb is empty and can be neither painted nor grabbed.
    if (thumb > track)
    {
        m_thumb = CRect();
        return;
    }
    const std::int64_t largest = LargestPosition();
    // Spreads the free length over 0..largest; with the numbers above, largest 90 and position 45
    // give (168−16)*45/90 = 76, so the thumb spans 92..108; a largest of 0 pins the thumb at the
    // start and avoids a division by zero.
    const std::int64_t offset = largest == 0 ? 0 : (track - thumb) * m_position / largest;
    const auto start = static_cast<std::int32_t>(b + offset);
    const auto end = static_cast<std::int32_t>(b + offset + thumb);
    m_thumb = m_vertical ? CRect(0, start, static_cast<std::int32_t>(thickness), end)
                         : CRect(start, 0, end, static_cast<std::int32_t>(thickness));
}

// Input

bool CScrollBar::OnMessage(const CWindowMessage& message)
{
    // Buttons report presses as "BtnDown" with their handle as the second value; 0 is the
    // empty-slot value, so it is excluded before comparing it with slots that may hold 0.
    if (message.Is("BtnDown") && message.second != 0)
    {
        if (message.second == m_button1)
        {
            // The 64-bit subtraction keeps position − speed from wrapping, and SetScrollPos does
            // the final clamp.
            SetScrollPos(static_cast<std::int32_t>(
                std::max<std::int64_t>(static_cast<std::int64_t>(m_position) - m_speed, 0)));
            return true;
        }
        if (message.second == m_button2)
        {
            // A forward step is capped at IntMax first, then clamped to the largest position by
            // SetScrollPos.
            SetScrollPos(static_cast<std::int32_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(m_position) + m_speed, IntMax)));
            return true;
        }
    }
    return CWindow::OnMessage(message);
}

bool CScrollBar::OnLButtonDown(CPoint& point, std::uint8_t)
{
    // A disabled bar swallows the press without moving.
    if (IsDisabled())
    {
        return true;
    }
    // Half-open test, so the right and bottom edges lie outside the thumb.
    const bool inThumb = point.x >= m_thumb.left && point.x < m_thumb.right && point.y >= m_thumb.top &&
                         point.y < m_thumb.bottom;
    if (inThumb)
    {
        // The drag keeps the thumb's top-left corner as its anchor, so later moves can place the
        // thumb's leading edge.
        m_drag.Begin(*this, point, CPoint(m_thumb.left, m_thumb.top));
    }
    else if (point.y < m_thumb.bottom && point.x < m_thumb.right)
    {
        // A point before the thumb on both axes pages back; the thumb spans the whole cross axis,
        // so on a vertical bar this means above it and on a horizontal bar left of it.
        SetScrollPos(static_cast<std::int32_t>(
            std::max<std::int64_t>(static_cast<std::int64_t>(m_position) - m_page, 0)));
    }
    else
    {
        // Points below or right of the thumb page forward.
        SetScrollPos(static_cast<std::int32_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(m_position) + m_page, IntMax)));
    }
    return true;
}

bool CScrollBar::OnMouseMove(CPoint& point, std::uint8_t)
{
    // Moves without an active drag are ignored.
    if (!m_drag.IsDragging())
    {
        return true;
    }
    const std::int64_t b = GetArrowLength();
    const std::int64_t track = (m_vertical ? m_height : m_width) - 2 * b;
    const std::int64_t thumb = m_vertical ? m_thumb.bottom - m_thumb.top : m_thumb.right - m_thumb.left;
    const std::int64_t room = track - thumb;
    if (room <= 0)
    {
        // The thumb fills the track: there is nowhere to drag it.
        return true;
    }
    // along is the thumb's leading edge measured from the end of the first arrow, i.e. in track
    // coordinates.
    const std::int64_t along = m_drag.ThumbEdge(point, m_vertical) - b;
    const std::int32_t position = DraggedPosition(LargestPosition(), along, room);
    // This recomputes the thumb from the position only when the position actually changes.
    SetScrollPos(position);
    // With a free thumb, the rectangle then follows the pointer pixel by pixel within b..b+room
    // instead of snapping to the place the position implies.
    if (m_freeThumb && !m_thumb.IsEmpty())
    {
        const std::int64_t start = std::clamp<std::int64_t>(along + b, b, b + room);
        const auto s = static_cast<std::int32_t>(start);
        const auto e = static_cast<std::int32_t>(start + thumb);
        m_thumb =
            m_vertical ? CRect(m_thumb.left, s, m_thumb.right, e) : CRect(s, m_thumb.top, e, m_thumb.bottom);
        Invalidate(false);
    }
    return true;
}

bool CScrollBar::OnLButtonUp(CPoint&, std::uint8_t)
{
    // At the end of a drag, a free thumb snaps back to the place its position implies.
    if (m_drag.End(*this) && m_freeThumb)
    {
        UpdateThumb();
        Invalidate(false);
    }
    return true;
}

void CScrollBar::Paint(CDrawContext& context)
{
    CVisualization* visualization = VisualizationOf(*this);
    if (visualization == nullptr)
    {
        return;
    }
    // Fills the whole client area as track; the thumb is added only while enabled and non-empty,
    // so a disabled bar shows a bare track.
    visualization->FillBackground(context, GetClientRect(), TrackFillStyle);
    if (!IsDisabled() && !m_thumb.IsEmpty())
    {
        visualization->DrawScrollBarThumb(context, m_thumb, 0);
    }
}

} // namespace UILib
