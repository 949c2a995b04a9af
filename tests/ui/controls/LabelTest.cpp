/*
 * Tests the label control's defaults, its setters, line breaking and sizing, painting, bitmaps and
 * layout loading, mostly by reading properties and by probing composed pixels against the theme's
 * face colour. The fixture measures text with the theme's default font, tells whether the root
 * canvas still has dirty rectangles, and finds either the bounding box of the pixels that differ
 * from a background colour or the darkest pixel of an area. One test types a text out a character
 * at a time and compares each partial repaint with a whole repaint of the label.
 */
#include "ControlBench.h"
#include "PropertyAccess.h"

#include "platform/os/DebugOutput.h"
#include "ui/Canvas.h"
#include "ui/Localizer.h"
#include "ui/Visualization.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CRect;
using BaseLib::CSize;
using UILib::CLabel;

namespace
{

const CColor Face = StandardPalette(0);
const CColor DisabledGrey = StandardPalette(9);

class LabelTest : public ControlTest
{
protected:
    UILib::CVisualization* Theme() const { return UILib::VisualizationOf(*RootWindow()); }
    BaseLib::CResourcePtr<UILib::CFont> ThemeFont() const { return Theme()->GetFont(0); }
    std::int32_t LineHeight() const { return ThemeFont()->GetHeight(); }
    std::int32_t TextWidth(const char* text) const { return ThemeFont()->GetTextWidth(text); }
    // True when the root canvas holds no dirty rectangles, that is, when nothing has been
    // invalidated since the last Compose.
    bool RootIsClean() const { return RootWindow()->GetCanvas(false)->GetDirtyRects().GetCount() == 0; }

    // The rectangle of pixels that differ from the colour, empty when none does.
    CRect ChangedArea(const CRect& within, CColor background) const
    {
        // The box starts inside out, so the first differing pixel sets all four sides; when no
        // pixel differs, left stays at or beyond right and an empty rectangle is returned. A
        // single differing pixel at (5, 7) gives (5, 7, 6, 8).
        CRect found(within.right, within.bottom, within.left, within.top);
        for (std::int32_t y = within.top; y < within.bottom; ++y)
        {
            for (std::int32_t x = within.left; x < within.right; ++x)
            {
                if (Pixel(x, y) != background)
                {
                    found.left = std::min(found.left, x);
                    found.top = std::min(found.top, y);
                    found.right = std::max(found.right, x + 1);
                    found.bottom = std::max(found.bottom, y + 1);
                }
            }
        }
        return found.left < found.right ? found : CRect();
    }
    // The darkest pixel of the rectangle by its sum of red, green and blue.
    CColor Darkest(const CRect& within) const
    {
        // The search starts at opaque white, so white comes back when nothing is darker; on equal
        // sums the first pixel found in row order is kept.
        CColor darkest(255, 255, 255, 255);
        for (std::int32_t y = within.top; y < within.bottom; ++y)
        {
            for (std::int32_t x = within.left; x < within.right; ++x)
            {
                const CColor c = Pixel(x, y);
                if (c.GetRed() + c.GetGreen() + c.GetBlue() <
                    darkest.GetRed() + darkest.GetGreen() + darkest.GetBlue())
                {
                    darkest = c;
                }
            }
        }
        return darkest;
    }
};

TEST_F(LabelTest, ANewLabelShowsLabelAtTheSizeOfItsText)
{
    // A new label, not yet placed, takes its size from the default text in the theme's font.
    auto* label = new CLabel();
    EXPECT_EQ(std::string(label->GetText()), "Label");
    EXPECT_EQ(label->GetSize(), CSize(TextWidth("Label"), LineHeight()));
    Place(label, 10, 10, 60, 20, nullptr);
    EXPECT_EQ(label->GetDebugDescription(), "CLabel Label = Label");
    EXPECT_EQ(Property(*label, "Font Color"), "(0, 0, 0, 255)") << "opaque black until a colour is set";
    EXPECT_FALSE(label->HasOwnFontColor());
    EXPECT_EQ(label->GetFont().Get(), ThemeFont().Get()) << "without an own font the theme's default";
}

TEST_F(LabelTest, SettersChangeOnlyWhatTheyMust)
{
    auto* label = Make<CLabel>(10, 10, 50, 20);
    label->SetText("Hello");
    Compose();
    // Compose leaves nothing dirty, so the checks below see only what each setter invalidates.
    ASSERT_TRUE(RootIsClean());
    label->SetText("Hello");
    EXPECT_TRUE(RootIsClean()) << "the same text again does not invalidate";
    label->SetText("Hello!");
    EXPECT_FALSE(RootIsClean());

    // "@" keys: found in the table, or the localizer's answer for a missing key (the key itself).
    UILib::CLocalizer::GetInstance().AddText("", "@label.greeting", "Good day");
    label->SetText("@label.greeting");
    EXPECT_EQ(std::string(label->GetText()), "Good day");
    label->SetText("@label.missing");
    EXPECT_EQ(std::string(label->GetText()), "@label.missing");

    // A bitmap empties the text; an empty text then changes nothing, another text drops the bitmap.
    const std::string file = WriteBitmap("face.png", 30, 12, CColor(0, 0, 255, 255));
    label->SetBitmapFile(file.c_str());
    ASSERT_TRUE(label->GetBitmap().IsValid());
    EXPECT_EQ(std::string(label->GetText()), "");
    // The Bitmap property reads back the bitmap's own file name, not the path that was passed in.
    EXPECT_EQ(Property(*label, "Bitmap"), std::string(label->GetBitmap().GetFileName()));
    EXPECT_EQ(label->GetDebugDescription(),
              BaseLib::CString("CLabel Bitmap = ") + label->GetBitmap().GetFileName());
    label->SetText("");
    EXPECT_TRUE(label->GetBitmap().IsValid()) << "an empty text leaves the bitmap";
    label->SetText("words");
    EXPECT_FALSE(label->GetBitmap().IsValid());
    EXPECT_EQ(std::string(label->GetText()), "words");

    // Word wrap and auto-enlarge exclude each other: the later switch wins.
    label->SetWordWrap(true);
    EXPECT_FALSE(label->GetAutoEnlarge());
    label->SetAutoEnlarge(true);
    EXPECT_FALSE(label->GetWordWrap());
    EXPECT_TRUE(label->GetAutoEnlarge());

    // Background off makes the window transparent; on again leaves it so.
    EXPECT_EQ(Property(*label, "Transparent"), "false");
    label->SetBackground(false);
    EXPECT_EQ(Property(*label, "Transparent"), "true");
    // Turning the background back on leaves the window transparent.
    label->SetBackground(true);
    EXPECT_EQ(Property(*label, "Transparent"), "true");

    label->SetFontColor(CColor(255, 0, 0, 255));
    EXPECT_TRUE(label->HasOwnFontColor());
    EXPECT_EQ(Property(*label, "Font Color"), "(255, 0, 0, 255)");
}

// A text typed out character by character: a left-aligned label repaints only around the new characters
// where its lines stay in place (and the whole label where they move: a new line, a re-break, another
// alignment), and every step paints the picture a whole repaint of the label paints.
TEST_F(LabelTest, ATextTypedOutRepaintsAroundItsNewCharactersAndLooksAsRepaintedWhole)
{
    struct Case
    {
        const char* what;
        // Alignment codes as used throughout this file: 1 is left or top, 0 is centre and 2 is
        // right or bottom.
        int horizontal;
        int vertical;
        bool wordWrap;
        const char* text;
        bool narrow; // a character added within its line repaints a narrow area
    };
    const Case cases[] = {
        {"left, top, lines broken by hand", 1, 1, false, "Typed out, AVA Wj\nline by line.\nThird", true},
        {"left, bottom", 1, 2, false, "Typed\nout WAVE", true},
        {"centred", 0, 0, false, "Centred\ntext", false},
        {"right, word wrap", 2, 1, true, "one two three four five six", false},
        {"left, word wrap", 1, 1, true, "one two three four five six seven", true},
    };
    constexpr std::int32_t kLeft = 20;
    constexpr std::int32_t kTop = 20;
    constexpr std::int32_t kWidth = 180;
    // Five lines high, so wrapped and hand-broken texts fit without clipping.
    const std::int32_t height = 5 * LineHeight();
    const CRect area(kLeft, kTop, kLeft + kWidth, kTop + height);
    // Copies the label's area row by row, so two pictures can be compared pixel for pixel.
    const auto picture = [&] {
        std::vector<CColor> pixels;
        for (std::int32_t y = area.top; y < area.bottom; ++y)
        {
            for (std::int32_t x = area.left; x < area.right; ++x)
            {
                pixels.push_back(Pixel(x, y));
            }
        }
        return pixels;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* label = Make<CLabel>(kLeft, kTop, kWidth, height);
        label->SetAlignment(c.horizontal, c.vertical);
        label->SetWordWrap(c.wordWrap);
        label->SetFontColor(CColor(20, 20, 120, 255));
        const std::string text = c.text;
        // The first character is composed on its own, so the loop starts on a clean canvas and
        // each step's dirty rectangles come from that step alone.
        label->SetText(text.substr(0, 1).c_str());
        Compose();
        int narrowSteps = 0;
        for (std::size_t length = 2; length <= text.size(); ++length)
        {
            SCOPED_TRACE("typed \"" + text.substr(0, length) + "\"");
            // The line count before the change tells whether this step added or re-broke a line.
            const std::int32_t linesBefore = label->GetLineCount();
            label->SetText(text.substr(0, length).c_str());
            const BaseLib::CRectList& dirty = RootWindow()->GetCanvas(false)->GetDirtyRects();
            // The union of all dirty rectangles; it starts empty, so the first rectangle is taken
            // as it is.
            CRect repainted;
            for (std::uint32_t i = 0; i < dirty.GetCount(); ++i)
            {
                const CRect& r = dirty[i];
                repainted =
                    repainted.IsEmpty()
                        ? r
                        : CRect(std::min(repainted.left, r.left), std::min(repainted.top, r.top),
                                std::max(repainted.right, r.right), std::max(repainted.bottom, r.bottom));
            }
            ASSERT_FALSE(repainted.IsEmpty());
            // Only steps that keep the line count and add a character other than a space are held
            // to the narrow limit: at most three line heights wide, that is 48 pixels for a
            // 16-pixel font.
            if (c.narrow && label->GetLineCount() == linesBefore && text[length - 1] != ' ')
            {
                EXPECT_LE(repainted.right - repainted.left, 3 * LineHeight())
                    << "a character repaints a line";
                ++narrowSteps;
            }
            else if (!c.narrow)
            {
                // A centred or right-aligned label shifts its whole line, so each step repaints
                // the full 180-pixel width.
                EXPECT_EQ(repainted.right - repainted.left, kWidth);
            }
            Compose();
            const std::vector<CColor> typed = picture();
            // Invalidating the whole label and composing again gives the reference picture that
            // the partial repaint has to match.
            label->Invalidate(false);
            Compose();
            ASSERT_TRUE(typed == picture()) << "the step left pixels a whole repaint paints otherwise";
        }
        // Only narrow cases can count a narrow step, and each of them must count at least one.
        EXPECT_EQ(narrowSteps > 0, c.narrow);
        // Destroying the label and composing leaves a clean root for the next case.
        label->Destroy();
        Compose();
    }
}

TEST_F(LabelTest, AFontDescriptionThatGivesNoFontFallsBackToTheThemeWithOneTrace)
{
    auto* label = Make<CLabel>(10, 10, 50, 20);
    {
        // Captures the debug output while the bad font is set: exactly one line, and it names the
        // text that was given.
        Platform::DebugOutputCapture trace;
        SetProperty(*label, "Font", "not xml");
        const std::string text = trace.Text();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("not xml"), std::string::npos) << text;
    }
    EXPECT_EQ(label->GetFont().Get(), ThemeFont().Get());

    // A real description round-trips: written back as XML text, read again into the same font.
    const std::string bigger = "<font type=\"alphabitmapfont\" height=\"24\" weight=\"5\"/>";
    SetProperty(*label, "Font", bigger);
    ASSERT_TRUE(label->GetFont());
    EXPECT_NE(label->GetFont().Get(), ThemeFont().Get());
    EXPECT_EQ(label->GetFont()->GetHeight(), 24);
    const std::string description = Property(*label, "Font");
    auto* other = Make<CLabel>(10, 40, 50, 20);
    SetProperty(*other, "Font", description);
    // The same description resolves to the same shared font object, not merely an equal one.
    EXPECT_EQ(other->GetFont().Get(), label->GetFont().Get());
}

TEST_F(LabelTest, LinesAndSizing)
{
    // A 1 by 1 label grows to the largest line width and two line heights once its text is set.
    auto* label = Make<CLabel>(10, 10, 1, 1);
    label->SetText("a\nb");
    ASSERT_EQ(label->GetLineCount(), 2);
    EXPECT_EQ(std::string(label->GetTextLine(0)), "a") << "the line feed is cut";
    EXPECT_EQ(std::string(label->GetTextLine(1)), "b");
    EXPECT_EQ(label->GetSize().cy, 2 * LineHeight());
    EXPECT_EQ(label->GetSize().cx, std::max(TextWidth("a"), TextWidth("b")));

    // Auto-enlarge only grows; an exact fit shrinks.
    label->SetText("a much longer single line");
    const CSize grown = label->GetSize();
    EXPECT_EQ(grown.cx, TextWidth("a much longer single line"));
    label->SetText("x");
    EXPECT_EQ(label->GetSize(), grown) << "a label never shrinks by itself";
    // SizeToContent(false) does not shrink the label; SizeToContent(true) fits it exactly to one
    // line of "x".
    label->SizeToContent(false);
    EXPECT_EQ(label->GetSize(), grown);
    label->SizeToContent(true);
    EXPECT_EQ(label->GetSize(), CSize(TextWidth("x"), LineHeight()));

    // Word wrap re-breaks when the size changes.
    label->SetWordWrap(true);
    label->SetText("one two three four five");
    // A width just over "three" leaves room for one word per line, so the five words take at least
    // four lines.
    label->SetSize(TextWidth("three") + 4, 200);
    EXPECT_GE(label->GetLineCount(), 4);
    label->SetSize(TextWidth("one two three four five") + 10, 200);
    EXPECT_EQ(label->GetLineCount(), 1);
}

TEST_F(LabelTest, PaintProbes)
{
    // Background on: the face colour around the text.
    auto* plain = Make<CLabel>(20, 20, 120, 30);
    plain->SetText("Text");
    Compose();
    EXPECT_EQ(Pixel(21, 21), Face);
    EXPECT_EQ(Pixel(138, 48), Face);
    EXPECT_FALSE(ChangedArea(CRect(20, 20, 140, 50), Face).IsEmpty());

    // Own colour red: the changed pixels lie inside the centred text box; the most covered are pure red.
    auto* red = Make<CLabel>(20, 60, 120, 30);
    red->SetText("Red");
    red->SetFontColor(CColor(255, 0, 0, 255));
    Compose();
    const CSize content = red->GetContentSize();
    // The content box is centred in the 120 by 30 label with one pixel of slack on the right and
    // the bottom; content of 30 by 16 gives left 65, right 96, top 67 and bottom 84.
    const CRect box(20 + (120 - content.cx) / 2, 60 + (30 - content.cy) / 2, 20 + (120 + content.cx) / 2 + 1,
                    60 + (30 + content.cy) / 2 + 1);
    const CRect changed = ChangedArea(CRect(20, 60, 140, 90), Face);
    ASSERT_FALSE(changed.IsEmpty());
    EXPECT_GE(changed.left, box.left);
    EXPECT_GE(changed.top, box.top);
    EXPECT_LE(changed.right, box.right);
    EXPECT_LE(changed.bottom, box.bottom);
    bool pureRed = false;
    for (std::int32_t y = changed.top; y < changed.bottom; ++y)
    {
        for (std::int32_t x = changed.left; x < changed.right; ++x)
        {
            pureRed = pureRed || Pixel(x, y) == CColor(255, 0, 0, 255);
            // Blending the face colour with red keeps red at or above green in every shade.
            EXPECT_GE(Pixel(x, y).GetRed(), Pixel(x, y).GetGreen()) << "only shades between face and red";
        }
    }
    EXPECT_TRUE(pureRed);

    // Left and right alignment put the text in that half.
    auto* left = Make<CLabel>(20, 100, 200, 30);
    left->SetText("Left");
    left->SetHorizontalAlignment(1);
    auto* right = Make<CLabel>(20, 140, 200, 30);
    right->SetText("Right");
    right->SetAlignment(2, 0);
    Compose();
    const CRect leftText = ChangedArea(CRect(20, 100, 220, 130), Face);
    const CRect rightText = ChangedArea(CRect(20, 140, 220, 170), Face);
    ASSERT_FALSE(leftText.IsEmpty());
    ASSERT_FALSE(rightText.IsEmpty());
    // The labels run from x 20 to 220, so 120 splits them into halves.
    EXPECT_LT(leftText.right, 120);
    EXPECT_GE(rightText.left, 120);

    // A disabled label draws its text in the theme's disabled grey.
    auto* disabled = Make<CLabel>(20, 180, 120, 30);
    disabled->SetText("Off");
    disabled->SetDisabled(true);
    Compose();
    EXPECT_EQ(Darkest(CRect(20, 180, 140, 210)), DisabledGrey);

    // Write Alpha with background off on an own canvas leaves the corners with alpha 0.
    auto* holder = Make<UILib::CWindow>(300, 20, 100, 40);
    // With its own canvas the holder keeps its pixels there, and they are read in the holder's own
    // coordinates.
    holder->SetOwnCanvas(true);
    auto* clear = Make<CLabel>(0, 0, 100, 40, holder);
    clear->SetBackground(false);
    clear->SetWriteAlpha(true);
    clear->SetText("A");
    Compose();
    UILib::CCanvas* canvas = holder->GetCanvas(false);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetPixel(1, 1).GetAlpha(), 0);
    EXPECT_EQ(canvas->GetPixel(98, 38).GetAlpha(), 0);
}

TEST_F(LabelTest, BitmapPlacementAndAlphaHitTest)
{
    // Left half opaque, right half transparent.
    std::vector<CColor> pixels(8 * 4);
    for (std::int32_t y = 0; y < 4; ++y)
    {
        for (std::int32_t x = 0; x < 8; ++x)
        {
            pixels[static_cast<std::size_t>(y * 8 + x)] = x < 4 ? CColor(0, 255, 0, 255) : CColor(0, 0, 0, 0);
        }
    }
    auto* label = Make<CLabel>(10, 10, 20, 10);
    label->SetBitmapFile(WriteBitmap("half.png", 8, 4, pixels).c_str());
    EXPECT_EQ(label->GetSize(), CSize(20, 10)) << "already larger than the bitmap";
    // The bitmap is centred: (20 - 8) / 2 = 6 and (10 - 4) / 2 = 3.
    EXPECT_EQ(label->GetBitmapPlacement(), BaseLib::CPoint(6, 3));
    // Hit tests use label coordinates: x 7 is bitmap column 1 (opaque), x 11 is column 5
    // (transparent), and x 2 lies left of the bitmap, which starts at 6.
    EXPECT_TRUE(label->HitTestBitmapAlpha(7, 4));
    EXPECT_FALSE(label->HitTestBitmapAlpha(11, 4)) << "a transparent pixel";
    EXPECT_FALSE(label->HitTestBitmapAlpha(2, 4)) << "outside the bitmap";
    EXPECT_FALSE(label->HitTestBitmapAlpha(-1, 4));
    label->SetAlignment(1, 1);
    EXPECT_EQ(label->GetBitmapPlacement(), BaseLib::CPoint(0, 0));
    Compose();
    EXPECT_EQ(Pixel(10, 10), CColor(0, 255, 0, 255));
    // Screen x 15 is label column 5, which at placement (0, 0) is a transparent bitmap column.
    EXPECT_EQ(Pixel(15, 10), Face) << "the transparent half blends over the background";

    // A missing file shows the factory's placeholder.
    label->SetBitmapFile("no-such-bitmap.png");
    EXPECT_TRUE(label->GetBitmap().IsPlaceholder());
}

TEST_F(LabelTest, ALayoutFileSetsAllNineProperties)
{
    // The font description is XML-escaped because it sits inside an attribute value.
    const std::string font = "&lt;font type=&quot;alphabitmapfont&quot; height=&quot;20&quot;/&gt;";
    const std::string path =
        WriteLayout("label.xml", "<window type=\"CLabel\">\n"
                                 "  <property name=\"Text\" value=\"First\"/>\n"
                                 "  <property name=\"Background\" value=\"false\"/>\n"
                                 "  <property name=\"Word Wrap\" value=\"true\"/>\n"
                                 "  <property name=\"Auto-Enlarge\" value=\"false\"/>\n"
                                 "  <property name=\"H-Alignment\" value=\"Left\"/>\n"
                                 "  <property name=\"V-Alignment\" value=\"Bottom\"/>\n"
                                 "  <property name=\"Font\" value=\"" +
                                     font +
                                     "\"/>\n"
                                     "  <property name=\"Font Color\" value=\"(10, 20, 30, 255)\"/>\n"
                                     "</window>\n"
                                     "<window type=\"CLabel\">\n"
                                     "  <property name=\"Bitmap\" value=\"std_close.png\"/>\n"
                                     "  <property name=\"H-Alignment\" value=\"right\"/>\n"
                                     "</window>\n");
    std::vector<UILib::CWindow*> windows;
    {
        Platform::DebugOutputCapture trace;
        ASSERT_TRUE(Factory()->LoadLayoutWindows(path, RootWindow(), &windows));
        // The second label's lower-case "right" is not a known alignment name, and the trace names
        // it.
        EXPECT_NE(trace.Text().find("right"), std::string::npos) << "the bad enum name is traced";
    }
    ASSERT_EQ(windows.size(), 2u);
    UILib::CWindow& first = *windows[0];
    EXPECT_STREQ(first.GetClassName(), "CLabel");
    EXPECT_EQ(Property(first, "Text"), "First");
    EXPECT_EQ(Property(first, "Background"), "false");
    EXPECT_EQ(Property(first, "Word Wrap"), "true");
    EXPECT_EQ(Property(first, "Auto-Enlarge"), "false");
    EXPECT_EQ(Property(first, "H-Alignment"), "Left");
    EXPECT_EQ(Property(first, "V-Alignment"), "Bottom");
    EXPECT_NE(Property(first, "Font").find("height=\"20\""), std::string::npos) << Property(first, "Font");
    EXPECT_EQ(static_cast<CLabel&>(first).GetFont()->GetHeight(), 20);
    EXPECT_EQ(Property(first, "Font Color"), "(10, 20, 30, 255)");
    UILib::CWindow& second = *windows[1];
    EXPECT_NE(Property(second, "Bitmap").find("std_close.png"), std::string::npos);
    EXPECT_FALSE(static_cast<CLabel&>(second).GetBitmap().IsPlaceholder());
    EXPECT_EQ(Property(second, "H-Alignment"), "Center") << "an unknown name reads as the first";
}

TEST_F(LabelTest, AlignmentPicture)
{
    const char* const horizontal[] = {"Left", "Center", "Right"};
    const char* const vertical[] = {"Top", "Center", "Bottom"};
    // Maps each name, in the order of the arrays above, to its alignment code.
    const int horizontalCode[] = {1, 0, 2};
    const int verticalCode[] = {1, 0, 2};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            auto* label = Make<CLabel>(10 + column * 130, 10 + row * 50, 120, 40);
            label->SetText(BaseLib::CString(vertical[row]) + " " + horizontal[column]);
            label->SetAlignment(horizontalCode[column], verticalCode[row]);
            Compose();
            // Each cell is the label's 120 by 40 rectangle, on a pitch of 130 across and 50 down.
            const CRect cell(10 + column * 130, 10 + row * 50, 130 + column * 130, 50 + row * 50);
            const CRect text = ChangedArea(cell, Face);
            ASSERT_FALSE(text.IsEmpty());
            // Left/top text starts near the cell's start, right/bottom ends near its end.
            if (column == 0)
            {
                EXPECT_LT(text.left - cell.left, 4);
            }
            if (column == 2)
            {
                EXPECT_LT(cell.right - text.right, 4);
            }
            if (row == 0)
            {
                // Top- and bottom-aligned text may sit up to half a line height from the cell's
                // edge.
                EXPECT_LT(text.top - cell.top, LineHeight() / 2 + 1);
            }
            if (row == 2)
            {
                EXPECT_LT(cell.bottom - text.bottom, LineHeight() / 2 + 1);
            }
        }
    }
    auto* wrapped = Make<CLabel>(10, 170, 120, 100);
    wrapped->SetWordWrap(true);
    wrapped->SetText("A wrapped label breaks its words at the window's width.");
    // The size is set again after the text so that the words are broken at the 120-pixel width.
    wrapped->SetSize(120, 100);
    EXPECT_GT(wrapped->GetLineCount(), 2);
    auto* bitmap = Make<CLabel>(140, 170, 60, 40);
    bitmap->SetBitmapFile(WriteBitmap("blue.png", 40, 24, CColor(40, 80, 220, 255)).c_str());
    auto* coloured = Make<CLabel>(210, 170, 120, 30);
    coloured->SetText("Coloured");
    coloured->SetFontColor(CColor(200, 0, 0, 255));
    auto* disabled = Make<CLabel>(210, 210, 120, 30);
    disabled->SetText("Disabled");
    disabled->SetDisabled(true);
    Compose();
    // (170, 190) is the centre of the 60 by 40 bitmap label, which the centred 40 by 24 bitmap
    // covers.
    EXPECT_EQ(Pixel(170, 190), CColor(40, 80, 220, 255));
    EXPECT_FALSE(SavePicture("label_alignments").empty());
}

} // namespace
