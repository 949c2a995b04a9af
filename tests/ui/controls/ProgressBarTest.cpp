/*
 * Checks how CProgressBar draws and how its properties behave by composing the scene and reading
 * single pixels back. MakeBar places a bar at (X, Y), and ExpectBar composes it and compares every
 * pixel of the bar against one expected filled rectangle: blue inside it, white outside it. The
 * tests cover the fill direction in each orientation, the clamping of progress and range,
 * repainting after property changes, tiled bar and background bitmaps, write-alpha against
 * blending, and a saved picture of all four layouts. Every check reads pixels only after Compose,
 * so nothing set on a bar counts until the next paint.
 */
#include "ControlBench.h"
#include "PropertyAccess.h"

#include "platform/os/DebugOutput.h"
#include "ui/controls/ProgressBar.h"

#include <cmath>
#include <limits>

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CRect;
using UILib::CProgressBar;

namespace
{

// Blue and White are the bar and background colours that ExpectBar requires of a new bar; Red and
// Green mark tile starts and a changed bar colour.
const CColor Blue(0, 0, 255, 255);
const CColor White(255, 255, 255, 255);
const CColor Red(255, 0, 0, 255);
const CColor Green(0, 255, 0, 255);
// A long bar is 100 × 20 at (10, 10), a standing one 20 × 100.
constexpr std::int32_t X = 10;
constexpr std::int32_t Y = 10;

class ProgressBarTest : public ControlTest
{
protected:
    // The long side is always 100 pixels and a new bar's range is 100, so one unit of progress is
    // one pixel: a progress of 50 fills 50 pixels.
    CProgressBar* MakeBar(bool vertical, bool inverse, float progress)
    {
        CProgressBar* bar = vertical ? Make<CProgressBar>(X, Y, 20, 100) : Make<CProgressBar>(X, Y, 100, 20);
        bar->SetVertical(vertical);
        bar->SetInverse(inverse);
        bar->SetProgress(progress);
        return bar;
    }
    // The bar's rectangle in the window's coordinates is the bar colour, the rest of the window white.
    void ExpectBar(const CProgressBar& bar, const CRect& filled)
    {
        Compose();
        const BaseLib::CSize size = bar.GetSize();
        std::int32_t wrong = 0;
        // Only the bar's own pixels are scanned, so a fill that spills past the bar's window is
        // not caught here; the test of range and progress checks the pixel just right of the
        // window separately.
        for (std::int32_t y = 0; y < size.cy; ++y)
        {
            for (std::int32_t x = 0; x < size.cx; ++x)
            {
                const bool inBar =
                    x >= filled.left && x < filled.right && y >= filled.top && y < filled.bottom;
                // The filled rectangle is in the bar's own coordinates and is shifted by (X, Y)
                // into the window. Mismatches are counted so that a wrong bar gives one failure,
                // not thousands.
                wrong += Pixel(X + x, Y + y) == (inBar ? Blue : White) ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_F(ProgressBarTest, TheBarFillsFromItsStartSideInEachOrientation)
{
    struct Case
    {
        bool vertical;
        bool inverse;
        float progress;
        CRect filled;
    };
    // Progress 0 is an empty rectangle in every layout. At 50, a plain horizontal bar fills
    // columns 0 to 49 and an inverse one columns 50 to 99; a plain vertical bar fills rows 50 to
    // 99 (from the bottom) and an inverse one rows 0 to 49 (from the top).
    const Case cases[] = {
        {false, false, 0.0f, CRect(0, 0, 0, 0)},      {false, false, 50.0f, CRect(0, 0, 50, 20)},
        {false, false, 100.0f, CRect(0, 0, 100, 20)}, {false, true, 0.0f, CRect(0, 0, 0, 0)},
        {false, true, 50.0f, CRect(50, 0, 100, 20)},  {false, true, 100.0f, CRect(0, 0, 100, 20)},
        {true, false, 0.0f, CRect(0, 0, 0, 0)},       {true, false, 50.0f, CRect(0, 50, 20, 100)},
        {true, false, 100.0f, CRect(0, 0, 20, 100)},  {true, true, 0.0f, CRect(0, 0, 0, 0)},
        {true, true, 50.0f, CRect(0, 0, 20, 50)},     {true, true, 100.0f, CRect(0, 0, 20, 100)},
        {false, false, 33.3f, CRect(0, 0, 33, 20)}, // 33.3 pixels, truncated
    };
    for (const Case& c : cases)
    {
        // Names the failing case, because every case uses the same assertions.
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical" : "horizontal")
                                        << (c.inverse ? " inverse " : " ") << c.progress);
        CProgressBar* bar = MakeBar(c.vertical, c.inverse, c.progress);
        ExpectBar(*bar, c.filled);
        // Each case's bar is deleted so that the next one is the only bar at (X, Y).
        UILib::CWindow::Delete(bar);
    }
}

TEST_F(ProgressBarTest, ProgressAndRangeAreClampedAndABarNeverOverrunsTheWindow)
{
    CProgressBar* bar = MakeBar(false, false, 0.0f);
    EXPECT_EQ(Property(*bar, "Range"), "100") << "a new bar has the range 100, not the registered 0";
    EXPECT_TRUE(bar->GetWriteAlpha());
    struct Case
    {
        float set;
        float expected;
    };
    // Values above the range clamp to 100, negatives and NaN clamp to 0, and values inside the
    // range are stored exactly.
    const Case progressCases[] = {
        {150.0f, 100.0f}, {-3.0f, 0.0f}, {std::nanf(""), 0.0f}, {42.5f, 42.5f}, {100.0f, 100.0f},
    };
    for (const Case& c : progressCases)
    {
        bar->SetProgress(c.set);
        EXPECT_EQ(bar->GetProgress(), c.expected) << c.set;
    }
    // The string path through the property list clamps in the same way as SetProgress.
    SetProperty(*bar, "Progress", "-0.5");
    EXPECT_EQ(bar->GetProgress(), 0.0f);
    // 1e39 is beyond the largest float, so the range is held at that maximum.
    SetProperty(*bar, "Range", "1e39");
    EXPECT_EQ(bar->GetRange(), std::numeric_limits<float>::max());
    bar->SetRange(-5.0f);
    EXPECT_EQ(bar->GetRange(), 0.0f);

    // Range 0 draws only the background, whatever the stored progress.
    bar->SetRange(200.0f);
    // At range 200 the value 150 is in bounds and is stored as given, which sets up the next two
    // checks.
    bar->SetProgress(150.0f);
    bar->SetRange(0.0f);
    ExpectBar(*bar, CRect(0, 0, 0, 0));

    // 150 of a range lowered to 100 stays stored and shows a full bar that ends at the window's edge.
    bar->SetRange(100.0f);
    // Lowering the range does not clamp the stored progress again; only the drawing is limited to
    // the window.
    EXPECT_EQ(bar->GetProgress(), 150.0f);
    ExpectBar(*bar, CRect(0, 0, 100, 20));
    // StandardPalette(0) is the root's colour there, so the bar drew nothing at column 100.
    EXPECT_EQ(Pixel(X + 100, Y + 5), StandardPalette(0)) << "nothing drawn right of the window";
}

TEST_F(ProgressBarTest, ChangesShowAtTheNextPaint)
{
    CProgressBar* bar = MakeBar(false, false, 50.0f);
    ExpectBar(*bar, CRect(0, 0, 50, 20));
    SetProperty(*bar, "Inverse", "true");
    ExpectBar(*bar, CRect(50, 0, 100, 20));
    SetProperty(*bar, "Progress", "25");
    // Inverse at 25 of 100 fills the last 25 columns, 75 to 99.
    ExpectBar(*bar, CRect(75, 0, 100, 20));
    SetProperty(*bar, "Bar Color", "(255, 0, 0, 255)");
    Compose();
    // Column 99 lies in the fill and now takes the new bar colour; column 74 is just outside it.
    EXPECT_EQ(Pixel(X + 99, Y + 5), Red);
    EXPECT_EQ(Pixel(X + 74, Y + 5), White);

    // The first bar is not deleted. This second bar is made later at the same origin, and the blue
    // at (5, 5), where the first bar is white, shows that it is drawn above the first.
    CProgressBar* standing = MakeBar(false, false, 50.0f);
    standing->SetSize(40, 40);
    Compose();
    EXPECT_EQ(Pixel(X + 5, Y + 5), Blue);
    SetProperty(*standing, "Vertical", "true");
    Compose();
    // At 40 × 40, vertical with 50 of 100 fills rows 20 to 39 from the bottom, so (5, 5) is
    // background and (30, 30) is bar.
    EXPECT_EQ(Pixel(X + 5, Y + 5), White) << "the upper half is background now";
    EXPECT_EQ(Pixel(X + 30, Y + 30), Blue);
}

TEST_F(ProgressBarTest, BitmapsTileFromTheBarsCornerAndAnEmptyNameBringsTheColourBack)
{
    // A 30 × 30 tile: its first column red, the rest green, so each tile's start shows.
    std::vector<CColor> pixels(30 * 30, Green);
    for (std::int32_t y = 0; y < 30; ++y)
    {
        pixels[static_cast<std::size_t>(y * 30)] = Red;
    }
    // WriteBitmap returns the name that is then set as the bitmap property.
    const std::string tile = WriteBitmap("tile.png", 30, 30, pixels);

    struct Case
    {
        bool inverse;
        std::vector<std::int32_t> redColumns; // window columns where a tile starts
        std::int32_t lastBarColumn;
        std::int32_t firstBackgroundColumn;
    };
    // Plain at 50 covers columns 0 to 49, so tiles start at 0 and 30, and column 49 is the 20th
    // column of the second tile and green. Inverse covers 50 to 99, so tiles start at 50 and 80
    // and column 49 is background.
    const Case cases[] = {
        {false, {0, 30}, 49, 50},
        {true, {50, 80}, 99, 49},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inverse ? "inverse" : "from the left");
        CProgressBar* bar = MakeBar(false, c.inverse, 50.0f);
        SetProperty(*bar, "Bar Bitmap", tile);
        Compose();
        for (const std::int32_t column : c.redColumns)
        {
            // Row 19 is the bar's last row; the 30-row tile is cut there.
            EXPECT_EQ(Pixel(X + column, Y + 19), Red) << column;
            EXPECT_EQ(Pixel(X + column + 1, Y + 19), Green) << column;
        }
        EXPECT_EQ(Pixel(X + c.lastBarColumn, Y + 10), Green);
        EXPECT_EQ(Pixel(X + c.firstBackgroundColumn, Y + 10), White) << "the tile is cut at the bar's edge";
        EXPECT_EQ(Pixel(X + 50, Y + 20), StandardPalette(0)) << "and at the window's bottom";

        // Setting an empty name drops the bitmap, and the property then reads back empty.
        SetProperty(*bar, "Bar Bitmap", "");
        EXPECT_EQ(Property(*bar, "Bar Bitmap"), "");
        EXPECT_FALSE(bar->GetBarBitmap().IsValid());
        Compose();
        EXPECT_EQ(Pixel(X + c.lastBarColumn, Y + 10), Blue) << "no bitmap: the bar colour again";
        UILib::CWindow::Delete(bar);
    }

    // The background tiles over the whole window from its origin.
    CProgressBar* bar = MakeBar(false, false, 0.0f);
    SetProperty(*bar, "Background Bitmap", tile);
    Compose();
    EXPECT_EQ(Pixel(X + 90, Y + 5), Red);
    EXPECT_EQ(Pixel(X + 99, Y + 5), Green);

    // A file that is not there shows the factory's placeholder and says so.
    Platform::DebugOutputCapture trace;
    SetProperty(*bar, "Bar Bitmap", "missing_bar.png");
    EXPECT_TRUE(bar->GetBarBitmap().IsPlaceholder());
    EXPECT_NE(trace.Text().find("missing_bar.png"), std::string::npos) << trace.Text();
}

TEST_F(ProgressBarTest, TilesAreWrittenWithWriteAlphaAndBlendedWithout)
{
    // A fully transparent tile over a bar marked transparent, so the root paints beneath it: written,
    // the tile makes a hole down to the screen; blended, the root's face stays.
    const std::string clear = WriteBitmap("clear.png", 8, 8, CColor(0, 0, 0, 0));
    for (const bool writeAlpha : {true, false})
    {
        SCOPED_TRACE(writeAlpha ? "written" : "blended");
        CProgressBar* bar = MakeBar(false, false, 50.0f);
        bar->SetWriteAlpha(writeAlpha);
        bar->SetTransparent(true);
        SetProperty(*bar, "Bar Bitmap", clear);
        Compose();
        // Column 10 lies in both the 50-column fill and the first tile. Written, the tile's zero
        // alpha leaves the screen background; blended, the root's colour shows through.
        EXPECT_EQ(Pixel(X + 10, Y + 10), writeAlpha ? ScreenBackground : StandardPalette(0));
        UILib::CWindow::Delete(bar);
    }
}

TEST_F(ProgressBarTest, PictureOfTheFourOrientations)
{
    // The first two origins are horizontal bars, one plain and one inverse; the last two are
    // vertical bars, plain and inverse.
    const std::int32_t origins[4][2] = {{20, 20}, {20, 60}, {260, 20}, {320, 20}};
    CProgressBar* bars[4];
    for (std::int32_t i = 0; i < 4; ++i)
    {
        const bool vertical = i >= 2;
        bars[i] = vertical ? Make<CProgressBar>(origins[i][0], origins[i][1], 30, 200)
                           : Make<CProgressBar>(origins[i][0], origins[i][1], 200, 30);
        bars[i]->SetVertical(vertical);
        bars[i]->SetInverse(i % 2 == 1);
        bars[i]->SetProgress(30.0f);
    }
    Compose();
    // 30 of 100 on a 200-pixel bar is 60 pixels. The plain horizontal bar ends at column 59, the
    // inverse one starts at 140, the plain vertical one starts at row 140, and the inverse
    // vertical one ends at row 59.
    EXPECT_EQ(Pixel(20 + 59, 20 + 15), Blue);
    EXPECT_EQ(Pixel(20 + 60, 20 + 15), White);
    EXPECT_EQ(Pixel(20 + 140, 60 + 15), Blue);
    EXPECT_EQ(Pixel(20 + 139, 60 + 15), White);
    EXPECT_EQ(Pixel(260 + 15, 20 + 140), Blue);
    EXPECT_EQ(Pixel(260 + 15, 20 + 139), White);
    EXPECT_EQ(Pixel(320 + 15, 20 + 59), Blue);
    EXPECT_EQ(Pixel(320 + 15, 20 + 60), White);
    // SavePicture must return a non-empty string.
    EXPECT_FALSE(SavePicture("progressbar").empty());
}

} // namespace
