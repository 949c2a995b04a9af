/*
 * Implements a text box whose text, cursor and selection live in m_model, with character indices
 * of the wrapped line starts kept in m_lines. Keys, typed characters and the mouse become model
 * calls. Each edit then runs OnTextChanged, which relays the lines and sends "EditChng", and then
 * Moved, which restarts the blink and repaints. ApplyVisualization reads the font and border
 * metrics, and OnSize turns them into the text width and the visible line count that LayoutLines
 * and Paint need. Scrolling is only settled in Paint, through ScrollToCaret. Gaining the focus
 * starts the blink timer; losing it stops the timer, clears the selection and sends "EditUpdt" if
 * the text changed meanwhile.
 */
#include "ui/controls/EditControl.h"

#include "ui/DrawContext.h"
#include "ui/Visualization.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"

#include <algorithm>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CSize;
using BaseLib::CString;

namespace
{

// The window system's key codes of "sKeyDown" used here; letters keep their capital ASCII codes.
enum : std::uint32_t
{
    // OnKeyDown handles only these keys and the letters A, C, V and X. Any other key returns false
    // from it.
    KeyBackspace = 257,
    KeyEnter = 260,
    KeyEnd = 270,
    KeyHome = 271,
    KeyLeft = 272,
    KeyUp = 273,
    KeyRight = 274,
    KeyDown = 275,
    KeyInsert = 280,
    KeyDelete = 281,
};

// The cursor type the constructor sets for this window.
constexpr std::int32_t CursorIBeam = 9;
// Horizontal gap in pixels between the text area's edge and the text. OnSize subtracts it on both
// sides, and ScrollToCaret uses it as the margin the caret must keep.
constexpr std::int32_t TextInset = 5;
// Used both for reading the border widths and for drawing the frame, so the measured borders match
// the drawn ones.
constexpr std::int32_t FrameStyle = 1;
// Fill styles passed to FillBackground; IsDisabled picks between them.
constexpr std::int32_t FillWhite = 2;
constexpr std::int32_t FillDisabled = 3;

// Built once, on the first call, and then shared by every control. Each entry ties a property
// name, a description and a default to a setter and a getter, and GetProperties appends them after
// the base window's properties.
const CPropertyTable<CEditControl>& EditControlProperties()
{
    static const CPropertyTable<CEditControl> table = [] {
        CPropertyTable<CEditControl> t;
        t.String("Text", "Text in the box", CString(), &CEditControl::SetText, &CEditControl::GetText);
        t.Bool("Frame", "Draw a frame around this control?", true, &CEditControl::SetFrame,
               &CEditControl::GetFrame);
        t.Bool("Background", "Draw background?", true, &CEditControl::SetBackground,
               &CEditControl::GetBackground);
        t.Bool("Read-Only", "Allow user to type text in the box?", false, &CEditControl::SetReadOnly,
               &CEditControl::GetReadOnly);
        t.Bool("Multiline", "Allow multiple lines of text?", false, &CEditControl::SetMultiline,
               &CEditControl::GetMultiline);
        t.Bool("Allow Selecting", "Allow user to select (i.e. mark) text?", true,
               &CEditControl::SetAllowSelecting, &CEditControl::GetAllowSelecting);
        t.Bool("All Caps", "Allow only CAPITAL LETTERS;\nautomatically convert lower case", false,
               &CEditControl::SetAllCaps, &CEditControl::GetAllCaps);
        t.Bool("Force Fixed Font", "Force fixed-width font to be used?", true,
               &CEditControl::SetForceFixedFont, &CEditControl::GetForceFixedFont);
        t.Bool("Word wrap", "Automatically wrap text at borders?", true, &CEditControl::SetWordWrap,
               &CEditControl::GetWordWrap);
        t.Bool("Hide Non-Printable Characters", "Hide non-printable characters?", true,
               &CEditControl::SetHideNonPrintable, &CEditControl::GetHideNonPrintable);
        t.Scalar<std::int32_t>("Text limit", "Maximum length of text user can type", 300, 0, 10000,
                               &CEditControl::SetTextLimit, &CEditControl::GetTextLimit);
        t.String("Permitted Chars", "List of permitted characters;\n leave blank to allow all characters",
                 CString(), &CEditControl::SetPermittedChars, &CEditControl::GetPermittedChars);
        return t;
    }();
    return table;
}

} // namespace

// The control starts with the text "MultiLineEdit" and no selection. ApplyVisualization then
// fetches the font and border metrics and raises the minimum size.
CEditControl::CEditControl()
{
    SetCursorType(CursorIBeam);
    m_model.SetTextLimit(DefaultTextLimit);
    m_model.SetText("MultiLineEdit");
    // Clears the selection the model leaves after SetText.
    m_model.SelectRange(0, 0);
    ApplyVisualization();
}

CEditControl::~CEditControl()
{
    // m_blinkTimer is 0 whenever no timer runs, because OnDeactivate resets it.
    if (m_blinkTimer != 0)
    {
        KillTimer(m_blinkTimer);
    }
}

CWindow* CEditControl::Create()
{
    return new CEditControl();
}

CVisualization* CEditControl::GetVisualization() const
{
    return VisualizationOf(*this);
}

CString CEditControl::GetDebugDescription() const
{
    return CString("CEditControl Content = ") + m_model.GetText();
}

void CEditControl::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    EditControlProperties().AppendTo(list, this);
}

// Size, layout and fonts

void CEditControl::FitToContent(bool apply)
{
    // The width is at least 100. The height is six lines for a multiline box and one line
    // otherwise, plus the top and bottom borders when framed. Example: line height 16, multiline,
    // borders 2 and 2 give 16*6+4 = 100.
    const std::int32_t width = std::max(GetSize().cx, 100);
    std::int32_t height = m_lineHeight * (m_multiline ? 6 : 1);
    if (m_frame)
    {
        height += m_borderTop + m_borderBottom;
    }
    // True forces the size; false only raises the minimum size.
    if (apply)
    {
        SetSize(width, height);
    }
    else
    {
        EnsureMinimumSize(CSize(width, height));
    }
}

BaseLib::CResourcePtr<CFont> CEditControl::GetFont() const
{
    // A font given through SetFont wins. Otherwise the visualization's font for m_textStyle is
    // used, else a null pointer, which MeasureRange and Paint check.
    if (m_font)
    {
        return m_font;
    }
    CVisualization* visualization = GetVisualization();
    return visualization != nullptr ? visualization->GetFont(m_textStyle) : BaseLib::CResourcePtr<CFont>();
}

bool CEditControl::ApplyVisualization()
{
    if (const BaseLib::CResourcePtr<CFont> font = GetFont())
    {
        // The height and ascent are read right after this, so the font has to be loaded first.
        font->WaitUntilLoaded();
        m_lineHeight = font->GetHeight();
        m_glyphOffset = font->GetAscent();
    }
    if (CVisualization* visualization = GetVisualization())
    {
        const CRect borders = visualization->GetBorderWidths(FrameStyle);
        m_borderLeft = borders.left;
        m_borderTop = borders.top;
        m_borderRight = borders.right;
        m_borderBottom = borders.bottom;
    }
    // Returns to the left edge; ScrollToCaret scrolls again at the next paint if the caret is off
    // screen.
    m_scrollX = 0;
    // Runs before OnSize so the text width and line count come from the new metrics and the raised
    // minimum size.
    FitToContent(false);
    OnSize();
    return CWindow::ApplyVisualization();
}

bool CEditControl::OnSize()
{
    const CSize size = GetSize();
    // Example: width 200 with framed borders 2 and 2 gives 200 - 10 - 4 = 186 pixels for text.
    m_textWidth = size.cx - 2 * TextInset - (m_frame ? m_borderLeft + m_borderRight : 0);
    const std::int32_t textHeight = size.cy - (m_frame ? m_borderTop + m_borderBottom : 0);
    // With no line height yet, the division is skipped and the earlier line counts stay.
    if (m_lineHeight > 0)
    {
        // Example: text height 50 and line height 16 give 3 whole lines. m_partialLine becomes
        // true because 48 is not 50, and Paint then draws one extra, cut-off line. A box shorter
        // than one line still counts one line.
        m_visibleLines = std::max(textHeight / m_lineHeight, 1);
        m_partialLine = m_visibleLines * m_lineHeight != textHeight;
    }
    // Wrapping depends on m_textWidth, so the lines are laid out again after every resize.
    LayoutLines();
    return true;
}

void CEditControl::LayoutLines()
{
    const BaseLib::CResourcePtr<CFont> font = GetFont();
    // Lines wrap only when the box is multiline and word wrap is on. Otherwise only the line
    // breaks in the text split it.
    m_lines.Layout(m_model.GetText(), m_textWidth, font.Get(), m_multiline && m_wordWrap);
}

CRect CEditControl::GetTextArea() const
{
    // TextInset is not subtracted here; each caller adds it to the x origin itself.
    CRect area = GetClientRect();
    if (m_frame)
    {
        area = CRect(area.left + m_borderLeft, area.top + m_borderTop, area.right - m_borderRight,
                     area.bottom - m_borderBottom);
    }
    return area;
}

CString CEditControl::Printable(const CString& text) const
{
    // Returns the text unchanged when hiding is off or the text has no CR or LF. Otherwise both
    // are removed, so "ab\r\n" draws and measures as "ab".
    if (!m_hideNonPrintable || text.FindOneOf(0, "\r\n") < 0)
    {
        return text;
    }
    CString cleaned = text;
    cleaned.RemoveChar('\r');
    cleaned.RemoveChar('\n');
    return cleaned;
}

std::int32_t CEditControl::MeasureRange(std::int32_t from, std::int32_t to) const
{
    const BaseLib::CResourcePtr<CFont> font = GetFont();
    // Empty or reversed ranges, and a missing font, measure 0 pixels.
    if (!font || to <= from)
    {
        return 0;
    }
    // Measures the Printable form, so the widths match what Paint draws.
    return font->GetTextWidth(Printable(m_model.GetText().Mid(from, to - from)));
}

// Cursor and caret

std::int32_t CEditControl::GetCursorLine() const
{
    if (!m_multiline)
    {
        return 0;
    }
    std::int32_t line = 0;
    const std::int32_t cursor = m_model.GetCursor();
    for (std::int32_t i = 1; i < m_lines.GetLineCount() && m_lines.GetLineStart(i) <= cursor; ++i)
    {
        line = i;
    }
    return line;
}

CPoint CEditControl::GetCaretPoint() const
{
    const CRect area = GetTextArea();
    const std::int32_t line = GetCursorLine();
    return CPoint(area.left + m_scrollX + TextInset +
                      MeasureRange(m_lines.GetLineStart(line), m_model.GetCursor()),
                  area.top + (line - m_firstLine + 1) * m_lineHeight);
}

void CEditControl::PlaceCursorAtPoint(const CPoint& point, bool extend)
{
    // Without selecting allowed, every placement collapses the selection.
    extend = extend && m_allowSelecting;
    const CRect area = GetTextArea();
    const std::int32_t lastLine = std::max(m_lines.GetLineCount() - 1, 0);
    std::int32_t line = m_firstLine;
    if (point.y < 0)
    {
        line = m_firstLine - 1;
    }
    else if (m_lineHeight > 0)
    {
        line = (point.y - area.top) / m_lineHeight + m_firstLine;
    }
    line = std::clamp(line, 0, lastLine);

    const std::int32_t lineStart = m_lines.GetLineStart(line);
    const std::int32_t nextStart = m_lines.GetLineStart(line + 1);
    const std::int32_t originX = area.left + m_scrollX + TextInset;
    // Starts at the line's start and then steps one character at a time toward point.x.
    m_model.MoveCursorTo(lineStart, extend);
    const auto cursor = [this] { return m_model.GetCursor(); };
    // Moves right while the text before the cursor ends left of the point. On lines other than the
    // last, the cursor must not pass the line's final character into the next line's start.
    while (originX + MeasureRange(lineStart, cursor()) < point.x && cursor() < m_model.GetLength() &&
           (line == lastLine || m_model.NextCharStart(cursor()) < nextStart))
    {
        m_model.MoveCursor(1, extend);
    }
    // Moves back left while the cursor's edge is right of the point, never before the line start.
    while (originX + MeasureRange(lineStart, cursor()) > point.x && cursor() > 0 && cursor() > lineStart)
    {
        m_model.MoveCursor(-1, extend);
    }
    // If the steps landed on the next line, such as the start of a wrapped line, steps back until
    // the cursor is on the chosen line.
    while (GetCursorLine() > line)
    {
        m_model.MoveCursor(-1, extend);
    }
    Moved();
}

void CEditControl::SetCursorPosition(std::int32_t characterIndex)
{
    // Repaints but leaves the blink phase as it is, unlike Moved.
    m_model.SetCursorToCharIndex(characterIndex);
    Invalidate(false);
}

void CEditControl::RestartBlink()
{
    // Without focus there is no timer, so there is nothing to restart.
    if (m_blinkTimer == 0)
    {
        return;
    }
    m_caretShown = true;
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        // Shows the caret and restarts its interval, so a caret that just moved is visible for a
        // full blink.
        manager->SetTimerInterval(m_blinkTimer, BlinkMilliseconds);
    }
}

void CEditControl::Moved()
{
    RestartBlink();
    Invalidate(false);
}

// Notifications and clipboard

void CEditControl::Notify(const char* code, const CEditCallback& callback)
{
    // With events suppressed, neither the parent message nor the callback happens.
    if (AreEventsSuppressed())
    {
        return;
    }
    if (CWindowManager* manager = CWindowManager::GetInstance(); manager != nullptr && GetParentHandle() != 0)
    {
        // Sent to the parent as an Input message, with this control's handle as the sender.
        manager->SendMessage(CWindowMessage(code, CWindowMessage::Input, 0, GetHandle()), GetParentHandle());
    }
    // The parent's handler may have suppressed this window's events.
    if (!AreEventsSuppressed() && callback.IsSet())
    {
        callback(this);
    }
}

// Always returns true, as NotifyUpdate does.
bool CEditControl::NotifyChange()
{
    Notify("EditChng", m_changeCallback);
    return true;
}

bool CEditControl::NotifyUpdate()
{
    Notify("EditUpdt", m_updateCallback);
    return true;
}

bool CEditControl::OnTextChanged()
{
    // Marks the text dirty so losing the focus sends "EditUpdt". The lines are relaid before the
    // notice, so handlers see a current layout.
    m_changedSinceUpdate = true;
    LayoutLines();
    return NotifyChange();
}

bool CEditControl::Copy()
{
    // Without a selection the clipboard is left untouched. The text is only set when OpenClipboard
    // succeeds, and the result is true either way.
    if (!m_model.HasSelection())
    {
        return true;
    }
    CWindowManager* manager = CWindowManager::GetInstance();
    if (manager != nullptr && manager->OpenClipboard())
    {
        manager->SetClipboardText(m_model.GetSelectedText());
    }
    return true;
}

bool CEditControl::Cut()
{
    // A read-only box, or one without a selection, is left as it is.
    if (m_readOnly || !m_model.HasSelection())
    {
        return true;
    }
    Copy();
    m_model.DeleteForward();
    OnTextChanged();
    Moved();
    return true;
}

bool CEditControl::Paste()
{
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        // Goes through InsertText, so read-only and all caps apply to pasted text too.
        InsertText(manager->GetClipboardText());
    }
    return true;
}

void CEditControl::InsertText(const CString& text)
{
    if (m_readOnly)
    {
        return;
    }
    // All caps upper-cases the whole inserted string before it reaches the model.
    m_model.InsertText(m_allCaps ? text.ToUpper() : text);
    OnTextChanged();
    Moved();
}

// Messages, keys and mouse

bool CEditControl::OnMessage(const CWindowMessage& message)
{
    // Only the blink timer's tick, recognised by its id in first, toggles the caret. Other timers
    // go on to the base window.
    if (message.Is("Timer") && m_blinkTimer != 0 && message.first == m_blinkTimer)
    {
        m_caretShown = !m_caretShown;
        Invalidate(false);
        return true;
    }
    // Key-up messages are consumed without any action.
    if (message.Is("sKeyUp"))
    {
        return true;
    }
    return CWindow::OnMessage(message);
}

bool CEditControl::OnActivate()
{
    // Kills any running timer before starting a new one, so only one blink timer ticks.
    if (m_blinkTimer != 0)
    {
        KillTimer(m_blinkTimer);
    }
    m_blinkTimer = SetTimer(BlinkMilliseconds, true);
    m_caretShown = true;
    // "EditUpdt" on leaving then reports only the edits made during this focus.
    m_changedSinceUpdate = false;
    Invalidate(false);
    return true;
}

bool CEditControl::OnDeactivate()
{
    if (m_blinkTimer != 0)
    {
        // The timer is reset to 0 so RestartBlink and the destructor know no timer runs.
        KillTimer(m_blinkTimer);
        m_blinkTimer = 0;
    }
    Invalidate(false);
    // A box without the focus never shows a selection.
    m_model.SelectRange(0, 0);
    if (m_changedSinceUpdate)
    {
        NotifyUpdate();
    }
    return true;
}

bool CEditControl::OnCharKey(std::uint32_t code, std::uint8_t modifiers)
{
    static_cast<void>(modifiers);
    // Codes below 32 are ignored here; Enter, Backspace and Delete arrive through OnKeyDown
    // instead.
    if (m_readOnly || code < 32)
    {
        return true;
    }
    if (m_allCaps && code >= 'a' && code <= 'z')
    {
        // Only ASCII a to z are converted: 'q' (113) minus 32 gives 'Q' (81).
        code -= 'a' - 'A';
    }
    // Units above 16 bits never reach a character of the model; they are refused like any other.
    m_model.InsertChar(code <= 0xFFFF ? static_cast<char16_t>(code) : char16_t{0});
    OnTextChanged();
    Moved();
    return true;
}

bool CEditControl::OnKeyDown(std::uint32_t key, std::uint8_t modifiers)
{
    const bool control = (modifiers & CWindowMessage::Control) != 0;
    // The selection grows only with Shift held and selecting allowed.
    const bool extend = (modifiers & CWindowMessage::Shift) != 0 && m_allowSelecting;
    const std::int32_t line = GetCursorLine();
    const std::int32_t lastLine = std::max(m_lines.GetLineCount() - 1, 0);
    switch (key)
    {
    // Letter keys without Control are still consumed with true, as are shortcuts refused by
    // read-only.
    case 'A':
        if (control)
        {
            m_model.SelectRange(0, m_model.GetLength());
            Invalidate(false);
        }
        return true;
    case 'C':
        if (control)
        {
            Copy();
        }
        return true;
    case 'V':
        if (control && !m_readOnly)
        {
            Paste();
        }
        return true;
    case 'X':
        if (control && !m_readOnly)
        {
            Cut();
        }
        return true;
    case KeyBackspace:
    case KeyDelete:
        if (!m_readOnly)
        {
            if (key == KeyBackspace)
            {
                m_model.DeleteBackward();
            }
            else
            {
                m_model.DeleteForward();
            }
            OnTextChanged();
            Moved();
        }
        return true;
    case KeyEnter:
        // In a single-line box, Enter commits the text: it sends "EditUpdt" even when nothing
        // changed and even when read-only, then clears the dirty flag so losing the focus does not
        // send it again.
        if (!m_multiline)
        {
            NotifyUpdate();
            m_changedSinceUpdate = false;
        }
        else if (!m_readOnly)
        {
            m_model.InsertNewline();
            OnTextChanged();
            Moved();
        }
        return true;
    case KeyLeft:
    case KeyRight:
        if (control)
        {
            key == KeyLeft ? m_model.MoveToPreviousWord(extend) : m_model.MoveToNextWord(extend);
        }
        else
        {
            m_model.MoveCursor(key == KeyLeft ? -1 : 1, extend);
        }
        Moved();
        return true;
    case KeyHome:
        // Home goes to the start of the cursor's line, or with Control to the start of the text.
        m_model.MoveCursorTo(control ? 0 : m_lines.GetLineStart(line), extend);
        Moved();
        return true;
    case KeyEnd:
        if (control || line >= lastLine)
        {
            m_model.MoveCursorTo(m_model.GetLength(), extend);
        }
        else
        {
            m_model.MoveCursorTo(m_lines.GetLineStart(line + 1), extend);
            while (GetCursorLine() > line)
            {
                m_model.MoveCursor(-1, extend);
            }
        }
        Moved();
        return true;
    case KeyUp:
    case KeyDown: {
        // A single-line box leaves Up and Down unhandled.
        if (!m_multiline)
        {
            return false;
        }
        // A cursor at a line start jumps straight to the start of the adjacent line. Otherwise the
        // key hit-tests a point one line up or down, keeping the caret's x.
        const bool atLineStart = m_model.GetCursor() == m_lines.GetLineStart(line);
        if (key == KeyUp && line > 0)
        {
            if (atLineStart)
            {
                m_model.MoveCursorTo(m_lines.GetLineStart(line - 1), extend);
            }
            else
            {
                CPoint point = GetCaretPoint();
                point.y -= m_lineHeight + m_lineHeight / 2;
                PlaceCursorAtPoint(point, extend);
            }
        }
        else if (key == KeyDown && line < lastLine)
        {
            if (atLineStart)
            {
                m_model.MoveCursorTo(m_lines.GetLineStart(line + 1), extend);
            }
            else
            {
                CPoint point = GetCaretPoint();
                point.y += m_lineHeight / 2;
                PlaceCursorAtPoint(point, extend);
            }
        }
        Moved();
        return true;
    }
    case KeyInsert:
        // Toggles between inserting and overwriting characters in the model.
        m_model.SetInsertMode(!m_model.IsInsertMode());
        return true;
    default:
        return false;
    }
}

bool CEditControl::OnMouseMove(CPoint& point, std::uint8_t modifiers)
{
    static_cast<void>(modifiers);
    // Only a button press that started a mouse selection makes moves extend it.
    if (m_selectingWithMouse)
    {
        PlaceCursorAtPoint(point, true);
    }
    return true;
}

bool CEditControl::OnLButtonDown(CPoint& point, std::uint8_t modifiers)
{
    static_cast<void>(modifiers);
    if (IsDisabled())
    {
        return true;
    }
    if (m_allowSelecting)
    {
        m_selectingWithMouse = true;
        if (CWindowManager* manager = CWindowManager::GetInstance())
        {
            // Capturing the mouse keeps the moves and the release coming while the mouse is
            // dragged outside the box.
            manager->SetMouseCapture(this);
        }
    }
    // Always places the cursor without extending, so a click collapses any selection at the click
    // point, even when selecting is off.
    PlaceCursorAtPoint(point, false);
    return true;
}

bool CEditControl::OnLButtonUp(CPoint& point, std::uint8_t modifiers)
{
    static_cast<void>(point);
    static_cast<void>(modifiers);
    if (m_selectingWithMouse)
    {
        m_selectingWithMouse = false;
        if (CWindowManager* manager = CWindowManager::GetInstance())
        {
            // The repaint below shows the final selection.
            manager->ReleaseMouseCapture(this);
        }
        Invalidate(false);
    }
    return true;
}

bool CEditControl::OnLButtonDblClk(CPoint& point, std::uint8_t modifiers)
{
    static_cast<void>(point);
    static_cast<void>(modifiers);
    if (m_allowSelecting)
    {
        // Selects the word around the cursor, which the preceding button press placed at the
        // click.
        m_model.SelectWord();
        Invalidate(false);
    }
    return true;
}

// Setters

void CEditControl::SetText(const CString& text)
{
    // Identical text changes nothing and sends no notice.
    if (text == m_model.GetText())
    {
        return;
    }
    m_model.SetText(text);
    // The model selects the whole new text; the control's text set by code has no selection, so a field
    // without the focus never shows one.
    m_model.SelectRange(0, 0);
    OnTextChanged();
    Invalidate(false);
}

void CEditControl::SetFrame(bool frame)
{
    // Only repaints; the text width and line layout stay as they were.
    m_frame = frame;
    Invalidate(false);
}

void CEditControl::SetBackground(bool background)
{
    if (background == m_background)
    {
        return;
    }
    m_background = background;
    // Without a background the window becomes transparent, so what is behind it shows through.
    if (!background)
    {
        SetTransparent(true);
    }
    Invalidate(false);
}

void CEditControl::SetMultiline(bool multiline)
{
    m_multiline = multiline;
    // The cursor returns to the start, and ApplyVisualization recomputes the minimum size for six
    // lines or for one.
    m_model.SetCursorToCharIndex(0);
    LayoutLines();
    ApplyVisualization();
}

void CEditControl::SetAllowSelecting(bool allow)
{
    // An existing selection is cleared only when selecting is switched from on to off.
    const bool clear = !allow && m_allowSelecting && m_model.HasSelection();
    m_allowSelecting = allow;
    if (clear)
    {
        m_model.SelectRange(0, 0);
        Invalidate(false);
    }
}

void CEditControl::SetAllCaps(bool allCaps)
{
    if (allCaps == m_allCaps)
    {
        return;
    }
    m_allCaps = allCaps;
    // Only switching it on changes the text; switching it off keeps what is there.
    if (allCaps)
    {
        m_model.MakeUpperCase();
        LayoutLines();
    }
    Invalidate(false);
}

void CEditControl::SetForceFixedFont(bool fixed)
{
    // Chooses the text style passed to the visualization's GetFont; ApplyVisualization then
    // re-reads the line height and ascent.
    m_textStyle = fixed ? 1 : 3;
    ApplyVisualization();
}

void CEditControl::SetWordWrap(bool wrap)
{
    if (wrap == m_wordWrap)
    {
        return;
    }
    m_wordWrap = wrap;
    // The layout changes entirely, so both scroll positions go back to the top left.
    m_scrollX = 0;
    m_firstLine = 0;
    LayoutLines();
    Invalidate(false);
}

void CEditControl::SetHideNonPrintable(bool hide)
{
    m_hideNonPrintable = hide;
    Invalidate(false);
}

void CEditControl::SetFont(const BaseLib::CResourcePtr<CFont>& font)
{
    m_font = font;
    Invalidate(false);
    // Re-reads the metrics from the new font and relays the lines through OnSize.
    ApplyVisualization();
}

void CEditControl::SetBitmapFile(const CString& name)
{
    // An empty name or the file already loaded is ignored. A valid bitmap replaces the
    // visualization's caret in Paint.
    if (name.GetLength() == 0 || !m_caretBitmap.IsDifferentFile(name))
    {
        return;
    }
    m_caretBitmap = CBitmap(name);
    Invalidate(false);
}

// Painting

std::int32_t CEditControl::ScrollToCaret()
{
    // Called from Paint, so the scroll state is settled at paint time and the returned caret x
    // matches it.
    const CRect area = GetTextArea();
    const std::int32_t line = GetCursorLine();
    std::int32_t caretX =
        area.left + m_scrollX + TextInset + MeasureRange(m_lines.GetLineStart(line), m_model.GetCursor());
    const std::int32_t width = GetSize().cx;
    const std::int32_t step = width / 4;
    if (step > 0)
    {
        // Scrolls in steps of a quarter of the control's width until the caret lies within
        // [TextInset, width - TextInset). Width 200 gives step 50, so caret x 230 becomes 180 with
        // m_scrollX down by 50.
        while (caretX >= width - TextInset)
        {
            m_scrollX -= step;
            caretX -= step;
        }
        while (caretX < TextInset)
        {
            m_scrollX += step;
            caretX += step;
        }
    }
    // Keeps the cursor's line within the m_visibleLines lines shown from m_firstLine.
    if (line < m_firstLine)
    {
        m_firstLine = line;
    }
    else if (line >= m_firstLine + m_visibleLines)
    {
        m_firstLine = line - m_visibleLines + 1;
    }
    return caretX;
}

void CEditControl::Paint(CDrawContext& context)
{
    CVisualization* visualization = GetVisualization();
    const BaseLib::CResourcePtr<CFont> font = GetFont();
    const CRect area = GetTextArea();
    const std::int32_t caretX = ScrollToCaret();
    const bool disabled = IsDisabled();
    const std::uint32_t textFlags = disabled ? TextDisabled : 0u;
    // Paints in layers: background, text, caret, and then the frame on top.
    if (m_background && visualization != nullptr)
    {
        visualization->FillBackground(context, area, disabled ? FillDisabled : FillWhite);
    }
    if (visualization != nullptr && font)
    {
        font->WaitUntilLoaded();
        const std::int32_t areaHeight = area.bottom - area.top;
        // Multiline text starts one ascent below the top. A single line is centred: area height
        // 24, line height 16 and ascent 12 give a baseline at top + 4 + 12 = top + 16.
        std::int32_t y = m_multiline ? area.top + m_glyphOffset
                                     : area.top + (areaHeight - m_lineHeight) / 2 + m_glyphOffset;
        // Includes the cut-off line below the last whole one, but never more lines than the layout
        // holds.
        const std::int32_t end =
            std::min(m_firstLine + m_visibleLines + (m_partialLine ? 1 : 0), m_lines.GetLineCount());
        for (std::int32_t line = m_firstLine; line < end; ++line, y += m_lineHeight)
        {
            const std::int32_t start = m_lines.GetLineStart(line);
            const std::int32_t stop = m_lines.GetLineEnd(line);
            std::int32_t x = area.left + m_scrollX + TextInset;
            // Splits the line into the text before, inside and after the selection. The pieces are
            // drawn side by side, and only the middle one is highlighted.
            const CString pieces[3] = {Printable(m_model.GetTextBeforeSelection(start, stop)),
                                       Printable(m_model.GetSelectedText(start, stop)),
                                       Printable(m_model.GetTextAfterSelection(start, stop))};
            for (int i = 0; i < 3; ++i)
            {
                if (pieces[i].GetLength() == 0)
                {
                    continue;
                }
                visualization->DrawTextAt(context, font, CPoint(x, y), pieces[i],
                                          textFlags | (i == 1 ? std::uint32_t{TextHighlighted} : 0u));
                // Advances by the piece's own width, which matches MeasureRange because both use
                // the Printable form.
                x += font->GetTextWidth(pieces[i]);
            }
        }
    }
    // The caret shows only with the focus, in the visible blink phase, and while enabled.
    if (HasFocus() && m_caretShown && !disabled)
    {
        // caretY is the bottom of the cursor's line, the same way GetCaretPoint computes it.
        const std::int32_t caretY =
            m_multiline ? (GetCursorLine() - m_firstLine + 1) * m_lineHeight + area.top
                        : area.top + (area.bottom - area.top - m_lineHeight) / 2 + m_lineHeight;
        if (m_caretBitmap.IsValid())
        {
            // The bitmap is centred horizontally on caretX and vertically within the line.
            context.DrawBitmap(CPoint(caretX - m_caretBitmap.GetWidth() / 2,
                                      caretY - m_lineHeight + (m_lineHeight - m_caretBitmap.GetHeight()) / 2),
                               m_caretBitmap, true);
        }
        else if (visualization != nullptr)
        {
            visualization->DrawCaret(context, m_textStyle, CPoint(caretX, caretY));
        }
    }
    if (m_frame && visualization != nullptr)
    {
        visualization->DrawFrame(context, GetClientRect(), FrameStyle, disabled);
    }
}

} // namespace UILib
