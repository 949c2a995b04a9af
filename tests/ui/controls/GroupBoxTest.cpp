/*
 * Checks the group box's client area, a transparent child window placed at the theme's insets that
 * receives the children loaded from a layout and that moves and resizes when another theme or a
 * new size changes the insets. The group box reports the client area's children as its own. The
 * second test composes two boxes over red panels and probes pixels to find the frame lines and to
 * see where the background has been left out.
 */
#include "ControlBench.h"
#include "PropertyAccess.h"

#include "ui/Panel.h"
#include "ui/StandardVisualization.h"
#include "ui/Visualization.h"
#include "ui/controls/Button.h"
#include "ui/controls/GroupBox.h"

using namespace ControlBench;
using BaseLib::CColor;
using BaseLib::CPoint;
using BaseLib::CSize;
using UILib::CGroupBox;
using UILib::CWindow;

namespace
{

// The standard theme's group box insets: left 5, top 20, right 5, bottom 5.
constexpr std::int32_t InsetLeft = 5;
// The right and bottom insets, 5 each, appear only as numbers in the size checks.
constexpr std::int32_t InsetTop = 20;

// The standard theme with wider group box insets: left 12, top 30, right 8, bottom 6.
class CWideInsetTheme : public UILib::CStandardVisualization
{
public:
    // Changes only the four group box insets and keeps every other metric of the standard theme.
    CWideInsetTheme()
    {
        m_metrics.groupBoxInsetLeft = 12;
        m_metrics.groupBoxInsetTop = 30;
        m_metrics.groupBoxInsetRight = 8;
        m_metrics.groupBoxInsetBottom = 6;
    }
};
constexpr std::uint32_t WideInsetTag = 0x57494445; // "WIDE"

class GroupBoxTest : public ControlTest
{
};

TEST_F(GroupBoxTest, LayoutChildrenSitInTheClientAreaAtTheInsets)
{
    const std::string path = WriteLayout("group.xml", R"xml(
<window type="CGroupBox">
  <property name="Text" value="Options"/>
  <property name="Size" value="(200, 120)"/>
  <property name="Position" value="(40, 30)"/>
  <window type="CButton">
    <property name="Name" value="apply"/>
    <property name="Position" value="(10, 8)"/>
  </window>
  <window type="CCheckBox"><property name="Name" value="again"/></window>
</window>
)xml");
    // The cast gives null when the layout's top window is not a group box, and the ASSERT then
    // stops the test.
    auto* group = dynamic_cast<CGroupBox*>(Factory()->LoadLayout(path, RootWindow()));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetDebugDescription(), BaseLib::CString("CGroupBox Label = Options"));
    CWindow* clientArea = group->GetClientArea();
    ASSERT_NE(clientArea, nullptr);
    EXPECT_EQ(group->FindChildByName("__clientarea", false, "CTransparentWindow"), clientArea);
    EXPECT_TRUE(clientArea->IsTransparent());
    EXPECT_EQ(clientArea->GetPosition(), CPoint(InsetLeft, InsetTop));
    // 200 by 120 minus the insets gives 190 by 95.
    EXPECT_EQ(clientArea->GetSize(), CSize(200 - 5 - 5, 120 - 20 - 5));

    // The child count and the child handles pass through to the client area, so the two layout
    // windows are counted and the client area is not; apply comes first because it is first in the
    // layout.
    ASSERT_EQ(group->GetChildCount(), 2) << "the client area's children, not the client area";
    CWindow* apply = clientArea->FindChildByName("apply", false);
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(group->GetChildHandle(0), apply->GetHandle());
    // Screen position is box position plus inset plus child position: 40 + 5 + 10 = 55 and 30 + 20
    // + 8 = 58.
    EXPECT_EQ(apply->GetScreenPosition(), CPoint(40 + InsetLeft + 10, 30 + InsetTop + 8));

    // Another theme moves and resizes the client area; the children stay where they are in it.
    UILib::CVisualizationRegistry::GetInstance()->Register(WideInsetTag,
                                                           [] { return new CWideInsetTheme(); });
    // The theme must be registered under its tag before SetVisualization can select it.
    group->SetVisualization(WideInsetTag);
    EXPECT_EQ(clientArea->GetPosition(), CPoint(12, 30));
    // 200 - 12 - 8 = 180 wide and 120 - 30 - 6 = 84 high.
    EXPECT_EQ(clientArea->GetSize(), CSize(200 - 12 - 8, 120 - 30 - 6));
    EXPECT_EQ(apply->GetPosition(), CPoint(10, 8));
    EXPECT_EQ(apply->GetScreenPosition(), CPoint(40 + 12 + 10, 30 + 30 + 8));
    group->SetSize(150, 100);
    // A new box size keeps the current theme's insets: 130 by 64.
    EXPECT_EQ(clientArea->GetSize(), CSize(150 - 12 - 8, 100 - 30 - 6));
}

TEST_F(GroupBoxTest, TheFrameIsDrawnAndTheBackgroundCanBeLeftOut)
{
    // Red panels behind both boxes show where a box lets them through.
    for (const std::int32_t x : {20, 260})
    {
        // The panels are made before the boxes, so each box draws on top of one.
        Make<UILib::CPanel>(x, 20, 200, 140)->SetColor(CColor(255, 0, 0, 255));
    }
    auto* filled = Make<CGroupBox>(20, 20, 200, 140);
    filled->SetText("Filled");
    auto* open = Make<CGroupBox>(260, 20, 200, 140);
    open->SetText("Without background");
    Make<UILib::CButton>(10, 10, 80, 24, filled)->SetText("Inside");
    // Turning the Background property off also makes the box transparent.
    SetProperty(*open, "Background", "false");
    EXPECT_TRUE(open->IsTransparent());
    Compose();

    // The sample lies well inside the frame, away from the caption and the button.
    EXPECT_EQ(Pixel(20 + 100, 20 + 100), StandardPalette(0)) << "the background hides the panel";
    EXPECT_EQ(Pixel(260 + 100, 20 + 100), CColor(255, 0, 0, 255)) << "without it the panel shows";
    // The frame's left edge: the outer shadow line, then the light one inside it.
    for (const std::int32_t x : {20, 260})
    {
        // Both boxes draw the same frame, with or without a background.
        EXPECT_EQ(Pixel(x, 20 + 60), StandardPalette(17));
        EXPECT_EQ(Pixel(x + 1, 20 + 60), StandardPalette(14));
    }
    EXPECT_FALSE(SavePicture("groupbox").empty());
}

} // namespace
