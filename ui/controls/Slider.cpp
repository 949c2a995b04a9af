/*
 * Implements CSlider's property table, its clamping of position and range, knob geometry and mouse
 * handling. The knob's size comes from the visualization metrics for the current style. UpdateKnob
 * places the knob along the axis in proportion to position over range and centres it across the
 * axis. Setters change state, call UpdateKnob and repaint; only a position change notifies. A
 * press on the knob starts a CTrackDrag, moves turn the thumb edge into a position, and release
 * snaps a free knob back to that position.
 */
#include "ui/controls/Slider.h"

#include "ui/Visualization.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;

namespace
{

constexpr std::int32_t SliderFillStyle = 0;

// Built once on the first call; each slider appends the same table.
const CPropertyTable<CSlider>& SliderProperties()
{
    static const CPropertyTable<CSlider> table = [] {
        constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
        CPropertyTable<CSlider> t;
        t.Bool("Background", "Fill background with color?", true, &CSlider::SetBackground,
               &CSlider::GetBackground);
        // Position and range share the bounds 0 to the int32 maximum; SetSliderPos also clamps the
        // position to the range.
        t.Scalar<std::int32_t>("Slider Pos", "Slider Position (must be within range)", 0, 0, largest,
                               &CSlider::SetSliderPos, &CSlider::GetSliderPos);
        t.Scalar<std::int32_t>("Slider Range", "Range", 0, 0, largest, &CSlider::SetSliderRange,
                               &CSlider::GetSliderRange);
        t.Enum("Style", "Slider style: vertical or horizontal", "Horizontal", "Horizontal Vertical",
               &CSlider::SetStyle, &CSlider::GetStyle);
        return t;
    }();
    return table;
}

// (length − knob) × position / range in 64 bits, truncated toward zero; 0 for an empty range.
std::int32_t KnobOffset(std::int32_t free, std::int32_t position, std::int32_t range)
{
    if (range == 0)
    {
        return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(free) * position / range);
}

} // namespace

CSlider::CSlider()
{
    // The knob size must be known before ApplyVisualization places the knob.
    ReadKnobSize();
    SetSize(100, 100);
    ApplyVisualization();
}

CSlider::~CSlider()
{
    // Ends the drag helper's session with this window, as button-up does.
    m_drag.End(*this);
}

CWindow* CSlider::Create()
{
    return new CSlider();
}

void CSlider::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    SliderProperties().AppendTo(list, this);
}

void CSlider::NotifyChange()
{
    if (AreEventsSuppressed())
    {
        return;
    }
    // Posted to the parent with this slider's handle, which CSliderSpinControlCombo matches. The
    // callback then runs at once.
    PostNotification(m_parent, CWindowMessage("SliderCh", CWindowMessage::Input, 0, m_handle));
    if (m_onChange.IsSet())
    {
        m_onChange(this);
    }
}

void CSlider::SetSliderPos(std::int32_t position)
{
    // Clamping goes to the range first and then to 0. Since SetSliderRange keeps the range at 0 or
    // more, the result lies in [0, range].
    if (position > m_range)
    {
        position = m_range;
    }
    if (position < 0)
    {
        position = 0;
    }
    // An unchanged position neither repaints nor notifies.
    if (position == m_position)
    {
        return;
    }
    m_position = position;
    UpdateKnob();
    Invalidate(false);
    NotifyChange();
}

void CSlider::SetSliderRange(std::int32_t range)
{
    if (range == m_range)
    {
        return;
    }
    // -5 becomes 0. The early return compares the raw argument, so a negative range on an empty
    // range also ends as 0.
    m_range = range < 0 ? 0 : range;
    if (m_position > m_range)
    {
        // The position is lowered silently: no NotifyChange for this change.
        m_position = m_range;
    }
    UpdateKnob();
    Invalidate(false);
}

void CSlider::SetStyle(std::int32_t style)
{
    if (style == m_style)
    {
        return;
    }
    m_style = style;
    // Knob dimensions differ between styles, so they are read again before the knob is placed.
    ReadKnobSize();
    UpdateKnob();
    Invalidate(false);
}

void CSlider::SetBackground(bool on)
{
    SwitchBackground(*this, m_background, on);
}

void CSlider::ReadKnobSize()
{
    // Without a visualization the knob keeps its previous size.
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        const CVisualizationMetrics& metrics = visualization->GetMetrics();
        m_knobWidth =
            m_style == Vertical ? metrics.verticalSliderThumbWidth : metrics.horizontalSliderThumbWidth;
        m_knobHeight =
            m_style == Vertical ? metrics.verticalSliderThumbHeight : metrics.horizontalSliderThumbHeight;
    }
}

void CSlider::UpdateKnob()
{
    // Zeroed first, so a knob larger than the track leaves an all-zero rectangle.
    m_knobLeft = m_knobTop = m_knobRight = m_knobBottom = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (m_style == Vertical)
    {
        if (m_knobHeight > m_height)
        {
            return;
        }
        // Height 100, knob 20, position 5 and range 10 put the knob at y = 40, centred across the
        // width.
        y = KnobOffset(m_height - m_knobHeight, m_position, m_range);
        x = (m_width - m_knobWidth) / 2;
    }
    else
    {
        if (m_knobWidth > m_width)
        {
            return;
        }
        // A range of 0 leaves the knob at the start.
        x = KnobOffset(m_width - m_knobWidth, m_position, m_range);
        y = (m_height - m_knobHeight) / 2;
    }
    m_knobLeft = x;
    m_knobTop = y;
    m_knobRight = x + m_knobWidth;
    m_knobBottom = y + m_knobHeight;
}

bool CSlider::OnSize()
{
    UpdateKnob();
    return true;
}

bool CSlider::ApplyVisualization()
{
    ReadKnobSize();
    // Re-applies the current size with the new metrics, then places the knob.
    SetSize(m_width, m_height);
    OnSize();
    return CWindow::ApplyVisualization();
}

bool CSlider::OnLButtonDown(CPoint& point, std::uint8_t)
{
    if (IsDisabled())
    {
        return true;
    }
    // Half-open hit test on the knob rectangle.
    if (point.x >= m_knobLeft && point.x < m_knobRight && point.y >= m_knobTop && point.y < m_knobBottom)
    {
        // The drag remembers the press point and the knob's top-left corner.
        m_drag.Begin(*this, point, CPoint(m_knobLeft, m_knobTop));
        return true;
    }
    // Before or after the knob along the slider's own axis.
    const bool before = m_style == Vertical ? point.y < m_knobTop : point.x < m_knobLeft;
    // Steps by one; at either end SetSliderPos clamps, so nothing changes and nothing is notified.
    SetSliderPos(before ? m_position - 1 : m_position + 1);
    return true;
}

bool CSlider::OnMouseMove(CPoint& point, std::uint8_t)
{
    // Moves without an active drag are ignored.
    if (!m_drag.IsDragging())
    {
        return true;
    }
    const bool vertical = m_style == Vertical;
    const std::int32_t room = vertical ? m_height - m_knobHeight : m_width - m_knobWidth;
    // The knob fills or exceeds the track, so no position can be derived.
    if (room <= 0)
    {
        // No room to move: the position stays.
        return true;
    }
    // The dragged knob edge along the axis, in 64 bits.
    const std::int64_t offset = m_drag.ThumbEdge(point, vertical);
    SetSliderPos(DraggedPosition(m_range, offset, room));
    if (m_freeKnob)
    {
        Invalidate(false);
        // The knob follows the mouse rather than the snapped position, clamped to [0, room]. With
        // room 80, an offset of 95 gives 80 and -10 gives 0.
        const auto along = static_cast<std::int32_t>(offset < 0 ? 0 : (offset > room ? room : offset));
        if (vertical)
        {
            m_knobTop = along;
            m_knobBottom = along + m_knobHeight;
        }
        else
        {
            m_knobLeft = along;
            m_knobRight = along + m_knobWidth;
        }
        Invalidate(false);
    }
    return true;
}

bool CSlider::OnLButtonUp(CPoint&, std::uint8_t)
{
    // On release a free knob snaps back to the place its position gives.
    m_drag.End(*this);
    if (m_freeKnob)
    {
        UpdateKnob();
        Invalidate(false);
    }
    return true;
}

void CSlider::Paint(CDrawContext& context)
{
    CVisualization* visualization = VisualizationOf(*this);
    if (visualization == nullptr)
    {
        return;
    }
    const CRect client = GetClientRect();
    if (m_background)
    {
        // The fill is skipped when the background is off.
        visualization->FillBackground(context, client, SliderFillStyle);
    }
    const bool vertical = m_style == Vertical;
    visualization->DrawSliderTrack(context, client, vertical);
    // Drawn at the knob's top-left corner, which is (0, 0) when the knob does not fit.
    visualization->DrawSliderThumb(context, CPoint(m_knobLeft, m_knobTop), vertical, 0, IsDisabled());
}

} // namespace UILib
