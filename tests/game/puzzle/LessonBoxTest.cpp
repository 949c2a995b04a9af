// The lesson box at every window size from 640 x 480 up, on the 3D and the 2D board.
#include "tests/game/puzzle/BoardAtRest.h"

#include "game/content/FileTranslator.h"
#include "game/puzzle/LessonSight.h"
#include "ui/Font.h"
#include "ui/controls/Button.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <numeric>
#include <regex>
#include <stdexcept>
#include <string_view>

namespace
{

using namespace BoardAtRestTesting;

using LessonBoxTest = BoardAtRestTest;

BaseLib::CRect ScreenRect(const UILib::CWindow& window)
{
    const BaseLib::CPoint at = window.GetScreenPosition();
    return BaseLib::CRect(at.x, at.y, at.x + window.GetSize().cx, at.y + window.GetSize().cy);
}

// A cell's middle as the screen shows it: on the 2D board through the board view on its playing field,
// on the 3D board through the game camera as it stands.
CVector2 CellMiddle(const BoardAtRest& board, const CPuzzleScreen& screen, int x, int y)
{
    const float fx = static_cast<float>(x) + 0.5f;
    const float fy = static_cast<float>(y) + 0.5f;
    if (const auto* screen2d = dynamic_cast<const CPuzzleScreen2D*>(&screen))
    {
        const BaseLib::CPoint field = screen2d->GetPlayingField()->GetScreenPosition();
        const BaseLib::CPoint at = screen2d->GetBoardView()->CellToScreen(fx, fy);
        return {static_cast<float>(field.x + at.x), static_cast<float>(field.y + at.y)};
    }
    return board.BoardPixel(fx, fy);
}

// What a cell in sight is, for a message.
std::string What(const LessonCell& cell)
{
    if (cell.block == nullptr)
    {
        return "a cell the marker points at";
    }
    return (cell.block->GetKind() == KindPlayer ? "the player's block " : "the exit ") +
           std::to_string(cell.block->GetId());
}

// The cells in sight whose middles the window shows under the box, one line each; empty when none.
std::string HiddenCells(const BoardAtRest& board, const CPuzzleScreen& screen, const BaseLib::CRect& box,
                        const std::vector<LessonCell>& cells)
{
    const BaseLib::CSize size = UILib::CWindowManager::GetInstance()->GetLayerRoot(0)->GetSize();
    const BaseLib::CRect window(0, 0, size.cx, size.cy);
    std::string hidden;
    for (const LessonCell& cell : cells)
    {
        const CVector2 middle = CellMiddle(board, screen, cell.cell.x, cell.cell.y);
        if (Inside(window, middle) && Inside(box, middle))
        {
            hidden += "the box " + std::to_string(box.left) + ", " + std::to_string(box.top) + ", " +
                      std::to_string(box.right) + ", " + std::to_string(box.bottom) + " covers " +
                      What(cell) + "'s cell (" + std::to_string(cell.cell.x) + ", " +
                      std::to_string(cell.cell.y) + ") at " + Describe(middle) + "\n";
        }
    }
    return hidden;
}

// The first page of basic 1's and temple 1's lessons, typed out: the box lies inside the window, clear of
// the HUD and of the page buttons; every line of the page fits the box's text label, which holds all of
// them; and the middles of the cells the page keeps in sight (LessonCellsInSight) that the window shows
// are not under it. Temple 1's pages are written as lesson_box_<width>x<height>_<3d|2d>.png.
TEST_P(LessonBoxTest, TheFirstPageStandsInTheWindowClearOfTheHudWholeAndLeavesTheNamedCellsInSight)
{
    const Window size = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(size.width, size.height, true));
    BoardAtRest board(*game);
    for (const std::string view : {"3d", "2d"})
    {
        for (const Level& level : {Level{0, 0, 0, 0}, Level{4, 0, 0, 0}})
        {
            const std::string lesson = level.map == 0 ? "basic 1" : "temple 1";
            SCOPED_TRACE(lesson + " in " + view);
            ASSERT_TRUE(board.Enter(level, "ingame" + view));
            auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
            ASSERT_NE(screen, nullptr);
            ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no lesson";
            ASSERT_TRUE(TypeOutPage(*game, *screen));
            if (level.map == 4)
            {
                int width = 0;
                int height = 0;
                const GameTesting::Pixels frame = game->ReadFrame(width, height);
                EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR,
                                                      "lesson_box_" + std::to_string(size.width) + "x" +
                                                          std::to_string(size.height) + "_" + view,
                                                      width, height, frame));
            }

            CDialogBox* dialog = screen->GetSequencePlayer()->GetDialogBox();
            ASSERT_TRUE(dialog != nullptr && dialog->IsVisible());
            const BaseLib::CRect box = ScreenRect(*dialog);
            EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= size.width && box.bottom <= size.height)
                << "the box " << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom
                << " leaves the window";
            const UILib::CWindow* hud = GameHarness::FindShownWindow("hud");
            ASSERT_NE(hud, nullptr);
            const BaseLib::CRect hudRect = ScreenRect(*hud);
            EXPECT_TRUE(hudRect.left >= 0 && hudRect.right <= size.width) << "the HUD leaves the window";
            EXPECT_TRUE(hudRect.Intersection(box).IsEmpty()) << "the box covers the HUD";
            for (const char* name : {"continuebutton", "skipbutton"})
            {
                const UILib::CWindow* button = GameHarness::FindShownWindow(name);
                ASSERT_NE(button, nullptr) << name;
                EXPECT_TRUE(ScreenRect(*button).Intersection(box).IsEmpty()) << "the box covers " << name;
            }

            const UILib::CLabel& text = *dialog->GetTextLabel();
            const BaseLib::CResourcePtr<UILib::CFont> font = text.GetFont();
            ASSERT_TRUE(font);
            font->WaitUntilLoaded();
            EXPECT_TRUE(ScreenRect(text).Intersection(box) == ScreenRect(text)) << "the text leaves the box";
            EXPECT_LE(text.GetLineCount() * font->GetHeight(), text.GetSize().cy) << "lines below the box";
            for (std::int32_t line = 0; line < text.GetLineCount(); ++line)
            {
                const BaseLib::CString words = text.GetTextLine(line);
                EXPECT_LE(font->GetTextWidth(words), text.GetSize().cx)
                    << "the line \"" << static_cast<const char*>(words) << "\" runs out of the box";
            }

            EXPECT_EQ(HiddenCells(board, *screen, box,
                                  LessonCellsInSight(*game->World().GetPuzzle(),
                                                     screen->GetSequencePlayer()->CellsMarkedNext())),
                      "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LessonBoxTest,
                         ::testing::Values(Window{640, 480}, Window{800, 600}, Window{1024, 768}));

// The languages the lessons are written in: English, and each language folder beside the lessons.
std::vector<std::string> LessonLanguages()
{
    std::vector<std::string> languages;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUARROW_MEDIA_DIR) /
                                                                 "sequences" / "tutorial"))
    {
        if (entry.is_directory())
        {
            languages.push_back(entry.path().filename().string());
        }
    }
    std::sort(languages.begin(), languages.end());
    languages.insert(languages.begin(), "english");
    return languages;
}

// Whether the text ends a sentence: ".", "!", "?" or "…" at its end, before closing quotes or brackets
// and blanks.
bool EndsSentence(std::string_view text)
{
    for (bool trimmed = true; trimmed;)
    {
        trimmed = false;
        for (const std::string_view after :
             {" ", "\n", "\"", "'", ")", "\xC2\xBB", "\xE2\x80\x9D", "\xE2\x80\x99"})
        {
            if (text.ends_with(after))
            {
                text.remove_suffix(after.size());
                trimmed = true;
            }
        }
    }
    return text.ends_with(".") || text.ends_with("!") || text.ends_with("?") ||
           text.ends_with("\xE2\x80\xA6");
}

// Where the first sentence that ends in the line ends (before a blank or at the line's end), 0 for none.
std::size_t SentenceEndIn(std::string_view line)
{
    for (std::size_t at = 1; at <= line.size(); ++at)
    {
        if ((at == line.size() || line[at] == ' ' || line[at] == '\n') && EndsSentence(line.substr(0, at)))
        {
            return at;
        }
    }
    return 0;
}

bool EndsASentence(std::string_view line)
{
    return SentenceEndIn(line) != 0;
}

// Whether the text ends after a clause's mark: ",", ";", ":" or a dash, before blanks.
bool EndsClause(std::string_view text)
{
    while (text.ends_with(" ") || text.ends_with("\n"))
    {
        text.remove_suffix(1);
    }
    return text.ends_with(",") || text.ends_with(";") || text.ends_with(":") || text.ends_with(" -") ||
           text.ends_with("\xE2\x80\x93") || text.ends_with("\xE2\x80\x94");
}

// The words of a text: runs of characters between blanks that hold a letter or a digit.
std::size_t WordCount(std::string_view text)
{
    std::size_t words = 0;
    bool counted = false;
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\n')
        {
            counted = false;
        }
        else if (!counted && (std::isalnum(byte) != 0 || byte == 0xC3 || byte == 0xC5))
        {
            counted = true;
            ++words;
        }
    }
    return words;
}

// How weak the mark a part of a sentence ends at is: 0 for ";" or ":", 1 for "," or a dash, 2 for none
// (a line's end).
int Weakness(std::string_view part)
{
    while (part.ends_with(" ") || part.ends_with("\n"))
    {
        part.remove_suffix(1);
    }
    if (part.ends_with(";") || part.ends_with(":"))
    {
        return 0;
    }
    return EndsClause(part) ? 1 : 2;
}

// Where the text could be cut after a mark stronger than weakness: after the blank that follows a ";" or
// ":" (and a "," or a dash where weakness is 2).
std::vector<std::size_t> StrongerCuts(std::string_view text, int weakness)
{
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at + 1 < text.size(); ++at)
    {
        if (text[at] != ' ')
        {
            continue;
        }
        const int mark = Weakness(text.substr(0, at));
        if (mark < weakness && mark < 2)
        {
            cuts.push_back(at + 1);
        }
    }
    return cuts;
}

// The spaced marks of French that no line may begin with.
bool BeginsWithSpacedMark(std::string_view line)
{
    while (line.starts_with(" "))
    {
        line.remove_prefix(1);
    }
    for (const std::string_view mark : {":", ";", "!", "?", "\xC2\xBB"})
    {
        if (line.starts_with(mark))
        {
            return true;
        }
    }
    return false;
}

// A sentence cut across pages so far: the line counts of its parts and whether each page before its last
// part ended after a clause's mark; empty while no page ends inside a sentence.
struct CutSentence
{
    std::vector<std::int32_t> parts;
    std::vector<bool> atClause;
    // Its words so far, its lines joined by blanks.
    std::string text;
    // The words of each part, its lines joined by blanks.
    std::vector<std::string> partTexts;
    // The words after it on its last part's page.
    std::string rest;
};

// What is wrong with where a sentence was cut, given the words of its parts and those after it on its last
// part's page: two neighbouring parts that fit one page together (a page more than the sentence needs),
// unless the second is the first part of a clause longer than a page, which starts a page; a
// part of three words or fewer (a lone fragment) where moving one of its cuts to another mark leaves none
// and each page still holds what it holds; a cut after a weaker mark (or at a line's end) where one after a
// stronger mark between its neighbouring cuts gives parts that fit their pages and no lone fragment.
std::string CutFaults(const CDialogBox& dialog, const std::vector<std::string>& parts,
                      const std::string& rest)
{
    // Whether a part fits its page; the last part with the sentences after it on its page.
    const auto fitsAsLast = [&](const std::string& part, bool last) {
        std::string wrapped = last && !rest.empty() ? part + " " + rest : part;
        dialog.WrapText(wrapped);
        return std::count(wrapped.begin(), wrapped.end(), '\n') < 3;
    };
    std::string faults;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
    {
        const bool last = i + 2 == parts.size();
        const std::string both = parts[i] + " " + parts[i + 1];
        // A clause longer than a page starts one: its first part, cut at a line's end, stands alone.
        const bool clauseStart = !last && Weakness(parts[i + 1]) == 2;
        if (!clauseStart && fitsAsLast(both, last))
        {
            faults += "the parts \"" + parts[i] + "\" | \"" + parts[i + 1] + "\" fit one page\n";
            continue;
        }
        const int weakness = Weakness(parts[i]);
        const bool fragment = WordCount(parts[i]) <= 3 || WordCount(parts[i + 1]) <= 3;
        // Every other place between the neighbouring cuts after a mark, and after a stronger one.
        for (const std::size_t at : StrongerCuts(both, fragment ? 3 : weakness))
        {
            const std::string first = both.substr(0, at - 1);
            const std::string second = both.substr(at);
            if (at - 1 == parts[i].size() || WordCount(first) <= 3 || WordCount(second) <= 3 ||
                !fitsAsLast(first, false) || !fitsAsLast(second, last))
            {
                continue;
            }
            faults += "the cut \"" + parts[i] + "\" | \"" + parts[i + 1] + "\" where \"" + first + "\" | \"" +
                      second + "\" serves" + (fragment ? " with no lone fragment" : " at a stronger mark") +
                      "\n";
            break;
        }
    }
    return faults;
}

// How a language's pages are read, written by hand for each language of the lessons: the words a box may
// not end on inside a sentence (its articles, prepositions, conjunctions and possessives, in lower case and
// between blanks), the verb that opens a step's instruction, the compass point that ends the instruction's
// direction ("right, east") and the distances that may follow the compass point as the next clause ("as
// far as it goes"). Patterns match regardless of case.
struct Reading
{
    std::string language;
    std::string_view phraseWords;
    const char* verb;
    const char* compass;
    const char* distance;
};

const Reading& ReadingOf(const std::string& language)
{
    static const Reading readings[] = {
        {"english",
         " a an the of in on at to into onto by for from with along over under below above beside between "
         "beyond through and or but so as if when while until that than where my your its his her their our ",
         "\\bdrag(?= )", "\\b(north|south|west|east)\\b",
         "as far as it goes|by (one|two) cells?|all the way|until\\b|(on|onto|to) (the|its) (other )?exit"},
        {"german",
         " der die das den dem des ein eine einen einem einer eines in im an am auf aus bei beim mit nach "
         "von "
         "vom zu zum zur \u00FCber unter vor hinter neben zwischen durch f\u00FCr gegen ohne bis und oder "
         "aber "
         "denn wenn als dass weil solange mein meine dein deine deinem deinen deiner deines sein seine "
         "seinem "
         "seinen seiner seines ihr ihre ihrem ihren ihrer ihres ",
         "\\bzieh(?= )", "\\bnach (Norden|S\u00FCden|Westen|Osten)\\b",
         "so weit es geht|bis\\b|(zum|auf den|zu seinem) (anderen )?Ausgang"},
        {"french",
         " le la les un une des du de au aux \u00E0 en dans sur sous par pour vers avec sans entre contre "
         "jusqu'\u00E0 jusqu'au et ou mais car que qui quand si comme mon ma mes ton ta tes son sa ses notre "
         "votre leur leurs ",
         "\\btire(?=[ -])", "(\\bau |\u00E0 l')(nord|sud|ouest|est)\\b", "jusqu|sur la sortie"},
        {"spanish",
         " el la los las un una unos unas lo al del de a en con por para sobre bajo hacia hasta desde entre "
         "sin contra y e o u pero que si cuando como mientras porque mi mis tu tus su sus ",
         "\\barr(a|\u00E1)stra(la|lo)?(?= )", "\\bal (norte|sur|oeste|este)\\b", "hasta\\b"},
        {"italian",
         " il lo la i gli le un uno una di a da in con su per tra fra del dello della dei degli delle al "
         "allo "
         "alla ai agli alle dal dallo dalla dai nel nello nella nei negli nelle sul sullo sulla e o ma che "
         "se "
         "quando come finch\u00E9 mentre mio mia tuo tua tuoi tue suo sua suoi sue ",
         "\\btrascina(la|lo)?(?= )", "\\ba (nord|sud|ovest|est)\\b", "fin dove va|fino\\b|sull'uscita"},
    };
    for (const Reading& reading : readings)
    {
        if (reading.language == language)
        {
            return reading;
        }
    }
    throw std::invalid_argument("no reading for " + language);
}

// The word a page ends on, in lower case and between blanks, where the page ends after no mark (at a
// line's end inside a clause); empty where it ends after a mark.
std::string WordCutAfter(std::string_view text)
{
    while (text.ends_with(" ") || text.ends_with("\n"))
    {
        text.remove_suffix(1);
    }
    const auto last = static_cast<unsigned char>(text.empty() ? '.' : text.back());
    if (std::isalnum(last) == 0 && last < 0x80)
    {
        return "";
    }
    const std::size_t blank = text.find_last_of(" \n");
    std::string word = " " + std::string(text.substr(blank == std::string_view::npos ? 0 : blank + 1)) + " ";
    std::transform(word.begin(), word.end(), word.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return word;
}

// What leaves a sentence cut across boxes no reader's unit, given the words of its parts: a part of three
// words or fewer (a lone fragment; a short clause ending in a colon, which opens what follows, may stand
// alone), and a step's instruction whose verb stands in one part and its compass point, or the distance
// that follows the compass point, in a later one.
std::string UnitFaults(const std::vector<std::string>& parts, const Reading& reading)
{
    // The sentence, its parts joined by blanks, and where each part ends in it.
    std::string sentence;
    std::vector<std::size_t> ends;
    for (const std::string& part : parts)
    {
        sentence += (sentence.empty() ? "" : " ") + part;
        ends.push_back(sentence.size());
    }
    std::string faults;
    for (const std::string& part : parts)
    {
        if (WordCount(part) <= 3 && !part.ends_with(":"))
        {
            faults += "the sentence \"" + sentence + "\" cut into a lone fragment \"" + part + "\"\n";
        }
    }
    const std::regex verb(reading.verb, std::regex::icase);
    const std::regex compass(reading.compass, std::regex::icase);
    const std::regex distance(std::string("^,? (") + reading.distance + ")", std::regex::icase);
    std::size_t part = 0;
    for (auto it = std::sregex_iterator(sentence.begin(), sentence.end(), verb); it != std::sregex_iterator();
         ++it)
    {
        const auto at = static_cast<std::size_t>(it->position());
        while (ends[part] <= at)
        {
            ++part;
        }
        const std::string from = sentence.substr(at);
        std::smatch point;
        if (!std::regex_search(from, point, compass))
        {
            continue;
        }
        std::size_t end = at + static_cast<std::size_t>(point.position() + point.length());
        const std::string after = sentence.substr(end);
        if (std::smatch far; std::regex_search(after, far, distance))
        {
            end += static_cast<std::size_t>(far.length());
        }
        if (end > ends[part])
        {
            faults += "the instruction \"" + sentence.substr(at, end - at) +
                      "\" runs on from one box into the next\n";
        }
    }
    return faults;
}

// What is wrong with the typed page in the box, one line each: lines that leave the text label or stand
// below it, more than three lines, a line that begins with a spaced mark, a page that ends inside a
// sentence that began after another on it (a sentence that does not fit what is left of a box starts the
// next), a page that ends inside a sentence on a word of the language's list (inside a phrase), a sentence
// cut, where a cut falls inside a clause, into parts on either side of it whose line counts differ by more
// than one or of which one is a lone line, and what CutFaults and UnitFaults find in its cuts.
std::string PageFaults(const CDialogBox& dialog, const Reading& reading, CutSentence& sentence)
{
    std::vector<std::int32_t>& cut = sentence.parts;
    const UILib::CLabel& label = *dialog.GetTextLabel();
    const BaseLib::CResourcePtr<UILib::CFont> font = label.GetFont();
    if (!font)
    {
        return "the box has no font\n";
    }
    font->WaitUntilLoaded();
    const std::int32_t lines = label.GetLineCount();
    std::string faults;
    if (lines > 3 || lines * font->GetHeight() > label.GetSize().cy)
    {
        faults += std::to_string(lines) + " lines\n";
    }
    std::int32_t firstEnd = -1;
    for (std::int32_t line = 0; line < lines; ++line)
    {
        const BaseLib::CString words = label.GetTextLine(line);
        if (const std::int32_t width = font->GetTextWidth(words); width > label.GetSize().cx)
        {
            faults += "the line \"" + std::string(static_cast<const char*>(words)) + "\" is " +
                      std::to_string(width) + " px wide of " + std::to_string(label.GetSize().cx) + "\n";
        }
        firstEnd = firstEnd < 0 && EndsASentence(static_cast<const char*>(words)) ? line : firstEnd;
        if (BeginsWithSpacedMark(static_cast<const char*>(words)))
        {
            faults +=
                "the line \"" + std::string(static_cast<const char*>(words)) + "\" begins with a mark\n";
        }
    }
    const bool endsInside = !EndsSentence(static_cast<const char*>(label.GetText()));
    // The words of the sentence cut across pages that stand on this page: every line up to the one it ends
    // in.
    const auto gather = [&](std::int32_t upTo) {
        std::string part;
        for (std::int32_t line = 0; line < upTo; ++line)
        {
            std::string words = static_cast<const char*>(label.GetTextLine(line));
            if (line == firstEnd)
            {
                words.resize(SentenceEndIn(words));
            }
            while (!words.empty() && (words.back() == ' ' || words.back() == '\n'))
            {
                words.pop_back();
            }
            sentence.text += (sentence.text.empty() ? "" : " ") + words;
            part += (part.empty() ? "" : " ") + words;
        }
        sentence.partTexts.push_back(part);
        // The words after the sentence's end on its page.
        sentence.rest.clear();
        for (std::int32_t line = std::max(firstEnd, 0); firstEnd >= 0 && line < lines; ++line)
        {
            std::string words = static_cast<const char*>(label.GetTextLine(line));
            words.erase(0, line == firstEnd ? SentenceEndIn(words) : 0);
            while (!words.empty() && (words.back() == ' ' || words.back() == '\n'))
            {
                words.pop_back();
            }
            while (!words.empty() && words.front() == ' ')
            {
                words.erase(0, 1);
            }
            if (!words.empty())
            {
                sentence.rest += (sentence.rest.empty() ? "" : " ") + words;
            }
        }
    };
    if (!cut.empty())
    {
        cut.push_back(firstEnd < 0 ? lines : firstEnd + 1);
        gather(cut.back());
        if (firstEnd < 0)
        {
            sentence.atClause.push_back(EndsClause(static_cast<const char*>(label.GetText())));
        }
        else
        {
            // The parts on either side of a cut inside a clause differ by one line at most, and neither is
            // a lone line.
            bool uneven = false;
            for (std::size_t part = 0; part + 1 < cut.size(); ++part)
            {
                uneven = uneven || (!sentence.atClause[part] && (std::abs(cut[part] - cut[part + 1]) > 1 ||
                                                                 cut[part] == 1 || cut[part + 1] == 1));
            }
            if (uneven)
            {
                faults += "the sentence \"" + sentence.text + "\" cut inside a clause into parts of";
                for (const std::int32_t part : cut)
                {
                    faults += " " + std::to_string(part);
                }
                faults += " lines\n";
            }
            faults += CutFaults(dialog, sentence.partTexts, sentence.rest);
            faults += UnitFaults(sentence.partTexts, reading);
            sentence = {};
        }
    }
    else if (endsInside)
    {
        cut.push_back(lines);
        gather(lines);
        sentence.atClause.push_back(EndsClause(static_cast<const char*>(label.GetText())));
    }
    if (endsInside && firstEnd >= 0)
    {
        faults += "the page ends inside a sentence that began on it after another\n";
    }
    if (const std::string word = WordCutAfter(static_cast<const char*>(label.GetText()));
        endsInside && !word.empty() && reading.phraseWords.find(word) != std::string_view::npos)
    {
        faults += "the page ends on \"" + word.substr(1, word.size() - 2) + "\", inside a phrase\n";
    }
    return faults;
}

// How many of the board's cells have their middles under the box (those the window shows).
int BoardCellsUnder(const BoardAtRest& board, const CPuzzleScreen& screen, const BaseLib::CRect& box,
                    const CPuzzle& puzzle)
{
    const BaseLib::CSize size = UILib::CWindowManager::GetInstance()->GetLayerRoot(0)->GetSize();
    const BaseLib::CRect window(0, 0, size.cx, size.cy);
    int under = 0;
    for (int y = 0; y < puzzle.GetHeight(); ++y)
    {
        for (int x = 0; x < puzzle.GetWidth(); ++x)
        {
            const CVector2 middle = CellMiddle(board, screen, x, y);
            under += Inside(window, middle) && Inside(box, middle) ? 1 : 0;
        }
    }
    return under;
}

class LessonPagesTest : public BoardAtRestFixture<std::tuple<Window, GameTesting::TutorialLesson>>
{
};

// Every lesson played through on the 3D and the 2D board with its level's replay, in every language and
// every window size (the pages wrap otherwise in each): each page typed out and continued as soon as
// continue is offered, the replay's moves made while the controls are on and no page shows. On every page
// the box lies inside the window and leaves in sight the middles of the cells of the player's blocks, of
// the exits and of the step's marked cells (those the window shows), and the page's lines fit the box: at
// most three, none wider than its text, none beginning with a spaced mark; a page ends inside a sentence
// only when the sentence began at its top (or on the page before), and never on an article, a preposition,
// a conjunction or a possessive of its language; a sentence cut across pages has no two neighbouring parts
// that fit one page, no part of three words or fewer but a clause ending in a colon, and no weaker mark
// where another cut serves; a page holding a step's verb of motion holds its direction and distance too;
// where a cut falls inside a clause, the parts on either side of it differ by one line at most (so neither
// is a lone line). A page with a fault is written as
// lesson_page_<lesson>_<language>_<view>_<width>x<height>_<page>.png, and so is every page of swamp 2 in
// English and of basic 1 in German in the smallest window.
TEST_P(LessonPagesTest, EveryPageLeavesTheBlocksTheExitsAndTheStepsCellsInSightAndFitsItsBox)
{
    const auto& [size, lesson] = GetParam();
    // Frames of 50 ms and the flight passed at once: only the resting board and the pages are looked at.
    ASSERT_NO_FATAL_FAILURE(Start(size.width, size.height, true, 0.05));
    BoardAtRest board(*game);
    board.SetHurriedIntroSpeed(1000.0f);
    const std::vector<GameTesting::ReplayMove> moves = ReadReplay(lesson.LevelStem());
    const bool smallest = size.width == 640;
    for (const std::string& language : LessonLanguages())
    {
        CFileTranslator::GetInstance()->SetLanguageFolder(language + "/");
        for (const std::string view : {"3d", "2d"})
        {
            SCOPED_TRACE(language + " in " + view);
            const bool pictures = smallest && ((lesson.Lesson() == "swamp02" && language == "english") ||
                                               (lesson.Lesson() == "basic01" && language == "german"));
            ASSERT_TRUE(board.Enter({lesson.map, lesson.level - 1, 0, 0}, "ingame" + view));
            auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
            ASSERT_NE(screen, nullptr);
            ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no lesson";
            CQuarrowSequencePlayer& player = *screen->GetSequencePlayer();
            const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
            std::size_t made = 0;
            int pages = 0;
            CutSentence cut;
            const TiXmlElement* textBefore = nullptr;
            const auto ended = [&] {
                return player.IsFinished() || player.GetVariable("ended") == "true" ||
                       screen->GetStateName() != "Playing";
            };
            const auto typed = [&] {
                return player.IsTextSequenceRunning() && screen->GetSequenceDialog() != nullptr &&
                       screen->GetSequenceDialog()->IsContinueOffered();
            };
            while (!ended())
            {
                ASSERT_TRUE(game->RunUntil(
                    [&] {
                        // The page shown at once (a player's click hurries the typing; the page's place and
                        // lines are what is looked at).
                        CDialogBox* box = player.GetDialogBox();
                        if (box != nullptr && box->IsVisible() && !box->IsFinished())
                        {
                            box->SetCharacterDelay(0.0f);
                        }
                        return ended() || typed() ||
                               (made < moves.size() && game->GameCommands().IsUserControlEnabled() &&
                                !screen->IsCutsceneWindowVisible());
                    },
                    "a page typed, a move to make or the lesson's end", 3000));
                if (ended())
                {
                    break;
                }
                if (!typed())
                {
                    ASSERT_TRUE(PushMove(*game, moves[made++]));
                    continue;
                }
                ++pages;
                const char* text = player.GetCurrentElement()->GetText();
                SCOPED_TRACE("page " + std::to_string(pages) + " of: " + (text != nullptr ? text : ""));
                CDialogBox* dialog = player.GetDialogBox();
                ASSERT_TRUE(dialog != nullptr && dialog->IsVisible());
                if (player.GetCurrentElement() != textBefore)
                {
                    cut = {};
                    textBefore = player.GetCurrentElement();
                }
                const BaseLib::CRect box = ScreenRect(*dialog);
                EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= size.width &&
                            box.bottom <= size.height)
                    << "the box leaves the window";
                const std::string hidden =
                    HiddenCells(board, *screen, box, LessonCellsInSight(puzzle, player.CellsMarkedNext()));
                EXPECT_EQ(hidden, "");
                EXPECT_EQ(BoardCellsUnder(board, *screen, box, puzzle), 0)
                    << "the box stands over the board, not in its band above it";
                const std::string faults = PageFaults(*dialog, ReadingOf(language), cut);
                EXPECT_EQ(faults, "");
                if (pictures || !hidden.empty() || !faults.empty())
                {
                    ASSERT_TRUE(game->RunFrames(1));
                    int width = 0;
                    int height = 0;
                    const GameTesting::Pixels frame = game->ReadFrame(width, height);
                    GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR,
                                              "lesson_page_" + lesson.Lesson() + "_" + language + "_" + view +
                                                  "_" + std::to_string(size.width) + "x" +
                                                  std::to_string(size.height) + "_" + std::to_string(pages),
                                              width, height, frame);
                }
                screen->GetSequenceDialog()->GetContinueButton()->NotifyClick();
                ASSERT_TRUE(game->RunFrames(1));
            }
            EXPECT_GE(pages, 2) << "the lesson showed no pages";
        }
    }
    CFileTranslator::GetInstance()->SetLanguageFolder("english/");
}

std::string
LessonPagesName(const ::testing::TestParamInfo<std::tuple<Window, GameTesting::TutorialLesson>>& info)
{
    const auto& [size, lesson] = info.param;
    return std::to_string(size.width) + "x" + std::to_string(size.height) + "_" + lesson.Lesson();
}

INSTANTIATE_TEST_SUITE_P(WindowSizesAndLessons, LessonPagesTest,
                         ::testing::Combine(::testing::Values(Window{640, 480}, Window{800, 600},
                                                              Window{1024, 768}),
                                            ::testing::ValuesIn(GameTesting::TutorialLessons())),
                         LessonPagesName);

// The game with the camera keys: its window must have the display's focus to itself.
class LessonBoxTurnInputTest : public BoardAtRestTest
{
};

// Swamp 2 in 3D at 640 x 480 with its first page up (the page whose box once stood over the board's lower
// half, over the magnet the lesson moves first): the player turns the board a quarter at a time all the way
// round, then looks flatter and steeper with the pitch keys. In every view, once the camera rests, the box
// hides none of the cells the page keeps in sight and stands over no cell of the board, and it keeps its
// size and its typed text. The view after the first quarter turn is written as
// lesson_box_after_turn_640x480.png.
TEST_F(LessonBoxTurnInputTest, TheBoardStaysClearOfTheBoxInEveryViewTheCameraKeysReach)
{
    ASSERT_NO_FATAL_FAILURE(Start(640, 480, true));
    game->FocusWindow();
    BoardAtRest board(*game);
    ASSERT_TRUE(board.Enter({2, 1, 0, 0}, "ingame3d"));
    auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no lesson";
    CQuarrowSequencePlayer& player = *screen->GetSequencePlayer();
    ASSERT_TRUE(TypeOutPage(*game, *screen));
    CDialogBox* dialog = player.GetDialogBox();
    ASSERT_TRUE(dialog != nullptr && dialog->IsVisible());
    const BaseLib::CRect first = ScreenRect(*dialog);
    const std::string text = static_cast<const char*>(dialog->GetTextLabel()->GetText());
    const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
    const std::vector<LessonCell> cells = LessonCellsInSight(puzzle, player.CellsMarkedNext());
    const auto expectClear = [&](const std::string& view) {
        SCOPED_TRACE(view);
        ASSERT_TRUE(dialog->IsVisible()) << "the page went away";
        const BaseLib::CRect box = ScreenRect(*dialog);
        EXPECT_EQ(HiddenCells(board, *screen, box, cells), "");
        EXPECT_EQ(BoardCellsUnder(board, *screen, box, puzzle), 0) << "the box stands over the board";
        EXPECT_EQ(box.right - box.left, first.right - first.left);
        EXPECT_EQ(box.bottom - box.top, first.bottom - first.top);
        EXPECT_EQ(static_cast<const char*>(dialog->GetTextLabel()->GetText()), text)
            << "the page was typed again";
    };
    expectClear("the view the flight ends in");

    CGameCameraNode* camera = game->UI().GetCamera();
    const auto rest = [&] {
        return game->RunUntil([&] { return camera->GetPendingYaw() == 0.0f; }, "the turn") &&
               game->RunFrames(2);
    };
    for (int quarter = 1; quarter <= 4; ++quarter)
    {
        const float yaw = camera->GetYaw();
        ASSERT_TRUE(game->KeyDown("Left"));
        ASSERT_TRUE(game->RunFrames(3));
        ASSERT_TRUE(game->KeyUp("Left"));
        ASSERT_TRUE(rest());
        ASSERT_NEAR(std::fabs(std::remainder(camera->GetYaw() - yaw, 2.0f * std::numbers::pi_v<float>)),
                    camera->GetYawStep(), 1e-3f)
            << "the camera did not turn";
        expectClear("turned " + std::to_string(quarter) + " quarters");
        if (quarter == 1)
        {
            int width = 0;
            int height = 0;
            const GameTesting::Pixels frame = game->ReadFrame(width, height);
            EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, "lesson_box_after_turn_640x480",
                                                  width, height, frame));
        }
    }
    for (const char* key : {"Down", "Up"})
    {
        const float pitch = camera->GetPitch();
        ASSERT_TRUE(game->KeyDown(key));
        ASSERT_TRUE(game->RunFrames(15));
        ASSERT_TRUE(game->KeyUp(key));
        ASSERT_TRUE(rest());
        ASSERT_GT(std::fabs(camera->GetPitch() - pitch), 0.1f) << key << " did not tilt the camera";
        expectClear(std::string("tilted with ") + key);
    }
}

} // namespace
