// Every page of every cut-scene, in English and in each translated language, laid out as the game lays
// it out: the text of each "dialogtextsequence" built and wrapped by the game's own code in the dialog box
// of its scene's style and orientation, cut into pages as the sequence player cuts it, each page typed
// into the box's text label. A page's lines must lie within the label, and a page holds whole paragraphs
// (the script's line breaks part them): a paragraph that runs on past its page's three lines lost its
// last words to the next page, where they stand alone after a click. A failure names the script, the
// language, the scene, the text, the page and the lines that do not fit.
#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "mediagen/texts/Translations.h"
#include "tests/media/WindowSystemFixture.h"
#include "ui/Font.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const fs::path kMedia = QUARROW_MEDIA_DIR;

struct Language
{
    std::string name; // "english" for the base files
    bool base;
};

std::vector<Language> Languages()
{
    std::vector<Language> languages = {{"english", true}};
    for (const MediaGen::TranslationLanguage& language : MediaGen::TranslationLanguages())
    {
        languages.push_back({language.name, false});
    }
    return languages;
}

std::string LanguageName(const ::testing::TestParamInfo<Language>& info)
{
    return info.param.name;
}

std::vector<std::string> Lines(const std::string& page)
{
    std::vector<std::string> lines(1);
    for (const char c : page)
    {
        if (c == '\n')
        {
            lines.emplace_back();
        }
        else
        {
            lines.back() += c;
        }
    }
    return lines;
}

// The paragraph of each line of a wrapped text: the wrap turns blanks into line feeds or inserts them,
// and every line feed the text held before is a paragraph's end.
std::vector<int> ParagraphOfLines(const std::string& written, const std::string& wrapped)
{
    std::vector<int> paragraphOf = {0};
    std::size_t from = 0;
    for (const char c : wrapped)
    {
        const bool kept = from < written.size() && written[from] == c;
        if (c == '\n')
        {
            paragraphOf.push_back(paragraphOf.back() + (kept ? 1 : 0));
        }
        // A line feed the wrap inserted has no character of its own in the written text.
        if (kept || (c == '\n' && from < written.size() &&
                     (written[from] == ' ' || written[from] == '\t' || written[from] == '\r')))
        {
            ++from;
        }
    }
    return paragraphOf;
}

// One text of a script as the player shows it.
struct ShownText
{
    std::string scene;
    int number = 0;    // 1, 2, ... within its scene
    std::string words; // as the script holds it, "{br}" for each line break
    std::vector<std::string> pages;
    std::string outside; // lines of a page that lie outside the box's text label
    std::string split;   // lines of a paragraph carried over to the next page
};

class CutscenePagesTest : public MediaTesting::WindowSystemFixture,
                          public ::testing::WithParamInterface<Language>
{
protected:
    void SetUp() override
    {
        MediaTesting::WindowSystemFixture::SetUp();
        // As the game finds the box pictures and the dialog fonts.
        system->GetBitmapFactory()->AddSearchPath(aliases.ResolvePath("interface>").c_str());
    }

    void TearDown() override
    {
        for (const auto& [style, box] : boxes)
        {
            box->Delete();
        }
        boxes.clear();
        MediaTesting::WindowSystemFixture::TearDown();
    }

    // The box a scene's "dialogbox" resource makes, one per style, in the screen's root window.
    CDialogBox* Box(const TiXmlElement* scene)
    {
        const TiXmlElement* resources = scene->FirstChildElement("resources");
        const TiXmlElement* resource =
            resources != nullptr ? resources->FirstChildElement("dialogbox") : nullptr;
        const char* mode = resource != nullptr ? resource->Attribute("mode") : nullptr;
        const int style = CQuarrowSequencePlayer::DialogBoxStyle(mode != nullptr ? mode : "");
        if (boxes.count(style) == 0)
        {
            boxes[style] = new CDialogBox(style);
            root->AddChild(boxes[style]->GetHandle());
        }
        return boxes[style];
    }

    // Each "dialogtextsequence" of the script in document order, paged and laid out.
    std::vector<ShownText> Texts(const fs::path& script)
    {
        std::vector<ShownText> texts;
        TiXmlDocument document;
        if (!document.LoadFile(script.string().c_str(), TIXML_ENCODING_UTF8) ||
            document.RootElement() == nullptr)
        {
            ADD_FAILURE() << script << " does not load";
            return texts;
        }
        for (const TiXmlElement* scene = document.RootElement()->FirstChildElement("scene"); scene != nullptr;
             scene = scene->NextSiblingElement("scene"))
        {
            const TiXmlElement* body = scene->FirstChildElement("script");
            int number = 0;
            for (const TiXmlElement* action = body != nullptr ? body->FirstChildElement("dialogtextsequence")
                                                              : nullptr;
                 action != nullptr; action = action->NextSiblingElement("dialogtextsequence"))
            {
                ShownText shown;
                shown.scene = scene->Attribute("id") != nullptr ? scene->Attribute("id") : "";
                shown.number = ++number;
                CDialogBox* box = Box(scene);
                const char* orientation = action->Attribute("orientation");
                const std::string side = orientation != nullptr ? orientation : "";
                box->SetOrientation(side == "neutral" ? 1 : (side == "left" ? 2 : (side == "right" ? 3 : 0)));
                std::string pending = CQuarrowSequencePlayer::DialogText(action);
                for (const char c : pending)
                {
                    shown.words += c == '\n' ? std::string("{br}") : std::string(1, c);
                }
                const std::string written = pending;
                box->WrapPages(pending, 3);
                // A page break stands where a line break would.
                std::string wrapped = pending;
                std::replace(wrapped.begin(), wrapped.end(), CDialogBox::kPageBreak, '\n');
                const std::vector<int> paragraphOf = ParagraphOfLines(written, wrapped);
                // A line whose paragraph began on an earlier page was carried over: the page it belongs
                // to had no room for it.
                std::size_t line = 0;
                while (!pending.empty())
                {
                    shown.pages.push_back(CQuarrowSequencePlayer::TakePage(pending));
                    const std::size_t page = shown.pages.size();
                    Lay(*box, page, shown.pages.back(), shown.outside);
                    std::size_t first = line;
                    for (const std::string& words : Lines(shown.pages.back()))
                    {
                        if (page > 1 && line < paragraphOf.size() &&
                            paragraphOf[line] == paragraphOf[first - 1])
                        {
                            shown.split += "\n    page " + std::to_string(page) + ", line " +
                                           std::to_string(line - first + 1) +
                                           " (its paragraph runs on from page " + std::to_string(page - 1) +
                                           "): \"" + words + "\"";
                        }
                        ++line;
                    }
                }
                texts.push_back(shown);
            }
        }
        return texts;
    }

    // Types the page into the box at once and adds each line the text label cannot show to problem.
    static void Lay(CDialogBox& box, std::size_t pageNumber, const std::string& page, std::string& problem)
    {
        box.SetCharacterDelay(0.0f);
        box.Clear();
        box.SetText(page);
        box.Update(0.0f);
        UILib::CLabel& label = *box.GetTextLabel();
        const BaseLib::CSize room = label.GetSize();
        const BaseLib::CResourcePtr<UILib::CFont> font = label.GetFont();
        ASSERT_TRUE(font);
        font->WaitUntilLoaded();
        const std::int32_t lineHeight = font->GetHeight();
        ASSERT_GT(lineHeight, 0);
        const BaseLib::CSize content = label.GetContentSize();
        if (content.cx <= room.cx && content.cy <= room.cy)
        {
            return;
        }
        const std::vector<std::string> lines = Lines(page);
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            const std::int32_t width = font->GetTextWidth(BaseLib::CString(lines[i].c_str()));
            const bool below = static_cast<std::int32_t>(i + 1) * lineHeight > room.cy;
            if (below || width > room.cx)
            {
                problem += "\n    page " + std::to_string(pageNumber) + ", line " + std::to_string(i + 1) +
                           " (" +
                           (below ? "below the box"
                                  : std::to_string(width) + " px wide of " + std::to_string(room.cx)) +
                           "): \"" + lines[i] + "\"";
            }
        }
    }

    std::map<int, CDialogBox*> boxes;
};

} // namespace

TEST_P(CutscenePagesTest, EveryPageHoldsItsLinesAndWholeParagraphs)
{
    const Language& language = GetParam();
    int texts = 0;
    for (const std::string& file : MediaGen::TranslatedBaseFiles(kMedia))
    {
        if (!MediaGen::IsScriptPath(file))
        {
            continue;
        }
        const std::vector<ShownText> english = Texts(kMedia / file);
        const std::string copy = language.base ? file : MediaGen::TranslatedCopyPath(file, language.name);
        const std::vector<ShownText> shown = language.base ? english : Texts(kMedia / copy);
        ASSERT_EQ(english.size(), shown.size()) << copy << " holds other texts than " << file;
        for (std::size_t i = 0; i < shown.size(); ++i)
        {
            ++texts;
            const ShownText& text = shown[i];
            EXPECT_TRUE(text.outside.empty() && text.split.empty())
                << copy << " (" << language.name << "), scene '" << text.scene << "', text " << text.number
                << ", the lines that do not fit their page:" << text.outside << text.split
                << "\n  the text: " << text.words;
        }
    }
    EXPECT_GE(texts, 100);
}

INSTANTIATE_TEST_SUITE_P(Languages, CutscenePagesTest, ::testing::ValuesIn(Languages()), LanguageName);

namespace
{

class LessonPagingTest : public MediaTesting::WindowSystemFixture
{
};

// The tutorial box's width in a window of 640 x 480 (the room left of the 2D board's HUD) and of
// 1024 x 768, as the screen sizes it.
constexpr std::int32_t kBoxAt640 = 422;
constexpr std::int32_t kBoxAt1024 = 806;

// Lesson texts cut into pages by the tutorial box at its width in a window of 640 x 480 (362 pixels of
// text) and of 1024 x 768, in its font: whole sentences on a page where they fit what is left of it, a
// sentence longer than a page cut after a clause's mark, the stronger first, with no lone fragment and no
// lone word on a page's last line where another cut needs no more pages. Pages are compared with blanks
// for their line breaks.
TEST_F(LessonPagingTest, ALessonTextIsCutIntoPagesAtSentenceEndsWhereASentenceFits)
{
    system->GetBitmapFactory()->AddSearchPath(aliases.ResolvePath("interface>").c_str());
    auto* box = new CDialogBox(1);
    root->AddChild(box->GetHandle());
    box->SetOrientation(1);
    struct Case
    {
        const char* name;
        std::int32_t width;
        std::string text;
        std::vector<std::string> pages;
    };
    const std::string swamp2 =
        "These are pushing magnets: a magnet is driven away from a partner in the line it "
        "slides along. Here only the upright magnet is held.";
    const std::string basic1German =
        "Willkommen! Dein Block steht am linken Rand des Bretts. Bring ihn auf den "
        "Ausgang: die Lücke im rechten Rand, am Ende seiner Reihe.\nPack einen Block mit der Maus, "
        "halte die Taste gedrückt und zieh.";
    const Case cases[] = {
        // Its first sentence of four lines cut after its colon, not inside "... driven away from a" |
        // "partner ...", the clause after it three lines; the second sentence then starts a page.
        {"swamp 2, 640 x 480",
         kBoxAt640,
         swamp2,
         {"These are pushing magnets:", "a magnet is driven away from a partner in the line it slides along.",
          "Here only the upright magnet is held."}},
        {"swamp 2, 1024 x 768", kBoxAt1024, swamp2, {swamp2}},
        // Its second sentence does not fit what the first leaves and starts a page of its own (not
        // "... des Bretts. Bring ihn" | "auf den Ausgang: ..."), four lines cut at its colon; at the text's
        // full width the last sentence fits one page.
        {"basic 1 in German, 640 x 480",
         kBoxAt640,
         basic1German,
         {"Willkommen! Dein Block steht am linken Rand des Bretts.",
          "Bring ihn auf den Ausgang:", "die Lücke im rechten Rand, am Ende seiner Reihe.",
          "Pack einen Block mit der Maus, halte die Taste gedrückt und zieh."}},
        {"basic 1 in German, 1024 x 768",
         kBoxAt1024,
         basic1German,
         {"Willkommen! Dein Block steht am linken Rand des Bretts. Bring ihn auf den Ausgang: die Lücke im "
          "rechten Rand, am Ende seiner Reihe.",
          "Pack einen Block mit der Maus, halte die Taste gedrückt und zieh."}},
        // At its colon, the three lines before it on one page.
        {"basic 7, 640 x 480",
         kBoxAt640,
         "The right upright bar and the bottom bar are pulling magnets: when one comes into the other's "
         "line, the other slides up to it.",
         {"The right upright bar and the bottom bar are pulling magnets:",
          "when one comes into the other's line, the other slides up to it."}},
        // At the colon, not the last comma before "by one cell.".
        {"basic 3, 640 x 480",
         kBoxAt640,
         "So the short bar cannot go right. Make room on its left first: drag the upright bar there down, "
         "south, by one cell.",
         {"So the short bar cannot go right.",
          "Make room on its left first:", "drag the upright bar there down, south, by one cell."}},
        {"basic 4, 640 x 480",
         kBoxAt640,
         "Well done! Every puzzle is solved this way: make room, then bring your block to the exit.",
         {"Well done!", "Every puzzle is solved this way:", "make room, then bring your block to the exit."}},
        // No lone "row," on the first page's last line.
        {"basic 2, 640 x 480",
         kBoxAt640,
         "Your block stands on the left edge, in the third row, and its exit is at the right end of that "
         "row.",
         {"Your block stands on the left edge,",
          "in the third row, and its exit is at the right end of that row."}},
    };
    box->SetSize(kBoxAt640, box->GetSize().cy);
    EXPECT_EQ(box->GetTextLabel()->GetSize().cx, 362);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        box->SetSize(c.width, box->GetSize().cy);
        std::string text = c.text;
        box->WrapPages(text, 3);
        std::vector<std::string> pages(1);
        for (const char ch : text)
        {
            if (ch == CDialogBox::kPageBreak)
            {
                pages.emplace_back();
            }
            else
            {
                pages.back() += ch == '\n' ? ' ' : ch;
            }
        }
        EXPECT_EQ(pages, c.pages);
    }
    box->Delete();
}

// Every lesson text in every language, cut into pages at every width the tutorial box takes from its
// narrowest to its width at 640 x 480: no line and no page begins with a mark that French sets after a
// blank (":", ";", "!", "?", "»").
TEST_F(LessonPagingTest, NoLineOrPageBeginsWithASpacedMarkAtAnyWidthOfTheBox)
{
    system->GetBitmapFactory()->AddSearchPath(aliases.ResolvePath("interface>").c_str());
    auto* box = new CDialogBox(1);
    root->AddChild(box->GetHandle());
    box->SetOrientation(1);
    const fs::path lessons = kMedia / "sequences" / "tutorial";
    std::vector<std::string> texts;
    for (const auto& folder : fs::recursive_directory_iterator(lessons))
    {
        TiXmlDocument document;
        if (folder.path().extension() != ".xml" ||
            !document.LoadFile(folder.path().string().c_str(), TIXML_ENCODING_UTF8))
        {
            continue;
        }
        for (const TiXmlElement* scene = document.RootElement()->FirstChildElement("scene"); scene != nullptr;
             scene = scene->NextSiblingElement("scene"))
        {
            const TiXmlElement* body = scene->FirstChildElement("script");
            for (const TiXmlElement* action = body != nullptr ? body->FirstChildElement("dialogtextsequence")
                                                              : nullptr;
                 action != nullptr; action = action->NextSiblingElement("dialogtextsequence"))
            {
                texts.push_back(CQuarrowSequencePlayer::DialogText(action));
            }
        }
    }
    ASSERT_GE(texts.size(), 200u);
    const auto spaced = [](std::string_view line) {
        for (const std::string_view mark : {":", ";", "!", "?", "\xC2\xBB"})
        {
            if (line.starts_with(mark))
            {
                return true;
            }
        }
        return false;
    };
    int faults = 0;
    for (std::int32_t width = 240; width <= kBoxAt640 && faults < 10; width += 2)
    {
        box->SetSize(width, box->GetSize().cy);
        for (const std::string& text : texts)
        {
            std::string paged = text;
            box->WrapPages(paged, 3);
            std::size_t start = 0;
            for (std::size_t at = 0; at <= paged.size(); ++at)
            {
                if (at < paged.size() && paged[at] != '\n' && paged[at] != CDialogBox::kPageBreak)
                {
                    continue;
                }
                const std::string_view line = std::string_view(paged).substr(start, at - start);
                if (spaced(line))
                {
                    ++faults;
                    ADD_FAILURE() << "at " << width << " px a line begins \"" << line << "\" in: " << text;
                }
                start = at + 1;
            }
        }
    }
    box->Delete();
}

} // namespace
