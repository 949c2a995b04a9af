/*
 * Chooses the lesson box's rectangle by trying a few candidate places and counting the points each
 * would hide with CountHidden. The constructor fixes the room once: the widest box, its height and
 * its lowest top. HighestOfFewest picks the best top for one column. Place and PlaceKeepingWidth
 * pick the columns to try and keep the winner by Better.
 */
#include "game/puzzle/LessonBoxPlacement.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace
{

// Whether place a, hiding countA points, is better than place b, hiding countB: fewer hidden, then wider
// (fewer lines of text), then higher, then further left.
bool Better(const BaseLib::CRect& a, std::size_t countA, const BaseLib::CRect& b, std::size_t countB)
{
    // Width is negated so that a wider place sorts first, and it only decides between places
    // hiding equally many points.
    return std::make_tuple(countA, -(a.right - a.left), a.top, a.left) <
           std::make_tuple(countB, -(b.right - b.left), b.top, b.left);
}

} // namespace

CLessonBoxPlacement::CLessonBoxPlacement(const BaseLib::CSize& window, const BaseLib::CRect& hud,
                                         const BaseLib::CRect& pageButtons, const BaseLib::CSize& box)
{
    // Example: an 800-wide window with the HUD at x 600 gives right = min(790, 592) = 592, so the
    // room is 582 wide. A 700-wide picture is then cut to 582, while a room narrower than
    // kNarrowest still gets a box 240 wide.
    std::int32_t right = window.cx - kMargin;
    if (!hud.IsEmpty())
    {
        right = std::min(right, hud.left - kGap);
    }
    m_width = std::min(box.cx, std::max(right - kMargin, kNarrowest));
    m_height = box.cy;
    std::int32_t lowest = window.cy - kMargin - m_height;
    if (!pageButtons.IsEmpty())
    {
        lowest = std::min(lowest, pageButtons.top - kGap - m_height);
    }
    // Clamped so that a window too short for the box still puts it at kMargin; LowestTop then
    // equals HighestTop.
    m_lowest = std::max(lowest, kMargin);
}

BaseLib::CRect CLessonBoxPlacement::HighestOfFewest(std::int32_t left, std::int32_t width,
                                                    std::span<const BaseLib::CPoint> inSight) const
{
    const auto at = [&](std::int32_t top) { return BaseLib::CRect(left, top, left + width, top + m_height); };
    std::int32_t top = kMargin;
    std::size_t fewest = CountHidden(at(top), inSight);
    if (fewest == 0)
    {
        return at(top);
    }
    // Moving the box down hides fewer points only where a point leaves its top edge: the places just
    // below a point are the only ones that can beat a higher place.
    std::vector<std::int32_t> tops;
    for (const BaseLib::CPoint& point : inSight)
    {
        const std::int32_t below = point.y + 1;
        // Only points inside the column matter. A top below m_lowest would leave the room, and
        // kMargin has already been tried.
        if (point.x >= left && point.x < left + width && below > kMargin && below <= m_lowest)
        {
            tops.push_back(below);
        }
    }
    std::sort(tops.begin(), tops.end());
    tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
    // The tops are sorted upward-first and only a strictly smaller count wins, so ties keep the
    // higher place. Example: with points at y 50 and 120 and a box 150 high, top 10 hides both,
    // top 51 hides one and top 121 hides none.
    for (const std::int32_t lower : tops)
    {
        if (const std::size_t count = CountHidden(at(lower), inSight); count < fewest)
        {
            top = lower;
            fewest = count;
            if (fewest == 0)
            {
                break;
            }
        }
    }
    return at(top);
}

BaseLib::CRect CLessonBoxPlacement::Place(std::span<const BaseLib::CPoint> inSight) const
{
    BaseLib::CRect best = HighestOfFewest(kMargin, m_width, inSight);
    std::size_t fewest = CountHidden(best, inSight);
    if (fewest == 0)
    {
        return best;
    }
    // A narrower box helps only by ending just left of a point or beginning just right of one.
    const std::int32_t right = kMargin + m_width;
    const auto consider = [&](std::int32_t left, std::int32_t width) {
        // Widths not narrower than m_width were covered by the full-width search.
        if (width < kNarrowestToClear || width >= m_width)
        {
            return;
        }
        const BaseLib::CRect place = HighestOfFewest(left, width, inSight);
        if (const std::size_t count = CountHidden(place, inSight); Better(place, count, best, fewest))
        {
            best = place;
            fewest = count;
        }
    };
    for (const BaseLib::CPoint& point : inSight)
    {
        if (point.x > kMargin && point.x < right)
        {
            // The first box ends at point.x, which CountHidden counts as outside; the second
            // begins one pixel right of the point.
            consider(kMargin, point.x - kMargin);
            consider(point.x + 1, right - point.x - 1);
        }
    }
    return best;
}

BaseLib::CRect CLessonBoxPlacement::PlaceKeepingWidth(std::int32_t width,
                                                      std::span<const BaseLib::CPoint> inSight) const
{
    BaseLib::CRect best = HighestOfFewest(kMargin, width, inSight);
    std::size_t fewest = CountHidden(best, inSight);
    const std::int32_t right = kMargin + m_width;
    const auto consider = [&](std::int32_t left) {
        // A box wider than the room fails this test for every left, so it stays at kMargin.
        if (left <= kMargin || left + width > right)
        {
            return;
        }
        const BaseLib::CRect place = HighestOfFewest(left, width, inSight);
        if (const std::size_t count = CountHidden(place, inSight); Better(place, count, best, fewest))
        {
            best = place;
            fewest = count;
        }
    };
    consider(right - width);
    for (const BaseLib::CPoint& point : inSight)
    {
        consider(point.x + 1);
    }
    return best;
}

std::size_t CLessonBoxPlacement::CountHidden(const BaseLib::CRect& place,
                                             std::span<const BaseLib::CPoint> points)
{
    return static_cast<std::size_t>(
        std::count_if(points.begin(), points.end(), [&](const BaseLib::CPoint& p) {
            // Half-open, so a point on the right or bottom edge stays in sight; the candidates
            // just below or beside a point depend on this.
            return p.x >= place.left && p.x < place.right && p.y >= place.top && p.y < place.bottom;
        }));
}
