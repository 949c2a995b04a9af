/*
 * Tests the standard visualization that the registry builds on the first lookup of the STND tag.
 * The tests cover its fonts by index, its metrics derived from the committed images, the
 * placeholders and load warnings that appear when no image folder is searched, and every drawing
 * operation. Each drawing test paints onto a fresh white CSheet, then compares pixels with palette
 * colours, with the loaded images, or with a second sheet drawn by simpler calls such as DrawFrame
 * and FillRect. StandardThemeAlone builds the theme with no factories at all. The gallery test
 * ends by writing every operation into one PNG for viewing.
 */
#include "ui/StandardVisualization.h"
#include "foundation/ResourceRegistry.h"
#include "foundation/TypeTag.h"
#include "platform/os/DebugOutput.h"
#include "tests/ui/BlockCanvas.h"
#include "ui/BitmapFactory.h"
#include "ui/BitmapPng.h"
#include "ui/DrawContext.h"
#include "ui/FontFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using BaseLib::CColor;
using BaseLib::CPoint;
using BaseLib::CRect;
using UILib::CStandardVisualization;

namespace
{

// Tag under which the registry keeps the standard visualization; each fixture looks the theme up
// with it.
const std::uint32_t kStnd = BaseLib::MakeTypeTag("STND");
// The palette the theme is expected to draw with. kWhite is also the sheet background, so Ink
// cannot see pixels drawn in white, and tests that need white fills paint a marker first.
const CColor kWhite(255, 255, 255, 255);
const CColor kFace(200, 200, 200, 255);
const CColor kBlack(0, 0, 0, 255);
const CColor kHighlight(50, 50, 160, 255);
const CColor kDisabledText(140, 140, 140, 255);
const CColor kOuterLight(240, 240, 240, 255);
const CColor kInnerLight(210, 210, 200, 255);
const CColor kInnerShadow(150, 150, 150, 255);
const CColor kOuterShadow(70, 70, 70, 255);

// A white canvas of its own with a drawing context whose clip is the whole canvas.
struct CSheet
{
    // canvas is declared before context, so it is built first and the context gets a live canvas.
    // The clip covers the whole sheet, so no drawing is cut short.
    CSheet(std::int32_t width, std::int32_t height) : canvas(width, height), context(&canvas)
    {
        context.SetClipRect(0, 0, width, height);
    }
    CColor At(std::int32_t x, std::int32_t y) const { return canvas.At(x, y); }
    // The box of the pixels that are no longer white; empty when none changed.
    CRect Ink() const
    {
        // The box starts inverted (right and bottom before left and top), so the first non-white
        // pixel sets it; a single pixel at (3, 4) gives (3, 4, 4, 5). If no pixel changed, the box
        // stays inverted, counts as empty, and CRect() is returned instead.
        CRect ink(canvas.GetSize().cx, canvas.GetSize().cy, -1, -1);
        for (std::int32_t y = 0; y < canvas.GetSize().cy; ++y)
        {
            for (std::int32_t x = 0; x < canvas.GetSize().cx; ++x)
            {
                if (At(x, y) != kWhite)
                {
                    ink = CRect(std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                                std::max(ink.bottom, y + 1));
                }
            }
        }
        return ink.IsEmpty() ? CRect() : ink;
    }
    // Two sheets match when their canvas blocks compare equal, which means every pixel is the
    // same.
    bool operator==(const CSheet& other) const { return canvas.block == other.canvas.block; }

    UiTest::CBlockCanvas canvas;
    UILib::CDrawContext context;
};

// Prints the argb value as eight upper-case hex digits so that failed comparisons show readable
// colours; 16 bytes hold the eight digits and the terminator.
std::string Hex(CColor colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", colour.argb);
    return text;
}

// The bitmap factory searching the committed theme folder (unless told otherwise), the font factory and
// the visualization registry, as the window system's start-up leaves them.
class StandardTheme : public testing::Test
{
protected:
    explicit StandardTheme(bool searchThemeFolder = true)
    {
        // 32u << 20 is 32 × 1,048,576 bytes for bitmaps, and 3u << 20 the same for fonts.
        bitmapRegistry.SetMemoryLimit(32u << 20);
        fontRegistry.SetMemoryLimit(3u << 20);
        bitmaps = std::make_unique<UILib::CBitmapFactory>(&bitmapRegistry, nullptr);
        // The fixture without the folder passes false here, so every image fails to load.
        if (searchThemeFolder)
        {
            bitmaps->AddSearchPath(QUARROW_MEDIA_DIR "/interface/standard");
        }
        fonts = std::make_unique<UILib::CFontFactory>(&fontRegistry);
        registry = std::make_unique<UILib::CVisualizationRegistry>();
    }
    ~StandardTheme() override
    {
        // Releases the registry, then fonts, then bitmaps, all before the two resource registries
        // handed to the factories are destroyed.
        registry.reset();
        fonts.reset();
        bitmaps.reset();
    }

    UILib::CVisualization& Theme()
    {
        // The lookup also builds the theme the first time, so the first Theme() call in a test is
        // when images and fonts load.
        UILib::CVisualization* theme = registry->GetVisualization(kStnd);
        EXPECT_NE(theme, nullptr);
        return *theme;
    }

    // Every pixel of the image at (x, y) on the sheet: opaque ones as they are, transparent ones leave
    // the background.
    static void ExpectImageAt(const CSheet& sheet, const UILib::CBitmap& image, std::int32_t x,
                              std::int32_t y, CColor background)
    {
        // Semi-transparent pixels are not checked, because their result is a blend with whatever
        // lay beneath. Pixels are read row by row at j × width + i.
        ASSERT_GT(image.GetWidth(), 0);
        for (std::int32_t j = 0; j < image.GetHeight(); ++j)
        {
            for (std::int32_t i = 0; i < image.GetWidth(); ++i)
            {
                const CColor pixel = image.GetPixels()[j * image.GetWidth() + i];
                if (pixel.GetAlpha() == 255 || pixel.GetAlpha() == 0)
                {
                    EXPECT_EQ(Hex(sheet.At(x + i, y + j)), Hex(pixel.GetAlpha() == 255 ? pixel : background))
                        << image.GetFileName() << " pixel " << i << "," << j;
                }
            }
        }
    }
    static UILib::CBitmap Image(std::int32_t index)
    {
        // Loads the image for the index under the file name the visualization reports for it.
        return UILib::CBitmap(CStandardVisualization::GetImageFileName(index));
    }

    BaseLib::CResourceRegistry bitmapRegistry;
    BaseLib::CResourceRegistry fontRegistry;
    std::unique_ptr<UILib::CBitmapFactory> bitmaps;
    std::unique_ptr<UILib::CFontFactory> fonts;
    std::unique_ptr<UILib::CVisualizationRegistry> registry;
};

class StandardThemeWithoutFolder : public StandardTheme
{
protected:
    // Leaves the theme folder out of the search, so every image falls back to a placeholder.
    StandardThemeWithoutFolder() : StandardTheme(false) {}
};

} // namespace

TEST_F(StandardTheme, TheRegistryBuildsItOnceOnTheFirstLookup)
{
    // Nothing is loaded before the first lookup. After it, the check image is in the bitmap
    // registry, and a second lookup returns the same object.
    EXPECT_FALSE(bitmapRegistry.ContainsName("std_check.png"));
    UILib::CVisualization* theme = registry->GetVisualization(kStnd);
    ASSERT_NE(theme, nullptr);
    EXPECT_TRUE(bitmapRegistry.ContainsName("std_check.png"));
    EXPECT_EQ(registry->GetVisualization(kStnd), theme);
    EXPECT_EQ(theme->GetTypeTag(), kStnd);
    // Borders are 2 on every side, both for index 0 and for the out-of-range 99.
    EXPECT_EQ(theme->GetBorderWidths(0), CRect(2, 2, 2, 2));
    EXPECT_EQ(theme->GetBorderWidths(99), CRect(2, 2, 2, 2));

    // Fonts 2 … 6 are font 0's object; 1 is fixed pitch, 7 extra bold; every other index answers font 0.
    const auto font0 = theme->GetFont(0);
    ASSERT_TRUE(font0);
    // GetFont hands out counted references: a second one held in the inner scope raises font 0's
    // count by one.
    const std::int32_t held = font0->GetCount();
    {
        const auto again = theme->GetFont(0);
        EXPECT_EQ(font0->GetCount(), held + 1); // a new counted reference
    }
    // Every index other than 1 and 7, including -1 and 1000, yields the very object index 0 does.
    for (const std::int32_t index : {2, 3, 4, 5, 6, 8, 9, -1, 1000})
    {
        EXPECT_EQ(theme->GetFont(index).Get(), font0.Get()) << index;
    }
    EXPECT_EQ(font0->GetHeight(), 14);
    EXPECT_EQ(font0->GetWeight(), 5);
    EXPECT_EQ(font0->GetFixedWidth(), 0);
    // Fonts 1 and 7 are separate objects: 1 keeps weight 5 but is fixed-width, and 7 has weight 11
    // and an empty face name.
    const auto fixed = theme->GetFont(1);
    const auto bold = theme->GetFont(7);
    ASSERT_TRUE(fixed && bold);
    EXPECT_NE(fixed.Get(), font0.Get());
    EXPECT_EQ(fixed->GetFixedWidth(), 1);
    EXPECT_EQ(fixed->GetWeight(), 5);
    EXPECT_EQ(bold->GetWeight(), 11);
    EXPECT_EQ(static_cast<const char*>(bold->GetFaceName()), std::string());

    // Index 9 answers font 0, so its metrics equal font 0's; index 3 likewise measures text with
    // font 0.
    const UILib::CVisualizationFontMetrics metrics = theme->GetFontMetrics(9);
    EXPECT_EQ(metrics.height, font0->GetHeight());
    EXPECT_EQ(metrics.ascent, font0->GetAscent());
    EXPECT_EQ(metrics.descent, font0->GetDescent());
    EXPECT_GT(metrics.height, 0);
    EXPECT_EQ(theme->GetTextWidth(3, "Group"), font0->GetTextWidth("Group"));
    EXPECT_EQ(theme->GetTextWidth(1, "iiii"), theme->GetTextWidth(1, "MMMM")); // fixed pitch
}

TEST_F(StandardTheme, MetricsFollowTheCommittedImages)
{
    const UILib::CVisualizationMetrics& m = Theme().GetMetrics();
    // Every image index names a committed file that loads for real. The name lookup for 17 answers
    // nullptr.
    for (std::int32_t i = 0; i < CStandardVisualization::ImageCount; ++i)
    {
        EXPECT_FALSE(Image(i).IsPlaceholder()) << CStandardVisualization::GetImageFileName(i);
    }
    EXPECT_EQ(CStandardVisualization::GetImageFileName(17), nullptr);
    // sizeOf adds a frame allowance to an image's size. A check image plus 2 pixels on each side
    // gives the check box metric, so the 14 × 14 below means a 10 × 10 image. Radio and tree
    // buttons use the image size as it is.
    const auto sizeOf = [](std::int32_t index, std::int32_t plus) {
        const UILib::CBitmap image = Image(index);
        return BaseLib::CSize(image.GetWidth() + plus, image.GetHeight() + plus);
    };
    EXPECT_EQ(BaseLib::CSize(m.checkBoxWidth, m.checkBoxHeight),
              sizeOf(CStandardVisualization::ImageCheck, 4));
    EXPECT_EQ(BaseLib::CSize(m.radioButtonWidth, m.radioButtonHeight),
              sizeOf(CStandardVisualization::ImageRadioSelected, 0));
    EXPECT_EQ(BaseLib::CSize(m.scrollBarButtonWidth, m.scrollBarButtonHeight),
              sizeOf(CStandardVisualization::ImageScrollArrowUp, 4));
    EXPECT_EQ(BaseLib::CSize(m.verticalSpinButtonWidth, m.verticalSpinButtonHeight),
              sizeOf(CStandardVisualization::ImageSpinUp, 4));
    EXPECT_EQ(BaseLib::CSize(m.horizontalSpinButtonWidth, m.horizontalSpinButtonHeight),
              sizeOf(CStandardVisualization::ImageSpinLeft, 4));
    EXPECT_EQ(BaseLib::CSize(m.treeButtonWidth, m.treeButtonHeight),
              sizeOf(CStandardVisualization::ImageTreePlus, 0));

    // The sizes the committed images give, then the constants.
    const std::vector<std::pair<BaseLib::CSize, BaseLib::CSize>> sizes = {
        {BaseLib::CSize(m.checkBoxWidth, m.checkBoxHeight), BaseLib::CSize(14, 14)},
        {BaseLib::CSize(m.radioButtonWidth, m.radioButtonHeight), BaseLib::CSize(13, 13)},
        {BaseLib::CSize(m.scrollBarButtonWidth, m.scrollBarButtonHeight), BaseLib::CSize(16, 16)},
        {BaseLib::CSize(m.verticalSpinButtonWidth, m.verticalSpinButtonHeight), BaseLib::CSize(13, 9)},
        {BaseLib::CSize(m.horizontalSpinButtonWidth, m.horizontalSpinButtonHeight), BaseLib::CSize(9, 13)},
        {BaseLib::CSize(m.treeButtonWidth, m.treeButtonHeight), BaseLib::CSize(9, 9)},
        {BaseLib::CSize(m.horizontalSliderThumbWidth, m.horizontalSliderThumbHeight), BaseLib::CSize(10, 17)},
        {BaseLib::CSize(m.verticalSliderThumbWidth, m.verticalSliderThumbHeight), BaseLib::CSize(17, 10)},
        {BaseLib::CSize(m.dialogMarginX, m.dialogMarginY), BaseLib::CSize(2, 2)},
        {BaseLib::CSize(m.buttonMinimumWidth, m.buttonMinimumHeight), BaseLib::CSize(0, 0)},
        {BaseLib::CSize(m.buttonMaximumWidth, m.buttonMaximumHeight), BaseLib::CSize(-1, -1)},
        {BaseLib::CSize(m.pressedOffsetX, m.pressedOffsetY), BaseLib::CSize(1, 1)},
        {BaseLib::CSize(m.messageBoxButtonWidth, m.messageBoxButtonHeight), BaseLib::CSize(90, 21)},
        {BaseLib::CSize(m.groupBoxInsetLeft, m.groupBoxInsetTop), BaseLib::CSize(5, 20)},
        {BaseLib::CSize(m.groupBoxInsetRight, m.groupBoxInsetBottom), BaseLib::CSize(5, 5)},
    };
    // The first six rows pin the image-derived sizes to fixed numbers, so a changed image fails
    // here. The remaining rows are constants, among them -1 as the button maximum.
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        EXPECT_EQ(sizes[i].first, sizes[i].second) << "row " << i;
    }
    EXPECT_EQ(m.transparentWindows, 0);
    // The 16-pixel caption height is the bar the caret-and-caption test fills, and the groove
    // thickness of 4 is what the slider-track test centres.
    EXPECT_EQ(m.captionHeight, 16);
    EXPECT_EQ(m.sliderTrackThickness, 4);
}

TEST_F(StandardThemeWithoutFolder, MissingImagesGivePlaceholdersAndTheirWarnings)
{
    // Debug output is captured while the theme is first built, because that is when the images
    // load and the warnings are written.
    Platform::DebugOutputCapture capture;
    UILib::CVisualization& theme = Theme();
    const std::string warnings = capture.Text();
    for (std::int32_t i = 0; i < CStandardVisualization::ImageCount; ++i)
    {
        const std::string file = CStandardVisualization::GetImageFileName(i);
        // With no folder searched, each missing file is reported under ./ followed by its name.
        EXPECT_NE(warnings.find("failed to load: ./" + file), std::string::npos) << file;
        EXPECT_TRUE(Image(i).IsPlaceholder()) << file;
    }
    // The check box metric of 104 is the 100 × 100 placeholder plus the 4-pixel frame; the radio
    // metric is the image alone, 100.
    EXPECT_EQ(theme.GetMetrics().checkBoxWidth, 104);
    EXPECT_EQ(theme.GetMetrics().checkBoxHeight, 104);
    EXPECT_EQ(theme.GetMetrics().radioButtonWidth, 100);

    // The placeholders are drawn where the images would be.
    CSheet sheet(120, 120);
    // State 1 draws the check image, here the placeholder, inside the frame. The centre pixel (50,
    // 50) carries the placeholder colour, and the ink fills 0…104 both ways.
    theme.DrawCheckBox(sheet.context, CPoint(0, 0), 1, false);
    EXPECT_EQ(Hex(sheet.At(50, 50)), Hex(CColor(200, 100, 100, 255)));
    EXPECT_EQ(sheet.Ink(), CRect(0, 0, 104, 104));
}

TEST(StandardThemeAlone, WithoutFactoriesItHasNoFontsOrImagesAndDrawsFramesOnly)
{
    UILib::CVisualizationRegistry registry;
    // With no factories there is no font, metrics and text widths are zero, and the check box
    // metric is 4, a frame with no image.
    UILib::CVisualization* theme = registry.GetVisualization(kStnd);
    ASSERT_NE(theme, nullptr);
    EXPECT_FALSE(theme->GetFont(0));
    EXPECT_EQ(theme->GetFontMetrics(0).height, 0);
    EXPECT_EQ(theme->GetTextWidth(7, "text"), 0);
    EXPECT_EQ(theme->GetMetrics().checkBoxWidth, 4);
    CSheet sheet(40, 40);
    // The calls overlap, and later ones paint over earlier ones; the probes below depend on that
    // order.
    theme->DrawIndexedText(sheet.context, 0, CRect(0, 0, 40, 20), 0, 0, "text", UILib::TextHighlighted);
    theme->DrawCaptionBar(sheet.context, CPoint(0, 20), 40, "caption", false);
    theme->DrawCaret(sheet.context, 0, CPoint(30, 30));
    theme->DrawGroupFrame(sheet.context, CRect(0, 0, 40, 40), "group");
    theme->DrawRadioButton(sheet.context, CPoint(0, 0), true, false);
    theme->DrawCheckBox(sheet.context, CPoint(10, 10), 1, false);
    // (20, 5) is inside the highlighted text rectangle (0, 0, 40, 20). With no font, only the
    // highlight fill shows.
    EXPECT_EQ(Hex(sheet.At(20, 5)), Hex(kHighlight));
    EXPECT_EQ(Hex(sheet.At(30, 30)), Hex(kBlack)); // a caret of no height is one dot
    // (31, 30) lies beside the caret dot, on the inactive bar drawn from y 20.
    EXPECT_EQ(Hex(sheet.At(31, 30)), Hex(CColor(50, 50, 50, 255)));
    // The empty check box is its frame alone, 4 × 4.
    EXPECT_EQ(Hex(sheet.At(10, 10)), Hex(kInnerShadow));
    // The sunken 4 × 4 frame at (10, 10) covers 10…13 only. (14, 14) is just outside it and still
    // shows the highlight drawn earlier.
    EXPECT_EQ(Hex(sheet.At(13, 13)), Hex(kOuterLight));
    EXPECT_EQ(Hex(sheet.At(14, 14)), Hex(kHighlight));
}

TEST_F(StandardTheme, FillStylesUseTheirPaletteColours)
{
    UILib::CVisualization& theme = Theme();
    // Styles without a colour of their own, 8, 9 and -1 among them, fall back to the face colour.
    const std::vector<std::pair<std::int32_t, CColor>> fills = {
        {0, kFace},      {1, kFace},
        {2, kWhite},     {3, kFace},
        {4, kHighlight}, {5, CColor(230, 230, 230, 255)},
        {6, kBlack},     {7, CColor(255, 255, 225, 255)},
        {8, kFace},      {9, kFace},
        {-1, kFace},
    };
    for (const auto& [style, colour] : fills)
    {
        CSheet sheet(8, 8);
        // Every style is drawn over a marker colour that no style uses, so a white fill (style 2)
        // still shows as drawn.
        const CColor marker(1, 2, 3, 255);
        sheet.canvas.Clear(marker);
        theme.FillBackground(sheet.context, CRect(1, 2, 5, 7), style);
        const auto count = std::count(sheet.canvas.block.begin(), sheet.canvas.block.end(), colour);
        // CRect(1, 2, 5, 7) excludes its right and bottom edges, giving 4 × 5 = 20 pixels. Exactly
        // that many take the colour, with the corners (1, 2) and (4, 6) among them.
        EXPECT_EQ(count, 4 * 5) << "style " << style;
        EXPECT_EQ(Hex(sheet.At(1, 2)), Hex(colour)) << "style " << style;
        EXPECT_EQ(Hex(sheet.At(4, 6)), Hex(colour)) << "style " << style;
    }
}

TEST_F(StandardTheme, FrameStylesLineByLine)
{
    UILib::CVisualization& theme = Theme();
    const CRect box(0, 0, 10, 10);
    // Each sheet is returned through unique_ptr so that it stays at the address its context was
    // built with.
    const auto framed = [&](std::int32_t style) {
        auto sheet = std::make_unique<CSheet>(12, 12);
        theme.DrawFrame(sheet->context, box, style, 0);
        return sheet;
    };
    // Raised styles 6 and 7 are style 2; 4 and unknown styles draw nothing.
    EXPECT_TRUE(*framed(6) == *framed(2));
    EXPECT_TRUE(*framed(7) == *framed(2));
    // Sunken style 1 must differ from raised style 2, or the equalities above would prove nothing.
    EXPECT_FALSE(*framed(1) == *framed(2));
    for (const std::int32_t style : {4, 9, 99, -1})
    {
        EXPECT_TRUE(framed(style)->Ink().IsEmpty()) << style;
    }

    struct Probe
    {
        std::int32_t style;
        CPoint at;
        CColor colour;
    };
    // The box spans 0…10, so the outer ring runs along rows and columns 0 and 9, and the inner
    // ring along 1 and 8. (2, 2) lies inside both rings and stays white.
    const std::vector<Probe> probes = {
        // Sunken: shadow rings at the top-left, light rings at the bottom-right.
        {1, {0, 0}, kInnerShadow},
        {1, {1, 1}, kOuterShadow},
        {1, {8, 8}, kInnerLight},
        {1, {9, 9}, kOuterLight},
        {1, {0, 9}, kOuterLight},
        {1, {9, 0}, kOuterLight},
        {1, {2, 2}, kWhite},
        // Raised: the same lines in the other order.
        {2, {0, 0}, kOuterLight},
        {2, {1, 1}, kInnerLight},
        {2, {8, 8}, kInnerShadow},
        {2, {9, 9}, kOuterShadow},
        {2, {1, 8}, kInnerShadow},
        // Outlines.
        {0, {0, 0}, kBlack},
        {0, {9, 9}, kBlack},
        {0, {1, 1}, kWhite},
        {3, {0, 0}, kBlack},
        {3, {1, 1}, kOuterLight},
        {3, {8, 8}, kInnerShadow},
        {3, {9, 9}, kBlack},
        {3, {2, 2}, kWhite},
        {5, {0, 0}, kBlack},
        {5, {1, 1}, kInnerShadow},
        {5, {8, 8}, kInnerShadow},
        {5, {9, 9}, kBlack},
        {5, {2, 2}, kWhite},
        // Etched: a dark outline one short of the right and bottom, light lines inside and outside it.
        {8, {0, 0}, kOuterShadow},
        {8, {8, 8}, kOuterShadow},
        {8, {1, 1}, kOuterLight},
        {8, {7, 1}, kOuterLight},
        {8, {8, 1}, kOuterShadow},
        {8, {9, 9}, kOuterLight},
        {8, {9, 0}, kOuterLight},
        {8, {2, 2}, kWhite},
        {8, {1, 8}, kOuterShadow},
    };
    for (const Probe& probe : probes)
    {
        EXPECT_EQ(Hex(framed(probe.style)->At(probe.at.x, probe.at.y)), Hex(probe.colour))
            << "style " << probe.style << " at " << probe.at.x << "," << probe.at.y;
    }
    // Each style that draws inks exactly the box and no pixel outside it.
    for (const std::int32_t style : {0, 1, 2, 3, 5, 8})
    {
        EXPECT_EQ(framed(style)->Ink(), box) << style;
    }
}

TEST_F(StandardTheme, GroupFrameLeavesRoomForItsCaption)
{
    UILib::CVisualization& theme = Theme();
    // Font 6's height places the top lines: the dark line at row h / 2 and the light line one row
    // below.
    const std::int32_t h = theme.GetFontMetrics(6).height;
    ASSERT_GT(h, 0);
    const std::int32_t y = h / 2;
    // The columns of a row that hold the colour.
    const auto columns = [](const CSheet& sheet, std::int32_t row, CColor colour) {
        std::vector<std::int32_t> xs;
        for (std::int32_t x = 0; x < sheet.canvas.GetSize().cx; ++x)
        {
            if (sheet.At(x, row) == colour)
            {
                xs.push_back(x);
            }
        }
        return xs;
    };
    // xs followed by from … to.
    const auto range = [](std::int32_t from, std::int32_t to, std::vector<std::int32_t> xs = {}) {
        for (std::int32_t x = from; x <= to; ++x)
        {
            xs.push_back(x);
        }
        return xs;
    };

    // Spaces measure without ink: the gap in the top lines is all the caption leaves.
    const std::int32_t space = theme.GetTextWidth(6, " ");
    ASSERT_GT(space, 0);
    // wide holds more spaces than fit in 100 pixels, more than the 80-pixel frame; narrow is three
    // spaces.
    const std::string wide(100 / space + 2, ' ');
    const std::string narrow(3, ' ');
    const std::int32_t narrowWidth = theme.GetTextWidth(6, narrow.c_str());
    struct Case
    {
        std::string caption;
        std::int32_t captionEnd;
    };
    const CRect rect(0, 0, 80, 60);
    // captionEnd is where the top lines resume. It is 10 plus the caption width, capped at 80 − 10
    // = 70 for the wide caption. For the empty caption it is 10, so the gap closes entirely.
    for (const Case& c : {Case{wide, 80 - 10}, Case{narrow, narrowWidth + 10}, Case{"", 10}})
    {
        CSheet sheet(90, 70);
        theme.DrawGroupFrame(sheet.context, rect, c.caption.c_str());
        SCOPED_TRACE("caption of " + std::to_string(c.caption.size()) + " spaces");
        // Dark row y covers 0…9 and then captionEnd…78. Light row y + 1 covers 1…9, captionEnd…77,
        // and then 79, sitting one pixel inside at the left and one outside at the right.
        EXPECT_EQ(columns(sheet, y, kOuterShadow), range(c.captionEnd, 78, range(0, 9)));
        EXPECT_EQ(columns(sheet, y + 1, kOuterLight), range(79, 79, range(c.captionEnd, 77, range(1, 9))));
        // The sides and the bottom: dark inside, light outside.
        EXPECT_EQ(Hex(sheet.At(0, 58)), Hex(kOuterShadow));
        EXPECT_EQ(Hex(sheet.At(78, 58)), Hex(kOuterShadow));
        EXPECT_EQ(Hex(sheet.At(79, 59)), Hex(kOuterLight));
        EXPECT_EQ(Hex(sheet.At(1, 57)), Hex(kOuterLight));
        // Spaces leave no ink, so nothing is drawn above row y.
        EXPECT_EQ(sheet.Ink(), CRect(0, y, 80, 60));
    }

    // A real caption is drawn left-aligned from x 10 in the normal colour, above nothing else.
    CSheet sheet(90, 70);
    theme.DrawGroupFrame(sheet.context, rect, "Group");
    CSheet text(90, 70);
    // The caption is rebuilt alone on its own sheet, in font 6 and black, from x 10 to 10 plus its
    // width. Each inked pixel of that copy must appear unchanged in the group frame.
    const std::int32_t end = theme.GetTextWidth(6, "Group") + 10;
    text.context.DrawText(theme.GetFont(6), CRect(10, 0, end, h), 1, 0, "Group", kBlack, 0);
    for (std::int32_t py = 0; py < h; ++py)
    {
        for (std::int32_t px = 10; px < end; ++px)
        {
            if (text.At(px, py) != kWhite)
            {
                ASSERT_EQ(Hex(sheet.At(px, py)), Hex(text.At(px, py))) << px << "," << py;
            }
        }
    }
    // Makes sure the reference text put ink down, so the comparison above actually compared
    // something.
    EXPECT_FALSE(text.Ink().IsEmpty());

    // A caption wider than the frame is cut at R − 10: it never runs over the lines to its right.
    CSheet cut(90, 70);
    theme.DrawGroupFrame(cut.context, rect, "A caption far wider than its frame");
    // The frame's left line still begins at x 0 when the caption is cut.
    EXPECT_EQ(cut.Ink().left, 0);
    CRect captionInk(90, 70, -1, -1);
    for (std::int32_t py = 0; py < h; ++py)
    {
        for (std::int32_t px = 10; px < 78; ++px) // the right side's lines begin at 78
        {
            // Rows y and y + 1 hold the frame's lines, so only the other rows count as caption
            // ink.
            if (py != y && py != y + 1 && cut.At(px, py) != kWhite)
            {
                captionInk = CRect(std::min(captionInk.left, px), 0, std::max(captionInk.right, px + 1), 0);
            }
        }
    }
    // The caption's ink ends between 60 and 70, since the last glyph before the cut may stop short
    // of it, and the top line resumes at 70.
    EXPECT_GE(captionInk.right, 60);
    EXPECT_LE(captionInk.right, 70);
    EXPECT_EQ(columns(cut, y, kOuterShadow), range(70, 78, range(0, 9)));
}

TEST_F(StandardTheme, SliderTrackIsACentredSunkenGroove)
{
    UILib::CVisualization& theme = Theme();
    struct Case
    {
        CRect rect;
        bool vertical;
        CRect groove;
    };
    // The groove is 4 thick and centred across the other axis: (17 − 4) / 2 = 6 gives 6…10. In the
    // 5-high case, (5 − 4) / 2 = 0 gives 5…9.
    for (const Case& c : {Case{CRect(0, 0, 100, 17), false, CRect(0, 6, 100, 10)},
                          Case{CRect(0, 0, 17, 100), true, CRect(6, 0, 10, 100)},
                          Case{CRect(3, 5, 50, 10), false, CRect(3, 5, 50, 9)}})
    {
        CSheet track(110, 110);
        theme.DrawSliderTrack(track.context, c.rect, c.vertical);
        CSheet frame(110, 110);
        theme.DrawFrame(frame.context, c.groove, 1, 0);
        // The track has to equal a sunken style-1 frame drawn on the groove alone, pixel for
        // pixel.
        EXPECT_TRUE(track == frame) << c.rect.right << "x" << c.rect.bottom;
        EXPECT_EQ(track.Ink(), c.groove);
    }
}

TEST_F(StandardTheme, CheckBoxFrameInteriorAndMark)
{
    UILib::CVisualization& theme = Theme();
    const CPoint at(3, 4);
    // The box runs 14 × 14 from the point, matching the check box metric. Its interior (5, 6, 15,
    // 16) is inset by the 2-pixel frame.
    const CRect box(3, 4, 17, 18);
    const auto plain = [&](CColor interior) {
        auto sheet = std::make_unique<CSheet>(24, 24);
        theme.DrawFrame(sheet->context, box, 1, 0);
        sheet->context.FillRect(CRect(5, 6, 15, 16), interior);
        return sheet;
    };
    // States 0 and 3, and the negative -1, all draw the empty box with a white interior.
    for (const std::int32_t state : {0, 3, -1})
    {
        CSheet sheet(24, 24);
        theme.DrawCheckBox(sheet.context, at, state, false);
        EXPECT_TRUE(sheet == *plain(kWhite)) << "state " << state;
    }
    CSheet pushed(24, 24);
    theme.DrawCheckBox(pushed.context, at, 0, true);
    // A pushed empty box has the face colour inside instead of white.
    EXPECT_TRUE(pushed == *plain(kFace));

    // States 1 and 2 put their check images at the interior's top-left (5, 6), over white, without
    // growing the box.
    for (const auto& [state, image] : {std::pair{1, CStandardVisualization::ImageCheck},
                                       std::pair{2, CStandardVisualization::ImageCheckDefault}})
    {
        CSheet sheet(24, 24);
        theme.DrawCheckBox(sheet.context, at, state, false);
        ExpectImageAt(sheet, Image(image), 5, 6, kWhite);
        EXPECT_FALSE(sheet == *plain(kWhite));
        EXPECT_EQ(sheet.Ink(), box);
    }
}

TEST_F(StandardTheme, ImagesByStateAndDirection)
{
    UILib::CVisualization& theme = Theme();
    using V = CStandardVisualization;
    // Radio and tree buttons: the image at the point, blended over what is there.
    const std::vector<std::tuple<bool, bool, std::int32_t>> radios = {
        {true, true, V::ImageRadioSelectedAndDown},
        {true, false, V::ImageRadioSelected},
        {false, true, V::ImageRadioClearAndDown},
        {false, false, V::ImageRadioClear},
    };
    // Radio images sit at the point with no frame, so the ink is just the 13 × 13 image at (2, 3).
    for (const auto& [selected, pressed, image] : radios)
    {
        CSheet sheet(20, 20);
        theme.DrawRadioButton(sheet.context, CPoint(2, 3), selected, pressed);
        ExpectImageAt(sheet, Image(image), 2, 3, kWhite);
        EXPECT_EQ(sheet.Ink(), CRect(2, 3, 15, 16));
    }
    // A collapsed tree button shows the plus image and an expanded one shows the minus.
    for (const auto& [collapsed, image] :
         {std::pair{true, V::ImageTreePlus}, std::pair{false, V::ImageTreeMinus}})
    {
        CSheet sheet(20, 20);
        theme.DrawTreeButton(sheet.context, CPoint(4, 1), collapsed);
        ExpectImageAt(sheet, Image(image), 4, 1, kWhite);
    }

    // Scroll and spin buttons: frame, face, arrow by direction at the inner top-left; others no arrow.
    const auto button = [&](bool spin, std::int32_t direction, std::int32_t frame) {
        auto sheet = std::make_unique<CSheet>(24, 24);
        if (spin)
        {
            theme.DrawSpinButton(sheet->context, CPoint(1, 2), direction, frame);
        }
        else
        {
            theme.DrawScrollBarButton(sheet->context, CPoint(1, 2), direction, frame);
        }
        return sheet;
    };
    // Each arrow is drawn at (3, 4), two pixels in from the point, over the face colour. Scroll
    // buttons are 16 × 16, vertical spin buttons 13 × 9 and horizontal ones 9 × 13, matching the
    // metrics.
    const std::vector<std::tuple<bool, std::int32_t, std::int32_t, CRect>> buttons = {
        {false, 0, V::ImageScrollArrowUp, CRect(1, 2, 17, 18)},
        {false, 1, V::ImageScrollArrowDown, CRect(1, 2, 17, 18)},
        {false, 2, V::ImageScrollArrowLeft, CRect(1, 2, 17, 18)},
        {false, 3, V::ImageScrollArrowRight, CRect(1, 2, 17, 18)},
        {true, 0, V::ImageSpinUp, CRect(1, 2, 14, 11)},
        {true, 1, V::ImageSpinDown, CRect(1, 2, 14, 11)},
        {true, 2, V::ImageSpinLeft, CRect(1, 2, 10, 15)},
        {true, 3, V::ImageSpinRight, CRect(1, 2, 10, 15)},
    };
    for (const auto& [spin, direction, image, rect] : buttons)
    {
        const auto sheet = button(spin, direction, 3);
        SCOPED_TRACE((spin ? "spin " : "scroll ") + std::to_string(direction));
        ExpectImageAt(*sheet, Image(image), 3, 4, kFace);
        EXPECT_EQ(sheet->Ink(), rect);
        EXPECT_EQ(Hex(sheet->At(rect.left, rect.top)), Hex(kBlack)); // frame style 3's outline
    }
    // Direction 7 has no arrow. The interior, from (3, 4) to two pixels inside the ink's far
    // edges, is all face, and raised style 2 puts the outer light at the corner.
    for (const bool spin : {false, true})
    {
        const auto none = button(spin, 7, 2);
        for (std::int32_t y = 4; y < none->Ink().bottom - 2; ++y)
        {
            for (std::int32_t x = 3; x < none->Ink().right - 2; ++x)
            {
                ASSERT_EQ(Hex(none->At(x, y)), Hex(kFace)) << x << "," << y;
            }
        }
        EXPECT_EQ(Hex(none->At(1, 2)), Hex(kOuterLight));
    }

    // Combo and close buttons: the image centred in (0, 0, R, B).
    for (const auto& [close, image] :
         {std::pair{false, V::ImageScrollArrowDown}, std::pair{true, V::ImageClose}})
    {
        CSheet sheet(24, 24);
        const CRect rect(0, 0, 20, 18);
        if (close)
        {
            theme.DrawCloseButton(sheet.context, rect, 2);
        }
        else
        {
            theme.DrawComboButton(sheet.context, rect, 2);
        }
        const UILib::CBitmap bitmap = Image(image);
        // The image is centred with (20 − width) / 2 and (18 − height) / 2, rounded down by
        // integer division.
        ExpectImageAt(sheet, bitmap, (20 - bitmap.GetWidth()) / 2, (18 - bitmap.GetHeight()) / 2, kFace);
        EXPECT_EQ(sheet.Ink(), rect);
        EXPECT_EQ(Hex(sheet.At(0, 0)), Hex(kOuterLight));
    }
}

TEST_F(StandardTheme, ThumbsAreRaisedWithTheirFaces)
{
    UILib::CVisualization& theme = Theme();
    struct Case
    {
        bool vertical;
        bool disabled;
        CRect rect;
        CColor face;
    };
    // Horizontal thumbs are 10 × 17 and vertical ones 17 × 10 from the point (3, 4), as in the
    // metrics; a disabled thumb uses the lighter face.
    for (const Case& c : {Case{false, false, CRect(3, 4, 13, 21), kFace},
                          Case{false, true, CRect(3, 4, 13, 21), CColor(230, 230, 230, 255)},
                          Case{true, false, CRect(3, 4, 20, 14), kFace}})
    {
        CSheet sheet(24, 24);
        theme.DrawSliderThumb(sheet.context, CPoint(3, 4), c.vertical, 0, c.disabled);
        CSheet expected(24, 24);
        theme.DrawFrame(expected.context, c.rect, 2, 0);
        // The expected thumb is a raised frame with its face filled two pixels in from each side.
        expected.context.FillRect(CRect(c.rect.left + 2, c.rect.top + 2, c.rect.right - 2, c.rect.bottom - 2),
                                  c.face);
        EXPECT_TRUE(sheet == expected) << c.vertical << c.disabled;
    }
    CSheet thumb(24, 24);
    // The scroll thumb is raised too: outer light at the top-left, outer shadow at the
    // bottom-right, and face inside.
    theme.DrawScrollBarThumb(thumb.context, CRect(2, 2, 18, 10), 0);
    EXPECT_EQ(thumb.Ink(), CRect(2, 2, 18, 10));
    EXPECT_EQ(Hex(thumb.At(2, 2)), Hex(kOuterLight));
    EXPECT_EQ(Hex(thumb.At(17, 9)), Hex(kOuterShadow));
    EXPECT_EQ(Hex(thumb.At(4, 4)), Hex(kFace));
}

TEST_F(StandardTheme, TextColoursAndHighlight)
{
    UILib::CVisualization& theme = Theme();
    // The colours a drawn text leaves in its rectangle: the fill and the ink at full cover.
    const auto has = [](const CSheet& sheet, CColor colour) {
        return std::find(sheet.canvas.block.begin(), sheet.canvas.block.end(), colour) !=
               sheet.canvas.block.end();
    };
    struct Case
    {
        std::uint32_t flags;
        CColor ink;
        bool filled;
    };
    const CRect rect(2, 2, 80, 22);
    // Disabled text keeps the disabled colour even when highlighted; highlighted text alone is
    // white on the highlight fill.
    for (const Case& c : {Case{0, kBlack, false}, Case{UILib::TextDisabled, kDisabledText, false},
                          Case{UILib::TextHighlighted, kWhite, true},
                          Case{UILib::TextHighlighted | UILib::TextDisabled, kDisabledText, true}})
    {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        CSheet sheet(90, 30);
        if (c.filled)
        {
            sheet.canvas.Clear(kBlack); // the fill covers the whole rectangle
        }
        theme.DrawIndexedText(sheet.context, 0, rect, 1, 0, "HIll", c.flags);
        EXPECT_TRUE(has(sheet, c.ink));
        if (c.filled)
        {
            // The fill covers (2, 2) through (79, 21) and stops at the rectangle's right edge,
            // where (80, 21) keeps the black background.
            EXPECT_EQ(Hex(sheet.At(2, 2)), Hex(kHighlight));
            EXPECT_EQ(Hex(sheet.At(79, 21)), Hex(kHighlight));
            EXPECT_EQ(Hex(sheet.At(80, 21)), Hex(kBlack));
        }
        else
        {
            EXPECT_FALSE(has(sheet, kHighlight));
        }

        // At a baseline: the highlight covers (x, y − ascent, x + width, y + descent).
        CSheet at(90, 40);
        // Index 9 answers font 0, which is why font 0's metrics and width describe this text.
        theme.DrawIndexedTextAt(at.context, 9, CPoint(5, 25), "HIll", c.flags);
        const UILib::CVisualizationFontMetrics metrics = theme.GetFontMetrics(0);
        const std::int32_t width = theme.GetTextWidth(0, "HIll");
        EXPECT_TRUE(has(at, c.ink));
        if (c.filled)
        {
            // With the highlight, the ink is exactly the fill box around the baseline at y 25,
            // from the ascent above it to the descent below.
            EXPECT_EQ(at.Ink(), CRect(5, 25 - metrics.ascent, 5 + width, 25 + metrics.descent));
            EXPECT_EQ(Hex(at.At(5, 25 - metrics.ascent)), Hex(kHighlight));
        }
    }
}

TEST_F(StandardTheme, CaretAndCaptionBar)
{
    UILib::CVisualization& theme = Theme();
    for (const std::int32_t index : {0, 9})
    {
        CSheet sheet(20, 30);
        theme.DrawCaret(sheet.context, index, CPoint(5, 20));
        // The caret is one pixel wide and runs from 14 above the baseline point down to the point
        // itself, rows 6…20; 14 is font 0's height, and index 9 gives the same.
        EXPECT_EQ(sheet.Ink(), CRect(5, 20 - 14, 6, 21)) << index;
        EXPECT_EQ(Hex(sheet.At(5, 13)), Hex(kBlack));
    }

    const UILib::CVisualizationFontMetrics font0 = theme.GetFontMetrics(0);
    // Centres font 0 in the 16-pixel bar and adds one: for a 14-high font the baseline is (16 −
    // 14) / 2 + ascent + 1.
    const std::int32_t baseline = (16 - font0.height) / 2 + font0.ascent + 1;
    for (const bool active : {true, false})
    {
        const CColor bar = active ? kHighlight : CColor(50, 50, 50, 255);
        CSheet sheet(140, 30);
        theme.DrawCaptionBar(sheet.context, CPoint(0, 0), 120, "Caption", active);
        CSheet expected(140, 30);
        expected.context.FillRect(CRect(0, 0, 120, 16), bar);
        // The expected bar is a fill in the bar colour, then the caption in bold font 7, in white,
        // from x 10.
        expected.context.DrawTextAt(theme.GetFont(7), 10, baseline, "Caption", kWhite, 0);
        EXPECT_TRUE(sheet == expected) << active;
        EXPECT_EQ(sheet.Ink(), CRect(0, 0, 120, 16));
        // The bar covers 120 × 16, and (119, 15) is its last pixel.
        EXPECT_EQ(Hex(sheet.At(119, 15)), Hex(bar));
    }
}

TEST_F(StandardTheme, GalleryOfEveryOperation)
{
    UILib::CVisualization& theme = Theme();
    CSheet sheet(720, 470);
    UILib::CDrawContext& dc = sheet.context;
    // Style 0 fills the whole sheet with the face colour; the probe at (700, 10) at the end checks
    // that it survived.
    theme.FillBackground(dc, CRect(0, 0, 720, 470), 0);
    const auto label = [&](std::int32_t x, std::int32_t y, const char* text) {
        theme.DrawIndexedTextAt(dc, 0, CPoint(x, y), text, 0);
    };
    // at moves the origin and returns the context. The call it feeds, and every later dc call,
    // then draw relative to (x, y) until the origin is set back.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        dc.SetOrigin(x, y);
        return &dc;
    };

    // Row 1: frame styles 0 … 8 and fill styles 0 … 7.
    label(10, 20, "Frames 0-8");
    for (std::int32_t style = 0; style <= 8; ++style)
    {
        // The fill, the frame and the digit share the origin set by this call.
        theme.FillBackground(*at(10 + style * 50, 28), CRect(0, 0, 40, 30), 1);
        theme.DrawFrame(dc, CRect(0, 0, 40, 30), style, 0);
        theme.DrawIndexedText(dc, 0, CRect(0, 0, 40, 30), 0, 0, std::to_string(style).c_str(), 0);
    }
    // Back to (0, 0) before label, which draws through the same context.
    dc.SetOrigin(0, 0);
    label(470, 20, "Fills 0-7");
    for (std::int32_t style = 0; style <= 7; ++style)
    {
        theme.DrawFrame(*at(470 + style * 30, 28), CRect(0, 0, 26, 30), 0, 0);
        theme.FillBackground(dc, CRect(1, 1, 25, 29), style);
    }

    // Row 2: check boxes (states 0 … 2, pushed), radio buttons, tree buttons.
    dc.SetOrigin(0, 0);
    label(10, 88, "Check boxes: state 0, 1, 2; pushed");
    for (std::int32_t state = 0; state <= 2; ++state)
    {
        theme.DrawCheckBox(dc, CPoint(10 + state * 50, 96), state, false);
        theme.DrawCheckBox(dc, CPoint(30 + state * 50, 96), state, true);
    }
    label(280, 88, "Radio: clear, selected, pressed");
    const std::pair<bool, bool> radios[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        theme.DrawRadioButton(dc, CPoint(280 + i * 30, 96), radios[i].first, radios[i].second);
    }
    label(520, 88, "Tree: collapsed, expanded");
    theme.DrawTreeButton(dc, CPoint(520, 98), true);
    theme.DrawTreeButton(dc, CPoint(550, 98), false);

    // Row 3: scroll bar and spin buttons in every direction and two frame styles, a direction 4.
    label(10, 142, "Scroll buttons up, down, left, right, 4 (styles 2, 1)");
    // Direction 4 shows the no-arrow case beside the four arrows.
    for (std::int32_t direction = 0; direction <= 4; ++direction)
    {
        theme.DrawScrollBarButton(dc, CPoint(10 + direction * 24, 150), direction, 2);
        theme.DrawScrollBarButton(dc, CPoint(10 + direction * 24, 170), direction, 1);
    }
    label(360, 142, "Spin buttons up, down, left, right, 4 (styles 2, 3)");
    for (std::int32_t direction = 0; direction <= 4; ++direction)
    {
        theme.DrawSpinButton(dc, CPoint(360 + direction * 24, 150), direction, 2);
        theme.DrawSpinButton(dc, CPoint(360 + direction * 24, 170), direction, 3);
    }

    // Row 4: thumbs, tracks, combo and close buttons.
    label(10, 212, "Scroll thumb, slider thumbs (h, v, disabled), tracks");
    theme.DrawScrollBarThumb(dc, CRect(10, 220, 70, 236), 0);
    theme.DrawSliderThumb(dc, CPoint(90, 220), false, 0, false);
    theme.DrawSliderThumb(dc, CPoint(110, 220), true, 0, false);
    theme.DrawSliderThumb(dc, CPoint(140, 220), false, 0, true);
    theme.DrawSliderTrack(dc, CRect(170, 220, 300, 237), false);
    theme.DrawSliderThumb(dc, CPoint(220, 220), false, 0, false);
    theme.DrawSliderTrack(dc, CRect(310, 215, 327, 265), true);
    label(360, 212, "Combo and close buttons (styles 2, 1)");
    theme.DrawComboButton(*at(360, 220), CRect(0, 0, 18, 18), 2);
    theme.DrawComboButton(*at(390, 220), CRect(0, 0, 18, 18), 1);
    theme.DrawCloseButton(*at(420, 220), CRect(0, 0, 14, 14), 2);
    theme.DrawCloseButton(*at(450, 220), CRect(0, 0, 14, 14), 1);
    dc.SetOrigin(0, 0);

    // Row 5: text in every state, the caret, indexed fonts.
    label(10, 290, "Text: normal, disabled, highlighted, both; at a baseline; caret");
    const std::uint32_t flags[] = {0, UILib::TextDisabled, UILib::TextHighlighted,
                                   UILib::TextHighlighted | UILib::TextDisabled};
    for (std::int32_t i = 0; i < 4; ++i)
    {
        theme.DrawIndexedText(dc, 0, CRect(10 + i * 90, 298, 95 + i * 90, 318), 0, 0, "Some text", flags[i]);
    }
    theme.DrawIndexedTextAt(dc, 0, CPoint(380, 313), "Edit text", UILib::TextHighlighted);
    theme.DrawIndexedTextAt(dc, 0, CPoint(460, 313), "Edit", 0);
    theme.DrawCaret(dc, 0, CPoint(460 + theme.GetTextWidth(0, "Edit") + 1, 316));
    theme.DrawIndexedTextAt(dc, 1, CPoint(520, 313), "Fixed 0123", 0);
    theme.DrawIndexedTextAt(dc, 7, CPoint(620, 313), "Bold", 0);

    // Row 6: caption bars and group frames.
    label(10, 345, "Caption bars (active, inactive) and group frames");
    theme.DrawCaptionBar(*at(10, 352), CPoint(0, 0), 220, "Active dialog", true);
    theme.DrawCloseButton(*at(213, 353), CRect(0, 0, 14, 14), 2);
    theme.DrawCaptionBar(*at(10, 376), CPoint(0, 0), 220, "Inactive dialog", false);
    theme.DrawGroupFrame(*at(250, 352), CRect(0, 0, 140, 100), "Group box");
    theme.DrawGroupFrame(*at(400, 352), CRect(0, 0, 80, 100), "A caption wider than the frame");
    theme.DrawGroupFrame(*at(490, 352), CRect(0, 0, 100, 100), "");
    // The origin is still (250, 352), so the check box and its label land inside the first group
    // frame.
    theme.DrawCheckBox(*at(250, 352), CPoint(10, 25), 1, false);
    theme.DrawIndexedTextAt(dc, 0, CPoint(30, 37), "Inside", 0);
    dc.SetOrigin(0, 0);

    EXPECT_EQ(Hex(sheet.At(700, 10)), Hex(kFace));
    // The PNG is for looking at; the test checks only that writing it succeeds. The last argument
    // passes the 720-pixel width as the row stride.
    const std::filesystem::path folder = QUARROW_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(UILib::WritePixelsPng((folder / "standard_visualization.png").string(), 720, 470,
                                      sheet.canvas.block.data(), 720));
}
