// The game's screen registry in the running game: the eighteen screens in their order (the developer ones
// only in developer mode, handed over by the developer tools), each of its class, each switched to and
// run; the first screen in each mode and the start's own way on; a developer screen without a maker; and
// no window left behind at shut-down.
#include "framework/UIScreen.h"
#include "game/application/QuarrowUI.h"
#include "game/map/MapScreen.h"
#include "game/menus/FileMenuScreen.h"
#include "game/menus/FreePlayMenuScreen.h"
#include "game/menus/GameMenuScreen.h"
#include "game/menus/GameResultScreen.h"
#include "game/menus/LanguageSelectionScreen.h"
#include "game/menus/LevelSelectionScreen.h"
#include "game/menus/LoadSavedGamesScreen.h"
#include "game/menus/LogoScreen.h"
#include "game/menus/MainMenuScreen.h"
#include "game/menus/OptionsScreen.h"
#include "game/menus/SavedGamesDamagedScreen.h"
#include "game/menus/TreasuryScreen.h"
#include "game/puzzle/PuzzleScreen2D.h"
#include "game/puzzle/PuzzleScreen3D.h"
#include "game/world/QuarrowWorld.h"
#include "tests/game/harness/GameHarness.h"
#include "tools/DevMenuScreen.h"
#include "tools/DeveloperTools.h"
#include "tools/editor/PuzzleEditorScreen.h"
#include "tools/mapeditor/MapEditorScreen.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace
{

using GameTesting::GameHarness;
using GameTesting::GameSettings;

// One row of the expected registry: the name a screen is registered and switched under, the exact
// class the found screen must have, and whether only developer mode registers it.
struct Row
{
    const char* name;
    // A reference is enough here, because every std::type_info object lives until the program
    // ends, so the static table below never holds a dangling reference.
    const std::type_info& type;
    bool developer;
};

// The registry's table, in its order.
const std::vector<Row>& Table()
{
    // The table is built once, on the first call, and shared by every test. Its order is the order
    // GetScreenNames must report, with the four developer rows first. ExpectedNames filters it and
    // SwitchThroughTheTable walks it.
    static const std::vector<Row> rows = {
        {"devmenu", typeid(CDevMenuScreen), true},
        {"editor2d", typeid(CPuzzleEditorScreen2D), true},
        {"editor3d", typeid(CPuzzleEditorScreen3D), true},
        {"mapeditor", typeid(CMapEditorScreen), true},
        {"mainmenu", typeid(CMainMenuScreen), false},
        {"filemenu", typeid(CFileMenuScreen), false},
        {"ingame3d", typeid(CPuzzleScreen3D), false},
        {"ingame2d", typeid(CPuzzleScreen2D), false},
        {"map", typeid(CMapScreen), false},
        {"gamemenu", typeid(CGameMenuScreen), false},
        {"gameresult", typeid(CGameResultScreen), false},
        {"levelselection", typeid(CLevelSelectionScreen), false},
        {"freeplay", typeid(CFreePlayMenuScreen), false},
        {"options", typeid(COptionsScreen), false},
        {"treasury", typeid(CTreasuryScreen), false},
        {"languageselection", typeid(CLanguageSelectionScreen), false},
        {"loadsavedgames", typeid(CLoadSavedGamesScreen), false},
        {"savedgamesdamaged", typeid(CSavedGamesDamagedScreen), false},
        {"logo", typeid(CLogoScreen), false},
    };
    return rows;
}

// These must match the table's developer rows. TearDown clears the creator of each name listed
// here, so a developer row missing from this list would keep its creator for the following tests.
const char* const kDeveloperNames[] = {"devmenu", "editor2d", "editor3d", "mapeditor"};
// A line the trace must not contain after Finish. Every test checks for its absence to show that
// shut-down destroyed all windows.
constexpr const char* kLeftWindows = "windows still present at shutdown";

class ScreenRegistryTest : public ::testing::Test
{
protected:
    // The screen and tool creators are set through static calls, so they outlive the harness.
    // Clearing them after every test lets each test start without developer makers, whatever order
    // gtest runs the tests in.
    void TearDown() override
    {
        for (const char* name : kDeveloperNames)
        {
            CQuarrowUI::SetScreenCreator(name, nullptr);
        }
        CQuarrowWorld::SetToolCreators(nullptr, nullptr);
    }

    // The game as a player starts it (the saved games read), held on its first page.
    static GameSettings Mode(bool developer)
    {
        GameSettings settings;
        settings.developer = developer;
        // With "ask", the game opens on the language page in normal mode.
        // TheGameOpensOnTheLanguagePageOrOnTheDeveloperMenu depends on this.
        settings.language = "ask";
        settings.startFlow = true;
        // Small, so the software renderer draws the many frames quickly.
        settings.width = 640;
        settings.height = 480;
        return settings;
    }

    // Keeps the table's order and drops the developer rows outside developer mode. For example,
    // ExpectedNames(false) starts at "mainmenu", and ExpectedNames(true) starts at "devmenu".
    static std::vector<std::string> ExpectedNames(bool developer)
    {
        std::vector<std::string> names;
        for (const Row& row : Table())
        {
            if (developer || !row.developer)
            {
                names.emplace_back(row.name);
            }
        }
        return names;
    }

    // Every registered name switched to in the table's order, each run for 60 frames.
    void SwitchThroughTheTable(GameHarness& game, bool developer)
    {
        game.AddProfile("registry");
        // The whole name list is compared at once, so a missing, extra or reordered registration
        // fails here before any switch is tried.
        EXPECT_EQ(game.UI().GetScreenNames(), ExpectedNames(developer));
        for (const Row& row : Table())
        {
            // Captured before each row for two checks: a switch must record it as the previous
            // screen, and a refused switch must leave it current. For the first row, it is
            // whatever screen the start left current.
            const std::string before = game.Screens().GetCurrentScreenName();
            if (row.developer && !developer)
            {
                // Outside developer mode, a developer name is not registered. The switch must
                // report failure and change nothing.
                EXPECT_FALSE(game.SwitchTo(row.name)) << row.name;
                EXPECT_EQ(game.Screens().GetCurrentScreenName(), before) << row.name;
                continue;
            }
            GameLib::CUIScreen* screen = game.Screens().FindScreen(row.name);
            ASSERT_NE(screen, nullptr) << row.name;
            // Comparing typeid values of the dynamic type demands the exact class, so even a
            // subclass of the expected class fails. The message prints the implementation's
            // mangled or readable name.
            EXPECT_TRUE(typeid(*screen) == row.type) << row.name << " is a " << typeid(*screen).name();
            ASSERT_TRUE(game.SwitchTo(row.name)) << row.name;
            EXPECT_EQ(game.Screens().GetCurrentScreenName(), row.name);
            EXPECT_EQ(game.Screens().GetPreviousScreenName(), before) << row.name;
            ASSERT_TRUE(game.RunFrames(60)) << row.name;
            // gtest evaluates the streamed message only when the expectation fails, so front() is
            // reached only when the list is non-empty.
            EXPECT_TRUE(game.MessageBoxes().empty()) << row.name << ": " << game.MessageBoxes().front();
        }
    }
};

// The runs through the table, each in a suite of its own: they are the longest.
class ScreenRegistryTableTest : public ScreenRegistryTest
{
};

// The normal-mode pass of the table. No developer tools are registered here, so the four developer
// names must be refused.
TEST_F(ScreenRegistryTableTest, InNormalModeTheFourteenGameScreensSwitchAndRunAndTheDeveloperNamesAreRefused)
{
    GameHarness game(Mode(false));
    ASSERT_TRUE(game.Start());
    SwitchThroughTheTable(game, false);
    game.Finish();
    EXPECT_EQ(game.Trace().find(kLeftWindows), std::string::npos);
}

class ScreenRegistryDeveloperTest : public ScreenRegistryTest
{
};

TEST_F(ScreenRegistryDeveloperTest, TheDeveloperToolsHandOverTheirScreensFirst)
{
    // Registered before the harness is made, so the creators are already in place when Start
    // builds the screens. The trace must then hold no "it is left out" line for any developer
    // screen.
    RegisterDeveloperTools();
    GameHarness game(Mode(true));
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(game.Trace().find("it is left out"), std::string::npos);
    SwitchThroughTheTable(game, true);
    game.Finish();
    EXPECT_EQ(game.Trace().find(kLeftWindows), std::string::npos);
}

TEST_F(ScreenRegistryTest, ADeveloperScreenWithoutAMakerIsLeftOutWithOneLine)
{
    RegisterDeveloperTools();
    // Only the 3D editor's creator is cleared, leaving the other three developer screens with
    // makers.
    CQuarrowUI::SetScreenCreator("editor3d", nullptr);
    GameHarness game(Mode(true));
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.RunFrames(2));
    // In developer mode the game still opens on the developer menu when one developer screen is
    // missing.
    EXPECT_EQ(game.Screens().GetCurrentScreenName(), "devmenu");
    EXPECT_EQ(game.Screens().FindScreen("editor3d"), nullptr);
    EXPECT_NE(game.Screens().FindScreen("editor2d"), nullptr);
    const std::string trace = game.Trace();
    const std::string line = "no maker for the developer screen \"editor3d\"";
    const std::size_t at = trace.find(line);
    EXPECT_NE(at, std::string::npos);
    // Searching again from just past the first hit shows the line appears exactly once, not once
    // per frame or lookup.
    EXPECT_EQ(trace.find(line, at + 1), std::string::npos);
    // The editor2d line must be absent, showing that only the screen without a maker is reported.
    EXPECT_EQ(trace.find("no maker for the developer screen \"editor2d\""), std::string::npos);
    std::vector<std::string> names = ExpectedNames(true);
    // std::erase removes only the missing name, so the rest of the expected list keeps the table's
    // order.
    std::erase(names, "editor3d");
    EXPECT_EQ(game.UI().GetScreenNames(), names);
    game.Finish();
    EXPECT_EQ(game.Trace().find(kLeftWindows), std::string::npos);
}

TEST_F(ScreenRegistryTest, TheGameOpensOnTheLanguagePageOrOnTheDeveloperMenu)
{
    RegisterDeveloperTools();
    // Both modes run in one test, with the developer tools registered for both. The normal-mode
    // pass shows that registering the tools alone does not open the developer menu.
    for (const bool developer : {false, true})
    {
        GameHarness game(Mode(developer));
        ASSERT_TRUE(game.Start());
        ASSERT_TRUE(game.RunFrames(10));
        EXPECT_EQ(game.Screens().GetCurrentScreenName(), developer ? "devmenu" : "languageselection");
        game.Finish();
        EXPECT_EQ(game.Trace().find(kLeftWindows), std::string::npos) << developer;
    }
}

TEST_F(ScreenRegistryTest, WithAKnownLanguageTheProfilesAndTheLogoFollowByThemselves)
{
    // Built by hand rather than through Mode, so developer mode and the window size keep their
    // defaults, and the language is one the game knows.
    GameSettings settings;
    settings.language = "english";
    settings.startFlow = true;
    GameHarness game(settings);
    std::vector<std::string> shown;
    // Runs after every frame and appends a name only when it differs from the last one recorded.
    // The result is the sequence of distinct screens shown in turn.
    game.SetFrameHook([&] {
        const std::string name = game.Screens().GetCurrentScreenName();
        if (shown.empty() || shown.back() != name)
        {
            shown.push_back(name);
        }
    });
    ASSERT_TRUE(game.Start());
    // Records the screen that is current straight after Start, so the front of the list is the
    // opening screen even before any frame has run.
    shown.push_back(game.Screens().GetCurrentScreenName());
    ASSERT_TRUE(game.RunUntil([&] { return game.Screens().GetCurrentScreenName() == "logo"; }, "the logo"));
    // The profiles' page reads the saved games and goes on within its first frame.
    EXPECT_EQ(game.Screens().GetPreviousScreenName(), "loadsavedgames");
    // Even with a known language, the language page is still the first screen shown. It then moves
    // on by itself, without clicks, to the logo.
    EXPECT_EQ(shown.front(), "languageselection");
    EXPECT_EQ(shown.back(), "logo");
}

} // namespace
