#include "game/sequences/TextPages.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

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
            for (const std::size_t cut : SentenceCuts(sentence, end))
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
    // Where the parts of a sentence longer than a page start, after its first. The cuts are chosen, in this
    // order of weight: as few parts as hold the sentence; no part of a lone line where pages hold three
    // lines or more, unless the part is a whole clause; as many cuts as can be after a clause's mark (",",
    // ";", ":" or a dash), each part then laid out from its own start; line counts as even as can be, the
    // longer first. Where no clause's mark serves, the cuts fall at the sentence's line ends.
    std::vector<std::size_t> SentenceCuts(std::size_t sentence, std::size_t end) const
    {
        const std::vector<std::size_t> lineStarts = LineStartsOf(sentence, end);
        const std::vector<std::size_t> clauses = ClauseStarts(sentence, end);
        std::vector<std::size_t> at = lineStarts;
        at.insert(at.end(), clauses.begin(), clauses.end());
        std::sort(at.begin() + 1, at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        at.push_back(end);
        const auto isClause = [&](std::size_t i) {
            return i == 0 || i + 1 == at.size() || std::binary_search(clauses.begin(), clauses.end(), at[i]);
        };

        // The best cuts of the sentence up to each candidate: a cost compared in order of weight, and the
        // candidate the last part starts at.
        struct Way
        {
            std::array<std::size_t, 4> cost{};
            std::size_t from = 0;
            bool reached = false;
        };
        std::vector<Way> best(at.size());
        best[0].reached = true;
        for (std::size_t j = 1; j < at.size(); ++j)
        {
            for (std::size_t i = 0; i < j; ++i)
            {
                if (!best[i].reached)
                {
                    continue;
                }
                const std::size_t lines = LineCount(at[i], at[j]);
                if (lines > m_lines)
                {
                    continue;
                }
                const bool wholeClause = isClause(i) && isClause(j);
                std::array<std::size_t, 4> cost = best[i].cost;
                cost[0] += 1;
                cost[1] += lines == 1 && m_lines >= 3 && !wholeClause ? 1 : 0;
                cost[2] += isClause(j) ? 0 : 1;
                cost[3] += lines * lines;
                // On a tie the later start wins: the longer parts come first.
                if (!best[j].reached || cost <= best[j].cost)
                {
                    best[j] = {cost, i, true};
                }
            }
        }
        if (!best.back().reached)
        {
            // Unreachable while each line is a part of its own; should a layout say otherwise, a line a part.
            return {lineStarts.begin() + 1, lineStarts.end()};
        }
        std::vector<std::size_t> cuts;
        for (std::size_t j = best.back().from; j != 0; j = best[j].from)
        {
            cuts.push_back(at[j]);
        }
        std::reverse(cuts.begin(), cuts.end());
        return cuts;
    }

    // Where the clauses inside text [begin, end) start: after the blanks that follow a ",", ";" or ":" (a
    // blank before it, as French sets it, stays with the clause before) or a dash between blanks.
    std::vector<std::size_t> ClauseStarts(std::size_t begin, std::size_t end) const
    {
        std::vector<std::size_t> starts;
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
                starts.push_back(next);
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
