#include "game/sequences/TextPages.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace
{

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

std::size_t CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
    {
        count += IsContinuationByte(c) ? 0 : 1;
    }
    return count;
}

// A box `width` characters wide: a line takes words while they and the single blanks between them fit;
// a line feed ends a line; a word longer than a line stands on its own.
LineStarts MonospacedBox(std::size_t width)
{
    return [width](std::string_view text) {
        std::vector<std::size_t> starts;
        std::size_t at = 0;
        while (at < text.size())
        {
            starts.push_back(at);
            std::size_t end = at;
            while (end < text.size())
            {
                std::size_t wordEnd = end;
                while (wordEnd < text.size() && text[wordEnd] != ' ' && text[wordEnd] != '\n')
                {
                    ++wordEnd;
                }
                if (end > at && CharacterCount(text.substr(at, wordEnd - at)) > width)
                {
                    break;
                }
                end = wordEnd;
                if (end < text.size() && text[end] == '\n')
                {
                    ++end;
                    break;
                }
                while (end < text.size() && text[end] == ' ')
                {
                    ++end;
                }
            }
            at = end;
        }
        return starts;
    };
}

// Texts paged for boxes of three lines, each case's box so many characters wide. Where a page ends is
// what the case pins down, so the expected pages are written with blanks where their lines break.
TEST(TextPagesTest, PagesHoldWholeSentencesWhereTheyFitAndNeverTheLoneLastLineOfACutSentence)
{
    struct Case
    {
        const char* name;
        std::size_t width;
        std::string text;
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"a sentence that fits a page of its own starts the next one (swamp 2 at its old cut: '... only "
         "the' | 'upright magnet is held.')",
         36,
         "These are pushing magnets: a magnet is driven away from a partner in the line it slides along. "
         "Here only the upright magnet is held.",
         {"These are pushing magnets: a magnet is driven away from a partner in the line it slides along.",
          "Here only the upright magnet is held."}},
        {"short sentences fill a page while they fit",
         20,
         "Go. Stop. Wait here. Then go on to the end of the row.",
         {"Go. Stop. Wait here. Then go on to the end of the row."}},
        {"a sentence longer than a page is cut at a line's end, and its last word takes the line before "
         "with it",
         20,
         "Drag the long bar down to the bottom edge of the board away.",
         {"Drag the long bar down to the bottom", "edge of the board away."}},
        {"a cut sentence's last part shares its page with the sentences that fit after it",
         20,
         "Drag the long bar down to the bottom edge of the board away. Then stop and wait for the next page.",
         {"Drag the long bar down to the bottom edge of the board",
          "away. Then stop and wait for the next page."}},
        {"a one-line page of a cut sentence's last part and the sentence after takes the line before too",
         20,
         "Drag the long bar down to the bottom edge of the board away. Then stop.",
         {"Drag the long bar down to the bottom", "edge of the board away. Then stop."}},
        {"a cut sentence's last line of several words takes the line before with it too",
         20,
         "Drag the long bar down to the bottom edge of the board right away.",
         {"Drag the long bar down to the bottom", "edge of the board right away."}},
        {"a cut sentence's last part of two lines stays where the cut puts it",
         20,
         "Drag the long bar down to the bottom edge of the board and then hold it there.",
         {"Drag the long bar down to the bottom edge of the board", "and then hold it there."}},
        {"'?!' ends a sentence",
         20,
         "Is the bar held there?! Then drag it down, south, to the edge.",
         {"Is the bar held there?!", "Then drag it down, south, to the edge."}},
        {"an ellipsis ends a sentence",
         20,
         "Wait for it, wait\xE2\x80\xA6 Then drag it down, south, to the far edge now.",
         {"Wait for it, wait\xE2\x80\xA6", "Then drag it down, south, to the far edge now."}},
        {"a full stop inside a word ends nothing",
         20,
         "Level 1.5 is the one between the first and the second level here.",
         {"Level 1.5 is the one between the first", "and the second level here."}},
        {"the script's line breaks are kept and part pages as sentences do",
         10,
         "one\ntwo\nthree\nfour\nfive\nsix\nseven",
         {"one\ntwo\nthree", "four\nfive\nsix", "seven"}},
        {"a blank text has no page", 20, " \n  ", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BreakIntoPages(c.text, 3, MonospacedBox(c.width)), c.pages);
    }
}

} // namespace
