/*
 * Tests XML helpers built on TinyXML. Readers take typed values from attributes and child elements
 * and fall back to a default for anything missing or unreadable. Writers produce text that the
 * readers read back, and there are tests for escaping and for a node writer that indents with
 * tabs. A depth scan measures nesting before parsing: TreeDepth counts the nesting TinyXML
 * actually built, so the scan is compared with the parser on fixed cases and on random markup.
 * XmlParse uses the scan's limit to refuse text nested too deeply for the parser.
 */
#include "foundation/Xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

using namespace BaseLib;

namespace
{

// Parses text into a document; the test fails when it is not well-formed.
TiXmlDocument Parse(const char* text)
{
    TiXmlDocument document;
    document.Parse(text);
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    return document;
}

} // namespace

TEST(XmlReaders, Attributes)
{
    const TiXmlDocument document = Parse(R"(<e s="text" i="12abc" hex="0x10" oct="010" neg="-7" letters="abc"
        f="2.5" fbad="x" v="1 2.5 -3" v2="1 2" yes="Yes" on="on" one="1" no="no"/>)");
    const TiXmlElement* e = document.RootElement();
    EXPECT_EQ(XmlGetStringAttribute(e, "s", "d"), "text");
    EXPECT_EQ(XmlGetStringAttribute(e, "missing", "d"), "d");
    // Integers are read from the front and accept 0x and leading-zero octal forms: "12abc" gives
    // 12, "0x10" 16 and "010" 8; text without leading digits gives the default.
    const struct
    {
        const char* name;
        int expected;
    } ints[] = {{"i", 12}, {"hex", 16}, {"oct", 8}, {"neg", -7}, {"letters", 99}, {"missing", 99}};
    for (const auto& c : ints)
    {
        EXPECT_EQ(XmlGetIntAttribute(e, c.name, 99), c.expected) << c.name;
    }
    EXPECT_EQ(XmlGetFloatAttribute(e, "f", 0.0f), 2.5f);
    // An attribute that does not read as a float gives the default.
    EXPECT_EQ(XmlGetFloatAttribute(e, "fbad", 4.0f), 4.0f);
    EXPECT_EQ(XmlGetVector3Attribute(e, "v", CVector3()), CVector3(1, 2.5f, -3));
    // A vector needs all three components; with only two, the whole default is returned instead of
    // a partial read.
    EXPECT_EQ(XmlGetVector3Attribute(e, "v2", CVector3(9, 9, 9)), CVector3(9, 9, 9));
    // For attributes, "Yes" and "1" read as true and any other present text, including "on", reads
    // as false; only a missing attribute gives the default.
    const struct
    {
        const char* name;
        bool defaultValue;
        bool expected;
    } bools[] = {{"yes", false, true},
                 {"one", false, true},
                 {"on", true, false},
                 {"no", true, false},
                 {"missing", true, true}};
    for (const auto& c : bools)
    {
        EXPECT_EQ(XmlGetBoolAttribute(e, c.name, c.defaultValue), c.expected) << c.name;
    }
    // A null element gives the default.
    EXPECT_EQ(XmlGetIntAttribute(nullptr, "i", 5), 5);
}

TEST(XmlReaders, Elements)
{
    const TiXmlDocument document = Parse(R"(<r>
        <t>hello</t><t>second</t><empty/><commented><!-- c -->text</commented>
        <i>12abc</i><letters>abc</letters><hex>0x10</hex><oct>010</oct><f>-1.25</f>
        <b1>YES</b1><b2>False</b2><b3>0</b3><b4>on</b4>
        <p><x>4</x></p><s><cx>3</cx><cy>oops</cy></s>
        <c><r>255</r><g>1</g><b>2</b><a>256</a></c>
        <v2><y>0.5</y></v2><v3><x>1</x><y>2</y><z>3</z></v3>
    </r>)");
    const TiXmlElement* r = document.RootElement();
    EXPECT_EQ(XmlGetElementText(r, "t", "d"), "hello");
    // Text is taken only when the element holds text first: an empty element, or one whose content
    // starts with a comment, gives the default.
    EXPECT_EQ(XmlGetElementText(r, "empty", "d"), "d");
    EXPECT_EQ(XmlGetElementText(r, "commented", "d"), "d");
    EXPECT_EQ(XmlGetElementText(r, "missing", "d"), "d");
    // As with attributes, integers are read from the front with 0x and octal forms; an empty
    // element gives the default like a missing one.
    const struct
    {
        const char* name;
        int expected;
    } ints[] = {{"i", 12}, {"letters", -1}, {"hex", 16}, {"oct", 8}, {"empty", -1}, {"missing", -1}};
    for (const auto& c : ints)
    {
        EXPECT_EQ(XmlGetIntElement(r, c.name, -1), c.expected) << c.name;
    }
    EXPECT_EQ(XmlGetFloatElement(r, "f", 0.0f), -1.25f);
    EXPECT_EQ(XmlGetFloatElement(r, "letters", 7.0f), 7.0f);
    // Elements know true words such as "YES" and false words such as "False" and "0"; other text,
    // such as "on", gives the default whichever it is.
    const struct
    {
        const char* name;
        bool defaultValue;
        bool expected;
    } bools[] = {{"b1", false, true}, {"b2", true, false},  {"b3", true, false},
                 {"b4", true, true},  {"b4", false, false}, {"missing", true, true}};
    for (const auto& c : bools)
    {
        EXPECT_EQ(XmlGetBoolElement(r, c.name, c.defaultValue), c.expected) << c.name;
    }
    // Compound readers fill each component separately: <p> has only x, so y keeps the default 9;
    // <s> has an unreadable cy, which keeps 6.
    EXPECT_EQ(XmlGetPointElement(r, "p", CPoint(8, 9)), CPoint(4, 9));
    EXPECT_EQ(XmlGetPointElement(r, "missing", CPoint(8, 9)), CPoint(8, 9));
    EXPECT_EQ(XmlGetSizeElement(r, "s", CSize(5, 6)), CSize(3, 6));
    // Each colour component is read from its own element; r, g and b are 255, 1 and 2, and an a of
    // 256 ends up as alpha 0.
    EXPECT_EQ(XmlGetColorElement(r, "c", CColor(9, 9, 9, 9)), CColor::FromArgb(0x00FF0102));
    EXPECT_EQ(XmlGetColorElement(r, "missing", CColor(9, 8, 7, 6)), CColor(9, 8, 7, 6));
    // The missing x keeps the default 1, and y reads 0.5.
    EXPECT_EQ(XmlGetVector2Element(r, "v2", CVector2(1, 1)), CVector2(1, 0.5f));
    EXPECT_EQ(XmlGetVector3FloatElement(r, "v3", CVector3()), CVector3(1, 2, 3));
}

TEST(XmlWriters, WriteWhatTheReadersRead)
{
    TiXmlDocument document;
    TiXmlElement* root = document.InsertEndChild(TiXmlElement("root"))->ToElement();
    XmlAddTextElement(root, "name", "a<b");
    XmlAddBoolElement(root, "on", true);
    XmlAddBoolElement(root, "off", false);
    XmlAddIntElement(root, "count", -12);
    XmlAddFloatElement(root, "scale", 0.1f);
    XmlAddPointElement(root, "position", 3, -4);
    XmlAddSizeElement(root, "size", 640, 480);
    XmlAddColorElement(root, "colour", CColor::FromArgb(0x80102030));
    XmlAddVector2Element(root, "v2", CVector2(1.5f, -2));
    // 1e10 is written in exponent form, as the expected text shows, and reads back as the same
    // float.
    XmlAddVector3FloatElement(root, "v3", CVector3(0, 0.25f, 1e10f));
    // The spacer is an element with an empty name, which the writer prints as "<>" on its own
    // line.
    XmlAddSpacer(root);

    // The writer indents with one tab per level, writes compound values as child elements and
    // escapes text, so "a<b" becomes "a&lt;b".
    EXPECT_EQ(XmlDocumentToString(document),
              "<root>\n"
              "\t<name>a&lt;b</name>\n"
              "\t<on>true</on>\n"
              "\t<off>false</off>\n"
              "\t<count>-12</count>\n"
              "\t<scale>0.1</scale>\n"
              "\t<position>\n\t\t<x>3</x>\n\t\t<y>-4</y>\n\t</position>\n"
              "\t<size>\n\t\t<cx>640</cx>\n\t\t<cy>480</cy>\n\t</size>\n"
              "\t<colour>\n\t\t<r>16</r>\n\t\t<g>32</g>\n\t\t<b>48</b>\n"
              "\t\t<a>128</a>\n\t</colour>\n"
              "\t<v2>\n\t\t<x>1.5</x>\n\t\t<y>-2</y>\n\t</v2>\n"
              "\t<v3>\n\t\t<x>0</x>\n\t\t<y>0.25</y>\n\t\t<z>1e+10</z>\n\t</v3>\n"
              "\t<>\n"
              "</root>\n");

    // Reading each value back completes the round trip, including the escaped name and the
    // colour's alpha.
    EXPECT_EQ(XmlGetElementText(root, "name", ""), "a<b");
    EXPECT_TRUE(XmlGetBoolElement(root, "on", false));
    EXPECT_FALSE(XmlGetBoolElement(root, "off", true));
    EXPECT_EQ(XmlGetIntElement(root, "count", 0), -12);
    EXPECT_EQ(XmlGetFloatElement(root, "scale", 0), 0.1f);
    EXPECT_EQ(XmlGetPointElement(root, "position", CPoint()), CPoint(3, -4));
    EXPECT_EQ(XmlGetSizeElement(root, "size", CSize()), CSize(640, 480));
    EXPECT_EQ(XmlGetColorElement(root, "colour", CColor()), CColor::FromArgb(0x80102030));
    EXPECT_EQ(XmlGetVector3FloatElement(root, "v3", CVector3()), CVector3(0, 0.25f, 1e10f));
}

TEST(EscapeXmlText, EachSpecialCharacterOnce)
{
    // Each of the five special characters becomes its entity, and an existing entity is escaped
    // again rather than kept.
    EXPECT_STREQ(EscapeXmlText(CString("&<>'\"")), "&amp;&lt;&gt;&apos;&quot;");
    EXPECT_STREQ(EscapeXmlText(CString("a&amp;b")), "a&amp;amp;b");
    EXPECT_STREQ(EscapeXmlText(CString()), "");
}

TEST(EscapeXml, ReplacesTheQuotesChosenBesideTheMarkup)
{
    // The quotes setting only decides which quote characters are escaped; in each case &, < and >
    // are replaced.
    const struct
    {
        XmlQuotes quotes;
        const char* escaped;
    } cases[] = {
        {XmlQuotes::None, "a&amp;&lt;b&gt; 'c' \"d\" &amp;amp;"},
        {XmlQuotes::Double, "a&amp;&lt;b&gt; 'c' &quot;d&quot; &amp;amp;"},
        {XmlQuotes::Both, "a&amp;&lt;b&gt; &apos;c&apos; &quot;d&quot; &amp;amp;"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(EscapeXml("a&<b> 'c' \"d\" &amp;", c.quotes), c.escaped);
    }
    EXPECT_EQ(EscapeXml("", XmlQuotes::Both), "");
}

TEST(WriteXmlNode, GoldenTree)
{
    TiXmlDocument document = Parse(R"(<?xml version="1.0" ?>
<puzzle name="a&amp;&lt;&gt;&apos;&quot;" width="4">
    <title>Two &amp; one</title>
    <note><!--only a comment--></note>
    <blocks>
        <block kind="wall"/>
        mixed<br/>
    </blocks>
</puzzle>)");
    std::string out;
    TiXmlElement* root = document.RootElement();
    XmlAddSpacer(root);
    // At depth 0 the element is written without indentation, and the spacer appended just before
    // appears as "<>" at the end.
    WriteXmlNode(out, root, 0);
    // Comments are written with a space inside each delimiter, and mixed text is followed directly
    // by the next child's indentation, with no newline in between.
    EXPECT_EQ(out, "<puzzle name=\"a&amp;&lt;&gt;&apos;&quot;\" width=\"4\">\n"
                   "\t<title>Two &amp; one</title>\n"
                   "\t<note>\n"
                   "\t\t<!-- only a comment -->\n"
                   "\t</note>\n"
                   "\t<blocks>\n"
                   "\t\t<block kind=\"wall\"/>\n"
                   "\t\tmixed\t\t<br/>\n"
                   "\t</blocks>\n"
                   "\t<>\n"
                   "</puzzle>\n");

    std::string atDepth;
    XmlNodeToString(atDepth, root->FirstChildElement("title"));
    EXPECT_EQ(atDepth, "<title>Two &amp; one</title>\n");

    std::string documentText;
    WriteXmlNode(documentText, &document, 2);
    // The document node writes nothing by itself; its declaration child, written on its own at
    // depth 1, gets one tab.
    EXPECT_EQ(documentText, "");
    std::string declaration;
    WriteXmlNode(declaration, document.FirstChild(), 1);
    EXPECT_EQ(declaration, "\t<?xml version=\"1.0\"?>\n");
    // The string form of the document starts at the root element and leaves the declaration out.
    EXPECT_EQ(XmlDocumentToString(document).rfind("<puzzle", 0), 0u);
}

namespace
{

// The deepest element nesting of what TinyXML parsed (after a failure: of what it parsed so far).
int TreeDepth(const TiXmlNode* node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    {
        deepest = std::max(deepest, TreeDepth(child));
    }
    // Only element nodes add a level; text, comments and the document node pass on their
    // children's depth, so "<a/><b/>" has depth 1.
    return node->ToElement() != nullptr ? deepest + 1 : deepest;
}

// Builds depth levels of <a> opened and then closed; for example, 2 gives "<a><a></a></a>".
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
    {
        text += "<a>";
    }
    for (int i = 0; i < depth; ++i)
    {
        text += "</a>";
    }
    return text;
}

} // namespace

TEST(XmlNestingDepth, CountsWhatTheParserDescendsInto)
{
    // The scan does not count markup inside comments, CDATA or quoted attribute values, and it
    // stops counting where TinyXML stops after the root, so <b><c/> after "stop" is ignored; -1
    // marks text the scan refuses.
    const struct
    {
        const char* text;
        int depth;
    } cases[] = {
        {"<puzzle><block><pos><x>1</x></pos></block></puzzle>", 4},
        {"<a/><b/>", 1},
        {"<a><!-- <b><c><d> --></a>", 1},
        {"<a><![CDATA[<b><c>]]></a>", 1},
        {"<a x=\"<b>\" y='>'><c/></a>", 2},
        {"<?xml version=\"1.0\" encoding='UTF-8'?>\n<a><b/></a>", 2},
        {"<!DOCTYPE a><a>x</a>stop<b><c/></b>", 1},
        {"<a>\xE0</a>", 1},                         // without a declaration bytes are read one by one
        {"<?xml version=\"1.0>\"?><a/>", -1},       // the ">" lies in the version
        {"\xEF\xBB\xBF<a>\xE0</a><b><c/></b>", -1}, // UTF-8: the lead byte would take "</"
        {"\xEF\xBB\xBF<a>\xE0", -1},                // ... or run past the end of the text
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(XmlNestingDepth(c.text), c.depth) << c.text;
    }
}

// Random soups of markup pieces: whatever the scan accepts, TinyXML never nests deeper than it said.
TEST(XmlNestingDepth, NeverBelowWhatTinyXmlReaches)
{
    const char* pieces[] = {"<a>",       "</a>",
                            "<b x='1'>", "</b>",
                            "<c/>",      "<!--",
                            "-->",       "<![CDATA[",
                            "]]>",       "<?xml ",
                            "version=",  "encoding=",
                            "?>",        "\"",
                            "'",         "=",
                            " ",         "x",
                            "<",         ">",
                            "/",         "<!",
                            "</",        "\xE0",
                            "\xC3",      "\xEF\xBB\xBF",
                            "&#x41;",    "&",
                            "\n"};
    // The fixed seed makes every run generate the same 20000 texts, so a failure can be
    // reproduced.
    std::mt19937 random(1210);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round)
    {
        // Every third text starts with the UTF-8 prefix, so both the byte-by-byte and the UTF-8
        // reading paths are exercised.
        std::string text = round % 3 == 0 ? "\xEF\xBB\xBF" : "";
        for (int i = static_cast<int>(random() % 40); i > 0; --i)
        {
            text += pieces[random() % std::size(pieces)];
        }
        const int depth = XmlNestingDepth(text.c_str());
        // Refused texts are skipped; for accepted texts the scan must never report less nesting
        // than TinyXML builds, even when TinyXML then fails partway.
        if (depth < 0)
        {
            continue;
        }
        ++accepted;
        TiXmlDocument document;
        document.Parse(text.c_str());
        ASSERT_LE(TreeDepth(&document), depth) << text;
    }
    // More than half of the rounds must be accepted, so the bound cannot be met by refusing nearly
    // everything.
    EXPECT_GT(accepted, 10000);
}

TEST(XmlParse, RefusesTextNestedTooDeeplyForTheParser)
{
    TiXmlDocument deepest;
    // Exactly XmlMaxNesting levels is accepted and parsed in full; one level more is refused
    // below.
    EXPECT_TRUE(XmlParse(deepest, Nested(XmlMaxNesting).c_str()));
    EXPECT_EQ(TreeDepth(&deepest), XmlMaxNesting);
    // Deep enough to overflow the stack if it were parsed.
    TiXmlDocument tooDeep;
    // The refusal comes before parsing: the document is marked with an error and has no children.
    EXPECT_FALSE(XmlParse(tooDeep, Nested(200000).c_str()));
    EXPECT_TRUE(tooDeep.Error());
    EXPECT_EQ(tooDeep.FirstChild(), nullptr);
    TiXmlDocument oneTooDeep;
    EXPECT_FALSE(XmlParse(oneTooDeep, Nested(XmlMaxNesting + 1).c_str()));
    TiXmlDocument broken;
    // Mismatched tags are refused as well, so XmlParse fails on malformed text and not only on
    // deep text.
    EXPECT_FALSE(XmlParse(broken, "<a><b></a>"));
    TiXmlDocument fine;
    EXPECT_TRUE(XmlParse(fine, "<a><b/></a>"));
    EXPECT_STREQ(fine.RootElement()->FirstChildElement()->Value(), "b");
}
