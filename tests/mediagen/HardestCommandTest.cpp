// The hardest command: per seed, the start farthest from a solution that a climb over random pieces finds,
// written as a level source that the level step proves at the par its name gives, and found again by the
// command its comment names.
#include "mediagen/commands/HardestCommand.h"
#include "mediagen/content/GameLevels.h"
#include "mediagen/content/LevelSource.h"

#include "puzzle/EditablePuzzle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Reads the whole file as bytes.
std::string ReadWhole(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Only the folder's top level is read, keyed by file name. The ordered map lets two folders be
// compared regardless of listing order.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        files[entry.path().filename().string()] = ReadWhole(entry.path());
    }
    return files;
}

// Runs the command in a process of its own; answers what it printed.
std::string RunHardest(const std::string& arguments, const fs::path& output)
{
    // Runs the built tool through the shell, with paths quoted. Standard output goes to the given
    // file, the error stream is dropped, and the exit status must be 0.
    const std::string command = std::string("\"") + QUARROW_MEDIAGEN + "\" hardest " + arguments + " > \"" +
                                output.string() + "\" 2> /dev/null";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    return ReadWhole(output);
}

// Two runs with the same arguments into folders 0 and 1 must write identical files and print
// identical text. Each file is then parsed, proved, and regenerated from the command line stored
// in its own first comment.
TEST(HardestCommandTest, TheSameSeedsGiveTheSameStartsEachProvedAtItsNamedParAndFoundAgainByItsComment)
{
    const fs::path base = fs::temp_directory_path() / ("mediagen_hardest_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    std::string printed[2];
    for (int run = 0; run < 2; ++run)
    {
        printed[run] =
            RunHardest("\"" + (base / std::to_string(run)).string() + "\" 5 5 6 4 8 1 4 colored_red:1",
                       base / ("printed" + std::to_string(run) + ".txt"));
    }
    const std::map<std::string, std::string> first = Files(base / "0");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == Files(base / "1")) << "two runs over the same seeds differ";
    EXPECT_EQ(printed[0], printed[1]);
    for (const auto& [name, text] : first)
    {
        SCOPED_TRACE(name);
        int par = 0;
        int seed = 0;
        // File names take the form "5x5_<par>m_<seed>.txt"; sscanf must fill both numbers.
        ASSERT_EQ(2, std::sscanf(name.c_str(), "5x5_%dm_%d.txt", &par, &seed));
        EXPECT_GE(par, 4);
        EXPECT_TRUE(seed >= 1 && seed <= 4);
        // The printed report names each file with its par.
        EXPECT_NE(std::string::npos, printed[0].find(name + " par " + std::to_string(par) + ","));
        MediaGen::LevelSource source;
        std::string error;
        ASSERT_TRUE(MediaGen::ParseLevelSource(name, text, source, error)) << error;
        EXPECT_NE(std::string::npos, text.find(" colored_red"));
        CEditablePuzzle puzzle;
        MediaGen::BuildLevelPuzzle(source, puzzle);
        MediaGen::LevelProof proof;
        // The level step's proof must reach the par that the file name states.
        ASSERT_TRUE(MediaGen::ProveLevel(source, puzzle, proof, error)) << error;
        EXPECT_EQ(par, proof.par);

        // The comment's command, run over a folder of its own, writes this file again.
        const std::string prefix = "# Found by quarrow-mediagen hardest <folder> ";
        // rfind with position 0 tests that the text starts with the prefix.
        ASSERT_EQ(0u, text.rfind(prefix, 0));
        // The arguments between the prefix and ", saved as" are rerun into a new folder and must
        // write the same text again.
        const std::string named = text.substr(prefix.size(), text.find(", saved as") - prefix.size());
        const fs::path again = base / ("again" + std::to_string(seed));
        RunHardest("\"" + again.string() + "\" " + named, base / "printed_again.txt");
        EXPECT_EQ(text, ReadWhole(again / name)) << named;
    }
    fs::remove_all(base);
}

TEST(HardestCommandTest, BadArgumentsAreRefusedWithTheUsage)
{
    // The first list has one argument fewer than the others. The rest vary one value each.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"folder", "5", "5", "6", "4", "8", "1"},
          std::vector<std::string>{"folder", "5", "x", "6", "4", "8", "1", "4"},
          std::vector<std::string>{"folder", "5", "5", "6", "4", "8", "1", "0"},
          std::vector<std::string>{"folder", "9", "9", "6", "4", "8", "1", "4"},
          std::vector<std::string>{"folder", "5", "5", "6", "4", "8", "1", "4", "player"},
          std::vector<std::string>{"folder", "5", "5", "6", "4", "8", "1", "4", "normal:4"},
          std::vector<std::string>{"folder", "5", "5", "6", "4", "8", "1", "4", "normal+nothing"}})
    {
        // The command runs in-process here. The usage it prints must name the "hardest <folder>"
        // form, and it must return 2.
        testing::internal::CaptureStderr();
        EXPECT_EQ(2, MediaGen::RunHardestCommand(arguments)) << arguments[2] << " " << arguments.back();
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("hardest <folder>"));
    }
}

} // namespace
