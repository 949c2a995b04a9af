/*
 * Tests property descriptions, which convert between text and typed values and clamp them to a
 * range, and properties, which bind a description to an object's setter and getter. Most cases set
 * a value from text and read it back as text, so parsing, clamping and formatting are checked
 * together. The kinds covered are booleans, scalars, vectors, colours, strings, filenames and
 * enums. Other tests cover when text counts as read whole, read-only descriptions, the value type
 * shared by generic and bound kinds, and the optional extra text.
 */
#include "foundation/Property.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace BaseLib;

namespace
{

// What SetFromString stores, read back through GetAsString.
template <typename T>
std::string SetAndFormat(const CPropertyDescription<T>& description, T& variable, const std::string& text)
{
    description.SetFromString(&variable, text);
    std::string formatted;
    description.GetAsString(&variable, formatted);
    return formatted;
}

// A small object with setter and getter pairs for each bound kind; m_setCalls is public so a test
// can count how often SetWidth ran.
class Widget
{
public:
    void SetWidth(int width)
    {
        m_width = width;
        ++m_setCalls;
    }
    int GetWidth() const { return m_width; }
    void SetSize(const CSize& size) { m_size = size; }
    CSize GetSize() const { return m_size; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    void SetAlign(int align) { m_align = align; }
    int GetAlign() const { return m_align; }
    void SetText(const CString& text) { m_text = text; }
    CString GetText() const { return m_text; }
    void SetTint(CColor tint) { m_tint = tint; }
    CColor GetTint() const { return m_tint; }
    void SetImage(const CString& image) { m_image = image; }
    const CString& GetImage() const { return m_image; }

    int m_setCalls = 0;

private:
    int m_width = 0;
    CSize m_size;
    bool m_visible = false;
    int m_align = 0;
    CString m_text;
    CColor m_tint;
    CString m_image;
};

} // namespace

TEST(PropertyDescription, TextIsReadAndLimitedPerType)
{
    const CPropertyDescriptionGenericBool boolean("Visible", "", true);
    const CPropertyDescriptionGenericScalar<int> integer("Count", "", 5, 0, 10);
    const CPropertyDescriptionGenericScalar<float> real("Alpha", "", 1.0f, 0.0f, 1.0f);
    const CPropertyDescriptionGenericScalar<double> wide("Time", "", 0.0, -100.0, 100.0);
    const CPropertyDescriptionGenericScalar<CSize> size("Size", "", {10, 10}, {1, 1}, {100, 100});
    const CPropertyDescriptionGenericScalar<CPoint> point("Position", "", {}, {-50, -50}, {50, 50});
    const CPropertyDescriptionGenericScalar<CVector2> vector2("Scale", "", {}, {-1.0f, -1.0f}, {1.0f, 1.0f});

    struct Case
    {
        std::string text;
        std::string expected;
    };
    // The variable is taken by value once per call and then reused across that call's cases, so
    // each case starts from what the case before it stored.
    const auto check = [](const auto& description, auto variable, const std::vector<Case>& cases) {
        for (const Case& c : cases)
        {
            EXPECT_EQ(SetAndFormat(description, variable, c.text), c.expected)
                << description.GetName() << " given " << c.text;
        }
    };
    // Only the exact lowercase "true" reads as true; "True", "TRUE", "1" and even "true " with a
    // trailing space all store false.
    check(boolean, false,
          {{"true", "true"}, {"True", "false"}, {"TRUE", "false"}, {"1", "false"}, {"true ", "false"}});
    // Numbers are read from the front and clamped to [0, 10]: "15" gives 10, "-3" gives 0, "7
    // apples" gives 7, "abc" gives 0, and "99999999999", beyond int range, still ends at 10.
    check(integer, 5, {{"15", "10"}, {"-3", "0"}, {"abc", "0"}, {"7 apples", "7"}, {"99999999999", "10"}});
    check(real, 0.0f, {{"0.25", "0.25"}, {"2", "1"}, {"-1e9", "0"}, {"x", "0"}});
    check(wide, 0.0, {{"12.5e1", "100"}, {"-3.75", "-3.75"}});
    // Components clamp one by one to (1, 1)..(100, 100): "(0, 500)" becomes (1, 100); "(7" reads x
    // = 7 and leaves y at 0, which clamps to 1.
    check(size, CSize(), {{"(0, 500)", "(1, 100)"}, {"(7", "(7, 1)"}, {"(50, 60)", "(50, 60)"}});
    // Unreadable text stores zeros rather than keeping the previous (-50, 3), and (0, 0) lies
    // inside the range.
    check(point, CPoint(), {{"(-80, 3)", "(-50, 3)"}, {"junk", "(0, 0)"}});
    // "(-3" reads x = -3, clamped to -1, and y = 0, which stays because it lies in [-1, 1].
    check(vector2, CVector2(), {{"(0.5, 2)", "(0.5, 1)"}, {"(-3", "(-1, 0)"}});
}

TEST(PropertyDescription, VectorsColoursAndStringsKeepEveryComponent)
{
    const CPropertyDescriptionGenericScalar<CVector3> vector3("Offset", "", {}, {-10, -10, -10},
                                                              {10, 10, 10});
    const CPropertyDescriptionGenericScalar<CVector4> vector4("Plane", "", {}, {-10, -10, -10, -10},
                                                              {10, 10, 10, 10});
    CVector3 v3;
    EXPECT_EQ(SetAndFormat(vector3, v3, "(1.5, -2, 3)"), "(1.5, -2, 3)");
    EXPECT_EQ(v3, CVector3(1.5f, -2.0f, 3.0f));
    // The missing z reads as 0, and y = 20 clamps to 10.
    EXPECT_EQ(SetAndFormat(vector3, v3, "(1, 20"), "(1, 10, 0)");
    CVector4 v4;
    EXPECT_EQ(SetAndFormat(vector4, v4, "(1, 2, 3, 4)"), "(1, 2, 3, 4)");
    EXPECT_EQ(v4, CVector4(1.0f, 2.0f, 3.0f, 4.0f));

    const CPropertyDescriptionGenericColor color("Color", "", CColor(0, 0, 0, 255));
    CColor red(255, 0, 0, 255);
    std::string text;
    color.GetAsString(&red, text);
    EXPECT_EQ(text, "(255, 0, 0, 255)");
    // Each colour component clamps to 0..255 on its own: 300 becomes 255 and -2 becomes 0, while 7
    // and 128 pass.
    EXPECT_EQ(SetAndFormat(color, red, "(300, -2, 7, 128)"), "(255, 0, 7, 128)");

    const CPropertyDescriptionGenericString<CString> string("Name", "", "default");
    CString name;
    // Strings are stored exactly as given, including leading and trailing spaces and the empty
    // string.
    EXPECT_EQ(SetAndFormat(string, name, "  two words "), "  two words ");
    EXPECT_EQ(SetAndFormat(string, name, ""), "");
    const CPropertyDescriptionGenericString<std::string> standard("Tooltip Text", "", "");
    std::string tooltip;
    EXPECT_EQ(SetAndFormat(standard, tooltip, "hello"), "hello");
    EXPECT_EQ(tooltip, "hello");

    const CPropertyDescriptionGenericFilename<CString> file("Image", "", "", "*.png; *.tga", "Images", true);
    CString image;
    // The filename text is stored as given; the filter is only kept for GetFilter.
    EXPECT_EQ(SetAndFormat(file, image, "interface>logo.png"), "interface>logo.png");
    EXPECT_EQ(file.GetFilter(), "*.png; *.tga");
}

TEST(PropertyDescription, EnumReadsNamesAndClampsIndices)
{
    // Value names may be separated by commas, spaces or both; the default "center" is found by
    // name, giving index 1.
    const CPropertyDescriptionGenericEnum align("Align", "", "center", "left, center right");
    EXPECT_EQ(align.GetValueNames(), (std::vector<std::string>{"left", "center", "right"}));
    EXPECT_EQ(align.GetDefaultIndex(), 1);
    int value = 2;
    EXPECT_EQ(SetAndFormat(align, value, "center"), "center");
    EXPECT_EQ(value, 1);
    // An unknown name stores index 0 rather than keeping the previous index 1; matching is
    // case-sensitive, so "Right" does the same.
    EXPECT_EQ(SetAndFormat(align, value, "middle"), "left");
    EXPECT_EQ(value, 0);
    EXPECT_EQ(SetAndFormat(align, value, "Right"), "left"); // byte-wise, case counts
    // Formatting clamps as well: index 7 is past the three names and formats as the last one,
    // "right".
    value = 7;
    std::string text;
    align.GetAsString(&value, text);
    EXPECT_EQ(text, "right");
    // SetValue clamps an index into [0, 2]: -4 gives 0 and 9 gives 2.
    align.SetValue(&value, -4);
    EXPECT_EQ(value, 0);
    align.SetValue(&value, 9);
    EXPECT_EQ(value, 2);
    align.SetValueByName(&value, "left");
    EXPECT_EQ(value, 0);

    // Any run of commas, tabs, newlines and spaces counts as one separator, so no empty names
    // appear; a default that is not in the list gives index 0.
    const CPropertyDescriptionGenericEnum runs("Mode", "", "missing", "a,\t\n b  c");
    EXPECT_EQ(runs.GetValueNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(runs.GetDefaultIndex(), 0);

    const CPropertyDescriptionGenericEnum empty("Empty", "", "", "");
    value = 5;
    // With no names, any text stores -1 and formats as an empty string.
    EXPECT_EQ(SetAndFormat(empty, value, "anything"), "");
    EXPECT_EQ(value, -1); // no names: no index
}

TEST(PropertyDescription, ReadOnlyIgnoresSetsButFormats)
{
    CPropertyDescriptionGenericScalar<int> integer("Count", "", 5, 0, 10);
    CPropertyDescriptionGenericEnum align("Align", "", "left", "left center right");
    CPropertyDescriptionGenericBool boolean("Visible", "", true);
    EXPECT_FALSE(integer.IsReadOnly());
    integer.SetReadOnly(true);
    align.SetReadOnly(true);
    boolean.SetReadOnly(true);
    int count = 4;
    // Read-only descriptions ignore every way of setting (from text, by value, by name) but still
    // format the current value, so count stays 4.
    EXPECT_EQ(SetAndFormat(integer, count, "8"), "4");
    integer.SetValue(&count, 9);
    EXPECT_EQ(count, 4);
    int index = 2;
    // The index is still 2 after SetValueByName, so setting "center" next formats as "right".
    align.SetValueByName(&index, "left");
    EXPECT_EQ(SetAndFormat(align, index, "center"), "right");
    bool visible = false;
    EXPECT_EQ(SetAndFormat(boolean, visible, "true"), "false");
}

TEST(PropertyDescription, ValueTypeNamesTheGenericKind)
{
    const CPropertyDescriptionGenericScalar<int> integer("A", "", 0, 0, 1);
    const CPropertyDescriptionScalar<Widget, int> width("Width", "", 0, 0, 100, &Widget::SetWidth,
                                                        &Widget::GetWidth);
    const CPropertyDescriptionGenericEnum anEnum("B", "", "", "x y");
    const CPropertyDescriptionEnum<Widget> align("Align", "", "x", "x y", &Widget::SetAlign,
                                                 &Widget::GetAlign);
    EXPECT_EQ(integer.GetValueType(), width.GetValueType());
    EXPECT_EQ(anEnum.GetValueType(), align.GetValueType());
    EXPECT_NE(integer.GetValueType(), anEnum.GetValueType());
    // A bound scalar reports the type_index of the generic scalar description for the same value
    // type, so generic and bound kinds compare equal.
    EXPECT_EQ(width.GetValueType(), std::type_index(typeid(CPropertyDescriptionGenericScalar<int>)));
    EXPECT_EQ(width.GetName(), "Width");
    EXPECT_EQ(width.GetExtraText(), "");
}

TEST(PropertyDescription, BoundKindsCallTheWidgetWithLimitedValues)
{
    static const CPropertyDescriptionScalar<Widget, int> width("Width", "pixels", 10, 0, 100,
                                                               &Widget::SetWidth, &Widget::GetWidth);
    static const CPropertyDescriptionScalar<Widget, CSize> size("Size", "", {}, {1, 1}, {100, 100},
                                                                &Widget::SetSize, &Widget::GetSize);
    static const CPropertyDescriptionBool<Widget> visible("Visible", "", true, &Widget::SetVisible,
                                                          &Widget::IsVisible);
    static const CPropertyDescriptionEnum<Widget> align("Align", "", "left", "left, center right",
                                                        &Widget::SetAlign, &Widget::GetAlign);
    static const CPropertyDescriptionString<Widget, CString> text("Text", "", "", &Widget::SetText,
                                                                  &Widget::GetText);
    static const CPropertyDescriptionColor<Widget> tint("Color", "", CColor(255, 255, 255, 255),
                                                        &Widget::SetTint, &Widget::GetTint);
    static const CPropertyDescriptionFilename<Widget, CString> image("Image", "", "", "*.png", "", false,
                                                                     &Widget::SetImage, &Widget::GetImage);

    Widget widget;
    // Each CProperty pairs the widget with one description and is stored as a CGenericProperty, so
    // the loop sets and formats all kinds through one interface.
    const CGenericProperty properties[] = {
        CProperty<int>(&widget, &width),     CProperty<CSize>(&widget, &size),
        CProperty<bool>(&widget, &visible),  CProperty<int>(&widget, &align),
        CProperty<CString>(&widget, &text),  CProperty<CColor>(&widget, &tint),
        CProperty<CString>(&widget, &image),
    };
    // The bound kinds clamp like the generic ones before calling the setter: width 250 becomes 100
    // and size (0, 500) becomes (1, 100).
    const char* const inputs[] = {"250", "(0, 500)", "true", "right", "Hello", "(1, 2, 3, 4)", "a.png"};
    const char* const expected[] = {"100", "(1, 100)", "true", "right", "Hello", "(1, 2, 3, 4)", "a.png"};
    for (std::size_t i = 0; i < std::size(properties); ++i)
    {
        properties[i].SetFromString(inputs[i]);
        std::string formatted;
        properties[i].GetAsString(formatted);
        EXPECT_EQ(formatted, expected[i]) << properties[i].GetDescription()->GetName();
    }
    EXPECT_EQ(widget.GetWidth(), 100);
    EXPECT_EQ(widget.GetSize(), CSize(1, 100));
    EXPECT_EQ(widget.GetAlign(), 2);
    EXPECT_EQ(widget.GetTint(), CColor(1, 2, 3, 4));

    const CProperty<int> widthProperty(&widget, &width);
    // SetValue also clamps: -5 becomes 0. SetWidth has run twice, once for the text set in the
    // loop and once here.
    widthProperty.SetValue(-5);
    EXPECT_EQ(widget.GetWidth(), 0);
    EXPECT_EQ(widget.m_setCalls, 2);
    const CProperty<int> alignProperty(&widget, &align);
    // Enum index 12 clamps to the last index, 2.
    alignProperty.SetValue(12);
    EXPECT_EQ(widget.GetAlign(), 2);
}

TEST(PropertyDescription, TextsReadWholeOnlyInTheirExactForm)
{
    const CPropertyDescriptionGenericBool boolean("B", "", false);
    const CPropertyDescriptionGenericScalar<int> integer("I", "", 0, -100, 100);
    const CPropertyDescriptionGenericScalar<float> real("F", "", 0.0f, -1.0f, 1.0f);
    const CPropertyDescriptionGenericScalar<CSize> size("S", "", {}, {1, 1}, {100, 100});
    const CPropertyDescriptionGenericScalar<CVector2> vector("V", "", {}, {0, 0}, {9, 9});
    const CPropertyDescriptionGenericColor colour("C", "", CColor());
    const CPropertyDescriptionGenericEnum mode("M", "", "Point", "Point Linear");
    const CPropertyDescriptionGenericString<CString> text("T", "", "");
    struct Case
    {
        const CGenericPropertyDescription& description;
        const char* text;
        bool whole;
    };
    // ReadsWhole is true only when all of the text parses in the exact form. That means lowercase
    // booleans; integers with optional leading spaces and sign but nothing after; parenthesised
    // pairs with both components and no trailing text; colours with four components; and enum
    // names in matching case. Strings accept any text.
    const Case cases[] = {
        {boolean, "true", true},        {boolean, "false", true},       {boolean, "TRUE", false},
        {boolean, "true ", false},      {boolean, "yes", false},        {integer, " -12", true},
        {integer, "+7", true},          {integer, "12 ", false},        {integer, "3x", false},
        {integer, "", false},           {integer, "x", false},          {real, "0.5", true},
        {real, "-1e-3", true},          {real, "0.5x", false},          {real, ".", false},
        {size, "(30, 40)", true},       {size, "(30)", false},          {size, "(30, 40", false},
        {size, "(30, 40) ", false},     {size, "30, 40", false},        {vector, "(0.5, 2)", true},
        {vector, "(0.5)", false},       {colour, "(1, 2, 3, 4)", true}, {colour, "(255, 0, 0)", false},
        {mode, "Linear", true},         {mode, "linear", false},        {text, "", true},
        {text, "any text (1, 2", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.description.ReadsWhole(c.text), c.whole)
            << c.description.GetName() << " \"" << c.text << "\"";
    }
    // The value stays as read: a colour without alpha reads alpha 0.
    CColor read(9, 9, 9, 9);
    // A partial read returns false but still stores what it read: the three given components are
    // kept and alpha becomes 0.
    EXPECT_FALSE(ReadPropertyText("(255, 0, 0)", read));
    EXPECT_EQ(read, CColor(255, 0, 0, 0));
}

TEST(PropertyDescription, BoundKindsCarryAnOptionalExtraText)
{
    // The last argument is the optional extra text; a bound kind built without it reports an empty
    // one.
    static const CPropertyDescriptionString<Widget, CString> font("Font", "Label font", "", &Widget::SetText,
                                                                  &Widget::GetText, "font");
    static const CPropertyDescriptionBool<Widget> visible("Visible", "", true, &Widget::SetVisible,
                                                          &Widget::IsVisible);
    EXPECT_EQ(font.GetExtraText(), "font");
    EXPECT_EQ(visible.GetExtraText(), "");
}
