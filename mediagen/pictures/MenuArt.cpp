/*
 * Implements the point tests that the menu painters ask of each pixel: a clamped colour blend, a
 * rounded rectangle, distance to a segment, a stroked polyline, an even-odd polygon and a star.
 * OnStroke is built on DistanceToSegment, and InStar builds its corners and hands them to
 * InPolygon.
 */
#include "mediagen/pictures/MenuArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MediaGen
{

using BaseLib::CVector3;

CVector3 Blend(const CVector3& a, const CVector3& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

bool InRoundedRect(float x, float y, float left, float top, float right, float bottom, float radius)
{
    // dx and dy are how far the point lies past the rectangle shrunk by radius, zero inside it;
    // e.g. radius 10, left 0, top 0, point (2, 2) gives 8² + 8² = 128 > 100, so the corner is cut.
    const float dx = std::max({left + radius - x, x - (right - radius), 0.0f});
    const float dy = std::max({top + radius - y, y - (bottom - radius), 0.0f});
    return x >= left && x < right && y >= top && y < bottom && dx * dx + dy * dy <= radius * radius;
}

float DistanceToSegment(float x, float y, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax;
    const float vy = by - ay;
    const float length = vx * vx + vy * vy;
    // A segment of zero length gives t = 0, the distance to a.
    const float t = length > 0.0f ? std::clamp(((x - ax) * vx + (y - ay) * vy) / length, 0.0f, 1.0f) : 0.0f;
    return Hypot(x - (ax + t * vx), y - (ay + t * vy));
}

bool OnStroke(float x, float y, const std::vector<std::pair<float, float>>& points, float width)
{
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
    {
        if (DistanceToSegment(x, y, points[i].first, points[i].second, points[i + 1].first,
                              points[i + 1].second) <= width / 2.0f)
        {
            return true;
        }
    }
    return false;
}

bool InPolygon(float x, float y, const std::vector<std::pair<float, float>>& corners)
{
    bool inside = false;
    // j trails i, so every edge is tested once, the closing edge from the last corner to the first
    // included.
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++)
    {
        const auto [xi, yi] = corners[i];
        const auto [xj, yj] = corners[j];
        // An edge counts only when it straddles the point's row, which also keeps yj - yi from
        // being zero; each crossing right of x flips the parity.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
        {
            inside = !inside;
        }
    }
    return inside;
}

bool InStar(float x, float y, float cx, float cy, float outer, float inner, int points)
{
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < 2 * points; ++i)
    {
        // With y downwards, i = 0 gives -π/2, the tip straight up; for 5 points the 10 corners
        // step by π/5, alternating outer and inner.
        const double angle = std::numbers::pi * i / points - std::numbers::pi / 2.0;
        const float radius = i % 2 == 0 ? outer : inner;
        corners.emplace_back(cx + radius * static_cast<float>(std::cos(angle)),
                             cy + radius * static_cast<float>(std::sin(angle)));
    }
    return InPolygon(x, y, corners);
}

} // namespace MediaGen
