// The play-through's route file: what the twin writes the run reads back field for field, and a file
// that is not a route is refused with its line and what is wrong.
#include "tests/game/playthrough/PlaythroughRoute.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Playthrough;

std::filesystem::path Scratch(const std::string& name)
{
    // Every call removes and recreates the folder, so each case starts without a route.txt left by
    // an earlier one.
    const std::filesystem::path folder = RouteRoot() / "selftest" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(PlaythroughRoute, ReadsBackEveryFieldOfEveryStepAsWritten)
{
    // Every field is set away from Step's default, including a negative y, so a field that is not
    // written or not read back would show.
    Start written;
    written.name = "first";
    written.language = "ask";
    written.windowWidth = 1024;
    written.windowHeight = 768;
    written.restX = 1016;
    written.restY = 760;
    written.outputs = {"playthrough_language.png", "playthrough_logo.png"};
    Step cutscene;
    cutscene.kind = StepKind::Cutscene;
    cutscene.window = "continuebutton";
    cutscene.area = {648, 566, 768, 610};
    cutscene.picture = "7_cutscene_continuebutton.png";
    cutscene.before = "7_before_continuebutton.png";
    cutscene.x = 100;
    cutscene.y = -3;
    cutscene.toX = 5;
    cutscene.toY = 6;
    cutscene.afterWindow = "hud";
    cutscene.afterArea = {768, 0, 1024, 768};
    cutscene.after = "7_after_hud.png";
    cutscene.pageArea = {232, 142, 792, 626};
    cutscene.page = "7_page.png";
    cutscene.lastPage = "7_lastpage.png";
    cutscene.presses = 4;
    cutscene.move = 2;
    cutscene.frames = 312;
    cutscene.output = "playthrough_cutscene.png";
    cutscene.lastOutput = "playthrough_ending.png";
    cutscene.note = "jungle/arrival.xml";
    // A step with only its kind set; its unset names must read back as kNone, not as empty
    // strings.
    Step key;
    key.kind = StepKind::Key;
    written.steps = {key, cutscene};

    const std::filesystem::path folder = Scratch("roundtrip");
    std::string error;
    ASSERT_TRUE(WriteStart(folder, written, error)) << error;
    Start read;
    ASSERT_TRUE(ReadStart(folder, read, error)) << error;
    EXPECT_EQ(written.name, read.name);
    EXPECT_EQ(written.language, read.language);
    EXPECT_EQ(1024, read.windowWidth);
    EXPECT_EQ(768, read.windowHeight);
    EXPECT_EQ(1016, read.restX);
    EXPECT_EQ(760, read.restY);
    EXPECT_EQ(written.outputs, read.outputs);
    // ASSERT, so that indexing steps[1] below is only reached when both steps came back.
    ASSERT_EQ(2u, read.steps.size());
    EXPECT_EQ(StepKind::Key, read.steps[0].kind);
    EXPECT_EQ(kNone, read.steps[0].picture);
    const Step& s = read.steps[1];
    EXPECT_EQ(StepKind::Cutscene, s.kind);
    EXPECT_EQ(cutscene.window, s.window);
    EXPECT_EQ(648, s.area.left);
    EXPECT_EQ(566, s.area.top);
    EXPECT_EQ(768, s.area.right);
    EXPECT_EQ(610, s.area.bottom);
    EXPECT_EQ(cutscene.picture, s.picture);
    EXPECT_EQ(cutscene.before, s.before);
    EXPECT_EQ(100, s.x);
    EXPECT_EQ(-3, s.y);
    EXPECT_EQ(5, s.toX);
    EXPECT_EQ(6, s.toY);
    EXPECT_EQ("hud", s.afterWindow);
    EXPECT_EQ(768, s.afterArea.left);
    EXPECT_EQ(768, s.afterArea.bottom);
    EXPECT_EQ(cutscene.after, s.after);
    EXPECT_EQ(232, s.pageArea.left);
    EXPECT_EQ(626, s.pageArea.bottom);
    EXPECT_EQ(cutscene.page, s.page);
    EXPECT_EQ(cutscene.lastPage, s.lastPage);
    EXPECT_EQ(4, s.presses);
    EXPECT_EQ(2, s.move);
    EXPECT_EQ(312, s.frames);
    EXPECT_EQ(cutscene.output, s.output);
    EXPECT_EQ(cutscene.lastOutput, s.lastOutput);
    EXPECT_EQ(cutscene.note, s.note);

    for (StepKind kind : {StepKind::Key, StepKind::Click, StepKind::Check, StepKind::Cell, StepKind::Cutscene,
                          StepKind::Move, StepKind::Tutorial, StepKind::Result, StepKind::Region})
    {
        StepKind back = StepKind::Check;
        // EXPECT_TRUE also covers Check, where the starting value of `back` alone would pass the
        // equality.
        EXPECT_TRUE(ParseStepKind(StepKindName(kind), back)) << StepKindName(kind);
        EXPECT_EQ(kind, back) << StepKindName(kind);
    }
}

TEST(PlaythroughRoute, RefusesAValueWithSpacesAndAFileThatIsNoRoute)
{
    Start start;
    start.name = "first";
    start.windowWidth = 1024;
    start.windowHeight = 768;
    Step step;
    // One space in any field is enough to refuse the whole start.
    step.note = "two words";
    start.steps = {step};
    std::string error;
    EXPECT_FALSE(WriteStart(Scratch("spaces"), start, error));
    // The message must name both the field and its value.
    EXPECT_NE(std::string::npos, error.find("note \"two words\"")) << error;

    // Each text is written as route.txt and must be refused with a message containing the
    // fragment. ":2:" and ":3:" pin the line number ReadStart reports.
    const struct
    {
        const char* text;
        const char* fault;
    } cases[] = {
        {"", "holds no start"},
        {"start first\nwindow 1024 768\n", "holds no start"},
        {"start first\nwindow 1024 768\nstep kind=jump\n", ":3: the kind \"jump\" does not read"},
        {"start first\nwindow 1024 768\nstep kind=move x=1.5\n", ":3: the x \"1.5\" does not read"},
        {"start first\nwindow 1024 768\nstep kind=move area=1,2,3\n", ":3: the area \"1,2,3\" does not read"},
        {"start first\nwindow 1024 768\nstep kind=move colour=red\n", ":3: \"colour=red\" is no field"},
        {"start first\nwindow 1024 768\nstep x=4\n", ":3: a step without its kind"},
        {"start first\nwindow 1024 wide\n", ":2: unreadable line"},
        {"start first\nwindow 1024 768 2\n", ":2: unreadable line"},
        {"begin first\n", ":1: \"begin\" begins no line"},
    };
    for (const auto& c : cases)
    {
        // The same folder is reused; Scratch clears the previous case's file.
        const std::filesystem::path folder = Scratch("bad");
        std::ofstream(folder / "route.txt") << c.text;
        Start read;
        EXPECT_FALSE(ReadStart(folder, read, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.fault)) << c.text << "\n" << error;
    }
    Start read;
    // Scratch leaves the folder empty, so ReadStart finds no route.txt and must report it missing.
    EXPECT_FALSE(ReadStart(Scratch("missing"), read, error));
    EXPECT_NE(std::string::npos, error.find("is missing")) << error;
}

} // namespace
