#include "game/sequences/TextPages.h"

#include <algorithm>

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
            const std::vector<std::size_t> lines = LineStartsOf(sentence, end);
            // Longer than a page: as few pages as hold it, their line counts differing by one at most, the
            // longer first. Its last part shares its page with the sentences that fit after it.
            const std::size_t count = lines.size();
            const std::size_t parts = (count + m_lines - 1) / m_lines;
            for (std::size_t part = 1, line = 0; part < parts; ++part)
            {
                line += count / parts + (part <= count % parts ? 1 : 0);
                Close(lines[line]);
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
