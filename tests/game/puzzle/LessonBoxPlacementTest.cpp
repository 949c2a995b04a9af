// The lesson box's placement without a screen: its size from the window and the HUD, and its place among
// the points a page keeps in sight, for window sizes x boards x marked cells.
#include "game/puzzle/LessonBoxPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CSize;

// The tutorial box's picture.
constexpr CSize kBox{827, 150};

// The page buttons as the cut-scene window anchors them: 20 pixels from the right, 16 from the bottom.
CRect PageButtons(const CSize& window)
{
    return {window.cx - 270, window.cy - 60, window.cx - 150, window.cy - 16};
}

// The 3D screen's HUD box in the top right corner, and the 2D screen's HUD down the whole right side.
CRect CornerHud(const CSize& window)
{
    return {window.cx - 188, 12, window.cx - 12, 408};
}
CRect SideHud(const CSize& window)
{
    return {window.cx - 200, 0, window.cx, window.cy};
}

std::string Describe(const CRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// Points down a column at x, from y = 15 to the window's bottom, one every 20 pixels.
std::vector<CPoint> Column(int x, int bottom)
{
    std::vector<CPoint> points;
    for (int y = 15; y < bottom; y += 20)
    {
        points.emplace_back(x, y);
    }
    return points;
}

TEST(LessonBoxPlacementTest, TheBoxTakesTheWidthLeftOfTheHudAndTheTopUnlessAPointLiesThere)
{
    struct Case
    {
        const char* name;
        CSize window;
        CRect hud;
        CRect buttons;
        std::vector<CPoint> points;
        CRect expected;
    };
    const CSize small{640, 480};
    const CSize large{1024, 768};
    const Case cases[] = {
        {"nothing to keep in sight: the top",
         small,
         CornerHud(small),
         PageButtons(small),
         {},
         {10, 10, 444, 160}},
        {"points beside the box do not move it",
         small,
         CornerHud(small),
         PageButtons(small),
         {{5, 50}, {444, 50}, {600, 100}},
         {10, 10, 444, 160}},
        {"points under the top place: just below the lowest of them",
         small,
         CornerHud(small),
         PageButtons(small),
         {{100, 40}, {200, 60}},
         {10, 61, 444, 211}},
        {"points over the whole height: the place hiding fewest, highest first",
         small,
         CornerHud(small),
         PageButtons(small),
         {{100, 20}, {100, 120}, {100, 220}, {100, 221}, {100, 320}, {100, 321}},
         {10, 21, 444, 171}},
        {"the lowest place stands above the page buttons",
         small,
         CornerHud(small),
         PageButtons(small),
         {{100, 20}, {100, 100}, {100, 180}, {100, 261}},
         {10, 262, 444, 412}},
        {"no HUD: the window's width less the margins, at most the picture's",
         small,
         CRect(),
         CRect(),
         {},
         {10, 10, 630, 160}},
        {"a wide window: the picture's width",
         {1280, 1024},
         CornerHud({1280, 1024}),
         CRect(),
         {},
         {10, 10, 837, 160}},
        {"no buttons: down to the window's margin",
         small,
         CornerHud(small),
         CRect(),
         {{100, 20}, {100, 100}, {100, 180}, {100, 260}, {100, 319}},
         {10, 320, 444, 470}},
        {"a window too small: the narrowest box, at the top",
         {300, 120},
         SideHud({300, 120}),
         PageButtons({300, 120}),
         {{50, 50}},
         {10, 10, 250, 160}},
        {"a column of points at the right: the box ends left of it",
         large,
         CornerHud(large),
         PageButtons(large),
         Column(700, 768),
         {10, 10, 700, 160}},
        {"a column of points at the left: the box begins right of it",
         large,
         CornerHud(large),
         PageButtons(large),
         Column(100, 768),
         {101, 10, 828, 160}},
        {"columns on both sides: the wider of the two narrower boxes, lower down",
         large,
         CornerHud(large),
         PageButtons(large),
         [] {
             std::vector<CPoint> points = Column(150, 300);
             const std::vector<CPoint> right = Column(700, 768);
             points.insert(points.end(), right.begin(), right.end());
             return points;
         }(),
         {10, 296, 700, 446}},
        {"no narrower box of the least width clears the points: the fewest hidden at full width",
         small,
         CornerHud(small),
         PageButtons(small),
         Column(300, 480),
         {10, 16, 444, 166}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CLessonBoxPlacement placement(c.window, c.hud, c.buttons, kBox);
        EXPECT_EQ(Describe(placement.Place(c.points)), Describe(c.expected));
    }
}

// A box whose width stays (its text is laid out) moves only: up or down, and right where that hides fewer.
TEST(LessonBoxPlacementTest, ABoxKeepingItsWidthMovesToTheHighestPlaceThatHidesFewest)
{
    const CSize large{1024, 768};
    const CLessonBoxPlacement placement(large, CornerHud(large), PageButtons(large), kBox);
    const struct
    {
        const char* name;
        int width;
        std::vector<CPoint> points;
        CRect expected;
    } cases[] = {
        {"nothing to keep in sight: the top left", 600, {}, {10, 10, 610, 160}},
        {"a point under it: just below the point", 600, {{300, 100}}, {10, 101, 610, 251}},
        {"a column at the left: just right of it, the leftmost such place",
         600,
         Column(100, 768),
         {101, 10, 701, 160}},
        {"a box wider than the room stays at its left end", 900, Column(100, 768), {10, 16, 910, 166}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(placement.PlaceKeepingWidth(c.width, c.points)), Describe(c.expected));
    }
}

// A board of cells fitted with its ring of exit cells into the field left of the HUD, in its middle, as
// both screens show it (the 3D one in perspective, which moves points but not what this checks).
struct Board
{
    const char* name;
    int width;
    int height;
    std::vector<CPoint> player; // the player's block's cells
    CPoint exit;                // on the ring: x or y is -1 or the board's size
    // The cells each page's marker points at (a direction marker's cell and the one beyond it); an empty
    // entry for a page without a marker.
    std::vector<std::vector<CPoint>> marked;
};

const Board kBoards[] = {
    {"4x4, block and exit on one row", 4, 4, {{0, 1}, {1, 1}}, {4, 1}, {{}, {{0, 1}, {1, 1}}}},
    {"6x6, a bar above the block's row",
     6,
     6,
     {{0, 2}, {1, 2}},
     {6, 2},
     {{{3, 1}, {3, 2}}, {{1, 2}, {2, 2}}, {{3, 5}, {3, 4}}}},
    {"6x6, block below and exit above", 6, 6, {{2, 5}}, {2, -1}, {{}, {{2, 5}, {2, 4}}, {{5, 0}, {4, 0}}}},
    {"8x5, wide", 8, 5, {{3, 4}, {4, 4}}, {8, 4}, {{{0, 0}, {1, 0}}, {{7, 2}, {7, 3}}}},
    {"5x8, tall", 5, 8, {{2, 0}, {2, 1}}, {2, 8}, {{{2, 1}, {2, 2}}, {{0, 7}, {1, 7}}}},
    {"3x3, one cell", 3, 3, {{1, 1}}, {-1, 1}, {{{1, 1}, {0, 1}}}},
    {"6x6, exit at the top, marked cells in the middle, block at the bottom",
     6,
     6,
     {{1, 5}, {2, 5}},
     {1, -1},
     {{{4, 2}, {4, 3}}}},
};

// Three points down the middle of each cell, as the puzzle screen hands them.
std::vector<CPoint> PointsInSight(const Board& board, const std::vector<CPoint>& marked, const CSize& window,
                                  const CRect& hud)
{
    const int fieldWidth = std::min(window.cx, hud.left);
    const int cell = std::min(fieldWidth / (board.width + 2), window.cy / (board.height + 2));
    const int left = (fieldWidth - cell * (board.width + 2)) / 2 + cell;
    const int top = (window.cy - cell * (board.height + 2)) / 2 + cell;
    std::vector<CPoint> cells = board.player;
    cells.push_back(board.exit);
    cells.insert(cells.end(), marked.begin(), marked.end());
    std::vector<CPoint> points;
    for (const CPoint& c : cells)
    {
        for (const int quarter : {1, 2, 3})
        {
            points.emplace_back(left + c.x * cell + cell / 2, top + c.y * cell + cell * quarter / 4);
        }
    }
    return points;
}

TEST(LessonBoxPlacementTest, TheBoxStaysInTheWindowLeftOfTheHudAboveTheButtonsAndHidesTheFewestPoints)
{
    int narrowed = 0;
    for (const CSize window : {CSize{640, 480}, CSize{800, 600}, CSize{1024, 768}})
    {
        for (const bool corner : {true, false})
        {
            const CRect hud = corner ? CornerHud(window) : SideHud(window);
            const CRect buttons = PageButtons(window);
            const CLessonBoxPlacement placement(window, hud, buttons, kBox);
            const int left = CLessonBoxPlacement::kMargin;
            const int right = left + placement.Width();
            for (const Board& board : kBoards)
            {
                for (const std::vector<CPoint>& marked : board.marked)
                {
                    SCOPED_TRACE(std::to_string(window.cx) + "x" + std::to_string(window.cy) +
                                 (corner ? " corner HUD " : " side HUD ") + board.name + ", " +
                                 std::to_string(marked.size()) + " marked cells");
                    const std::vector<CPoint> points = PointsInSight(board, marked, window, hud);
                    const CRect box = placement.Place(points);
                    SCOPED_TRACE("the box " + Describe(box));
                    EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= window.cx &&
                                box.bottom <= window.cy)
                        << "the box leaves the window";
                    EXPECT_LE(box.right + CLessonBoxPlacement::kGap, hud.left) << "the box reaches the HUD";
                    EXPECT_LE(box.bottom + CLessonBoxPlacement::kGap, buttons.top)
                        << "the box reaches the page buttons";
                    EXPECT_EQ(box.bottom - box.top, kBox.cy);
                    EXPECT_GE(box.right - box.left, CLessonBoxPlacement::kNarrowestToClear);

                    // Every place of the widest box, pixel by pixel: where one hides no point, the box is the
                    // highest of them; else no place of it, nor of a narrower box at the room's left or right
                    // end, hides fewer points than the box.
                    const std::size_t hidden = CLessonBoxPlacement::CountHidden(box, points);
                    int highestClear = -1;
                    for (int top = placement.HighestTop(); top <= placement.LowestTop(); ++top)
                    {
                        const CRect other(left, top, right, top + kBox.cy);
                        const std::size_t count = CLessonBoxPlacement::CountHidden(other, points);
                        ASSERT_GE(count, hidden) << "the place " << Describe(other) << " hides fewer";
                        if (count == 0 && highestClear < 0)
                        {
                            highestClear = top;
                        }
                    }
                    if (highestClear >= 0)
                    {
                        EXPECT_EQ(Describe(box),
                                  Describe(CRect(left, highestClear, right, highestClear + kBox.cy)));
                        continue;
                    }
                    ++narrowed;
                    for (int width = CLessonBoxPlacement::kNarrowestToClear; width < placement.Width();
                         ++width)
                    {
                        for (const int from : {left, right - width})
                        {
                            for (int top = placement.HighestTop(); top <= placement.LowestTop(); ++top)
                            {
                                const CRect other(from, top, from + width, top + kBox.cy);
                                ASSERT_GE(CLessonBoxPlacement::CountHidden(other, points), hidden)
                                    << "the place " << Describe(other) << " hides fewer";
                            }
                        }
                    }
                }
            }
        }
    }
    // The table holds pages whose points no place of the widest box leaves in sight.
    EXPECT_GT(narrowed, 0);
}

} // namespace
