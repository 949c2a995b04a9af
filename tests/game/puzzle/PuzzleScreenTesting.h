#pragma once

// What the puzzle screens' harness tests share: stand-ins for the screens a level leads to, a look at
// the pending world commands, a level started as the map starts one, and a replay played move by move.
#include "framework/CommandQueue.h"
#include "framework/UIScreen.h"
#include "game/application/QuarrowUI.h"
#include "game/context/GameContext.h"
#include "game/input/GameCommand.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/puzzle/PuzzleScreen.h"
#include "game/screen/QuarrowUIScreen.h"
#include "game/world/QuarrowWorld.h"
#include "puzzle/EditablePuzzle.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/support/ReplayFile.h"
#include "ui/WindowManager.h"
#include "ui/controls/BasicButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace PuzzleScreenTesting
{

using GameTesting::GameHarness;

// A screen a level leads to ("levelselection", "map", "gameresult", ...): one 120 × 40 button at
// (300, 200) on layer 0 while it is current, counting its clicks.
class StandInScreen : public CQuarrowUIScreen
{
public:
    explicit StandInScreen(CQuarrowUI* ui) : CQuarrowUIScreen(ui, nullptr) {}
    void Update() override {}
    void OnActivate() override
    {
        CQuarrowUIScreen::OnActivate();
        if (button == nullptr)
        {
            button = new UILib::CBasicButton();
            button->SetSize(120, 40);
            button->SetPosition(300, 200);
            button->SetOnClick(UILib::CButtonCallback::Bind(this, &StandInScreen::OnClick));
            UILib::CWindowManager::GetInstance()->AddToLayer(button, 0);
        }
        button->SetVisible(true);
    }
    void OnDeactivate() override
    {
        button->SetVisible(false);
        CQuarrowUIScreen::OnDeactivate();
    }
    void OnClick(UILib::CBasicButton*) { ++clicks; }

    UILib::CBasicButton* button = nullptr;
    int clicks = 0;
};

// The pending world commands as "Name(argument) ..."; they stay pending.
inline std::string PendingCommands(GameHarness& game)
{
    GameLib::CCommandQueue& queue = *game.World().GetCommandQueue();
    const std::vector<GameLib::TCommand> commands =
        queue.TakeCommandsWhere([](const std::string&) { return true; });
    std::string text;
    for (const GameLib::TCommand& command : commands)
    {
        text += (text.empty() ? "" : " ") + command.name + "(" + command.argument + ")";
        queue.PostCommand(command.name, command.argument);
    }
    return text;
}

// Every queued game command, taken out, as "{kind, param, x, y} ...".
inline std::string TakeGameCommands(GameHarness& game)
{
    CQuarrowInputChannel& channel = game.GameCommands();
    std::ostringstream text;
    while (channel.HasCommands())
    {
        const GameCommand& c = channel.Front();
        text << "{" << static_cast<int>(c.kind) << ", " << c.param << ", " << c.x << ", " << c.y << "} ";
        channel.Pop();
    }
    return text.str();
}

#ifdef QUARROW_MEDIA_DIR
// The first four levels of the basic and jungle maps play a tutorial script as their intro. The tests of
// the screens themselves play every level without one, in the same scenes: the environments of
// tests/game/data/nointro are the game's own without their "sequence".
inline void WithoutTutorials(GameTesting::GameSettings& settings)
{
    settings.aliases.emplace_back("environment", (std::filesystem::path(QUARROW_MEDIA_DIR).parent_path() /
                                                  "tests" / "game" / "data" / "nointro")
                                                     .string());
}
#endif

inline CPuzzleScreen* CurrentPuzzleScreen(GameHarness& game)
{
    return dynamic_cast<CPuzzleScreen*>(game.Screens().GetCurrentScreen());
}

inline std::string PuzzleStateOf(GameHarness& game)
{
    CPuzzleScreen* screen = CurrentPuzzleScreen(game);
    return screen != nullptr ? screen->GetStateName() : std::string();
}

// Describe names the puzzle screens' states.
inline void NameStates(GameHarness& game)
{
    game.SetScreenStateReader([](GameLib::CUIScreen& screen) {
        auto* puzzle = dynamic_cast<CPuzzleScreen*>(&screen);
        return puzzle != nullptr ? puzzle->GetStateName() : std::string("-");
    });
}

// Level `level` of map `map` started as the map screen starts one (the game and the map first, the level
// index in a later frame), then the screen switched to and run until the level is playing.
inline ::testing::AssertionResult EnterLevel(GameHarness& game, const std::string& screen, int map = 0,
                                             int level = 0)
{
    game.PostWorldCommand("StartGame");
    game.PostWorldCommand("SetMap", std::to_string(map));
    if (auto result = game.RunFrames(1); !result)
    {
        return result;
    }
    game.PostWorldCommand("SwitchToLevel", std::to_string(level));
    if (auto result = game.RunFrames(1); !result)
    {
        return result;
    }
    if (!game.SwitchTo(screen))
    {
        return ::testing::AssertionFailure() << "no screen \"" << screen << "\"";
    }
    return game.RunUntil([&] { return PuzzleStateOf(game) == "Playing"; }, "the level playing");
}

using GameTesting::ReadReplay;
using GameTesting::ReplayMove;

inline ::testing::AssertionResult SettleBlocks(GameHarness& game)
{
    return game.RunUntil(
        [&] {
            const CEditablePuzzle* puzzle = game.World().GetPuzzle();
            return puzzle == nullptr || !puzzle->IsMoving();
        },
        "the blocks at rest");
}

// One move pushed as the game's commands: grab, drag, release, each followed by frames until the blocks
// rest.
inline ::testing::AssertionResult PushMove(GameHarness& game, const ReplayMove& move)
{
    CQuarrowInputChannel& channel = game.GameCommands();
    channel.PushGrabBlock(move.id);
    channel.PushMoveBlock(move.id, move.x, move.y);
    if (auto result = game.RunFrames(1); !result)
    {
        return result;
    }
    if (auto result = SettleBlocks(game); !result)
    {
        return result;
    }
    channel.PushReleaseBlock(move.id);
    if (auto result = game.RunFrames(1); !result)
    {
        return result;
    }
    return SettleBlocks(game);
}

// A click on the middle of a shown window of the screens, found by its name.
inline ::testing::AssertionResult ClickWindow(GameHarness& game, const char* name)
{
    const UILib::CWindow* window = GameHarness::FindShownWindow(name);
    if (window == nullptr)
    {
        return ::testing::AssertionFailure() << "no shown window \"" << name << "\"";
    }
    return game.Click(game.CentreOf(*window));
}

// A press on the middle of a shown window and a release beside it, which clicks nothing: the window
// comes forward as any press brings it, and nothing else happens.
inline ::testing::AssertionResult PressAndSlideOff(GameHarness& game, const char* name)
{
    const UILib::CWindow* window = GameHarness::FindShownWindow(name);
    if (window == nullptr)
    {
        return ::testing::AssertionFailure() << "no shown window \"" << name << "\"";
    }
    const BaseLib::CPoint at = game.CentreOf(*window);
    const BaseLib::CRect box = game.WindowPixels(*window);
    const BaseLib::CPoint off(at.x, box.bottom + 2);
    if (!game.MouseMove(at) || !game.RunFrames(1) || !game.MouseButton(at, true) || !game.RunFrames(1) ||
        !game.MouseMove(off) || !game.RunFrames(1) || !game.MouseButton(off, false))
    {
        return ::testing::AssertionFailure() << "the press on \"" << name << "\" was refused";
    }
    return game.RunFrames(1);
}

// The pixels of a window's rectangle in a frame that lie near the ink colour (0xRRGGBB).
inline int InkPixels(GameHarness& game, const GameTesting::Pixels& pixels, int width,
                     const UILib::CWindow& window, std::uint32_t ink)
{
    const BaseLib::CRect box = game.WindowPixels(window);
    const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
    int count = 0;
    for (int y = std::max(box.top, 0); y < std::min<int>(box.bottom, height); ++y)
    {
        for (int x = std::max(box.left, 0); x < std::min(box.right, width); ++x)
        {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x)];
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8)
            {
                near &= std::abs(static_cast<int>((p >> shift) & 0xFFu) -
                                 static_cast<int>((ink >> shift) & 0xFFu)) <= 40;
            }
            count += near ? 1 : 0;
        }
    }
    return count;
}

} // namespace PuzzleScreenTesting
