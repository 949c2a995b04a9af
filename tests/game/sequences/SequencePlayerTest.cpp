/*
 * Tests CSequencePlayer through RecordingPlayer, which adds logging actions, conditions and a
 * resource to the player's own registrations and logs each scene it enters or leaves. Each test
 * compares what one Start or Update logged against the expected order. Scripts are written into a
 * temporary folder, registered for, loaded and started. Start already logs the start, enters the
 * first scene and runs its resources. The cases cover a frame's run of finished actions, waits and
 * conditional switches, the filter passed to WaitMetBy, entering a scene again, ending and
 * switching to another file, registering a name twice, and faulty scripts that must be traced and
 * never hang.
 */
#include "game/sequences/SequencePlayer.h"

#include "platform/os/DebugOutput.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Records every command it runs and every scene it enters or leaves. "step" finishes; "hold" waits
// unless a release is left; "yes" and "no" are conditions that hold or fail; "res" a resource. Each logs its
// "name" attribute.
class RecordingPlayer : public CSequencePlayer
{
public:
    using CSequencePlayer::WaitMetBy;

    void RegisterCommands() override
    {
        // The base registers first, so everything it provides stays available next to the test's
        // names. A later registration of a name replaces an earlier one, as
        // ASecondRegistrationReplacesTheFirst shows.
        CSequencePlayer::RegisterCommands();
        RegisterAction("step", ActionDelegate(this, &RecordingPlayer::Step));
        RegisterAction("hold", ActionDelegate(this, &RecordingPlayer::Hold));
        RegisterCondition("yes", ConditionDelegate(this, &RecordingPlayer::Yes));
        RegisterCondition("no", ConditionDelegate(this, &RecordingPlayer::No));
        RegisterResource("res", ResourceDelegate(this, &RecordingPlayer::Resource));
    }
    void OnSequenceStart() override { log.push_back("start"); }
    void OnSequenceEnd() override { log.push_back("end"); }
    void OnSceneEnter() override
    {
        // Logged before the base runs, so the entry comes ahead of the scene's resources in the
        // log, as in "enter a", "res r1", "res r2".
        log.push_back("enter " + GetSceneId());
        CSequencePlayer::OnSceneEnter();
    }
    void OnSceneLeave() override { log.push_back("leave " + GetSceneId()); }

    // An action returns true to wait and run again next frame, and false once finished, so Step
    // always finishes at once.
    bool Step(const TiXmlElement* element, double) { return Log("step", element, false); }
    bool Hold(const TiXmlElement* element, double)
    {
        // With releases at 1, this call finishes and leaves releases at 0, so the next call holds
        // again.
        const bool release = releases > 0;
        releases -= release ? 1 : 0;
        return Log("hold", element, !release);
    }
    // A condition returns whether it holds, and that result decides where a wait or switch stops
    // reading its list.
    bool Yes(const TiXmlElement* element) { return Log("yes", element, true); }
    bool No(const TiXmlElement* element) { return Log("no", element, false); }
    void Resource(const TiXmlElement* element) { Log("res", element, false); }
    // Registered only by the replacement test, in place of Step.
    bool Other(const TiXmlElement* element, double) { return Log("other", element, false); }

    // The log since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        // Swapping leaves the log empty for the next frame.
        taken.swap(log);
        return taken;
    }

    std::vector<std::string> log;
    int releases = 0; // "hold" elements that finish before holding again

private:
    bool Log(const char* kind, const TiXmlElement* element, bool result)
    {
        // An element without a name attribute logs its kind and a trailing blank, which the tests
        // expect as "hold " and "enter ".
        log.push_back(std::string(kind) + " " + GetAttribute(element, "name"));
        return result;
    }
};

using Log = std::vector<std::string>;

// Builds the deeply nested text of a faulty-script case.
std::string Repeat(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += piece;
    }
    return text;
}

class SequencePlayerTest : public TempFolderTest
{
protected:
    // A script file of the scenes' XML inside "sequence".
    std::string Script(const std::string& name, const std::string& scenes)
    {
        // Every script shares the XML declaration and the sequence root, so callers give only the
        // scenes.
        WriteFile(name, "<?xml version=\"1.0\"?>\n<sequence>\n" + scenes + "</sequence>\n");
        return PathOf(name);
    }
    void Begin(const std::string& path)
    {
        // In every test here, commands are registered before the load.
        player.RegisterCommands();
        ASSERT_TRUE(player.Load(path));
        player.Start();
    }

    RecordingPlayer player;
};

TEST_F(SequencePlayerTest, FinishedActionsRunInOneFrameAndTheNextFrameEntersTheNextScene)
{
    Begin(Script("three.xml", R"(
        <scene id="a"><resources><res name="r1"/><res name="r2"/></resources>
            <script><step name="1"/><!-- a comment -->text<step name="2"/><step name="3"/></script></scene>
        <ignored/>
        <scene id="b"><script><hold name="h"/></script></scene>)"));
    // Start runs the first scene's resources in order. The script's comment and text run as
    // nothing, and <ignored/> is not a scene, so scene b follows scene a.
    EXPECT_EQ(player.Take(), (Log{"start", "enter a", "res r1", "res r2"}));
    player.Update(0.1);
    // All three finished steps run in one frame, but the end of the scene is acted on only in the
    // next.
    EXPECT_EQ(player.Take(), (Log{"step 1", "step 2", "step 3"}));
    EXPECT_FALSE(player.IsFinished());
    player.Update(0.1);
    // Leaving a, entering b and running b's first element share one frame, and hold h then waits.
    EXPECT_EQ(player.Take(), (Log{"leave a", "enter b", "hold h"}));
    player.Update(0.1);
    EXPECT_EQ(player.Take(), (Log{"hold h"})) << "a waiting element runs again";
    // One release lets hold h finish in the next frame; leaving b and ending the sequence come a
    // frame after that.
    player.releases = 1;
    player.Update(0.1);
    EXPECT_EQ(player.Take(), (Log{"hold h"}));
    player.Update(0.1);
    EXPECT_EQ(player.Take(), (Log{"leave b", "end"}));
    EXPECT_TRUE(player.IsFinished());
    player.Update(0.1);
    // A finished player logs nothing on further updates.
    EXPECT_TRUE(player.Take().empty());
}

TEST_F(SequencePlayerTest, WaitsAndConditionalSwitchesEvaluateInOrderUpToTheDecidingCondition)
{
    struct Case
    {
        const char* element;
        const char* conditions;
        Log log; // of the first frame
    };
    // Reading stops at the deciding condition: waitforall at the first that fails, waitforany at
    // the first that holds. An empty waitforall is met and an empty waitforany is not. An empty
    // switchtosceneifall switches and an empty switchtosceneifany does not. A switch whose test
    // fails falls through to "step after", while an unmet wait runs nothing past itself in the
    // frame.
    const Case cases[] = {
        {"waitforall", "", {"step after"}},
        {"waitforall", R"(<yes name="1"/><no name="2"/><yes name="3"/>)", {"yes 1", "no 2"}},
        {"waitforall", R"(<yes name="1"/><yes name="2"/>)", {"yes 1", "yes 2", "step after"}},
        {"waitforany", "", {}},
        {"waitforany", R"(<no name="1"/><no name="2"/>)", {"no 1", "no 2"}},
        {"waitforany", R"(<no name="1"/><yes name="2"/><yes name="3"/>)", {"no 1", "yes 2", "step after"}},
        {"switchtosceneifall", "", {"leave a", "enter b", "step in b"}},
        {"switchtosceneifall",
         R"(<yes name="1"/><no name="2"/><yes name="3"/>)",
         {"yes 1", "no 2", "step after"}},
        {"switchtosceneifall",
         R"(<yes name="1"/><yes name="2"/>)",
         {"yes 1", "yes 2", "leave a", "enter b", "step in b"}},
        {"switchtosceneifany", "", {"step after"}},
        {"switchtosceneifany", R"(<no name="1"/><no name="2"/>)", {"no 1", "no 2", "step after"}},
        {"switchtosceneifany",
         R"(<no name="1"/><yes name="2"/><yes name="3"/>)",
         {"no 1", "yes 2", "leave a", "enter b", "step in b"}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.element) + " " + c.conditions);
        RecordingPlayer fresh;
        fresh.RegisterCommands();
        // Scene a holds the element under test, aimed at scene b, then "step after" and an unnamed
        // hold. Scene b logs "in b" and holds, so every frame ends at a hold.
        const std::string scenes = std::string(R"(<scene id="a"><script><)") + c.element + R"( id="b">)" +
                                   c.conditions + "</" + c.element +
                                   R"(><step name="after"/><hold/></script></scene>
            <scene id="b"><script><step name="in b"/><hold/></script></scene>)";
        // Each case gets its own file, case0.xml, case1.xml and so on.
        ASSERT_TRUE(fresh.Load(Script("case" + std::to_string(index++) + ".xml", scenes)));
        fresh.Start();
        // Drops the Start log so only the first frame is compared.
        fresh.Take();
        fresh.Update(0.1);
        Log log = fresh.Take();
        // The unnamed holds log "hold ", which the table leaves out.
        log.erase(std::remove(log.begin(), log.end(), "hold "), log.end());
        EXPECT_EQ(log, c.log);
    }
}

// A host that follows only some conditions of a passed wait (the game's player: those on the board) reads
// those alone; the conditions here taken are the ones named "b…".
TEST_F(SequencePlayerTest, AWaitIsMetByTheConditionsAFilterTakesReadAlone)
{
    const auto onBoard = [](const TiXmlElement* condition) {
        return CSequencePlayer::GetAttribute(condition, "name")[0] == 'b';
    };
    struct Case
    {
        const char* element;
        const char* conditions;
        bool met;
        Log log;
    };
    // A wait reads only the conditions the filter takes; those named "t" are neither logged nor
    // counted. With none taken, waitforall is not met. Waitforany stops at the first taken
    // condition that holds. Hold is no wait and reads nothing.
    const Case cases[] = {
        {"waitforall", R"(<yes name="b1"/><no name="t"/><yes name="b2"/>)", true, {"yes b1", "yes b2"}},
        {"waitforall", R"(<yes name="b1"/><no name="b2"/><yes name="b3"/>)", false, {"yes b1", "no b2"}},
        {"waitforall", R"(<yes name="t"/>)", false, {}},
        {"waitforany",
         R"(<no name="b1"/><yes name="t"/><yes name="b2"/><yes name="b3"/>)",
         true,
         {"no b1", "yes b2"}},
        {"waitforany", R"(<no name="b1"/><yes name="t"/>)", false, {"no b1"}},
        {"hold", R"(<yes name="b1"/>)", false, {}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.element) + " " + c.conditions);
        RecordingPlayer fresh;
        fresh.RegisterCommands();
        ASSERT_TRUE(fresh.Load(Script("met" + std::to_string(index++) + ".xml",
                                      std::string("<scene><script><") + c.element + ">" + c.conditions +
                                          "</" + c.element + "></script></scene>")));
        fresh.Start();
        fresh.Take();
        // After Start the current element is the scene's first script element, the element under
        // test, read here before any Update.
        EXPECT_EQ(fresh.WaitMetBy(fresh.GetCurrentElement(), onBoard), c.met);
        EXPECT_EQ(fresh.Take(), c.log);
    }
}

TEST_F(SequencePlayerTest, ASwitchToTheRunningSceneEntersItAgainWithItsResources)
{
    Begin(Script("again.xml", R"(
        <scene id="a"><resources><res name="r"/></resources>
            <script><step name="1"/><hold name="h"/><switchtoscene id="a"/></script></scene>)"));
    player.Update(0.1);
    player.Take();
    player.releases = 1;
    player.Update(0.1);
    // With releases at 1, hold h finishes. The switch then leaves a and enters it again, runs its
    // resource anew, then step 1, and hold h waits again, all in this frame.
    EXPECT_EQ(player.Take(), (Log{"hold h", "leave a", "enter a", "res r", "step 1", "hold h"}));
    player.Update(0.1);
    EXPECT_EQ(player.Take(), (Log{"hold h"}));
}

TEST_F(SequencePlayerTest, EndSequenceAndASwitchToAFileThatDoesNotLoadFinish)
{
    Begin(Script("end.xml",
                 R"(<scene id="a"><script><step name="1"/><endsequence/><step name="never"/></script></scene>
                                <scene id="b"><script><step name="never"/></script></scene>)"));
    player.Update(0.1);
    // Endsequence ends everything in the frame it runs in, so the step after it and scene b never
    // run.
    EXPECT_EQ(player.Take(), (Log{"start", "enter a", "step 1", "leave a", "end"}));
    EXPECT_TRUE(player.IsFinished());

    RecordingPlayer other;
    other.RegisterCommands();
    ASSERT_TRUE(other.Load(Script("switch.xml", R"(<scene id="a"><script><step name="1"/>
        <switchtosequence file=")" + PathOf("missing.xml") +
                                                    R"("/><step name="never"/></script></scene>)")));
    other.Start();
    Platform::DebugOutputCapture trace;
    other.Update(0.1);
    // The file that does not load is traced. The switch still ends the running sequence and starts
    // a new one, which has no scene and ends in the same frame.
    EXPECT_EQ(other.Take(), (Log{"start", "enter a", "step 1", "leave a", "end", "start", "end"}));
    EXPECT_TRUE(other.IsFinished());
    EXPECT_NE(trace.Text().find("failed to load xml file!\nfile = " + PathOf("missing.xml")),
              std::string::npos)
        << trace.Text();

    // A switch to a file that loads starts its first scene in the same frame.
    RecordingPlayer third;
    third.RegisterCommands();
    const std::string target =
        Script("target.xml", R"(<scene id="t"><script><step name="in t"/><hold/></script></scene>)");
    ASSERT_TRUE(third.Load(Script("switch2.xml", R"(<scene id="a"><script><switchtosequence file=")" +
                                                     target + R"("/></script></scene>)")));
    third.Start();
    third.Update(0.1);
    // A loaded file's sequence starts and runs up to its unnamed hold in the frame of the switch,
    // and the player then reports the target's path as its file.
    EXPECT_EQ(third.Take(),
              (Log{"start", "enter a", "leave a", "end", "start", "enter t", "step in t", "hold "}));
    EXPECT_EQ(third.GetFileName(), target);
}

TEST_F(SequencePlayerTest, ASecondRegistrationReplacesTheFirst)
{
    player.RegisterCommands();
    // Replaces the "step" registered just before, so step elements log "other".
    player.RegisterAction("step", CSequencePlayer::ActionDelegate(&player, &RecordingPlayer::Other));
    ASSERT_TRUE(player.Load(Script("again.xml", R"(<scene><script><step name="1"/></script></scene>)")));
    player.Start();
    player.Update(0.1);
    // The scene has no id, so its entry logs "enter ".
    EXPECT_EQ(player.Take(), (Log{"start", "enter ", "other 1"}));
}

// Scripts a faulty author or a damaged file could give: each runs its frames without a crash or a hang,
// ends in the given state and traces what the case names.
TEST_F(SequencePlayerTest, FaultyScriptsAreTracedAndNeverHang)
{
    struct Case
    {
        const char* name;
        std::string text; // the whole file; "@" stands for the file's own path
        bool loads;
        bool finishedAfter; // after the frames
        std::vector<std::string> traces;
        std::size_t maxTraceLines; // over the frames
        int frames = 100;          // a circle runs its full step limit every frame: fewer
    };
    const std::string head = "<?xml version=\"1.0\"?>\n";
    const Case cases[] = {
        {"not XML",
         "<sequence>\n<scene>\n</sequence>",
         false,
         true,
         {"failed to load xml file!\n", "error = ", "line = 3"},
         10},
        {"nesting too deep to parse", Repeat("<a>", 5000), false, true, {"failed to load xml file!\n"}, 10},
        {"root sequenze",
         head + "<sequenze><scene><script><hold/></script></scene></sequenze>",
         true,
         true,
         {},
         0},
        {"no scenes", head + "<sequence/>", true, true, {}, 0},
        {"a scene without script",
         head + "<sequence><scene id=\"a\"/><scene><script><step name=\"1\"/></script></scene></sequence>",
         true,
         true,
         {},
         0},
        {"an unknown element",
         head + "<sequence><scene><script>\n<dance/><hold/></script></scene></sequence>",
         true,
         false,
         {"an action with the name 'dance' is not registered\n", ", line 3\n"},
         2},
        {"an unknown condition",
         head + "<sequence><scene><script><waitforall>\n\n<rain/></waitforall></script></scene></sequence>",
         true,
         false,
         {"a condition with the name 'rain' is not registered\n", ", line 4\n"},
         2},
        {"an unknown resource",
         head + "<sequence><scene><resources><fog/></resources><script><hold/></script></scene></sequence>",
         true,
         false,
         {"a resource with the name 'fog' is not registered\n"},
         2},
        {"a scene switching to itself",
         head + "<sequence><scene id=\"a\"><script><step name=\"1\"/><switchtoscene "
                "id=\"a\"/></script></scene></sequence>",
         true,
         false,
         {"too many steps in one frame, going on next frame\n"},
         5,
         5},
        {"two scenes switching to each other",
         head + "<sequence><scene id=\"a\"><script><switchtoscene id=\"b\"/></script></scene>"
                "<scene id=\"b\"><script><switchtoscene id=\"a\"/></script></scene></sequence>",
         true,
         false,
         {"too many steps in one frame, going on next frame\n"},
         5,
         5},
        {"a file switching to itself",
         head + "<sequence><scene><script><switchtosequence file=\"@\"/></script></scene></sequence>",
         true,
         false,
         {"too many steps in one frame, going on next frame\n"},
         5,
         5},
        {"a switch to an id no scene carries",
         head + "<sequence><scene id=\"a\"><script><switchtoscene id=\"zz\"/></script></scene>"
                "<scene><script><hold/></script></scene></sequence>",
         true,
         true,
         {},
         0},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case writes its own file, bad0.xml, bad1.xml and so on.
        const std::string path = PathOf("bad" + std::to_string(index++) + ".xml");
        std::string text = c.text;
        // "@" becomes the file's full path, which lets a file switch to itself.
        if (const std::size_t at = text.find('@'); at != std::string::npos)
        {
            text.replace(at, 1, path);
        }
        // WriteFile takes a path under the temporary root, so the root and the separator after it
        // are cut off.
        WriteFile(path.substr(Root().string().size() + 1), text);
        Platform::DebugOutputCapture trace;
        RecordingPlayer bad;
        bad.RegisterCommands();
        // Start and the frames run even when the load fails.
        EXPECT_EQ(bad.Load(path), c.loads);
        bad.Start();
        for (int frame = 0; frame < c.frames; ++frame)
        {
            bad.Update(0.05);
            // Each Update returns: at most the step limit's elements, each entering and leaving a scene.
            EXPECT_LE(bad.Take().size(), 3u * CSequencePlayer::MaxStepsPerFrame + 4u);
        }
        EXPECT_EQ(bad.IsFinished(), c.finishedAfter);
        const std::string traced = trace.Text();
        for (const std::string& expected : c.traces)
        {
            EXPECT_NE(traced.find(expected), std::string::npos) << expected << " in\n"
                                                                << traced.substr(0, 2000);
        }
        // The path appears in the trace exactly when the case expects traces, so a case without
        // traces must name nothing.
        EXPECT_NE(c.traces.empty(), traced.find(path) != std::string::npos) << "traces name the file";
        // Bounds the lines over all frames, so a trace repeated every frame would exceed the
        // case's count.
        EXPECT_LE(static_cast<std::size_t>(std::count(traced.begin(), traced.end(), '\n')), c.maxTraceLines)
            << traced.substr(0, 2000);
    }
}

TEST_F(SequencePlayerTest, ACircleOfSwitchesKeepsGoingFrameByFrame)
{
    // Each scene's only element switches to the other, and its resource logs which scene was
    // entered.
    Begin(Script(
        "circle.xml",
        R"(<scene id="a"><resources><res name="a"/></resources><script><switchtoscene id="b"/></script></scene>
        <scene id="b"><resources><res name="b"/></resources><script><switchtoscene id="a"/></script></scene>)"));
    Platform::DebugOutputCapture trace;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Clears the previous log, which on the first pass is Start's.
        player.Take();
        player.Update(0.05);
        const Log log = player.Take();
        // Every element is one step: the frame ends at the limit, having entered a scene per step.
        EXPECT_EQ(std::count(log.begin(), log.end(), "res a") + std::count(log.begin(), log.end(), "res b"),
                  CSequencePlayer::MaxStepsPerFrame);
        EXPECT_FALSE(player.IsFinished());
    }
    const std::string text = trace.Text();
    // Three frames hit the limit three times, so the limit is traced once per frame.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "one trace per frame";
}

} // namespace
