/*
 * Tests the list box by building it inside a recording parent window, driving it with simulated
 * clicks, keys, wheel turns and frames, and checking its selection, scrolling, notifications, item
 * data release and painting. The fixture's MakeList rebuilds the parent and the list for every
 * case and sizes the list so three whole rows and five pixels of a fourth fit inside its borders.
 * It then clears the parent's log, so Changes counts only what the following act sends. The
 * selection table runs each case on a fresh list, compares the flagged items, the selected index
 * and the "LBoxChng" count, and then checks the invariants that ExpectInvariants holds. Modifier
 * keys are held only around a single input and released afterwards.
 */
#include "ControlBench.h"

#include "foundation/TypeTag.h"
#include "platform/os/KeyState.h"
#include "ui/StandardVisualization.h"
#include "ui/Visualization.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/ScrollBar.h"

#include <functional>
#include <string>
#include <vector>

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CPoint;
using BaseLib::CRect;
using UILib::CListBox;

namespace
{

// Colours expected when pixels are read back from the composed picture.
const CColor White(255, 255, 255, 255);
const CColor Highlight = StandardPalette(3);
const CColor FrameOuterTopLeft(150, 150, 150, 255);
const CColor IconRed(220, 30, 30, 255);

// Bit values for HoldModifiers, which ClickRow and Press set only for the one input they send.
constexpr std::uint8_t Shift = 1;
constexpr std::uint8_t Control = 2;

// A data object that counts its releases.
class CCountedData : public UILib::CListItemData
{
public:
    // The counter is held by reference, so it must outlive every object built on it.
    explicit CCountedData(int& releases) : m_releases(releases) {}
    // The count is raised before the object deletes itself, so objects of this class must be made
    // with new.
    void Release() override
    {
        ++m_releases;
        delete this;
    }

private:
    int& m_releases;
};

// The standard theme with a font 3 of no height, as a font that failed to load gives.
class CZeroFontTheme : public UILib::CStandardVisualization
{
public:
    UILib::CVisualizationFontMetrics GetFontMetrics(std::int32_t fontIndex) override
    {
        // Value-initialised metrics give font 3 a height of zero, while every other index keeps
        // the standard theme's metrics.
        return fontIndex == 3 ? UILib::CVisualizationFontMetrics{}
                              : CStandardVisualization::GetFontMetrics(fontIndex);
    }
};

// Fixture that owns the recording parent and the list under test, plus the row height and top
// border width cached by MakeList.
class ListBoxTest : public ControlTest
{
protected:
    // The parent sits at the screen origin, so the list's screen position is (X, Y) and the row
    // positions below are screen coordinates.
    static constexpr std::int32_t X = 20;
    static constexpr std::int32_t Y = 20;

    // A list of three whole rows plus 5 pixels inside, at (X, Y) in a recording parent, holding the items.
    // The notifications of the filling are cleared.
    void MakeList(bool multi, const std::vector<std::string>& items, std::int32_t width = 150)
    {
        // Deleting the old parent also destroys the old list, as the data-object test relies on,
        // so each call starts from nothing.
        if (parent != nullptr)
        {
            UILib::CWindow::Delete(parent);
        }
        parent = Make<CRecordingWindow>(0, 0, 640, 480);
        // The height of 100 is only a start: the row height and border widths are read from the
        // new list before the real height is set.
        list = Make<CListBox>(X, Y, width, 100, parent);
        rh = list->GetRowHeight();
        top = list->GetBorderWidths().top;
        // With the standard 15-pixel rows and 2-pixel borders this gives 3 × 15 + 5 + 2 + 2 = 54,
        // an inside height of 50.
        list->SetSize(width, 3 * rh + 5 + top + list->GetBorderWidths().bottom);
        // Multi-select is set before the items are added, so the filling already runs in the
        // chosen mode.
        list->SetMultiSelect(multi);
        for (const std::string& item : items)
        {
            list->AddItem(item.c_str());
        }
        // One frame runs before the log is cleared, so anything the filling leaves for the frame
        // is dropped as well.
        Frame();
        parent->log.clear();
    }
    // Each item is a letter followed by its index, so Letters(3) gives "a0", "b1", "c2"; first
    // letters stay distinct up to 26 items.
    std::vector<std::string> Letters(int count) const
    {
        std::vector<std::string> items;
        for (int i = 0; i < count; ++i)
        {
            items.push_back(std::string(1, static_cast<char>('a' + i)) + std::to_string(i));
        }
        return items;
    }
    // The middle of the visible row (counted from the first row shown, unscrolled), in screen coordinates.
    CPoint Row(std::int32_t row) const { return CPoint(X + 40, Y + top + row * rh + rh / 2); }
    // The modifiers are released after the click, so a held Shift or Control does not carry over
    // into later input.
    void ClickRow(std::int32_t row, std::uint8_t modifiers = 0)
    {
        HoldModifiers(modifiers);
        Click(Row(row).x, Row(row).y);
        HoldModifiers(0);
    }
    void Press(std::uint32_t key, std::uint8_t modifiers = 0)
    {
        HoldModifiers(modifiers);
        KeyPress(key);
        HoldModifiers(0);
    }
    // Indices of the items whose selection flag is set, in ascending order, matching the order of
    // each case's expected list.
    std::vector<int> Flagged() const
    {
        std::vector<int> flagged;
        for (int i = 0; i < list->GetItemCount(); ++i)
        {
            if (list->IsItemSelected(i))
            {
                flagged.push_back(i);
            }
        }
        return flagged;
    }
    // Counts the "LBoxChng" messages the parent has recorded since MakeList last cleared its log.
    std::size_t Changes() const { return parent->Of("LBoxChng").size(); }
    // Checks that the selected count matches the flagged items, that single-select flags at most
    // the selected index, that the row offset lies between minus one row and zero, and that the
    // selected index, caret and anchor are each -1 or a valid index.
    void ExpectInvariants(const std::string& name) const
    {
        const int count = list->GetItemCount();
        const std::vector<int> flagged = Flagged();
        EXPECT_EQ(list->GetSelectedCount(), static_cast<int>(flagged.size())) << name;
        if (!list->IsMultiSelect())
        {
            EXPECT_LE(flagged.size(), 1u) << name;
            if (!flagged.empty())
            {
                EXPECT_EQ(flagged[0], list->GetSelectedIndex()) << name;
            }
        }
        EXPECT_GE(list->GetRowOffset(), -list->GetRowHeight()) << name;
        EXPECT_LE(list->GetRowOffset(), 0) << name;
        for (int position : {list->GetSelectedIndex(), list->GetCaret(), list->GetAnchor()})
        {
            EXPECT_TRUE(position == -1 || (position >= 0 && position < count)) << name << ": " << position;
        }
    }

    CRecordingWindow* parent = nullptr;
    CListBox* list = nullptr;
    // Row and ClickRow use rh and top, so they are valid only after MakeList has filled these
    // fields.
    std::int32_t rh = 0;
    std::int32_t top = 0;
};

TEST_F(ListBoxTest, NewListMeasuresItsRowsFromTheTheme)
{
    auto* fresh = Make<CListBox>(0, 0, 100, 150);
    EXPECT_EQ(fresh->GetSize(), BaseLib::CSize(100, 150));
    // The theme's font height of 14 times 1.1f is 15.4, which the list truncates to 15.
    EXPECT_EQ(fresh->GetRowHeight(), 15) << "trunc(14 × 1.1f)";
    EXPECT_EQ(fresh->GetBorderWidths(), CRect(2, 2, 2, 2));
    // The inside height is 150 - 2 - 2 = 146, and 146 / 15 leaves 9 whole rows.
    EXPECT_EQ(fresh->GetVisibleRows(), (150 - 4) / 15);
    EXPECT_EQ(fresh->GetSelectedIndex(), -1);
    EXPECT_STREQ(fresh->GetClassName(), "CListBox");
    EXPECT_EQ(fresh->GetDebugDescription(), "CListBox");

    // Bitmaps raise the row height; removing the tall item measures from scratch again.
    fresh->AddItem("plain");
    // A 30-pixel bitmap is taller than the 15-pixel text rows, so the row height follows the
    // tallest icon.
    fresh->AddItem("tall", UILib::CBitmap(24, 30, true));
    EXPECT_EQ(fresh->GetRowHeight(), 30);
    EXPECT_EQ(fresh->GetIconWidth(), 24);
    // The theme applied again (as when the visualization is set) keeps the rows as tall as their icons.
    fresh->SetVisualization(fresh->GetVisualizationId());
    EXPECT_EQ(fresh->GetRowHeight(), 30);
    EXPECT_EQ(fresh->GetIconWidth(), 24);
    // With the only bitmap gone, the height falls back to the font's 15 pixels and the icon column
    // to zero.
    fresh->RemoveItem(1);
    EXPECT_EQ(fresh->GetRowHeight(), 15);
    EXPECT_EQ(fresh->GetIconWidth(), 0);
}

TEST_F(ListBoxTest, SelectionTable)
{
    // One row of the selection table: the mode, the items MakeList adds, an act, and what the list
    // must show after it.
    struct Case
    {
        const char* name;
        bool multi;
        std::vector<std::string> items;
        std::function<void()> act;
        std::vector<int> flagged; // the selected items afterwards
        int selectedIndex;
        // Counted from the cleared log, so changes made by the filling itself are not included.
        std::size_t changes; // "LBoxChng" sent by the act
    };
    const std::vector<std::string> ten = Letters(10);
    const Case cases[] = {
        {"the first item added selects and notifies, later ones do not",
         false,
         {},
         [&] {
             // The change is sent at once, before any frame runs.
             list->AddItem("first");
             EXPECT_EQ(Changes(), 1u);
             list->AddItem("second");
             list->AddItem("third");
         },
         {0},
         0,
         1},
        {"the bar appears with the 4th item",
         false,
         {"a", "b", "c"},
         [&] {
             EXPECT_EQ(list->GetScrollBar(), nullptr);
             // Three whole rows fit inside, so the fourth item no longer fits and the bar is made.
             list->AddItem("d");
             ASSERT_NE(list->GetScrollBar(), nullptr);
             EXPECT_EQ(list->GetScrollBar()->GetName(), "__scrollbar");
         },
         {0},
         0,
         0},
        {"selecting the last of 10 puts it at the inner bottom; clearing removes the bar",
         false,
         ten,
         [&] {
             // Items 6 to 9 take 60 pixels against the 50 inside, so the view starts at item 6
             // with the extra 10 pixels cut off the top.
             list->Select(9);
             EXPECT_EQ(list->GetTopIndex(), 6);
             EXPECT_EQ(list->GetRowOffset(), -10);
             ASSERT_NE(list->GetScrollBar(), nullptr);
             EXPECT_EQ(list->GetScrollBar()->GetScrollPos(), 6);
             // The select and the clearing of the selection account for the two changes.
             list->RemoveAllItems();
             EXPECT_EQ(list->GetScrollBar(), nullptr);
         },
         {},
         -1,
         2},
        {"Select of the selected item and Select (-1) on no selection send nothing",
         false,
         {"a", "b"},
         [&] {
             // The first item added is already selected, and the expected count of zero covers
             // ResetSelection as well.
             list->Select(0);
             list->ResetSelection();
             list->Select(-1);
         },
         {},
         -1,
         0},
        {"Select clamps above the last item", false, {"a", "b", "c"}, [&] { list->Select(50); }, {2}, 2, 1},
        {"Shift+Down from anchor 2",
         true,
         ten,
         [&] {
             // The plain click sets the anchor at 2; Shift+Down then extends the selection to 3,
             // giving the second change.
             ClickRow(2);
             Press(Platform::VK_DOWN, Shift);
         },
         {2, 3},
         3,
         2},
        {"Shift+Up from anchor 5 keeps the higher end selected",
         true,
         ten,
         [&] {
             // Items 2 to 5 fill the 50 pixels with 10 cut off at the top, so item 5 is the fourth
             // row shown and lies at the row offset plus 3 rows.
             list->Select(5);
             Frame();
             // Row 5 is the third row shown once 5 scrolled to the inner bottom.
             EXPECT_EQ(list->GetTopIndex(), 2);
             HoldModifiers(0);
             // Clicking the item that is already selected only sets the anchor; the count of two
             // changes shows it sends none.
             Click(X + 40, Y + top + list->GetRowOffset() + 3 * rh + rh / 2);
             EXPECT_EQ(list->GetAnchor(), 5);
             Press(Platform::VK_UP, Shift);
         },
         {4, 5},
         5,
         2},
        {"Shift+Down before any click acts as Down",
         true,
         {"a", "b", "c"},
         [&] {
             // Keys go to the focused window, so the list is activated before the key press.
             Manager()->ActivateWindow(list->GetHandle(), true);
             Press(Platform::VK_DOWN, Shift);
         },
         {1},
         1,
         1},
        {"Shift+Up on an empty list does nothing",
         true,
         {},
         [&] {
             // With no items, neither key moves the caret off -1.
             Manager()->ActivateWindow(list->GetHandle(), true);
             Press(Platform::VK_UP, Shift);
             Press(Platform::VK_DOWN);
             EXPECT_EQ(list->GetCaret(), -1);
         },
         {},
         -1,
         0},
        {"Control-click on the selected index moves it to the highest remaining",
         true,
         ten,
         [&] {
             // Item 0 is clicked, then items 2 and 1 are added with Control; removing 1 again must
             // leave 2 as the selected index.
             ClickRow(0);
             ClickRow(2, Control);
             ClickRow(1, Control);
             EXPECT_EQ(list->GetSelectedIndex(), 1);
             ClickRow(1, Control);
         },
         {0, 2},
         2,
         3},
        {"Control-click in single-select selects only that item",
         false,
         ten,
         [&] { ClickRow(2, Control); },
         {2},
         2,
         1},
        {"typing b cycles through the b items, never the selected one",
         false,
         {"apple", "Banana", "blue"},
         [&] {
             // Matching ignores case, so "Banana" and "blue" both start with b; from "Banana" the
             // first b goes to "blue" and the second goes back to "Banana".
             list->Select(1);
             Manager()->ActivateWindow(list->GetHandle(), true);
             Char('b');
             EXPECT_EQ(list->GetSelectedIndex(), 2);
             EXPECT_EQ(list->GetCaret(), 2);
             Char('b');
         },
         {1},
         1,
         3},
        {"sorting orders unsigned bytes and clears the selection once",
         false,
         {"a1", "_x", "Z9"},
         [&] {
             // By byte value 'Z' comes before '_', and '_' comes before 'a'.
             list->SortItems();
             EXPECT_EQ(list->GetItemText(0), "Z9");
             EXPECT_EQ(list->GetItemText(1), "_x");
             EXPECT_EQ(list->GetItemText(2), "a1");
         },
         {},
         -1,
         1},
        {"removing an item before the selected one keeps the same item selected",
         false,
         {"a", "b", "c", "d"},
         [&] {
             // The change count of one belongs to Select; the removal shifts "c" from 2 to 1
             // without sending another.
             list->Select(2);
             list->RemoveItem(0);
             EXPECT_EQ(list->GetSelectedText(), "c");
         },
         {1},
         1,
         1},
        {"removing the selected last item leaves no selection",
         false,
         {"a", "b", "c"},
         [&] {
             // The click and the removal that clears the selection make the two changes; the caret
             // moves onto the new last item.
             ClickRow(2);
             list->RemoveItem(2);
             EXPECT_EQ(list->GetSelectedText(), "");
             EXPECT_EQ(list->GetCaret(), 1);
         },
         {},
         -1,
         2},
        {"multi-select: removing an item moves the selected index and anchor with their items",
         true,
         ten,
         [&] {
             // Removing item 0 shifts the anchor from 1 to 0 and the caret from 2 to 1 along with
             // their items.
             ClickRow(1);
             ClickRow(2, Shift);
             list->RemoveItem(0);
             EXPECT_EQ(list->GetAnchor(), 0);
             EXPECT_EQ(list->GetCaret(), 1);
         },
         {0, 1},
         1,
         2},
        {"removing items from a list scrolled to its end until all fit shows item 0 first",
         false,
         ten,
         [&] {
             // After scrolling to the end, eight items are removed from the front, which leaves
             // two; the old item 9 is now item 1 and stays selected.
             list->Select(9);
             Frame();
             while (list->GetItemCount() > 2)
             {
                 list->RemoveItem(0);
             }
             EXPECT_EQ(list->GetScrollBar(), nullptr);
             EXPECT_EQ(list->GetTopIndex(), 0);
             EXPECT_EQ(list->GetRowOffset(), 0);
             // HitTest takes list coordinates, so top + 1 is the first inside pixel row.
             EXPECT_EQ(list->HitTest(CPoint(10, top + 1)), 0);
         },
         {1},
         1,
         1},
        {"a scrolled list that grows keeps its top index within the bar's last page",
         false,
         ten,
         [&] {
             // The new height is 99, inside 95, which gives 6 whole rows, so the top index must
             // become 10 - 6 = 4.
             list->Select(9);
             list->SetSize(list->GetSize().cx, list->GetSize().cy + 3 * rh);
             EXPECT_EQ(list->GetTopIndex(), 10 - list->GetVisibleRows());
         },
         {9},
         9,
         1},
        {"rows that grow shorter under a scrolled list keep the row offset within one row",
         false,
         Letters(20),
         [&] {
             // A 40 high icon makes one row visible; the selected row then ends at the inner bottom with
             // 30 pixels of the row above it cut off. Without the icon the rows are 15 high again.
             list->SetItemBitmap(19, UILib::CBitmap(12, 40, true));
             // Every row becomes 40 high, so 50 % 40 = 10 pixels of row 10 fit below the cut and
             // the offset is 10 - 40 = -30.
             list->Select(10);
             EXPECT_EQ(list->GetRowOffset(), (3 * rh + 5) % 40 - 40);
             // Back at 15-pixel rows, the old offset of -30 would lie outside [-15, 0], so the
             // list must bring it back into range.
             list->SetItemBitmap(19, UILib::CBitmap());
             EXPECT_EQ(list->GetRowHeight(), rh);
             EXPECT_EQ(list->HitTest(CPoint(10, top + 1)), 10) << "the selected row is the first one shown";
         },
         {10},
         10,
         1},
        {"AddToSelection out of range changes nothing",
         true,
         {"a", "b", "c"},
         [&] { EXPECT_EQ(list->AddToSelection(50, false), 1); },
         {0},
         0,
         0},
        {"SelectRange clamps both ends",
         true,
         {"a", "b", "c"},
         [&] { list->SelectRange(-1, 7); },
         {0, 1, 2},
         2,
         1},
        {"turning multi-select off keeps the selected index alone",
         true,
         ten,
         [&] {
             list->SelectRange(2, 4);
             list->SetMultiSelect(false);
         },
         {4},
         4,
         3},
        {"SelectByPrefix ignores case when told",
         false,
         {"alpha", "Beta", "beta2"},
         [&] {
             // A case-sensitive "BETA" matches nothing; ignoring case finds "Beta" at 1; an empty
             // prefix returns false and leaves "Beta" selected.
             EXPECT_FALSE(list->SelectByPrefix("BETA", false));
             EXPECT_TRUE(list->SelectByPrefix("BETA", true));
             EXPECT_FALSE(list->SelectByPrefix("", true));
         },
         {1},
         1,
         1},
    };
    // Each case gets a fresh list. An ASSERT inside an act returns only from the lambda, so the
    // loop goes on and the checks below still run.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeList(c.multi, c.items);
        c.act();
        EXPECT_EQ(Flagged(), c.flagged);
        EXPECT_EQ(list->GetSelectedIndex(), c.selectedIndex);
        EXPECT_EQ(Changes(), c.changes);
        ExpectInvariants(c.name);
        // Releases the modifiers even when an act stopped early while holding them.
        HoldModifiers(0);
    }
}

TEST_F(ListBoxTest, DataObjectsAreReleasedUnlessKept)
{
    MakeList(false, {});
    int releases = 0;
    list->AddItem("one", new CCountedData(releases));
    list->AddItem("two", new CCountedData(releases));
    auto* kept = new CCountedData(releases);
    list->AddItem("three", kept);
    list->AddItem("four", new CCountedData(releases));
    // Removing "one" releases its object, which makes the first release.
    list->RemoveItem(0);
    EXPECT_EQ(releases, 1);
    // After the removal "three" is at index 1, so the kept object is its data.
    list->SetKeepItemData(1, true);
    EXPECT_EQ(list->GetItemData(1), kept);
    // Clearing releases "two" and "four" but not the kept object, which brings the count to 3.
    list->RemoveAllItems();
    EXPECT_EQ(releases, 3) << "the kept object stays with its owner";
    // Releasing the kept object brings the count to 4; "five" is then left for the parent's
    // deletion to release.
    kept->Release();
    list->AddItem("five", new CCountedData(releases));
    UILib::CWindow::Delete(parent);
    // Clearing the pointer stops a later MakeList from deleting the parent a second time.
    parent = nullptr;
    EXPECT_EQ(releases, 5) << "the list box's destruction releases the rest";
}

TEST_F(ListBoxTest, AFontWithoutHeightLeavesClicksWithoutEffect)
{
    const std::uint32_t tag = BaseLib::MakeTypeTag("ZFNT");
    // Registers the zero-height theme under its own tag so the list can be switched to it by
    // SetVisualization.
    UILib::CVisualizationRegistry::GetInstance()->Register(tag, [] { return new CZeroFontTheme(); });
    MakeList(false, {"a", "b", "c"});
    list->SetVisualization(tag);
    // The list's rows take their height from font 3 here, so zero-height metrics give rows of
    // height 0.
    EXPECT_EQ(list->GetRowHeight(), 0);
    EXPECT_EQ(list->HitTest(CPoint(10, 30)), -1);
    ClickRow(1);
    // Twelve frames of 10 ms are longer than one 100 ms tick, so a delayed effect would have had
    // time to show.
    Frames(12);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(Changes(), 0u);
    Compose();
    // The pixel stays the background colour, so no highlighted row is drawn there.
    EXPECT_EQ(Pixel(X + 40, Y + 20), White);
}

TEST_F(ListBoxTest, ClickDragAndDoubleClick)
{
    MakeList(false, Letters(10));
    ClickRow(1);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(Manager()->GetFocus(), list->GetHandle()) << "a click gives the list the focus";
    EXPECT_FALSE(list->IsDragging());
    EXPECT_EQ(list->GetAutoScrollTimer(), 0u);

    // Held below the list, the selection moves one item per 100 ms tick (10 frames of 10 ms; the clock's
    // rounding may make a tick one frame late).
    const CPoint row0 = Row(0);
    MouseMove(row0.x, row0.y);
    // Pressing on a row starts a drag and captures the mouse, so the moves that follow reach the
    // list even outside it.
    MouseDown(Button::Left, row0.x, row0.y);
    EXPECT_TRUE(list->IsDragging());
    EXPECT_EQ(Manager()->GetMouseCapture(), list);
    // Thirty pixels below the list's bottom edge.
    const std::int32_t below = Y + list->GetSize().cy + 30;
    MouseMove(row0.x, below);
    const std::int32_t start = list->GetSelectedIndex();
    EXPECT_GE(start, 0);
    Frames(9);
    EXPECT_EQ(list->GetSelectedIndex(), start) << "no tick before 100 ms";
    Frames(2);
    EXPECT_EQ(list->GetSelectedIndex(), start + 1);
    Frames(11);
    EXPECT_EQ(list->GetSelectedIndex(), start + 2);
    // Releasing the button ends the drag and the capture, which stops the timed selection steps.
    MouseUp(Button::Left, row0.x, below);
    EXPECT_FALSE(list->IsDragging());
    EXPECT_EQ(Manager()->GetMouseCapture(), nullptr);
    Frames(20);
    EXPECT_EQ(list->GetSelectedIndex(), start + 2) << "the release ends the auto-scroll";

    // A double click on a selected item tells the parent once.
    MakeList(false, Letters(3));
    ClickRow(1);
    // The plain click selected row 1 first, so the double click lands on a selected item.
    DoubleClick(Button::Left, Row(1).x, Row(1).y);
    MouseUp(Button::Left, Row(1).x, Row(1).y);
    EXPECT_EQ(parent->Of("LBoxDClk").size(), 1u);
    EXPECT_EQ(parent->Of("LBoxDClk")[0].second, list->GetHandle()) << "the sender";
    list->RemoveAllItems();
    // With no items there is no selection, so the same double click sends nothing.
    DoubleClick(Button::Left, Row(1).x, Row(1).y);
    MouseUp(Button::Left, Row(1).x, Row(1).y);
    EXPECT_EQ(parent->Of("LBoxDClk").size(), 1u) << "nothing selected, nothing told";
}

TEST_F(ListBoxTest, WheelScrollsByNotchesWhileFocused)
{
    MakeList(false, Letters(10));
    ClickRow(0);
    // The scroll position is set through the bar, and the frame passes it on to the list's top
    // index.
    list->GetScrollBar()->SetScrollPos(3);
    Frame();
    EXPECT_EQ(list->GetTopIndex(), 3);
    const struct
    {
        std::int32_t delta;
        std::int32_t top;
    } steps[] = {{120, 2}, {60, 2}, {-240, 4}, {-119, 4}};
    for (const auto& step : steps)
    {
        Wheel(step.delta, Row(1).x, Row(1).y);
        Frame();
        EXPECT_EQ(list->GetTopIndex(), step.top) << step.delta;
    }
    // Without the focus the wheel must not scroll the list, so the top index stays at 4.
    Manager()->KillFocus();
    Wheel(120, Row(1).x, Row(1).y);
    Frame();
    EXPECT_EQ(list->GetTopIndex(), 4) << "without the focus the wheel goes elsewhere";
}

TEST_F(ListBoxTest, KeysStayWithTheListExceptEscape)
{
    MakeList(false, Letters(10));
    ClickRow(0);
    for (std::uint32_t key :
         {Platform::VK_DOWN, Platform::VK_UP, Platform::VK_END, Platform::VK_HOME, Platform::VK_PRIOR,
          Platform::VK_NEXT, Platform::VK_LEFT, Platform::VK_RETURN, static_cast<std::uint32_t>('A')})
    {
        KeyPress(key);
    }
    // None of the navigation keys, Return or 'A' reach the parent as a key event.
    EXPECT_TRUE(parent->Codes({"sKeyDown", "sKeyUp"}).empty());
    EXPECT_EQ(list->GetSelectedIndex(), 0) << "Home selects the first item";
    EXPECT_EQ(list->GetCaret(), 0) << "Home and End leave the caret";

    // Escape is the one key passed on to the parent.
    KeyDown(Platform::VK_ESCAPE);
    const auto escapes = parent->Of("sKeyDown");
    ASSERT_EQ(escapes.size(), 1u);
    EXPECT_EQ(escapes[0].first, 266u);

    // A disabled list (which the focus leaves) takes keys and does nothing.
    list->SetDisabled(true);
    // The handlers are called directly because a disabled list loses the focus; both report the
    // key as taken yet leave the selection unchanged.
    EXPECT_TRUE(list->OnKeyDown(275, 0));
    EXPECT_TRUE(list->OnCharKey('b', 0));
    EXPECT_EQ(list->GetSelectedIndex(), 0);
}

TEST_F(ListBoxTest, PaintsRowsIconsSelectionFrameAndBar)
{
    // Writes a 12 × 12 bitmap filled with IconRed for the even rows' icons.
    const std::string icon = WriteBitmap("icon.png", 12, 12, IconRed);
    MakeList(false, {}, 200);
    for (int i = 0; i < 10; ++i)
    {
        list->AddItem(("Item " + std::to_string(i)).c_str(),
                      i % 2 == 0 ? UILib::CBitmap(icon.c_str()) : UILib::CBitmap());
    }
    list->Select(1);
    // A second list of the same height, placed beside the first, shows how a disabled list is
    // painted.
    auto* disabled = Make<CListBox>(260, 20, 200, list->GetSize().cy, parent);
    for (const char* text : {"First", "Second", "Third"})
    {
        disabled->AddItem(text);
    }
    disabled->Select(1);
    disabled->SetDisabled(true);
    Frame();
    Compose();
    EXPECT_FALSE(SavePicture("listbox").empty());

    // The screen y of the middle of row 1, the selected row.
    const std::int32_t rowY = [&](std::int32_t row) { return Y + top + row * rh + rh / 2; }(1);
    EXPECT_EQ(list->GetIconWidth(), 12);
    EXPECT_EQ(Pixel(X + 150, Row(0).y), White) << "inside, beside the text";
    EXPECT_EQ(Pixel(X + 150, rowY), Highlight) << "the selected row";
    EXPECT_EQ(Pixel(X + 4, rowY), Highlight) << "the highlight starts at the inner left";
    EXPECT_EQ(Pixel(X + 6, Row(0).y), IconRed) << "the icon column starts at the window's left edge";
    EXPECT_EQ(Pixel(X, Y), FrameOuterTopLeft);
    EXPECT_EQ(Pixel(260 + 150, rowY), White) << "a disabled list shows no selection";
    EXPECT_EQ(Pixel(260, 20), FrameOuterTopLeft);

    // The bar paints over the right end of the rows.
    const UILib::CScrollBar* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // The bar's right edge lies at the list's inside right edge, 200 wide less the 2-pixel border.
    EXPECT_EQ(bar->GetPosition().x + bar->GetSize().cx, 200 - 2);
    // The middle of the bar in the selected row is not the highlight colour, so the bar is drawn
    // over the row.
    EXPECT_NE(Pixel(X + bar->GetPosition().x + bar->GetSize().cx / 2, rowY), Highlight);
}

} // namespace
