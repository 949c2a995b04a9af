/*
 * A window that shows either text or a bitmap; setting one clears the other. Text that starts with
 * '@' is looked up in the localizer and split into lines, wrapped to the window's width when word
 * wrap is on, and with auto-enlarge the window grows to fit its content; word wrap and
 * auto-enlarge exclude each other. The font is the label's own one or else the visualization's
 * font 0. Paint draws the background and bitmap first, then the text, one band per line. SetText
 * repaints only the grown area when text is merely appended. VisualizationOf and SwitchBackground
 * also serve other controls.
 */
#include "ui/controls/Label.h"

#include "ui/DrawContext.h"
#include "ui/FontFactory.h"
#include "ui/Localizer.h"
#include "ui/Visualization.h"
#include "ui/controls/PropertyTable.h"

#include <tinyxml.h>

#include <algorithm>
#include <vector>

namespace UILib
{

using BaseLib::CColor;
using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CSize;
using BaseLib::CString;

namespace
{

const CPropertyTable<CLabel>& LabelProperties()
{
    static const CPropertyTable<CLabel> table = [] {
        CPropertyTable<CLabel> t;
        t.String("Text", "Text that appears on label", CString(), &CLabel::SetText, &CLabel::GetText);
        t.Filename("Bitmap", "Bitmap that appears on label", ImageFileFilter, &CLabel::SetBitmapFile,
                   &CLabel::GetBitmapFile);
        t.Bool("Background", "Fill background with color?", true, &CLabel::SetBackground,
               &CLabel::GetBackground);
        t.Bool("Word Wrap", "Wrap text at window borders?\n(disables auto-enlarge)", true,
               &CLabel::SetWordWrap, &CLabel::GetWordWrap);
        t.Bool("Auto-Enlarge", "Automatically enlarge\nwindow if text does not fit?", true,
               &CLabel::SetAutoEnlarge, &CLabel::GetAutoEnlarge);
        // The words are listed in index order: 0 is centre, 1 left or top and 2 right or bottom,
        // which matches the alignment code below.
        t.Enum("H-Alignment", "Horizontal Text Alignment", "Center", "Center Left Right",
               &CLabel::SetHorizontalAlignment, &CLabel::GetHorizontalAlignment);
        t.Enum("V-Alignment", "Vertical Text Alignment", "Center", "Center Top Bottom",
               &CLabel::SetVerticalAlignment, &CLabel::GetVerticalAlignment);
        // The font is set as a description but read back as XML from the loaded font, so a saved
        // property reloads the same font.
        t.String("Font", "Label font", CString(), &CLabel::SetFontName, &CLabel::GetFontDescription, "font");
        t.Color("Font Color", "Label font color", CColor(0, 0, 0, 255), &CLabel::SetFontColor,
                &CLabel::GetFontColor);
        return t;
    }();
    return table;
}

// Trailing line feeds cut off.
CString WithoutTrailingLineFeeds(const CString& line)
{
    // For example, "ab\n\n" becomes "ab" and "\n" becomes empty; a line without a trailing line
    // feed comes back as the same string.
    const char* bytes = line;
    int length = line.GetLength();
    while (length > 0 && bytes[length - 1] == '\n')
    {
        --length;
    }
    return length == line.GetLength() ? line : line.Left(length);
}

} // namespace

CVisualization* VisualizationOf(const CWindow& window)
{
    CVisualizationRegistry* registry = CVisualizationRegistry::GetInstance();
    // Gives null when there is no registry.
    return registry != nullptr ? registry->GetVisualization(window.GetVisualizationId()) : nullptr;
}

CLabel::CLabel()
{
    m_text = "Label";
    SetSize(1, 1);
    LayoutText();
    SizeToContent(false);
    CWindow::ApplyVisualization();
}

CLabel::~CLabel() = default;

CWindow* CLabel::Create()
{
    return new CLabel();
}

CVisualization* CLabel::GetVisualization() const
{
    return VisualizationOf(*this);
}

void CLabel::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    LabelProperties().AppendTo(list, this);
}

CString CLabel::GetDebugDescription() const
{
    if (m_bitmap.IsValid())
    {
        return CString("CLabel Bitmap = ") + m_bitmap.GetFileName();
    }
    return CString("CLabel Label = ") + m_text;
}

// Text and bitmap

void CLabel::SetText(const CString& text)
{
    CString shown = text;
    // A leading '@' marks a key for the localizer; the text it returns is what gets compared and
    // stored.
    if (text.GetLength() > 0 && static_cast<const char*>(text)[0] == '@')
    {
        shown = CLocalizer::GetInstance().Lookup(text);
    }
    const bool bothEmpty = shown.GetLength() == 0 && m_text.GetLength() == 0;
    // When the text is unchanged, nothing is laid out again or repainted.
    if (bothEmpty || shown == m_text)
    {
        return;
    }
    const CString before = m_text;
    // The old line starts let GrownTextArea check that appending moved no line break.
    std::vector<std::int32_t> startsBefore;
    for (std::int32_t i = 0; i < m_lines.GetLineCount(); ++i)
    {
        startsBefore.push_back(m_lines.GetLineStart(i));
    }
    const bool bitmapBefore = m_bitmap.IsValid();
    const CSize sizeBefore = GetSize();
    m_text = shown;
    m_bitmap.Release();
    LayoutText();
    if (m_autoEnlarge)
    {
        SizeToContent(false);
    }
    CRect grown;
    // A partial repaint needs three things: text before, not a bitmap, an unchanged size and an
    // area found by GrownTextArea. Anything else repaints the whole window.
    if (!bitmapBefore && GetSize() == sizeBefore && GrownTextArea(before, startsBefore, grown))
    {
        InvalidateRect(grown, false);
    }
    else
    {
        Invalidate(false);
    }
}

// Succeeds only when the old text is a non-empty prefix of the new one and every line starts where
// it did, so the new characters all landed on the last line. For example, "Load" becomes "Loading"
// on one left-aligned line: the band runs from the width of "Load" to the width of "Loading", is
// padded by one line height and is clipped to the client area.
bool CLabel::GrownTextArea(const CString& before, const std::vector<std::int32_t>& startsBefore,
                           CRect& area) const
{
    const std::int32_t lines = m_lines.GetLineCount();
    if (before.GetLength() == 0 || m_text.GetLength() <= before.GetLength() ||
        !(m_text.Left(before.GetLength()) == before) ||
        static_cast<std::int32_t>(startsBefore.size()) != lines)
    {
        return false;
    }
    for (std::int32_t i = 0; i < lines; ++i)
    {
        if (m_lines.GetLineStart(i) != startsBefore[static_cast<std::size_t>(i)])
        {
            return false;
        }
    }
    const BaseLib::CResourcePtr<CFont> font = GetFont();
    if (!font)
    {
        return false;
    }
    font->WaitUntilLoaded();
    const std::int32_t lineHeight = font->GetHeight();
    if (lineHeight <= 0)
    {
        return false;
    }
    // The band PaintText draws the last line in: the client area for a single line, else its line.
    CRect band = GetClientRect();
    if (lines > 1)
    {
        // With a height of 80 and three lines of 16, room is 32. Centred, the last line's band is
        // 16 + 32 = 48 to 64; top-aligned it is 32 to 48. This is the same sum PaintText uses, so
        // the two must change together.
        const std::int32_t room = m_height - lines * lineHeight;
        band.top = (m_verticalAlignment == 1   ? 0
                    : m_verticalAlignment == 2 ? room
                                               : room / 2) +
                   (lines - 1) * lineHeight;
        band.bottom = band.top + lineHeight;
    }
    // Centred and right-aligned text shifts as it grows, so those alignments keep the band's full
    // width.
    if (m_horizontalAlignment == 1)
    {
        // Left-aligned, the characters already there stay where they were: only the new ones change.
        const std::int32_t start = startsBefore.back();
        // Measures the old last line, from its recorded start with trailing line feeds dropped.
        const std::int32_t from = font->GetTextWidth(WithoutTrailingLineFeeds(before.MidFrom(start)));
        const std::int32_t to = font->GetTextWidth(GetTextLine(lines - 1));
        band.left = std::min(from, to);
        band.right = std::max(from, to);
    }
    // A line height around it takes in glyphs that reach past their advance or their line.
    area = CRect(band.left - lineHeight, band.top - lineHeight, band.right + lineHeight,
                 band.bottom + lineHeight)
               .Intersection(GetClientRect());
    return true;
}

// A bitmap replaces any text, and the label is resized when auto-enlarge is on.
void CLabel::SetBitmap(const CBitmap& bitmap)
{
    if (bitmap == m_bitmap)
    {
        return;
    }
    m_text = CString();
    m_bitmap = bitmap;
    LayoutText();
    if (m_autoEnlarge)
    {
        SizeToContent(false);
    }
    Invalidate(false);
}

void CLabel::SetBitmapFile(const CString& file)
{
    // Setting the same file again changes nothing.
    if (!m_bitmap.IsDifferentFile(file))
    {
        return;
    }
    m_text = CString();
    m_bitmap = CBitmap(file);
    LayoutText();
    if (m_autoEnlarge)
    {
        SizeToContent(false);
    }
    Invalidate(false);
}

// Font

void CLabel::SetFont(const BaseLib::CResourcePtr<CFont>& font)
{
    m_font = font;
    LayoutText();
    if (m_autoEnlarge)
    {
        SizeToContent(false);
    }
    Invalidate(false);
}

BaseLib::CResourcePtr<CFont> CLabel::GetFont() const
{
    // The label's own font comes first; otherwise the visualization's font 0 is used, and with no
    // visualization the result is empty.
    if (m_font)
    {
        return m_font;
    }
    CVisualization* visualization = GetVisualization();
    return visualization != nullptr ? visualization->GetFont(0) : BaseLib::CResourcePtr<CFont>();
}

void CLabel::SetFontName(const CString& description)
{
    // An empty result clears m_font, so GetFont falls back to the visualization's font.
    SetFont(LoadFontDescription(CFontFactory::GetCurrent(), description));
}

CString CLabel::GetFontDescription() const
{
    const BaseLib::CResourcePtr<CFont> font = GetFont();
    if (!font)
    {
        return CString();
    }
    // Stream printing writes the XML without line breaks or indents. With no own font, this
    // describes the fallback font instead.
    TiXmlDocument document;
    font->SaveXml(&document);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return CString(printer.CStr());
}

void CLabel::SetFontColor(CColor colour)
{
    m_fontColour = colour;
    m_ownFontColour = true;
    Invalidate(false);
}

CColor CLabel::GetFontColor() const
{
    // Without an own colour, opaque black is reported, which is the property's default; painting
    // then uses the visualization's colours.
    return m_ownFontColour ? m_fontColour : CColor(0, 0, 0, 255);
}

// Flags and alignment

void SwitchBackground(CWindow& window, bool& flag, bool on)
{
    if (on == flag)
    {
        return;
    }
    flag = on;
    if (!on)
    {
        window.SetTransparent(true);
    }
    window.Invalidate(false);
}

void CLabel::SetBackground(bool on)
{
    SwitchBackground(*this, m_background, on);
}

void CLabel::SetWordWrap(bool on)
{
    if (on == m_wordWrap)
    {
        return;
    }
    m_wordWrap = on;
    // Word wrap and auto-enlarge exclude each other: turning wrap on clears auto-enlarge here, and
    // SetAutoEnlarge(true) clears wrap.
    if (on)
    {
        m_autoEnlarge = false;
    }
    LayoutText();
    Invalidate(false);
}

void CLabel::SetAutoEnlarge(bool on)
{
    // Neither resizes nor repaints here; switching it off leaves word wrap as it is.
    m_autoEnlarge = on;
    if (on)
    {
        SetWordWrap(false);
    }
}

void CLabel::SetHorizontalAlignment(int alignment)
{
    if (alignment != m_horizontalAlignment)
    {
        m_horizontalAlignment = alignment;
        Invalidate(false);
    }
}

void CLabel::SetVerticalAlignment(int alignment)
{
    if (alignment != m_verticalAlignment)
    {
        m_verticalAlignment = alignment;
        Invalidate(false);
    }
}

void CLabel::SetAlignment(int horizontal, int vertical)
{
    if (horizontal != m_horizontalAlignment || vertical != m_verticalAlignment)
    {
        m_horizontalAlignment = horizontal;
        m_verticalAlignment = vertical;
        Invalidate(false);
    }
}

void CLabel::SetState(int state)
{
    if (state != m_state)
    {
        m_state = state;
        Invalidate(false);
    }
}

void CLabel::SetBackgroundStyle(int style)
{
    if (style != m_backgroundStyle)
    {
        m_backgroundStyle = style;
        Invalidate(false);
    }
}

// Layout and size

void CLabel::LayoutText()
{
    // Wrapping needs the current width and a loaded font; without wrap, the layout gets neither.
    if (m_wordWrap)
    {
        const BaseLib::CResourcePtr<CFont> font = GetFont();
        if (font)
        {
            font->WaitUntilLoaded();
        }
        m_lines.Layout(m_text, m_width, font.Get(), true);
    }
    else
    {
        m_lines.Layout(m_text, 0, nullptr, false);
    }
}

CSize CLabel::GetContentSize() const
{
    if (m_bitmap.IsValid())
    {
        return m_bitmap.GetSize();
    }
    const BaseLib::CResourcePtr<CFont> font = GetFont();
    if (!font)
    {
        return CSize(0, 0);
    }
    font->WaitUntilLoaded();
    const std::int32_t lineHeight = font->GetHeight();
    const std::int32_t lines = m_lines.GetLineCount();
    // A single line measures the whole text and one line height.
    if (lines <= 1)
    {
        return CSize(font->GetTextWidth(m_text), lineHeight);
    }
    std::int32_t widest = 0;
    for (std::int32_t i = 0; i < lines; ++i)
    {
        widest = std::max(widest, font->GetTextWidth(GetTextLine(i)));
    }
    return CSize(widest, lines * lineHeight);
}

void CLabel::FitToContent(bool exact)
{
    const CSize size = GetContentSize();
    if (exact)
    {
        // An exact fit may shrink the window, while the other path only makes sure the window is
        // at least this large.
        SetSize(size.cx, size.cy);
    }
    else
    {
        EnsureMinimumSize(size);
    }
}

bool CLabel::OnSize()
{
    // A new width changes where wrapped lines break.
    LayoutText();
    return true;
}

bool CLabel::ApplyVisualization()
{
    LayoutText();
    if (m_autoEnlarge)
    {
        SizeToContent(false);
    }
    return CWindow::ApplyVisualization();
}

CString CLabel::GetTextLine(std::int32_t index) const
{
    return WithoutTrailingLineFeeds(m_lines.GetLine(index));
}

CPoint CLabel::GetBitmapPlacement() const
{
    const auto place = [](std::int32_t alignment, std::int32_t room) {
        // Alignment 1 puts the bitmap at the start, 2 at the end and anything else in the middle.
        // A room of 100 − 60 = 40 gives 20; a bitmap larger than the window gets a negative
        // offset.
        return alignment == 1 ? 0 : alignment == 2 ? room : room / 2;
    };
    return CPoint(place(m_horizontalAlignment, m_width - m_bitmap.GetWidth()),
                  place(m_verticalAlignment, m_height - m_bitmap.GetHeight()));
}

// True only for a point inside both the window and the placed bitmap whose pixel has non-zero
// alpha; the pixels are read row by row, by * width + bx.
bool CLabel::HitTestBitmapAlpha(std::int32_t x, std::int32_t y) const
{
    if (!m_bitmap.IsValid() || x < 0 || y < 0 || x >= m_width || y >= m_height)
    {
        return false;
    }
    const CPoint origin = GetBitmapPlacement();
    const std::int32_t bx = x - origin.x;
    const std::int32_t by = y - origin.y;
    const BaseLib::CColor* pixels = m_bitmap.GetPixels();
    if (pixels == nullptr || bx < 0 || by < 0 || bx >= m_bitmap.GetWidth() || by >= m_bitmap.GetHeight())
    {
        return false;
    }
    return pixels[static_cast<std::size_t>(by) * static_cast<std::size_t>(m_bitmap.GetWidth()) +
                  static_cast<std::size_t>(bx)]
               .GetAlpha() != 0;
}

// Painting

bool CLabel::BitmapCoversWindow() const
{
    return m_bitmap.IsValid() && m_bitmap.GetWidth() >= m_width && m_bitmap.GetHeight() >= m_height;
}

void CLabel::PaintBackgroundAndBitmap(CDrawContext& context)
{
    const CRect client = GetClientRect();
    if (m_background)
    {
        // With Write Alpha and a bitmap at least as large as the window, the fill is skipped, so
        // the bitmap's own alpha ends up in the picture.
        if (!(GetWriteAlpha() && BitmapCoversWindow()))
        {
            if (CVisualization* visualization = GetVisualization())
            {
                visualization->FillBackground(context, client, m_backgroundStyle);
            }
        }
    }
    else if ((GetWriteAlpha() || HasOwnCanvas()) && !BitmapCoversWindow())
    {
        // Without a background, an own canvas or Write Alpha is cleared to alpha 0 first, so that
        // pixels from before do not show through.
        context.FillRect(client, CColor::FromArgb(0x00FFFFFFu));
    }
    if (m_bitmap.IsValid())
    {
        context.DrawBitmap(GetBitmapPlacement(), m_bitmap, !GetWriteAlpha());
    }
}

void CLabel::PaintText(CDrawContext& context)
{
    if (m_text.GetLength() == 0)
    {
        return;
    }
    const BaseLib::CResourcePtr<CFont> font = GetFont();
    CVisualization* visualization = GetVisualization();
    // Disabled wins over highlighted, which is state 1.
    const std::uint32_t textState = IsDisabled()   ? std::uint32_t{TextDisabled}
                                    : m_state == 1 ? std::uint32_t{TextHighlighted}
                                                   : 0u;
    const auto draw = [&](const CRect& rect, std::int32_t vertical, const CString& text) {
        if (m_ownFontColour)
        {
            // The colour's alpha is written with the glyphs: with Write Alpha or an own canvas that is
            // what the text should leave in the picture.
            context.DrawText(font, rect, m_horizontalAlignment, vertical, text, m_fontColour, 0);
        }
        else if (visualization != nullptr)
        {
            visualization->DrawText(context, font, rect, m_horizontalAlignment, vertical, text, textState);
        }
    };
    const std::int32_t lines = m_lines.GetLineCount();
    // A single line is drawn in the whole client area with the label's vertical alignment. With
    // more lines the block is already placed, so each line uses alignment 0 within its own band.
    if (lines <= 1)
    {
        draw(GetClientRect(), m_verticalAlignment, m_text);
        return;
    }
    if (!font)
    {
        return;
    }
    font->WaitUntilLoaded();
    const std::int32_t lineHeight = font->GetHeight();
    const std::int32_t room = m_height - lines * lineHeight;
    // Uses the same placement as GrownTextArea, which depends on it to find the last line.
    std::int32_t top = m_verticalAlignment == 1 ? 0 : m_verticalAlignment == 2 ? room : room / 2;
    for (std::int32_t i = 0; i < lines; ++i, top += lineHeight)
    {
        draw(CRect(0, top, m_width, top + lineHeight), 0, GetTextLine(i));
    }
}

void CLabel::Paint(CDrawContext& context)
{
    // The background and bitmap go first so that the text is drawn over them.
    PaintBackgroundAndBitmap(context);
    PaintText(context);
}

} // namespace UILib
