/*
 * Signed distances for the painters' shapes, and the compositing that lays sampled shapes over a
 * picture. Each distance function answers pixels from its shape's edge, negative inside, so
 * painters join shapes with min, cut one by another with max, and choose a colour from the sign.
 * Outlined turns one distance into a Sample. PaintOver calls a painter at 16 points in each pixel
 * of a clipped rectangle, averages their colours weighted by alpha, and lays the result over the
 * pixel already there.
 */
#include "mediagen/pictures/ShapeSampler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace MediaGen
{

using BaseLib::CVector2;
using BaseLib::CVector3;

float CircleDistance(float x, float y, float cx, float cy, float radius)
{
    return Hypot(x - cx, y - cy) - radius;
}

float EllipseDistance(float x, float y, float cx, float cy, float rx, float ry)
{
    const float u = (x - cx) / rx;
    const float v = (y - cy) / ry;
    // The point is scaled onto a unit circle, and the distance from that circle is scaled back by
    // the smaller radius; for example rx 10, ry 5 and a point 10 below the centre give v = 2 and
    // (2 - 1) * 5 = 5.
    return (std::sqrt(u * u + v * v) - 1.0f) * std::min(rx, ry);
}

float RoundedBoxDistance(float x, float y, float left, float top, float right, float bottom, float radius)
{
    const float cx = (left + right) / 2.0f;
    const float cy = (top + bottom) / 2.0f;
    // q is the point's offset from the box shrunk by the radius on each side; for example a box
    // 0..20 by 0..10 with radius 2 and the point (25, 5) give qx = 15 - 8 = 7 and qy = -3.
    const float qx = std::abs(x - cx) - ((right - left) / 2.0f - radius);
    const float qy = std::abs(y - cy) - ((bottom - top) / 2.0f - radius);
    const float outside = Hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Outside, only the positive parts of q count; inside, the larger negative part does. In the
    // example that is 7 + 0 - 2 = 5, the distance from the right edge at x 20.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float CapsuleDistance(float x, float y, float ax, float ay, float bx, float by, float radius)
{
    const float px = x - ax;
    const float py = y - ay;
    const float dx = bx - ax;
    const float dy = by - ay;
    const float length = dx * dx + dy * dy;
    // t is where the point projects onto the segment, clamped to its ends; a segment of zero
    // length makes t 0, so the capsule is a circle round a.
    const float t = length > 0.0f ? std::clamp((px * dx + py * dy) / length, 0.0f, 1.0f) : 0.0f;
    return Hypot(px - dx * t, py - dy * t) - radius;
}

float PolygonDistance(float x, float y, std::span<const CVector2> corners)
{
    // The turning order decides which side of each edge is inside.
    const std::size_t count = corners.size();
    // Twice the signed area by the shoelace sum; its sign gives the turning order, and a zero area
    // counts as the negative order.
    float area = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const CVector2& a = corners[i];
        const CVector2& b = corners[i + 1 < count ? i + 1 : 0];
        area += a.x * b.y - b.x * a.y;
    }
    const float side = area > 0.0f ? 1.0f : -1.0f;
    // The largest signed distance to any edge's line is the distance; it starts so low that a span
    // with no usable edges answers -1e9.
    float distance = -1e9f;
    for (std::size_t i = 0; i < count; ++i)
    {
        const CVector2& a = corners[i];
        const CVector2& b = corners[i + 1 < count ? i + 1 : 0];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        const float length = Hypot(ex, ey);
        if (length > 0.0f)
        {
            // The cross product over the edge's length is the perpendicular distance to its line,
            // and `side` turns it so that outside is positive for either order.
            distance = std::max(distance, side * ((x - a.x) * ey - (y - a.y) * ex) / length);
        }
    }
    return distance;
}

float PolygonDistance(float x, float y, std::initializer_list<CVector2> corners)
{
    return PolygonDistance(x, y, std::span<const CVector2>(corners.begin(), corners.size()));
}

float StarDistance(float x, float y, float cx, float cy, float outer, float inner)
{
    // The star is the union of five triangles, each a point and the two notches beside it.
    constexpr float kPi = 3.14159265f;
    // The union of the five pieces is the smallest of their distances.
    float distance = 1e9f;
    for (int point = 0; point < 5; ++point)
    {
        // The first point is at -pi/2, straight up since y grows downwards; the points are 2pi/5
        // apart and each notch lies pi/5 to either side.
        const float angle = -kPi / 2.0f + static_cast<float>(point) * 2.0f * kPi / 5.0f;
        const float before = angle - kPi / 5.0f;
        const float after = angle + kPi / 5.0f;
        const std::array<CVector2, 4> triangle = {
            {{cx, cy},
             {cx + inner * std::cos(before), cy + inner * std::sin(before)},
             {cx + outer * std::cos(angle), cy + outer * std::sin(angle)},
             {cx + inner * std::cos(after), cy + inner * std::sin(after)}}};
        distance = std::min(distance, PolygonDistance(x, y, triangle));
    }
    return distance;
}

Sample Outlined(float distance, const CVector3& fill, const CVector3& outline, float width)
{
    if (distance < 0.0f)
    {
        return {fill, 1.0f};
    }
    if (distance < width)
    {
        return {outline, 1.0f};
    }
    // Beyond the band the Sample has alpha 0, so it adds nothing to a pixel's coverage.
    return {};
}

CVector3 Mix(const CVector3& a, const CVector3& b, float t)
{
    return a * (1.0f - t) + b * t;
}

void PaintOver(Picture& picture, int left, int top, int right, int bottom,
               const std::function<Sample(float x, float y)>& painter)
{
    // The rectangle is clipped to the picture, so a rectangle partly or wholly outside it is
    // allowed.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, picture.width);
    bottom = std::min(bottom, picture.height);
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            CVector3 sum = {0.0f, 0.0f, 0.0f};
            float coverage = 0.0f;
            for (int sy = 0; sy < 4; ++sy)
            {
                for (int sx = 0; sx < 4; ++sx)
                {
                    // The 4 × 4 sample points sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in
                    // each direction.
                    const Sample sample =
                        painter(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                                static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f);
                    sum = sum + sample.colour * sample.alpha;
                    coverage += sample.alpha;
                }
            }
            // A pixel none of whose samples is covered keeps its value, and the colour average
            // below never divides by zero.
            if (coverage <= 0.0f)
            {
                continue;
            }
            const CVector3 colour = sum * (1.0f / coverage);
            // For example 8 fully covered samples of 16 give an alpha of 0.5.
            const float alpha = coverage / 16.0f;
            std::uint32_t& pixel = picture.At(x, y);
            const float under = static_cast<float>(pixel >> 24) / 255.0f;
            const CVector3 below = {static_cast<float>((pixel >> 16) & 0xFF) / 255.0f,
                                    static_cast<float>((pixel >> 8) & 0xFF) / 255.0f,
                                    static_cast<float>(pixel & 0xFF) / 255.0f};
            // The over operator: a new alpha of 0.5 over an opaque pixel gives a total of 1 and an
            // even mix; over a transparent pixel it gives a total of 0.5 and the new colour alone.
            // Since alpha is above 0 here, total is never 0.
            const float total = alpha + under * (1.0f - alpha);
            const CVector3 mixed = (colour * alpha + below * (under * (1.0f - alpha))) * (1.0f / total);
            pixel = PixelOf(mixed, static_cast<std::uint32_t>(std::lround(total * 255.0f)));
        }
    }
}

} // namespace MediaGen
