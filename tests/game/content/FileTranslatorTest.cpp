/*
 * Tests how CFileTranslator builds a language-specific path: it inserts the language folder into
 * the path only when the resulting file actually exists, and otherwise returns the path unchanged.
 * A table of cases lays out files in a fresh working folder, translates one path, then deletes the
 * files again. A second test checks that GetInstance points at a translator for exactly as long as
 * one is alive.
 */
#include "game/content/FileTranslator.h"
#include "foundation/PathAliases.h"
#include "tests/support/ApplicationTest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Runs in a fresh working folder: "interface>" and "a/b>" name folders inside it, bare names lie in it.
class FileTranslatorTest : public TestSupport::ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        // Registered after the base SetUp, so Folder() is this test's fresh folder. The "a/b"
        // alias checks that an alias name containing a slash is handled.
        aliases.RegisterPathAlias("interface", (Folder() / "ui").string());
        aliases.RegisterPathAlias("a/b", (Folder() / "ab").string());
    }

    // Writes a one-character file at a path relative to the working folder, first creating any
    // parent folders it needs.
    static void Make(const std::string& relative)
    {
        const std::filesystem::path folder = std::filesystem::path(relative).parent_path();
        if (!folder.empty())
        {
            std::filesystem::create_directories(folder);
        }
        std::ofstream(relative) << "x";
    }

    BaseLib::CPathAliases aliases;
};

TEST_F(FileTranslatorTest, TheLanguageCopyReplacesThePathOnlyWhenItExists)
{
    struct Case
    {
        const char* folder;
        const char* path;
        std::vector<std::string> files; // relative to the working folder
        const char* expected;
    };
    // Each case is the language folder, the path to translate, the files that exist, and the
    // expected result. For example, "interface>mainmenu.xml" becomes
    // "interface>german/mainmenu.xml" only when ui/german/mainmenu.xml exists. An empty language
    // folder leaves the path untouched.
    const Case cases[] = {
        {"german/",
         "interface>mainmenu.xml",
         {"ui/mainmenu.xml", "ui/german/mainmenu.xml"},
         "interface>german/mainmenu.xml"},
        {"german/", "interface>mainmenu.xml", {"ui/mainmenu.xml"}, "interface>mainmenu.xml"},
        // The ">" comes after the "/": the folder goes after the ">".
        {"english/", "a/b>c", {"ab/english/c"}, "a/b>english/c"},
        // A "/" after the ">": the folder goes after the "/".
        {"german/", "interface>map/intro.xml", {"ui/map/german/intro.xml"}, "interface>map/german/intro.xml"},
        {"german/", "readme.txt", {"german/readme.txt"}, "german/readme.txt"},
        {"german/", "readme.txt", {"readme.txt"}, "readme.txt"},
        {"", "interface>mainmenu.xml", {"ui/mainmenu.xml"}, "interface>mainmenu.xml"},
        {"", "interface>mainmenu.xml", {}, "interface>mainmenu.xml"},
        // A folder of that name is not a file that opens.
        {"german/", "interface>menu", {"ui/german/menu/x"}, "interface>menu"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.folder) + " " + c.path);
        for (const std::string& file : c.files)
        {
            Make(file);
        }
        CFileTranslator translator(aliases);
        translator.SetLanguageFolder(c.folder);
        EXPECT_EQ(c.expected, translator.Translate(c.path));
        // Clears the folders and file after every case so that the next case sees only its own
        // files. remove_all on a missing folder simply removes nothing.
        for (const char* folder : {"ui", "ab", "german"})
        {
            std::filesystem::remove_all(folder);
        }
        std::filesystem::remove("readme.txt");
    }
}

// While a translator lives, GetInstance must return that translator. A new translator starts with
// an empty language folder.
TEST_F(FileTranslatorTest, TheInstanceExistsExactlyWhileATranslatorLives)
{
    EXPECT_EQ(nullptr, CFileTranslator::GetInstance());
    {
        CFileTranslator translator(aliases);
        EXPECT_EQ(&translator, CFileTranslator::GetInstance());
        EXPECT_EQ("", translator.GetLanguageFolder());
    }
    EXPECT_EQ(nullptr, CFileTranslator::GetInstance());
}

} // namespace
