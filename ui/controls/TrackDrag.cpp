/*
 * Carries out a CTrackDrag and maps a thumb offset to a track position. Begin records where inside
 * the thumb the press landed and takes the mouse capture. ThumbEdge then turns each later mouse
 * point into the thumb's edge, and End finishes the drag. DraggedPosition converts such an edge
 * offset into a position.
 */
#include "ui/controls/TrackDrag.h"

#include "ui/Window.h"
#include "ui/WindowManager.h"

#include <cmath>
#include <limits>

namespace UILib
{

void CTrackDrag::Begin(CWindow& window, const BaseLib::CPoint& point, const BaseLib::CPoint& thumbTopLeft)
{
    m_dragging = true;
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        manager->SetMouseCapture(&window);
    }
    // The grab offset keeps the thumb from jumping to the pointer; ThumbEdge subtracts it.
    m_grab = BaseLib::CPoint(point.x - thumbTopLeft.x, point.y - thumbTopLeft.y);
}

bool CTrackDrag::End(CWindow& window)
{
    if (!m_dragging)
    {
        return false;
    }
    m_dragging = false;
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        manager->ReleaseMouseCapture(&window);
    }
    return true;
}

std::int64_t CTrackDrag::ThumbEdge(const BaseLib::CPoint& point, bool vertical) const
{
    // The values are widened to 64 bits so the subtraction cannot overflow for any 32-bit
    // coordinates.
    return vertical ? static_cast<std::int64_t>(point.y) - m_grab.y
                    : static_cast<std::int64_t>(point.x) - m_grab.x;
}

std::int32_t DraggedPosition(std::int64_t largest, std::int64_t offset, std::int64_t room)
{
    // Example: largest 100, offset 37 and room 80 give 46.25, and floor(46.75) gives 46.
    const float quotient =
        static_cast<float>(largest) * static_cast<float>(offset) / static_cast<float>(room);
    // The half is added exactly: in single precision it would round an odd quotient beyond 2^23 up.
    const double rounded = std::floor(static_cast<double>(quotient) + 0.5);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded < lowest ? lowest : (rounded > highest ? highest : rounded));
}

} // namespace UILib
