// The 2D view's images as the game command writes them: one per name the puzzle's image table can give,
// byte for byte the committed files and nothing more; and the theme check, which leaves that sub-folder
// to this comparison, still fails for a theme image that is missing, extra or different.
#include "mediagen/pictures/Block2DImages.h"
#include "tests/mediagen/GeneratedGameMedia.h"

#include "puzzle/BlockImageNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// tests/mediagen/data lies two folders below the repository, whose media/ holds the committed files.
const fs::path kMedia = fs::path(QUARROW_TEST_DATA_DIR).parent_path().parent_path().parent_path() / "media";
// The committed folder of 2D puzzle images, which both comparisons below read from.
const fs::path kPuzzle2D = kMedia / "interface/standard/puzzle2d";

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, so
// comparing it with a non-empty committed file fails rather than throwing.
std::string Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Lists only the names of the folder's direct entries, without descending into sub-folders.
// std::filesystem::directory_iterator throws if the folder does not exist.
std::set<std::string> FilesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class Block2DImagesTest : public ::testing::Test
{
protected:
    // The folder name carries the process id so that test processes running at once do not share
    // it. It is only cleared here; the theme test creates it before use.
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("mediagen_block2d_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

TEST_F(Block2DImagesTest, TheImagesAreEveryNameOfTheTableOnce)
{
    std::set<std::string> named;
    // Sixteen types with 16 link patterns each make 256 calls. The set keeps each distinct name
    // once, so patterns that share a name count once.
    for (const char* type :
         {"normal", "player", "bridge", "flex", "weakflex", "magnet_pulling", "magnet_pushing", "obstacle",
          "linked", "colored_yellow", "colored_red", "colored_green", "colored_blue", "colored_orange",
          "colored_white", "colored_black"})
    {
        // The four bits of links give the four sides in the argument order north, south, east,
        // west. For example, links = 5 sets bits 1 and 4: north and east.
        for (int links = 0; links < 16; ++links)
        {
            named.insert(Block2DImageName(type, (links & 1) != 0, (links & 2) != 0, (links & 4) != 0,
                                          (links & 8) != 0));
        }
    }
    std::set<std::string> drawn;
    for (const MediaGen::Block2DImage& image : MediaGen::Block2DImages())
    {
        // A false second from insert means the name was already drawn.
        EXPECT_TRUE(drawn.insert(image.name).second) << image.name << " is drawn twice";
        // The shape drawn is the one the name stands for.
        EXPECT_EQ(image.name, Block2DImageName(image.type, image.north, image.south, image.east, image.west));
    }
    // Set equality fails both for a table name with no image and for an image the table cannot
    // name.
    EXPECT_EQ(named, drawn);
    // Block2DImageFile maps a table name to its path under the media folder. Here
    // "Puzzle2D/normalblock_ns_red.png" becomes
    // "interface/standard/puzzle2d/normalblock_ns_red.png", in lower case.
    EXPECT_EQ("interface/standard/puzzle2d/normalblock_ns_red.png",
              MediaGen::Block2DImageFile("Puzzle2D/normalblock_ns_red.png"));
}

TEST_F(Block2DImagesTest, TheGameCommandWritesTheCommittedImagesByteForByte)
{
    // The game media is generated once and shared between tests. An empty path stops this test
    // before any folder is read.
    const fs::path& generated = MediaGenTest::GeneratedGameMedia();
    ASSERT_FALSE(generated.empty());
    const fs::path made = generated / "interface/standard/puzzle2d";
    // This first compares the two listings with each other. The check at the end compares the
    // generated listing with the names the tables predict.
    EXPECT_EQ(FilesIn(kPuzzle2D), FilesIn(made))
        << "the committed folder holds other files than the generator makes";
    // The expected files are the fixed grid cell, one file per drawn image and one per overlay.
    std::set<std::string> expected = {"grid_cell.png"};
    for (const MediaGen::Block2DImage& image : MediaGen::Block2DImages())
    {
        expected.insert(fs::path(MediaGen::Block2DImageFile(image.name)).filename().string());
    }
    for (const std::string& overlay : MediaGen::Block2DOverlayImageNames())
    {
        // An overlay whose file name is already in the set would overwrite another image on disk,
        // so the clash is reported.
        EXPECT_TRUE(expected.insert(fs::path(MediaGen::Block2DImageFile(overlay)).filename().string()).second)
            << overlay << " has the name of another image";
    }
    EXPECT_EQ(expected, FilesIn(made));
    for (const std::string& name : expected)
    {
        // Comparing with == rather than EXPECT_EQ keeps the binary contents out of the failure
        // message; the message names only the file.
        EXPECT_TRUE(Bytes(made / name) == Bytes(kPuzzle2D / name))
            << name << " differs from the committed file";
    }
}

// Runs the theme check against a copy of the committed theme folder changed by `change`; its exit status.
int CheckThemeAgainst(const fs::path& scratch, void (*change)(const fs::path& folder))
{
    // The copy lives inside scratch, so changes never touch the committed media.
    const fs::path committed = scratch / "committed";
    // The copy takes the whole theme folder, puzzle2d sub-folder included. The first case shows
    // the check passes with that sub-folder present.
    fs::copy(kMedia / "interface/standard", committed, fs::copy_options::recursive);
    change(committed);
    // Runs the check script through CMake's -P mode, passing the generator, a fresh output folder
    // and the changed copy as -D variables. Both output streams go to the log file.
    const std::string command = std::string("'") + CMAKE_COMMAND + "' -DGENERATOR='" + QUARROW_MEDIAGEN +
                                "' -DOUTPUT='" + (scratch / "made").string() + "' -DCOMMITTED='" +
                                committed.string() + "' -P '" + CHECK_THEME_SCRIPT + "' >'" +
                                (scratch / "log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // Only the copy is removed; the log stays so the caller can print it.
    fs::remove_all(committed);
    // A check ended by a signal gives -1, so it can never be taken for a pass, which needs exactly
    // 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Block2DImagesTest, TheThemeCheckIgnoresSubFoldersButNotThemeImages)
{
    struct Case
    {
        const char* what;
        void (*change)(const fs::path& folder);
        bool passes;
    };
    // The untouched copy must pass. The other three cases each change std_close.png (remove it,
    // duplicate it under a new name, or append one byte), and each must fail.
    const Case cases[] = {
        {"the committed folder with its sub-folder", [](const fs::path&) {}, true},
        {"a missing theme image", [](const fs::path& folder) { fs::remove(folder / "std_close.png"); },
         false},
        {"an extra theme image",
         [](const fs::path& folder) { fs::copy_file(folder / "std_close.png", folder / "std_extra.png"); },
         false},
        {"a different theme image",
         [](const fs::path& folder) { std::ofstream(folder / "std_close.png", std::ios::app) << "x"; },
         false},
    };
    // SetUp only removed the folder, and CheckThemeAgainst writes into it, so it is created here.
    fs::create_directories(m_folder);
    for (const Case& check : cases)
    {
        // A case holds when "exit status 0" matches the expected outcome. On a mismatch the
        // check's log is printed under the case's description.
        EXPECT_EQ(check.passes, CheckThemeAgainst(m_folder, check.change) == 0) << check.what << ":\n"
                                                                                << Bytes(m_folder / "log");
    }
}

} // namespace
