/*
 * Tests the texture canvas: its defaults, its timed ramps for transparency, brightness, offset,
 * rotation and scaling, resizing, mapping screen points into a canvas and its parents, and its
 * property list; the last test covers the visualization registry. The test canvas supplies its own
 * pixel block and maps integer positions onto the float offset. The fixture holds the
 * window-system clock at 10.0 from SetUp until TearDown, so every ramp a test starts begins at
 * time 10, and later SetTimeOverride calls move the clock forward for the next update. SetProperty
 * looks a property up by its description name and sets it from text.
 */
#include "ui/TextureCanvas.h"
#include "foundation/TypeTag.h"
#include "ui/Clock.h"
#include "ui/Visualization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

using BaseLib::CPoint;
using BaseLib::CVector2;
using UILib::CTextureCanvas;

// A texture canvas that owns its pixels.
class CTestTextureCanvas : public CTextureCanvas
{
public:
    // Members are built after the base, so m_block already holds width * height colours when its
    // data pointer and the width are handed to SetPixels; the product is taken in std::size_t.
    CTestTextureCanvas(std::int32_t width, std::int32_t height)
        : CTextureCanvas(width, height), m_block(static_cast<std::size_t>(width) * height)
    {
        SetPixels(m_block.data(), width);
    }
    void Destroy() override { delete this; }
    std::uint32_t GetTypeTag() const override { return BaseLib::MakeTypeTag("TTEX"); }
    // Position and offset are one value here: GetPosition casts the float offset back to int,
    // which truncates toward zero (an offset of 10.7 reads as 10).
    void SetPosition(std::int32_t x, std::int32_t y) override
    {
        SetOffset(static_cast<float>(x), static_cast<float>(y));
    }
    CPoint GetPosition() const override
    {
        return CPoint(static_cast<std::int32_t>(m_offset.x), static_cast<std::int32_t>(m_offset.y));
    }
    // Drawing is not exercised by these tests, so both hooks do nothing.
    void BeginDraw() override {}
    void EndDraw(bool) override {}

private:
    // The pixels the base canvas points at; they live exactly as long as this object.
    std::vector<BaseLib::CColor> m_block;
};

// The window-system clock held at a time for one test.
class TextureCanvasTest : public ::testing::Test
{
protected:
    // TearDown passes -1.0, the value these tests use to stop holding the clock after each test.
    void SetUp() override { UILib::SetTimeOverride(10.0); }
    void TearDown() override { UILib::SetTimeOverride(-1.0); }

    // The list is built fresh on each call and the first property whose name matches is set; with
    // no match ADD_FAILURE records a failure but the test goes on.
    static void SetProperty(CTextureCanvas& canvas, const char* name, const std::string& text)
    {
        UILib::CPropertyList properties;
        canvas.GetProperties(properties);
        for (const auto& property : properties)
        {
            if (property.GetDescription()->GetName() == name)
            {
                property.SetFromString(text);
                return;
            }
        }
        ADD_FAILURE() << "no property " << name;
    }
};

TEST_F(TextureCanvasTest, ConstructedDefaults)
{
    CTestTextureCanvas canvas(100, 50);
    EXPECT_EQ(canvas.GetTransparencyLevel(), 255);
    EXPECT_EQ(canvas.GetBrightnessLevel(), 255);
    EXPECT_EQ(canvas.GetFilterMode(), 0);
    EXPECT_EQ(canvas.GetOffset(), CVector2(0, 0));
    EXPECT_EQ(canvas.GetScaling(), CVector2(1, 1));
    // The pivot starts at the centre of the size: 100 x 50 gives (50, 25).
    EXPECT_EQ(canvas.GetPivot(), CVector2(50, 25));
    EXPECT_EQ(canvas.GetRotation(), 0.0f);
    EXPECT_FALSE(canvas.GetContentChanged());
    EXPECT_FALSE(canvas.IsVertexShaderWanted());
    EXPECT_FALSE(canvas.IsAnimating());
    canvas.SetContentChanged(false);
    EXPECT_TRUE(canvas.GetContentChanged()); // set whatever the argument
    canvas.EnableVertexShader("shader.vsh");
    EXPECT_TRUE(canvas.IsVertexShaderWanted());
}

// Each case fades transparency from 255 to 0 over 0.5 s starting at 10.0. At 10.25 the fade is
// halfway, 255 * 0.5 = 127.5, read as 127; at 10.5 it reaches 0 and the update that gets there
// also ends it. The property cases set a fraction: 0.5 gives 127, 1.5 clamps to 255 and -0.1 to 0,
// and the fade keeps running after such a set.
TEST_F(TextureCanvasTest, RampsTable)
{
    struct Step
    {
        double time;
        std::string action; // "" = UpdateAnimations only
        int transparency;
        bool animatingAfter;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"fade runs out", {{10.25, "", 127, true}, {10.5, "", 0, false}, {11.0, "", 0, false}}},
        {"level set stops the fade",
         {{10.25, "", 127, true}, {10.3, "level 200", 200, false}, {10.5, "", 200, false}}},
        {"property keeps the fade",
         {{10.1, "property 0.5", 127, true}, {10.25, "", 127, true}, {10.5, "", 0, false}}},
        {"property clamps", {{10.0, "property 1.5", 255, true}, {10.0, "property -0.1", 0, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The clock is moved back for every case, since the previous case left it later; otherwise
        // the fade would start at that later time.
        UILib::SetTimeOverride(10.0);
        CTestTextureCanvas canvas(8, 8);
        canvas.FadeTransparencyTo(0.0f, 0.5f);
        for (const Step& step : c.steps)
        {
            // The clock is moved before the action, so the update below samples the ramp at
            // exactly step.time.
            UILib::SetTimeOverride(step.time);
            if (step.action == "level 200")
            {
                canvas.SetTransparencyLevel(200);
            }
            else if (step.action.rfind("property ", 0) == 0)
            {
                // substr(9) drops the nine characters of "property " and leaves the value text.
                SetProperty(canvas, "Transparency", step.action.substr(9));
                EXPECT_EQ(canvas.GetTransparencyLevel(), step.transparency);
                // Property steps skip UpdateAnimations and do not check animatingAfter.
                continue;
            }
            canvas.UpdateAnimations();
            EXPECT_EQ(canvas.GetTransparencyLevel(), step.transparency) << step.time;
            // IsAnimating is asked only after the update, so a ramp that ran out in that update
            // already reads as finished.
            const bool animating = canvas.IsAnimating();
            EXPECT_EQ(animating, step.animatingAfter) << step.time;
        }
    }
}

TEST_F(TextureCanvasTest, IsAnimatingOnTheLastStepAndZeroDurations)
{
    CTestTextureCanvas canvas(8, 8);
    canvas.MoveTo(20.0f, -4.0f, 1.0f);
    canvas.RotateTo(1.0f, 2.0f);
    // Both ramps started at 10.0: the move lasts 1 s and the rotation 2 s. At 10.5 IsAnimating
    // advances them, putting the offset halfway, (10, -2), and the rotation at 1.0 * 0.5 / 2 =
    // 0.25.
    UILib::SetTimeOverride(10.5);
    EXPECT_TRUE(canvas.IsAnimating());
    EXPECT_EQ(canvas.GetOffset(), CVector2(10.0f, -2.0f));
    EXPECT_FLOAT_EQ(canvas.GetRotation(), 0.25f);
    UILib::SetTimeOverride(12.0);
    EXPECT_TRUE(canvas.IsAnimating()); // the last ramps finish in this call
    EXPECT_FALSE(canvas.IsAnimating());
    EXPECT_EQ(canvas.GetOffset(), CVector2(20.0f, -4.0f));

    // A zero duration leaves the level at 255 until the next update, which jumps straight to 0 and
    // ends the ramp.
    canvas.FadeBrightnessTo(0.0f, 0.0f);
    EXPECT_EQ(canvas.GetBrightnessLevel(), 255);
    canvas.UpdateAnimations();
    EXPECT_EQ(canvas.GetBrightnessLevel(), 0);
    EXPECT_FALSE(canvas.IsAnimating());

    // A direct set ends both ramps of the pair.
    canvas.ScaleTo(3.0f, 3.0f, 1.0f);
    canvas.SetScaling(2.0f, 2.0f);
    EXPECT_FALSE(canvas.IsAnimating());
    EXPECT_EQ(canvas.GetScaling(), CVector2(2.0f, 2.0f));
}

TEST_F(TextureCanvasTest, ResizeKeepsThePivotInPlace)
{
    // The pivot ends at the centre of the new size in both cases: (100, 50) for 200 x 100, and
    // (20, 10) for a canvas that started at 0 x 0.
    CTestTextureCanvas canvas(100, 50);
    canvas.Resize(200, 100);
    EXPECT_EQ(canvas.GetPivot(), CVector2(100, 50));
    EXPECT_EQ(canvas.GetSize(), BaseLib::CSize(200, 100));
    EXPECT_EQ(canvas.GetBounds(), BaseLib::CRect(0, 0, 200, 100));

    CTestTextureCanvas empty(0, 0);
    empty.Resize(40, 20);
    EXPECT_EQ(empty.GetPivot(), CVector2(20, 10));
    empty.SetRotation(0.5f);
    const CPoint mapped = empty.TransformPoint(20, 10);
    EXPECT_EQ(mapped, CPoint(20, 10)); // the pivot maps onto itself
}

TEST_F(TextureCanvasTest, TransformsMapScreenPointsIntoTheCanvas)
{
    // With the pivot at the origin, offset (100, 50) and scale 2, screen (102, 52) becomes ((102 -
    // 100) / 2, (52 - 50) / 2) = (1, 1).
    CTestTextureCanvas canvas(100, 100);
    canvas.SetPivot(0.0f, 0.0f);
    canvas.SetOffset(100.0f, 50.0f);
    canvas.SetScaling(2.0f, 2.0f);
    EXPECT_EQ(canvas.TransformPoint(100, 50), CPoint(0, 0));
    EXPECT_EQ(canvas.TransformPoint(102, 52), CPoint(1, 1));

    // The rotation is a quarter turn about the default pivot (50, 50), which carries screen (100,
    // 0) to canvas (0, 0) and screen (0, 100) to (100, 100).
    CTestTextureCanvas rotated(100, 100);
    rotated.SetRotation(static_cast<float>(M_PI / 2));
    EXPECT_EQ(rotated.TransformPoint(100, 0), CPoint(0, 0));
    EXPECT_EQ(rotated.TransformPoint(0, 100), CPoint(100, 100));

    CTestTextureCanvas parent(100, 100);
    CTestTextureCanvas child(10, 10);
    child.SetPivot(0.0f, 0.0f);
    child.SetOffset(5.0f, 5.0f);
    parent.AddChildCanvas(&child);
    EXPECT_EQ(child.TransformPoint(5, 5), CPoint(0, 0));
    // The parent's offset is taken off before the child's: screen (36, 47) minus (30, 40) minus
    // (5, 5) gives (1, 2).
    parent.SetOffset(30.0f, 40.0f);
    EXPECT_EQ(child.TransformPoint(35, 45), CPoint(0, 0));
    EXPECT_EQ(child.TransformPoint(36, 47), CPoint(1, 2));
}

// Each of the six properties is bound to the canvas it came from, and reading one shows the
// current level, so a later SetBrightnessLevel shows through without rebuilding the list.
TEST_F(TextureCanvasTest, SixPropertiesBoundToTheCanvas)
{
    CTestTextureCanvas canvas(10, 10);
    UILib::CPropertyList properties;
    canvas.GetProperties(properties);
    std::vector<std::string> names;
    for (const auto& property : properties)
    {
        names.push_back(property.GetDescription()->GetName());
        EXPECT_EQ(property.GetObject(), &canvas);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Transparency", "Brightness", "Pivot", "Rotation", "Scaling",
                                               "Filter Mode"}));
    // The fraction 0.25 gives 0.25 * 255 = 63.75, stored as 63; read back it is 63 / 255, not
    // 0.25. The text "9" for Rotation comes back as 3.14159, so larger values are not passed
    // through.
    SetProperty(canvas, "Filter Mode", "Linear");
    EXPECT_EQ(canvas.GetFilterMode(), 1);
    SetProperty(canvas, "Transparency", "0.25");
    EXPECT_EQ(canvas.GetTransparencyLevel(), 63);
    SetProperty(canvas, "Rotation", "9");
    EXPECT_FLOAT_EQ(canvas.GetRotation(), 3.14159f);
    std::string text;
    properties[0].GetAsString(text);
    EXPECT_NEAR(std::stof(text), 63.0f / 255.0f, 1e-5);
    // Brightness 51 reads back as 51 / 255 = 0.2.
    canvas.SetBrightnessLevel(51);
    properties[1].GetAsString(text);
    EXPECT_NEAR(std::stof(text), 0.2f, 1e-5);
}

// A theme that counts how often it is made and destroyed.
int g_made = 0;
// Both counters are globals shared by every test, so the registry test zeroes them before it
// counts.
int g_destroyed = 0;

// All drawing overrides are empty; the tag is given per object so one class serves both tags
// registered below, and the constructor sets two metric fields the test reads back through
// GetMetrics.
class CCountingTheme : public UILib::CVisualization
{
public:
    explicit CCountingTheme(std::uint32_t tag) : m_tag(tag)
    {
        ++g_made;
        m_metrics.transparentWindows = 1;
        m_metrics.captionHeight = 18;
    }
    void Destroy() override
    {
        ++g_destroyed;
        delete this;
    }
    std::uint32_t GetTypeTag() const override { return m_tag; }
    UILib::CVisualizationFontMetrics GetFontMetrics(std::int32_t) override { return {}; }
    std::int32_t GetTextWidth(std::int32_t, const BaseLib::CString&) override { return 0; }
    // Fonts are not part of this test (and their type is complete only where fonts are built).
    BaseLib::CResourcePtr<UILib::CFont> GetFont(std::int32_t) override { std::abort(); }
    BaseLib::CRect GetBorderWidths(std::int32_t) override { return {}; }
    void DrawText(UILib::CDrawContext&, const BaseLib::CResourcePtr<UILib::CFont>&, const BaseLib::CRect&,
                  std::int32_t, std::int32_t, const BaseLib::CString&, std::uint32_t) override
    {}
    void DrawTextAt(UILib::CDrawContext&, const BaseLib::CResourcePtr<UILib::CFont>&, const CPoint&,
                    const BaseLib::CString&, std::uint32_t) override
    {}
    void DrawIndexedText(UILib::CDrawContext&, std::int32_t, const BaseLib::CRect&, std::int32_t,
                         std::int32_t, const BaseLib::CString&, std::uint32_t) override
    {}
    void DrawIndexedTextAt(UILib::CDrawContext&, std::int32_t, const CPoint&, const BaseLib::CString&,
                           std::uint32_t) override
    {}
    void FillBackground(UILib::CDrawContext&, const BaseLib::CRect&, std::int32_t) override {}
    void DrawGroupFrame(UILib::CDrawContext&, const BaseLib::CRect&, const BaseLib::CString&) override {}
    void DrawFrame(UILib::CDrawContext&, const BaseLib::CRect&, std::int32_t, std::int32_t) override {}
    void DrawCheckBox(UILib::CDrawContext&, const CPoint&, std::int32_t, bool) override {}
    void DrawRadioButton(UILib::CDrawContext&, const CPoint&, bool, bool) override {}
    void DrawTreeButton(UILib::CDrawContext&, const CPoint&, bool) override {}
    void DrawScrollBarButton(UILib::CDrawContext&, const CPoint&, std::int32_t, std::int32_t) override {}
    void DrawScrollBarThumb(UILib::CDrawContext&, const BaseLib::CRect&, std::int32_t) override {}
    void DrawSliderThumb(UILib::CDrawContext&, const CPoint&, bool, std::int32_t, bool) override {}
    void DrawSliderTrack(UILib::CDrawContext&, const BaseLib::CRect&, bool) override {}
    void DrawCaret(UILib::CDrawContext&, std::int32_t, const CPoint&) override {}
    void DrawSpinButton(UILib::CDrawContext&, const CPoint&, std::int32_t, std::int32_t) override {}
    void DrawComboButton(UILib::CDrawContext&, const BaseLib::CRect&, std::int32_t) override {}
    void DrawCloseButton(UILib::CDrawContext&, const BaseLib::CRect&, std::int32_t) override {}
    void DrawCaptionBar(UILib::CDrawContext&, const CPoint&, std::int32_t, const BaseLib::CString&,
                        bool) override
    {}

private:
    std::uint32_t m_tag;
};

// The registry is a singleton only while it lives: GetInstance is null before it is built and
// after it leaves scope. A built theme is kept per tag and handed out again without calling the
// creator, a creator that returns null is asked again on the next request, and at scope end each
// built theme is destroyed once, giving two destructions for two themes.
TEST(VisualizationRegistry, MakesOneObjectPerTagAndDestroysEachOnce)
{
    g_made = g_destroyed = 0;
    const std::uint32_t stnd = BaseLib::MakeTypeTag("STND");
    const std::uint32_t other = BaseLib::MakeTypeTag("OTHR");
    EXPECT_EQ(UILib::CVisualizationRegistry::GetInstance(), nullptr);
    {
        UILib::CVisualizationRegistry registry;
        EXPECT_EQ(UILib::CVisualizationRegistry::GetInstance(), &registry);
        registry.Register(stnd, [stnd] { return new CCountingTheme(stnd); });
        // Asking for a tag with no creator yields null and builds nothing, so g_made stays 0.
        EXPECT_EQ(registry.GetVisualization(other), nullptr);
        EXPECT_EQ(g_made, 0);

        UILib::CVisualization* first = registry.GetVisualization(stnd);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(registry.GetVisualization(stnd), first);
        EXPECT_EQ(g_made, 1);
        EXPECT_EQ(first->GetMetrics().captionHeight, 18);
        EXPECT_EQ(first->GetMetrics().transparentWindows, 1);

        // A creator that answers null is asked again; re-registering replaces a creator not yet used.
        int asked = 0;
        registry.Register(other, [&asked]() -> UILib::CVisualization* {
            ++asked;
            return nullptr;
        });
        EXPECT_EQ(registry.GetVisualization(other), nullptr);
        EXPECT_EQ(registry.GetVisualization(other), nullptr);
        EXPECT_EQ(asked, 2);
        registry.Register(other, [other] { return new CCountingTheme(other); });
        EXPECT_EQ(registry.GetVisualization(other)->GetTypeTag(), other);
        EXPECT_EQ(g_made, 2);
    }
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(UILib::CVisualizationRegistry::GetInstance(), nullptr);
}

} // namespace
