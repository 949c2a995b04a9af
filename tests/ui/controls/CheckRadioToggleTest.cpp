/*
 * Drives check boxes, radio buttons and toggle buttons with the bench's simulated clicks, key
 * presses and property writes, then compares each control's state with the notification codes that
 * a CRecordingWindow parent logged. Notifications are posted, so every check of a parent's log
 * comes after a Frame. Pixel checks read the picture only after Compose. The fixture adds three
 * helpers: Senders collects the sender handles of one code, Metrics reads the root visualization's
 * mark sizes, and CountOther counts pixels that differ from a colour.
 */
#include "ControlBench.h"
#include "PropertyAccess.h"

#include "platform/os/KeyState.h"
#include "ui/Visualization.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/ToggleButton.h"

#include <functional>

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CRect;
using UILib::CCheckBox;
using UILib::CRadioButton;
using UILib::CToggleButton;
using Codes = std::vector<std::string>;

namespace
{

const CColor White(255, 255, 255, 255);
// Palette entry 0 is the expected fill of a toggle's face and of a pushed check box's interior.
const CColor Face = StandardPalette(0);

class CheckRadioToggle : public ControlTest
{
protected:
    // Frames until the posted notifications arrived, then the parent's codes and senders of one kind.
    std::vector<UILib::Handle> Senders(CRecordingWindow* parent, const char* code)
    {
        Frame();
        std::vector<UILib::Handle> senders;
        for (const RecordedMessage& m : parent->Of(code))
        {
            // The second member of a record is the sender's handle; the log keeps arrival order,
            // so callers can check which control notified first.
            senders.push_back(m.second);
        }
        return senders;
    }
    const UILib::CVisualizationMetrics& Metrics()
    {
        return UILib::VisualizationOf(*RootWindow())->GetMetrics();
    }
    // Pixels of the rectangle that are not colour.
    int CountOther(const CRect& rect, CColor colour)
    {
        // The rectangle is half-open: top and left count, bottom and right do not. CRect(12, 14,
        // 20, 22) covers 8 × 8 = 64 pixels.
        int count = 0;
        for (std::int32_t y = rect.top; y < rect.bottom; ++y)
        {
            for (std::int32_t x = rect.left; x < rect.right; ++x)
            {
                count += Pixel(x, y) == colour ? 0 : 1;
            }
        }
        return count;
    }
};

TEST_F(CheckRadioToggle, CheckBoxCyclesByClickSpaceAndDoubleClick)
{
    // Each case starts a fresh box at state 0 and runs act once per entry of states. For tri-state
    // clicks that traces 0 → 1 → 2 → 0 → 1, which is {1, 2, 0, 1}.
    struct Case
    {
        const char* what;
        bool triState;
        std::function<void(CCheckBox*)> act;
        std::vector<int> states; // after each act
    };
    // (55, 60) lies inside the box placed at (50, 50) with size 120 × 20.
    const auto click = [this](CCheckBox*) { Click(55, 60); };
    const auto textClick = [this](CCheckBox* box) {
        // A click on the text lands on the label, which takes the focus; the space then bubbles up.
        const UILib::CLabel* label = box->GetLabel();
        const BaseLib::CPoint at = label->GetScreenPosition();
        Click(at.x + 2, at.y + 2);
    };
    const auto space = [this](CCheckBox*) { KeyPress(Platform::VK_SPACE); };
    const Case cases[] = {
        {"two-state by clicks", false, click, {1, 0, 1}},
        {"tri-state by clicks", true, click, {1, 2, 0, 1}},
        {"tri-state by space on the focused box",
         true,
         [this, space](CCheckBox* box) {
             // Activating the box gives it the focus, so the space key press reaches it.
             Manager()->ActivateWindow(box->GetHandle(), true);
             space(box);
         },
         {1, 2, 0}},
        {"two-state by space after a click on the text",
         false,
         [textClick, space](CCheckBox* box) {
             // Only the first act (state 0) clicks the text. Later acts press space, which reaches
             // the box from the focused label.
             if (box->GetState() == 0)
             {
                 textClick(box); // 0 → 1 with the focus left on the label
             }
             else
             {
                 space(box);
             }
         },
         {1, 0, 1}},
        {"tri-state by double clicks: two steps each",
         true,
         [this](CCheckBox*) {
             // The first press and release, then the second press arriving as a double click.
             Click(55, 60);
             // A click plus a double click advances a tri-state box two steps per act: 0 → 1 → 2,
             // then 2 → 0 → 1, then 1 → 2 → 0, giving {2, 1, 0}.
             DoubleClick(Button::Left, 55, 60);
             MouseUp(Button::Left, 55, 60);
         },
         {2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new parent per case keeps earlier cases' logs and focus out of this one.
        CRecordingWindow* parent = Make<CRecordingWindow>(0, 0, 300, 200);
        CCheckBox* box = Make<CCheckBox>(50, 50, 120, 20, parent);
        box->SetText("Check");
        box->SetTriState(c.triState);
        CCallbackRecorder<CCheckBox*> changes;
        box->SetOnChange(changes.Record());
        std::vector<int> seen;
        for (std::size_t i = 0; i < c.states.size(); ++i)
        {
            c.act(box);
            seen.push_back(box->GetState());
        }
        EXPECT_EQ(seen, c.states);
        Frame();
        // A check box reports through CBoxChng and never through BtnClick.
        EXPECT_TRUE(parent->Of("BtnClick").empty());
        // Each OnChange callback pairs with one posted CBoxChng.
        EXPECT_EQ(parent->Of("CBoxChng").size(), changes.calls.size());
        // This is at least, not equal: the double-click case makes two changes per act, 6 for its
        // 3 acts.
        EXPECT_GE(changes.calls.size(), c.states.size());
        // Deleting the parent and framing clears the tree before the next case clicks the same
        // coordinates.
        UILib::CWindow::Delete(parent);
        Frame();
    }
}

TEST_F(CheckRadioToggle, CheckBoxStateRulesAreSilent)
{
    CRecordingWindow* parent = Make<CRecordingWindow>(0, 0, 300, 200);
    CCheckBox* box = Make<CCheckBox>(10, 10, 100, 20, parent);
    // A two-state box ignores "Default", so its state stays 0.
    SetProperty(*box, "State", "Default");
    EXPECT_EQ(box->GetState(), 0) << "undecided needs tri-state";
    SetProperty(*box, "Tri-State", "true");
    // "Tri-State" is written first because "Default" is taken only when tri-state is already on.
    SetProperty(*box, "State", "Default");
    EXPECT_EQ(box->GetState(), 2);
    EXPECT_EQ(Property(*box, "State"), "Default");
    box->SetTriState(false);
    EXPECT_EQ(box->GetState(), 0) << "switching tri-state off while undecided unchecks";
    // Both out-of-range writes leave the box at 0.
    box->SetState(3);
    box->SetState(-1);
    EXPECT_EQ(box->GetState(), 0) << "values outside 0 … 2 are ignored";
    box->SetState(1);
    // Writing "Undecided" to a two-state box at state 1 leaves it reading "Unchecked", not 1.
    SetProperty(*box, "State", "Undecided");
    EXPECT_EQ(Property(*box, "State"), "Unchecked");
    Frame();
    EXPECT_TRUE(parent->Of("CBoxChng").empty());
    // The label part is empty because no text was set.
    EXPECT_EQ(box->GetDebugDescription(), BaseLib::CString("CCheckBox Label = "));
}

TEST_F(CheckRadioToggle, RadioButtonsClearTheirSiblingsOnly)
{
    CRecordingWindow* parent = Make<CRecordingWindow>(0, 0, 300, 200);
    CRadioButton* radios[3];
    for (int i = 0; i < 3; ++i)
    {
        // The radios sit at y 10, 40 and 70 under one parent. The radio under other forms a
        // separate group.
        radios[i] = Make<CRadioButton>(10, 10 + 30 * i, 100, 20, parent);
        EXPECT_FALSE(radios[i]->GetSelected()) << "a new radio button is not selected";
    }
    CRecordingWindow* other = Make<CRecordingWindow>(320, 0, 300, 200);
    CRadioButton* elsewhere = Make<CRadioButton>(10, 10, 100, 20, other);
    elsewhere->SetSelected(true);
    radios[0]->SetSelected(true);
    Frame();
    parent->log.clear();
    other->log.clear();

    // (15, 50) is inside the second radio's rectangle, 40 … 60 in y, at its left edge.
    Click(15, 50); // the second's mark
    EXPECT_TRUE(radios[1]->GetSelected());
    EXPECT_FALSE(radios[0]->GetSelected());
    EXPECT_EQ(Senders(parent, "RBtnChng"),
              (std::vector<UILib::Handle>{radios[1]->GetHandle(), radios[0]->GetHandle()}));
    EXPECT_TRUE(parent->Of("BtnClick").empty());
    // Only radios under the same parent are cleared; the one under other keeps its selection and
    // stays silent.
    EXPECT_TRUE(elsewhere->GetSelected());
    EXPECT_TRUE(other->Of("RBtnChng").empty());

    // Suppressed: the clicked one changes silently and leaves its siblings alone.
    parent->log.clear();
    // Suppressing only radios[2] leaves radios[1] selected as well, so two siblings end up
    // selected.
    radios[2]->SuppressEvents();
    Click(15, 80);
    radios[2]->ResumeEvents();
    EXPECT_TRUE(radios[2]->GetSelected());
    EXPECT_TRUE(radios[1]->GetSelected());
    EXPECT_TRUE(Senders(parent, "RBtnChng").empty());
}

TEST_F(CheckRadioToggle, GroupedToggleButtonsAndUntoggling)
{
    CRecordingWindow* parent = Make<CRecordingWindow>(0, 0, 400, 200);
    CToggleButton* a = Make<CToggleButton>(10, 10, 80, 30, parent);
    CToggleButton* b = Make<CToggleButton>(100, 10, 80, 30, parent);
    // loose is not grouped, so grouped changes never touch it.
    CToggleButton* loose = Make<CToggleButton>(190, 10, 80, 30, parent);
    a->SetGrouped(true);
    b->SetGrouped(true);
    loose->SetState(true);
    a->SetState(true);
    Frame();
    parent->log.clear();

    // (140, 25) lies in b, which spans 100 … 180 in x.
    Click(140, 25); // b on: a off, the ungrouped one stays on
    EXPECT_TRUE(b->GetState());
    EXPECT_FALSE(a->GetState());
    EXPECT_TRUE(loose->GetState());
    Frame();
    // Codes keeps only the listed codes, in arrival order: two changes (a, then b) and then b's
    // click.
    EXPECT_EQ(parent->Codes({"TBtnChng", "BtnClick"}), (Codes{"TBtnChng", "TBtnChng", "BtnClick"}));
    EXPECT_EQ(parent->Of("TBtnChng")[0].second, a->GetHandle())
        << "the siblings change before the clicked one";
    EXPECT_EQ(parent->Of("TBtnChng")[1].second, b->GetHandle());

    // Untoggling forbidden: clicks on an "on" button do nothing at all.
    SetProperty(*b, "Allow Untoggle", "false");
    parent->log.clear();
    // b is on and may not untoggle, so the click changes nothing and posts neither code.
    Click(140, 25);
    EXPECT_TRUE(b->GetState());
    Frame();
    EXPECT_TRUE(parent->Codes({"TBtnChng", "BtnClick"}).empty());

    // Allowed: a click turns it off and clicks.
    Click(230, 25);
    EXPECT_FALSE(loose->GetState());
    Frame();
    EXPECT_EQ(parent->Codes({"TBtnChng", "BtnClick"}), (Codes{"TBtnChng", "BtnClick"}));
}

TEST_F(CheckRadioToggle, PropertyChangesNotifyExceptTheCheckBoxState)
{
    CRecordingWindow* parent = Make<CRecordingWindow>(0, 0, 400, 200);
    CRadioButton* radio = Make<CRadioButton>(10, 10, 80, 20, parent);
    CToggleButton* toggle = Make<CToggleButton>(10, 40, 80, 30, parent);
    CCheckBox* box = Make<CCheckBox>(10, 80, 80, 20, parent);
    SetProperty(*radio, "Selected", "true");
    SetProperty(*toggle, "State", "true");
    SetProperty(*box, "State", "Checked");
    Frame();
    // The radio and toggle property writes notify; the check box's State write is silent, although
    // the state does change.
    EXPECT_EQ(parent->Codes({"RBtnChng", "TBtnChng", "CBoxChng"}), (Codes{"RBtnChng", "TBtnChng"}));
    EXPECT_EQ(box->GetState(), 1);
}

TEST_F(CheckRadioToggle, ToggleFaceShowsDownAndDownHoverBitmaps)
{
    CToggleButton* toggle = Make<CToggleButton>(10, 10, 40, 40);
    toggle->SetNormalBitmapFile(WriteBitmap("n.png", 20, 20, CColor(0, 0, 255, 255)).c_str());
    toggle->SetDownBitmapFile(WriteBitmap("d.png", 20, 20, CColor(0, 255, 0, 255)).c_str());
    SetProperty(*toggle, "Bitmap 'down and mouse over'",
                WriteBitmap("dm.png", 20, 20, CColor(255, 0, 0, 255)));
    // The toggle spans 10 … 50, so (30, 30) is its centre and lies over the 20 × 20 bitmap.
    const auto centre = [this] {
        Compose();
        return Pixel(30, 30);
    };
    // The pointer is moved away first, so the first frames show no hover.
    MouseMove(300, 300);
    EXPECT_EQ(centre(), CColor(0, 0, 255, 255));
    toggle->SetState(true);
    EXPECT_EQ(centre(), CColor(0, 255, 0, 255));
    // Down and hovered shows the red "down and mouse over" bitmap.
    MouseMove(30, 30);
    EXPECT_EQ(centre(), CColor(255, 0, 0, 255));
    // Once off, the face is the blue normal bitmap again, even with the pointer still over it.
    toggle->SetState(false);
    EXPECT_EQ(centre(), CColor(0, 0, 255, 255));
}

TEST_F(CheckRadioToggle, PixelsOfMarksAndFramesAndThePicture)
{
    const UILib::CVisualizationMetrics& m = Metrics();
    UILib::CWindow* panel = Make<UILib::CWindow>(0, 0, 400, 300);
    CCheckBox* boxes[3];
    const char* texts[3] = {"Unchecked", "Checked", "Undecided"};
    for (int i = 0; i < 3; ++i)
    {
        // Box i gets state i: unchecked, checked, undecided.
        boxes[i] = Make<CCheckBox>(10, 10 + 25 * i, 120, 20, panel);
        boxes[i]->SetTriState(true);
        boxes[i]->SetText(texts[i]);
        boxes[i]->SetState(i);
    }
    CRadioButton* radios[3];
    for (int i = 0; i < 3; ++i)
    {
        radios[i] = Make<CRadioButton>(150, 10 + 25 * i, 120, 20, panel);
        radios[i]->SetText(i == 0 ? "Selected" : "Clear");
    }
    radios[0]->SetSelected(true);
    CToggleButton* toggles[4];
    const char* toggleTexts[4] = {"Off", "On", "Hovered", "Disabled"};
    for (int i = 0; i < 4; ++i)
    {
        // The toggles sit at x 10, 100, 190 and 280, each 80 × 30 at y 100.
        toggles[i] = Make<CToggleButton>(10 + 90 * i, 100, 80, 30, panel);
        toggles[i]->SetText(toggleTexts[i]);
    }
    toggles[1]->SetState(true);
    toggles[3]->SetDisabled(true);
    // (230, 115) is inside toggles[2], the "Hovered" one.
    MouseMove(230, 115);
    Compose();

    // Check box interiors (inside the 2-pixel frame): white, the mark at the inner corner in states 1 and 2.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // The mark square is centred in the 20-pixel row. A height of 13 gives an offset of (20 −
        // 13) / 2 = 3 by integer division.
        const std::int32_t top = 10 + 25 * i + (20 - m.checkBoxHeight) / 2;
        const CRect inner(12, top + 2, 10 + m.checkBoxWidth - 2, top + m.checkBoxHeight - 2);
        // The far inner corner stays white in every state.
        EXPECT_EQ(Pixel(inner.right - 1, inner.bottom - 1), White);
        // The interior must be all white at state 0 and must show some mark at states 1 and 2.
        const int marked = CountOther(inner, White);
        EXPECT_EQ(marked > 0, i > 0);
    }
    // Radio marks: the selected one differs from a clear one.
    const std::int32_t radioTop = 10 + (20 - m.radioButtonHeight) / 2;
    int differing = 0;
    for (std::int32_t y = 0; y < m.radioButtonHeight; ++y)
    {
        for (std::int32_t x = 0; x < m.radioButtonWidth; ++x)
        {
            // Each pixel of the selected radio's mark square is compared with the same pixel of
            // the clear radio 25 rows below.
            differing += Pixel(150 + x, radioTop + y) == Pixel(150 + x, radioTop + 25 + y) ? 0 : 1;
        }
    }
    EXPECT_GT(differing, 0);
    // Toggle frames: on has the black outline of frame 5, off (unfocused) the light edge of frame 2.
    EXPECT_EQ(Pixel(100, 100), CColor(0, 0, 0, 255));
    // (10, 100) is the top-left pixel of toggles[0], which is off.
    EXPECT_EQ(Pixel(10, 100), StandardPalette(14));
    // (50, 127) lies inside the off toggle, three rows above its bottom edge, and shows the face
    // colour.
    EXPECT_EQ(Pixel(50, 115 + 12), Face);
    // An empty path from SavePicture means nothing was written.
    EXPECT_FALSE(SavePicture("check_radio_toggle").empty());

    // A pushed check box draws its interior grey.
    MouseDown(Button::Left, 15, 20);
    Compose();
    const std::int32_t top = 10 + (20 - m.checkBoxHeight) / 2;
    EXPECT_EQ(Pixel(10 + m.checkBoxWidth - 3, top + m.checkBoxHeight - 3), Face);
    MouseUp(Button::Left, 15, 20);
}

TEST_F(CheckRadioToggle, LayoutLoadsAndReadsBack)
{
    // "Tri-State" is listed before "State", which lets "Default" be taken on load, as the state
    // rules test shows.
    const std::string path = WriteLayout("controls.xml", R"xml(
  <window type="CPanel"><property name="Name" value="panel"/>
    <property name="Size" value="(400, 300)"/>
    <window type="CCheckBox"><property name="Name" value="box"/>
      <property name="Text" value="Sound"/>
      <property name="Tri-State" value="true"/>
      <property name="State" value="Default"/>
    </window>
    <window type="CRadioButton"><property name="Name" value="r1"/><property name="Selected" value="true"/></window>
    <window type="CRadioButton"><property name="Name" value="r2"/><property name="Text" value="Two"/></window>
    <window type="CRadioButton"><property name="Name" value="r3"/></window>
    <window type="CToggleButton"><property name="Name" value="t1"/>
      <property name="Grouped" value="true"/>
      <property name="State" value="true"/>
    </window>
    <window type="CToggleButton"><property name="Name" value="t2"/>
      <property name="Grouped" value="true"/>
      <property name="Allow Untoggle" value="false"/>
    </window>
  </window>)xml");
    std::vector<UILib::CWindow*> windows;
    ASSERT_TRUE(Factory()->LoadLayoutWindows(path, RootWindow(), &windows));
    // Only the panel is top-level; the controls are its children.
    ASSERT_EQ(windows.size(), 1u);
    UILib::CWindow* panel = windows[0];
    const auto find = [panel](const char* name) {
        UILib::CWindow* window = panel->FindChildByName(name, false);
        EXPECT_NE(window, nullptr) << name;
        // When a name is missing, the panel is returned instead so the following calls still get a
        // window. The failure has already been reported.
        return window != nullptr ? window : panel;
    };
    EXPECT_EQ(Property(*find("box"), "State"), "Default");
    EXPECT_EQ(Property(*find("box"), "Text"), "Sound");
    EXPECT_EQ(Property(*find("r1"), "Selected"), "true");
    EXPECT_EQ(Property(*find("r3"), "Selected"), "false");
    EXPECT_EQ(Property(*find("r2"), "Text"), "Two");
    EXPECT_EQ(Property(*find("t1"), "State"), "true");
    EXPECT_EQ(Property(*find("t2"), "Allow Untoggle"), "false");
    EXPECT_EQ(Property(*find("t2"), "Grouped"), "true");
    EXPECT_STREQ(find("t1")->GetClassName(), "CToggleButton");
}

} // namespace
