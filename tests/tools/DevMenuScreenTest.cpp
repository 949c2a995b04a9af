// The developer menu in the running game (developer mode, the committed layouts, the "level" alias on a
// folder of the test): its fade, its requests and the world commands they post, the shape weights, the
// generator behind its dialog, the keys that belong to the folder picker, a missing layout, and a picture.
#include "tools/DevMenuScreen.h"

#include "foundation/ConfigFile.h"
#include "framework/CommandQueue.h"
#include "framework/GameLibApplication.h"
#include "framework/UIScreen.h"
#include "game/application/QuarrowApplication.h"
#include "game/application/QuarrowUI.h"
#include "game/screen/ScreenFader.h"
#include "game/world/QuarrowWorld.h"
#include "platform/injection/EventInjection.h"
#include "tests/game/harness/GameHarness.h"
#include "tools/DeveloperTools.h"
#include "ui/Panel.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/FileBrowserList.h"
#include "ui/controls/FileEditCombo.h"
#include "ui/controls/FilePicker.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpinControlNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using GameTesting::GameHarness;
using GameTesting::GameSettings;

// A screen the menu leaves for; it counts its activations.
class StandInScreen : public GameLib::CUIScreen
{
public:
    // Holds a reference to the caller's map, so the map must outlive the screen; each activation
    // adds one under the screen's name.
    explicit StandInScreen(std::map<std::string, int>& activations, std::string name)
        : m_activations(activations), m_name(std::move(name))
    {}
    void Update() override {}
    void OnActivate() override { ++m_activations[m_name]; }
    // Release deletes the object itself, so each one must be made with new, as Start does.
    void Release() override { delete this; }

private:
    std::map<std::string, int>& m_activations;
    std::string m_name;
};

// One recorded world command; the defaulted equality lets whole lists be compared with EXPECT_EQ.
struct Posted
{
    std::string name;
    std::string argument;
    bool operator==(const Posted&) const = default;
};

// Prints a command as Name("argument"), so that failing comparisons and PrintToString show
// readable lists.
std::ostream& operator<<(std::ostream& out, const Posted& command)
{
    return out << command.name << "(\"" << command.argument << "\")";
}

// What the menu posts; the world's own commands (the stress tester's "SetSolved") are left out.
const std::set<std::string>& MenuCommands()
{
    // Only these names are recorded by the frame hook; any other pending command is skipped.
    static const std::set<std::string> names = {"StartGame", "StartLevel", "SetStressTestMode",
                                                "StartBatchProcessing"};
    return names;
}

class DevMenuScreenTest : public ::testing::Test
{
protected:
    // Registers the developer tools, then builds a fresh folder per test holding a.xml and
    // sub/b.xml, which the level list shows.
    void SetUp() override
    {
        RegisterDeveloperTools();
        // No blank in the folder's name: the batch folder starts there and must be one word.
        m_levels =
            fs::temp_directory_path() / ("quarrow-devmenu-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears whatever an earlier run with the same process id and test name
        // left behind.
        fs::remove_all(m_levels);
        fs::create_directories(m_levels / "sub");
        std::ofstream(m_levels / "a.xml") << "<puzzle/>\n";
        std::ofstream(m_levels / "sub" / "b.xml") << "<puzzle/>\n";
    }

    void TearDown() override
    {
        // The game is destroyed first, while the creators it was built with are still registered;
        // only then are they cleared.
        game.reset();
        CQuarrowUI::SetScreenCreator("devmenu", nullptr);
        CQuarrowWorld::SetToolCreators(nullptr, nullptr);
        // The error_code form keeps a failed removal from throwing out of TearDown.
        std::error_code error;
        fs::remove_all(m_levels, error);
    }

    // The game in developer mode with the level alias on the test's folder; the menu's targets stand in.
    void Start(std::vector<std::pair<std::string, std::string>> aliases = {})
    {
        GameSettings settings;
        settings.developer = true;
        // The "level" alias ends in a slash and points at the test's folder; any extra aliases
        // follow it.
        settings.aliases = {{"level", m_levels.string() + "/"}};
        settings.aliases.insert(settings.aliases.end(), aliases.begin(), aliases.end());
        game = std::make_unique<GameHarness>(settings);
        // Reset so that any id from 0 upward in the new game's queue is recorded.
        m_lastId = -1;
        ASSERT_TRUE(game->Start());
        ASSERT_EQ("devmenu", game->Screens().GetCurrentScreenName());
        // Added after the game has started on devmenu, so each transition the menu makes lands on
        // a screen that counts its activations.
        for (const char* name : {"languageselection", "ingame2d", "ingame3d", "editor2d"})
        {
            game->AddScreen(name, new StandInScreen(activations, name));
        }
        // Describes the menu by its phase number, and any other screen as "-".
        game->SetScreenStateReader([](GameLib::CUIScreen& screen) {
            const auto* menu = dynamic_cast<CDevMenuScreen*>(&screen);
            return menu != nullptr ? "phase " + std::to_string(menu->GetPhase()) : std::string("-");
        });
        // Every world command the moment it is posted (the world takes it in the next frame).
        game->SetFrameHook([this] {
            for (const GameLib::TCommand& command : game->World().GetCommandQueue()->GetPending())
            {
                // The pending list is read every frame and may still hold commands already seen.
                // Only ids above the last recorded one are taken, which keeps each command to one
                // entry as long as ids rise in posting order.
                if (command.id > m_lastId && MenuCommands().count(command.name) != 0)
                {
                    posted.push_back({command.name, command.argument});
                    m_lastId = command.id;
                }
            }
        });
        game->FocusWindow();
    }

    CDevMenuScreen& Menu() const
    {
        // Looked up on each call rather than held; the dereference expects the devmenu screen to
        // exist.
        return *dynamic_cast<CDevMenuScreen*>(game->Screens().FindScreen("devmenu"));
    }
    ScreenFader& Fader() const { return *game->UI().GetFader(); }

    // Until the menu has faded in through its own fade (0.5 s) and takes requests.
    ::testing::AssertionResult WaitUntilFadedIn()
    {
        return game->RunUntil(
            [&] {
                // All three must hold: devmenu is current, the menu is running, and the fader is
                // exactly at 1.
                return game->Screens().GetCurrentScreenName() == "devmenu" &&
                       Menu().GetPhase() == CDevMenuScreen::PhaseRunning && Fader().GetValue() == 1.0f;
            },
            "the faded-in menu");
    }
    // The menu (entered again when another screen is current) taking requests, its fade-in cut short:
    // the fader's overlay keeps the mouse from the menu while it shows. Nothing posted yet.
    ::testing::AssertionResult Ready()
    {
        // Switches back only when another screen is current, and fails the result when the switch
        // fails.
        if (game->Screens().GetCurrentScreenName() != "devmenu" && !game->SwitchTo("devmenu"))
        {
            return ::testing::AssertionFailure() << "no menu";
        }
        // One frame lets the menu enter; only then is the fade forced to full.
        if (::testing::AssertionResult ran = game->RunFrames(1); !ran)
        {
            return ran;
        }
        // Target 1 over 0 seconds finishes the fade-in at once. Posted is cleared before the next
        // frame, so commands from earlier steps are not counted.
        Fader().SetTarget(1.0f, 0.0f);
        posted.clear();
        if (::testing::AssertionResult ran = game->RunFrames(1); !ran)
        {
            return ran;
        }
        // After the second frame the menu must be running; otherwise the result names its phase.
        if (Menu().GetPhase() != CDevMenuScreen::PhaseRunning)
        {
            return ::testing::AssertionFailure() << "the menu is in phase " << Menu().GetPhase();
        }
        return ::testing::AssertionSuccess();
    }
    // The menu's fade-out cut short, then the screen it leaves for.
    ::testing::AssertionResult WaitForScreen(const std::string& name)
    {
        // Keeps the fader's target but gives it no duration, so the fade-out ends at once and the
        // screen change follows without waiting.
        Fader().SetTarget(Fader().GetTarget(), 0.0f);
        return game->RunUntil([&] { return game->Screens().GetCurrentScreenName() == name; },
                              "the screen " + name);
    }
    // Until the game has ended by itself; the screen machine then stands on "shutdown".
    ::testing::AssertionResult WaitForShutdown(bool wholeFade = false)
    {
        // wholeFade lets the full fade-out run, so a caller can check that the game ends in black.
        if (!wholeFade)
        {
            Fader().SetTarget(Fader().GetTarget(), 0.0f);
        }
        // At most 200 frames. Each frame's result is ignored because only whether the game
        // stopped, and on which screen, is checked after.
        for (int frame = 0; frame < 200 && game->IsRunning(); ++frame)
        {
            (void)game->RunFrames(1);
        }
        if (game->IsRunning())
        {
            return ::testing::AssertionFailure() << "still running: " << game->Describe();
        }
        if (game->Screens().GetCurrentScreenName() != "shutdown")
        {
            return ::testing::AssertionFailure() << "ended on " << game->Screens().GetCurrentScreenName();
        }
        return ::testing::AssertionSuccess();
    }

    template <class Control> Control& Find(const char* name) const
    {
        // Searches the menu's panel recursively by name; a missing control, or one of another
        // type, records a failure naming it.
        auto* control = dynamic_cast<Control*>(Menu().GetPanel()->FindChildByName(name, true));
        EXPECT_NE(nullptr, control) << name;
        return *control;
    }
    void Check(const char* name, int state) { Find<UILib::CCheckBox>(name).SetState(state); }
    std::string Renderer() const { return game->Game().GetConfiguration()->GetString("startup/renderer"); }
    // The window pixel of the middle of the list's row.
    BaseLib::CPoint RowPoint(const UILib::CListBox& list, std::int32_t row) const
    {
        const BaseLib::CPoint origin = list.GetScreenPosition();
        // Row y inside the list is the top border, plus the row's offset from the top visible row,
        // plus half a row height. Example: border 2, row height 20, row 3 with top index 1 gives 2
        // + 40 + 10 = 52. x is 40 pixels in from the list's left edge.
        const int y = list.GetBorderWidths().top + (row - list.GetTopIndex()) * list.GetRowHeight() +
                      list.GetRowHeight() / 2;
        return game->WindowPoint(BaseLib::CPoint(origin.x + 40, origin.y + y));
    }
    ::testing::AssertionResult DoubleClick(const BaseLib::CPoint& at)
    {
        const Platform::WindowHandle window = game->Window();
        game->MouseMove(at);
        // Two press-release pairs, the second carrying a click count of 2, make the double click.
        for (const std::uint8_t clicks : {1, 2})
        {
            if (!Platform::InjectMouseButton(window, Platform::InjectedButton::Left, true, at.x, at.y,
                                             clicks) ||
                !Platform::InjectMouseButton(window, Platform::InjectedButton::Left, false, at.x, at.y,
                                             clicks))
            {
                return ::testing::AssertionFailure() << "no click";
            }
        }
        // Two frames let the injected events be handled before the caller checks.
        return game->RunFrames(2);
    }

    std::unique_ptr<GameHarness> game;
    std::map<std::string, int> activations;
    std::vector<Posted> posted;
    // The test's own folder, on which the "level" alias, the level list and the batch folder
    // start.
    fs::path m_levels;

private:
    // Highest command id recorded so far; Start resets it for each new game.
    std::int32_t m_lastId = -1;
};

// The requests and the world commands they post run as a suite of their own (each suite runs alone).
using DevMenuRequestTest = DevMenuScreenTest;

TEST_F(DevMenuScreenTest, FadesInFromBlackShowsTheCursorOnlyAtFullValueAndEscapeEndsTheGame)
{
    Start();
    CDevMenuScreen& menu = Menu();
    EXPECT_TRUE(menu.HidesScene());
    EXPECT_EQ(CDevMenuScreen::PhaseEntering, menu.GetPhase());
    ASSERT_NE(nullptr, menu.GetPanel());
    EXPECT_TRUE(menu.GetPanel()->IsVisible());

    // The screen reads the value the fader had at the end of the frame before (it steps after screens).
    float before = Fader().GetValue();
    int framesWithCursor = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        ASSERT_TRUE(game->RunFrames(1));
        if (frame == 0)
        {
            // After the first frame the menu already runs, but the fade has just begun from near
            // 0, so there is no cursor yet.
            EXPECT_EQ(CDevMenuScreen::PhaseRunning, menu.GetPhase());
            EXPECT_LT(Fader().GetValue(), 0.1f) << "from black";
            EXPECT_FALSE(game->UI().IsCursorShown());
        }
        else
        {
            // From the second frame on, the cursor shows exactly when the fader stood at 1 at the
            // end of the frame before.
            EXPECT_EQ(before == 1.0f, game->UI().IsCursorShown())
                << "frame " << frame << ", value " << before;
        }
        framesWithCursor += game->UI().IsCursorShown();
        before = Fader().GetValue();
    }
    EXPECT_EQ(1.0f, Fader().GetValue());
    // More than 5 of the 40 frames with a cursor means the fade-in finished well inside the loop.
    EXPECT_GT(framesWithCursor, 5);
    EXPECT_TRUE(posted.empty());

    // The level folder is listed; the batch folder starts on it.
    UILib::CFileBrowserList* levels = menu.GetLevelBox();
    ASSERT_NE(nullptr, levels);
    EXPECT_EQ(m_levels.string() + "/", std::string(levels->GetDirectory()));
    EXPECT_NE(-1, levels->FindItem("a.xml"));
    EXPECT_NE(-1, levels->FindItem("sub"));
    ASSERT_NE(nullptr, menu.GetBatchFolder());
    EXPECT_EQ(m_levels.string() + "/", std::string(menu.GetBatchFolder()->GetFullPath()));
    EXPECT_EQ(UILib::CFilePicker::PickFolders, menu.GetBatchFolder()->GetPicker()->GetPickableKinds());

    ASSERT_TRUE(game->Screenshot(QUARROW_TEST_OUTPUT_DIR, "devmenu"));
    int width = 0;
    int height = 0;
    const GameTesting::Pixels picture = game->ReadFrame(width, height);
    // The frame must hold exactly one pixel per window pixel before it is indexed as y * width +
    // x.
    ASSERT_EQ(static_cast<std::size_t>(width * height), picture.size());
    const auto at = [&](const BaseLib::CPoint& layout) {
        const BaseLib::CPoint p = game->WindowPoint(layout);
        // Layout points are mapped to window pixels, and the top byte is masked off so only the 24
        // colour bits are compared.
        return picture[static_cast<std::size_t>(p.y * width + p.x)] & 0xFFFFFFu;
    };
    EXPECT_EQ(0x307090u, at({1012, 40})) << "the menu's own blue";
    // The list shows its rows and the batch options their boxes: neither is plain panel there.
    const BaseLib::CPoint list = levels->GetScreenPosition();
    EXPECT_NE(0x307090u, at({list.x + 100, list.y + 10}));
    const BaseLib::CPoint box = Find<UILib::CCheckBox>("assignmodels").GetScreenPosition();
    int marked = 0;
    for (int dx = 0; dx < 20; ++dx)
    {
        // Counts pixels along 20 pixels at the box's height that differ from 0x245876; more than 3
        // shows a drawn mark.
        marked += at({box.x + dx, box.y + 10}) != 0x245876u;
    }
    EXPECT_GT(marked, 3) << "the check box's mark";

    ASSERT_TRUE(game->PressKey("Escape"));
    // Escape sets the leaving phase and the next screen at once; the screen itself changes only
    // when the fade has run.
    EXPECT_EQ(CDevMenuScreen::PhaseLeaving, menu.GetPhase());
    EXPECT_EQ("shutdown", menu.GetNextScreen());
    ASSERT_TRUE(WaitForShutdown(true));
    EXPECT_EQ(0.0f, Fader().GetValue()) << "ended in black";
    EXPECT_FALSE(menu.GetPanel()->IsVisible());
    EXPECT_FALSE(game->UI().IsCursorShown());
    // No request set a view, so the renderer setting still holds the layout's 3D.
    EXPECT_EQ("3d", Renderer()) << "the layout starts on 3D";
    EXPECT_TRUE(posted.empty());
}

TEST_F(DevMenuRequestTest, ABatchRequestPostsItsSwitchesTimeOutAndFolderOrNothingForAFolderItCannotName)
{
    Start();
    ASSERT_TRUE(Ready());
    const char* boxes[] = {
        "calcsolvemoves", "forcerecalculation", "batchrefinecheckbox", "batchdeleteoriginalscheckbox",
        "convert2binary", "screenshots",        "assignmodels"};
    const std::string folder = m_levels.string() + "/";
    // Two folders the batch must refuse: one with a blank in its name, and a path of six
    // 180-character parts.
    fs::create_directories(m_levels / "with blank");
    fs::path deep = m_levels;
    for (int i = 0; i < 6; ++i)
    {
        // Each part repeats one letter from 'k' to 'p', so six parts plus separators add about
        // 1086 characters to the folder's path, which is checked to exceed 1100.
        deep /= std::string(180, static_cast<char>('k' + i));
    }
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 1100u);

    const struct
    {
        const char* what;
        std::vector<std::pair<const char*, int>> states; // every other box unchecked
        double timeout;
        std::string folder;
        // The expected argument lists the seven switches in a fixed order (calcsolvemoves, refine,
        // delete originals, forcerecalculation, convert2binary, screenshots, assignmodels), then
        // the timeout with six decimals, then the folder. Example: forcerecalculation and
        // assignmodels give "0 0 0 1 0 0 1".
        std::string expected; // empty: nothing posted
    } cases[] = {
        {"every box, 30 s",
         {{"calcsolvemoves", 1},
          {"batchrefinecheckbox", 1},
          {"batchdeleteoriginalscheckbox", 1},
          {"forcerecalculation", 1},
          {"convert2binary", 1},
          {"screenshots", 1},
          {"assignmodels", 1}},
         30,
         folder,
         "1 1 1 1 1 1 1 30.000000 " + folder},
        {"refine only", {{"batchrefinecheckbox", 1}}, 120, folder, "0 1 0 0 0 0 0 120.000000 " + folder},
        {"each switch in its place",
         {{"forcerecalculation", 1}, {"assignmodels", 1}},
         7,
         folder,
         "0 0 0 1 0 0 1 7.000000 " + folder},
        {"undecided counts as unchecked",
         {{"calcsolvemoves", 2}, {"screenshots", 1}},
         5,
         folder,
         "0 0 0 0 0 1 0 5.000000 " + folder},
        {"a blank in the folder", {{"convert2binary", 1}}, 30, (m_levels / "with blank").string() + "/", ""},
        {"a folder of 1100 characters", {{"convert2binary", 1}}, 30, deep.string() + "/", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (const char* name : boxes)
        {
            auto& box = Find<UILib::CCheckBox>(name);
            // Every box is made tri-state and unchecked before the case's states are set, so
            // nothing carries over from the case before.
            box.SetTriState(true);
            box.SetState(0);
        }
        for (const auto& [name, state] : c.states)
        {
            Check(name, state);
        }
        Find<UILib::CSpinControlNumber>("solvertimeout").SetValue(c.timeout);
        Menu().GetBatchFolder()->SetFileName(BaseLib::CString(c.folder.c_str()));
        // The folder must have been taken exactly as given before the button is clicked.
        ASSERT_EQ(c.folder, std::string(Menu().GetBatchFolder()->GetFullPath()));

        ASSERT_TRUE(game->Click(game->CentreOf(Find<UILib::CButton>("batchbutton"))));
        if (c.expected.empty())
        {
            // A refused request posts nothing, leaves the menu running with no request, and stays
            // refused over the following frames.
            EXPECT_TRUE(posted.empty()) << posted.front();
            EXPECT_EQ(CDevMenuScreen::PhaseRunning, Menu().GetPhase()) << "the menu stays";
            EXPECT_EQ(CDevMenuScreen::NoRequest, Menu().GetRequest());
            ASSERT_TRUE(game->RunFrames(3));
            EXPECT_TRUE(posted.empty()) << "asked once, refused once";
            continue;
        }
        ASSERT_EQ(1u, posted.size());
        EXPECT_EQ((Posted{"StartBatchProcessing", c.expected}), posted[0]);
        // An accepted batch leads to editor2d; Ready then brings the menu back for the next case.
        ASSERT_TRUE(WaitForScreen("editor2d"));
        ASSERT_TRUE(Ready());
    }
    const std::string trace = game->Trace();
    // Each refusal is identified by its own trace message.
    EXPECT_NE(std::string::npos, trace.find("holds a blank; no batch started")) << trace;
    EXPECT_NE(std::string::npos, trace.find("over 1023; no batch started"));
    // Four of the six cases are accepted, each activating editor2d once.
    EXPECT_EQ(4, activations["editor2d"]);
}

TEST_F(DevMenuRequestTest, ALevelStartsWithItsCommandsInTheChosenViewAndAFolderEntryOnlyOpensTheFolder)
{
    Start();
    ASSERT_TRUE(Ready());
    UILib::CFileBrowserList& levels = *Menu().GetLevelBox();

    // A double click on a folder moves into it and starts nothing.
    const std::int32_t sub = levels.FindItem("sub");
    ASSERT_NE(-1, sub);
    ASSERT_TRUE(DoubleClick(RowPoint(levels, sub)));
    // The list moves into sub and no request is made, so the menu keeps running.
    EXPECT_EQ((m_levels / "sub").string() + "/", std::string(levels.GetDirectory()));
    EXPECT_EQ(CDevMenuScreen::NoRequest, Menu().GetRequest());
    EXPECT_EQ(CDevMenuScreen::PhaseRunning, Menu().GetPhase());

    // A double click on a file there starts it in 2D with the stress tester.
    Check("stresstest", 1);
    // The stress-test box and the 2D choice are set directly, before the file is double-clicked.
    Find<UILib::CRadioButton>("2dradio").SetSelected(true);
    const std::int32_t b = levels.FindItem("b.xml");
    ASSERT_NE(-1, b);
    ASSERT_TRUE(DoubleClick(RowPoint(levels, b)));
    const std::string path = (m_levels / "sub" / "b.xml").string();
    // Three commands in order: StartGame, StartLevel with the file's full path, and then the
    // stress-test switch.
    ASSERT_EQ(3u, posted.size()) << ::testing::PrintToString(posted);
    EXPECT_EQ((Posted{"StartGame", ""}), posted[0]);
    EXPECT_EQ((Posted{"StartLevel", path}), posted[1]);
    EXPECT_EQ((Posted{"SetStressTestMode", "true"}), posted[2]);
    EXPECT_EQ("ingame2d", Menu().GetNextScreen());
    // The view choice is written to the configuration as startup/renderer.
    EXPECT_EQ("2d", Renderer());
    ASSERT_TRUE(WaitForScreen("ingame2d"));

    // Nothing selected, no stress test, 3D: the start-level button posts an empty level.
    ASSERT_TRUE(Ready());
    Check("stresstest", 0);
    Find<UILib::CRadioButton>("3dradio").SetSelected(true);
    // Select(-1) clears the selection, so StartLevel carries an empty argument.
    levels.Select(-1);
    ASSERT_TRUE(game->Click(game->CentreOf(Find<UILib::CButton>("startlevelbutton"))));
    ASSERT_EQ(2u, posted.size());
    EXPECT_EQ((Posted{"StartGame", ""}), posted[0]);
    EXPECT_EQ((Posted{"StartLevel", ""}), posted[1]);
    EXPECT_EQ("3d", Renderer());
    ASSERT_TRUE(WaitForScreen("ingame3d"));

    // Return on a selected file starts that level, not the game.
    ASSERT_TRUE(Ready());
    // The list still shows sub from the first step; it is set back to the test folder so that
    // a.xml is listed.
    levels.SetDirectory(BaseLib::CString(m_levels.string().c_str()));
    ASSERT_TRUE(game->Click(RowPoint(levels, levels.FindItem("a.xml"))));
    ASSERT_EQ(levels.FindItem("a.xml"), levels.GetSelectedIndex());
    ASSERT_TRUE(game->PressKey("Return"));
    ASSERT_EQ(2u, posted.size());
    // Only the level command is compared here; the count shows one other command came with it.
    EXPECT_EQ((Posted{"StartLevel", (m_levels / "a.xml").string()}), posted[1]);
    ASSERT_TRUE(WaitForScreen("ingame3d"));

    // Return typed into a number field is the field's.
    UILib::CSpinControlNumber& minMoves = Find<UILib::CSpinControlNumber>("minmoves");
    ASSERT_TRUE(Ready());
    // With focus in the minmoves field, Return belongs to the field: no request is made and the
    // phase does not change.
    ASSERT_TRUE(game->Click(game->CentreOf(*minMoves.GetEdit())));
    ASSERT_TRUE(game->PressKey("Return"));
    ASSERT_TRUE(game->RunFrames(2));
    EXPECT_EQ(CDevMenuScreen::PhaseRunning, Menu().GetPhase());
    EXPECT_EQ(CDevMenuScreen::NoRequest, Menu().GetRequest());

    // The start-game button.
    ASSERT_TRUE(game->Click(game->CentreOf(Find<UILib::CButton>("startgamebutton"))));
    EXPECT_EQ("languageselection", Menu().GetNextScreen());
    ASSERT_TRUE(WaitForScreen("languageselection"));
    // The start-game button leaves for language selection without posting any world command.
    EXPECT_TRUE(posted.empty());
}

// "quit" in the frame of a level or batch request wins; "enter" in the frame of "quit" wins.
TEST_F(DevMenuRequestTest, KeysOfOneFrameFollowTheirOrder)
{
    const struct
    {
        const char* what;
        const char* button; // clicked in the frame of the keys; null: none
        std::vector<const char*> keys;
        const char* next;
        // Command names expected, in posting order.
        std::vector<std::string> commands;
    } cases[] = {
        {"quit with a level", "startlevelbutton", {"Escape"}, "shutdown", {"StartGame", "StartLevel"}},
        {"quit with a batch", "batchbutton", {"Escape"}, "shutdown", {"StartBatchProcessing"}},
        {"enter with quit", nullptr, {"Return", "Escape"}, "languageselection", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts a fresh game; the end of the loop destroys it and clears what was
        // recorded.
        Start();
        ASSERT_TRUE(Ready());
        // A level file, not the folder the list selects first, which the menu would refuse.
        ASSERT_TRUE(
            Menu().GetLevelBox()->SelectPath(BaseLib::CString((m_levels / "a.xml").string().c_str())));
        if (c.button != nullptr)
        {
            const BaseLib::CPoint at = game->CentreOf(Find<UILib::CButton>(c.button));
            game->MouseMove(at);
            ASSERT_TRUE(game->RunFrames(1));
            game->MouseButton(at, true);
            ASSERT_TRUE(game->RunFrames(1));
            // The button's release and the keys that follow are all handled in the single frame
            // run below.
            game->MouseButton(at, false);
        }
        for (const char* key : c.keys)
        {
            game->KeyDown(key);
        }
        (void)game->RunFrames(1);
        for (const char* key : c.keys)
        {
            // Keys are released only after that frame, so each is down throughout it.
            game->KeyUp(key);
        }
        // The next screen chosen in that frame decides the case; a request from the click still
        // posts its commands even when quit wins.
        EXPECT_EQ(c.next, Menu().GetNextScreen());
        std::vector<std::string> names;
        for (const Posted& command : posted)
        {
            names.push_back(command.name);
        }
        EXPECT_EQ(c.commands, names);
        if (std::string(c.next) == "shutdown")
        {
            // Quit ends the game, so it is awaited as a shutdown rather than as a screen change.
            EXPECT_TRUE(WaitForShutdown());
        }
        else
        {
            EXPECT_TRUE(WaitForScreen(c.next));
        }
        game.reset();
        posted.clear();
        activations.clear();
    }
}

TEST_F(DevMenuScreenTest, ShapeWeightsShowTheirSharesAndKeepTheSelection)
{
    Start();
    ASSERT_TRUE(Ready());
    UILib::CListBox& list = *Menu().GetShapeList();
    UILib::CSpinControlNumber& weight = *Menu().GetWeightControl();
    const auto lines = [&] {
        std::vector<std::string> texts;
        for (std::int32_t i = 0; i < list.GetItemCount(); ++i)
        {
            texts.emplace_back(list.GetItemText(i));
        }
        return texts;
    };
    // Each line reads "pattern - weight (share of the total)". With ### and ## at 10 each, the
    // total is 20 and each has 50.00%.
    const std::vector<std::string> defaults = {
        "### - 10 (50.00%)", "## - 10 (50.00%)", "#B# - 0 (0.00%)", "O - 0 (0.00%)",  "LL - 0 (0.00%)",
        "LLL - 0 (0.00%)",   "NN - 0 (0.00%)",   "N#N - 0 (0.00%)", "SS - 0 (0.00%)", "S#S - 0 (0.00%)"};
    EXPECT_EQ(defaults, lines());

    // Clicking the third line shows its weight; 20 there makes it half of the total.
    ASSERT_TRUE(game->Click(RowPoint(list, 2)));
    ASSERT_EQ(2, list.GetSelectedIndex());
    // Selecting by code after the click shows that the weight control follows the selection.
    list.Select(0);
    EXPECT_EQ(10.0, weight.GetValue()) << "the selected shape's weight";
    list.Select(2);
    EXPECT_EQ(0.0, weight.GetValue());
    // 20.7 is kept as 20, so the total becomes 40 and the shares become 25, 25 and 50 percent.
    weight.SetValue(20.7);
    std::vector<std::string> expected = defaults;
    expected[0] = "### - 10 (25.00%)";
    expected[1] = "## - 10 (25.00%)";
    expected[2] = "#B# - 20 (50.00%)";
    EXPECT_EQ(expected, lines());
    EXPECT_EQ(2, list.GetSelectedIndex());
    EXPECT_EQ(20, Menu().GetShapeEntries()[2].weight);

    // No weight at all: every share 0.
    for (const std::int32_t index : {0, 1, 2})
    {
        // Each nonzero weight is set to 0; with a total of 0, every line shows 0.00%.
        list.Select(index);
        weight.SetValue(0);
    }
    for (const std::string& line : lines())
    {
        EXPECT_NE(std::string::npos, line.find("- 0 (0.00%)")) << line;
    }
    // The selection stays on the last row selected.
    EXPECT_EQ(2, list.GetSelectedIndex());

    // With nothing selected a weight changes no entry.
    list.Select(-1);
    // With nothing selected, the new value is written to no entry.
    weight.SetValue(30);
    for (const GeneratorEntry& entry : Menu().GetShapeEntries())
    {
        EXPECT_EQ(0, entry.weight) << entry.pattern;
    }
}

TEST_F(DevMenuScreenTest, TheGeneratorRunsBehindItsDialogWritesPuzzlesAndStopsOnTheButtonOrWithTheMenu)
{
    Start();
    ASSERT_TRUE(Ready());
    // A width of 4.9 reaches the generator as 4, and the total weight of 20 is the two default
    // weights of 10.
    for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{
             {"width", 4.9}, {"height", 4}, {"minmoves", 1}, {"maxblocks", 6}})
    {
        Find<UILib::CSpinControlNumber>(name).SetValue(value);
    }
    Check("userefinercheckbox", 0);
    UILib::CButton& start = *Menu().GetStartGeneratorButton();
    ASSERT_TRUE(game->Click(game->CentreOf(start)));
    // While it generates, the start button is disabled, its dialog is the top modal window, and
    // its thread runs.
    EXPECT_TRUE(start.IsDisabled());
    ASSERT_NE(nullptr, Menu().GetGenerator());
    EXPECT_EQ(4, Menu().GetGenerator()->GetWidth()) << "truncated";
    EXPECT_EQ(20, Menu().GetGenerator()->GetTotalWeight());
    UILib::CWindow* dialog = Menu().GetGeneratorDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(dialog, UILib::CWindowManager::GetInstance()->GetTopModalWindow());
    EXPECT_TRUE(Menu().IsGeneratorThreadRunning());
    ASSERT_TRUE(game->Screenshot(QUARROW_TEST_OUTPUT_DIR, "devmenu_generator"));
    int width = 0;
    int height = 0;
    const GameTesting::Pixels picture = game->ReadFrame(width, height);
    ASSERT_EQ(static_cast<std::size_t>(width * height), picture.size());
    const BaseLib::CPoint corner = dialog->GetScreenPosition();
    const BaseLib::CPoint inside = game->WindowPoint(BaseLib::CPoint(corner.x + 6, corner.y + 6));
    const std::uint32_t shown = picture[static_cast<std::size_t>(inside.y * width + inside.x)] & 0xFFFFFFu;
    // The red channel of a pixel 6 pixels inside the dialog's corner must be below 40.
    EXPECT_LT((shown >> 16) & 0xFFu, 40u)
        << std::hex << shown << ": the dialog's dark face, centred over the menu";

    // The generator resolves "level>" through the game's table: its puzzles land in the test's folder.
    const auto puzzles = [&] {
        int count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_levels))
        {
            // Counts files whose names begin with "_4x4_", the size set above.
            count += entry.path().filename().string().rfind("_4x4_", 0) == 0;
        }
        return count;
    };
    ASSERT_TRUE(game->RunUntil([&] { return puzzles() > 0; }, "a generated puzzle",
                               GameTesting::GameHarness::UntilItEnds));

    // The modal dialog keeps the menu's buttons from the mouse.
    ASSERT_TRUE(game->Click(game->CentreOf(Find<UILib::CButton>("startgamebutton"))));
    // The click reaches no button under the modal dialog, so no request is made.
    EXPECT_EQ(CDevMenuScreen::NoRequest, Menu().GetRequest());

    // Return leaves for the game with the generator running; its dialog then holds no other screen's mouse,
    // and holds the menu's again on the way back.
    ASSERT_TRUE(game->PressKey("Return"));
    ASSERT_TRUE(WaitForScreen("languageselection"));
    // On the other screen no modal window is on top, while the generator goes on running.
    EXPECT_EQ(nullptr, UILib::CWindowManager::GetInstance()->GetTopModalWindow());
    EXPECT_NE(nullptr, Menu().GetGenerator());
    ASSERT_TRUE(Ready());
    // Back on the menu, the same dialog is the top modal window again.
    EXPECT_EQ(dialog, UILib::CWindowManager::GetInstance()->GetTopModalWindow());
    ASSERT_TRUE(dialog->IsVisible());

    ASSERT_TRUE(game->Click(game->CentreOf(Find<UILib::CButton>("stopbutton"))));
    // Stopping clears the generator, its thread and its dialog, releases the modal hold and
    // enables start again.
    EXPECT_EQ(nullptr, Menu().GetGenerator());
    EXPECT_FALSE(Menu().IsGeneratorThreadRunning());
    EXPECT_FALSE(start.IsDisabled());
    EXPECT_EQ(nullptr, Menu().GetGeneratorDialog());
    EXPECT_EQ(nullptr, UILib::CWindowManager::GetInstance()->GetTopModalWindow());

    // Started again, the generator still runs when Escape ends the game: the menu stops it as it goes.
    ASSERT_TRUE(game->Click(game->CentreOf(start)));
    ASSERT_NE(nullptr, Menu().GetGenerator());
    ASSERT_TRUE(game->PressKey("Escape"));
    ASSERT_TRUE(WaitForShutdown());
    // Finishing the game before reading the trace; the alias warning must be absent.
    game->Finish();
    EXPECT_EQ(std::string::npos, game->Trace().find("no path aliases"));
}

TEST_F(DevMenuScreenTest, EscapeInTheFolderPickerClosesOnlyThePicker)
{
    Start();
    ASSERT_TRUE(Ready());
    UILib::CFileEditCombo& folder = *Menu().GetBatchFolder();
    ASSERT_NE(nullptr, folder.GetButton());
    ASSERT_TRUE(game->Click(game->CentreOf(*folder.GetButton())));
    UILib::CFilePicker& picker = *folder.GetPicker();
    ASSERT_TRUE(picker.IsVisible());
    // The combo's button opens the picker as the top modal window.
    EXPECT_EQ(&picker, UILib::CWindowManager::GetInstance()->GetTopModalWindow());

    ASSERT_TRUE(game->PressKey("Escape"));
    EXPECT_FALSE(picker.IsVisible());
    EXPECT_EQ(nullptr, UILib::CWindowManager::GetInstance()->GetTopModalWindow());
    // Thirty frames later the menu is still current and running, so the first Escape did not reach
    // it.
    ASSERT_TRUE(game->RunFrames(30));
    EXPECT_EQ("devmenu", game->Screens().GetCurrentScreenName());
    EXPECT_EQ(CDevMenuScreen::PhaseRunning, Menu().GetPhase());

    // Once the picker is shut, Escape is the menu's again.
    ASSERT_TRUE(game->PressKey("Escape"));
    // The second Escape goes to the menu and chooses shutdown.
    EXPECT_EQ("shutdown", Menu().GetNextScreen());
    ASSERT_TRUE(WaitForShutdown());
}

// Without its layout the menu is an empty panel: Return and Escape still work, and the requests read
// their defaults.
TEST_F(DevMenuScreenTest, WithoutItsLayoutTheMenuStillStartsTheGameAndQuits)
{
    const fs::path empty = m_levels / "no interface";
    fs::create_directories(empty);
    // The "interface" alias points at an empty folder, so the menu finds no layout.
    Start({{"interface", empty.string() + "/"}});
    ASSERT_TRUE(Ready());
    CDevMenuScreen& menu = Menu();
    ASSERT_NE(nullptr, menu.GetPanel());
    EXPECT_EQ(0, menu.GetPanel()->GetChildCount());
    EXPECT_EQ(nullptr, menu.GetLevelBox());
    EXPECT_EQ(nullptr, menu.GetShapeList());
    EXPECT_NE(std::string::npos, game->Trace().find("did not load; only Return and Escape work"));

    ASSERT_TRUE(game->PressKey("Return"));
    ASSERT_TRUE(WaitForScreen("languageselection"));
    // Without a 3D button, the renderer setting reads 2d.
    EXPECT_EQ("2d", Renderer()) << "no 3D button";

    ASSERT_TRUE(Ready());
    // With no controls to click, the request is called directly with a null argument; its commands
    // appear after one frame.
    menu.RequestStartLevel(nullptr);
    ASSERT_TRUE(game->RunFrames(1));
    EXPECT_EQ((std::vector<Posted>{{"StartGame", ""}, {"StartLevel", ""}}), posted);
    ASSERT_TRUE(WaitForScreen("ingame2d"));

    ASSERT_TRUE(Ready());
    menu.RequestBatch(nullptr);
    ASSERT_TRUE(game->RunFrames(1));
    // The defaults: every switch 0, a timeout of 120, and an empty folder.
    EXPECT_EQ((std::vector<Posted>{{"StartBatchProcessing", "0 0 0 0 0 0 0 120.000000 "}}), posted);
    ASSERT_TRUE(WaitForScreen("editor2d"));

    ASSERT_TRUE(Ready());
    menu.OpenGeneratorDialog(nullptr);
    ASSERT_NE(nullptr, menu.GetGenerator());
    // Without controls, the generator gets 6 by 6 and no dialog opens, yet it can still be
    // stopped.
    EXPECT_EQ(6, menu.GetGenerator()->GetWidth());
    EXPECT_EQ(6, menu.GetGenerator()->GetHeight());
    EXPECT_EQ(nullptr, menu.GetGeneratorDialog());
    menu.StopGenerator(nullptr);
    EXPECT_EQ(nullptr, menu.GetGenerator());

    ASSERT_TRUE(game->PressKey("Escape"));
    ASSERT_TRUE(WaitForShutdown());
}

} // namespace
