/*
 * Tests three animated label controls: CSimpleAnimatedLabel, which cuts one bitmap strip into
 * frames; CAnimatedLabel, a layer that holds its own list of frames with display times; and
 * CMultiLayerAnimatedLabel, which builds a stack of such layers from an XML file. The fixture
 * steps the bench clock in 10 ms frames, and Watch turns the frame a label shows into runs of
 * frame index and duration. ExpectTimeline checks those runs against expected ones. WriteStrip and
 * WriteAnimation write the bitmaps and XML files the tests load. Painted output is checked with
 * AreaIs after Compose, and failure traces with DebugOutputCapture.
 */
#include "ControlBench.h"
#include "PropertyAccess.h"

#include "platform/os/DebugOutput.h"
#include "ui/BitmapFactory.h"
#include "ui/Panel.h"
#include "ui/controls/AnimatedLabel.h"
#include "ui/controls/MultiLayerAnimatedLabel.h"
#include "ui/controls/SimpleAnimatedLabel.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CRect;
using BaseLib::CSize;
using UILib::CAnimatedLabel;
using UILib::CMultiLayerAnimatedLabel;
using UILib::CSimpleAnimatedLabel;

namespace
{

// The colour the tests expect wherever a label paints its own background around the frame box.
const CColor Face = StandardPalette(0);
// Four distinct opaque colours. Frame i of a written strip is filled with StripColours[i % 4], so
// AreaIs can tell which frame is on screen.
const CColor StripColours[4] = {
    {220, 40, 40, 255}, {40, 180, 40, 255}, {40, 40, 220, 255}, {230, 200, 30, 255}};

// One frame held on screen: its index and for how long.
struct Shown
{
    int frame;
    // Grows in 10 ms steps, one per bench frame counted by Watch or by a test's own follow lambda.
    std::int64_t ms;
};

// Formats runs as "frame:ms " pairs for failure messages; for example {{0, 100}, {1, 40}} gives
// "0:100 1:40 ".
std::string Describe(const std::vector<Shown>& runs)
{
    std::string text;
    for (const Shown& run : runs)
    {
        text += std::to_string(run.frame) + ":" + std::to_string(run.ms) + " ";
    }
    return text;
}

// The runs match the expected ones frame by frame; each lasts its time or one 10 ms frame more (a timer
// re-armed by its own tick may fire a frame late). Every expected run must have ended.
void ExpectTimeline(const std::vector<Shown>& runs, const std::vector<Shown>& expected)
{
    // The last run Watch returns is cut off when the time ends. Requiring strictly more runs than
    // expected means each expected run was followed by a change of frame, so every expected
    // duration is complete.
    ASSERT_GT(runs.size(), expected.size()) << Describe(runs);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(runs[i].frame, expected[i].frame) << "run " << i << " of " << Describe(runs);
        // Together with the next check this gives a window of one frame; an expected 100 accepts
        // 100 or 110.
        EXPECT_GE(runs[i].ms, expected[i].ms) << "run " << i << " of " << Describe(runs);
        EXPECT_LE(runs[i].ms, expected[i].ms + 10) << "run " << i << " of " << Describe(runs);
    }
}

// Builds on the bench's ControlTest, whose Frame, Now, Advance, Make and Compose the helpers and
// tests below rely on.
class AnimatedLabelTest : public ControlTest
{
protected:
    // Runs 10 ms frames for totalMs and returns the frames shown with their times; the last run is cut
    // off by the end of the time.
    std::vector<Shown> Watch(const std::function<int()>& current, std::int64_t totalMs)
    {
        // The frame shown before any time passes opens the first run, at 0 ms.
        std::vector<Shown> runs{{current(), 0}};
        // The loop counts each Frame() as 10 ms. With totalMs 1200 it runs until Now() reaches the
        // end, about 120 frames.
        const std::int64_t end = Now() + totalMs;
        while (Now() < end)
        {
            Frame();
            // Time is added before the frame is checked, so a frame that changes during a step is
            // credited to the run it leaves. Starting at 0 and seeing 0, then 1, then 1 gives {0,
            // 20}, {1, 10}.
            runs.back().ms += 10;
            if (current() != runs.back().frame)
            {
                runs.push_back({current(), 0});
            }
        }
        return runs;
    }
    std::vector<Shown> Watch(CSimpleAnimatedLabel* label, std::int64_t totalMs)
    {
        // Each overload only adapts a label type's GetCurrentFrame to the generic recorder above.
        return Watch([label] { return label->GetCurrentFrame(); }, totalMs);
    }
    std::vector<Shown> Watch(CAnimatedLabel* layer, std::int64_t totalMs)
    {
        return Watch([layer] { return layer->GetCurrentFrame(); }, totalMs);
    }

    // A strip of `frames` frames of w × h, frame i filled with StripColours[i % 4].
    std::string WriteStrip(const std::string& name, int frames, std::int32_t w, std::int32_t h)
    {
        // Pixels are pushed row by row across the full strip width of w * frames.
        std::vector<CColor> pixels;
        for (std::int32_t y = 0; y < h; ++y)
        {
            for (std::int32_t x = 0; x < w * frames; ++x)
            {
                // x / w picks the frame a column belongs to; with w 20, column 45 is in frame 2
                // and gets StripColours[2].
                pixels.push_back(StripColours[(x / w) % 4]);
            }
        }
        // Returns what WriteBitmap gives back, which the tests pass on as the "Bitmap" property.
        return WriteBitmap(name, w * frames, h, pixels);
    }

    std::string WriteAnimation(const std::string& name, const std::string& body)
    {
        // Prepends the XML declaration, so callers write only the elements.
        return WriteText(name, "<?xml version=\"1.0\"?>\n" + body);
    }

    // The number of lines in a trace.
    static int Lines(const std::string& text)
    {
        // Counts newline characters. One trace line that ends in '\n' counts as 1.
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(AnimatedLabelTest, ANewSimpleLabelStartsStoppedAtFortyMillisecondsPerFrame)
{
    // Created by type name through the factory rather than Make, so it is deleted by hand at the
    // end of its block.
    auto* label = static_cast<CSimpleAnimatedLabel*>(Factory()->CreateWindowOfType("CSimpleAnimatedLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetSize(), CSize(30, 30));
    EXPECT_EQ(std::string(label->GetDebugDescription()), "CSimpleAnimatedLabel");
    // Every default is read back as the text of its property, so enum and bool values appear as
    // names and "true"/"false".
    const std::pair<const char*, const char*> defaults[] = {
        {"Bitmap", ""},         {"Background", "true"},     {"AnimMode", "Forwards"},
        {"Frames", "1"},        {"Speed (ms/frame)", "40"}, {"Loop Delay (ms)", "0"},
        {"Current Frame", "0"}, {"Playing", "false"}};
    for (const auto& [name, value] : defaults)
    {
        EXPECT_EQ(Property(*label, name), value) << name;
    }
    UILib::CWindow::Delete(label);

    UILib::CWindow* layer = Factory()->CreateWindowOfType("CAnimatedLabel");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(std::string(layer->GetDebugDescription()), "CAnimatedLabel");
    EXPECT_EQ(layer->GetSize(), CSize(1, 1));
    UILib::CWindow::Delete(layer);

    UILib::CWindow* stack = Factory()->CreateWindowOfType("CMultiLayerAnimatedLabel");
    ASSERT_NE(stack, nullptr);
    // The multi-layer label has no description of its own and reports the one it inherits.
    EXPECT_EQ(std::string(stack->GetDebugDescription()), "CWindow") << "inherited";
    EXPECT_EQ(Property(*stack, "Background"), "true") << "true without layers";
    UILib::CWindow::Delete(stack);
}

TEST_F(AnimatedLabelTest, TheRegistrationsFollowTheWindowsOwnInOrder)
{
    auto* label = Make<CSimpleAnimatedLabel>(0, 0, 30, 30);
    auto* stack = Make<CMultiLayerAnimatedLabel>(0, 0, 30, 30);
    UILib::CPropertyList labelList;
    UILib::CPropertyList stackList;
    label->GetProperties(labelList);
    stack->GetProperties(stackList);
    // The first 11 entries are the ones every window registers; the bare CAnimatedLabel below has
    // exactly 11. So the simple label's own eight start at index 11, and the container's two at 11
    // and 12.
    ASSERT_EQ(labelList.size(), 19u);
    ASSERT_EQ(stackList.size(), 13u);

    struct Registration
    {
        const char* name;
        const char* tooltip;
        int defaultValue; // int registrations only, with their range
        int minimum;
        int maximum;
    };
    // The largest value of a 32-bit int, used as the upper bound of every int range.
    const int largest = 2147483647;
    // Listed in registration order. Rows that are not int registrations carry zeros for default,
    // minimum and maximum.
    const Registration own[] = {
        {"Bitmap", "Bitmap that appears on label", 0, 0, 0},
        {"Background", "Fill background with color?", 0, 0, 0},
        {"AnimMode", "Animation Mode", 0, 0, 0},
        {"Frames", "Number of Frames", 1, 1, largest},
        {"Speed (ms/frame)", "Animation speed in ms per frame", 1, 100, largest},
        {"Loop Delay (ms)", "Delay between two loop cycles in ms", 0, 0, largest},
        {"Current Frame", "Current frame", 0, 0, largest},
        {"Playing", "start or stop the animation", 0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(own); ++i)
    {
        const BaseLib::CGenericPropertyDescription* description = labelList[11 + i].GetDescription();
        SCOPED_TRACE(own[i].name);
        EXPECT_EQ(description->GetName(), own[i].name);
        EXPECT_EQ(description->GetDescription(), own[i].tooltip);
        EXPECT_EQ(labelList[11 + i].GetObject(), static_cast<void*>(label));
        // Only int registrations cast to the scalar description. Any other kind must have a table
        // row with maximum 0, so a row that expects a range but is not an int fails here.
        if (const auto* scalar =
                dynamic_cast<const BaseLib::CPropertyDescriptionGenericScalar<int>*>(description))
        {
            EXPECT_EQ(scalar->GetDefault(), own[i].defaultValue);
            EXPECT_EQ(scalar->GetMinimum(), own[i].minimum);
            EXPECT_EQ(scalar->GetMaximum(), own[i].maximum);
        }
        else
        {
            EXPECT_EQ(own[i].maximum, 0) << "an int registration";
        }
    }
    // The bitmap is a filename property whose filter lists the image types it accepts.
    const auto* bitmap = dynamic_cast<const BaseLib::CPropertyDescriptionGenericFilename<BaseLib::CString>*>(
        labelList[11].GetDescription());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(std::string(bitmap->GetFilter()),
              "*.png; *.gif; *.tga; *.jpg; *.jpeg; *.dds; *.bmp; *.tif; *.tiff");
    const auto* mode =
        dynamic_cast<const BaseLib::CPropertyDescriptionGenericEnum*>(labelList[13].GetDescription());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetValueNames(), (std::vector<std::string>{"Forwards", "Backwards", "PingPong",
                                                               "ForwardsOnce", "BackwardsOnce"}));
    EXPECT_EQ(mode->GetDefaultIndex(), 0);

    EXPECT_EQ(stackList[11].GetDescription()->GetName(), "Background");
    EXPECT_EQ(stackList[11].GetDescription()->GetDescription(), "Fill background with color?");
    EXPECT_EQ(stackList[12].GetDescription()->GetName(), "File");
    EXPECT_EQ(stackList[12].GetDescription()->GetDescription(), "Xml Animation File");
    const auto* file = dynamic_cast<const BaseLib::CPropertyDescriptionGenericFilename<BaseLib::CString>*>(
        stackList[12].GetDescription());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file->GetFilter()), "*.xml");

    UILib::CPropertyList layerList;
    // A bare layer registers only the 11 common window properties.
    Make<CAnimatedLabel>(0, 0, 10, 10)->GetProperties(layerList);
    EXPECT_EQ(layerList.size(), 11u) << "the animated label adds none";
}

TEST_F(AnimatedLabelTest, PropertiesClampIntoTheirRangeBeforeTheSetterRuleApplies)
{
    struct Case
    {
        const char* property;
        const char* written;
        const char* readBack;
    };
    // On a label of four frames; each case on a fresh label.
    const Case cases[] = {
        {"Current Frame", "10", "3"},
        {"Current Frame", "-2", "0"},
        {"Current Frame", "2", "2"},
        {"Loop Delay (ms)", "-5", "0"},
        {"Loop Delay (ms)", "3000", "3000"},
        {"Frames", "0", "1"},
        {"Speed (ms/frame)", "40", "100"},
        {"Speed (ms/frame)", "250", "250"},
        {"AnimMode", "pingpong", "Forwards"},
        {"AnimMode", "PingPong", "PingPong"},
        {"AnimMode", "BackwardsOnce", "BackwardsOnce"},
        {"Background", "TRUE", "false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.property) + " = " + c.written);
        auto* label = Make<CSimpleAnimatedLabel>(0, 0, 30, 30);
        label->SetFrameCount(4);
        SetProperty(*label, c.property, c.written);
        EXPECT_EQ(Property(*label, c.property), c.readBack);
        UILib::CWindow::Delete(label);
    }

    // The setters' own rules, below the ranges of the properties.
    auto* label = Make<CSimpleAnimatedLabel>(0, 0, 30, 30);
    // Called directly, the setters skip the property ranges. Here a negative frame count becomes 1
    // and a negative loop delay becomes 0.
    label->SetFrameCount(-3);
    EXPECT_EQ(label->GetFrameCount(), 1);
    label->SetLoopDelay(-5);
    EXPECT_EQ(label->GetLoopDelay(), 0);
    label->SetFrameCount(4);
    label->SetCurrentFrame(-2);
    EXPECT_EQ(label->GetCurrentFrame(), 0);
    label->SetCurrentFrame(3);
    label->SetFrameCount(2);
    EXPECT_EQ(label->GetCurrentFrame(), 3) << "a lower count leaves the current frame";
}

TEST_F(AnimatedLabelTest, EachModeStepsThroughTheStripOnItsTimer)
{
    struct Case
    {
        const char* name;
        int mode;
        int frames;
        int startFrame;
        std::vector<Shown> expected;
        bool playingAfter; // after 1200 ms
    };
    // Every case runs at 100 ms per frame with a 50 ms loop delay, so the frame entered on a wrap
    // is held 150 ms. The starting frame is held a plain 100 ms. PingPong takes the delay only on
    // its return to frame 0, and the Once modes show three runs before their final frame.
    const Case cases[] = {
        {"forwards wraps to 0 and holds it for the loop delay",
         CSimpleAnimatedLabel::Forwards,
         4,
         0,
         {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {0, 150}, {1, 100}, {2, 100}, {3, 100}, {0, 150}},
         true},
        {"backwards wraps to the last frame and holds it for the loop delay",
         CSimpleAnimatedLabel::Backwards,
         4,
         0,
         {{0, 100}, {3, 150}, {2, 100}, {1, 100}, {0, 100}, {3, 150}, {2, 100}},
         true},
        {"ping-pong turns at both ends, the delay at frame 0",
         CSimpleAnimatedLabel::PingPong,
         4,
         0,
         {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {2, 100}, {1, 100}, {0, 150}, {1, 100}, {2, 100}},
         true},
        {"ping-pong of two frames holds frame 0 once per turn, with the delay",
         CSimpleAnimatedLabel::PingPong,
         2,
         0,
         {{0, 100}, {1, 100}, {0, 150}, {1, 100}, {0, 150}, {1, 100}, {0, 150}, {1, 100}},
         true},
        {"forwards once ends on the last frame",
         CSimpleAnimatedLabel::ForwardsOnce,
         4,
         0,
         {{0, 100}, {1, 100}, {2, 100}},
         false},
        {"backwards once ends on frame 0",
         CSimpleAnimatedLabel::BackwardsOnce,
         4,
         3,
         {{3, 100}, {2, 100}, {1, 100}},
         false},
        {"a single frame stops at the first tick", CSimpleAnimatedLabel::Forwards, 1, 0, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* label = Make<CSimpleAnimatedLabel>(0, 0, 30, 30);
        label->SetFrameCount(c.frames);
        label->SetSpeed(100);
        label->SetLoopDelay(50);
        label->SetAnimMode(c.mode);
        label->SetCurrentFrame(c.startFrame);
        label->Start();
        EXPECT_TRUE(label->IsPlaying());
        // 1200 ms covers at least two full turns of every looping case.
        const std::vector<Shown> runs = Watch(label, 1200);
        ExpectTimeline(runs, c.expected);
        EXPECT_EQ(label->IsPlaying(), c.playingAfter);
        EXPECT_EQ(Property(*label, "Playing"), c.playingAfter ? "true" : "false");
        if (!c.playingAfter)
        {
            // The end frame stays: it is the last run, and nothing follows it.
            const int last = c.mode == CSimpleAnimatedLabel::ForwardsOnce ? c.frames - 1 : 0;
            EXPECT_EQ(runs.size(), c.expected.size() + 1) << Describe(runs);
            EXPECT_EQ(label->GetCurrentFrame(), last);
        }
        UILib::CWindow::Delete(label);
    }
}

TEST_F(AnimatedLabelTest, PlayingResumesWhereItStoppedAndTheModeResetsTheTurn)
{
    auto* label = Make<CSimpleAnimatedLabel>(0, 0, 30, 30);
    SetProperty(*label, "Frames", "4");
    SetProperty(*label, "Speed (ms/frame)", "100");
    SetProperty(*label, "Playing", "true");
    // Waits at most 30 frames, 300 ms, for frame 2. At 100 ms per frame, frame 2 arrives after
    // about 200 ms.
    for (int i = 0; i < 30 && label->GetCurrentFrame() != 2; ++i)
    {
        Frame();
    }
    ASSERT_EQ(label->GetCurrentFrame(), 2);
    SetProperty(*label, "Playing", "false");
    EXPECT_EQ(Property(*label, "Playing"), "false");
    // Half a second with the timer stopped; the frame must not move.
    Advance(500);
    EXPECT_EQ(label->GetCurrentFrame(), 2) << "stopped";
    SetProperty(*label, "Playing", "true");
    EXPECT_EQ(label->GetCurrentFrame(), 2) << "resumes where it stood";
    // After resuming, frame 2 is held a full 100 ms again before frame 3.
    ExpectTimeline(Watch(label, 250), {{2, 100}, {3, 100}});

    // Ping-pong on its way down: setting the mode again turns it upwards.
    label->SetAnimMode(CSimpleAnimatedLabel::PingPong);
    label->SetCurrentFrame(2);
    label->Start();
    // From 2, ping-pong goes up to 3 and turns. After 250 ms it is back on 2, heading down.
    ExpectTimeline(Watch(label, 250), {{2, 100}, {3, 100}});
    ASSERT_EQ(label->GetCurrentFrame(), 2) << "going down";
    label->SetAnimMode(CSimpleAnimatedLabel::PingPong);
    // One 100 ms tick with slack. Had the direction not been reset, the next frame would have been
    // 1.
    Advance(110);
    EXPECT_EQ(label->GetCurrentFrame(), 3) << "the direction was reset upwards";

    // A new speed counts from the next timer on.
    label->SetSpeed(300);
    label->SetAnimMode(CSimpleAnimatedLabel::Forwards);
    label->Start();
    // Frame 3 is held 300 ms, then the wrap to 0. This label's loop delay is still its default 0,
    // so frame 0 is also held 300 ms.
    ExpectTimeline(Watch(label, 700), {{3, 300}, {0, 300}});
}

TEST_F(AnimatedLabelTest, SettersInvalidateOnlyOnChangeAndLeaveTheSizeAlone)
{
    const std::string strip = WriteStrip("strip.png", 4, 20, 12);
    auto* label = Make<CSimpleAnimatedLabel>(10, 10, 30, 30);
    // The root canvas has no dirty rectangles. The checks count on Compose leaving it so.
    const auto rootIsClean = [] { return RootWindow()->GetCanvas(false)->GetDirtyRects().GetCount() == 0; };
    Compose();
    // An empty name leaves the label without a bitmap.
    label->SetBitmapFile("");
    EXPECT_FALSE(label->GetBitmap().IsValid());
    EXPECT_TRUE(rootIsClean()) << "an empty name does nothing";
    SetProperty(*label, "Bitmap", strip);
    ASSERT_TRUE(label->GetBitmap().IsValid());
    EXPECT_FALSE(label->GetBitmap().IsPlaceholder());
    EXPECT_EQ(label->GetSize(), CSize(30, 30)) << "the window is not resized";
    EXPECT_FALSE(rootIsClean());
    Compose();
    // Setting the same file, frame count and frame again must add no dirty rectangles.
    label->SetBitmapFile(label->GetBitmapFile());
    label->SetFrameCount(1);
    label->SetCurrentFrame(0);
    EXPECT_TRUE(rootIsClean()) << "unchanged values do not repaint";

    // Fitting: one frame of the strip.
    label->SetFrameCount(4);
    // The strip is 80 × 12 with four frames, so one frame is 80 / 4 = 20 wide and 12 high.
    label->FitToContent(true);
    EXPECT_EQ(label->GetSize(), CSize(20, 12));
    label->SetSize(10, 40);
    // With false, the 10 × 40 label becomes 20 × 40: the width comes from the frame and the height
    // of 40 stays.
    label->FitToContent(false);
    EXPECT_EQ(label->GetSize(), CSize(20, 40));

    // Background off makes the window transparent; on again leaves it so.
    EXPECT_FALSE(label->IsTransparent());
    // Turning the background off makes the window transparent. Turning it on again does not undo
    // that.
    label->SetBackground(false);
    EXPECT_TRUE(label->IsTransparent());
    label->SetBackground(true);
    EXPECT_TRUE(label->IsTransparent());
    EXPECT_TRUE(label->GetBackground());
}

TEST_F(AnimatedLabelTest, TheFrameBoxShowsOnlyTheCurrentFrameAndAStripTooNarrowShowsNothing)
{
    // Everything on a dark panel, so that the labels' own background shows.
    const CColor dark(30, 30, 60, 255);
    auto* panel = Make<UILib::CPanel>(0, 0, 360, 60);
    panel->SetColor(dark);
    const std::string strip = WriteStrip("strip.png", 4, 20, 20);
    // Four labels of 40 × 30 side by side at frames 0 … 3: the frame box is (10, 5) … (30, 25) inside.
    for (int frame = 0; frame < 4; ++frame)
    {
        // Labels sit at x 10, 60, 110 and 160. The 20 × 20 frame is centred in 40 × 30, (40 − 20)
        // / 2 = 10 in from the left and (30 − 20) / 2 = 5 down. For frame 2 the box is (120, 15)
        // to (140, 35).
        auto* label = Make<CSimpleAnimatedLabel>(10 + frame * 50, 10, 40, 30, panel);
        SetProperty(*label, "Bitmap", strip);
        SetProperty(*label, "Frames", "4");
        SetProperty(*label, "Current Frame", std::to_string(frame));
    }
    // Four frames out of a strip 3 pixels wide: a frame width of 0.
    const std::string narrow = WriteStrip("narrow.png", 1, 3, 20);
    auto* empty = Make<CSimpleAnimatedLabel>(210, 10, 40, 30, panel);
    SetProperty(*empty, "Bitmap", narrow);
    SetProperty(*empty, "Frames", "4");
    // Without background only the frame box is painted.
    auto* bare = Make<CSimpleAnimatedLabel>(210, 10, 40, 30, panel);
    // Created at the narrow label's spot, then moved to x 310 so the two do not overlap.
    bare->SetPosition(310, 10);
    SetProperty(*bare, "Bitmap", strip);
    SetProperty(*bare, "Frames", "4");
    SetProperty(*bare, "Current Frame", "1");
    SetProperty(*bare, "Background", "false");

    // Two layers: a red 40 × 30 bottom and a blue 20 × 10 top, both at the container's origin.
    WriteBitmap("bottom.png", 40, 30, StripColours[0]);
    WriteBitmap("top.png", 20, 10, StripColours[2]);
    const std::string file = WriteAnimation("two.xml", "<layeredanimation>\n"
                                                       "  <layer><image file=\"" +
                                                           PathOf("bottom.png") +
                                                           "\"/></layer>\n"
                                                           "  <layer><image file=\"" +
                                                           PathOf("top.png") +
                                                           "\"/></layer>\n"
                                                           "</layeredanimation>\n");
    // Starts at 10 × 10 and is expected to grow to the largest layer, 40 × 30.
    auto* stack = Make<CMultiLayerAnimatedLabel>(260, 10, 10, 10, panel);
    SetProperty(*stack, "File", file);
    ASSERT_EQ(stack->GetLayerCount(), 2);

    Compose();
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        const std::int32_t left = 10 + frame * 50;
        EXPECT_TRUE(AreaIs(CRect(left + 10, 15, left + 30, 35), StripColours[frame])) << "the frame box";
        EXPECT_TRUE(AreaIs(CRect(left, 10, left + 10, 40), Face)) << "left of the box";
        EXPECT_TRUE(AreaIs(CRect(left + 30, 10, left + 40, 40), Face)) << "right of the box";
        EXPECT_TRUE(AreaIs(CRect(left + 10, 10, left + 30, 15), Face)) << "above the box";
        EXPECT_TRUE(AreaIs(CRect(left + 10, 35, left + 30, 40), Face)) << "below the box";
    }
    // The whole narrow label shows only its background colour.
    EXPECT_TRUE(AreaIs(CRect(210, 10, 250, 40), Face)) << "nothing of the narrow strip";
    EXPECT_TRUE(AreaIs(CRect(320, 15, 340, 35), StripColours[1])) << "the frame box without background";
    // Left of the box is the dark panel colour, not Face, because this label paints no background.
    EXPECT_TRUE(AreaIs(CRect(310, 10, 320, 40), dark)) << "no background beside it";
    EXPECT_EQ(stack->GetSize(), CSize(40, 30));
    // The top layer, the second in the file, covers (260, 10) to (280, 20). The red bottom layer
    // shows to its right and below it.
    EXPECT_TRUE(AreaIs(CRect(260, 10, 280, 20), StripColours[2])) << "the top layer";
    EXPECT_TRUE(AreaIs(CRect(280, 10, 300, 40), StripColours[0])) << "the bottom layer beside it";
    EXPECT_TRUE(AreaIs(CRect(260, 20, 280, 40), StripColours[0])) << "the bottom layer below it";
    // Writes the composed picture to a file for a person to inspect; only a non-empty returned
    // path is checked.
    EXPECT_FALSE(SavePicture("animated_label_frames").empty());
}

TEST_F(AnimatedLabelTest, AnimatedLabelFramesStartAtTheFirstAndStopReturnsToIt)
{
    auto* layer = Make<CAnimatedLabel>(0, 0, 30, 30);
    // With no frames the current frame is −1, and Start has nothing to play.
    EXPECT_EQ(layer->GetCurrentFrame(), -1);
    layer->Start();
    EXPECT_FALSE(layer->IsPlaying()) << "nothing to play";
    // AddFrame returns the new frame's index.
    EXPECT_EQ(layer->AddFrame("", 100), 0);
    EXPECT_EQ(layer->GetCurrentFrame(), 0) << "the first frame becomes current";
    EXPECT_EQ(layer->GetCurrentImage(), nullptr) << "an empty name shows nothing";
    // Display times of 0 and −7 fall back to the layer's default display time when played.
    EXPECT_EQ(layer->AddFrame("", 0), 1);
    EXPECT_EQ(layer->AddFrame("", -7), 2);
    layer->SetDefaultDisplayTime(0);
    EXPECT_EQ(layer->GetDefaultDisplayTime(), 40) << "not above 0: ignored";
    layer->SetDefaultDisplayTime(60);
    layer->Start();
    // Frame 0 keeps its own 100 ms, and frames 1 and 2 take the 60 ms default. The wrap back to 0
    // has no extra delay.
    ExpectTimeline(Watch(layer, 400), {{0, 100}, {1, 60}, {2, 60}, {0, 100}});

    // Stop returns to frame 0 only while a timer is pending.
    ASSERT_NE(layer->GetCurrentFrame(), 0);
    layer->Stop();
    EXPECT_FALSE(layer->IsPlaying());
    EXPECT_EQ(layer->GetCurrentFrame(), 0);

    // Clearing returns the layer to its empty state: no frames and a current frame of −1.
    layer->ClearFrames();
    EXPECT_EQ(layer->GetFrameCount(), 0);
    EXPECT_EQ(layer->GetCurrentFrame(), -1);

    // A single frame: the first tick ends the animation.
    layer->AddFrame("", 50);
    layer->Start();
    // The single 50 ms frame ticks once within 60 ms, and that tick ends the animation.
    Advance(60);
    EXPECT_FALSE(layer->IsPlaying());
    layer->Stop();
    EXPECT_EQ(layer->GetCurrentFrame(), 0);
}

TEST_F(AnimatedLabelTest, ExtremeTimesAndARestartMidTurnStayInRange)
{
    // The longest speed plus the longest loop delay: the interval after the wrap is their sum.
    auto* label = Make<CSimpleAnimatedLabel>(0, 0, 30, 30);
    // Two frames starting on frame 1, so the first tick wraps to 0 after one full speed of
    // 2147483647 ms.
    label->SetFrameCount(2);
    label->SetSpeed(2147483647);
    label->SetLoopDelay(2147483647);
    label->SetCurrentFrame(1);
    label->Start();
    Frame(2147483647);
    ASSERT_EQ(label->GetCurrentFrame(), 0);
    ASSERT_TRUE(label->IsPlaying());
    // The wait after the wrap is speed plus loop delay, 2 × 2147483647 = 4294967294 ms. That is
    // above the 32-bit int range, and the checks expect the full sum, 10 ms short and then
    // reached.
    Frame(4294967294 - 10);
    EXPECT_EQ(label->GetCurrentFrame(), 0) << "not yet";
    Frame(10);
    EXPECT_EQ(label->GetCurrentFrame(), 1);

    // A ping-pong layer stopped on its way down starts again from frame 0 without leaving its frames.
    auto* layer = Make<CAnimatedLabel>(0, 0, 30, 30);
    for (int i = 0; i < 3; ++i)
    {
        layer->AddFrame("", 50);
    }
    layer->SetMode(CAnimatedLabel::PingPong);
    layer->Start();
    // Three 50 ms frames go 0, 1, 2. Around 150 ms the layer turns and shows 1, heading down.
    ExpectTimeline(Watch(layer, 190), {{0, 50}, {1, 50}, {2, 50}});
    ASSERT_EQ(layer->GetCurrentFrame(), 1) << "going down";
    // Stop while a timer is pending returns to frame 0; Start plays on from there.
    layer->Stop();
    layer->Start();
    std::vector<int> seen;
    for (int i = 0; i < 30; ++i)
    {
        Frame();
        seen.push_back(layer->GetCurrentFrame());
    }
    // Over 300 ms every frame seen stays between 0 and 2, and frame 2 must appear.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int frame) { return frame >= 0 && frame < 3; }));
    EXPECT_NE(std::find(seen.begin(), seen.end(), 2), seen.end()) << "it plays on upwards";
}

TEST_F(AnimatedLabelTest, LayeredFilesBuildOneLayerPerElementWithModesAndDisplayTimes)
{
    WriteBitmap("a.png", 40, 30, StripColours[0]);
    WriteBitmap("b.png", 60, 20, StripColours[1]);
    const std::string a = PathOf("a.png");
    const std::string b = PathOf("b.png");
    // Layer one is ping-pong with a third image that has no file. Layer two has a hex default time
    // and hex, bad, missing and octal image times. Layer three has a mode in other capitals and a
    // negative default. Layer four is backwards with a single image. The note element is not a
    // layer.
    const std::string file = WriteAnimation(
        "layers.xml", "<layeredanimation>\n"
                      "  <layer mode=\"pingpong\">\n"
                      "    <image file=\"" +
                          a +
                          "\" displaytime=\"100\"/>\n"
                          "    <image file=\"" +
                          b +
                          "\" displaytime=\"100\"/>\n"
                          "    <image displaytime=\"100\"/>\n"
                          "  </layer>\n"
                          "  <layer defaultdisplaytime=\"0x3C\">\n"
                          "    <image file=\"" +
                          b +
                          "\" displaytime=\"0x1E\"/>\n"
                          "    <image file=\"" +
                          a +
                          "\" displaytime=\"soon\"/>\n"
                          "    <image file=\"" +
                          a +
                          "\"/>\n"
                          "    <image file=\"" +
                          a +
                          "\" displaytime=\"012\"/>\n"
                          "  </layer>\n"
                          "  <layer mode=\"PingPong\" defaultdisplaytime=\"-5\"><image/><image/></layer>\n"
                          "  <layer mode=\"backwards\"><image/></layer>\n"
                          "  <note/>\n"
                          "</layeredanimation>\n");
    auto* stack = Make<CMultiLayerAnimatedLabel>(0, 0, 10, 10);
    // Loading this file must write nothing to the debug output.
    Platform::DebugOutputCapture trace;
    stack->SetFile(file.c_str());
    EXPECT_EQ(trace.Text(), "");
    ASSERT_EQ(stack->GetLayerCount(), 4);
    EXPECT_EQ(Property(*stack, "File"), file);

    CAnimatedLabel* pingPong = stack->GetLayer(0);
    CAnimatedLabel* timed = stack->GetLayer(1);
    CAnimatedLabel* capitals = stack->GetLayer(2);
    CAnimatedLabel* backwards = stack->GetLayer(3);
    EXPECT_EQ(pingPong->GetMode(), CAnimatedLabel::PingPong);
    EXPECT_EQ(timed->GetMode(), CAnimatedLabel::Forwards);
    EXPECT_EQ(capitals->GetMode(), CAnimatedLabel::Forwards) << "the mode is compared case-sensitively";
    EXPECT_EQ(backwards->GetMode(), CAnimatedLabel::Backwards);
    // The hex default 0x3C is read as 60.
    EXPECT_EQ(timed->GetDefaultDisplayTime(), 60);
    EXPECT_EQ(capitals->GetDefaultDisplayTime(), 40) << "a default not above 0 is ignored";
    // 0x1E reads as 30 and "012" as octal 10. The bad "soon" and the missing time both read as −1,
    // and when played they take the layer default of 60.
    const int times[] = {30, -1, -1, 10};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(timed->GetFrameDisplayTime(i), times[i]) << "image " << i;
    }
    EXPECT_FALSE(pingPong->GetFrameBitmap(2).IsValid()) << "no file: no bitmap";

    // Each layer: its first frame's size, the container the largest; background on the bottom only.
    EXPECT_EQ(pingPong->GetSize(), CSize(40, 30));
    EXPECT_EQ(timed->GetSize(), CSize(60, 20));
    // The capitals layer's images have no file. When it was added, the container had already grown
    // to 60 × 30 from the first two layers, the widest 60 and the tallest 30.
    EXPECT_EQ(capitals->GetSize(), CSize(60, 30))
        << "without a bitmap: the container's size when it was added";
    EXPECT_EQ(stack->GetSize(), CSize(60, 30));
    // Every layer is a child of the container at its origin. Only the bottom layer paints a
    // background; the rest are transparent.
    for (int i = 0; i < 4; ++i)
    {
        CAnimatedLabel* layer = stack->GetLayer(i);
        EXPECT_EQ(std::string(layer->GetName()), "__sublabel");
        EXPECT_EQ(layer->GetParentHandle(), stack->GetHandle());
        EXPECT_EQ(layer->GetPosition(), BaseLib::CPoint(0, 0));
        EXPECT_EQ(layer->GetBackground(), i == 0) << "layer " << i;
        EXPECT_EQ(layer->IsTransparent(), i != 0) << "layer " << i;
        EXPECT_TRUE(layer->IsPlaying()) << "SetFile starts every layer";
    }

    // Timing: hex and octal times, a bad one and a missing one take the layer default; ping-pong turns
    // at both ends; capitals play forwards; a single frame stops at its first tick.
    std::vector<Shown> pingPongRuns{{pingPong->GetCurrentFrame(), 0}};
    std::vector<Shown> timedLog{{timed->GetCurrentFrame(), 0}};
    std::vector<Shown> capitalsRuns{{capitals->GetCurrentFrame(), 0}};
    // Adds 10 ms to the current run and opens a new run when the frame changes, as Watch does.
    const auto follow = [](std::vector<Shown>& runs, int frame) {
        runs.back().ms += 10;
        if (frame != runs.back().frame)
        {
            runs.push_back({frame, 0});
        }
    };
    // 80 frames, 800 ms.
    for (int i = 0; i < 80; ++i)
    {
        Frame();
        follow(pingPongRuns, pingPong->GetCurrentFrame());
        follow(timedLog, timed->GetCurrentFrame());
        follow(capitalsRuns, capitals->GetCurrentFrame());
    }
    // The layer's ping-pong has no loop delay, so every frame is held its 100 ms, turning at 2 and
    // at 0.
    ExpectTimeline(pingPongRuns, {{0, 100}, {1, 100}, {2, 100}, {1, 100}, {0, 100}, {1, 100}});
    // Frame 0 takes 30 from hex, frames 1 and 2 take the 60 default, and frame 3 takes octal 10.
    // One turn is 160 ms.
    ExpectTimeline(timedLog, {{0, 30}, {1, 60}, {2, 60}, {3, 10}, {0, 30}, {1, 60}, {2, 60}, {3, 10}});
    // The capitals layer plays forwards at the default 40 ms per frame.
    ExpectTimeline(capitalsRuns, {{0, 40}, {1, 40}, {0, 40}, {1, 40}, {0, 40}});
    EXPECT_FALSE(backwards->IsPlaying()) << "a single frame ends at its first tick";
}

TEST_F(AnimatedLabelTest, ABadFileKeepsOrDropsTheLayersAsItMustAndTracesOnce)
{
    WriteBitmap("a.png", 40, 30, StripColours[0]);
    const std::string layer = "<layer><image file=\"" + PathOf("a.png") + "\"/></layer>";
    const std::string first =
        WriteAnimation("first.xml", "<layeredanimation>" + layer + layer + "</layeredanimation>");
    const std::string second =
        WriteAnimation("second.xml", "<layeredanimation>" + layer + "</layeredanimation>");
    const std::string rootless = WriteAnimation("rootless.xml", "<animation>" + layer + "</animation>");
    const std::string broken = WriteAnimation("broken.xml", "<layeredanimation><layer>");

    auto* stack = Make<CMultiLayerAnimatedLabel>(0, 0, 10, 10);
    stack->SetName("intro");
    stack->SetFile(first.c_str());
    ASSERT_EQ(stack->GetLayerCount(), 2);
    // Kept to check that loading a second file takes the old layer window away.
    const UILib::Handle oldLayer = stack->GetLayer(0)->GetHandle();

    // A second file replaces all layers; the old windows go with the next frame.
    stack->SetFile(second.c_str());
    EXPECT_EQ(stack->GetLayerCount(), 1);
    // The old layers' windows are gone only after the next frame; then their handle no longer
    // resolves.
    Frame();
    EXPECT_EQ(Manager()->Resolve(oldLayer), nullptr);
    EXPECT_EQ(stack->GetChildCount(), 1);
    const UILib::Handle kept = stack->GetLayer(0)->GetHandle();

    // A file that loads from no folder: the layers stay, "File" reads the new name, one trace line names
    // the label and every path tried.
    for (const std::string& bad : {PathOf("missing.xml"), broken})
    {
        SCOPED_TRACE(bad);
        Platform::DebugOutputCapture trace;
        SetProperty(*stack, "File", bad);
        EXPECT_EQ(Property(*stack, "File"), bad);
        ASSERT_EQ(stack->GetLayerCount(), 1);
        EXPECT_EQ(stack->GetLayer(0)->GetHandle(), kept);
        EXPECT_EQ(Lines(trace.Text()), 1) << trace.Text();
        EXPECT_NE(trace.Text().find("'intro'"), std::string::npos) << trace.Text();
        EXPECT_NE(trace.Text().find("\"" + bad + "\""), std::string::npos) << trace.Text();
        // The one trace line quotes each search folder joined to the bad name, as well as the bare
        // name.
        for (const std::string& folder : UILib::CBitmapFactory::GetCurrent()->GetSearchPaths())
        {
            EXPECT_NE(trace.Text().find("\"" + folder + bad + "\""), std::string::npos) << trace.Text();
        }
    }

    // A document without the root: no layers, one line naming the file.
    {
        Platform::DebugOutputCapture trace;
        // A file that loads but has another root element removes all layers. The single trace line
        // contains the file's path.
        stack->SetFile(rootless.c_str());
        EXPECT_EQ(stack->GetLayerCount(), 0);
        EXPECT_EQ(Lines(trace.Text()), 1) << trace.Text();
        EXPECT_NE(trace.Text().find(rootless), std::string::npos) << trace.Text();
    }

    // An empty name resolves to the search folders themselves: it simply fails, without a trace.
    stack->SetFile(second.c_str());
    ASSERT_EQ(stack->GetLayerCount(), 1);
    {
        Platform::DebugOutputCapture trace;
        // An empty name leaves the layers and writes no trace, although "File" reads back empty.
        SetProperty(*stack, "File", "");
        EXPECT_EQ(Property(*stack, "File"), "");
        EXPECT_EQ(stack->GetLayerCount(), 1);
        EXPECT_EQ(trace.Text(), "");
    }

    // A frame whose bitmap is missing shows the placeholder, with the bitmap factory's warning (a name of
    // its own per run: the factory keeps the placeholder of a name it tried).
    static int run = 0;
    const std::string lostName = "lost-" + std::to_string(++run) + ".png";
    const std::string lost =
        WriteAnimation("lost.xml", "<layeredanimation><layer><image file=\"" + PathOf(lostName) +
                                       "\"/></layer></layeredanimation>");
    Platform::DebugOutputCapture trace;
    stack->SetFile(lost.c_str());
    ASSERT_EQ(stack->GetLayerCount(), 1);
    ASSERT_NE(stack->GetLayer(0)->GetCurrentImage(), nullptr);
    EXPECT_TRUE(stack->GetLayer(0)->GetCurrentImage()->IsPlaceholder());
    // The bitmap factory's warning names the missing file.
    EXPECT_NE(trace.Text().find(lostName), std::string::npos) << trace.Text();
}

TEST_F(AnimatedLabelTest, AFileIsFoundThroughTheBitmapSearchFolders)
{
    WriteBitmap("anims/a.png", 40, 30, StripColours[0]);
    WriteAnimation("anims/walk.xml", "<layeredanimation><layer><image file=\"" + PathOf("anims/a.png") +
                                         "\"/></layer></layeredanimation>");
    // The animation file is found only through this added folder, since the test passes just
    // "walk.xml".
    UILib::CBitmapFactory::GetCurrent()->AddSearchPath(PathOf("anims").c_str());
    auto* stack = Make<CMultiLayerAnimatedLabel>(0, 0, 10, 10);
    stack->SetFile("walk.xml");
    EXPECT_EQ(stack->GetLayerCount(), 1);
    // The container takes the size of the single layer's 40 × 30 bitmap.
    EXPECT_EQ(stack->GetSize(), CSize(40, 30));
}

TEST_F(AnimatedLabelTest, TheContainerPassesBackgroundAndWriteAlphaToItsLayers)
{
    WriteBitmap("a.png", 40, 30, StripColours[0]);
    const std::string layer = "<layer><image file=\"" + PathOf("a.png") + "\"/></layer>";
    const std::string file =
        WriteAnimation("two.xml", "<layeredanimation>" + layer + layer + "</layeredanimation>");
    auto* stack = Make<CMultiLayerAnimatedLabel>(0, 0, 10, 10);
    stack->SetBackground(false);
    // With no layers, turning the background off leaves the container opaque.
    EXPECT_FALSE(stack->IsTransparent()) << "without layers nothing happens";
    // Set before loading, so the new layers take the flag as they are created.
    stack->SetWriteAlpha(true);
    stack->SetFile(file.c_str());
    ASSERT_EQ(stack->GetLayerCount(), 2);
    EXPECT_TRUE(stack->GetLayer(0)->GetWriteAlpha()) << "layers take the container's flag";
    EXPECT_TRUE(stack->GetLayer(1)->GetWriteAlpha());

    stack->SetWriteAlpha(false);
    EXPECT_FALSE(stack->GetWriteAlpha());
    EXPECT_TRUE(stack->GetLayer(0)->GetWriteAlpha()) << "switched on whatever the value";
    EXPECT_TRUE(stack->GetLayer(1)->GetWriteAlpha());

    EXPECT_EQ(Property(*stack, "Background"), "true");
    // The container's Background drives the bottom layer's. Turning it off makes both the
    // container and that layer transparent, and turning it on again leaves them so.
    SetProperty(*stack, "Background", "false");
    EXPECT_EQ(Property(*stack, "Background"), "false");
    EXPECT_FALSE(stack->GetLayer(0)->GetBackground());
    EXPECT_TRUE(stack->IsTransparent()) << "transparent as the bottom layer";
    SetProperty(*stack, "Background", "true");
    EXPECT_TRUE(stack->GetLayer(0)->GetBackground());
    EXPECT_TRUE(stack->IsTransparent()) << "the bottom layer stays transparent";

    // A live child that grows makes the container grow with it.
    stack->GetLayer(1)->SetSize(70, 15);
    EXPECT_EQ(stack->GetSize(), CSize(70, 30));
}

} // namespace
