/*
 * Exercises CStressTester against a world fixture that loads small character-grid levels. Each
 * test loads a level and calls Update, so the tester builds its plan of moves and plays the first
 * one. The test then reads the plan and the grab, move and release commands waiting in the world's
 * game input channel. The tests cover the fixed sweep of drag distances, how a plan is rebuilt for
 * a new level and kept across a restart, and how records are used up while user control is off.
 * They also check that a level with nothing left to move ends in a posted command that solves it.
 */
#include "tools/StressTester.h"

#include "foundation/Random.h"
#include "framework/CommandQueue.h"
#include "game/input/GameCommand.h"
#include "game/input/QuarrowInputChannel.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"
#include "tests/game/world/WorldFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

class StressTesterTest : public GameTesting::WorldFixture
{
protected:
    void SetUp() override
    {
        GameTesting::WorldFixture::SetUp();
        // A fixed seed makes the shuffled part of the plan, and so the move played first, the same
        // on every run.
        BaseLib::SeedRandom(1);
        // User control is on so the channel keeps the commands the tester sends; the control-off
        // test below shows the channel dropping them otherwise.
        world.GetGameInputChannel()->SetUserControlEnabled(true);
    }

    // The commands the channel holds, taken out.
    std::vector<GameCommand> TakeCommands()
    {
        // Drains the channel completely, so a later HasCommands check sees only commands sent
        // after this call.
        std::vector<GameCommand> commands;
        CQuarrowInputChannel* channel = world.GetGameInputChannel();
        while (channel->HasCommands())
        {
            commands.push_back(channel->Front());
            channel->Pop();
        }
        return commands;
    }

    // A level of one grabbable block: the player on an otherwise empty board.
    void LoadLonePlayer()
    {
        WriteFile("lone.txt", "------\n--P--E\n------\n");
        world.LoadLevel(PathOf("lone.txt"));
    }

    // Built with the fixture's world when the fixture object is made, before SetUp runs, so it
    // sees no level until a test loads one.
    CStressTester tester{&world};
};

TEST(StressTesterSweep, FortyDistancesFromMinusFourStoppingShortOfFour)
{
    // Forty steps of 0.2 from -4, d[i] = -4 + 0.2 * i: d[20] is 0 up to rounding and d[39] is 3.8,
    // one step short of 4.
    const std::vector<float> d = CStressTester::SweepDistances();
    ASSERT_EQ(d.size(), 40u);
    EXPECT_EQ(d.front(), -4.0f);
    EXPECT_LT(std::fabs(d[20]), 1e-6f);
    EXPECT_LT(d.back(), 4.0f);
    EXPECT_NEAR(d.back(), 3.8f, 1e-5f);
}

TEST_F(StressTesterTest, OneBlockGetsEightyShuffledMovesThenEightySystematicOnes)
{
    LoadLonePlayer();
    // The first Update on a fresh level builds the plan and sends one move to the channel.
    tester.Update(0.02);
    // One move went out at once.
    std::vector<CStressTester::Move> plan = tester.GetPlan();
    // 80 records with key -1 and 80 keyed ones make 160; less the one already played, 159 remain.
    // The keyed records run in non-decreasing order, none above RandomMax.
    ASSERT_EQ(plan.size(), 159u);
    for (size_t i = 0; i < 80; ++i)
    {
        EXPECT_EQ(plan[i].key, -1) << i;
    }
    for (size_t i = 81; i < plan.size(); ++i)
    {
        EXPECT_GE(plan[i].key, plan[i - 1].key);
        EXPECT_LE(plan[i].key, BaseLib::RandomMax);
    }

    // The move played is a grab, a drag by the record's distance from where the block stands, a release.
    const CBlock* player = GameTesting::Player(*world.GetPuzzle());
    const std::vector<GameCommand> commands = TakeCommands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].kind, GameCommandKind::GrabBlock);
    EXPECT_EQ(commands[0].param, player->GetId());
    EXPECT_EQ(commands[1].kind, GameCommandKind::MoveBlock);
    EXPECT_EQ(commands[2].kind, GameCommandKind::ReleaseBlock);
    // The drag target and the block's top-left corner differ along one axis at most, so the
    // distance is applied either horizontally or vertically.
    const float dx = commands[1].x - player->GetRect().left;
    const float dy = commands[1].y - player->GetRect().top;
    EXPECT_TRUE(dx == 0.0f || dy == 0.0f) << dx << ", " << dy;
}

TEST_F(StressTesterTest, ALevelWithoutGrabbableBlocksIsDeclaredSolvedInItsFirstStep)
{
    // A board of empty cells only: nothing can be grabbed, so no plan is built.
    WriteFile("empty.txt", "---\n---\n");
    world.LoadLevel(PathOf("empty.txt"));
    tester.Update(0.02);
    EXPECT_TRUE(tester.GetPlan().empty());
    // The tester does not solve the puzzle itself: it posts a command to the world's queue, and
    // Frame runs it.
    ASSERT_FALSE(Queue().IsEmpty());
    Frame({});
    EXPECT_TRUE(world.GetPuzzle()->IsSolved());
}

TEST_F(StressTesterTest, ANewLevelGetsANewPlanARestartKeepsIt)
{
    LoadLonePlayer();
    tester.Update(0.02);
    TakeCommands();
    // The world plays the move; wait until the board is still, then play the next.
    for (int step = 0; step < 50; ++step)
    {
        // Fifty steps of 0.02 s give one second of world time; the plan must shrink below 159, so
        // at least one further move was played.
        world.Step(0.02);
        tester.Update(0.02);
    }
    const size_t left = tester.GetPlan().size();
    ASSERT_LT(left, 159u);

    // A restart keeps the level, so the plan survives; the Update after it may play one more move,
    // hence a size of left or left - 1.
    world.GetPuzzle()->Restart(false);
    tester.Update(0.02);
    EXPECT_LE(tester.GetPlan().size(), left) << "a restart keeps the plan";
    EXPECT_GE(tester.GetPlan().size(), left - 1);

    // Loading the same file again still counts as a new level: the plan is rebuilt in full, 160
    // records less the one played.
    LoadLonePlayer();
    tester.Update(0.02);
    EXPECT_EQ(tester.GetPlan().size(), 159u) << "a new level starts a new plan";

    world.ShutLevel();
    tester.Update(0.02);
    EXPECT_TRUE(tester.GetPlan().empty());
}

TEST_F(StressTesterTest, MovesWhileControlIsOffAreUsedUpAndMovesOfGoneBlocksDropped)
{
    LoadLonePlayer();
    world.GetGameInputChannel()->SetUserControlEnabled(false);
    // With control off each Update still takes one record: two calls leave 160 - 2 = 158, and the
    // channel holds nothing.
    tester.Update(0.02);
    tester.Update(0.02);
    EXPECT_EQ(tester.GetPlan().size(), 158u) << "each step uses a record up";
    EXPECT_FALSE(world.GetGameInputChannel()->HasCommands()) << "the channel drops them";

    // Every block goes while the level keeps its change number: the records left are dropped.
    world.GetGameInputChannel()->SetUserControlEnabled(true);
    // DeleteAllBlocks keeps the change number, so no new plan is built; the records naming the
    // deleted blocks are dropped instead, and nothing is sent or posted in that step.
    world.GetPuzzle()->DeleteAllBlocks();
    tester.Update(0.02);
    EXPECT_TRUE(tester.GetPlan().empty());
    EXPECT_FALSE(world.GetGameInputChannel()->HasCommands());
    EXPECT_TRUE(Queue().IsEmpty());
    // Only the following Update, finding the plan empty, posts the command that declares the level
    // solved.
    tester.Update(0.02);
    EXPECT_FALSE(Queue().IsEmpty()) << "then the level is declared solved";
}

} // namespace
