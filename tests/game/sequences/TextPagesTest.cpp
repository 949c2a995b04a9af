/*
 * Tests BreakIntoPages, which splits a text into pages of at most a given number of lines. The
 * layout comes from a LineStarts callable that returns the offset where each line of a given text
 * begins. MonospacedBox supplies that layout for a box measured in characters. It counts UTF-8
 * characters rather than bytes, so each accented or quotation character in the French and German
 * cases counts once. The case tables fix where pages end: whole sentences, cuts at a clause's
 * comma or colon, even splits and kept line feeds. A last test checks that layout work grows in
 * step with the text.
 */
#include "game/sequences/TextPages.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace
{

bool IsContinuationByte(char c)
{
    // A UTF-8 continuation byte has 10 as its top two bits, and masking with 0xC0 keeps just those
    // bits. A two-byte character therefore counts once, by its leading byte.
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
    // The returned layout gives offsets into the text passed to it, and an empty text yields no
    // lines.
    return [width](std::string_view text) {
        std::vector<std::size_t> starts;
        std::size_t at = 0;
        while (at < text.size())
        {
            // Each pass starts a line at `at` and moves `end` word by word until the line is full.
            starts.push_back(at);
            std::size_t end = at;
            while (end < text.size())
            {
                std::size_t wordEnd = end;
                // A word runs to the next blank or line feed.
                while (wordEnd < text.size() && text[wordEnd] != ' ' && text[wordEnd] != '\n')
                {
                    ++wordEnd;
                }
                // The line's text from its start through this word, blanks included, must fit the
                // width. The first word is taken even when it does not fit, so a longer word
                // stands alone. For example, at width 10 "one two" has 7 characters; adding
                // "three" makes 13, so "three" starts the next line.
                if (end > at && CharacterCount(text.substr(at, wordEnd - at)) > width)
                {
                    break;
                }
                end = wordEnd;
                // A line feed ends the line after its word, and the next line starts just past it.
                if (end < text.size() && text[end] == '\n')
                {
                    ++end;
                    break;
                }
                // Blanks after a word stay on its line, so each line after the first starts at a
                // word.
                while (end < text.size() && text[end] == ' ')
                {
                    ++end;
                }
            }
            // Here end always lies past at, because a first word, a line feed or the blanks after
            // it each move end on, so the outer loop ends.
            at = end;
        }
        return starts;
    };
}

// Texts paged for boxes of so many lines, each case's box so many characters wide. Where a page ends is
// what the case pins down, so the expected pages are written with blanks where their lines break.
TEST(TextPagesTest, PagesHoldWholeSentencesWhereTheyFitAndCutLongerOnesAtClausesOrIntoEvenParts)
{
    struct Case
    {
        // States the rule the case pins down, often with the box's line breaks written as " / "
        // and page ends as " | ".
        const char* name;
        // Box width in characters, as MonospacedBox counts them.
        std::size_t width;
        // Lines a page may hold.
        std::size_t lines;
        std::string text;
        // Expected pages, with no blanks at their ends; a blank text gives no page at all.
        std::vector<std::string> pages;
    };
    // In the first case, the sentence ending "slides along." fills three 36-character lines by
    // itself. So "Here only the upright magnet is held." starts the next page rather than being
    // cut after "the". Non-ASCII characters are written as UTF-8 escapes, and an escape is split
    // from a following letter that would otherwise read as another hex digit.
    const Case cases[] = {
        {"a sentence that fits a page of its own starts the next one (swamp 2 at its old cut: '... only "
         "the' | 'upright magnet is held.')",
         36,
         3,
         "These are pushing magnets: a magnet is driven away from a partner in the line it slides along. "
         "Here only the upright magnet is held.",
         {"These are pushing magnets: a magnet is driven away from a partner in the line it slides along.",
          "Here only the upright magnet is held."}},
        {"short sentences fill a page while they fit",
         20,
         3,
         "Go. Stop. Wait here. Then go on to the end of the row.",
         {"Go. Stop. Wait here. Then go on to the end of the row."}},
        {"a sentence longer than what is left of a page and longer than a page starts the next page, not "
         "the short sentence's, and is cut after a clause's comma (5 lines: 2 + 3, not 3 + 2 at a line end)",
         20,
         3,
         "Grab the bar. Then drag it with the mouse, hold the button down and drag it south to the edge.",
         {"Grab the bar.", "Then drag it with the mouse,",
          "hold the button down and drag it south to the edge."}},
        {"a sentence of six lines after a short one in pages of four: 3 + 3, not 4 + 2 from the short one's "
         "page",
         20,
         4,
         "Go. Drag the long bar down to the bottom edge of the board and then hold it there until the next "
         "page comes.",
         {"Go.", "Drag the long bar down to the bottom edge of the board",
          "and then hold it there until the next page comes."}},
        {"six lines in pages of three: 3 + 3",
         20,
         3,
         "Drag the long bar down to the bottom edge of the board, then hold it there and wait until the next "
         "page comes up.",
         {"Drag the long bar down to the bottom edge of the board,",
          "then hold it there and wait until the next page comes up."}},
        {"seven lines in pages of three: 3 + 2 + 2, the last cut before 'until the', not after it",
         20,
         3,
         "Drag the long bar down to the bottom edge of the board, then hold it there and wait until the next "
         "page of the lesson comes.",
         {"Drag the long bar down to the bottom edge of the board,", "then hold it there and wait",
          "until the next page of the lesson comes."}},
        {"a clause longer than a page cut at a line ending 'and the' (\"Drag the upright bar / on the right "
         "and the / bar in the bottom / row down.\"): the cut moves before them",
         20,
         3,
         "Drag the upright bar on the right and the bar in the bottom row down.",
         {"Drag the upright bar on the right", "and the bar in the bottom row down."}},
        {"a cut at a line ending 'along the' stays where moving it would leave the next part more lines than "
         "a page (\"... / posts and along the\" | \"narrow corridor that / runs beside a single / wall of "
         "the "
         "board.\")",
         20,
         3,
         "Push the long bar up past both the little posts and along the narrow corridor that runs beside a "
         "single wall of the board.",
         {"Push the long bar up past both the little posts and along the",
          "narrow corridor that runs beside a single wall of the board."}},
        {"jungle 1's first text at 640 x 480 (about 25 characters a line): the greeting alone, the next "
         "sentence (four lines) cut at its comma, the one after the script's line break (five lines) on a "
         "page of its own, cut at its colon, not from '... of its row. Grab a block with the' nor at "
         "'... drag: the' | 'block follows ...'",
         25,
         3,
         "Welcome to the jungle! Your block stands on the right edge, and the exit lies at the left end of "
         "its row.\nGrab a block with the mouse, hold the button down and drag: the block follows the "
         "mouse until something stops it.",
         {"Welcome to the jungle!", "Your block stands on the right edge,",
          "and the exit lies at the left end of its row.",
          "Grab a block with the mouse, hold the button down and drag:",
          "the block follows the mouse until something stops it."}},
        {"a clause's comma that leaves a whole clause on a line of its own still beats a cut inside a clause "
         "(4 lines: 3 + 1, not 2 + 2)",
         25,
         3,
         "The short bar in your row touches the top of the board, so it cannot go up.",
         {"The short bar in your row touches the top of the board,", "so it cannot go up."}},
        {"a sentence after a short one whose clauses fit no two pages: a page a clause, not a cut inside "
         "'it gives way' | 'to the lightest push' to save one",
         25,
         3,
         "Look closely. The small block in the top right corner is a weak spring: it gives way to the "
         "lightest push, and a block can squeeze it flat.",
         {"Look closely.", "The small block in the top right corner is a weak spring:",
          "it gives way to the lightest push,", "and a block can squeeze it flat."}},
        {"four lines where four fit: one page",
         20,
         4,
         "Drag the long bar down to the bottom edge of the board away.",
         {"Drag the long bar down to the bottom edge of the board away."}},
        {"four lines in pages of three: 2 + 2",
         20,
         3,
         "Drag the long bar down to the bottom edge of the board away.",
         {"Drag the long bar down to the bottom", "edge of the board away."}},
        {"a cut sentence's last part shares its page with the sentences that fit after it",
         20,
         3,
         "Drag the long bar down to the bottom edge of the board away. Then stop and wait.",
         {"Drag the long bar down to the bottom", "edge of the board away. Then stop and wait."}},
        {"a sentence that does not fit after a cut sentence's last part starts the next page",
         20,
         3,
         "Drag the long bar down to the bottom edge of the board away. Then stop and wait for the next page.",
         {"Drag the long bar down to the bottom", "edge of the board away.",
          "Then stop and wait for the next page."}},
        {"'?!' ends a sentence",
         20,
         3,
         "Is the bar held there?! Then drag it down, south, to the edge.",
         {"Is the bar held there?!", "Then drag it down, south, to the edge."}},
        {"an ellipsis ends a sentence",
         20,
         3,
         "Wait for it, wait\xE2\x80\xA6 Then drag it down, south, to the far edge now.",
         {"Wait for it, wait\xE2\x80\xA6", "Then drag it down, south, to the far edge now."}},
        {"a full stop inside a word ends nothing",
         20,
         3,
         "Level 1.5 is the one between the first and the second level here.",
         {"Level 1.5 is the one between the first", "and the second level here."}},
        {"the script's line breaks are kept and part pages as sentences do",
         10,
         3,
         "one\ntwo\nthree\nfour\nfive\nsix\nseven",
         {"one\ntwo\nthree", "four\nfive\nsix", "seven"}},
        {"a blank text has no page", 20, 3, " \n  ", {}},
        {"a closing quote set after a blank ends its sentence: no page begins with it",
         20,
         3,
         "\xC2\xAB Bravo, tu as fini le niveau. \xC2\xBB Tire maintenant la barre vers le bas, au sud.",
         {"\xC2\xAB Bravo, tu as fini le niveau. \xC2\xBB", "Tire maintenant la barre vers le bas, au sud."}},
        {"no lone fragment where another cut needs no more pages, before a lone word on a line",
         24,
         3,
         "Drag the upright bar on the far right there down, south, by one cell.",
         {"Drag the upright bar on the far right there down,", "south, by one cell."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case builds a box of its own width, so the same text can page differently from case
        // to case.
        EXPECT_EQ(BreakIntoPages(c.text, c.lines, MonospacedBox(c.width)), c.pages);
    }
}

// The lessons' own sentences at the game's 640 x 480 box (362 pixels of text): each case's width in
// characters breaks the sentence into the lines the game's font gives it there, written in the comment.
TEST(TextPagesTest, LessonSentencesAtTheSmallestWindowAreCutWhereAReaderWould)
{
    struct Case
    {
        const char* name;
        std::size_t width;
        std::string text;
        std::vector<std::string> pages;
    };
    // Each width makes the box break lines where the comment above the case says the game's font
    // does; pages hold three lines.
    const Case cases[] = {
        // "Make room on its left / first: drag the upright / bar there down, south," | "by one cell."
        {"basic 3: at the colon, not at the last comma before a lone 'by one cell.'",
         24,
         "So the short bar cannot go right. Make room on its left first: drag the upright bar there down, "
         "south, by one cell.",
         {"So the short bar cannot go right.",
          "Make room on its left first:", "drag the upright bar there down, south, by one cell."}},
        // "The right upright bar / and the bottom bar are / pulling magnets:" | "when one comes into the /
        // other's line, the other / slides up to it."
        {"basic 7: at its colon, the bars it names on one page",
         24,
         "The right upright bar and the bottom bar are pulling magnets: when one comes into the other's "
         "line, the other slides up to it.",
         {"The right upright bar and the bottom bar are pulling magnets:",
          "when one comes into the other's line, the other slides up to it."}},
        // "Well done!" | "Every puzzle is solved / this way: make room," | "then bring your block to / the
        // exit."
        {"basic 4: at the colon, not the comma, for the same pages",
         24,
         "Well done! Every puzzle is solved this way: make room, then bring your block to the exit.",
         {"Well done!", "Every puzzle is solved this way:", "make room, then bring your block to the exit."}},
        // "Your block stands on the / left edge, in the third / row," | "and its exit is at the / right end
        // of that row."
        {"basic 2: no lone 'row,' on a page's last line where the first comma needs no more pages",
         24,
         "Your block stands on the left edge, in the third row, and its exit is at the right end of that "
         "row.",
         {"Your block stands on the left edge,",
          "in the third row, and its exit is at the right end of that row."}},
        // "Now drag the middle bar / of three right, east, as / far as it goes." | "It leaves your column."
        {"basic 6: the instruction with its direction and distance a sentence of its own, on its own page",
         24,
         "Now drag the middle bar of three right, east, as far as it goes. It leaves your column.",
         {"Now drag the middle bar of three right, east, as far as it goes.", "It leaves your column."}},
        // "Jetzt kennst du den / Dschungel: Leisten, / Brücken, Hindernisse und / Federn."
        {"jungle 4 in German: at the comma, where the colon's last part would leave the next sentence no "
         "room "
         "on its page",
         25,
         "Jetzt kennst du den Dschungel: Leisten, Br\xC3\xBC"
         "cken, Hindernisse und Federn. Die Karte h\xC3\xA4"
         "lt noch viele R\xC3\xA4tsel bereit.",
         {"Jetzt kennst du den Dschungel: Leisten,",
          "Br\xC3\xBC"
          "cken, Hindernisse und Federn. Die Karte h\xC3\xA4lt noch viele R\xC3\xA4tsel bereit."}},
        // "Le petit bloc dans le coin / en haut à droite est un / ressort faible :" | ...
        {"basic 6 in French: the clause ends after its spaced colon, which stays with it",
         26,
         "Le petit bloc dans le coin en haut \xC3\xA0 droite est un ressort faible : il c\xC3\xA8"
         "de \xC3\xA0 "
         "la moindre pouss\xC3\xA9"
         "e, et un bloc peut l'\xC3\xA9"
         "craser \xC3\xA0 plat.",
         {"Le petit bloc dans le coin en haut \xC3\xA0 droite est un ressort faible :",
          "il c\xC3\xA8"
          "de \xC3\xA0 la moindre pouss\xC3\xA9"
          "e, et un bloc peut l'\xC3\xA9"
          "craser \xC3\xA0 plat."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every lesson case uses three-line pages, as the game's box does.
        EXPECT_EQ(BreakIntoPages(c.text, 3, MonospacedBox(c.width)), c.pages);
    }
}

// A sentence of many short clauses: the search for its cuts lays out no more than a page and a clause from
// each place a part may start, so twice the clauses cost about twice the layout, and every page holds
// three lines at most with no word lost.
TEST(TextPagesTest, TheCutSearchGrowsAPartNoLongerThanAPage)
{
    // Pages a text of the given number of clauses and reports in laidOut how many bytes were
    // handed to the layout. It returns the page count.
    const auto paged = [](std::size_t clauses, std::size_t& laidOut) {
        std::string text;
        for (std::size_t i = 0; i < clauses; ++i)
        {
            // With three clauses, for example, the text is "ab, ab, ab.", all one sentence with no
            // place to cut but its commas.
            text += i + 1 < clauses ? "ab, " : "ab.";
        }
        laidOut = 0;
        const LineStarts box = MonospacedBox(20);
        // Wraps the box so that every layout call the search makes adds the length of the part it
        // lays out.
        const LineStarts counting = [&](std::string_view part) {
            laidOut += part.size();
            return box(part);
        };
        const std::vector<std::string> pages = BreakIntoPages(text, 3, counting);
        std::string joined;
        for (const std::string& page : pages)
        {
            // Each page is checked with the plain box, so the check adds nothing to laidOut.
            EXPECT_LE(box(page).size(), 3u) << page;
            // Rejoining the pages with single blanks must give the text back, so no word is lost,
            // doubled or moved.
            joined += (joined.empty() ? "" : " ") + page;
        }
        EXPECT_EQ(joined, text);
        return pages.size();
    };
    std::size_t small = 0;
    std::size_t large = 0;
    // A line of 20 holds five clauses, since "ab, ab, ab, ab, ab," is 19 characters, so a page
    // holds 15 clauses. 400 clauses therefore need 27 pages, and 800 need 54.
    EXPECT_EQ(paged(400, small), 27u);
    EXPECT_EQ(paged(800, large), 54u);
    // Twice the clauses must cost less than two and a half times the layout, so the work grows
    // about linearly with the text.
    EXPECT_LT(static_cast<double>(large), 2.5 * static_cast<double>(small));
}

} // namespace
