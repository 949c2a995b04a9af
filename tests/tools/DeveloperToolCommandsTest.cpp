/*
 * Tests drive the developer-tool commands through frames sent to the world fixture.
 * "StartBatchProcessing" and "SetStressTestMode" create the batch processor and the stress tester,
 * and the world steps both in its updates. SetUp calls RegisterDeveloperTools before the base
 * SetUp and maps the "work" and "generated" aliases onto folders under the test root. TearDown
 * clears the tool creators after the base teardown. The last test chains a threaded puzzle
 * generator, the batch conversion and a stress-tested playthrough.
 */
#include "tools/DeveloperTools.h"

#include "game/context/GameContext.h"
#include "game/input/QuarrowInputChannel.h"
#include "platform/os/DebugOutput.h"
#include "puzzle/EditablePuzzle.h"
#include "tests/game/world/WorldFixture.h"
#include "tools/StressTester.h"
#include "tools/batch/BatchProcessor.h"
#include "tools/batch/PuzzleGenerator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class DeveloperToolCommandsTest : public GameTesting::WorldFixture
{
protected:
    void SetUp() override
    {
        RegisterDeveloperTools();
        GameTesting::WorldFixture::SetUp();
        // The argument's folder is one word; the test folder's name has a blank, so it goes by aliases.
        controller.GetPathAliases().RegisterPathAlias("work", PathOf("work"));
        controller.GetPathAliases().RegisterPathAlias("generated", PathOf("generated"));
    }

    void TearDown() override
    {
        GameTesting::WorldFixture::TearDown();
        // SetToolCreators is static, so clearing it here keeps one test's creators from reaching
        // the next test.
        CQuarrowWorld::SetToolCreators(nullptr, nullptr);
    }

    // Saves the puzzle built from grid.txt as XML under the root and returns its full path. It
    // creates the parent folders first because the target may sit in a new subfolder such as
    // work/sub.
    std::string SavePuzzle(const std::string& relative)
    {
        fs::create_directories((Root() / relative).parent_path());
        CEditablePuzzle puzzle;
        EXPECT_TRUE(puzzle.BuildFromCharGrid(PathOf("grid.txt")));
        EXPECT_TRUE(puzzle.SaveXml(PathOf(relative)));
        return PathOf(relative);
    }
};

TEST_F(DeveloperToolCommandsTest, BatchProcessingStartsAnEditorLevelAndWorksTheFolderInTheNextStep)
{
    const std::string a = SavePuzzle("work/a.xml");
    const std::string b = SavePuzzle("work/sub/b.xml");
    // The eighth value becomes the solver timeout (30), and the aliased folder is walked into its
    // subfolders, so both saved puzzles land in the work list.
    Frame({{"StartBatchProcessing", "0 0 0 0 1 0 0 30 work>"}});
    EXPECT_EQ(context->GetState(), GameContext::LevelRunning);
    EXPECT_TRUE(world.IsEditorMode());
    auto* processor = dynamic_cast<CBatchProcessor*>(world.GetBatchProcessor());
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->GetWorkList().size(), 2u);
    EXPECT_EQ(processor->GetSolverTimeout(), 30.0);

    // One update converts the whole work list, writing a .blvl next to each XML file.
    world.Update(0.02);
    EXPECT_TRUE(fs::exists(Root() / "work/a.blvl"));
    EXPECT_TRUE(fs::exists(Root() / "work/sub/b.blvl"));
    // The list's last file goes first, so the other one stays in the puzzle (last saved as the twin).
    EXPECT_EQ(world.GetPuzzle()->GetFileName(), fs::path(a).replace_extension(".blvl").string());

    // Fewer values keep the earlier ones; the same processor takes the new folder.
    fs::remove(Root() / "work/a.blvl");
    // Only four values are given here, so no folder is walked and the existing processor is reused
    // rather than replaced.
    Frame({{"StartBatchProcessing", "0 0 0 0"}});
    EXPECT_EQ(world.GetBatchProcessor(), processor);
    EXPECT_TRUE(processor->GetWorkList().empty()) << "no folder given: nothing to walk";
    // This call gives the folder again with a new timeout of 9, so the next update rebuilds the
    // removed a.blvl.
    Frame({{"StartBatchProcessing", "0 0 0 0 1 0 0 9 work>"}});
    world.Update(0.02);
    EXPECT_TRUE(fs::exists(Root() / "work/a.blvl"));
    EXPECT_EQ(processor->GetSolverTimeout(), 9.0);
    (void)b;
}

TEST_F(DeveloperToolCommandsTest, StressTestModeKeepsOneTesterAndStepsItWhileALevelRuns)
{
    Frame({{"SetStressTestMode", "true"}});
    StressTesterInterface* tester = world.GetStressTester();
    ASSERT_NE(tester, nullptr);
    Frame({{"SetStressTestMode", "true"}});
    EXPECT_EQ(world.GetStressTester(), tester);

    world.LoadLevel(PathOf("grid.txt"));
    world.GetGameInputChannel()->SetUserControlEnabled(true);
    world.Update(0.02);
    // The plan starts at 4 * 40 * 3 = 480 entries, and the single update plays one of them,
    // leaving 479.
    EXPECT_EQ(static_cast<CStressTester*>(tester)->GetPlan().size(), 4u * 40u * 3u - 1u)
        << "three grabbable blocks, one move played";

    Frame({{"SetStressTestMode", "false"}});
    EXPECT_EQ(world.GetStressTester(), nullptr);
    // A second "false" with no tester alive still leaves it null.
    Frame({{"SetStressTestMode", "false"}});
    EXPECT_EQ(world.GetStressTester(), nullptr);
    // Shut down with both tools alive: the world deletes them (the sanitizer build checks for leaks).
    Frame({{"SetStressTestMode", "true"}, {"StartBatchProcessing", "1 0 0 0 0 0 0 5 " + PathOf("none")}});
    EXPECT_NE(world.GetStressTester(), nullptr);
    EXPECT_NE(world.GetBatchProcessor(), nullptr);
}

TEST_F(DeveloperToolCommandsTest, WithoutMakersTheCommandsAreDroppedWithATrace)
{
    // Drops the creators that SetUp registered, so neither command can build its tool.
    CQuarrowWorld::SetToolCreators(nullptr, nullptr);
    Platform::DebugOutputCapture capture;
    Frame({{"SetStressTestMode", "true"}, {"StartBatchProcessing", "1 0 0 0 0 0 0 5 work>"}});
    EXPECT_EQ(world.GetStressTester(), nullptr);
    EXPECT_EQ(world.GetBatchProcessor(), nullptr);
    // Each dropped command is reported under its own quoted name.
    EXPECT_NE(capture.Text().find("\"StartBatchProcessing\" dropped"), std::string::npos);
    EXPECT_NE(capture.Text().find("\"SetStressTestMode\" dropped"), std::string::npos);
}

// Puzzles from the generator, converted by the batch processor, one of them then played out by the
// stress tester through the world's steps.
TEST_F(DeveloperToolCommandsTest, GeneratedPuzzlesAreConvertedAndOneIsStressTestedToItsEnd)
{
    fs::create_directories(Root() / "generated");
    // The generator gets its own alias table. Its "level" alias maps to the same folder the world
    // reaches as "generated".
    BaseLib::CPathAliases aliases;
    aliases.RegisterPathAlias("level", PathOf("generated"));
    {
        PuzzleGenerator generator(5, 4, 4, 1, 1, 1, false);
        generator.SetPathAliases(&aliases);
        int seed = 11;
        // The seed is captured by reference and bumped on each call from the worker thread, giving
        // 11, 12, 13 and so on.
        generator.SetSeedSource([&] { return seed++; });
        std::thread worker([&] { generator.Run(); });
        // Until three puzzles are written (ctest's time limit ends a generator that never gets there).
        for (;;)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            size_t files = 0;
            for (const auto& entry : fs::directory_iterator(Root() / "generated"))
            {
                // The comparison yields true or false, which adds 1 or 0 to the count.
                files += entry.path().extension() == ".xml";
            }
            if (files >= 3)
            {
                break;
            }
        }
        // Stop is called before join so that the worker's Run can return.
        generator.Stop();
        worker.join();
    }
    // The folder is read again after the worker has stopped, so this list may hold more than the
    // three files counted above.
    std::vector<fs::path> puzzles;
    for (const auto& entry : fs::directory_iterator(Root() / "generated"))
    {
        if (entry.path().extension() == ".xml")
        {
            puzzles.push_back(entry.path());
        }
    }
    ASSERT_FALSE(puzzles.empty()) << "the generator made no puzzle";

    Frame({{"StartBatchProcessing", "0 0 0 0 1 0 0 30 generated>"}});
    world.Update(0.02);
    for (const fs::path& puzzle : puzzles)
    {
        EXPECT_TRUE(fs::exists(fs::path(puzzle).replace_extension(".blvl"))) << puzzle;
    }

    // Batch processing left the world in editor mode, so play mode is restored before the level
    // loads.
    Frame({{"SetEditorMode", "false"}});
    world.LoadLevel(puzzles.front().string());
    world.GetGameInputChannel()->SetUserControlEnabled(true);
    Frame({{"SetStressTestMode", "true"}});
    int steps = 0;
    // The cap of 20000 steps at 0.02 each bounds the run to 400 seconds of game time, even if the
    // puzzle is never solved.
    while (context->GetState() == GameContext::LevelRunning && steps < 20000)
    {
        world.Update(0.02);
        ++steps;
    }
    EXPECT_EQ(context->GetState(), GameContext::LevelSolved) << "after " << steps << " steps";
}

} // namespace
