/*
 * Tests CFileBrowserList against a real folder tree built under Root(): entry order, filters,
 * opening folders and files, path selection, unreadable folders, link loops, names that are not
 * UTF-8, drive entries and drawing. SetUp swaps the list's drive source for one that returns the
 * fixture's own drives vector, and TearDown puts the old source back. A test can therefore assign
 * drives before it shows a folder. A CRecordingWindow parent logs every message the list sends.
 * Tests clear that log and then read it through Codes and Of. Helpers turn entry texts into
 * indices and screen points, so clicks and key presses go through the normal input path.
 */
#include "ControlBench.h"

#include "platform/os/DebugOutput.h"
#include "platform/os/Drives.h"
#include "platform/os/KeyState.h"
#include "tests/support/WithoutPrivileges.h"
#include "ui/controls/FileBrowserList.h"
#include "ui/controls/PropertyTable.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CPoint;
using Platform::DriveKind;
using UILib::CFileBrowserList;

namespace
{

namespace fs = std::filesystem;

// The expected fill colour of a selected row, checked against a drawn pixel in the last test.
const CColor Highlight = StandardPalette(3);

class FileBrowserListTest : public ControlTest
{
protected:
    // The list's top-left corner on the screen; RowPoint and the pixel checks add these offsets to
    // list-relative positions.
    static constexpr std::int32_t X = 20;
    static constexpr std::int32_t Y = 20;

    void SetUp() override
    {
        ControlTest::SetUp();
        // The lambda captures this and returns drives afresh on each call, so a test that assigns
        // drives before SetDirectory changes the drive entries. The source that was active before
        // is kept so TearDown can restore it for later tests.
        m_previousDrives = CFileBrowserList::SetDriveSource([this] { return drives; });
        parent = Make<CRecordingWindow>(0, 0, RootWidth, RootHeight);
        list = Make<CFileBrowserList>(X, Y, 300, 400, parent);
    }
    void TearDown() override
    {
        CFileBrowserList::SetDriveSource(m_previousDrives);
        ControlTest::TearDown();
    }

    // The tree of the first cases: folders b, A and a hidden one, two files and a hidden file.
    void MakeTree()
    {
        fs::create_directories(Root() / "b");
        fs::create_directories(Root() / "A");
        fs::create_directories(Root() / ".cfg");
        WriteFile("z.png", "z");
        WriteFile("B.png", "B");
        WriteFile(".x.png", "x");
    }
    // Moves the list to the folder and forgets the messages so far.
    void Show(const std::string& folder)
    {
        list->SetDirectory(folder.c_str());
        Frame();
        // Clearing the log makes Codes and Of see only the messages caused by the step under test.
        parent->log.clear();
    }
    std::string Folder() const { return Root().string() + "/"; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (std::int32_t i = 0; i < list->GetItemCount(); ++i)
        {
            // GetItemText yields a string type that is cast to const char* to build a std::string.
            texts.emplace_back(static_cast<const char*>(list->GetItemText(i)));
        }
        return texts;
    }
    void SelectText(const std::string& text)
    {
        const std::int32_t index = list->FindItem(text.c_str());
        // An ASSERT in a void helper returns only from the helper, not from the test; the streamed
        // text names the entry that was not found.
        ASSERT_GE(index, 0) << text;
        list->Select(index);
    }
    void Open(const std::string& text)
    {
        SelectText(text);
        list->OpenSelected();
    }
    // The middle of the entry's row on the screen.
    CPoint RowPoint(std::int32_t index) const
    {
        const std::int32_t rh = list->GetRowHeight();
        // The x lies 60 pixels into the list. The y adds the top border, then the rows between the
        // top visible entry and this one, then half a row. Example: with a row height of 16, a top
        // border of 2 and a top index of 0, index 3 gives y = 20 + 2 + 48 + 8 = 78.
        return CPoint(X + 60, Y + list->GetBorderWidths().top + (index - list->GetTopIndex()) * rh + rh / 2);
    }
    bool SameIcon(const UILib::CBitmap& a, const UILib::CBitmap& b) const
    {
        // Both bitmaps must be valid, so two missing icons never count as the same icon.
        return a.IsValid() && b.IsValid() && a.GetPixels() == b.GetPixels();
    }

    // One fixed drive at "/" with an empty label by default; a test replaces this before showing a
    // folder.
    std::vector<Platform::DriveInfo> drives{{"/", DriveKind::Fixed, ""}};
    CRecordingWindow* parent = nullptr;
    CFileBrowserList* list = nullptr;

private:
    // The drive source that was active before SetUp, restored in TearDown.
    CFileBrowserList::DriveSource m_previousDrives;
};

TEST_F(FileBrowserListTest, ListsFoldersThenFilesByBytesWithoutHiddenEntries)
{
    MakeTree();
    list->SetDirectory(Root().string().c_str());
    EXPECT_EQ(list->GetDirectory(), Folder().c_str());
    // ".." comes first, then folders, then files. Entries with a leading dot are left out, so
    // ".cfg" and ".x.png" are missing.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"..", "A", "b", "B.png", "z.png"}));
    // The folder count includes "..": ".." plus A and b makes 3.
    EXPECT_EQ(list->GetFolderCount(), 3);
    EXPECT_EQ(list->GetFileCount(), 2);
    EXPECT_EQ(list->GetDriveCount(), 0);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(parent->Codes({"LBoxChng"}).size(), 1u) << "one refill, one change";
    // Index 1 is "A" and index 3 is "B.png".
    EXPECT_TRUE(SameIcon(list->GetEntryIcon(1), list->GetFolderIcon()));
    EXPECT_TRUE(SameIcon(list->GetEntryIcon(3), list->GetFileIcon()));

    // Kinds follow from the index and the counts; ".." is no folder to pick.
    EXPECT_FALSE(list->IsFolderEntry(0));
    // Index 2 ("b") is below the folder count of 3, so it is a folder.
    EXPECT_TRUE(list->IsFolderEntry(2));
    EXPECT_TRUE(list->IsFileEntry(3));
    // Index 5 is past the five entries, so it is no file.
    EXPECT_FALSE(list->IsFileEntry(5));
    // Index 4 ("z.png") is a file; with a drive count of 0, no index is a drive.
    EXPECT_FALSE(list->IsDriveEntry(4));

    // "." and ".." of the path are worked out.
    list->SetDirectory((Root().string() + "/A/./..").c_str());
    // The worked-out path still ends in "/", the same as after a plain SetDirectory.
    EXPECT_EQ(list->GetDirectory(), Folder().c_str());
}

TEST_F(FileBrowserListTest, FilterPatternsChooseTheFiles)
{
    MakeTree();
    WriteFile("README", "r");
    WriteFile("notes.txt", "n");
    WriteFile("plan.md", "p");
    Show(Root().string());
    struct Case
    {
        const char* filter;
        std::vector<std::string> files;
        std::size_t patterns;
    };
    // "*.PNG" matches "B.png", and "*.MD" matches "plan.md", so patterns match regardless of
    // letter case. A file that matches two patterns is listed twice. An empty filter gives one
    // pattern and the same files as "*.*", which also matches "README" with no dot. Spaces and
    // tabs around patterns are dropped. Files keep byte order, so "README" comes before
    // "notes.txt".
    const std::vector<Case> cases = {
        {"*.png;*.PNG", {"B.png", "B.png", "z.png", "z.png"}, 2},
        {"*.*", {"B.png", "README", "notes.txt", "plan.md", "z.png"}, 1},
        {"", {"B.png", "README", "notes.txt", "plan.md", "z.png"}, 1},
        {" *.txt ;\t*.MD", {"notes.txt", "plan.md"}, 2},
        {UILib::ImageFileFilter, {"B.png", "z.png"}, 9},
        {"*.none", {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.filter);
        list->SetFilter(c.filter);
        EXPECT_EQ(list->GetPatterns().size(), c.patterns);
        std::vector<std::string> files;
        // File entries follow the folder entries, so their indices run from the folder count up to
        // folders plus files.
        for (std::int32_t i = list->GetFolderCount(); i < list->GetFolderCount() + list->GetFileCount(); ++i)
        {
            files.emplace_back(static_cast<const char*>(list->GetItemText(i)));
        }
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(list->GetFolderCount(), 3) << "folders are listed whatever the filter";
    }
    list->SetFilter(UILib::ImageFileFilter);
    EXPECT_EQ(list->GetPatterns().front(), "*.png");
    EXPECT_EQ(list->GetPatterns().back(), "*.tiff");
}

TEST_F(FileBrowserListTest, OpeningMovesIntoFoldersAndBackAndReportsFiles)
{
    MakeTree();
    WriteFile("A/inner.png", "i");
    Show(Root().string());

    // Return on a folder, then Return on "..".
    Click(RowPoint(1).x, RowPoint(1).y);
    // Row 1 is "A", because row 0 is "..".
    ASSERT_EQ(list->GetSelectedText(), "A");
    KeyPress(Platform::VK_RETURN);
    EXPECT_EQ(list->GetDirectory(), (Folder() + "A/").c_str());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"..", "inner.png"}));
    // After moving in, the selection is back on ".." at index 0, so Return goes up again.
    KeyPress(Platform::VK_RETURN);
    EXPECT_EQ(list->GetDirectory(), Folder().c_str());

    // Return on a file: only "FBLChFil", posted; the list stays.
    CCallbackRecorder<CFileBrowserList*> chosen;
    list->SetOnFileChosen(chosen.Record());
    // Row 3 is "B.png".
    Click(RowPoint(3).x, RowPoint(3).y);
    // Clears the click's messages so that only what Return causes is checked.
    parent->log.clear();
    KeyPress(Platform::VK_RETURN);
    EXPECT_TRUE(parent->Of("FBLChFil").empty()) << "posted, not sent";
    // Posted messages arrive only once frames run the queue.
    Frames(2);
    EXPECT_EQ(parent->Codes({"FBLChFil", "LBoxDClk"}), (std::vector<std::string>{"FBLChFil"}));
    // The message's second value is the list's handle, and it is flagged as Input.
    EXPECT_EQ(parent->Of("FBLChFil")[0].second, list->GetHandle());
    EXPECT_EQ(parent->Of("FBLChFil")[0].flags, UILib::CWindowMessage::Input);
    EXPECT_EQ(chosen.calls.size(), 1u);
    EXPECT_EQ(list->GetSelectedPath(), (Folder() + "B.png").c_str());
    EXPECT_EQ(list->GetDirectory(), Folder().c_str());

    // A double click on a file: "LBoxDClk" at once, "FBLChFil" when the queue runs.
    parent->log.clear();
    // Row 4 is "z.png".
    DoubleClick(Button::Left, RowPoint(4).x, RowPoint(4).y);
    EXPECT_EQ(parent->Codes({"FBLChFil", "LBoxDClk"}), (std::vector<std::string>{"LBoxDClk"}));
    Frames(2);
    EXPECT_EQ(parent->Codes({"FBLChFil", "LBoxDClk"}), (std::vector<std::string>{"LBoxDClk", "FBLChFil"}));
    EXPECT_EQ(list->GetSelectedText(), "z.png");

    // A double click on a folder moves into it and reports nothing.
    parent->log.clear();
    // Row 1 is folder "A".
    DoubleClick(Button::Left, RowPoint(1).x, RowPoint(1).y);
    Frames(2);
    EXPECT_EQ(list->GetDirectory(), (Folder() + "A/").c_str());
    EXPECT_TRUE(parent->Codes({"FBLChFil", "LBoxDClk"}).empty());

    // A disabled list ignores both.
    Open("..");
    list->SetDisabled(true);
    // Selecting in code still works while the list is disabled.
    list->Select(3);
    parent->log.clear();
    KeyPress(Platform::VK_RETURN);
    DoubleClick(Button::Left, RowPoint(1).x, RowPoint(1).y);
    Frames(2);
    EXPECT_TRUE(parent->Codes({"FBLChFil", "LBoxDClk"}).empty());
    EXPECT_EQ(list->GetDirectory(), Folder().c_str());
    // Still the two earlier choices, "B.png" and "z.png"; neither the Return nor the double click
    // added one.
    EXPECT_EQ(chosen.calls.size(), 2u);
}

TEST_F(FileBrowserListTest, SelectPathPrefersTheExactNameOverTheCaseBlindPrefix)
{
    WriteFile("a.xml", "lower");
    WriteFile("A.xml", "upper");
    WriteFile("sub/Level.xml", "l");
    // Starts from "/", so the full paths in the cases must move the list into Root().
    Show("/");
    struct Case
    {
        std::string path;
        std::string selected;
        bool matched;
    };
    std::string backslashed = Folder() + "sub\\Level.xml";
    // The cases run in order and each starts from the folder the previous one left. "a.X" has no
    // exact match, so the first entry whose start matches regardless of case is taken. By byte
    // order that is "A.xml", before "a.xml". A backslash works as a separator and moves into
    // "sub". A missing name leaves the selection on ".." and returns false.
    const std::vector<Case> cases = {
        {Folder() + "a.xml", "a.xml", true},
        {Folder() + "A.xml", "A.xml", true},
        {"a.X", "A.xml", true},
        {backslashed, "Level.xml", true},
        {Folder() + "sub/lev", "Level.xml", true},
        {Folder() + "missing.xml", "..", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const bool matched = list->SelectPath(c.path.c_str());
        EXPECT_EQ(list->GetSelectedText(), c.selected.c_str());
        EXPECT_EQ(matched, c.matched);
    }
    // Every name part relative to the folder now shown.
    EXPECT_TRUE(list->SelectPath("a.xml"));
    EXPECT_EQ(list->GetSelectedPath(), (Folder() + "a.xml").c_str());

    // With nothing selected, opening does nothing.
    list->ClearSelection();
    list->OpenSelected();
    EXPECT_EQ(list->GetDirectory(), Folder().c_str());
    // With no selection, the selected path is empty.
    EXPECT_EQ(list->GetSelectedPath(), "");
}

TEST_F(FileBrowserListTest, AFolderThatCannotBeReadStillLeadsBack)
{
    fs::create_directories(Root() / "kept");
    WriteFile("kept/a.png", "a");
    Show(Root().string());
    {
        // Catches the debug output written while the folder fails to load, only inside this block.
        Platform::DebugOutputCapture trace;
        list->SetDirectory((Root().string() + "/missing").c_str());
        // Only ".." remains, so the user can still leave the folder; it counts as the one folder
        // and is selected.
        EXPECT_EQ(Texts(), (std::vector<std::string>{".."}));
        EXPECT_EQ(list->GetFolderCount(), 1);
        EXPECT_EQ(list->GetSelectedIndex(), 0);
        const std::string text = trace.Text();
        EXPECT_NE(text.find(Folder() + "missing/"), std::string::npos) << text;
        // The only newline is the last character, so exactly one line was written.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    }
    Open("..");
    EXPECT_EQ(list->GetDirectory(), Folder().c_str());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"..", "kept"}));
}

TEST_F(FileBrowserListTest, AFolderWithoutReadPermissionStillLeadsBack)
{
    fs::create_directories(Root() / "kept");
    WriteFile("kept/a.png", "a");
    Show(Root().string());
    ::chmod(PathOf("kept").c_str(), 0);
    // Running without privileges makes the permission bits hold for the test thread. The result
    // tells whether the lambda could run at all.
    const bool ran = TestSupport::RunWithoutPrivileges([&] {
        Open("kept");
        EXPECT_EQ(Texts(), (std::vector<std::string>{".."}));
        Open("..");
        EXPECT_EQ(list->GetDirectory(), Folder().c_str());
    });
    ::chmod(PathOf("kept").c_str(), 0755);
    EXPECT_TRUE(ran) << "the test thread could not give up its capabilities";
}

TEST_F(FileBrowserListTest, SymbolicLinkLoopsAndDanglingLinksStayUsable)
{
    fs::create_directory_symlink(".", Root() / "loop");
    fs::create_symlink("nowhere", Root() / "gone.xml");
    Show(Root().string());
    // "loop" is listed among the folders, and the dangling "gone.xml" is listed among the files.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"..", "loop", "gone.xml"}));
    EXPECT_TRUE(list->IsFileEntry(2)) << "a dangling link is a file";

    // The loop opens as a folder until the system follows no more links; the path grows as text.
    std::string expected = Folder();
    // Each opening appends "loop/" to the directory text instead of resolving the link, so after
    // 40 openings the path holds 40 "loop/" parts.
    for (int depth = 0; depth < 40; ++depth)
    {
        SCOPED_TRACE(depth);
        const std::int32_t loop = list->FindItem("loop");
        ASSERT_TRUE(list->IsFolderEntry(loop));
        list->Select(loop);
        list->OpenSelected();
        expected += "loop/";
        ASSERT_EQ(list->GetDirectory(), expected.c_str());
    }
    const std::int32_t loop = list->FindItem("loop");
    ASSERT_GE(loop, 0);
    EXPECT_TRUE(list->IsFileEntry(loop)) << "past the limit of links the loop is a file";
    // Goes back up the 40 levels one ".." at a time.
    for (int depth = 40; depth > 0; --depth)
    {
        Open("..");
    }
    EXPECT_EQ(list->GetDirectory(), Folder().c_str());

    // A path through 45 links cannot be read: ".." only, one level back each.
    std::string deep = Root().string();
    for (int i = 0; i < 45; ++i)
    {
        deep += "/loop";
    }
    list->SetDirectory(deep.c_str());
    EXPECT_EQ(Texts(), (std::vector<std::string>{".."}));
    // Five ".." steps bring the path from 45 links to 40. There the folder is readable again, but
    // "loop" is a file, so it sorts among the files after "gone.xml".
    for (int depth = 44; depth >= 40; --depth)
    {
        Open("..");
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"..", "gone.xml", "loop"}));
    EXPECT_EQ(list->GetFileCount(), 2);
}

TEST_F(FileBrowserListTest, NamesThatAreNotUtf8AreKeptByteForByte)
{
    const std::string name = "caf\xE9.xml";
    WriteFile(name, "bytes");
    WriteFile("cafe.xml", "plain");
    Show(Root().string());
    // The name is listed after "cafe.xml", so the ordering compares bytes as unsigned values.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"..", "cafe.xml", name}));
    // Draws the frame so the saved picture shows the name as drawn.
    Compose();
    SavePicture("filebrowser_bytes");

    ASSERT_TRUE(list->SelectPath((Folder() + name).c_str()));
    EXPECT_EQ(std::string(static_cast<const char*>(list->GetSelectedPath())), Folder() + name);
    // Reading the file through the returned path proves the bytes of the name were kept.
    EXPECT_EQ(ReadBytes(static_cast<const char*>(list->GetSelectedPath())), "bytes");
}

TEST_F(FileBrowserListTest, DrivesFollowTheEntriesOfTheirRoots)
{
    fs::create_directories(Root() / "usb/photos");
    fs::create_directories(Root() / "cd");
    fs::create_directories(Root() / "net");
    const std::string usb = Root().string() + "/usb";
    drives = {{"/", DriveKind::Fixed, ""},
              {Root().string() + "/cd", DriveKind::CdRom, "DISC"},
              {Root().string() + "/net", DriveKind::Remote, "SHARE"},
              {usb, DriveKind::Removable, ""}};
    Show("/");
    // Drive entries are the last four items, in the order of drives.
    const std::int32_t count = list->GetItemCount();
    ASSERT_EQ(list->GetDriveCount(), 4);
    EXPECT_EQ(list->FindItem(".."), -1) << "the root has no way up";
    // A drive's text is its path, ": " and its label, so an empty label leaves a trailing space.
    EXPECT_EQ(list->GetItemText(count - 4), "/: ");
    EXPECT_EQ(list->GetItemText(count - 3), (Root().string() + "/cd: DISC").c_str());
    EXPECT_EQ(list->GetItemText(count - 1), (usb + ": ").c_str());
    for (std::int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(list->IsDriveEntry(count - 4 + i));
        EXPECT_TRUE(SameIcon(list->GetEntryIcon(count - 4 + i), list->GetDriveIcon(drives[i].kind)));
    }
    EXPECT_FALSE(SameIcon(list->GetDriveIcon(DriveKind::CdRom), list->GetDriveIcon(DriveKind::Remote)));

    list->Select(count - 1);
    // A drive's selected path is its root without a trailing slash; opening it adds the slash.
    EXPECT_EQ(list->GetSelectedPath(), usb.c_str());
    list->OpenSelected();
    EXPECT_EQ(list->GetDirectory(), (usb + "/").c_str());
    // The drives are listed again at the usb root, which is a drive root, after ".." and its
    // folder.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"..", "photos", "/: ", Root().string() + "/cd: DISC",
                                                 Root().string() + "/net: SHARE", usb + ": "}));
    Open("photos");
    EXPECT_EQ(list->GetDriveCount(), 0) << "below a drive root no drives are listed";
    list->Select(list->GetItemCount() - 1);
}

TEST_F(FileBrowserListTest, RowsShowTheirIconsAndTheSelectionFill)
{
    MakeTree();
    Show(Root().string());
    list->Select(1);
    Compose();
    SavePicture("filebrowserlist");
    const std::int32_t rh = list->GetRowHeight();
    const std::int32_t top = Y + list->GetBorderWidths().top;
    for (std::int32_t index : {1, 3})
    {
        SCOPED_TRACE(index);
        const UILib::CBitmap icon = list->GetEntryIcon(index);
        ASSERT_TRUE(icon.IsValid());
        // The icon is centred across the icon column and down the row. Example: an icon column of
        // 24 and an icon 16 wide give left = X + 4.
        const std::int32_t left = X + (list->GetIconWidth() - icon.GetWidth()) / 2;
        const std::int32_t rowTop = top + index * rh + (rh - icon.GetHeight()) / 2;
        int compared = 0;
        // The frame covers the first columns; every opaque icon pixel right of it shows as it is.
        for (std::int32_t y = 0; y < icon.GetHeight(); ++y)
        {
            // The first three columns are skipped because the frame covers them.
            for (std::int32_t x = 3; x < icon.GetWidth(); ++x)
            {
                const CColor pixel = icon.GetPixels()[y * icon.GetWidth() + x];
                // Only fully opaque pixels are compared, since partly transparent ones blend with
                // the background.
                if (pixel.GetAlpha() == 255)
                {
                    EXPECT_EQ(Pixel(left + x, rowTop + y), pixel) << x << "," << y;
                    ++compared;
                }
            }
        }
        // More than 40 compared pixels keeps a mostly transparent or empty icon from passing with
        // no checks.
        EXPECT_GT(compared, 40);
    }
    // A point near the right edge of row 1, the selected row, shows the fill; the same point on
    // row 3 does not.
    EXPECT_EQ(Pixel(X + 290, top + rh + rh / 2), Highlight);
    EXPECT_NE(Pixel(X + 290, top + 3 * rh + rh / 2), Highlight);
}

} // namespace
