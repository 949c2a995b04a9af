// The world running a map: "StartMap" and "ShutMap", the map's step with its cut-scenes and progress
// saves, and the map's game commands, on small map files of the test's own.
#include "WorldFixture.h"
#include "game/content/LevelList.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/map/EditableMap.h"
#include "platform/os/DebugOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

// Interior 4 x 2, passages along the top row and from (2, 1) down to (2, 2):
//   (1, 1) exit 0, the start | (2, 1) plain | (3, 1) puzzle 3 | (4, 1) exit 1
//   (1, 2) exit 2, no passage | (2, 2) a cut-scene played on entering
const char* const kMapFile = R"(<map>
<levellist>
<level id="1" file="a.xml"/><level id="2" file="b.xml"/><level id="3" file="c.xml"/><level id="4" file="d.xml"/>
</levellist>
<layout sizex="4" sizey="2">
<setting name="jungle"/>
<cell wb="2" flags="0x40"/><cell wb="2"/><cell wb="2" puzzle="3"/><cell flags="0xc0"/>
<cell flags="0x140"/><cell wb="1" cutscene="intro.xml"/><cell/><cell/>
</layout>
</map>
)";

// Fixture for running map 1 on the small map file: it adds the "level" alias and writes kMapFile
// under the file name of every map from 0 to 4, so any of those map indices loads the same layout.
class WorldMapTest : public GameTesting::WorldFixture
{
protected:
    void SetUp() override
    {
        GameTesting::WorldFixture::SetUp();
        controller.GetPathAliases().RegisterPathAlias("level", PathOf("levels"));
        for (int map = 0; map < 5; ++map)
        {
            // The names GetMapFileName gives begin with "level>", the alias registered above;
            // cutting that prefix leaves a path inside the test's "levels" folder.
            WriteFile("levels/" + GetMapFileName(map).substr(std::string("level>").size()), kMapFile);
        }
    }

    // "SetMap" and "StartMap" in one frame, user control on.
    void Start(int map = 1)
    {
        // Frame expects the queue to be empty after the update, so all three commands are handled
        // within this one frame.
        Frame({{"SetMap", std::to_string(map)}, {"StartMap", ""}, {"SetUserControlEnabled", "true"}});
        ASSERT_NE(nullptr, world.GetMap());
    }
    // One world step.
    void Step() { Frame({}, 0.02); }
    // Map() dereferences world.GetMap(), so it is only valid between Start and "ShutMap", because
    // the map pointer is null outside that span.
    CQuarrowInputChannel& Channel() { return *world.GetGameInputChannel(); }
    ProgressRecord& Progress() { return context->GetProgress(); }
    CEditableMap& Map() { return *world.GetMap(); }
};

TEST_F(WorldMapTest, StartMapLoadsTheMapWithTheProgressAndShutMapKeepsTheFiguresPlace)
{
    // The last cell is set to (1, 2) beforehand, yet the figure is expected at the start cell's
    // middle, (1.5, 1.5) for cell (1, 1).
    Progress().SetLastCell(1, 2);
    Start(1);
    EXPECT_EQ(GameContext::MapRunning, context->GetState());
    EXPECT_EQ(1, Map().GetMapIndex());
    // The map's name is the resolved path inside the test folder, not the "level>" alias form.
    EXPECT_EQ(PathOf("levels/jungle.map.xml"), Map().GetName());
    ASSERT_EQ(4u, context->GetLevelFiles().size());
    // Index 2 is the third level entry of the map file, "c.xml", resolved under the same folder.
    EXPECT_EQ(PathOf("levels/c.xml"), context->GetLevelFiles()[2]);
    EXPECT_EQ(BaseLib::CVector2(1.5f, 1.5f), Map().GetPlayerPosition())
        << "on the start cell, the first exit";
    // Both solved indices are -1 because nothing has been solved in a fresh record.
    EXPECT_EQ(-1, Progress().GetLastSolvedMap());
    EXPECT_EQ(-1, Progress().GetLastSolvedLevel());

    // Half way to (2, 1), then shut: the record keeps where the figure stood.
    Channel().PushMapWalkTo(2, 1);
    // Twelve steps of 0.02 s each give 0.24 s of walking, and the figure is expected strictly
    // between the x centres 1.5 and 2.5.
    for (int i = 0; i < 12; ++i)
    {
        Step();
    }
    const BaseLib::CVector2 figure = Map().GetPlayerPosition();
    EXPECT_GT(figure.x, 1.5f);
    EXPECT_LT(figure.x, 2.5f);
    Frame({{"ShutMap", ""}});
    EXPECT_EQ(nullptr, world.GetMap());
    EXPECT_EQ(GameContext::GameOpen, context->GetState());
    EXPECT_EQ(figure.x, Progress().GetFigureX());
    EXPECT_EQ(figure.y, Progress().GetFigureY());

    // The next visit starts there.
    Start(1);
    // The positions are compared exactly because the new map takes the floats that "ShutMap"
    // stored.
    EXPECT_EQ(figure, Map().GetPlayerPosition());

    // A record now on another map keeps no place on this one.
    Progress().SetCurrentMap(2);
    // Map 1 is the one running while the record names map 2, so the shut writes -1 for both
    // coordinates.
    Frame({{"ShutMap", ""}});
    EXPECT_EQ(-1.0f, Progress().GetFigureX());
    EXPECT_EQ(-1.0f, Progress().GetFigureY());
}

TEST_F(WorldMapTest, MapsGiveTheirPathFileToTheFigure)
{
    // Without the aliases the map would look for no path file.
    controller.GetPathAliases().RegisterPathAlias("interface", PathOf("interface"));
    // The file holds exactly 66 x 44 zero bytes, the width and height then expected of the
    // pathfinding map.
    WriteFile("interface/map/jungle/junglepaths.raw", std::string(6 * 11 * 4 * 11, '\0'));
    Start(1);
    EXPECT_EQ(6 * 11, Map().GetPathfindingMap().GetWidth());
    EXPECT_EQ(4 * 11, Map().GetPathfindingMap().GetHeight());
}

TEST_F(WorldMapTest, ExitsOpenTheNextMapAndLeaveExceptAtTheEndsOfTheRoad)
{
    const BaseLib::CPoint exit0(1, 1), exit1(4, 1), exit2(1, 2), plain(2, 1);
    // Each case gives the record's current map, the exit cell pushed, the single map expected to
    // be open afterwards and the context state expected after one step.
    const struct
    {
        int currentMap;
        BaseLib::CPoint cell;
        int opened; // -1: none
        int state;
    } cases[] = {
        {0, exit1, 1, GameContext::MapExitTaken},  {1, exit0, -1, GameContext::MapRunning},
        {2, exit0, -1, GameContext::MapExitTaken}, {4, exit2, -1, GameContext::MapRunning},
        {3, exit1, 4, GameContext::MapExitTaken},  {0, plain, -1, GameContext::MapRunning},
    };
    // First case traced: the record is on map 0 and the exit at (4, 1) opens only map 1, with the
    // state becoming MapExitTaken. Last case: the plain cell (2, 1) opens nothing and the map
    // keeps running.
    for (const auto& c : cases)
    {
        Start(1);
        for (int map = 0; map < ProgressRecord::MapCount; ++map)
        {
            // Every map is closed first, so any map found open afterwards was opened by this one
            // exit.
            Progress().GetMapProgress(map).SetOpen(false);
        }
        Progress().SetCurrentMap(c.currentMap);
        Channel().PushMapExit(static_cast<float>(c.cell.x), static_cast<float>(c.cell.y));
        Step();
        for (int map = 0; map < ProgressRecord::MapCount; ++map)
        {
            // When opened is -1, no map index equals it, so the case expects every map to be
            // closed.
            EXPECT_EQ(map == c.opened, Progress().GetMapProgress(map).IsOpen())
                << "on map " << c.currentMap << ", cell (" << c.cell.x << ", " << c.cell.y << "): map "
                << map;
        }
        EXPECT_EQ(c.state, context->GetState())
            << "on map " << c.currentMap << ", cell (" << c.cell.x << ", " << c.cell.y << ")";
        // Each case shuts its map so that the next case's Start loads a fresh one.
        Frame({{"ShutMap", ""}});
    }
}

TEST_F(WorldMapTest, ChoosingALevelAndSwitchingMaps)
{
    Start(1);
    context->SetLevelIndex(0);
    // Cell (2, 1) has no puzzle attribute, so the level index stays 0 and the state stays
    // MapRunning.
    Channel().PushMapStartLevel(2.0f, 1.0f); // no puzzle there
    Step();
    EXPECT_EQ(0, context->GetLevelIndex());
    EXPECT_EQ(GameContext::MapRunning, context->GetState());
    // 3.9 and 1.2 truncate to (3, 1), whose puzzle="3" becomes the level index 3.
    Channel().PushMapStartLevel(3.9f, 1.2f); // truncated to the puzzle cell (3, 1)
    Step();
    EXPECT_EQ(3, context->GetLevelIndex());
    EXPECT_EQ(GameContext::MapLevelChosen, context->GetState());

    // The switch saves this map's cells into its own block before the record moves on.
    Frame({{"ShutMap", ""}});
    Start(1);
    // The flag is set on the live cell, so the test shows whether the switch copies it into map
    // 1's saved block.
    Map().GetCell(3, 1).state |= MapCell::StateTreasureTaken;
    // A figure place is set before the switch, and the test expects the switch to reset it to -1.
    Progress().SetFigurePosition(1.5f, 1.5f);
    Channel().PushSelectMap(2);
    Step();
    EXPECT_EQ(-1.0f, Progress().GetFigureX());
    EXPECT_EQ(-1.0f, Progress().GetFigureY());
    EXPECT_EQ(1, Progress().GetPreviousMap());
    EXPECT_EQ(2, Progress().GetCurrentMap());
    // (3, 1) is the third cell with a passage.
    EXPECT_NE(0u, Progress().GetMapProgress(1).GetCellState(2) &
                      (MapCell::StateTreasureTaken >> MapCell::SavedStateShift));

    // A map that does not exist: dropped with a trace, nothing changes.
    const ProgressRecord before = Progress();
    // The capture records only the debug output of the step that follows.
    Platform::DebugOutputCapture trace;
    // Only maps 0 to 4 exist, so map 7 is rejected.
    Channel().PushSelectMap(7);
    Step();
    EXPECT_NE(std::string::npos, trace.Text().find("map 7")) << trace.Text();
    // The whole record is compared with the copy taken before the push.
    EXPECT_EQ(before, Progress());
}

TEST_F(WorldMapTest, ACutSceneReachedByWalkingIsHandedOutAndTheProgressSavedInTheNextStep)
{
    Start(1);
    // One plain step runs before the walk is pushed.
    Step();
    Channel().PushMapWalkTo(2, 2);
    // (2, 2) is the fifth cell with a passage; its saved word shows the cut-scene as played.
    const auto playedSaved = [this] {
        // The live flag shifted down by SavedStateShift gives its bit in the saved word, the same
        // shift used for the treasure flag above.
        return (Progress().GetMapProgress(1).GetCellState(4) &
                (MapCell::StateSequence1Played >> MapCell::SavedStateShift)) != 0;
    };
    int steps = 0;
    // The loop is capped at 200 steps of 0.02 s, so a figure that never arrives ends the test
    // through the assert instead of hanging.
    while (context->GetState() != GameContext::SequencePending)
    {
        Step();
        ASSERT_LT(++steps, 200) << "the figure never reached the cut-scene";
    }
    // The cell's cutscene attribute is what the context hands out as the level name.
    EXPECT_EQ("intro.xml", context->GetLevelName());
    EXPECT_TRUE(Map().GetCell(2, 2).state & MapCell::StateSequence1Played);
    // The live flag is set in the hand-out step, but the saved word changes only one step later,
    // while the state stays SequencePending.
    EXPECT_FALSE(playedSaved()) << "the hand-out step saves nothing";
    Step();
    EXPECT_TRUE(playedSaved());
    EXPECT_EQ(GameContext::SequencePending, context->GetState());

    // The cut-scene player's done command takes the map back.
    Channel().PushCutsceneDone();
    Step();
    EXPECT_EQ(GameContext::MapRunning, context->GetState());
}

TEST_F(WorldMapTest, WithUserControlOffOnlyTheCutSceneAndDeveloperCommandsArrive)
{
    Start(1);
    Frame({{"SetUserControlEnabled", "false"}});
    Channel().PushMapWalkTo(2, 1);
    Channel().PushMapEnterCell(2, 1);
    Channel().PushMapStartLevel(3, 1);
    Channel().PushMapExit(4, 1);
    Channel().PushSelectMap(2);
    // Every push is dropped by the channel itself, since nothing is queued and no step has run
    // yet.
    EXPECT_FALSE(Channel().HasCommands());

    // The state is forced to MapLevelChosen so that "LeaveMap" can be seen returning it to
    // MapRunning.
    context->SetState(GameContext::MapLevelChosen);
    Channel().PushShowMapHighlight(2.25f, 1.75f);
    Channel().PushCheat();
    Channel().PushLeaveMap();
    Step();
    BaseLib::CVector2 highlight;
    EXPECT_TRUE(Map().GetHighlight(highlight));
    EXPECT_EQ(BaseLib::CVector2(2.25f, 1.75f), highlight) << "a position, not a cell";
    // The cheat gives exactly one key of kind 0, even with user control off.
    EXPECT_EQ(1, Map().GetKeyCount(0));
    EXPECT_EQ(GameContext::MapRunning, context->GetState());
    EXPECT_EQ(1, Progress().GetCurrentMap());

    // The state is forced to SequencePending so that the effect of the done command can be seen.
    context->SetState(GameContext::SequencePending);
    Channel().PushHideMapHighlight();
    Channel().PushCutsceneDone();
    Step();
    EXPECT_FALSE(Map().GetHighlight(highlight));
    EXPECT_EQ(GameContext::MapRunning, context->GetState());
}

TEST_F(WorldMapTest, CommandsOfALevelAndCellsOutsideTheGridAreDropped)
{
    Start(1);
    // A grab is a level command: the map run drops it, leaves the channel empty and keeps the
    // state.
    Channel().PushGrabBlock(3);
    Step();
    EXPECT_FALSE(Channel().HasCommands());
    EXPECT_EQ(GameContext::MapRunning, context->GetState());

    // Five positions that fall outside the grid: left of it, past its width, past its height, one
    // far too large for any cell, and NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float x, y;
    } outside[] = {{-3, 2}, {6, 1}, {1, 4}, {1e9f, 1}, {nan, 1}};
    for (const auto& cell : outside)
    {
        Platform::DebugOutputCapture trace;
        Channel().PushMapWalkTo(cell.x, cell.y);
        Channel().PushMapEnterCell(cell.x, cell.y);
        Channel().PushMapStartLevel(cell.x, cell.y);
        Channel().PushMapExit(cell.x, cell.y);
        Step();
        // The test expects one trace for each of the kinds 6 to 9, each naming the cell.
        for (int kind = 6; kind <= 9; ++kind)
        {
            EXPECT_NE(std::string::npos,
                      trace.Text().find("map command " + std::to_string(kind) + " names the cell"))
                << "kind " << kind << " at " << cell.x << ", " << cell.y << "\n"
                << trace.Text();
        }
        // After all four rejected commands, no walk has begun and the map still runs.
        EXPECT_FALSE(Map().IsWalking());
        EXPECT_EQ(GameContext::MapRunning, context->GetState());
    }
    Platform::DebugOutputCapture trace;
    Channel().PushMapWalkTo(-3, 2);
    Step();
    // The trace quotes the coordinates as they were pushed, so (-3, 2) appears in it.
    EXPECT_NE(std::string::npos, trace.Text().find("(-3, 2)")) << trace.Text();
}

TEST_F(WorldMapTest, InEditorModeNothingOfTheMapMoves)
{
    Start(1);
    Step();
    // The change number and the record are taken before editor mode starts, and both must come
    // through unchanged.
    const int change = Map().GetChangeNumber();
    const ProgressRecord before = Progress();
    Frame({{"SetEditorMode", "true"}});
    Channel().PushMapWalkTo(2, 2);
    Channel().PushCheat();
    // 100 steps give 2 s, which is enough for the figure to reach (2, 2) if the map ran.
    for (int i = 0; i < 100; ++i)
    {
        Step();
    }
    EXPECT_EQ(BaseLib::CVector2(1.5f, 1.5f), Map().GetPlayerPosition());
    EXPECT_EQ(0, Map().GetKeyCount(0));
    EXPECT_EQ(change, Map().GetChangeNumber());
    EXPECT_EQ(before, Progress());
    // The commands stay in the channel instead of being dropped.
    EXPECT_TRUE(Channel().HasCommands()) << "the commands wait for the map to run";
    EXPECT_EQ(GameContext::MapRunning, context->GetState());
}

TEST_F(WorldMapTest, StartAndShutOutOfTurn)
{
    // "StartMap" before any "SetMap": refused, nothing changes.
    {
        Platform::DebugOutputCapture trace;
        // No "SetMap" has been posted yet in this test, so "StartMap" has no map to load.
        context->SetState(GameContext::GameOpen);
        Frame({{"StartMap", ""}});
        EXPECT_EQ(nullptr, world.GetMap());
        EXPECT_EQ(GameContext::GameOpen, context->GetState());
        EXPECT_NE(std::string::npos, trace.Text().find("\"StartMap\" refused")) << trace.Text();
    }

    // Twice without a shut: the first map is shut (its figure recorded), the second runs from there.
    Start(1);
    Channel().PushMapWalkTo(2, 1);
    for (int i = 0; i < 12; ++i)
    {
        Step();
    }
    const BaseLib::CVector2 figure = Map().GetPlayerPosition();
    Frame({{"StartMap", ""}});
    ASSERT_NE(nullptr, world.GetMap());
    EXPECT_EQ(GameContext::MapRunning, context->GetState());
    // The figure's x from the first map is in the record, and the second map places its figure
    // there.
    EXPECT_EQ(figure.x, Progress().GetFigureX());
    EXPECT_EQ(figure, Map().GetPlayerPosition());
    // The walk begun on the first map does not carry over to the second.
    EXPECT_FALSE(Map().IsWalking());

    // Twice "ShutMap": the second finds no map and changes nothing.
    Frame({{"ShutMap", ""}});
    // A sentinel place and state are set so that any write by the second "ShutMap" would show.
    Progress().SetFigurePosition(7.0f, 7.0f);
    context->SetState(GameContext::LevelSolved);
    Platform::DebugOutputCapture trace;
    Frame({{"ShutMap", ""}});
    EXPECT_EQ(7.0f, Progress().GetFigureX());
    EXPECT_EQ(GameContext::LevelSolved, context->GetState());
    EXPECT_NE(std::string::npos, trace.Text().find("ShutMap without a map")) << trace.Text();
}

TEST_F(WorldMapTest, ShuttingTheWorldDownInACutSceneShutsTheMap)
{
    Start(1);
    // After one step in SequencePending, the shutdown happens while the cut-scene is pending.
    context->SetState(GameContext::SequencePending);
    Step();
    world.Shutdown();
    EXPECT_EQ(nullptr, world.GetMap());
    EXPECT_EQ(nullptr, world.GetGameContext());
    world.Initialize(); // for the fixture's own shut-down
}

} // namespace
