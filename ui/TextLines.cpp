/*
 * Computes where each line of a UTF-8 text ends. Layout trims the offset list back to its leading
 * 0, stores the text, then walks it line by line. Each line ends at the text's end, or with wrap
 * at the point FindWrapEnd picks. FindWrapEnd grows the line a word at a time, keeps French
 * trailing marks with their word, and drops to single characters when even the first word is too
 * wide. A line feed inside that span cuts the line just after it. SplitLines is Layout without
 * wrap, and the getters read the stored offsets and the stored text.
 */
#include "ui/TextLines.h"

#include "ui/Font.h"
#include "ui/TextChar.h"

namespace UILib
{

namespace
{

bool IsLayoutWhiteSpace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// Whether a line must not start at position: a mark that French sets after a blank (":", ";", "!", "?",
// "»") stays on the line of the word before it.
bool StaysWithWordBefore(const char* bytes, std::int32_t position, std::int32_t length)
{
    // Only a mark directly after a blank is held back; position 0 has no byte before it and
    // position length has no mark.
    if (position <= 0 || position >= length || bytes[position - 1] != ' ')
    {
        return false;
    }
    const char c = bytes[position];
    // The two-byte form is matched only when its second byte lies inside the text.
    return c == ':' || c == ';' || c == '!' || c == '?' ||
           (c == '\xC2' && position + 1 < length && bytes[position + 1] == '\xBB');
}

std::int32_t WidthOf(CFont& font, const BaseLib::CString& text, std::int32_t start, std::int32_t end)
{
    // Measured from the line's start each time, not word by word; end − start is a byte count.
    return font.GetTextWidth(text.Mid(start, end - start));
}

} // namespace

bool IsLineControlChar(char16_t character)
{
    return character == 9 || character == 10 || character == 13;
}

std::int32_t SkipWord(const BaseLib::CString& text, std::int32_t position)
{
    const char* bytes = text;
    const std::int32_t length = text.GetLength();
    // First the word's bytes, then the white space after it, so a line ending here keeps its
    // trailing blanks: "ab  cd" from 0 gives 4.
    while (position < length && !IsLayoutWhiteSpace(bytes[position]))
    {
        ++position;
    }
    while (position < length && IsLayoutWhiteSpace(bytes[position]))
    {
        ++position;
    }
    return position;
}

CTextLines::CTextLines()
{
    m_entries.Append(0);
}

std::int32_t CTextLines::GetLineStart(std::int32_t index) const
{
    return index >= 0 && index < m_lineCount ? GetEntry(index) : 0;
}

std::int32_t CTextLines::GetLineEnd(std::int32_t index) const
{
    return index >= 0 && index < m_lineCount ? GetEntry(index + 1) : 0;
}

BaseLib::CString CTextLines::GetLine(std::int32_t index) const
{
    if (index < 0 || index >= m_lineCount)
    {
        return {};
    }
    return m_text.Mid(GetEntry(index), GetEntry(index + 1) - GetEntry(index));
}

void CTextLines::SplitLines(const BaseLib::CString& text)
{
    Layout(text, 0, nullptr, false);
}

std::int32_t CTextLines::FindWrapEnd(const BaseLib::CString& text, std::int32_t start, std::int32_t width,
                                     CFont& font) const
{
    const std::int32_t length = text.GetLength();
    const char* bytes = text;
    std::int32_t end = start;
    // Each round tries one more word; end keeps the last position that still fit. If "ab " fits
    // the width but "ab cd" does not, end is 3.
    for (std::int32_t next = start; next < length;)
    {
        next = SkipWord(text, next);
        while (StaysWithWordBefore(bytes, next, length))
        {
            next = SkipWord(text, next);
        }
        if (WidthOf(font, text, start, next) > width)
        {
            break;
        }
        end = next;
    }
    // If even the first character is too wide, end stays at start and Layout stops there.
    if (end == start)
    {
        // Not even the first word fits: whole characters, one at a time, while they fit.
        for (std::int32_t next = start; next < length;)
        {
            next += TextCharLength(bytes + next);
            if (WidthOf(font, text, start, next) > width)
            {
                break;
            }
            end = next;
        }
    }
    return end;
}

void CTextLines::Layout(const BaseLib::CString& text, std::int32_t width, CFont* font, bool wrap)
{
    m_text = text;
    while (m_entries.GetCount() > 1)
    {
        m_entries.PopBack();
    }
    m_lineCount = 0;
    wrap = wrap && font != nullptr;
    // Widths are only measured once a scheduled font has loaded.
    if (wrap && font->GetState() == BaseLib::ResourceScheduled)
    {
        font->WaitUntilLoaded();
    }
    const char* bytes = text;
    const std::int32_t length = text.GetLength();
    for (std::int32_t start = 0; start < length;)
    {
        std::int32_t end = wrap ? FindWrapEnd(text, start, width, *font) : length;
        // The line keeps its line feed, and the next line starts right after it.
        for (std::int32_t i = start; i < end; ++i)
        {
            if (bytes[i] == '\n')
            {
                end = i + 1;
                break;
            }
        }
        m_entries.Append(end);
        ++m_lineCount;
        // end equals start only when the wrap could not fit one character; the entry it appended
        // is overwritten with length below.
        if (end == start)
        {
            break; // the last line takes the rest
        }
        start = end;
    }
    // An empty text still counts as one empty line, with entries 0 and 0.
    if (m_lineCount == 0)
    {
        m_lineCount = 1;
    }
    else if (bytes[length - 1] == '\n')
    {
        // A final line feed opens an empty last line: "a\n" gives entries 0, 2, 2 and two lines.
        ++m_lineCount;
    }
    while (static_cast<std::int32_t>(m_entries.GetCount()) < m_lineCount + 1)
    {
        m_entries.Append(length);
    }
    // Makes the last line end at the text's end even when the loop broke early.
    m_entries.Back() = length;
}

} // namespace UILib
