// A level's name on the adventure maps: the level chosen on each region's map is named on the result page
// as the map's own label names it ("1-01" for the jungle's first level), the map index handed to both
// screens being the same.
#include "game/GameContext.h"
#include "game/QuarrowUI.h"
#include "game/QuarrowUIScreen.h"
#include "game/QuarrowWorld.h"
#include "game/map/EditableMap.h"
#include "game/map/MapScreen.h"
#include "game/menus/GameResultScreen.h"
#include "game/savegame/ProgressRecord.h"
#include "tests/game/harness/GameHarness.h"
#include "ui/controls/BasicButton.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

using GameTesting::GameHarness;

// A screen the map leads to: it does nothing.
class StandInScreen : public CQuarrowUIScreen
{
public:
    StandInScreen(CQuarrowUI* ui, CQuarrowWorld* world) : CQuarrowUIScreen(ui, world) {}
    void Update() override {}
    void OnActivate() override {}
    void OnDeactivate() override {}
};

std::string LabelText(UILib::CWindow* panel)
{
    auto* label = panel != nullptr ? dynamic_cast<UILib::CLabel*>(panel->FindChildByName("levellabel", true)) : nullptr;
    return label != nullptr ? std::string(static_cast<const char*>(label->GetText())) : "(no level label)";
}

std::string RegionName(const ::testing::TestParamInfo<int>& info)
{
    const char* const names[] = {"", "jungle", "swamp", "cave", "temple"};
    return names[info.param];
}

class LevelNamesTest : public ::testing::TestWithParam<int>
{
protected:
    std::string Screen() const { return game->Screens().GetCurrentScreenName(); }

    std::unique_ptr<GameHarness> game;
};

} // namespace

TEST_P(LevelNamesTest, TheResultPageNamesALevelChosenOnTheMapAsTheMapDoes)
{
    const int index = GetParam();
    GameTesting::GameSettings settings;
    settings.renderer = "2d";
    game = std::make_unique<GameHarness>(settings);
    ASSERT_TRUE(game->Start());
    for (const char* name : {"gamemenu", "ingame2d", "ingame3d"})
    {
        game->AddScreen(name, new StandInScreen(&game->UI(), &game->World()));
    }
    game->AddProfile("Ann");
    ASSERT_TRUE(game->SwitchTo("gamemenu"));
    ASSERT_TRUE(game->RunFrames(1));
    ProgressRecord& progress = game->World().GetGameContext()->GetProgress();
    progress.SetCurrentMap(index);
    progress.GetMapProgress(index).SetOpen(true);
    ASSERT_TRUE(game->SwitchTo("map"));
    auto& map = *static_cast<CMapScreen*>(game->Screens().FindScreen("map"));
    const auto walking = [&] { return Screen() == "map" && map.GetStates().GetCurrentStateName() == "Walking"; };
    ASSERT_TRUE(game->RunUntil(walking, "the map walking"));

    // The figure on the cell of the map's first level, back in the map screen.
    std::optional<BaseLib::CPoint> first;
    const CEditableMap& shown = *game->World().GetMap();
    for (int y = 0; y < shown.GetSize().cy; ++y)
    {
        for (int x = 0; x < shown.GetSize().cx; ++x)
        {
            first = shown.GetCell(x, y).HasPuzzle() && shown.GetCell(x, y).puzzle == 0 ? BaseLib::CPoint(x, y) : first;
        }
    }
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(game->SwitchTo("gamemenu"));
    ASSERT_TRUE(game->RunFrames(1));
    progress.SetFigurePosition(static_cast<float>(first->x) + 0.5f, static_cast<float>(first->y) + 0.5f);
    ASSERT_TRUE(game->SwitchTo("map"));
    ASSERT_TRUE(game->RunUntil(walking, "the map walking on the first level"));
    ASSERT_TRUE(game->RunFrames(2));
    const std::string onTheMap = LabelText(map.GetPanel());
    EXPECT_EQ(std::to_string(index) + "-01", onTheMap);

    // Played from the map: the play button, the level's screen, then the result page.
    auto* play = dynamic_cast<UILib::CBasicButton*>(map.GetPanel()->FindChildByName("playbutton", true));
    ASSERT_NE(nullptr, play);
    play->NotifyClick();
    ASSERT_TRUE(game->RunUntil([&] { return Screen() == "ingame2d"; }, "the level's screen"));
    ASSERT_TRUE(game->SwitchTo("gameresult"));
    auto& result = *static_cast<CGameResultScreen*>(game->Screens().FindScreen("gameresult"));
    ASSERT_TRUE(game->RunUntil([&] { return result.GetStates().GetCurrentStateName() == "MainMenu"; },
                               "the result page"));
    EXPECT_EQ(onTheMap, LabelText(result.GetPanel()));
}

INSTANTIATE_TEST_SUITE_P(Maps, LevelNamesTest, ::testing::Values(1, 2, 3, 4), RegionName);
