/*
 * Edits a UTF-8 byte string held in m_text, with a cursor and a selection that are both measured
 * as byte offsets. The character helpers (CharLengthAt, NextCharStart, PreviousCharStart,
 * CharIndexToOffset) step over whole UTF-8 sequences, so cursor moves and deletions never split a
 * character. m_selectionStart and m_selectionLength describe a non-negative range that
 * MoveCursorTo grows or shrinks around an anchor. Every insertion first removes the selection.
 * Input is filtered by IsCharAllowed, malformed bytes are dropped before insertion, and
 * InsertAtCursor ends each insertion with ApplyLimit.
 */
#include "ui/controls/EditText.h"

#include "foundation/Utf8.h"

#include <algorithm>
#include <string>

namespace UILib
{

using BaseLib::CString;

namespace
{

bool IsWhite(char c)
{
    // Only these four ASCII bytes count as white. Every byte of a multi-byte UTF-8 sequence is
    // 0x80 or above, so word scans never stop inside a character.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsContinuation(unsigned char byte)
{
    return !BaseLib::IsUtf8LeadByte(byte);
}

// The length of the well-formed sequence of 1 to 3 bytes at bytes[0 … available), or 0: a stray
// continuation byte, a 4-byte lead, an overlong form, a surrogate half or a sequence cut short.
std::int32_t WellFormedLength(const unsigned char* bytes, std::int32_t available)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
    {
        return 1;
    }
    // Bytes below 0xC2 are continuation bytes or the overlong two-byte leads 0xC0 and 0xC1. Bytes
    // above 0xEF are four-byte or invalid leads.
    if (lead < 0xC2 || lead > 0xEF)
    {
        return 0;
    }
    const std::int32_t length = BaseLib::Utf8SequenceLength(reinterpret_cast<const char*>(bytes));
    if (length > available)
    {
        return 0;
    }
    for (std::int32_t i = 1; i < length; ++i)
    {
        if (!IsContinuation(bytes[i]))
        {
            return 0;
        }
    }
    // E0 followed by a byte below A0 is an overlong three-byte form. ED followed by A0 or above
    // encodes a surrogate half (U+D800 to U+DFFF).
    if (length == 3 && ((lead == 0xE0 && bytes[1] < 0xA0) || (lead == 0xED && bytes[1] >= 0xA0)))
    {
        return 0;
    }
    return length;
}

} // namespace

bool CEditText::IsCharAllowed(char16_t character, const CString& permitted)
{
    // Control codes below space and lone surrogate halves are never accepted. An empty permitted
    // string then accepts everything else.
    if (character < 32 || (character >= 0xD800 && character <= 0xDFFF))
    {
        return false;
    }
    const std::int32_t length = permitted.GetLength();
    if (length == 0)
    {
        return true;
    }
    const char* bytes = permitted;
    for (std::int32_t i = 0; i < length;)
    {
        if (BaseLib::DecodeUtf8Char(bytes + i) == character)
        {
            return true;
        }
        // The step is clipped to the bytes left, so a sequence cut short at the end of permitted
        // cannot be read past its end.
        i += std::min(BaseLib::Utf8SequenceLength(bytes + i), length - i);
    }
    return false;
}

std::int32_t CEditText::CharLengthAt(std::int32_t offset) const
{
    const std::int32_t length = GetLength();
    if (offset < 0 || offset >= length)
    {
        return 0;
    }
    // The length is clipped at the end of the text, so a truncated sequence near the end yields
    // only the bytes that remain.
    return std::min(BaseLib::Utf8SequenceLength(static_cast<const char*>(m_text) + offset), length - offset);
}

std::int32_t CEditText::NextCharStart(std::int32_t offset) const
{
    const std::int32_t length = GetLength();
    if (offset >= length)
    {
        return length;
    }
    // Negative offsets start from 0. Example: in "aé" (bytes 61 C3 A9), NextCharStart(1) is 1 + 2
    // = 3.
    return std::max(offset, 0) + CharLengthAt(std::max(offset, 0));
}

std::int32_t CEditText::PreviousCharStart(std::int32_t offset) const
{
    const char* bytes = m_text;
    offset = std::min(offset, GetLength());
    if (offset <= 0)
    {
        return 0;
    }
    --offset;
    // Walks back over continuation bytes to the lead byte. Example: in "aé", offset 3 steps to 2
    // (A9, a continuation byte) and then to 1 (C3), which is returned.
    while (offset > 0 && IsContinuation(static_cast<unsigned char>(bytes[offset])))
    {
        --offset;
    }
    return offset;
}

std::int32_t CEditText::GetCharCount() const
{
    std::int32_t count = 0;
    // The cost is linear in the byte length, and each step advances by one whole character.
    for (std::int32_t offset = 0; offset < GetLength(); offset = NextCharStart(offset))
    {
        ++count;
    }
    return count;
}

std::int32_t CEditText::CharIndexToOffset(std::int32_t index) const
{
    std::int32_t offset = 0;
    // An index past the last character yields the text length.
    for (std::int32_t i = 0; i < index && offset < GetLength(); ++i)
    {
        offset = NextCharStart(offset);
    }
    return offset;
}

void CEditText::MoveCursor(std::int32_t count, bool extend)
{
    std::int32_t target = m_cursor;
    // Only one of the two loops does any work: positive counts step forward, negative ones step
    // backward, and each stops at an end of the text.
    for (std::int32_t i = 0; i < count && target < GetLength(); ++i)
    {
        target = NextCharStart(target);
    }
    for (std::int32_t i = 0; i < -count && target > 0; ++i)
    {
        target = PreviousCharStart(target);
    }
    MoveCursorTo(target, extend);
}

void CEditText::MoveCursorTo(std::int32_t offset, bool extend)
{
    // Without extend the selection is dropped, even when the cursor does not move.
    if (!extend)
    {
        m_selectionLength = 0;
    }
    const std::int32_t target = std::clamp(offset, 0, GetLength());
    const std::int32_t old = m_cursor;
    if (target == old)
    {
        return;
    }
    if (extend)
    {
        const std::int32_t start = m_selectionStart;
        const std::int32_t end = m_selectionStart + m_selectionLength;
        // The cursor sits at the selection's end when old - 1 lies inside [start, end), and at its
        // start when old does; otherwise a fresh selection spans old and target. Example: start 2,
        // length 3, cursor 5, target 1: 4 is inside, so the length becomes 1 - 2 = -1, and the
        // flip below turns that into start 1, length 1, with 2 still the anchor.
        if (start <= old - 1 && old - 1 < end)
        {
            m_selectionLength = target - start; // the start is the anchor
        }
        else if (start <= old && old < end)
        {
            m_selectionStart = target; // the end is the anchor
            m_selectionLength = end - target;
        }
        else
        {
            m_selectionStart = std::min(old, target);
            m_selectionLength = std::abs(target - old);
        }
        // A target that crossed the anchor leaves a negative length, which is flipped so the
        // length stays non-negative.
        if (m_selectionLength < 0)
        {
            m_selectionStart += m_selectionLength;
            m_selectionLength = -m_selectionLength;
        }
    }
    m_cursor = target;
}

void CEditText::MoveToPreviousWord(bool extend)
{
    const char* bytes = m_text;
    std::int32_t offset = m_cursor;
    // Skips the white run before the cursor, then the word before that, landing on the word's
    // first byte.
    while (offset > 0 && IsWhite(bytes[offset - 1]))
    {
        --offset;
    }
    while (offset > 0 && !IsWhite(bytes[offset - 1]))
    {
        --offset;
    }
    MoveCursorTo(offset, extend);
}

void CEditText::MoveToNextWord(bool extend)
{
    const char* bytes = m_text;
    const std::int32_t length = GetLength();
    std::int32_t offset = m_cursor;
    // Skips the rest of the current word and then the white run after it, landing on the next
    // word's first byte.
    while (offset < length && !IsWhite(bytes[offset]))
    {
        ++offset;
    }
    while (offset < length && IsWhite(bytes[offset]))
    {
        ++offset;
    }
    MoveCursorTo(offset, extend);
}

void CEditText::SelectWord()
{
    const char* bytes = m_text;
    const std::int32_t length = GetLength();
    // With the cursor on white space, both scans stop at once and the selection is empty.
    std::int32_t start = m_cursor;
    while (start > 0 && !IsWhite(bytes[start - 1]))
    {
        --start;
    }
    std::int32_t end = m_cursor;
    while (end < length && !IsWhite(bytes[end]))
    {
        ++end;
    }
    m_selectionStart = start;
    m_selectionLength = end - start;
    // The cursor ends at the word's end, just after the selection.
    m_cursor = end;
}

void CEditText::SelectRange(std::int32_t start, std::int32_t length)
{
    start = std::max(start, 0);
    // A start at or past the end clears only the length; m_selectionStart keeps its old value.
    if (start >= GetLength())
    {
        m_selectionLength = 0;
        return;
    }
    m_selectionStart = start;
    m_selectionLength = std::clamp(length, 0, GetLength() - start);
}

void CEditText::SetCursorToCharIndex(std::int32_t index)
{
    // The argument counts characters, not bytes. The selection is cleared only when the cursor
    // actually moves.
    const std::int32_t offset = CharIndexToOffset(std::max(index, 0));
    if (offset != m_cursor)
    {
        m_selectionLength = 0;
        m_cursor = offset;
    }
}

bool CEditText::DeleteSelection()
{
    if (m_selectionLength <= 0)
    {
        return false;
    }
    // The cursor moves to where the selection began, which is where the removed bytes were.
    m_text.Delete(m_selectionStart, m_selectionLength);
    m_cursor = m_selectionStart;
    m_selectionLength = 0;
    return true;
}

void CEditText::DeleteBackward()
{
    if (DeleteSelection() || m_cursor <= 0)
    {
        return;
    }
    m_selectionLength = 0;
    // Steps back one whole character and deletes all of its bytes.
    m_cursor = PreviousCharStart(m_cursor);
    m_text.Delete(m_cursor, CharLengthAt(m_cursor));
}

void CEditText::DeleteForward()
{
    if (DeleteSelection() || m_cursor >= GetLength())
    {
        return;
    }
    // A false DeleteSelection means the selection length is already 0, so it needs no reset here.
    m_text.Delete(m_cursor, CharLengthAt(m_cursor));
}

void CEditText::InsertAtCursor(const char* bytes, std::int32_t count)
{
    if (count > 0)
    {
        // Copying into a std::string bounds the insertion to count bytes and gives Insert a
        // terminated string.
        m_text.Insert(m_cursor, std::string(bytes, static_cast<std::size_t>(count)).c_str());
        m_cursor += count;
    }
    ApplyLimit();
}

void CEditText::InsertChar(char16_t character)
{
    if (!IsCharAllowed(character))
    {
        return;
    }
    DeleteSelection();
    if (!m_insertMode)
    {
        // In overwrite mode, the character under the cursor is removed before the new one goes in.
        DeleteForward();
    }
    // A BMP character other than a surrogate takes at most 3 UTF-8 bytes, so the zero-filled
    // fourth byte stays a terminator.
    char bytes[4] = {};
    const int count = BaseLib::EncodeUtf8(&character, 1, bytes);
    InsertAtCursor(bytes, count);
}

void CEditText::InsertNewline()
{
    // The newline goes in through its own path because IsCharAllowed rejects every code below 32.
    if (GetLength() >= m_limit)
    {
        return;
    }
    DeleteSelection();
    InsertAtCursor("\n", 1);
}

void CEditText::InsertText(const CString& text)
{
    DeleteSelection();
    const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<const char*>(text));
    const std::int32_t length = text.GetLength();
    std::string accepted;
    for (std::int32_t i = 0; i < length;)
    {
        // Malformed bytes are skipped one at a time, and disallowed characters are dropped whole.
        // Example: "a\xFFb" keeps "ab". All accepted bytes go in with a single InsertAtCursor
        // call.
        const std::int32_t sequence = WellFormedLength(bytes + i, length - i);
        if (sequence == 0)
        {
            ++i;
            continue;
        }
        if (IsCharAllowed(BaseLib::DecodeUtf8Char(reinterpret_cast<const char*>(bytes + i))))
        {
            accepted.append(reinterpret_cast<const char*>(bytes + i), static_cast<std::size_t>(sequence));
        }
        i += sequence;
    }
    InsertAtCursor(accepted.data(), static_cast<std::int32_t>(accepted.size()));
}

void CEditText::SetText(const CString& text)
{
    const std::int32_t oldCursor = m_cursor;
    // The new text starts fully selected. SetCursorToCharIndex then treats the old cursor value as
    // a character index, and if the cursor moves it clears the selection again.
    m_text = text;
    ApplyLimit();
    m_selectionStart = 0;
    m_selectionLength = GetLength();
    SetCursorToCharIndex(oldCursor);
}

void CEditText::SetTextLimit(std::int32_t limit)
{
    m_limit = std::max(limit, 0);
    // The limit counts characters: the text is cut at the byte offset of the m_limit-th character,
    // so a limit of 0 empties it.
    const std::int32_t keep = CharIndexToOffset(m_limit);
    if (keep < GetLength())
    {
        m_text = m_text.Left(keep);
    }
    const std::int32_t length = GetLength();
    m_cursor = std::clamp(m_cursor, 0, length);
    // Cursor and selection are clamped to the shortened text. A selection starting at or past the
    // end is pulled to the end and emptied.
    if (m_selectionStart >= length)
    {
        m_selectionStart = std::min(m_selectionStart, length);
        m_selectionLength = 0;
    }
    else
    {
        m_selectionLength = std::clamp(m_selectionLength, 0, length - m_selectionStart);
    }
}

void CEditText::MakeUpperCase()
{
    // Cursor and selection offsets are left as they are.
    m_text.MakeUpper();
}

CString CEditText::Range(std::int32_t from, std::int32_t to) const
{
    from = std::max(from, 0);
    to = std::min(to, GetLength());
    // Offsets are clamped to the text, and an empty or reversed range gives an empty string.
    return to > from ? m_text.Mid(from, to - from) : CString();
}

CString CEditText::GetTextBeforeSelection(std::int32_t lineStart, std::int32_t lineEnd) const
{
    // These three methods split the line [lineStart, lineEnd) into the parts before, inside and
    // after the selection. With no selection, the whole line counts as before.
    if (m_selectionLength <= 0)
    {
        return Range(lineStart, lineEnd);
    }
    return Range(lineStart, std::min(m_selectionStart, lineEnd));
}

CString CEditText::GetSelectedText(std::int32_t lineStart, std::int32_t lineEnd) const
{
    // With no selection the end equals the start, so the range is empty.
    return Range(std::max(m_selectionStart, lineStart),
                 std::min(m_selectionStart + m_selectionLength, lineEnd));
}

CString CEditText::GetTextAfterSelection(std::int32_t lineStart, std::int32_t lineEnd) const
{
    if (m_selectionLength <= 0)
    {
        return CString();
    }
    // Starts after the selection's end, but never before the line's start.
    return Range(std::max(m_selectionStart + m_selectionLength, lineStart), lineEnd);
}

} // namespace UILib
