/*
 * Tests the game command's refusals and checks its output. A wrong argument list returns 2 with
 * the usage text. A target folder that cannot be made returns 1 with the reason and writes
 * nothing. The shared generated media must hold every listed folder in lower case. WriteMediaFile
 * must name a file it cannot write and leave no trace.
 */
#include "mediagen/commands/GameMedia.h"
#include "mediagen/common/MediaFile.h"
#include "tests/mediagen/GeneratedGameMedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class GameCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Unlike the 2D image test, this folder is created in SetUp because two of the tests write
        // into it directly.
        m_folder = fs::temp_directory_path() / ("mediagen_game_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

TEST_F(GameCommandTest, BadArgumentsAreRefusedWithTheUsage)
{
    testing::internal::CaptureStderr();
    // No argument, one empty argument and two arguments are all refused with the usage code 2.
    EXPECT_EQ(MediaGen::RunGameCommand({}), 2);
    EXPECT_EQ(MediaGen::RunGameCommand({""}), 2);
    EXPECT_EQ(MediaGen::RunGameCommand({"a", "b"}), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("game <media folder>"), std::string::npos);
}

TEST_F(GameCommandTest, AFolderThroughAFileIsRefusedWithItsReasonAndNothingWritten)
{
    const fs::path file = m_folder / "plain";
    std::ofstream(file) << "not a folder";
    testing::internal::CaptureStderr();
    // A path that runs through a regular file cannot become a folder. This returns 1, not the
    // usage code 2.
    EXPECT_EQ(MediaGen::RunGameCommand({(file / "media").string()}), 1);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("cannot make the folder " + (file / "media").string()), std::string::npos)
        << errors;
    // Only the plain file remains, so the failed command created nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

TEST_F(GameCommandTest, MakesEveryMediaFolderInLowerCase)
{
    const fs::path& generated = MediaGenTest::GeneratedGameMedia();
    ASSERT_FALSE(generated.empty());
    for (const std::string& folder : MediaGen::GameMediaFolders())
    {
        EXPECT_TRUE(fs::is_directory(generated / folder)) << folder;
        for (const char c : folder)
        {
            // Every character of every folder name must fall outside 'A' to 'Z'.
            EXPECT_FALSE(c >= 'A' && c <= 'Z') << folder;
        }
    }
}

TEST_F(GameCommandTest, AFileThatCannotBeWrittenIsNamedAndLeavesNothingBehind)
{
    testing::internal::CaptureStderr();
    // The parent folders do not exist and the call must fail. The expected message gives the full
    // joined path.
    EXPECT_FALSE(MediaGen::WriteMediaFile(m_folder.string(), "missing/folder/file.x", "data"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write " +
                                                          (m_folder / "missing/folder/file.x").string()),
              std::string::npos);
    EXPECT_TRUE(MediaGen::WriteMediaFile(m_folder.string(), "file.x", "data"));
    // The folder's only entry is file.x, so the failed write left behind neither the missing
    // folders nor a partial file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1);
}

} // namespace
