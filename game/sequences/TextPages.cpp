#include "game/sequences/TextPages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <span>
#include <string>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The words a part cut inside a clause does not end on, in lower case and between blanks: the articles,
// prepositions, conjunctions and possessives of the lessons' languages. A word of one language that is
// another's noun or verb ("sur", "son") is never one a reader wants a page to end on either.
constexpr std::string_view kPhraseOpeners[] = {
    // English
    " a an the of in on at to into onto by for from with along over under below above beside between "
    "beyond through and or but so as if when while until that than where my your its his her their "
    "our ",
    // German
    " der die das den dem des ein eine einen einem einer eines im am auf aus bei beim mit nach von "
    "vom zu zum zur \u00FCber unter vor hinter neben zwischen durch f\u00FCr gegen ohne bis "
    "und oder aber denn wenn als dass weil solange mein meine dein deine deinem deinen deiner deines "
    "sein seine seinem seinen seiner seines ihr ihre ihrem ihren ihrer ihres ",
    // French
    " le la les un une du de au aux \u00E0 en dans sur sous par pour vers avec sans entre contre "
    "jusqu'\u00E0 jusqu'au et ou mais car que qui quand si comme mon ma mes ton ta tes son sa ses "
    "notre votre leur leurs ",
    // Spanish
    " el los las una unos unas al del con por para sobre bajo hacia hasta desde sin y e o u pero "
    "cuando como mientras porque mi mis tu tus su sus ",
    // Italian
    " il lo i gli uno di da tra fra dello della dei degli delle allo alla ai agli alle dal dallo "
    "dalla dai nel nello nella nei negli nelle sul sullo sulla che se finch\u00E9 mentre mio mia "
    "tuo tua tuoi tue suo sua suoi sue ",
};

// The length of the mark that ends a sentence at text[at] ("." "!" "?" or the ellipsis), 0 for none.
std::size_t EndMarkAt(std::string_view text, std::size_t at)
{
    const char c = text[at];
    if (c == '.' || c == '!' || c == '?')
    {
        return 1;
    }
    return text.substr(at).starts_with("\xE2\x80\xA6") ? 3 : 0;
}

// The length of a mark that closes a quote or a bracket at text[at], 0 for none.
std::size_t ClosingMarkAt(std::string_view text, std::size_t at)
{
    const char c = text[at];
    if (c == '"' || c == '\'' || c == ')')
    {
        return 1;
    }
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("\xC2\xBB")) // »
    {
        return 2;
    }
    return rest.starts_with("\xE2\x80\x9D") || rest.starts_with("\xE2\x80\x99") ? 3 : 0; // ” ’
}

std::size_t SkipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at]))
    {
        ++at;
    }
    return at;
}

// Where each sentence starts: at the text's first character that is not a blank, and after the blanks
// that follow a sentence's end or a line feed.
std::vector<std::size_t> SentenceStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    std::size_t at = SkipBlanks(text, 0);
    if (at < text.size())
    {
        starts.push_back(at);
    }
    while (at < text.size())
    {
        std::size_t end = at;
        if (text[at] == '\n')
        {
            end = at + 1;
        }
        else if (std::size_t mark = EndMarkAt(text, at); mark != 0)
        {
            // "?!", "..." and a closing quote belong to the end.
            end = at + mark;
            while (end < text.size() && (mark = EndMarkAt(text, end) + ClosingMarkAt(text, end)) != 0)
            {
                end += mark;
            }
            // A closing quote set after a blank, as French sets it, ends the sentence too.
            for (std::size_t quote = end; quote < text.size() && text[quote] == ' ';)
            {
                if (text.substr(++quote).starts_with("\xC2\xBB"))
                {
                    end = quote + 2;
                }
            }
            if (end < text.size() && !IsBlank(text[end]))
            {
                at = end;
                continue;
            }
        }
        else
        {
            ++at;
            continue;
        }
        at = SkipBlanks(text, end);
        if (at < text.size() && at > starts.back())
        {
            starts.push_back(at);
        }
    }
    return starts;
}

class Paging
{
public:
    Paging(std::string_view text, std::size_t linesPerPage, const LineStarts& layout)
        : m_text(text), m_lines(std::max<std::size_t>(linesPerPage, 1)), m_layout(layout)
    {}

    std::vector<std::string> Pages()
    {
        const std::vector<std::size_t> starts = SentenceStarts(m_text);
        if (starts.empty())
        {
            return {};
        }
        m_begin = starts.front();
        for (std::size_t i = 0; i < starts.size(); ++i)
        {
            const std::size_t sentence = starts[i];
            const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : m_text.size();
            if (LineCount(m_begin, end) <= m_lines)
            {
                continue;
            }
            if (m_begin < sentence)
            {
                Close(sentence);
            }
            // Longer than a page: cut into parts that start pages of their own. Its last part shares its
            // page with the sentences that fit after it.
            const bool last = i + 1 == starts.size();
            for (const std::size_t cut :
                 SentenceCuts(sentence, end, std::span(starts).subspan(last ? starts.size() : i + 2), last))
            {
                Close(cut);
            }
        }
        Close(m_text.size());
        std::vector<std::string> pages;
        for (const auto& [begin, end] : m_pages)
        {
            const auto [from, to] = Trimmed(begin, end);
            pages.emplace_back(m_text.substr(from, to - from));
        }
        return pages;
    }

private:
    // A place a part of a sentence may start at, after its first: a clause's start, or a line start
    // inside a clause longer than a page. The weaker the mark before it, the higher: 0 after ";" or ":",
    // 1 after "," or a dash, 2 at a line end.
    struct Cut
    {
        std::size_t at;
        int weakness;
        // A part must start here: the clause after it is longer than a page, or this is one of its line
        // starts.
        bool forced;
    };

    // Where the parts of a sentence longer than a page start, after its first. A clause longer than a
    // page starts a page and is cut at its line ends (laid out from its own start) into parts of line
    // counts as even as can be, the longer first, each cut moved before the words that open a phrase at
    // its line's end where the part after it still fits a page; the last of them may share its page with
    // the clauses after it. Between clauses the cuts are chosen, in this order of weight: as few parts as
    // hold the sentence; as many of the sentences after it as fit its last part's page; no part of a few
    // words (a lone fragment); the stronger marks (";" or ":" before "," or a dash); no part before a cut
    // whose last line holds a lone word; line counts as even as can be, the longer first.
    std::vector<std::size_t> SentenceCuts(std::size_t sentence, std::size_t end,
                                          std::span<const std::size_t> laterStarts, bool last) const
    {
        std::vector<Cut> cuts = {{sentence, 0, true}};
        const std::vector<Cut> clauses = ClauseStarts(sentence, end);
        for (std::size_t k = 0; k <= clauses.size(); ++k)
        {
            const std::size_t from = k == 0 ? sentence : clauses[k - 1].at;
            const std::size_t to = k < clauses.size() ? clauses[k].at : end;
            if (k > 0)
            {
                cuts.push_back(clauses[k - 1]);
            }
            const std::vector<std::size_t> lines = LineStartsOf(from, to);
            if (lines.size() <= m_lines)
            {
                continue;
            }
            cuts.back().forced = true;
            // Parts of even line counts, the longer first. A cut whose line ends on words that open a
            // phrase moves before them where the part after it still fits a page.
            const std::size_t parts = (lines.size() + m_lines - 1) / m_lines;
            std::vector<std::size_t> partLines;
            for (std::size_t part = 0, line = 0; part + 1 < parts; ++part)
            {
                line += lines.size() / parts + (part < lines.size() % parts ? 1 : 0);
                partLines.push_back(line);
            }
            for (std::size_t part = 0; part < partLines.size(); ++part)
            {
                const std::size_t line = partLines[part];
                const std::size_t next = part + 1 < partLines.size() ? lines[partLines[part + 1]] : to;
                std::size_t at = BeforePhraseOpeners(lines[line - 1], lines[line]);
                if (at == lines[line - 1] || LineCount(at, next) > m_lines)
                {
                    at = lines[line];
                }
                cuts.push_back({at, 2, true});
            }
            // The clause after a long one starts a page only where it must.
        }
        cuts.push_back({end, 0, true});

        // The best cuts of the sentence up to each place: a cost compared in order of weight, and the
        // place the last part starts at.
        struct Way
        {
            std::array<std::size_t, 6> cost{};
            std::size_t from = 0;
            bool reached = false;
        };
        std::vector<Way> best(cuts.size());
        best[0].reached = true;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
        {
            if (!best[i].reached)
            {
                continue;
            }
            // A part grows clause by clause until it is longer than a page or meets a place a part must
            // start at; so each start lays out no more than a page and a clause.
            for (std::size_t j = i + 1; j < cuts.size(); ++j)
            {
                const std::vector<std::size_t> lines = LineStartsOf(cuts[i].at, cuts[j].at);
                if (lines.size() > m_lines)
                {
                    break;
                }
                // The part ends at a cut, not at the sentence's end.
                const bool cut = j + 1 < cuts.size();
                std::array<std::size_t, 6> cost = best[i].cost;
                cost[0] += 1;
                cost[1] += cut || last ? 0 : m_text.size() - FollowingThatFit(cuts[i].at, laterStarts);
                cost[2] += WordCount(cuts[i].at, cuts[j].at) <= kFragmentWords ? 1 : 0;
                cost[3] += cut ? static_cast<std::size_t>(cuts[j].weakness) : 0;
                cost[4] += cut && lines.size() > 1 && WordCount(lines.back(), cuts[j].at) == 1 ? 1 : 0;
                cost[5] += lines.size() * lines.size();
                // On a tie the later start wins: the longer parts come first.
                if (!best[j].reached || cost <= best[j].cost)
                {
                    best[j] = {cost, i, true};
                }
                if (cuts[j].forced)
                {
                    break;
                }
            }
        }
        std::vector<std::size_t> starts;
        if (!best.back().reached)
        {
            // Unreachable while a clause's line ends cut it into parts that fit; should a layout say
            // otherwise, a line a part.
            const std::vector<std::size_t> lines = LineStartsOf(sentence, end);
            return lines.empty() ? lines : std::vector<std::size_t>(lines.begin() + 1, lines.end());
        }
        for (std::size_t j = best.back().from; j != 0; j = best[j].from)
        {
            starts.push_back(cuts[j].at);
        }
        std::reverse(starts.begin(), starts.end());
        return starts;
    }

    // How many of the sentences after a last part starting at begin fit its page with it (laterStarts:
    // where those after the first of them start): the more, the fewer pages the text after it may take.
    std::size_t FollowingThatFit(std::size_t begin, std::span<const std::size_t> laterStarts) const
    {
        std::size_t fit = 0;
        while (fit <= laterStarts.size() &&
               LineCount(begin, fit < laterStarts.size() ? laterStarts[fit] : m_text.size()) <= m_lines)
        {
            ++fit;
        }
        return fit;
    }

    // Where the run of words that open a phrase (kPhraseOpeners) ending text [begin, end) starts: the
    // start of its first word, or end where the text ends on another word or a mark.
    std::size_t BeforePhraseOpeners(std::size_t begin, std::size_t end) const
    {
        std::size_t at = Trimmed(begin, end).second;
        while (at > begin)
        {
            std::size_t word = at;
            while (word > begin && !IsBlank(m_text[word - 1]))
            {
                --word;
            }
            // Between blanks, as the list holds it.
            std::string lower = " " + std::string(m_text.substr(word, at - word)) + " ";
            std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
                return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            });
            if (std::none_of(
                    std::begin(kPhraseOpeners), std::end(kPhraseOpeners),
                    [&](std::string_view words) { return words.find(lower) != std::string_view::npos; }))
            {
                break;
            }
            end = word;
            at = Trimmed(begin, word).second;
        }
        return end;
    }

    // The words of text [begin, end): runs of characters between blanks that hold a letter or a digit.
    std::size_t WordCount(std::size_t begin, std::size_t end) const
    {
        std::size_t words = 0;
        bool counted = false;
        for (std::size_t at = begin; at < end; ++at)
        {
            const auto c = static_cast<unsigned char>(m_text[at]);
            if (IsBlank(m_text[at]))
            {
                counted = false;
            }
            // A letter or digit of ASCII, or the lead byte of an accented Latin letter ("É", "Œ").
            else if (!counted && (std::isalnum(c) != 0 || c == 0xC3 || c == 0xC5))
            {
                counted = true;
                ++words;
            }
        }
        return words;
    }

    // Where the clauses inside text [begin, end) start: after the blanks that follow a ",", ";" or ":" (a
    // blank before it, as French sets it, stays with the clause before) or a dash between blanks; with
    // the weakness of the mark before each.
    std::vector<Cut> ClauseStarts(std::size_t begin, std::size_t end) const
    {
        std::vector<Cut> starts;
        for (std::size_t at = begin; at < end; ++at)
        {
            std::size_t mark = 0;
            const char c = m_text[at];
            if (c == ',' || c == ';' || c == ':')
            {
                mark = 1;
            }
            else if (at > begin && IsBlank(m_text[at - 1]) &&
                     (c == '-' || m_text.substr(at).starts_with("\xE2\x80\x93") ||
                      m_text.substr(at).starts_with("\xE2\x80\x94")))
            {
                mark = c == '-' ? 1 : 3;
            }
            if (mark == 0 || at + mark >= end || !IsBlank(m_text[at + mark]))
            {
                continue;
            }
            const std::size_t next = SkipBlanks(m_text, at + mark);
            if (next < end)
            {
                starts.push_back({next, c == ';' || c == ':' ? 0 : 1, false});
            }
        }
        return starts;
    }

    std::pair<std::size_t, std::size_t> Trimmed(std::size_t begin, std::size_t end) const
    {
        begin = SkipBlanks(m_text, begin);
        while (end > begin && IsBlank(m_text[end - 1]))
        {
            --end;
        }
        return {begin, std::max(begin, end)};
    }

    // Where the lines of text [begin, end) start, as offsets into the whole text.
    std::vector<std::size_t> LineStartsOf(std::size_t begin, std::size_t end) const
    {
        const auto [from, to] = Trimmed(begin, end);
        if (from == to)
        {
            return {};
        }
        std::vector<std::size_t> starts = m_layout(m_text.substr(from, to - from));
        for (std::size_t& start : starts)
        {
            start += from;
        }
        return starts;
    }

    // A part of a sentence of no more words than this is a lone fragment.
    static constexpr std::size_t kFragmentWords = 3;

    std::size_t LineCount(std::size_t begin, std::size_t end) const
    {
        return LineStartsOf(begin, end).size();
    }

    void Close(std::size_t end)
    {
        if (Trimmed(m_begin, end).first < Trimmed(m_begin, end).second)
        {
            m_pages.emplace_back(m_begin, end);
        }
        m_begin = end;
    }

    std::string_view m_text;
    std::size_t m_lines;
    const LineStarts& m_layout;
    std::vector<std::pair<std::size_t, std::size_t>> m_pages;
    std::size_t m_begin = 0;
};

} // namespace

std::vector<std::string> BreakIntoPages(std::string_view text, std::size_t linesPerPage,
                                        const LineStarts& layout)
{
    return Paging(text, linesPerPage, layout).Pages();
}
