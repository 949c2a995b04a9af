/*
 * Drives the game's world through the shared fixture, which supplies the world, its game context,
 * the engine controller and a small character-grid level with a player and an exit. Each test puts
 * the context into a state, loads or shuts a level, steps the world and then reads the puzzle, the
 * level timer and the saved progress back. `LoadLevel` sets the state to `LevelRunning`, resets
 * the timer and always leaves a puzzle, even an empty one. `Step` advances blocks, timer and
 * entities only while a level runs. `ShutLevel` is the point where a result is written into the
 * progress record.
 */
#include "game/world/QuarrowWorld.h"
#include "engine/EngineController.h"
#include "foundation/PathAliases.h"
#include "foundation/Timer.h"
#include "framework/GameEntityNode.h"
#include "framework/SceneGraphNode.h"
#include "framework/SceneManager.h"
#include "game/context/GameContext.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"
#include "tests/game/world/WorldFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace GameTesting;
using QuarrowWorldTest = WorldFixture;

// Which reader a file goes to depends only on its name's ending. Names that give no board, whether
// empty or missing, still leave an empty 0x0 puzzle with no blocks rather than no puzzle.
TEST_F(QuarrowWorldTest, LevelFilesLoadByTheirNamesEnding)
{
    {
        // One board is saved in all three forms, so every case below expects the same 6x3 board
        // with 4 blocks. The scope destroys the source before any load.
        CEditablePuzzle source;
        ASSERT_TRUE(source.BuildFromCharGrid(PathOf("grid.txt")));
        ASSERT_TRUE(source.SaveXml(PathOf("level.xml")));
        ASSERT_TRUE(source.SaveBinary(PathOf("level.blvl")));
    }
    WriteFile("grid.BLVL", kGrid);
    struct Case
    {
        std::string name;
        int width, height, blocks;
    };
    // Dimensions and block counts are checked against the loaded puzzle. Zeros mean an empty
    // puzzle, not a failed assert on a null puzzle.
    const Case cases[] = {
        {PathOf("level.xml"), 6, 3, 4},
        {PathOf("level.blvl"), 6, 3, 4},
        {PathOf("grid.txt"), 6, 3, 4},
        // The ending is tested case-sensitively: this is no ".blvl" file but a character grid.
        {PathOf("grid.BLVL"), 6, 3, 4},
        {"", 0, 0, 0},
        {PathOf("missing.xml"), 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The state is reset before each load, so the `LevelRunning` check shows that this load
        // set it and not an earlier one.
        context->SetState(GameContext::GameOpen);
        // The timer is set to a nonzero time first, so the 0.0 check proves the load resets it.
        world.GetLevelTimer()->SetTime(5.0);
        world.LoadLevel(c.name);
        ASSERT_NE(nullptr, world.GetPuzzle());
        EXPECT_EQ(GameContext::LevelRunning, context->GetState());
        EXPECT_EQ(c.width, world.GetPuzzle()->GetWidth());
        EXPECT_EQ(c.height, world.GetPuzzle()->GetHeight());
        EXPECT_EQ(c.blocks, BlocksOnBoard(*world.GetPuzzle()));
        EXPECT_EQ(0.0, world.GetLevelTimer()->GetTime());
        EXPECT_FALSE(world.GetLevelTimer()->IsPaused());
    }
}

// The state is checked before every step, so the level may change state only in the step whose
// movement solves the puzzle. In editor mode a solved puzzle leaves the level running.
TEST_F(QuarrowWorldTest, APuzzleSolvedInPlayEndsTheLevelInTheSameStep)
{
    for (bool editorMode : {false, true})
    {
        SCOPED_TRACE(editorMode ? "editor mode" : "play");
        world.SetEditorMode(editorMode);
        world.LoadLevel(PathOf("grid.txt"));
        CEditablePuzzle& puzzle = *world.GetPuzzle();
        Drag(puzzle, *Player(puzzle), 9, 1);
        int steps = 0;
        // At most 100 steps, or 2 simulated seconds, for the player to slide out.
        for (; steps < 100 && !puzzle.IsSolved(); ++steps)
        {
            ASSERT_EQ(GameContext::LevelRunning, context->GetState());
            world.Step(0.02);
        }
        ASSERT_TRUE(puzzle.IsSolved());
        EXPECT_EQ(editorMode ? GameContext::LevelRunning : GameContext::LevelSolved, context->GetState());
        // The timer counts every step, the solving one included: 30 steps would give 0.6 s.
        EXPECT_NEAR(0.02 * steps, world.GetLevelTimer()->GetTime(), 1e-6);
    }
}

// With `LevelRunning` last, the same load-and-drag is checked first against every state that must
// freeze the world. A fresh load each pass undoes the earlier pass's movement.
TEST_F(QuarrowWorldTest, OutsideARunningLevelNeitherTheTimerNorAnyBlockMoves)
{
    for (auto state : {GameContext::GameOpen, GameContext::LevelSolved, GameContext::SolverRunning,
                       GameContext::LevelRunning})
    {
        SCOPED_TRACE(state);
        world.LoadLevel(PathOf("grid.txt"));
        // The state is set after the load because the load itself switches to `LevelRunning`.
        context->SetState(state);
        CEditablePuzzle& puzzle = *world.GetPuzzle();
        CBlock& player = *Player(puzzle);
        // Half a cell to the west: a running level lets it settle on a whole cell.
        Drag(puzzle, player, 4.5f, 1);
        ASSERT_EQ(4.5f, player.GetRect().left);
        for (int i = 0; i < 50; ++i)
        {
            world.Step(0.02);
        }
        if (state == GameContext::LevelRunning)
        {
            EXPECT_NE(4.5f, player.GetRect().left);
            // 50 steps of 0.02 are 1.0 s, and 0.9 leaves room for rounding.
            EXPECT_GT(world.GetLevelTimer()->GetTime(), 0.9);
        }
        else
        {
            EXPECT_EQ(4.5f, player.GetRect().left);
            EXPECT_EQ(0.0, world.GetLevelTimer()->GetTime());
            EXPECT_EQ(state, context->GetState());
        }
    }
}

// Entity nodes anywhere in the scene advance by the step, in the order of the scene; other nodes and
// other states do not.
TEST_F(QuarrowWorldTest, GameEntitiesAdvanceWithEveryStepOfARunningLevel)
{
    std::vector<std::string> log;
    class Entity : public GameLib::CGameEntityNode
    {
    public:
        Entity(std::vector<std::string>& log, const char* name)
            : CGameEntityNode(nullptr), m_log(log), m_name(name)
        {}
        // `std::to_string` of 0.02f prints six decimals, giving "0.020000" in the log.
        void Update(float dt) override { m_log.push_back(m_name + " " + std::to_string(dt)); }

    private:
        std::vector<std::string>& m_log;
        std::string m_name;
    };
    // The group is a transform node, not an entity: only its entity child writes to the log, and
    // nesting must not hide it.
    GameLib::CSceneGraphRootNode* root = world.GetSceneManager()->GetRootNode();
    auto* group = new GameLib::CTransformNode();
    root->AddChild(new Entity(log, "first"));
    root->AddChild(group);
    group->AddChild(new Entity(log, "nested"));
    root->AddChild(new Entity(log, "last"));

    // Only the step after `LoadLevel("")` runs a level, so the log holds exactly one round.
    // Entities added before the load are still in the scene after it.
    world.Step(0.02); // no game
    world.LoadLevel("");
    world.Step(0.02);
    context->SetState(GameContext::LevelSolved);
    world.Step(0.02);
    EXPECT_EQ((std::vector<std::string>{"first 0.020000", "nested 0.020000", "last 0.020000"}), log);
}

// The map file lists two levels so that level index 1 exists in map 0's progress, where the record
// must be written.
TEST_F(QuarrowWorldTest, ShuttingTheLevelRecordsItsResultAndDeletesThePuzzle)
{
    WriteFile("levels/basic.map.xml", "<map><levellist><level file=\"a.xml\"/><level file=\"b.xml\"/>"
                                      "</levellist></map>");
    controller.GetPathAliases().RegisterPathAlias("level", PathOf("levels"));
    context->SetMap(0);
    context->SetLevelIndex(1);
    world.LoadLevel(PathOf("grid.txt"));
    CEditablePuzzle& puzzle = *world.GetPuzzle();
    // A minimum of one move lets the one-drag solution earn stars, so the star count checked below
    // is not zero.
    puzzle.SetMinSolveMoves(1);
    Drag(puzzle, *Player(puzzle), 9, 1);
    // The loop stops at the first step that leaves `LevelRunning`, with at most 60 steps allowed.
    for (int i = 0; i < 60 && context->GetState() == GameContext::LevelRunning; ++i)
    {
        world.Step(0.02);
    }
    ASSERT_EQ(GameContext::LevelSolved, context->GetState());
    // 75.8 s is recorded as 75 seconds, truncated rather than rounded.
    world.GetLevelTimer()->SetTime(75.8);
    const int moves = puzzle.GetMoveCount();
    const int stars = puzzle.GetStars();
    // The star limits are read before `ShutLevel` deletes the puzzle. The context must keep the
    // same numbers afterwards.
    const int limits[] = {puzzle.GetMoveLimitForStars(1), puzzle.GetMoveLimitForStars(2),
                          puzzle.GetMoveLimitForStars(3)};
    ASSERT_EQ(1, moves);
    ASSERT_GT(stars, 0);

    // Shutting moves to `GameOpen`, pauses the timer, deletes the puzzle and writes the result and
    // the level record.
    world.ShutLevel();
    EXPECT_EQ(nullptr, world.GetPuzzle());
    EXPECT_EQ(GameContext::GameOpen, context->GetState());
    EXPECT_TRUE(world.GetLevelTimer()->IsPaused());
    EXPECT_TRUE(context->GetLastResult().solved);
    EXPECT_EQ(moves, context->GetLastResult().moves);
    EXPECT_EQ(75, context->GetLastResult().seconds);
    EXPECT_EQ(stars, context->GetLastResult().stars);
    const LevelRecord& record = context->GetProgress().GetMapProgress(0).GetLevelRecord(1);
    EXPECT_TRUE(record.IsSolved());
    EXPECT_EQ(static_cast<std::uint32_t>(moves), record.GetBestMoves());
    EXPECT_EQ(75, record.GetBestValue());
    EXPECT_EQ(static_cast<std::uint32_t>(stars), record.GetRating());
    for (int n = 1; n <= 3; ++n)
    {
        EXPECT_EQ(limits[n - 1], context->GetStarMoveLimit(n)) << n;
    }

    // Nothing left to shut: nothing changes.
    context->SetState(GameContext::NoGame);
    world.ShutLevel();
    EXPECT_EQ(GameContext::NoGame, context->GetState());
}

// A level marked solved but replaced by another load leaves neither a last result nor a solved
// record behind.
TEST_F(QuarrowWorldTest, ALevelLoadedOverAnotherReplacesItWithoutARecord)
{
    context->SetMap(0);
    world.LoadLevel(PathOf("grid.txt"));
    world.GetPuzzle()->SetSolved();
    world.LoadLevel("");
    EXPECT_EQ(0, world.GetPuzzle()->GetWidth());
    EXPECT_FALSE(context->GetLastResult().solved);
    EXPECT_FALSE(context->GetProgress().GetMapProgress(0).GetLevelRecord(0).IsSolved());
}

// A state change away from `LevelRunning` leaves the puzzle loaded, and `Shutdown` must still
// delete it along with the context, timer and scene manager.
TEST_F(QuarrowWorldTest, ShutdownShutsALevelLeftOpenByAStateChange)
{
    world.LoadLevel(PathOf("grid.txt"));
    context->SetState(GameContext::GameOpen); // as "StartGame" would
    world.Shutdown();
    EXPECT_EQ(nullptr, world.GetPuzzle());
    EXPECT_EQ(nullptr, world.GetGameContext());
    EXPECT_EQ(nullptr, world.GetLevelTimer());
    EXPECT_EQ(nullptr, world.GetSceneManager());
    // The fixture's teardown calls `Shutdown` again, which needs an initialized world.
    world.Initialize(); // for the fixture's own shut-down
}

// Loose files and dot-named folders are left out, and the sets come back sorted: "alpha" comes
// first although it was written last.
TEST_F(QuarrowWorldTest, ModelSetsAreTheVisibleSubFoldersOfTheModelFolder)
{
    WriteFile("models/readme.txt", "x");
    WriteFile("models/box.x", "x");
    WriteFile("models/.hidden/a.x", "x");
    WriteFile("models/zeta/a.x", "x");
    WriteFile("models/alpha/a.x", "x");
    // The world is restarted after the folders are written, so `Initialize` reads the model folder
    // anew.
    world.Shutdown();
    world.Initialize();
    EXPECT_EQ((std::vector<std::string>{"alpha", "zeta"}), world.GetGfxSets());
}

TEST_F(QuarrowWorldTest, SetProgressCopiesASavedGamesProgress)
{
    // A record with one rated level and a current map set checks that both parts are copied.
    ProgressRecord saved;
    saved.GetMapProgress(3).GetLevelRecord(4).RaiseRating(3);
    saved.SetCurrentMap(3);
    world.SetProgress(saved);
    EXPECT_EQ(saved, context->GetProgress());
}

} // namespace
