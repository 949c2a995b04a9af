/*
 * Checks that ListDrives turns a mount table into one entry per real mounted folder, giving each a
 * root, a kind and a label, using sources the test supplies instead of the system's own. It also
 * checks that the overload with no arguments gives a usable list on the running machine. The first
 * test feeds a table with pseudo file systems, a repeated root, a missing mount point, escaped
 * blanks and a malformed line. The second covers tables with no usable root line, and the third
 * checks only what holds on any system.
 */
#include "platform/os/Drives.h"

#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

// Gives each test its own folder, which holds the fake device files and the label folder.
class PlatformDrives : public TempFolderTest
{
};

// One row of the result ListDrives should give, compared field by field and in order.
struct Expected
{
    std::string root;
    Platform::DriveKind kind;
    std::string label;
};

TEST_F(PlatformDrives, MountTableGivesRootsKindsAndLabelsInByteOrder)
{
    // A label folder as the system keeps it: links named by label, one name escaped, each to its device.
    WriteFile("dev/sdb1", "");
    WriteFile("dev/sr0", "");
    std::filesystem::create_directories(Root() / "by-label");
    std::filesystem::create_symlink(Root() / "dev/sdb1", Root() / "by-label/STICK");
    // The link name keeps the escape as literal text, so the expected label "GAME DISC" shows that
    // ListDrives turns it back into a blank.
    std::filesystem::create_symlink(Root() / "dev/sr0", Root() / "by-label/GAME\\x20DISC");

    // The table escapes a blank in a path as "\040", as the system writes it.
    std::string dev;
    for (const char c : Root().string() + "/dev/")
    {
        dev += c == ' ' ? std::string("\\040") : std::string(1, c);
    }
    Platform::DriveSources sources;
    // A mount gets a label when a link here points at its device path; the table's device paths
    // are built from the same folder.
    sources.labelFolder = PathOf("by-label");
    // Every mount point counts as a folder except the one that is gone.
    sources.isFolder = [](const std::string& path) { return path != "/mnt/gone"; };
    sources.mountTable = "/dev/vda / ext4 rw,relatime 0 0\n"
                         "proc /proc proc rw 0 0\n"
                         "tmpfs /dev/shm tmpfs rw 0 0\n"
                         "cgroup /sys/fs/cgroup/cpu cgroup rw 0 0\n" +
                         dev +
                         "sdb1 /media/x ext4 rw 0 0\n"
                         "server:/export /net/share nfs rw 0 0\n" +
                         dev +
                         "sr0 /mnt/cd\\040rom iso9660 ro 0 0\n"
                         "/dev/vdb /mnt/gone ext4 rw 0 0\n"
                         "/dev/vdc /run/media/me/CARD/ vfat rw 0 0\n"
                         "/dev/vda / ext4 rw,relatime 0 0\n"
                         "broken line\n";

    // Expected outcome: the proc, tmpfs and cgroup lines, the broken line, the mount that is not a
    // folder and the second "/" all drop out. "\040" becomes a blank, the card path loses its
    // trailing slash, and roots come sorted by byte order.
    const std::vector<Platform::DriveInfo> drives = Platform::ListDrives(sources);
    const std::vector<Expected> expected = {
        {"/", Platform::DriveKind::Fixed, ""},
        {"/media/x", Platform::DriveKind::Removable, "STICK"},
        {"/mnt/cd rom", Platform::DriveKind::CdRom, "GAME DISC"},
        {"/net/share", Platform::DriveKind::Remote, ""},
        {"/run/media/me/CARD", Platform::DriveKind::Removable, ""},
    };
    ASSERT_EQ(drives.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].root);
        EXPECT_EQ(drives[i].root, expected[i].root);
        EXPECT_EQ(drives[i].kind, expected[i].kind);
        EXPECT_EQ(drives[i].label, expected[i].label);
    }
}

TEST_F(PlatformDrives, RootIsListedEvenWhenTheTableLacksItOrIsPseudo)
{
    // Neither table gives a usable "/" line, since the first is empty and the second mounts root
    // as tmpfs, yet "/" must still come out as Fixed.
    for (const char* table : {"", "overlay / tmpfs rw 0 0\n"})
    {
        Platform::DriveSources sources;
        sources.mountTable = table;
        sources.labelFolder.clear();
        const std::vector<Platform::DriveInfo> drives = Platform::ListDrives(sources);
        ASSERT_EQ(drives.size(), 1u);
        EXPECT_EQ(drives[0].root, "/");
        EXPECT_EQ(drives[0].kind, Platform::DriveKind::Fixed);
    }
}

TEST_F(PlatformDrives, SystemListStartsAtTheRootAndHoldsOnlyFolders)
{
    // This overload reads the running system, so only facts that hold on any machine are checked:
    // root first, every entry an existing folder, no repeats and nothing under /proc.
    const std::vector<Platform::DriveInfo> drives = Platform::ListDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].root, "/");
    std::set<std::string> seen;
    for (const Platform::DriveInfo& drive : drives)
    {
        EXPECT_TRUE(std::filesystem::is_directory(drive.root)) << drive.root;
        EXPECT_TRUE(seen.insert(drive.root).second) << drive.root;
        // rfind starting at position 0 acts as a starts-with test: it returns 0 only when the root
        // begins with "/proc".
        EXPECT_NE(drive.root.rfind("/proc", 0), 0u) << drive.root;
    }
}

} // namespace
