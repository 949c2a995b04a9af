// The map screen on the real maps. The hints: on each adventure region's committed map, the figure stands
// on a lock it cannot open (a key lock with no key, a gold lock with no gold); the map screen's open
// button asks the world to open it, and the map screen plays the lock's own "keymissing" hint or the
// region's "needgold_" script in its cut-scene window to its end, continue pressed whenever offered, and
// goes back to walking. The level names: a level chosen on each map is named on the result page as the
// map's label names it ("1-01" for the jungle's first level), both screens given the same map index.
#include "game/application/QuarrowUI.h"
#include "game/context/GameContext.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/map/EditableMap.h"
#include "game/map/MapScreen.h"
#include "game/menus/GameResultScreen.h"
#include "game/savegame/ProgressRecord.h"
#include "game/screen/QuarrowUIScreen.h"
#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "game/world/QuarrowWorld.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/media/MapScreenGame.h"
#include "ui/Window.h"
#include "ui/controls/BasicButton.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using GameTesting::GameHarness;

struct MapHint
{
    std::string region;
    int map;   // the map index
    bool gold; // a gold lock, else a key lock
};

void PrintTo(const MapHint& hint, std::ostream* out)
{
    *out << hint.region << (hint.gold ? " gold lock" : " key lock");
}

std::vector<MapHint> MapHints()
{
    std::vector<MapHint> hints;
    int map = 1;
    for (const char* region : {"jungle", "swamp", "cave", "temple"})
    {
        for (const bool gold : {false, true})
        {
            hints.push_back({region, map, gold});
        }
        ++map;
    }
    return hints;
}

std::string Name(const ::testing::TestParamInfo<MapHint>& info)
{
    return info.param.region + (info.param.gold ? "_gold" : "_key");
}

// The script a key lock plays when the key is missing; empty when it has none.
std::string KeyMissingHint(const MapCell& cell)
{
    return cell.GetSequence1Trigger() == MapCell::TriggerKeyMissing   ? cell.cutscene
           : cell.GetSequence2Trigger() == MapCell::TriggerKeyMissing ? cell.cutscene2
                                                                      : "";
}

// The first cell of the map that is locked by keys only and has its own hint (or locked by gold only and
// plays no cut-scene of its own), so that a figure without keys or gold hears the hint.
std::optional<BaseLib::CPoint> FindLock(const CEditableMap& map, bool gold)
{
    const BaseLib::CSize size = map.GetSize();
    for (int y = 0; y < size.cy; ++y)
    {
        for (int x = 0; x < size.cx; ++x)
        {
            const MapCell& cell = map.GetCell(x, y);
            const bool keys = (cell.flags & MapCell::NeedsAnyKey) != 0;
            const bool hinted =
                gold ? cell.cutscene.empty() && cell.cutscene2.empty() : !KeyMissingHint(cell).empty();
            if (hinted && keys != gold && (cell.goldreq > 0) == gold)
            {
                return BaseLib::CPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// The game started with a profile and the screens the map leads to standing in, the map screen on the map
// of index with the figure where Enter puts it.
class ShippedMapTest : public ::testing::Test
{
protected:
    void TearDown() override { game.reset(); }

    ::testing::AssertionResult Start()
    {
        GameTesting::GameSettings settings;
        settings.renderer = "2d";
        game = MediaTesting::StartForTheMap(settings);
        return game != nullptr ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure() << "the game does not start";
    }

    CMapScreen& Screen() const { return *static_cast<CMapScreen*>(game->Screens().FindScreen("map")); }
    std::string State() const { return Screen().GetStates().GetCurrentStateName(); }
    ProgressRecord& Progress() const { return game->World().GetGameContext()->GetProgress(); }

    // The map screen entered on the map with the figure at the centre of cell (x, y), walking.
    ::testing::AssertionResult Enter(int map, float x, float y)
    {
        if (game->Screens().GetCurrentScreenName() == "map")
        {
            game->SwitchTo("gamemenu");
            if (auto result = game->RunFrames(1); !result)
            {
                return result;
            }
        }
        Progress().SetCurrentMap(map);
        Progress().GetMapProgress(map).SetOpen(true);
        Progress().SetFigurePosition(x, y);
        if (!game->SwitchTo("map"))
        {
            return ::testing::AssertionFailure() << "no screen \"map\"";
        }
        return game->RunUntil(
            [&] { return game->Screens().GetCurrentScreenName() == "map" && State() == "Walking"; },
            "walking");
    }

    std::unique_ptr<GameHarness> game;
};

class MapHintTest : public ShippedMapTest, public ::testing::WithParamInterface<MapHint>
{
};

} // namespace

TEST_P(MapHintTest, ALockThatCannotBeOpenedPlaysTheRegionsHintThroughTheMapScreen)
{
    const MapHint& hint = GetParam();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Enter(hint.map, -1.0f, -1.0f));
    ASSERT_NE(nullptr, game->World().GetMap());
    const std::optional<BaseLib::CPoint> lock = FindLock(*game->World().GetMap(), hint.gold);
    ASSERT_TRUE(lock.has_value()) << "the " << hint.region << " map has no " << (hint.gold ? "gold" : "key")
                                  << " lock with its hint";
    ASSERT_TRUE(Enter(hint.map, static_cast<float>(lock->x) + 0.5f, static_cast<float>(lock->y) + 0.5f));
    CEditableMap& map = *game->World().GetMap();
    ASSERT_EQ(*lock, map.GetPlayerCell());
    for (int key = 0; key < 3; ++key)
    {
        ASSERT_EQ(0, map.GetKeyCount(key));
    }
    ASSERT_EQ(0, map.GetGold());

    std::string played;
    int pages = 0;
    game->SetFrameHook([&] {
        if (game->Screens().GetCurrentScreenName() != "map")
        {
            return;
        }
        if (State() == "Sequence" && played.empty())
        {
            played = game->World().GetGameContext()->GetLevelName();
        }
        CSequenceDialog* dialog = Screen().GetSequenceDialog();
        CQuarrowSequencePlayer* player = Screen().GetSequencePlayer();
        if (State() != "Sequence" || dialog == nullptr || player == nullptr)
        {
            return;
        }
        if (dialog->IsContinueOffered())
        {
            ++pages;
            CDialogBox* box = player->GetDialogBox();
            EXPECT_TRUE(box != nullptr && box->IsVisible() &&
                        !std::string(box->GetTextLabel()->GetText()).empty())
                << "page " << pages << " shows no text";
            if (pages == 1 && hint.region == "jungle")
            {
                int width = 0;
                int height = 0;
                const GameTesting::Pixels frame = game->ReadFrame(width, height);
                EXPECT_TRUE(GameHarness::WritePicture(
                    QUARROW_TEST_OUTPUT_DIR, std::string("maphint_jungle_") + (hint.gold ? "gold" : "key"),
                    width, height, frame));
            }
            dialog->GetContinueButton()->NotifyClick();
        }
        else if (player->GetDialogBox() != nullptr && !player->GetDialogBox()->IsFinished())
        {
            // A click on the cut-scene window while the page types.
            BaseLib::CPoint point(10, 10);
            Screen().GetPanel()->FindChildByName("cutscenewindow", true)->OnLButtonDown(point, 0);
        }
    });

    auto* open = dynamic_cast<UILib::CBasicButton*>(Screen().GetPanel()->FindChildByName("openbutton", true));
    ASSERT_NE(nullptr, open);
    open->NotifyClick();
    ASSERT_TRUE(game->RunUntil([&] { return State() == "Sequence"; }, "the hint playing", 300));
    // Sixty seconds of play at most.
    ASSERT_TRUE(game->RunUntil([&] { return State() == "Walking"; }, "walking again after the hint", 3000));
    EXPECT_EQ(hint.gold ? "needgold_" + hint.region + ".xml" : KeyMissingHint(map.GetCell(lock->x, lock->y)),
              played);
    EXPECT_GE(pages, 1);
    EXPECT_EQ(std::string::npos, game->Trace().find("failed to load xml file")) << game->Trace();
    EXPECT_TRUE(map.IsCellLocked(lock->x, lock->y)) << "the lock stays shut";
}

INSTANTIATE_TEST_SUITE_P(Regions, MapHintTest, ::testing::ValuesIn(MapHints()), Name);

namespace
{

class LevelNameTest : public ShippedMapTest, public ::testing::WithParamInterface<int>
{
};

std::string LevelLabel(UILib::CWindow* panel)
{
    auto* label =
        panel != nullptr ? dynamic_cast<UILib::CLabel*>(panel->FindChildByName("levellabel", true)) : nullptr;
    return label != nullptr ? std::string(static_cast<const char*>(label->GetText())) : "(no level label)";
}

std::string RegionName(const ::testing::TestParamInfo<int>& info)
{
    const char* const names[] = {"", "jungle", "swamp", "cave", "temple"};
    return names[info.param];
}

} // namespace

TEST_P(LevelNameTest, TheResultPageNamesALevelChosenOnTheMapAsTheMapDoes)
{
    const int index = GetParam();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Enter(index, -1.0f, -1.0f));
    std::optional<BaseLib::CPoint> first;
    const CEditableMap& map = *game->World().GetMap();
    for (int y = 0; y < map.GetSize().cy; ++y)
    {
        for (int x = 0; x < map.GetSize().cx; ++x)
        {
            first = map.GetCell(x, y).HasPuzzle() && map.GetCell(x, y).puzzle == 0 ? BaseLib::CPoint(x, y)
                                                                                   : first;
        }
    }
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(Enter(index, static_cast<float>(first->x) + 0.5f, static_cast<float>(first->y) + 0.5f));
    ASSERT_TRUE(game->RunFrames(2));
    const std::string onTheMap = LevelLabel(Screen().GetPanel());
    EXPECT_EQ(std::to_string(index) + "-01", onTheMap);

    // Played from the map: the play button, the level's screen, then the result page.
    auto* play = dynamic_cast<UILib::CBasicButton*>(Screen().GetPanel()->FindChildByName("playbutton", true));
    ASSERT_NE(nullptr, play);
    play->NotifyClick();
    ASSERT_TRUE(
        game->RunUntil([&] { return game->Screens().GetCurrentScreenName() == "ingame2d"; }, "the level"));
    ASSERT_TRUE(game->SwitchTo("gameresult"));
    auto& result = *static_cast<CGameResultScreen*>(game->Screens().FindScreen("gameresult"));
    ASSERT_TRUE(game->RunUntil([&] { return result.GetStates().GetCurrentStateName() == "MainMenu"; },
                               "the result page"));
    EXPECT_EQ(onTheMap, LevelLabel(result.GetPanel()));
}

INSTANTIATE_TEST_SUITE_P(Maps, LevelNameTest, ::testing::Values(1, 2, 3, 4), RegionName);
