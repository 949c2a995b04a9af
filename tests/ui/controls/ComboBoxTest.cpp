/*
 * Tests a combo box made of a read-only edit field and a button, both children, plus a list window
 * that is no child, driven through a bench that fakes frames, keys and mouse and composes pixels.
 * Each test builds the control with MakeCombo, which clears the recording parent's log so that
 * counts of "CombChng" and "sKeyDown" messages start at zero. Steps inside a test run in order and
 * share state, so each case starts where the last one left the control. Tests read whether the
 * list has a parent as the sign that it is shown.
 */
#include "ControlBench.h"
#include "PropertyAccess.h"

#include "platform/os/KeyState.h"
#include "ui/StandardVisualization.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/ScrollBar.h"

#include <functional>
#include <string>
#include <vector>

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CPoint;
using BaseLib::CSize;
using UILib::CComboBox;

namespace
{

// Colours the painting test compares pixels against: white for the list's inside, the palette's
// face for buttons, its highlight for the hovered entry, black for a pushed button's edge.
const CColor White(255, 255, 255, 255);
const CColor Face = StandardPalette(0);
const CColor Highlight = StandardPalette(3);
const CColor Black(0, 0, 0, 255);

// Fixture keeping pointers to the last parent, combo box and list that MakeCombo made; the tests
// reach every part through these.
class ComboBoxTest : public ControlTest
{
protected:
    // A 200 × 24 combo box at (x, y) in a recording parent covering the root, holding the entries.
    void MakeCombo(const std::vector<std::string>& entries, std::int32_t x = 40, std::int32_t y = 40,
                   UILib::CWindow* owner = nullptr)
    {
        // Without an owner, a root-sized recording parent is made so the combo box's notices are
        // logged.
        if (owner == nullptr)
        {
            parent = Make<CRecordingWindow>(0, 0, RootWidth, RootHeight);
            owner = parent;
        }
        combo = Make<CComboBox>(x, y, 200, 24, owner);
        for (const std::string& entry : entries)
        {
            combo->AddItem(entry.c_str());
        }
        // The list is fetched from the combo box because it is not among its children and cannot
        // be found as one.
        list = combo->GetList();
        // Pending work runs first, so any notices caused by the setup land in the log before it is
        // cleared.
        Frame();
        // When an owner is passed, parent keeps its old value (null in a fresh test), so nothing
        // is cleared and Changes() must not be called.
        if (parent != nullptr)
        {
            parent->log.clear();
        }
    }
    // Counts the combo box's change notices logged by the recording parent; parent must not be
    // null.
    std::size_t Changes() const { return parent->Of("CombChng").size(); }
    // Keys go to the focused window, so the edit field is activated before keys are sent.
    void FocusField() { Manager()->ActivateWindow(combo->GetEdit()->GetHandle(), true); }
    // The middle of an open list's row, in screen coordinates (the list unscrolled).
    CPoint ListRow(std::int32_t row) const
    {
        // With 15-pixel rows, as the size checks expect, row 2 lies at the list's top plus the top
        // border plus 30 plus 7; x is a fixed 50 in.
        const CPoint at = list->GetScreenPosition();
        return CPoint(at.x + 50, at.y + list->GetBorderWidths().top + row * list->GetRowHeight() +
                                     list->GetRowHeight() / 2);
    }
    CPoint ButtonCentre() const
    {
        // The centre uses integer halves of the button's size.
        const UILib::CWindow* button = combo->GetButton();
        const CPoint at = button->GetScreenPosition();
        return CPoint(at.x + button->GetSize().cx / 2, at.y + button->GetSize().cy / 2);
    }

    CRecordingWindow* parent = nullptr;
    CComboBox* combo = nullptr;
    // Held separately because the list is not a child of the combo box.
    CComboBox::CComboBoxList* list = nullptr;
};

TEST_F(ComboBoxTest, PartsIdentityAndProperties)
{
    MakeCombo({});
    ASSERT_NE(list, nullptr);
    // The edit field and button are found by name and class among the direct children only.
    EXPECT_EQ(combo->FindChildByName("__editcontrol", false, "CEditControl"), combo->GetEdit());
    EXPECT_EQ(combo->FindChildByName("__button", false, "CBasicButton"), combo->GetButton());
    EXPECT_EQ(combo->GetChildCount(), 2) << "the list is no child";
    EXPECT_EQ(list->GetName(), "__list");
    // A closed list has no parent.
    EXPECT_EQ(list->GetParent(), nullptr);
    EXPECT_TRUE(list->IsExemptFromModal());
    EXPECT_TRUE(list->HasOwnCanvas());
    EXPECT_FALSE(combo->GetEdit()->GetFrame());
    EXPECT_TRUE(combo->GetEdit()->GetReadOnly());
    EXPECT_EQ(combo->GetText(), "");

    struct Identity
    {
        UILib::CWindow* window;
        const char* className;
        const char* description;
        std::size_t properties;
    };
    // An entry is added so that the descriptions below carry "alpha" as content.
    combo->AddItem("alpha");
    // The list adds nothing to a window's list (one with its own canvas, as the list has).
    auto* plain = Make(0, 0, 10, 10);
    plain->CreateOwnCanvas();
    UILib::CPropertyList ownCanvasWindow;
    plain->GetProperties(ownCanvasWindow);
    for (const Identity& c : {Identity{combo, "CComboBox", "CComboBox Content = alpha", 15},
                              Identity{list, "CListBox", "CListBox", ownCanvasWindow.size()},
                              Identity{combo->GetEdit(), "CEditControl", "CEditControl Content = alpha", 23},
                              Identity{combo->GetButton(), "CBasicButton", "CBasicButton", 11}})
    {
        EXPECT_STREQ(c.window->GetClassName(), c.className);
        EXPECT_EQ(c.window->GetDebugDescription(), c.description);
        UILib::CPropertyList properties;
        c.window->GetProperties(properties);
        EXPECT_EQ(properties.size(), c.properties) << c.className;
    }
    EXPECT_EQ(Property(*combo, "Allow Any Text"), "false") << "a new combo box refuses other texts";
    EXPECT_EQ(Property(*combo, "Max List Height"), "200");
    // A non-number sets the limit to 0, and 20000 is cut to 10000.
    SetProperty(*combo, "Max List Height", "abc");
    EXPECT_EQ(combo->GetMaxListHeight(), 0);
    SetProperty(*combo, "Max List Height", "20000");
    EXPECT_EQ(combo->GetMaxListHeight(), 10000);
    UILib::CPropertyList properties;
    combo->GetProperties(properties);
    // The combo box's own four properties follow the 11 before them, at indices 11 to 14, making
    // the 15 counted above.
    const char* const own[] = {"Text", "Allow Any Text", "Frame", "Max List Height"};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(properties[11 + i].GetDescription()->GetName(), own[i]);
    }
    EXPECT_EQ(properties[11].GetDescription()->GetDescription(), "Text shown in the box");
}

TEST_F(ComboBoxTest, TextAndSelectionStayInStep)
{
    MakeCombo({"alpha", "beta"});
    EXPECT_EQ(combo->GetText(), "alpha") << "the first entry is shown";
    EXPECT_EQ(combo->GetSelection(), 0);

    // With other texts refused, a text that is no entry leaves text and selection as they were.
    combo->SetText("zeta");
    EXPECT_EQ(combo->GetText(), "alpha") << "no entry, no other texts: nothing changes";
    EXPECT_EQ(combo->GetSelection(), 0);
    combo->SetText("beta");
    EXPECT_EQ(combo->GetText(), "beta");
    EXPECT_EQ(combo->GetSelection(), 1);

    // Allowing any text makes the edit field writable.
    combo->SetAllowAnyText(true);
    EXPECT_FALSE(combo->GetEdit()->GetReadOnly());
    combo->SetText("zeta");
    EXPECT_EQ(combo->GetText(), "zeta");
    EXPECT_EQ(combo->GetSelection(), -1);
    // Switching back off with selection -1 falls back to the first entry and its text.
    combo->SetAllowAnyText(false);
    EXPECT_TRUE(combo->GetEdit()->GetReadOnly());
    EXPECT_EQ(combo->GetSelection(), 0) << "switched off without a selection: the first entry";
    EXPECT_EQ(combo->GetText(), "alpha");

    // Selection -1 empties the text.
    combo->SetSelection(-1);
    EXPECT_EQ(combo->GetText(), "");
}

TEST_F(ComboBoxTest, OneChangeNoticePerTextChange)
{
    MakeCombo({"red", "green", "blue"});
    CCallbackRecorder<CComboBox*> callback;
    combo->SetOnChange(callback.Record());
    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::size_t changes;
    };
    // Each case starts from the state the one before left: "the same entry" sends nothing because
    // selection 1 was already set, and the refused "purple" counts two notices, one for the text
    // and one for setting "red" back.
    const Case cases[] = {
        {"another entry", [&] { combo->SetSelection(1); }, 1},
        {"the same entry", [&] { combo->SetSelection(1); }, 0},
        {"an entry by text", [&] { combo->SetText("red"); }, 1},
        {"a refused text is set back", [&] { combo->GetEdit()->SetText("purple"); }, 2},
        {"while suppressed",
         [&] {
             combo->SuppressEvents();
             combo->SetSelection(2);
             combo->ResumeEvents();
         },
         0},
        {"typed characters with any text allowed",
         [&] {
             combo->SetAllowAnyText(true);
             FocusField();
             Char('x');
             Char('y');
         },
         2},
    };
    // The parent's log and the recorder are cleared per case, so each count covers that case
    // alone.
    for (const Case& c : cases)
    {
        parent->log.clear();
        callback.calls.clear();
        c.act();
        EXPECT_EQ(Changes(), c.changes) << c.name;
        EXPECT_EQ(callback.calls.size(), c.changes) << c.name;
        for (const RecordedMessage& m : parent->Of("CombChng"))
        {
            // Every notice must carry the combo box's handle as its second field.
            EXPECT_EQ(m.second, combo->GetHandle()) << c.name;
        }
    }
    // After typing "xy" into "red", the text matches no entry, so the selection is -1.
    EXPECT_EQ(combo->GetSelection(), -1) << "a typed text that is no entry";
    // The callback is cleared before the recorder goes out of scope, so the combo box holds no
    // callback into it.
    combo->SetOnChange({});
}

TEST_F(ComboBoxTest, TheListOpensHoversAndTakesOverOnEnterOnly)
{
    MakeCombo({"one", "two", "three", "four", "five"});
    FocusField();
    // Down on the focused, closed field opens the list.
    KeyPress(Platform::VK_DOWN);
    ASSERT_TRUE(combo->IsListOpen());
    EXPECT_EQ(list->GetParent(), RootWindow());
    // The list sits below the field: 40 plus the 2-pixel frame plus the field's 20.
    EXPECT_EQ(list->GetPosition(), CPoint(40, 40 + 2 + 20)) << "below the text";
    // Five 15-pixel rows plus 4 pixels of border.
    EXPECT_EQ(list->GetSize(), CSize(200, 5 * 15 + 4));
    // Focus moves to the list, yet the combo box still counts as focused.
    EXPECT_EQ(Manager()->GetFocus(), list->GetHandle());
    EXPECT_TRUE(combo->HasFocus());

    // Hovering moves only the list's selection, not the shown text.
    MouseMove(ListRow(2).x, ListRow(2).y);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(combo->GetText(), "one") << "hovering leaves the text";
    KeyPress(Platform::VK_DOWN);
    EXPECT_EQ(list->GetSelectedIndex(), 3) << "Down moves the open list's selection";
    // Enter takes over the hovered entry, closes the list, sends one notice and returns focus to
    // the field.
    KeyPress(Platform::VK_RETURN);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetText(), "four");
    EXPECT_EQ(Changes(), 1u);
    EXPECT_EQ(Manager()->GetFocus(), combo->GetEdit()->GetHandle());

    // Escape: the text stays and the list's selection names the shown entry again.
    KeyPress(Platform::VK_DOWN);
    ASSERT_TRUE(combo->IsListOpen());
    MouseMove(ListRow(1).x, ListRow(1).y);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    // Escape on the open list drops the hovered entry, brings the selection back to the shown
    // entry 3 and sends nothing to the parent.
    KeyPress(Platform::VK_ESCAPE);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetText(), "four");
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_EQ(Changes(), 1u);
    EXPECT_TRUE(parent->Of("sKeyDown").empty()) << "the open list's Escape stays with the combo box";
    EXPECT_EQ(Manager()->GetFocus(), combo->GetEdit()->GetHandle());

    // With the list closed, Escape goes on to the parent.
    KeyPress(Platform::VK_ESCAPE);
    ASSERT_EQ(parent->Of("sKeyDown").size(), 1u);
    // Exactly one key-down reaches the parent, its first field 266.
    EXPECT_EQ(parent->Of("sKeyDown")[0].first, 266u);
}

TEST_F(ComboBoxTest, MouseOpensChoosesAndCloses)
{
    MakeCombo({"one", "two", "three"});
    UILib::CWindow* edit = combo->GetEdit();
    // A point 20 right and 10 down inside the edit field.
    const CPoint field(edit->GetScreenPosition().x + 20, edit->GetScreenPosition().y + 10);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        bool open;
    };
    // After each step a frame runs, and the open state and the list's parent are checked against
    // the step's expectation.
    const Step steps[] = {
        {"the button opens", [&] { Click(ButtonCentre().x, ButtonCentre().y); }, true},
        {"the button again closes", [&] { Click(ButtonCentre().x, ButtonCentre().y); }, false},
        {"a click on the read-only field opens", [&] { Click(field.x, field.y); }, true},
        {"a click on the field again closes", [&] { Click(field.x, field.y); }, false},
        {"a click on an entry takes it over",
         [&] {
             Click(field.x, field.y);
             Click(ListRow(2).x, ListRow(2).y);
             EXPECT_EQ(combo->GetText(), "three");
             EXPECT_EQ(Changes(), 1u);
         },
         false},
        {"a drag above the first entry keeps it",
         [&] {
             Click(field.x, field.y);
             MouseMove(ListRow(0).x, ListRow(0).y);
             MouseDown(Button::Left, ListRow(0).x, ListRow(0).y);
             MouseMove(ListRow(0).x, list->GetScreenPosition().y - 10);
             EXPECT_EQ(list->GetSelectedIndex(), 0);
             MouseUp(Button::Left, ListRow(0).x, list->GetScreenPosition().y - 10);
             EXPECT_EQ(combo->GetText(), "one");
         },
         false},
        {"a click elsewhere closes",
         [&] {
             // Hovering row 1 and clicking far outside closes without taking it over; the
             // selection returns to row 0.
             Click(field.x, field.y);
             MouseMove(ListRow(1).x, ListRow(1).y);
             EXPECT_EQ(list->GetSelectedIndex(), 1);
             Click(500, 400);
             EXPECT_EQ(combo->GetText(), "one");
             EXPECT_EQ(list->GetSelectedIndex(), 0) << "the shown entry again";
         },
         false},
    };
    for (const Step& step : steps)
    {
        parent->log.clear();
        step.act();
        // Without this frame the posted button click would not have opened or closed the list yet.
        Frame(); // the button's click arrives posted
        EXPECT_EQ(combo->IsListOpen(), step.open) << step.name;
        EXPECT_EQ(list->GetParent() != nullptr, step.open) << step.name;
    }
}

TEST_F(ComboBoxTest, ListHeightAndPlacement)
{
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i)
    {
        twenty.push_back("Entry " + std::to_string(i));
    }
    struct Case
    {
        const char* name;
        std::int32_t y;
        std::int32_t maxHeight;
        std::int32_t listY;
        std::int32_t listHeight;
    };
    // At y 40 the list starts at 62 and is cut to 200; at y 400 it opens above, its bottom at 402
    // where the field begins; at y 180 a 300-high list fits neither above (182 minus 300 is
    // negative) nor fully below, and stays below; a 1000 limit takes all 20 rows, 304 pixels.
    const Case cases[] = {
        {"20 entries are cut to the default 200", 40, 200, 40 + 22, 200},
        {"near the root's bottom it opens above", 400, 200, 402 - 200, 200},
        {"no room above: it stays below", 180, 300, 180 + 22, 300},
        {"a larger limit takes every row", 40, 1000, 40 + 22, 20 * 15 + 4},
    };
    for (const Case& c : cases)
    {
        MakeCombo(twenty, 40, c.y);
        combo->SetMaxListHeight(c.maxHeight);
        combo->OpenList();
        EXPECT_EQ(list->GetPosition(), CPoint(40, c.listY)) << c.name;
        EXPECT_EQ(list->GetSize(), CSize(200, c.listHeight)) << c.name;
        const UILib::CScrollBar* bar = list->GetScrollBar();
        // A scroll bar exists only while the list is shorter than its 304 pixels of rows, and it
        // must also work inside a modal window.
        EXPECT_EQ(bar != nullptr, c.listHeight < 20 * 15 + 4) << c.name;
        if (bar != nullptr)
        {
            EXPECT_TRUE(bar->IsExemptFromModal()) << c.name;
        }
        combo->CloseList();
        // The parent is deleted and reset to null so the next MakeCombo builds a fresh one.
        UILib::CWindow::Delete(parent);
        parent = nullptr;
    }
}

TEST_F(ComboBoxTest, TheOpenListsOwnBarScrollsWithoutClosingIt)
{
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i)
    {
        twenty.push_back("Entry " + std::to_string(i));
    }
    MakeCombo(twenty);
    combo->SetAllowAnyText(true); // a click outside the list would close it
    FocusField();
    KeyPress(Platform::VK_DOWN);
    ASSERT_TRUE(combo->IsListOpen());
    const UILib::CScrollBar* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    // Button 1 of the list's scroll bar is clicked at its centre.
    const UILib::CWindow* down = bar->GetButton(1);
    const CPoint at = down->GetScreenPosition();
    Click(at.x + down->GetSize().cx / 2, at.y + down->GetSize().cy / 2);
    Frame();
    EXPECT_TRUE(combo->IsListOpen()) << "a click inside the list keeps it open";
    EXPECT_EQ(Manager()->GetFocus(), list->GetHandle()) << "and the list takes the focus back";
    // One click scrolls by one row; the shown text is untouched.
    EXPECT_EQ(list->GetTopIndex(), 1);
    EXPECT_EQ(combo->GetText(), "Entry 0");
}

TEST_F(ComboBoxTest, ResizingKeepsFieldAndButtonSideBySide)
{
    MakeCombo({"one"});
    // The field gets width minus 4 of frame minus the 15-pixel button, never below 0: 100 gives 81
    // with the button at 83, and 3 gives 0 with the button at 2.
    for (std::int32_t width : {200, 100, 300, 3})
    {
        combo->SetSize(width, 24);
        const UILib::CWindow* edit = combo->GetEdit();
        const UILib::CWindow* button = combo->GetButton();
        EXPECT_EQ(button->GetSize(), CSize(15, 20)) << width;
        EXPECT_EQ(edit->GetPosition(), CPoint(2, 2)) << width;
        EXPECT_EQ(edit->GetSize(), CSize(std::max(width - 4 - 15, 0), 20)) << width;
        EXPECT_EQ(button->GetPosition(), CPoint(2 + edit->GetSize().cx, 2)) << width;
    }
    combo->SetSize(200, 24);
    // Without a frame the field starts at 0,0 and the button grows to 18×24, leaving 182 for the
    // field.
    combo->SetFrame(false);
    EXPECT_EQ(combo->GetEdit()->GetPosition(), CPoint(0, 0));
    EXPECT_EQ(combo->GetButton()->GetSize(), CSize(18, 24));
    EXPECT_EQ(combo->GetEdit()->GetSize(), CSize(200 - 18, 24));
}

TEST_F(ComboBoxTest, InsideAModalDialog)
{
    auto* dialog = Make<CRecordingWindow>(100, 100, 300, 80);
    // The dialog owns the combo box, so notices and keys are read from its log, not from the
    // fixture's parent.
    MakeCombo({"one", "two", "three", "four", "five", "six"}, 20, 20, dialog);
    dialog->log.clear();
    Manager()->PushModalWindow(dialog);
    FocusField();
    KeyPress(Platform::VK_DOWN);
    ASSERT_TRUE(combo->IsListOpen());
    EXPECT_EQ(list->GetParent(), RootWindow()) << "the list floats in the layer root, outside the dialog";
    EXPECT_EQ(Manager()->GetFocus(), list->GetHandle());
    // Row 5 lies below the dialog's bottom at 180, yet the click on it works because the list is
    // exempt from the modal window.
    EXPECT_GT(ListRow(5).y, 100 + 80) << "the last entry lies outside the dialog";

    Click(ListRow(5).x, ListRow(5).y);
    EXPECT_FALSE(combo->IsListOpen());
    EXPECT_EQ(combo->GetText(), "six");
    EXPECT_EQ(dialog->Of("CombChng").size(), 1u);

    // With the list closed after the choice, Escape goes on to the dialog.
    KeyPress(Platform::VK_ESCAPE);
    ASSERT_EQ(dialog->Of("sKeyDown").size(), 1u) << "Escape reaches the dialog";
    EXPECT_EQ(dialog->Of("sKeyDown")[0].first, 266u);
    Manager()->RemoveModalWindow(dialog);
}

TEST_F(ComboBoxTest, PaintsTheButtonAndTheOpenListAboveOtherWindows)
{
    MakeCombo({"Red", "Green", "Blue", "Cyan"});
    // A button placed where the opened list will lie, to prove the list paints above it.
    auto* below = Make<UILib::CButton>(40, 70, 200, 120, parent);
    below->SetText("Below");
    Frame();
    Compose();
    const UILib::CWindow* button = combo->GetButton();
    const CPoint at = button->GetScreenPosition();
    EXPECT_EQ(Pixel(at.x + 3, at.y + 3), Face) << "the button's face";
    const UILib::CBitmap arrow(
        UILib::CStandardVisualization::GetImageFileName(UILib::CStandardVisualization::ImageScrollArrowDown));
    ASSERT_TRUE(arrow.IsValid());
    // The arrow image is expected centred in the button.
    const CPoint arrowAt(at.x + (button->GetSize().cx - arrow.GetWidth()) / 2,
                         at.y + (button->GetSize().cy - arrow.GetHeight()) / 2);
    int opaque = 0;
    for (std::int32_t y = 0; y < arrow.GetHeight(); ++y)
    {
        for (std::int32_t x = 0; x < arrow.GetWidth(); ++x)
        {
            const CColor pixel = arrow.GetPixels()[y * arrow.GetWidth() + x];
            // Only fully opaque pixels are compared, since the face shows through the others.
            if (pixel.GetAlpha() == 255)
            {
                ++opaque;
                EXPECT_EQ(Pixel(arrowAt.x + x, arrowAt.y + y), pixel) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, 0);
    // The combo box's top-left pixel belongs to its sunken frame.
    EXPECT_EQ(Pixel(40, 40), CColor(150, 150, 150, 255)) << "the combo box's sunken frame";

    MouseMove(ButtonCentre().x, ButtonCentre().y);
    MouseDown(Button::Left, ButtonCentre().x, ButtonCentre().y);
    Compose();
    // While the mouse is held, the button's top-left pixel turns black.
    EXPECT_EQ(Pixel(at.x, at.y), Black) << "pushed while held";
    MouseUp(Button::Left, ButtonCentre().x, ButtonCentre().y);
    Frame();
    ASSERT_TRUE(combo->IsListOpen());
    MouseMove(ListRow(1).x, ListRow(1).y);
    // Half a second is advanced so the fading list is fully shown before composing.
    Advance(500); // the list fades in
    Compose();
    EXPECT_FALSE(SavePicture("combobox_open").empty());
    // x 200 lies inside the list, which spans 40 to 240, and also over the button below.
    EXPECT_EQ(Pixel(200, ListRow(0).y), White) << "the list's inside over the button below";
    EXPECT_EQ(Pixel(200, ListRow(1).y), Highlight) << "the hovered entry";
    // With four rows the list ends at 126, so 20 below row 3's middle lies past it, on the button
    // below.
    EXPECT_EQ(Pixel(200, ListRow(3).y + 20), Face) << "the button below, past the list";
}

} // namespace
