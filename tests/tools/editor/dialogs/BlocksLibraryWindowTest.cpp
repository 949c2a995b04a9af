/*
 * Exercises the blocks library window against a library file written into the test folder, reading
 * results three ways: the list box's item names, the library object the window exposes, and the
 * file on disk as parsed by FileNames. Each test opens windows through the fixture, which builds
 * them over one world, one editor, one recording work area and one hidden block designer, and
 * drives them by clicking named buttons at their centres. The tests expect the file to be written
 * only when a window is deleted, so every check of the disk comes after Delete. TearDown pops any
 * modal window still open before the base teardown and the world's shutdown.
 */
#include "tools/editor/BlocksLibraryWindow.h"

#include "engine/EngineController.h"
#include "game/world/QuarrowWorld.h"
#include "puzzle/Block.h"
#include "puzzle/BlockImageNames.h"
#include "tests/ui/controls/ControlBench.h"
#include "tools/editor/BlockDesignerWindow.h"
#include "tools/editor/PuzzleEditor.h"
#include "tools/editor/PuzzleEditorWorkArea.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/Label.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/MessageBox.h"
#include "ui/controls/SpinControlNumber.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

using namespace ControlBench;

namespace
{

// Goes through the string's const char* conversion so gtest can compare the result with literals
// and print it on failure.
std::string Text(const BaseLib::CString& text)
{
    return static_cast<const char*>(text);
}

// Stands in for the editor screens' work areas: records what it is handed.
class RecordingWorkArea : public CPuzzleEditorWorkArea
{
public:
    // Calls the base first so the work area really enters placing mode, which the placement test
    // checks through IsPlacing and GetPendingDescription, then records the entry's name and
    // orientation.
    void SetPendingMetaBlock(const CMetaBlockDescription& description, bool vertical) override
    {
        CPuzzleEditorWorkArea::SetPendingMetaBlock(description, vertical);
        calls.emplace_back(description.GetName(), vertical);
    }
    // One pair per call, in call order: the description's name and the vertical flag.
    std::vector<std::pair<std::string, bool>> calls;
};

// Three entries whose file order (tee, bar, single) differs from sorted order (bar, single, tee),
// so a test can tell what the window sorted from what the file held; "tee" has three parts with a
// linked middle, "bar" two normal parts, "single" one player part.
const char* const kLibrary = R"(<?xml version="1.0"?>
<blockslibrary>
  <metablockdescription name="tee">
    <block type="normal" model="t_top"/><block type="linked" model="t_mid"/><block type="normal" model="t_end"/>
  </metablockdescription>
  <metablockdescription name="bar">
    <block type="normal" model="bar_a"/><block type="normal" model="bar_b"/>
  </metablockdescription>
  <metablockdescription name="single">
    <block type="player" model="hero"/>
  </metablockdescription>
</blockslibrary>
)";

class BlocksLibraryWindowTest : public ControlTest
{
protected:
    // The "model" and "level" aliases point into the test folder, so the window reads and writes
    // level/blockslibrary.xml there. One designer is made per test, added to the root and hidden;
    // pressing new or edit shows it as the top modal window.
    void SetUp() override
    {
        ControlTest::SetUp();
        controller.GetPathAliases().RegisterPathAlias("model", PathOf("models"));
        controller.GetPathAliases().RegisterPathAlias("level", PathOf("level"));
        world.Initialize();
        workArea = Make<RecordingWorkArea>(0, 0, 10, 10);
        designer = CreateBlockDesignerWindow();
        RootWindow()->AddChild(designer->GetHandle());
        designer->SetVisible(false);
    }
    void TearDown() override
    {
        // Removes modal windows from the top until none is left, so a message box or designer that
        // a failing test left open does not reach the base teardown.
        while (Manager()->GetTopModalWindow() != nullptr)
        {
            Manager()->RemoveModalWindow(Manager()->GetTopModalWindow());
        }
        ControlTest::TearDown();
        world.Shutdown();
    }

    CBlocksLibraryWindow* Open()
    {
        // Every call makes a new window over the same world, editor, work area and designer; the
        // shared-library test calls it twice.
        CBlocksLibraryWindow* window = CreateBlocksLibraryWindow(&world, &editor, workArea, designer);
        RootWindow()->AddChild(window->GetHandle());
        // Places the window against the root's right edge, using its own width.
        window->SetPosition(RootWidth - window->GetSize().cx, 0);
        return window;
    }
    // Reads the list by item index, which is the display order and not the file's order.
    static std::vector<std::string> Names(const CBlocksLibraryWindow& window)
    {
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < window.GetList()->GetItemCount(); ++i)
        {
            names.push_back(Text(window.GetList()->GetItemText(i)));
        }
        return names;
    }
    static std::string Selected(const CBlocksLibraryWindow& window)
    {
        return Text(window.GetList()->GetSelectedText());
    }
    // Searches all descendants by name and class; a missing button fails the test with its name in
    // the message.
    UILib::CButton* Button(CBlocksLibraryWindow& window, const char* name)
    {
        auto* button = static_cast<UILib::CButton*>(window.FindChildByName(name, true, "CButton"));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    // Clicks the centre in screen coordinates, then runs a frame so the click's handlers and any
    // modal window it opens or closes have taken effect before the caller checks.
    void ClickCentre(UILib::CWindow* window)
    {
        const BaseLib::CPoint at = window->GetScreenPosition();
        Click(at.x + window->GetSize().cx / 2, at.y + window->GetSize().cy / 2);
        Frame();
    }
    void Press(CBlocksLibraryWindow& window, const char* name) { ClickCentre(Button(window, name)); }
    // Finds the button in the designer, which is a separate window from the library window, so
    // Button cannot reach it.
    UILib::CButton* DesignerButton(const char* name)
    {
        return static_cast<UILib::CButton*>(designer->FindChildByName(name, true, "CButton"));
    }
    // The library file's entry names in the order the file lists them.
    std::vector<std::string> FileNames()
    {
        // Parses the file with TinyXML directly, not through the window's loader, so the order is
        // exactly what was written; a missing root yields an empty list and an entry without a
        // name yields "".
        TiXmlDocument document;
        EXPECT_TRUE(document.LoadFile(PathOf("level/blockslibrary.xml").c_str()));
        std::vector<std::string> names;
        const TiXmlElement* root = document.RootElement();
        for (const TiXmlElement* entry = root != nullptr ? root->FirstChildElement("metablockdescription")
                                                         : nullptr;
             entry != nullptr; entry = entry->NextSiblingElement("metablockdescription"))
        {
            names.push_back(entry->Attribute("name") != nullptr ? entry->Attribute("name") : "");
        }
        return names;
    }

    Qen::CEngineController controller;
    CQuarrowWorld world{&controller};
    CPuzzleEditor editor{&world};
    RecordingWorkArea* workArea = nullptr;
    CBlockDesignerWindow* designer = nullptr;
};

TEST_F(BlocksLibraryWindowTest, ListsTheLibrarySortedWithAHorizontalChainIconPerEntry)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    CBlocksLibraryWindow* window = Open();
    EXPECT_EQ(Text(window->GetCaption()), "Blocks Library");
    EXPECT_EQ(window->GetSize(), BaseLib::CSize(240, 480));
    EXPECT_TRUE(window->IsAlwaysOnTop());
    ASSERT_NE(window->GetList(), nullptr);
    // Sorted by name, so "tee" is item 2, which is the entry the icon check below draws.
    EXPECT_EQ(Names(*window), std::vector<std::string>({"bar", "single", "tee"}));

    // "tee": three parts, each its type's image as a piece of a horizontal chain, 15 pixels square.
    const UILib::CBitmap icon = CBlocksLibraryWindow::DrawEntryIcon(window->GetLibrary().GetEntry(2));
    // Three parts, each 15 pixels wide, side by side: 3 × 15 = 45 wide by 15 high.
    ASSERT_EQ(icon.GetSize(), BaseLib::CSize(45, 15));
    // The three image names differ only in the last two flags: the first part sets one, the last
    // part the other, and the linked middle part sets both.
    const std::string images[] = {Block2DImageName("normal", false, false, true, false),
                                  Block2DImageName("linked", false, false, true, true),
                                  Block2DImageName("normal", false, false, false, true)};
    for (std::int32_t i = 0; i < 3; ++i)
    {
        const UILib::CBitmap part(images[i].c_str(), 15, 15);
        // A placeholder would mean the image file is absent, and comparing against it would prove
        // nothing.
        ASSERT_FALSE(part.IsPlaceholder()) << images[i];
        // Two sample points per part: the centre (7, 7) and one near the bottom left (2, 12).
        for (const BaseLib::CPoint at : {BaseLib::CPoint(7, 7), BaseLib::CPoint(2, 12)})
        {
            // Part i starts 15 × i columns into the 45-wide icon; for part 1 at (7, 7) the icon
            // index is 7 × 45 + 15 + 7 = 337 and the part index 7 × 15 + 7 = 112.
            EXPECT_EQ(icon.GetPixels()[at.y * 45 + 15 * i + at.x], part.GetPixels()[at.y * 15 + at.x])
                << "part " << i << " at " << at.x << ", " << at.y;
        }
    }
    // The list's icon column must be at least one part wide, or the icons would be cut.
    EXPECT_GE(window->GetList()->GetIconWidth(), 15);
}

TEST_F(BlocksLibraryWindowTest, AMissingFileGivesAnEmptyListAndIsCreatedWhenTheWindowGoes)
{
    CBlocksLibraryWindow* window = Open();
    EXPECT_TRUE(Names(*window).empty());
    Press(*window, "newbutton");
    ClickCentre(DesignerButton("okbutton"));
    // Deleting the window writes the library, which creates the file holding just the one new
    // entry.
    window->Delete();
    EXPECT_EQ(FileNames(), std::vector<std::string>({"noname"}));
}

TEST_F(BlocksLibraryWindowTest, ANewEntryAcceptedUnchangedIsANonameOfTwoNormalParts)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    CBlocksLibraryWindow* window = Open();
    Press(*window, "newbutton");
    EXPECT_TRUE(designer->GetVisible());
    EXPECT_EQ(Manager()->GetTopModalWindow(), designer);
    // The mode is what tells the window, when the designer's OK comes back, to add an entry rather
    // than replace the selected one.
    EXPECT_EQ(window->GetDesignerMode(), CBlocksLibraryWindow::DesignNewEntry);
    EXPECT_FALSE(designer->GetNameEdit()->GetDisabled());
    ClickCentre(DesignerButton("okbutton"));

    EXPECT_FALSE(designer->GetVisible());
    EXPECT_EQ(Manager()->GetTopModalWindow(), nullptr);
    // "noname" sorts between "bar" and "single", so it is item 1, and the new entry is selected.
    EXPECT_EQ(Names(*window), std::vector<std::string>({"bar", "noname", "single", "tee"}));
    EXPECT_EQ(Selected(*window), "noname");
    const CMetaBlockDescription& added = window->GetLibrary().GetEntry(1);
    ASSERT_EQ(added.GetParts().size(), 2u);
    for (const MetaBlockPart& part : added.GetParts())
    {
        EXPECT_EQ(part.type, "normal");
        EXPECT_EQ(part.model, "blk_default");
    }

    // Cancelled, nothing changes.
    Press(*window, "newbutton");
    ClickCentre(DesignerButton("cancelbutton"));
    EXPECT_FALSE(designer->GetVisible());
    // Still four names: the cancelled second "noname" was not added.
    EXPECT_EQ(Names(*window).size(), 4u);
}

TEST_F(BlocksLibraryWindowTest, EditingAnEntryUnderANewNameResortsAndSelectsIt)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    CBlocksLibraryWindow* window = Open();
    window->GetList()->Select(0); // "bar"
    Press(*window, "editbutton");
    EXPECT_EQ(window->GetDesignerMode(), CBlocksLibraryWindow::DesignSelectedEntry);
    // The designer is filled from the selected entry; row 1 is the entry's second part, "bar_b".
    EXPECT_EQ(Text(designer->GetNameEdit()->GetText()), "bar");
    EXPECT_EQ(Text(designer->GetRow(1).model->GetText()), "bar_b");
    designer->GetNameEdit()->SetText("zed");
    designer->GetRow(1).type->SetText("linked");
    ClickCentre(DesignerButton("okbutton"));

    // Three names, not four: the edit replaces "bar" rather than adding a copy, and "zed" sorts
    // last, at item 2.
    EXPECT_EQ(Names(*window), std::vector<std::string>({"single", "tee", "zed"}));
    EXPECT_EQ(Selected(*window), "zed");
    const CMetaBlockDescription& edited = window->GetLibrary().GetEntry(2);
    ASSERT_EQ(edited.GetParts().size(), 2u);
    EXPECT_EQ(edited.GetParts()[1].type, "linked");
    // Only the type was changed in row 1, so the model keeps the entry's old value.
    EXPECT_EQ(edited.GetParts()[1].model, "bar_b");
}

TEST_F(BlocksLibraryWindowTest, DeletingAsksFirstAndOnlyYesRemoves)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    CBlocksLibraryWindow* window = Open();
    window->GetList()->Select(2); // "tee"
    // No is answered first, then Yes; the selection stays on "tee" after No, so the second pass
    // asks about the same entry.
    for (const bool yes : {false, true})
    {
        Press(*window, "deletebutton");
        auto* box = dynamic_cast<UILib::CMessageBox*>(Manager()->GetTopModalWindow());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Text(box->GetCaption()), "Confirm Delete");
        EXPECT_EQ(Text(box->GetTextLabel()->GetText()), "Are you sure you want to delete block 'tee'?");
        EXPECT_EQ(box->GetBoxFlags(), UILib::CMessageBox::ButtonsYesNo | UILib::CMessageBox::IconWarning);
        ASSERT_EQ(Text(box->GetButton(1)->GetText()), "Yes");
        ASSERT_EQ(Text(box->GetButton(2)->GetText()), "No");
        // Button 1 is Yes and button 2 is No, as the two assertions above confirm.
        ClickCentre(box->GetButton(yes ? 1 : 2));
        EXPECT_EQ(Manager()->GetTopModalWindow(), nullptr);
        EXPECT_EQ(Names(*window), yes ? std::vector<std::string>({"bar", "single"})
                                      : std::vector<std::string>({"bar", "single", "tee"}));
    }
}

TEST_F(BlocksLibraryWindowTest, AWindowThatGoesWhileAskingOrDesigningLeavesNothingOpen)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    CBlocksLibraryWindow* window = Open();
    window->GetList()->Select(1);
    Press(*window, "deletebutton");
    const UILib::CWindow* box = Manager()->GetTopModalWindow();
    ASSERT_NE(box, nullptr);
    const UILib::Handle question = box->GetHandle();
    window->Delete();
    Frame();
    // The question's handle no longer resolves after a frame, so the box went with the window that
    // opened it.
    EXPECT_EQ(Manager()->Resolve(question), nullptr);
    EXPECT_EQ(Manager()->GetTopModalWindow(), nullptr);
    // Deleting the window wrote the file: it is now sorted, not in kLibrary's order, and still
    // holds "bar".
    EXPECT_EQ(FileNames(), std::vector<std::string>({"bar", "single", "tee"})) << "nothing deleted";

    window = Open();
    Press(*window, "newbutton");
    window->Delete();
    // Deleting the window also hides the designer and drops it from the modal stack.
    EXPECT_FALSE(designer->GetVisible());
    EXPECT_EQ(Manager()->GetTopModalWindow(), nullptr);
    // The test passes if this click does not reach the deleted window.
    ClickCentre(DesignerButton("okbutton")); // no callback into the window that is gone
}

TEST_F(BlocksLibraryWindowTest, PlaceEditAndDeleteNeedASelection)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    CBlocksLibraryWindow* window = Open();
    // -1 clears the selection, so none of the four buttons below has an entry to act on.
    window->GetList()->Select(-1);
    for (const char* button : {"placehbutton", "placevbutton", "editbutton", "deletebutton"})
    {
        Press(*window, button);
        EXPECT_FALSE(designer->GetVisible()) << button;
        EXPECT_EQ(Manager()->GetTopModalWindow(), nullptr) << button;
    }
    // With no selection, neither placement button reached the work area.
    EXPECT_TRUE(workArea->calls.empty());
    EXPECT_FALSE(workArea->IsPlacing());

    window->GetList()->Select(2);
    Press(*window, "placevbutton");
    Press(*window, "placehbutton");
    // Both presses reached the work area, vertical first, each with the selected entry "tee".
    ASSERT_EQ(workArea->calls.size(), 2u);
    EXPECT_EQ(workArea->calls[0], std::make_pair(std::string("tee"), true));
    EXPECT_EQ(workArea->calls[1], std::make_pair(std::string("tee"), false));
    EXPECT_TRUE(workArea->IsPlacing());
    EXPECT_EQ(workArea->GetPendingDescription().GetParts().size(), 3u);
    // The later horizontal placement replaced the vertical one: pending is horizontal with tee's
    // three parts.
    EXPECT_FALSE(workArea->IsPendingVertical());
}

TEST_F(BlocksLibraryWindowTest, TheWindowGoingWritesTheLibrarySorted)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    CBlocksLibraryWindow* window = Open();
    Press(*window, "newbutton");
    designer->GetNameEdit()->SetText("arch");
    ClickCentre(DesignerButton("okbutton"));
    Press(*window, "newbutton");
    designer->GetNameEdit()->SetText("post");
    // A block size of 1 makes "post" a one-part entry; the file check at the end expects that
    // part's type to be "obstacle".
    designer->GetBlockSizeSpin()->SetValue(1);
    ClickCentre(DesignerButton("okbutton"));

    window->SetPosition(RootWidth - 240, 0);
    // Composes the screen for SavePicture and for the pixel checks below, after the window is
    // moved back to the right edge.
    Compose();
    EXPECT_FALSE(SavePicture("blockslibrary").empty());
    // The first row shows the "arch" icon, centred in the icon column.
    const UILib::CBitmap archIcon = CBlocksLibraryWindow::DrawEntryIcon(window->GetLibrary().GetEntry(0));
    const BaseLib::CPoint list = window->GetList()->GetScreenPosition();
    // Somewhere near the list's top left, every opaque pixel of the icon is on screen as it is drawn.
    const auto iconAt = [&](std::int32_t left, std::int32_t top) {
        for (std::int32_t y = 0; y < archIcon.GetHeight(); ++y)
        {
            for (std::int32_t x = 0; x < archIcon.GetWidth(); ++x)
            {
                const BaseLib::CColor colour = archIcon.GetPixels()[y * archIcon.GetWidth() + x];
                if (colour.argb >> 24 == 255 && Pixel(left + x, top + y) != colour)
                {
                    return false;
                }
            }
        }
        return true;
    };
    bool found = false;
    // The icon's exact offset inside the row is not fixed here, so every position in a 60 × 10
    // area from the list's top left is tried.
    for (std::int32_t x = list.x; x < list.x + 60 && !found; ++x)
    {
        for (std::int32_t y = list.y; y < list.y + 10 && !found; ++y)
        {
            found = iconAt(x, y);
        }
    }
    EXPECT_TRUE(found) << "the first row shows the icon of \"arch\"";

    // Before the window goes, the file is still in kLibrary's order without the two new entries.
    EXPECT_EQ(FileNames(), std::vector<std::string>({"tee", "bar", "single"}))
        << "not written before it goes";
    window->Delete();
    // Sorted: arch, bar, post, single, tee, so "post" is entry 2 in the library read back below.
    EXPECT_EQ(FileNames(), std::vector<std::string>({"arch", "bar", "post", "single", "tee"}));
    BlocksLibrary written;
    ASSERT_TRUE(written.Load(PathOf("level/blockslibrary.xml")));
    EXPECT_EQ(written.GetEntry(2).GetParts().size(), 1u);
    EXPECT_EQ(written.GetEntry(2).GetParts()[0].type, "obstacle");
}

TEST_F(BlocksLibraryWindowTest, BothEditorScreensWindowsShareOneCopyWrittenByTheLastToGo)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    CBlocksLibraryWindow* first = Open();
    CBlocksLibraryWindow* second = Open();
    Press(*first, "newbutton");
    designer->GetNameEdit()->SetText("from2d");
    ClickCentre(DesignerButton("okbutton"));
    // Shows on the second window the entry the first one added to the shared library.
    second->RefreshList();
    Press(*second, "newbutton");
    designer->GetNameEdit()->SetText("from3d");
    ClickCentre(DesignerButton("okbutton"));

    // Both windows hand out the same library object, which is how each sees the other's additions.
    EXPECT_EQ(&first->GetLibrary(), &second->GetLibrary());
    second->Delete();
    EXPECT_EQ(FileNames(), std::vector<std::string>({"tee", "bar", "single"})) << "written only by the last";
    first->Delete();
    // Written when the first window goes, because it is the last one left, with the entries from
    // both windows.
    EXPECT_EQ(FileNames(), std::vector<std::string>({"bar", "from2d", "from3d", "single", "tee"}));
}

TEST_F(BlocksLibraryWindowTest, AutoGivesThePuzzlesBlocksTheLibrarysModels)
{
    WriteFile("level/blockslibrary.xml", kLibrary);
    // Two linked normal blocks side by side, matching "bar".
    WriteFile("pair.txt", "AA----\n-----PE\n------\n");
    world.LoadLevel(PathOf("pair.txt"));
    ASSERT_NE(world.GetPuzzle(), nullptr);
    // The change number taken before the press shows whether the auto action went through the
    // editor.
    const std::int32_t before = editor.GetChangeNumber();
    CBlocksLibraryWindow* window = Open();
    // Auto gives each block the models of the library entry that matches it, so the two normal
    // blocks get "bar" entry's two models in the puzzle's block order.
    Press(*window, "autobutton");
    std::vector<std::string> models;
    for (const CBlock* block : world.GetPuzzle()->GetBlocks())
    {
        if (std::string(block->GetTypeName()) == "normal")
        {
            models.push_back(block->GetModelName());
        }
    }
    EXPECT_EQ(models, std::vector<std::string>({"bar_a", "bar_b"}));
    // A different change number means the model change was made through the editor, not written
    // straight into the blocks.
    EXPECT_NE(editor.GetChangeNumber(), before) << "the puzzle is marked changed through the editor";
}

} // namespace
