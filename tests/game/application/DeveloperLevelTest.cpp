// A level started from the developer menu in the running game, driven by real clicks and keys: a folder
// is refused in the menu with the reader's message and opens no board; a level file is played to its
// end by its replay, its result page names it by its file, and the page's "Levels" button and the
// puzzle screen's Escape both lead back to the developer menu, the progress left alone.
#include "foundation/PathAliases.h"
#include "framework/GameLibApplication.h"
#include "framework/UIScreen.h"
#include "game/application/QuarrowApplication.h"
#include "game/application/QuarrowUI.h"
#include "game/context/GameContext.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/menus/GameResultScreen.h"
#include "game/puzzle/PuzzleScreen.h"
#include "game/screen/ScreenFader.h"
#include "game/world/QuarrowWorld.h"
#include "puzzle/EditablePuzzle.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/support/ReplayFile.h"
#include "tools/DevMenuScreen.h"
#include "tools/DeveloperTools.h"
#include "ui/Window.h"
#include "ui/controls/FileBrowserList.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using GameTesting::GameHarness;
using GameTesting::GameSettings;

constexpr const char* kLevel = "basic/12.xml";

class DeveloperLevelTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        game.reset();
        for (const char* name : {"devmenu", "editor2d", "editor3d", "mapeditor"})
        {
            CQuarrowUI::SetScreenCreator(name, nullptr);
        }
        CQuarrowWorld::SetToolCreators(nullptr, nullptr);
    }

    void Start()
    {
        RegisterDeveloperTools();
        GameSettings settings;
        settings.developer = true;
        game = std::make_unique<GameHarness>(settings);
        ASSERT_TRUE(game->Start());
        game->FocusWindow();
        menu = dynamic_cast<CDevMenuScreen*>(game->Screens().FindScreen("devmenu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(InTheMenu());
        // The menu's 2D choice, so the level plays on the 2D board.
        ASSERT_TRUE(ClickOn("2dradio"));
    }

    std::string Current() const { return game->Screens().GetCurrentScreenName(); }
    GameContext& Context() const { return *game->World().GetGameContext(); }

    // The menu is current, faded in and handling requests.
    ::testing::AssertionResult InTheMenu()
    {
        return game->RunUntil(
            [&] {
                return Current() == "devmenu" && menu->GetPhase() == CDevMenuScreen::PhaseRunning &&
                       game->UI().GetFader()->GetValue() == 1.0f;
            },
            "the developer menu");
    }

    ::testing::AssertionResult ClickOn(const char* name)
    {
        UILib::CWindow* window = GameHarness::FindShownWindow(name);
        if (window == nullptr)
        {
            return ::testing::AssertionFailure()
                   << "no window \"" << name << "\" shown; " << game->Describe();
        }
        return game->Click(game->CentreOf(*window));
    }

    // The entry under the level folder selected in the level box, then "Start level" clicked.
    ::testing::AssertionResult StartLevel(const std::string& entry)
    {
        std::string folder = game->Game().GetPathAliases().ResolvePath("level>");
        if (!folder.ends_with("/"))
        {
            folder += "/";
        }
        if (!menu->GetLevelBox()->SelectPath(BaseLib::CString((folder + entry).c_str())))
        {
            return ::testing::AssertionFailure() << "no entry " << entry << " in " << folder;
        }
        return ClickOn("startlevelbutton");
    }

    ::testing::AssertionResult Playing()
    {
        return game->RunUntil(
            [&] {
                auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
                return screen != nullptr && screen->GetStateName() == "Playing";
            },
            "the level playing");
    }

    std::unique_ptr<GameHarness> game;
    CDevMenuScreen* menu = nullptr;
};

TEST_F(DeveloperLevelTest, ALevelOfTheMenuComesBackToItAndAFolderIsRefused)
{
    Start();

    // A folder: the reader's message under the level box, and no level.
    ASSERT_TRUE(StartLevel("basic"));
    ASSERT_TRUE(std::filesystem::is_directory(std::string(menu->GetLevelBox()->GetSelectedPath())));
    ASSERT_TRUE(game->RunFrames(30));
    EXPECT_EQ(Current(), "devmenu");
    EXPECT_EQ(menu->GetPhase(), CDevMenuScreen::PhaseRunning);
    ASSERT_NE(menu->GetLevelMessage(), nullptr);
    const std::string message(menu->GetLevelMessage()->GetText());
    EXPECT_NE(message.find("is a folder, not a level file"), std::string::npos) << message;
    EXPECT_EQ(game->World().GetPuzzle(), nullptr);
    EXPECT_FALSE(Context().IsDeveloperLevel());

    // The level played to its end by its replay.
    ASSERT_TRUE(StartLevel(kLevel));
    ASSERT_TRUE(Playing());
    EXPECT_EQ(Current(), "ingame2d");
    EXPECT_EQ(std::string(menu->GetLevelMessage()->GetText()), "");
    EXPECT_TRUE(Context().GetDeveloperLevel().ends_with(kLevel)) << Context().GetDeveloperLevel();
    CQuarrowInputChannel& commands = game->GameCommands();
    for (const GameTesting::ReplayCommand& command : GameTesting::ReadReplayCommands(kLevel))
    {
        command.kind == GameTesting::ReplayCommand::Grab ? commands.PushGrabBlock(command.block)
        : command.kind == GameTesting::ReplayCommand::Drag
            ? commands.PushMoveBlock(command.block, command.x, command.y)
            : commands.PushReleaseBlock(command.block);
        ASSERT_TRUE(game->RunFrames(1));
        ASSERT_TRUE(
            game->RunUntil([&] { return !game->World().GetPuzzle()->IsMoving(); }, "the blocks at rest"));
    }

    // The result page names the level by its file and its "Levels" leads back to the menu.
    ASSERT_TRUE(game->RunUntil(
        [&] {
            auto* result = dynamic_cast<CGameResultScreen*>(game->Screens().GetCurrentScreen());
            return result != nullptr && result->GetStates().GetCurrentStateName() == "MainMenu";
        },
        "the result page"));
    const auto* name = dynamic_cast<const UILib::CLabel*>(GameHarness::FindShownWindow("levellabel"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name->GetText()), kLevel);
    EXPECT_EQ(GameHarness::FindShownWindow("nextbutton"), nullptr);
    EXPECT_EQ(GameHarness::FindShownWindow("continuebutton"), nullptr);
    EXPECT_TRUE(Context().GetLastResult().solved);
    ASSERT_TRUE(ClickOn("backtomenubutton"));
    ASSERT_TRUE(InTheMenu());
    EXPECT_FALSE(Context().IsDeveloperLevel());

    // Started again, Escape leads back too.
    ASSERT_TRUE(StartLevel(kLevel));
    ASSERT_TRUE(Playing());
    ASSERT_TRUE(game->PressKey("Escape"));
    ASSERT_TRUE(InTheMenu());
    EXPECT_EQ(game->World().GetPuzzle(), nullptr);

    // Nothing reached the progress: no level of any map is solved.
    for (int map = 0; map < ProgressRecord::MapCount; ++map)
    {
        for (int level = 0; level < 256; ++level)
        {
            EXPECT_FALSE(Context().GetProgress().GetMapProgress(map).GetLevelRecord(level).IsSolved())
                << map << " " << level;
        }
    }
}

} // namespace
