#pragma once

#include "foundation/Point.h"
#include "foundation/Rect.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Where a puzzle screen puts the lesson box, in the window's pixels (layer 0's coordinates). Its room is
// the window left of the HUD less a margin, from kMargin below the window's top down to the page buttons
// (kGap above them); a window too low for more keeps the box at the top. The box is as high as its
// picture and as wide as the room allows (at most the picture's width, never narrower than kNarrowest),
// kMargin from the window's left edge, at the top unless a point to keep in sight lies under it there:
// then at the highest place that hides the fewest points. When every such place hides one, a narrower
// box (at least kNarrowestToClear wide) at the room's left or right end that hides fewer is taken, the
// widest of them: its text then wraps into more lines. Knows nothing of windows or boards: the screen
// hands it rectangles and points and applies the result.
class CLessonBoxPlacement
{
public:
    // Pixels between the box and the window's edges, between it and the HUD or the page buttons, the
    // narrowest the box gets in a window too small for it, and the narrowest it is made to leave points
    // in sight (about its width in a 640 x 480 window).
    static constexpr std::int32_t kMargin = 10;
    static constexpr std::int32_t kGap = 8;
    static constexpr std::int32_t kNarrowest = 240;
    static constexpr std::int32_t kNarrowestToClear = 420;
    // The band at the window's top that a level with a lesson keeps free of its board for the box: the
    // box picture's height with kMargin above and kGap below.
    static constexpr std::int32_t kBoxPictureHeight = 150;
    static constexpr std::int32_t kBand = kMargin + kBoxPictureHeight + kGap;

    // window: the window's size. hud, pageButtons: their rectangles, empty when they are not shown (the
    // HUD stands at the window's right, the buttons at its bottom). box: the box picture's size.
    CLessonBoxPlacement(const BaseLib::CSize& window, const BaseLib::CRect& hud,
                        const BaseLib::CRect& pageButtons, const BaseLib::CSize& box);

    // The box's rectangle for the points to keep in sight (points outside the room count as any other;
    // the box never reaches them).
    BaseLib::CRect Place(std::span<const BaseLib::CPoint> inSight) const;
    // The same for a box whose width stays as it is (its text is laid out already): the place in the room
    // that hides the fewest points, the highest, then the leftmost. A box wider than the room stays at its
    // left end.
    BaseLib::CRect PlaceKeepingWidth(std::int32_t width, std::span<const BaseLib::CPoint> inSight) const;

    // The widest box, and the range of the box's top: from kMargin down to the lowest place.
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::int32_t HighestTop() const { return kMargin; }
    std::int32_t LowestTop() const { return m_lowest; }

    // How many of the points lie in the rectangle (left and top inside, right and bottom outside).
    static std::size_t CountHidden(const BaseLib::CRect& place, std::span<const BaseLib::CPoint> points);

private:
    // The highest place of a box at left, width wide that hides the fewest points.
    BaseLib::CRect HighestOfFewest(std::int32_t left, std::int32_t width,
                                   std::span<const BaseLib::CPoint> inSight) const;

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_lowest = kMargin;
};
