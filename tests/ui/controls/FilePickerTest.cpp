/*
 * Drives the file picker dialog end to end with simulated clicks, key presses and typed
 * characters, against a temporary folder that holds two subfolders and four files, one of which
 * has a leading dot. The fixture replaces the browser list's drive source with a lambda that
 * returns its own `drives` vector and puts the previous source back in TearDown, so a test chooses
 * the drive rows by assigning `drives` and calling Show again. Show sets the folder, runs a frame
 * and clears the parent's message log, so Results sees only the "FilePick" and "PickCncl"
 * notifications sent after that. The `closed` recorder keeps every close callback together with
 * its picker and cancel flag.
 */
#include "ControlBench.h"

#include "platform/os/Drives.h"
#include "platform/os/KeyState.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/FileBrowserList.h"
#include "ui/controls/FilePicker.h"
#include "ui/controls/Label.h"
#include "ui/controls/MessageBox.h"

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CPoint;
using Platform::DriveKind;
using UILib::CButton;
using UILib::CEditControl;
using UILib::CFileBrowserList;
using UILib::CFilePicker;
using UILib::CMessageBox;

namespace
{

namespace fs = std::filesystem;

// The colour the last test expects on the selected row of the list, sampled away from the entry's
// text.
const CColor Highlight = StandardPalette(3);

class FilePickerTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The lambda captures `this` and reads `drives` on each call, so reassigning the vector
        // and calling Show again changes the drive rows; the source it replaces is kept for
        // TearDown.
        m_previousDrives = CFileBrowserList::SetDriveSource([this] { return drives; });
        fs::create_directories(Root() / "levels");
        fs::create_directories(Root() / "art");
        WriteFile("a.xml", "a");
        WriteFile("b.xml", "b");
        WriteFile("notes.txt", "n");
        // The tests treat a name with a leading dot as one the list leaves out; the overwrite test
        // uses it to show that unlisted files still raise the question.
        WriteFile(".hidden.xml", "h");
        parent = Make<CRecordingWindow>(0, 0, RootWidth, RootHeight);
        picker = Make<CFilePicker>(0, 0, 350, 400, parent);
        picker->ApplyVisualization();
        picker->SetCallback(closed.Record());
        // Because Show clears the log, messages from building and showing the picker never appear
        // in Results.
        Show(Root().string());
    }
    void TearDown() override
    {
        CFileBrowserList::SetDriveSource(m_previousDrives);
        ControlTest::TearDown();
    }

    void Show(const std::string& folder)
    {
        picker->SetDirectory(folder.c_str());
        Frame();
        parent->log.clear();
    }
    // Root with its trailing slash, which is the prefix GetFileName is expected to carry for names
    // in that folder.
    std::string Folder() const { return Root().string() + "/"; }
    CFileBrowserList* List() const { return picker->GetBrowserList(); }
    CEditControl* NameField() const { return picker->GetFileNameEdit(); }
    bool OkEnabled() const { return !picker->GetOkButton()->IsDisabled(); }
    std::string Text(const BaseLib::CString& text) const { return static_cast<const char*>(text); }
    void ClickOn(UILib::CWindow* window)
    {
        // Clicks the window's centre in screen coordinates: its screen position plus half its
        // width and half its height.
        const CPoint origin = window->GetScreenPosition();
        Click(origin.x + window->GetSize().cx / 2, origin.y + window->GetSize().cy / 2);
    }
    // The screen point in the middle of the list's entry.
    CPoint EntryPoint(const char* text) const
    {
        // EXPECT_GE only reports a missing entry, so the test carries on with an index of -1 and a
        // point one row above the first one.
        const std::int32_t index = List()->FindItem(text);
        EXPECT_GE(index, 0) << text;
        const std::int32_t rh = List()->GetRowHeight();
        const CPoint origin = List()->GetScreenPosition();
        // The x offset of 80 lands inside the entry's text. y is the top border plus the visible
        // row times the row height plus half a row; for example, index 3 with top index 0 and a
        // row height of 18 is 2 + 54 + 9 = 65 pixels below the origin when the border is 2.
        return CPoint(origin.x + 80, origin.y + List()->GetBorderWidths().top +
                                         (index - List()->GetTopIndex()) * rh + rh / 2);
    }
    void ClickEntry(const char* text)
    {
        const CPoint at = EntryPoint(text);
        Click(at.x, at.y);
    }
    // Clicks into the name field, clears it and types the text.
    void Type(const std::string& text)
    {
        ClickOn(NameField());
        // The field is cleared directly rather than by keys, so only the typed characters pass
        // through character input.
        NameField()->SetText("");
        for (const char c : text)
        {
            // The cast keeps bytes above 127 from turning into negative character codes.
            Char(static_cast<unsigned char>(c));
        }
    }
    CMessageBox* Question() const
    {
        // The picker gives out only a handle to its overwrite question, and Resolve returns null
        // once the box is gone, so null here means that no question is open.
        return static_cast<CMessageBox*>(Manager()->Resolve(picker->GetOverwriteQuestion()));
    }
    // Filters the parent's log down to the two notification codes, in the order they arrived.
    std::vector<std::string> Results() const { return parent->Codes({"FilePick", "PickCncl"}); }

    // By default there is a single fixed drive, the root, with no label.
    std::vector<Platform::DriveInfo> drives{{"/", DriveKind::Fixed, ""}};
    CRecordingWindow* parent = nullptr;
    CFilePicker* picker = nullptr;
    CCallbackRecorder<CFilePicker*, bool> closed;

private:
    CFileBrowserList::DriveSource m_previousDrives;
};

TEST_F(FilePickerTest, ANewPickerOpensTheCurrentFolderWithAllFilesAndNothingToAcceptYet)
{
    // A picker made without size or parent, used only to check the defaults: 350 by 400, centred
    // in the root, with open-mode texts.
    auto* fresh = new CFilePicker();
    parent->AddChild(fresh->GetHandle());
    fresh->ApplyVisualization();
    EXPECT_EQ(fresh->GetSize(), BaseLib::CSize(350, 400));
    EXPECT_EQ(fresh->GetPosition(), CPoint((RootWidth - 350) / 2, (RootHeight - 400) / 2));
    EXPECT_EQ(Text(fresh->GetCaption()), "Open File");
    EXPECT_EQ(Text(fresh->GetOkButton()->GetText()), "Open");
    EXPECT_EQ(Text(fresh->GetCancelButton()->GetText()), "Cancel");
    EXPECT_EQ(Text(fresh->GetTypeComboBox()->GetText()), "All Files (*.*)");
    EXPECT_EQ(fresh->GetTypeComboBox()->GetAllowAnyText(), false);
    // With no folder set, the directory is the process's current path with a trailing slash.
    EXPECT_EQ(Text(fresh->GetDirectory()), fs::current_path().string() + "/");
    EXPECT_TRUE(fresh->GetOkButton()->IsDisabled()) << "\"..\" is selected";
    EXPECT_EQ(Text(fresh->GetClassName()), "CFilePicker");
    EXPECT_EQ(Text(fresh->GetDebugDescription()), "CDialogWindow");
    for (const char* part :
         {"__list", "__extensioncombobox", "__filenameedit", "__okbutton", "__cancelbutton", "__closebutton"})
    {
        EXPECT_NE(fresh->FindChildByName(part, true), nullptr) << part;
    }
    // The fresh picker is destroyed, and a frame run, before the fixture's picker takes any
    // clicks.
    fresh->Destroy();
    Frame();

    // Open mode: OK follows the selected entry's kind.
    struct Case
    {
        const char* entry;
        bool enabled;
    };
    // In open mode each clicked entry's name is copied into the field, but only the file enables
    // OK; "..", and the folders do not.
    for (const Case& c : {Case{"..", false}, Case{"art", false}, Case{"a.xml", true}, Case{"levels", false}})
    {
        SCOPED_TRACE(c.entry);
        ClickEntry(c.entry);
        EXPECT_EQ(Text(NameField()->GetText()), c.entry) << "the field shows the entry";
        EXPECT_EQ(OkEnabled(), c.enabled);
    }
    List()->ClearSelection();
    EXPECT_FALSE(OkEnabled()) << "nothing selected, nothing to open";

    // A double click on a file accepts it.
    const CPoint at = EntryPoint("b.xml");
    DoubleClick(Button::Left, at.x, at.y);
    Frames(2);
    EXPECT_EQ(Results(), (std::vector<std::string>{"FilePick"}));
    EXPECT_EQ(Text(picker->GetFileName()), Folder() + "b.xml");
    ASSERT_EQ(closed.calls.size(), 1u);
    // An accepted pick reports false as its cancel flag.
    EXPECT_EQ(closed.calls[0], std::make_tuple(picker, false));
}

TEST_F(FilePickerTest, PickableKindsChooseWhatOkAccepts)
{
    // The second drive is Root itself, as a removable drive labelled STICK; its entry text is the
    // path followed by ": STICK", as built in `drive`.
    drives = {{"/", DriveKind::Fixed, ""}, {Root().string(), DriveKind::Removable, "STICK"}};
    Show(Root().string());
    const std::string drive = Root().string() + ": STICK";
    struct Case
    {
        std::uint32_t kinds;
        const char* entry;
        bool enabled;
    };
    // The kinds act as a bit mask in these cases: 2 accepts a folder but not "..", a file or a
    // drive; 4 accepts the drive but not a folder; a file is refused under 2 and accepted under 3,
    // so 1 is the file bit; and 1 alone refuses a folder.
    const std::vector<Case> cases = {
        {2, "levels", true},      {2, "..", false},     {2, "a.xml", false}, {2, drive.c_str(), false},
        {4, drive.c_str(), true}, {4, "levels", false}, {3, "a.xml", true},  {1, "levels", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kinds) + " " + c.entry);
        picker->SetPickableKinds(c.kinds);
        // Select sets the list's selection by index, without a click and without any focus change.
        List()->Select(List()->FindItem(c.entry));
        EXPECT_EQ(OkEnabled(), c.enabled);
    }
    picker->SetPickableKinds(2);
    List()->Select(List()->FindItem("levels"));
    ClickOn(picker->GetOkButton());
    Frames(2);
    EXPECT_EQ(Results(), (std::vector<std::string>{"FilePick"}));
    // An accepted folder comes back as its full path with no trailing slash.
    EXPECT_EQ(Text(picker->GetFileName()), Folder() + "levels");
}

TEST_F(FilePickerTest, SaveModeTakesTheTypedNameInTheShownFolder)
{
    picker->SetMode(CFilePicker::SaveMode);
    EXPECT_EQ(Text(picker->GetCaption()), "Save File As");
    EXPECT_EQ(Text(picker->GetOkButton()->GetText()), "Save");

    Type("new.xml");
    // A typed name that no entry matches leaves the list with no selection, yet save mode enables
    // OK for it.
    EXPECT_EQ(List()->GetSelectedIndex(), -1) << "no entry of that name";
    EXPECT_TRUE(OkEnabled());
    ClickEntry("levels");
    // Clicking the folder puts its name in the field, and a folder name disables OK in save mode.
    EXPECT_FALSE(OkEnabled()) << "a folder is no name to save under";
    Type("");
    EXPECT_FALSE(OkEnabled());
    Type("new.xml");
    EXPECT_TRUE(OkEnabled());
    ClickOn(picker->GetOkButton());
    Frames(2);
    EXPECT_EQ(Question(), nullptr);
    EXPECT_EQ(Results(), (std::vector<std::string>{"FilePick"}));
    // Folder() already ends with a slash, so exactly one slash separates the folder from the name.
    EXPECT_EQ(Text(picker->GetFileName()), Folder() + "new.xml") << "one slash between folder and name";

    // At the root the folder already ends with its slash.
    Show("/");
    // The name is expected not to exist at the root, so no overwrite question is asked.
    Type("quarrow-none.xml");
    EXPECT_TRUE(OkEnabled());
    ClickOn(picker->GetOkButton());
    Frames(2);
    EXPECT_EQ(Question(), nullptr);
    EXPECT_EQ(Text(picker->GetFileName()), "/quarrow-none.xml");
}

TEST_F(FilePickerTest, AnExistingFileIsConfirmedBeforeItIsChosen)
{
    picker->SetMode(CFilePicker::SaveMode);
    Type("a.xml");
    // Typing a name that the list shows selects that entry.
    EXPECT_EQ(Text(List()->GetSelectedText()), "a.xml") << "the listed name is selected";
    ClickOn(picker->GetOkButton());
    Frames(2);
    CMessageBox* question = Question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(Text(question->GetCaption()), "Confirm Overwrite");
    EXPECT_EQ(Text(question->GetTextLabel()->GetText()),
              "File '" + Folder() + "a.xml' already exists. Are you sure you want to overwrite this file?");
    // A Yes/No box with a warning icon; in the clicks below, button 2 answers No and button 1
    // answers Yes.
    EXPECT_EQ(question->GetBoxFlags(), CMessageBox::ButtonsYesNo | CMessageBox::IconWarning);

    // "No": the picker stays open and tells nobody.
    ClickOn(question->GetButton(2));
    Frames(2);
    EXPECT_EQ(Question(), nullptr);
    EXPECT_TRUE(Results().empty());
    EXPECT_TRUE(closed.calls.empty());
    EXPECT_TRUE(picker->IsVisible());

    // OK asks again with a new box, and this time Yes accepts the existing file.
    ClickOn(picker->GetOkButton());
    Frames(2);
    ASSERT_NE(Question(), nullptr);
    ClickOn(Question()->GetButton(1));
    Frames(2);
    EXPECT_EQ(Results(), (std::vector<std::string>{"FilePick"}));
    EXPECT_EQ(Text(picker->GetFileName()), Folder() + "a.xml");

    // Files the list does not show are asked about as well: another type, a hidden name, another case.
    picker->AddFilter("Text", "*.txt");
    for (const char* name : {"a.xml", ".hidden.xml", "B.XML"})
    {
        SCOPED_TRACE(name);
        Type(name);
        ClickOn(picker->GetOkButton());
        Frames(2);
        ASSERT_NE(Question(), nullptr);
        ClickOn(Question()->GetButton(2));
        Frames(2);
    }
    // Without confirmation the name is taken at once.
    picker->SetConfirmOverwrite(false);
    Type("a.xml");
    ClickOn(picker->GetOkButton());
    Frames(2);
    EXPECT_EQ(Question(), nullptr);
    // The Yes earlier in the test counts as the first pick; the three No answers add nothing.
    EXPECT_EQ(Results(), (std::vector<std::string>{"FilePick", "FilePick"}));
}

TEST_F(FilePickerTest, CancelEscapeAndTheCloseButtonCancelAndThePickerStays)
{
    ClickOn(picker->GetCancelButton());
    Frames(2);
    // Escape with the focus in the list.
    ClickEntry("a.xml");
    // Escape cancels even while the focus is in the list, after the click on an entry.
    KeyPress(Platform::VK_ESCAPE);
    Frames(2);
    ClickOn(picker->GetCloseButtonWindow());
    Frames(2);
    EXPECT_EQ(Results(), (std::vector<std::string>{"PickCncl", "PickCncl", "PickCncl"}));
    // The cancel is sent from the picker's handle and is flagged as an input message.
    EXPECT_EQ(parent->Of("PickCncl")[0].second, picker->GetHandle());
    EXPECT_EQ(parent->Of("PickCncl")[0].flags, UILib::CWindowMessage::Input);
    ASSERT_EQ(closed.calls.size(), 3u);
    EXPECT_EQ(closed.calls[2], std::make_tuple(picker, true));
    // After a cancel the picker is still visible and still a child of the parent.
    EXPECT_TRUE(picker->IsVisible());
    EXPECT_EQ(picker->GetParentHandle(), parent->GetHandle());

    // Escape also from the file-type combo box once its list is closed.
    ClickOn(picker->GetTypeComboBox()->GetEdit());
    // The click may or may not open the combo box's list; when it does, the first Escape has to
    // close only the list.
    if (picker->GetTypeComboBox()->IsListOpen())
    {
        KeyPress(Platform::VK_ESCAPE);
        Frames(2);
        EXPECT_FALSE(picker->GetTypeComboBox()->IsListOpen());
        EXPECT_EQ(Results().size(), 3u) << "the open list's Escape closes only the list";
    }
    KeyPress(Platform::VK_ESCAPE);
    Frames(2);
    EXPECT_EQ(Results().size(), 4u);

    // A notify window that exists hears it in place of the parent; suppressed, nobody does.
    auto* target = Make<CRecordingWindow>(0, 0, 10, 10);
    // With a notify window set, the accept goes to `target` rather than to the parent.
    picker->SetNotifyWindow(target->GetHandle());
    picker->EndDialog(false);
    Frames(2);
    EXPECT_EQ(target->Codes({"FilePick"}).size(), 1u);
    picker->SuppressEvents();
    picker->EndDialog(true);
    picker->ResumeEvents();
    Frames(2);
    // Four parent results at the end: the notify window took the accept, and the suppressed end
    // reached nobody.
    EXPECT_EQ(Results().size(), 4u);
    // Five callbacks: three cancels, the Escape from the combo box and the accept sent to the
    // notify window; the end made while events were suppressed adds none.
    EXPECT_EQ(closed.calls.size(), 5u);
}

TEST_F(FilePickerTest, FiltersChooseTheFilesAndClearingThemShowsAll)
{
    picker->AddFilter("Levels", "*.xml");
    picker->AddFilter("Notes", "*.txt");
    EXPECT_EQ(Text(picker->GetTypeComboBox()->GetText()), "Notes (*.txt)") << "the newest filter is current";
    // With Notes current, only notes.txt is listed.
    EXPECT_EQ(List()->GetFileCount(), 1);
    picker->GetTypeComboBox()->SetSelection(1);
    // Selection 1 lists the *.xml files, and the dot-named one is not among the two counted.
    EXPECT_EQ(List()->GetFileCount(), 2) << "the chosen type's files";
    // Files follow the folders in the list, so the first file's index equals the folder count.
    EXPECT_EQ(Text(List()->GetItemText(List()->GetFolderCount())), "a.xml");

    picker->ClearFilters();
    EXPECT_TRUE(picker->GetFilters().empty());
    EXPECT_EQ(picker->GetTypeComboBox()->GetList()->GetItemCount(), 0);
    EXPECT_EQ(Text(picker->GetTypeComboBox()->GetText()), "");
    // With no filter the three names without a leading dot are listed.
    EXPECT_EQ(List()->GetFileCount(), 3) << "all files";
}

TEST_F(FilePickerTest, DestroyingThePickerTakesItsOpenQuestionAlong)
{
    picker->SetMode(CFilePicker::SaveMode);
    Type("a.xml");
    ClickOn(picker->GetOkButton());
    Frames(2);
    // The handle is saved first, because the picker that gives it out is destroyed next.
    const UILib::Handle question = picker->GetOverwriteQuestion();
    ASSERT_NE(Manager()->Resolve(question), nullptr);
    picker->Destroy();
    Frames(3);
    EXPECT_EQ(Manager()->Resolve(question), nullptr);
    // Input goes on to the remaining windows: no modal window is left behind.
    auto* button = Make<CButton>(10, 10, 60, 20, parent);
    ClickOn(button);
    Frames(2);
    EXPECT_EQ(parent->Codes({"BtnClick"}).size(), 1u);
    EXPECT_TRUE(Results().empty());
}

TEST_F(FilePickerTest, PictureOfFoldersFilesAndEveryDriveKind)
{
    fs::create_directories(Root() / "disc");
    // A folder, a remote path and Root itself are given as drives of four kinds, so that every
    // drive row is drawn.
    drives = {{"/", DriveKind::Fixed, ""},
              {Root().string() + "/disc", DriveKind::CdRom, "GAME"},
              {"/mnt/share", DriveKind::Remote, "TEAM"},
              {Root().string(), DriveKind::Removable, "STICK"}};
    Show(Root().string());
    ClickEntry("a.xml");
    Compose();
    SavePicture("filepicker");

    const CFileBrowserList* list = List();
    const CPoint origin = list->GetScreenPosition();
    const std::int32_t rh = list->GetRowHeight();
    const std::int32_t top = origin.y + list->GetBorderWidths().top;
    // Rows: "..", "art", "levels", then the files; one opaque pixel of each icon kind at its place.
    const auto iconPixel = [&](std::int32_t row, const UILib::CBitmap& icon, std::int32_t x, std::int32_t y) {
        // Each icon is centred horizontally in the list's icon column and vertically in its row,
        // and one of its pixels at (x, y) is compared with the screen pixel at the same place.
        const std::int32_t left = origin.x + (list->GetIconWidth() - icon.GetWidth()) / 2;
        const std::int32_t rowTop = top + row * rh + (rh - icon.GetHeight()) / 2;
        EXPECT_EQ(Pixel(left + x, rowTop + y), icon.GetPixels()[y * icon.GetWidth() + x]) << row;
    };
    iconPixel(1, list->GetFolderIcon(), 5, 8);
    // The entry's index is used as its screen row, which holds while the list shows its first
    // entry at the top.
    iconPixel(list->FindItem("b.xml"), list->GetFileIcon(), 6, 8);
    EXPECT_EQ(List()->GetDriveCount(), 4);
    const std::int32_t selected = list->FindItem("a.xml");
    EXPECT_EQ(list->GetSelectedIndex(), selected);
    // The selected row is sampled 10 pixels in from the list's right edge, clear of the text,
    // where only the highlight is drawn.
    EXPECT_EQ(Pixel(origin.x + list->GetSize().cx - 10, top + selected * rh + rh / 2), Highlight);
}

} // namespace
