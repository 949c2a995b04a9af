/*
 * Checks the case-blind file layer. Paths given in another case reach files stored with capitals,
 * and new files keep the case they were given while the folders above them are matched by folded
 * name. Folders are never opened or removed as files, and wildcard listings ignore case and come
 * back sorted by raw bytes. Whole-file reads keep to a size limit, and full paths are worked out
 * from text alone. Each test builds its files in its own folder through Make, then calls the
 * Platform functions with paths whose case differs from what is on disk.
 */
#include "platform/os/Files.h"

#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace
{

class PlatformFiles : public TempFolderTest
{
protected:
    // Writes the file under the fixture's folder and returns its full path; the content defaults
    // to one byte so the file is not empty.
    std::string Make(const std::string& relative, const std::string& content = "x")
    {
        WriteFile(relative, content);
        return PathOf(relative);
    }

    // Reads one byte at a time until EOF, then closes the stream, so a test needs no separate
    // close after reading an OpenFile result.
    static std::string Read(std::FILE* file)
    {
        std::string text;
        for (int c; (c = std::fgetc(file)) != EOF;)
        {
            text += static_cast<char>(c);
        }
        std::fclose(file);
        return text;
    }

    // Collects each name FindFirst and FindNext yield for the pattern in the fixture's folder, in
    // the order given. A null from FindFirst gives an empty list and skips FindClose.
    std::vector<std::string> List(const std::string& pattern)
    {
        std::vector<std::string> names;
        Platform::FoundEntry entry;
        Platform::FindHandle listing = Platform::FindFirst(Root().string() + "/" + pattern, entry);
        if (listing != nullptr)
        {
            do
            {
                names.push_back(entry.name);
            } while (Platform::FindNext(listing, entry));
            Platform::FindClose(listing);
        }
        return names;
    }
};

} // namespace

TEST_F(PlatformFiles, FoldLowersAsciiAndTheThreeLatinCapitalsOnly)
{
    // Only the three single bytes C4, D6 and DC are lowered, each by 0x20 as ASCII capitals are.
    // DF and the two-byte sequence C3 84 are left as they are.
    EXPECT_EQ(Platform::FoldNameCase("AbZ\xC4\xD6\xDC\xDF\xC3\x84"), "abz\xE4\xF6\xFC\xDF\xC3\x84");
}

TEST_F(PlatformFiles, OpensALowerCasedPathOfAFileWithCapitals)
{
    Make("Media/Levels/Basic.XML", "level");
    // These folder and file names are raw single bytes, and the lower-case paths below reach them
    // only through the byte folding checked above.
    Make("Media/Lev\xC4/\xD6.txt", "umlaut");
    EXPECT_EQ(Read(Platform::OpenFile(Root().string() + "/media/levels/basic.xml", "rb")), "level");
    EXPECT_EQ(Read(Platform::OpenFile(Root().string() + "/media/lev\xE4/\xF6.txt", "rb")), "umlaut");
    // LocateFile returns the path as it is stored on disk, capitals included.
    EXPECT_EQ(Platform::LocateFile(Root().string() + "/media/levels/basic.xml"),
              Root().string() + "/Media/Levels/Basic.XML");
    EXPECT_EQ(Platform::OpenFile(Root().string() + "/media/levels/missing.xml", "rb"), nullptr);

    std::ifstream stream;
    EXPECT_TRUE(
        Platform::OpenFileStream(stream, Root().string() + "/MEDIA/levels/basic.xml", std::ios::binary));
    std::string text;
    stream >> text;
    EXPECT_EQ(text, "level");
}

TEST_F(PlatformFiles, WritingFindsTheFoldersAndKeepsANewFileNameAsGiven)
{
    Make("Saves/keep.txt");
    // Only "saves" differs from the folder on disk, so it resolves to Saves; New.Bin does not
    // exist yet and keeps its case.
    std::FILE* file = Platform::OpenFile(Root().string() + "/saves/New.Bin", "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("data", file);
    std::fclose(file);
    EXPECT_TRUE(fs::exists(Root() / "Saves/New.Bin"));
    EXPECT_FALSE(fs::exists(Root() / "saves"));
    // Writing an existing file under another case replaces it rather than adding a second one.
    file = Platform::OpenFile(Root().string() + "/saves/new.bin", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(fs::file_size(Root() / "Saves/New.Bin"), 0u);
    EXPECT_FALSE(fs::exists(Root() / "Saves/new.bin"));
}

TEST_F(PlatformFiles, FoldersAreNotOpened)
{
    Make("Folder/file.txt");
    // A folder matches by name but is refused by OpenFile and OpenFileStream, while LocateFile
    // still resolves it so IsFolder can be asked.
    EXPECT_EQ(Platform::OpenFile(Root().string() + "/folder", "rb"), nullptr);
    EXPECT_TRUE(Platform::IsFolder(Platform::LocateFile(Root().string() + "/folder")));
    std::ifstream stream;
    EXPECT_FALSE(Platform::OpenFileStream(stream, Root().string() + "/Folder", std::ios::binary));
}

TEST_F(PlatformFiles, RemovesFilesByAnyCaseButNeverFoldersAndTellsLinks)
{
    Make("Puzzles/Old.xml");
    Make("Puzzles/Inner/keep.xml");
    // A link back to its own parent folder, so that IsSymbolicLink has a link to find through a
    // lower-cased path.
    fs::create_directory_symlink(Root() / "Puzzles", Root() / "Puzzles/Back");
    const std::string root = Root().string();

    EXPECT_TRUE(Platform::RemoveFile(root + "/puzzles/old.xml"));
    EXPECT_FALSE(fs::exists(Root() / "Puzzles/Old.xml"));
    EXPECT_FALSE(Platform::RemoveFile(root + "/Puzzles/Old.xml")) << "already gone";
    // A folder is refused even though the name exists, and what it holds is left in place.
    EXPECT_FALSE(Platform::RemoveFile(root + "/Puzzles/Inner"));
    EXPECT_TRUE(fs::exists(Root() / "Puzzles/Inner/keep.xml"));

    EXPECT_TRUE(Platform::IsSymbolicLink(root + "/puzzles/back"));
    EXPECT_FALSE(Platform::IsSymbolicLink(root + "/Puzzles/Inner"));
    EXPECT_FALSE(Platform::IsSymbolicLink(root + "/Puzzles/missing"));
}

TEST_F(PlatformFiles, ListsMatchesWithoutRegardToCaseSortedByName)
{
    Make("b.XML");
    Make("a.xml");
    Make("C.xml");
    Make("notes.txt");
    Make("Sub/inner.xml");
    Make("readme");
    // Sorting is by raw bytes, so capital C comes before a and b; the entries without the .xml
    // ending are left out.
    EXPECT_EQ(List("*.xml"), (std::vector<std::string>{"C.xml", "a.xml", "b.XML"}));
    EXPECT_EQ(List("*"),
              (std::vector<std::string>{".", "..", "C.xml", "Sub", "a.xml", "b.XML", "notes.txt", "readme"}));
    EXPECT_EQ(List("?.x?l"), (std::vector<std::string>{"C.xml", "a.xml", "b.XML"}));
    EXPECT_EQ(List("*.*"),
              (std::vector<std::string>{".", "..", "C.xml", "Sub", "a.xml", "b.XML", "notes.txt", "readme"}));
    EXPECT_EQ(List("nothing*"), std::vector<std::string>{});
    Platform::FoundEntry entry;
    // A missing folder gives null rather than an empty listing.
    EXPECT_EQ(Platform::FindFirst(Root().string() + "/missing/*", entry), nullptr);
    // The folder part of the pattern is matched without regard to case too: SUB finds Sub.
    Platform::FindHandle listing = Platform::FindFirst(Root().string() + "/SUB/*.xml", entry);
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(entry.name, "inner.xml");
    EXPECT_FALSE(Platform::FindNext(listing, entry));
    Platform::FindClose(listing);
}

TEST_F(PlatformFiles, WildcardTable)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // A pattern must match the whole name, so "*.xml" has to reach the end and "a?" needs exactly
    // one more byte. Case is ignored, "*.*" also takes names with no dot, "*" matches the empty
    // name, and an empty pattern rejects "x".
    const Case cases[] = {
        {"level.map.xml", "*.xml", true},
        {"level.xml.bak", "*.xml", false},
        {"A", "a", true},
        {"ab", "a?", true},
        {"a", "a?", false},
        {"abc", "a*c*", true},
        {"abcd", "a*c", false},
        {"", "*", true},
        {"readme", "*.*", true},
        {"read", "re*.*", true},
        {".", "*", true},
        {"x", "", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Platform::MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST_F(PlatformFiles, ReadsWholeFilesWithinTheLimitGiven)
{
    // Longer than one read of the loop, with every byte value in it.
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // i * 7 runs through all 256 byte values, because 7 and 256 share no factor; the char cast
        // keeps the low eight bits.
        bytes[i] = static_cast<char>(i * 7);
    }
    const std::string whole = Make("Data/Whole.BIN", bytes);
    const std::string empty = Make("Data/empty.txt", "");
    Make("Data/Inner/file.txt");
    const std::string lowered = Root().string() + "/data/whole.bin";
    struct Case
    {
        const char* what;
        std::string path;
        std::size_t limit;
        Platform::FileRead result;
        std::size_t size;
    };
    // Each case starts from "left over", so the expected size also shows that the text is
    // replaced, and left empty on failure.
    const Case cases[] = {
        {"through a lower-cased path", lowered, SIZE_MAX, Platform::FileRead::Read, bytes.size()},
        {"as long as the limit", whole, bytes.size(), Platform::FileRead::Read, bytes.size()},
        {"one byte over the limit", whole, bytes.size() - 1, Platform::FileRead::TooLarge, 0},
        {"empty", empty, SIZE_MAX, Platform::FileRead::Read, 0},
        {"missing", Root().string() + "/data/missing.txt", SIZE_MAX, Platform::FileRead::CannotOpen, 0},
        {"a folder", Root().string() + "/data/inner", SIZE_MAX, Platform::FileRead::CannotOpen, 0},
        // The kernel's files tell no size ahead: read to their end, and refused once past the limit.
        {"of unknown size", "/proc/self/status", SIZE_MAX, Platform::FileRead::Read, SIZE_MAX},
        {"of unknown size over the limit", "/proc/self/status", 8, Platform::FileRead::TooLarge, 0},
    };
    for (const Case& c : cases)
    {
        std::string text = "left over";
        EXPECT_EQ(Platform::ReadWholeFile(c.path, text, c.limit), c.result) << c.what;
        // SIZE_MAX as the expected size marks the kernel file, whose content varies, so only its
        // start is checked.
        if (c.size == SIZE_MAX)
        {
            EXPECT_TRUE(text.starts_with("Name:")) << c.what;
        }
        else
        {
            EXPECT_EQ(text.size(), c.size) << c.what;
        }
    }
    std::string text;
    // Without a limit argument the 200000-byte file must still read in full.
    ASSERT_EQ(Platform::ReadWholeFile(lowered, text), Platform::FileRead::Read);
    EXPECT_EQ(text, bytes);
    std::vector<std::uint8_t> data;
    ASSERT_EQ(Platform::ReadWholeFile(lowered, data), Platform::FileRead::Read);
    // The vector overload must give the same bytes, each compared after casting the char to an
    // unsigned byte.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin(), bytes.end(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

TEST_F(PlatformFiles, FullPathIsWorkedOutFromTextAlone)
{
    const std::string current = fs::current_path().string();
    // ".." and "." are resolved in the text alone, even though /no/such does not exist.
    EXPECT_EQ(Platform::GetFullPath("/no/such/../place/./x"), "/no/place/x");
    // A relative path is joined to the current folder, with no check that it exists.
    EXPECT_EQ(Platform::GetFullPath("missing/a"), current + "/missing/a");
}

namespace
{

// The executable's folder is where the running test binary lies, whatever the working folder is.
TEST(ExecutableFolder, IsTheFolderOfTheRunningBinary)
{
    const std::string folder = Platform::ExecutableFolder();
    ASSERT_TRUE(folder.starts_with('/'));
    ASSERT_TRUE(folder.ends_with('/'));
    // The running binary is expected under the name test_platform in the returned folder.
    EXPECT_TRUE(fs::is_regular_file(folder + "test_platform"));
}

} // namespace
