/*
 * Tests CFileEditCombo, an edit field with a "..." button that opens a CFilePicker as a modal
 * window. SetUp fixes the drive source to a single root, creates "levels", "a.xml" and "b.xml"
 * under Root(), points the combo there and records each file-changed callback in changes. Tests
 * open the picker with its button, click an entry row in the picker's browser list and then OK or
 * Cancel. They then check the file name, the folder, the shown text and the number of recorded
 * changes. The picker has a parent only while open, so PickerIsOpen and PickerIsClosed check
 * visibility, parent handle and modal state together.
 */
#include "ControlBench.h"
#include "PropertyAccess.h"

#include "platform/os/Drives.h"
#include "platform/os/KeyState.h"
#include "ui/controls/Button.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/FileBrowserList.h"
#include "ui/controls/FileEditCombo.h"
#include "ui/controls/FilePicker.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace ControlBench;
using BaseLib::CPoint;
using BaseLib::CSize;
using UILib::CFileBrowserList;
using UILib::CFileEditCombo;
using UILib::CFilePicker;

namespace
{

namespace fs = std::filesystem;

class FileEditComboTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Only "/" is returned as a drive, so the picker's list has the same drive entries on any
        // machine.
        m_previousDrives = CFileBrowserList::SetDriveSource([] {
            return std::vector<Platform::DriveInfo>{{"/", Platform::DriveKind::Fixed, ""}};
        });
        fs::create_directories(Root() / "levels");
        WriteFile("a.xml", "a");
        WriteFile("b.xml", "b");
        parent = Make<CRecordingWindow>(0, 0, RootWidth, RootHeight);
        combo = Make<CFileEditCombo>(20, 20, 200, 20, parent);
        combo->SetDirectory(Root().string().c_str());
        combo->SetOnFileChanged(changes.Record());
    }
    void TearDown() override
    {
        // Restores the drive source that was active before SetUp.
        CFileBrowserList::SetDriveSource(m_previousDrives);
        ControlTest::TearDown();
    }

    std::string Folder() const { return Root().string() + "/"; }
    std::string Text(const BaseLib::CString& text) const { return static_cast<const char*>(text); }
    // The text the edit field currently shows.
    std::string Shown() const { return Text(combo->GetEdit()->GetText()); }
    CFilePicker* Picker() const { return combo->GetPicker(); }
    void ClickOn(UILib::CWindow* window)
    {
        const CPoint origin = window->GetScreenPosition();
        // Clicks the middle of the window, using screen coordinates.
        Click(origin.x + window->GetSize().cx / 2, origin.y + window->GetSize().cy / 2);
    }
    void OpenPicker()
    {
        ClickOn(combo->GetButton());
        Frame();
    }
    void PickEntry(const char* text)
    {
        CFileBrowserList* list = Picker()->GetBrowserList();
        const std::int32_t index = list->FindItem(text);
        ASSERT_GE(index, 0) << text;
        const std::int32_t rh = list->GetRowHeight();
        const CPoint origin = list->GetScreenPosition();
        // Clicks 80 pixels into the list, in the middle of the entry's row, allowing for the top
        // border and for rows scrolled out of view.
        Click(origin.x + 80,
              origin.y + list->GetBorderWidths().top + (index - list->GetTopIndex()) * rh + rh / 2);
        ClickOn(Picker()->GetOkButton());
        // Two frames let the OK button's queued messages run, so the picker closes before the
        // caller checks.
        Frames(2);
    }
    bool PickerIsOpen() const
    {
        // Open means visible, attached to a parent and the top modal window.
        return Picker()->IsVisible() && Picker()->GetParentHandle() != 0 &&
               Manager()->GetTopModalWindow() == Picker();
    }
    bool PickerIsClosed() const
    {
        // Closed means hidden, with no parent and no modal window left.
        return !Picker()->IsVisible() && Picker()->GetParentHandle() == 0 &&
               Manager()->GetTopModalWindow() == nullptr;
    }

    CRecordingWindow* parent = nullptr;
    CFileEditCombo* combo = nullptr;
    CCallbackRecorder<CFileEditCombo*> changes;

private:
    CFileBrowserList::DriveSource m_previousDrives;
};

TEST_F(FileEditComboTest, TheButtonTakesThreeHalvesOfTheHeightAndTheFieldTheRestLessTen)
{
    struct Case
    {
        CSize size;
        CPoint buttonAt;
        CSize button;
        CSize edit;
    };
    // The button is the height times three halves, truncated, and sits at the right edge; the
    // field gets the width less the button less 10. Example: 100 by 15 gives a 22-pixel button at
    // x = 78 and a field 68 wide.
    const std::vector<Case> cases = {
        {CSize(200, 20), CPoint(170, 0), CSize(30, 20), CSize(160, 20)},
        {CSize(100, 15), CPoint(78, 0), CSize(22, 15), CSize(68, 15)}, // 22.5 truncated
        {CSize(300, 30), CPoint(255, 0), CSize(45, 30), CSize(245, 30)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size.cx);
        combo->SetSize(c.size.cx, c.size.cy);
        EXPECT_EQ(combo->GetButton()->GetPosition(), c.buttonAt);
        EXPECT_EQ(combo->GetButton()->GetSize(), c.button);
        EXPECT_EQ(combo->GetEdit()->GetPosition(), CPoint(0, 0));
        EXPECT_EQ(combo->GetEdit()->GetSize(), c.edit);
    }
    EXPECT_EQ(Text(combo->GetButton()->GetText()), "...");
    EXPECT_EQ(Text(combo->GetClassName()), "CFileEditCombo");
    // The debug description is "CWindow", not the class name.
    EXPECT_EQ(Text(combo->GetDebugDescription()), "CWindow");
    EXPECT_EQ(Picker()->GetParentHandle(), 0u) << "the picker is no child while closed";
    EXPECT_FALSE(Picker()->IsVisible());
    EXPECT_EQ(Text(Picker()->GetName()), "__picker");
    EXPECT_TRUE(Picker()->GetConfirmOverwrite());
}

TEST_F(FileEditComboTest, PickingAFileShowsItByModeAndTellsOnce)
{
    OpenPicker();
    ASSERT_TRUE(PickerIsOpen());
    // The picker opens centred in the root area at a size of 350 by 400.
    EXPECT_EQ(Picker()->GetPosition(), CPoint((RootWidth - 350) / 2, (RootHeight - 400) / 2));
    PickEntry("a.xml");
    EXPECT_TRUE(PickerIsClosed());
    EXPECT_EQ(Text(combo->GetFileName()), "a.xml");
    EXPECT_EQ(Text(combo->GetDirectory()), Folder());
    EXPECT_EQ(Shown(), Folder() + "a.xml");
    EXPECT_EQ(changes.calls.size(), 1u);

    // Changing the display mode counts as a change, the second recorded call, but the field's own
    // change message never reaches the parent.
    combo->SetDisplayMode(CFileEditCombo::ShowOnlyFilename);
    EXPECT_EQ(Shown(), "a.xml");
    EXPECT_EQ(changes.calls.size(), 2u);
    EXPECT_TRUE(parent->Codes({"EditChng"}).empty()) << "the field's own change is not told";

    // The same name in another letter case is the same file when only one exists.
    for (const std::string& same : {std::string("A.XML"), Folder() + "A.xml", std::string("a.xml")})
    {
        combo->SetFileName(same.c_str());
        EXPECT_EQ(Text(combo->GetFileName()), "a.xml") << same;
    }
    // The count stays at 2, so the spellings that resolved to the same file reported nothing.
    EXPECT_EQ(changes.calls.size(), 2u);

    // Cancel keeps everything.
    OpenPicker();
    PickEntry("b.xml");
    EXPECT_EQ(Text(combo->GetFileName()), "b.xml");
    OpenPicker();
    ClickOn(Picker()->GetCancelButton());
    Frames(2);
    EXPECT_TRUE(PickerIsClosed());
    EXPECT_EQ(Text(combo->GetFileName()), "b.xml");
    // The pick of "b.xml" made the third call, and Cancel added none.
    EXPECT_EQ(changes.calls.size(), 3u);
}

TEST_F(FileEditComboTest, TypingTellsEveryChange)
{
    ClickOn(combo->GetEdit());
    for (const char c : std::string("map"))
    {
        Char(static_cast<unsigned char>(c));
    }
    // One change per typed character: three for "map".
    EXPECT_EQ(changes.calls.size(), 3u);
    EXPECT_EQ(Text(combo->GetFileName()), "map");
}

TEST_F(FileEditComboTest, ATypedFolderPartIsTheFolderSoTheFullPathHoldsItOnce)
{
    // The field shows the full path by default: editing it must not put the folder in front again.
    combo->SetFileName((Folder() + "a.xml").c_str());
    struct Case
    {
        std::string typed;
        std::string name;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {Folder() + "levels/new.xml", "new.xml", Folder() + "levels/"},
        {Folder() + "b.xml", "b.xml", Folder()},
        {"map", "map", Folder()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ClickOn(combo->GetEdit());
        // Selecting all the text makes the typed characters replace it.
        combo->GetEdit()->GetModel().SelectRange(0, combo->GetEdit()->GetText().GetLength());
        for (const char ch : c.typed)
        {
            Char(static_cast<unsigned char>(ch));
        }
        EXPECT_EQ(Text(combo->GetFileName()), c.name);
        EXPECT_EQ(Text(combo->GetDirectory()), c.folder);
        EXPECT_EQ(Text(combo->GetFullPath()), c.folder + c.name);
        EXPECT_EQ(Shown(), c.typed) << "the typed text stays as typed";
    }
}

TEST_F(FileEditComboTest, APickerLeftInSaveModeOpensForOpeningWithTheFocus)
{
    Picker()->SetMode(CFilePicker::SaveMode);
    OpenPicker();
    // Opening resets the mode to open, along with the button text and caption.
    EXPECT_EQ(Picker()->GetMode(), CFilePicker::OpenMode);
    EXPECT_EQ(Text(Picker()->GetOkButton()->GetText()), "Open");
    EXPECT_EQ(Text(Picker()->GetCaption()), "Open File");
    UILib::CWindow* focus = Manager()->Resolve(Manager()->GetFocus());
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == Picker() || focus->IsDescendantOf(Picker()->GetHandle()))
        << "the keys go to the picker";

    // So Escape reaches it.
    KeyPress(Platform::VK_ESCAPE);
    Frames(2);
    EXPECT_TRUE(PickerIsClosed());
    EXPECT_TRUE(changes.calls.empty());
}

TEST_F(FileEditComboTest, SetFileNameTakesMatchedNamesNewNamesAndFolders)
{
    // "a.xml" and "A.xml" now both exist, so the letter case given chooses between them.
    WriteFile("A.xml", "A");
    struct Case
    {
        std::string path;
        std::string name;
        std::string folder;
    };
    // The cases run in order. A trailing slash sets only the folder and leaves the name empty. The
    // relative "other.xml" lands in "levels/", the folder the previous case left. "b" completes by
    // prefix to the existing "b.xml".
    const std::vector<Case> cases = {
        {Folder() + "A.xml", "A.xml", Folder()},          {Folder() + "a.xml", "a.xml", Folder()},
        {Folder() + "new.xml", "new.xml", Folder()},      {Folder() + "levels/", "", Folder() + "levels/"},
        {"other.xml", "other.xml", Folder() + "levels/"}, {Folder() + "b", "b.xml", Folder()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        combo->SetFileName(c.path.c_str());
        EXPECT_EQ(Text(combo->GetFileName()), c.name);
        EXPECT_EQ(Text(combo->GetDirectory()), c.folder);
        EXPECT_EQ(Shown(), c.folder + c.name);
    }
    combo->SetFileName((Folder() + "levels/").c_str());
    // With no name, the full path is the folder with its trailing slash.
    EXPECT_EQ(Text(combo->GetFullPath()), Folder() + "levels/");
}

TEST_F(FileEditComboTest, SelectableEntriesLetTheUserPickAFolder)
{
    // With a value of 2, a folder entry can be picked; its full path has no trailing slash.
    combo->SetSelectableEntries(2);
    OpenPicker();
    PickEntry("levels");
    EXPECT_EQ(Text(combo->GetFileName()), "levels");
    EXPECT_EQ(Text(combo->GetFullPath()), Folder() + "levels");

    // Filters and the overwrite question are the picker's.
    combo->AddFilter("Levels", "*.xml");
    // The picker now holds two filters: the added "Levels" and one that was already there.
    EXPECT_EQ(Picker()->GetFilters().size(), 2u);
    combo->SetConfirmOverwrite(false);
    EXPECT_FALSE(Picker()->GetConfirmOverwrite());
}

TEST_F(FileEditComboTest, DisplayModeIsAPropertyAndTheControlTakesItsPickerAlong)
{
    EXPECT_EQ(Property(*combo, "Display Mode"), "ShowFullPath");
    SetProperty(*combo, "Display Mode", "ShowOnlyFilename");
    EXPECT_EQ(combo->GetDisplayMode(), CFileEditCombo::ShowOnlyFilename);
    SetProperty(*combo, "Display Mode", "ShowFullPath");
    EXPECT_EQ(combo->GetDisplayMode(), CFileEditCombo::ShowFullPath);
    SetProperty(*combo, "Display Mode", "ShowFilename");
    // "ShowFilename" is also taken as ShowOnlyFilename.
    EXPECT_EQ(combo->GetDisplayMode(), CFileEditCombo::ShowOnlyFilename);
    UILib::CPropertyList list;
    combo->GetProperties(list);
    EXPECT_EQ(list.size(), 12u);

    OpenPicker();
    const UILib::Handle picker = Picker()->GetHandle();
    // Destroying the combo while the picker is open also removes the picker and ends the modal
    // state after a few frames.
    combo->Destroy();
    Frames(3);
    EXPECT_EQ(Manager()->Resolve(picker), nullptr);
    EXPECT_EQ(Manager()->GetTopModalWindow(), nullptr);
}

} // namespace
