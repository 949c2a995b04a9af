/*
 * Places and sizes a window relative to its parent by lining up an anchor point on the window with
 * the same point on the parent, then moving it by an offset in pixels or in percent of the
 * parent's size. The size may also follow the parent's width, height or both, in percent. Each
 * setter stores a changed value and recomputes at once. UpdateSize resizes first, then the
 * children, then the position, because the anchor offsets use the final size. The overridden
 * SetPosition and SetSize ignore outside callers while anchoring or relative sizing is active, so
 * recomputation goes through the base versions.
 */
#include "ui/controls/AnchorWindow.h"

#include "ui/WindowManager.h"
#include "ui/controls/PropertyTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace UILib
{

namespace
{

constexpr float FloatMax = std::numeric_limits<float>::max();

// Built once on first use and shared by every instance. The setters receive list indices, so the
// order of each value list matters: the code below reads unit 1 as percent and resize-children 1
// as SameSize, the second entry of each list.
const CPropertyTable<CAnchorWindow>& AnchorWindowProperties()
{
    static const CPropertyTable<CAnchorWindow> table = [] {
        CPropertyTable<CAnchorWindow> t;
        t.Enum("Anchor Point", "Anchor Point", "None",
               "None Center North East South West NorthEast SouthEast SouthWest NorthWest",
               &CAnchorWindow::SetAnchorPoint, &CAnchorWindow::GetAnchorPoint);
        t.Enum("Positioning Unit", "Unit used for positioning this window relative to parent", "pixels",
               "pixels percent", &CAnchorWindow::SetPositioningUnit, &CAnchorWindow::GetPositioningUnit);
        t.Scalar<float>("Rel X Pos", "Relative position of anchor point to parent", 0.0f, -FloatMax, FloatMax,
                        &CAnchorWindow::SetRelativeX, &CAnchorWindow::GetRelativeX);
        t.Scalar<float>("Rel Y Pos", "Relative position of anchor point to parent", 0.0f, -FloatMax, FloatMax,
                        &CAnchorWindow::SetRelativeY, &CAnchorWindow::GetRelativeY);
        t.Enum("Resize Mode", "If and how to resize this window relative to parent window", "FixedSize",
               "FixedSize RelativeWidth RelativeHeight RelativeSize", &CAnchorWindow::SetResizeMode,
               &CAnchorWindow::GetResizeMode);
        t.Enum("Resize Childen", "Resize child window relative to this one?", "No", "No SameSize",
               &CAnchorWindow::SetResizeChildren, &CAnchorWindow::GetResizeChildren);
        t.Scalar<float>("Width %", "Height of this window in per cent of parent's width", 0.0f, -FloatMax,
                        FloatMax, &CAnchorWindow::SetWidthPercent, &CAnchorWindow::GetWidthPercent);
        t.Scalar<float>("Height %", "Height of this window in per cent of parent's height", 0.0f, -FloatMax,
                        FloatMax, &CAnchorWindow::SetHeightPercent, &CAnchorWindow::GetHeightPercent);
        return t;
    }();
    return table;
}

// trunc(value), clamped to the integer range first: beyond it the conversion would be undefined.
std::int32_t TruncateToInt(double value)
{
    // NaN fails every comparison and would slip past both bounds checks, so it is mapped to 0
    // first.
    if (std::isnan(value))
    {
        return 0;
    }
    // Example: 3e9 gives INT32_MAX, and -2147483648.0, which is exactly representable, takes the
    // minimum branch.
    if (value >= 2147483647.0)
    {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0)
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

CWindow* CAnchorWindow::Create()
{
    return new CAnchorWindow();
}

void CAnchorWindow::GetProperties(CPropertyList& list)
{
    // Base properties come first, then this class's are appended.
    CWindow::GetProperties(list);
    AnchorWindowProperties().AppendTo(list, this);
}

void CAnchorWindow::SetAnchorPoint(int anchor)
{
    // Only a changed value triggers recomputation. Position settings call UpdatePosition, size
    // settings call UpdateSize (which also repositions), and the children mode calls
    // ResizeChildren.
    if (anchor != m_anchor)
    {
        m_anchor = anchor;
        UpdatePosition();
    }
}

void CAnchorWindow::SetPositioningUnit(int unit)
{
    if (unit != m_unit)
    {
        m_unit = unit;
        UpdatePosition();
    }
}

void CAnchorWindow::SetRelativeX(float x)
{
    // A NaN never compares equal, so storing NaN recomputes every time.
    if (x != m_relativeX)
    {
        m_relativeX = x;
        UpdatePosition();
    }
}

void CAnchorWindow::SetRelativeY(float y)
{
    if (y != m_relativeY)
    {
        m_relativeY = y;
        UpdatePosition();
    }
}

void CAnchorWindow::SetResizeMode(int mode)
{
    if (mode != m_resizeMode)
    {
        m_resizeMode = mode;
        UpdateSize();
    }
}

void CAnchorWindow::SetWidthPercent(float percent)
{
    if (percent != m_widthPercent)
    {
        m_widthPercent = percent;
        UpdateSize();
    }
}

void CAnchorWindow::SetHeightPercent(float percent)
{
    if (percent != m_heightPercent)
    {
        m_heightPercent = percent;
        UpdateSize();
    }
}

void CAnchorWindow::SetResizeChildren(int mode)
{
    if (mode != m_resizeChildren)
    {
        m_resizeChildren = mode;
        ResizeChildren();
    }
}

void CAnchorWindow::UpdatePosition()
{
    const CWindow* parent = GetParent();
    if (parent == nullptr)
    {
        // Without a parent the window keeps its last position.
        return;
    }
    const std::int32_t W = parent->GetSize().cx;
    const std::int32_t H = parent->GetSize().cy;
    // The window's own current size, so a size change must be applied before this runs.
    const std::int32_t w = m_width;
    const std::int32_t h = m_height;
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    // Percent example: relative X 25 with a parent width of 640 gives an offset of 160. Pixel
    // values are truncated toward zero, so -2.7 gives -2.
    if (m_unit == 1)
    {
        offsetX = TruncateToInt(static_cast<double>(m_relativeX) * W / 100.0);
        offsetY = TruncateToInt(static_cast<double>(m_relativeY) * H / 100.0);
    }
    else
    {
        offsetX = TruncateToInt(m_relativeX);
        offsetY = TruncateToInt(m_relativeY);
    }
    std::int32_t ax = 0;
    std::int32_t ay = 0;
    std::int32_t px = 0;
    std::int32_t py = 0;
    // a is the anchor point on the window, p the same point on the parent, and the position is p -
    // a + offset. Example: Center, parent 640x480, window 100x50, no offset: x = 320 - 50 = 270, y
    // = 240 - 25 = 215. None and NorthWest leave all four at 0, so the top-left corners align.
    switch (m_anchor)
    {
    case AnchorCenter:
        ax = w / 2, ay = h / 2, px = W / 2, py = H / 2;
        break;
    case AnchorNorth:
        ax = w / 2, px = W / 2;
        break;
    case AnchorEast:
        ax = w, ay = h / 2, px = W, py = H / 2;
        break;
    case AnchorSouth:
        ax = w / 2, ay = h, px = W / 2, py = H;
        break;
    case AnchorWest:
        ay = h / 2, py = H / 2;
        break;
    case AnchorNorthEast:
        ax = w, px = W;
        break;
    case AnchorSouthEast:
        ax = w, ay = h, px = W, py = H;
        break;
    case AnchorSouthWest:
        ay = h, py = H;
        break;
    default:
        break;
    }
    // Sums in 64 bits, kept within the integer range.
    const auto place = [](std::int64_t p, std::int64_t a, std::int64_t offset) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(p - a + offset,
                                                                  std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    // The base version, because this class's override ignores positioning while anchored.
    CWindow::SetPosition(place(px, ax, offsetX), place(py, ay, offsetY));
}

void CAnchorWindow::UpdateSize()
{
    const CWindow* parent = GetParent();
    // FixedSize or no parent leaves the size alone, but children and position are still brought up
    // to date. Example: RelativeWidth at 50 percent of 800 gives width 400 and keeps the height.
    if (m_resizeMode != FixedSize && parent != nullptr)
    {
        std::int32_t width = m_width;
        std::int32_t height = m_height;
        if (m_resizeMode == RelativeWidth || m_resizeMode == RelativeSize)
        {
            width = TruncateToInt(static_cast<double>(m_widthPercent) * parent->GetSize().cx / 100.0);
        }
        if (m_resizeMode == RelativeHeight || m_resizeMode == RelativeSize)
        {
            height = TruncateToInt(static_cast<double>(m_heightPercent) * parent->GetSize().cy / 100.0);
        }
        // The base version, since the override rejects outside resizing in relative modes.
        CWindow::SetSize(width, height);
    }
    // Children take the new size before the position is computed from it.
    ResizeChildren();
    UpdatePosition();
}

void CAnchorWindow::ResizeChildren()
{
    if (m_resizeChildren != 1)
    {
        return;
    }
    // Iterates a copy of the child handles, so changes to the list during a child's resize cannot
    // disturb the loop. Handles that no longer resolve are skipped.
    const CHandleArray children = m_children;
    for (std::size_t i = 0; i < children.GetCount(); ++i)
    {
        CWindowManager* manager = CWindowManager::GetInstance();
        if (CWindow* child = manager != nullptr ? manager->Resolve(children[i]) : nullptr)
        {
            // SameSize: each child fills this window exactly, from its origin.
            child->SetSize(m_width, m_height);
            child->SetPosition(0, 0);
        }
    }
}

void CAnchorWindow::SetPosition(std::int32_t x, std::int32_t y)
{
    // While anchored, the position belongs to UpdatePosition and outside calls are dropped.
    if (m_anchor == AnchorNone)
    {
        CWindow::SetPosition(x, y);
    }
}

void CAnchorWindow::SetSize(std::int32_t width, std::int32_t height)
{
    // In relative modes the size follows the parent and outside calls are dropped.
    if (m_resizeMode == FixedSize)
    {
        CWindow::SetSize(width, height);
    }
}

bool CAnchorWindow::OnSize()
{
    // The anchor offsets depend on the window's own size, so a resize moves it.
    UpdatePosition();
    return true;
}

void CAnchorWindow::OnParentChanged()
{
    // A new parent means new reference sizes for both size and position.
    UpdateSize();
}

bool CAnchorWindow::OnMessage(const CWindowMessage& message)
{
    // The parent was resized. The message is taken here and not passed on to the base class.
    if (message.Is("PWndSize"))
    {
        UpdateSize();
        return true;
    }
    return CTransparentWindow::OnMessage(message);
}

} // namespace UILib
