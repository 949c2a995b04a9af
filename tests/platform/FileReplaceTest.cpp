/*
 * Tests ReplaceFileContents and RemoveStaleReplacements in the temporary folder that
 * TempFolderTest provides. A replace must create or overwrite a file, keep its permission bits,
 * match an existing name whatever its case, write through a symbolic link and leave nothing but
 * the target in the folder. It must fail with no change when the folder is missing, the target is
 * a folder, or the target or its folder is not writable; that last case runs with privileges
 * dropped. Stale removal deletes the two temporary-looking names beside a target and keeps every
 * other entry shown.
 */
#include "platform/os/FileReplace.h"

#include "tests/platform/TempFolder.h"
#include "tests/support/WithoutPrivileges.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

class FileReplace : public TempFolderTest
{
protected:
    static std::string Read(const fs::path& path) { return ReadBytes(path); }

    std::size_t EntriesInRoot() const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(Root()), fs::directory_iterator()));
    }
};

} // namespace

TEST_F(FileReplace, CreatesAndReplacesLeavingNoTemporaryFile)
{
    const fs::path target = Root() / "config.xml";
    ASSERT_TRUE(Platform::ReplaceFileContents(target.string(), "first"));
    EXPECT_EQ(Read(target), "first");
    // Group read is added so the next replace can be seen to keep bits that differ from the
    // defaults.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(Platform::ReplaceFileContents(target.string(), "second, longer"));
    EXPECT_EQ(Read(target), "second, longer");
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only config.xml is in the folder, so no temporary file was left.
    EXPECT_EQ(EntriesInRoot(), 1u);
}

TEST_F(FileReplace, FindsTheTargetWithoutRegardToCaseAndFollowsALink)
{
    const fs::path real = Root() / "Config.XML";
    std::ofstream(real) << "old";
    // Asked for config.xml, the existing Config.XML is overwritten.
    ASSERT_TRUE(Platform::ReplaceFileContents((Root() / "config.xml").string(), "new"));
    EXPECT_EQ(Read(real), "new");
    // Either no lower-case file was made, or it is the same file, as on a filesystem that ignores
    // case.
    EXPECT_FALSE(fs::exists(Root() / "config.xml") && !fs::equivalent(Root() / "config.xml", real));

    fs::create_directories(Root() / "data");
    fs::create_symlink(real, Root() / "data" / "link.xml");
    ASSERT_TRUE(Platform::ReplaceFileContents((Root() / "data" / "link.xml").string(), "through the link"));
    // The link stays a link, and the content lands in the file it points to.
    EXPECT_TRUE(fs::is_symlink(Root() / "data" / "link.xml"));
    EXPECT_EQ(Read(real), "through the link");
}

TEST_F(FileReplace, FailsWithoutWritingAnything)
{
    // A missing folder is not created.
    EXPECT_FALSE(Platform::ReplaceFileContents((Root() / "missing" / "config.xml").string(), "x"));
    EXPECT_FALSE(fs::exists(Root() / "missing"));
    fs::create_directories(Root() / "folder");
    // A folder given as the target makes the call fail, and the folder stays a folder.
    EXPECT_FALSE(Platform::ReplaceFileContents((Root() / "folder").string(), "x"));
    EXPECT_TRUE(fs::is_directory(Root() / "folder"));
}

TEST_F(FileReplace, ReadOnlyTargetIsLeftUnchanged)
{
    const fs::path target = Root() / "config.xml";
    std::ofstream(target) << "kept";
    fs::permissions(target, fs::perms::owner_read);
    const fs::path writable = Root() / "locked" / "config.xml";
    fs::create_directories(writable.parent_path());
    std::ofstream(writable) << "kept";
    // The folder is made read and execute only, so the file inside is still writable but no new
    // entry can be made beside it.
    fs::permissions(writable.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);

    bool replaced = true;
    bool replacedInLockedFolder = true;
    // Runs without capabilities, so a privileged test runner cannot write past the permission
    // bits.
    const bool ran = TestSupport::RunWithoutPrivileges([&] {
        replaced = Platform::ReplaceFileContents(target.string(), "lost");
        // A writable target in a folder where no temporary file can be made.
        replacedInLockedFolder = Platform::ReplaceFileContents(writable.string(), "lost");
    });
    // The folder's permissions are given back before any assertion, so the folder can still be
    // removed afterwards even when an assertion below fails.
    fs::permissions(writable.parent_path(), fs::perms::owner_all);
    ASSERT_TRUE(ran) << "the test thread could not give up its capabilities";
    EXPECT_FALSE(replaced);
    EXPECT_EQ(Read(target), "kept");
    EXPECT_FALSE(replacedInLockedFolder);
    EXPECT_EQ(Read(writable), "kept");
    // The locked folder still holds only config.xml.
    EXPECT_EQ(std::distance(fs::directory_iterator(writable.parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(EntriesInRoot(), 2u) << "no temporary file is left beside the targets";
}

TEST_F(FileReplace, StaleTemporariesBesideTheTargetAreRemovedAndNothingElse)
{
    const fs::path target = Root() / "savedgames.bin";
    // Only the first two names are removed below. The others differ: damaged has seven characters,
    // Ab3xZ has five, Ab3x-9 holds a dash, and other.bin belongs to another target.
    for (const char* name : {"savedgames.bin.Ab3xZ9", "savedgames.bin.000000", "savedgames.bin.damaged",
                             "savedgames.bin.Ab3xZ", "savedgames.bin.Ab3x-9", "other.bin.Ab3xZ9"})
    {
        std::ofstream(Root() / name) << "x";
    }
    // A folder whose suffix has six letters is kept.
    fs::create_directories(Root() / "savedgames.bin.folder");
    // Six files plus the folder make 7 entries; 2 are removed, so 5 remain.
    EXPECT_EQ(Platform::RemoveStaleReplacements(target.string()), 2u) << "the target need not exist";
    EXPECT_FALSE(fs::exists(Root() / "savedgames.bin.Ab3xZ9"));
    EXPECT_FALSE(fs::exists(Root() / "savedgames.bin.000000"));
    EXPECT_EQ(EntriesInRoot(), 5u);

    // A new target's temporary file is made with the usual permission bits and renamed into place.
    const mode_t mask = ::umask(022);
    // Under umask 022 the new target gets owner read and write, and group and others read.
    ASSERT_TRUE(Platform::ReplaceFileContents(target.string(), "new"));
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
    // The new target brings the count to six; the other stale-looking entries are untouched.
    EXPECT_EQ(EntriesInRoot(), 6u);
}
