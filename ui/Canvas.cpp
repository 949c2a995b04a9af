/*
 * Implements a canvas's drawing on top of its per-pixel SetPixel and GetPixel: bitmaps, lines,
 * rectangles, circles, alpha masks and text, each cut to a clip rectangle or to the canvas. It
 * also keeps a set of dirty rectangles and a transform chain. Each canvas multiplies its local
 * transform by its parent's into a combined matrix, inverts that matrix for TransformPoint, and
 * pushes it down to its children. Text drawing first waits for a font whose load is scheduled,
 * then dispatches on the font's type tag to the bitmap-glyph path or the alpha-mask path.
 */
#include "ui/Canvas.h"

#include "foundation/Debug.h"
#include "ui/AlphaBitmapFont.h"
#include "ui/Bitmap.h"
#include "ui/BitmapFont.h"
#include "ui/FontFactory.h"
#include "ui/TextChar.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace UILib
{

using BaseLib::CColor;
using BaseLib::CMatrix3x3;
using BaseLib::CPoint;
using BaseLib::CRect;

namespace
{

// floor(v + 0.5) as an integer; saturates beyond the 32-bit range, NaN gives 0.
std::int32_t RoundToInt(float v)
{
    const double rounded = std::floor(static_cast<double>(v) + 0.5);
    if (std::isnan(rounded))
    {
        return 0;
    }
    // Both bounds are compared as doubles, so the cast below never gets an out-of-range value. For
    // example, 3e9 gives the int32 maximum.
    if (rounded >= 2147483647.0)
    {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (rounded <= -2147483648.0)
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(rounded);
}

} // namespace

CRect CCanvas::WholeCanvas() const
{
    const BaseLib::CSize size = GetSize();
    return CRect(0, 0, size.cx, size.cy);
}

// Uses row vectors, with the translation in row 2. For example, if the combined matrix translates
// by (10, 5), then (15, 5) maps to (5, 0). When the combined matrix was singular, the "inverse" is
// the combined matrix itself.
CPoint CCanvas::TransformPoint(std::int32_t x, std::int32_t y) const
{
    const CMatrix3x3& m = m_inverseTransform;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return CPoint(RoundToInt(fx * m.m[0][0] + fy * m.m[1][0] + m.m[2][0]),
                  RoundToInt(fx * m.m[0][1] + fy * m.m[1][1] + m.m[2][1]));
}

void CCanvas::AddDirtyRects(const BaseLib::CRectList& rects)
{
    for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
    {
        AddDirtyRect(rects[i]);
    }
}

void CCanvas::AddDirtyRect(const CRect& rect)
{
    // Rectangles with no area or with swapped edges are dropped, whereas removal accepts any
    // rectangle.
    if (rect.right - rect.left >= 1 && rect.bottom - rect.top >= 1)
    {
        m_dirty.AddRect(rect);
    }
}

void CCanvas::RemoveDirtyRects(const BaseLib::CRectList& rects)
{
    for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
    {
        RemoveDirtyRect(rects[i]);
    }
}

void CCanvas::RemoveDirtyRect(const CRect& rect)
{
    m_dirty.RemoveRect(rect);
}

// Intersects the bitmap's placed rectangle with the clip in 64-bit arithmetic, so position plus
// size cannot overflow. For example, position (5, 5), size 10 by 10 and clip (0, 0, 8, 20) give
// (5, 5, 8, 15). A bitmap with no size or no overlap gives a default CRect.
CRect CCanvas::BitmapRectInClip(const CPoint& position, std::int32_t width, std::int32_t height,
                                const CRect& clip)
{
    const std::int64_t left = std::max<std::int64_t>(position.x, clip.left);
    const std::int64_t top = std::max<std::int64_t>(position.y, clip.top);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{position.x} + width, clip.right);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{position.y} + height, clip.bottom);
    if (width <= 0 || height <= 0 || left >= right || top >= bottom)
    {
        return CRect();
    }
    return CRect(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                 static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom));
}

void CCanvas::DrawBitmap(const CPoint& position, const CBitmap& bitmap, const CRect& clip, bool)
{
    const CColor* pixels = bitmap.GetPixels();
    const std::int32_t width = bitmap.GetWidth();
    if (pixels == nullptr)
    {
        return;
    }
    const CRect visible = BitmapRectInClip(position, width, bitmap.GetHeight(), clip);
    for (std::int32_t y = visible.top; y < visible.bottom; ++y)
    {
        // The row pointer is shifted back by position.x, so row[x] can be indexed by canvas x.
        // Canvas x corresponds to bitmap column x - position.x.
        const CColor* row = pixels + static_cast<std::ptrdiff_t>(y - position.y) * width - position.x;
        for (std::int32_t x = visible.left; x < visible.right; ++x)
        {
            SetPixel(x, y, row[x]);
        }
    }
}

// A negative size component means the bitmap's own dimension. Each dimension is then cut to what
// fits both the canvas and the bitmap. For example, a bitmap 100 wide, a canvas 640 wide,
// position.x 600 and size.cx -1 give width min(100, 40, 100) = 40. Every path returns true.
bool CCanvas::CopyToBitmap(const CPoint& position, CBitmap& bitmap, const BaseLib::CSize& size)
{
    const std::int32_t bitmapWidth = bitmap.GetWidth();
    const std::int32_t bitmapHeight = bitmap.GetHeight();
    const BaseLib::CSize canvas = GetSize();
    std::int64_t width = size.cx < 0 ? bitmapWidth : size.cx;
    std::int64_t height = size.cy < 0 ? bitmapHeight : size.cy;
    width = std::min({width, std::int64_t{canvas.cx} - position.x, std::int64_t{bitmapWidth}});
    height = std::min({height, std::int64_t{canvas.cy} - position.y, std::int64_t{bitmapHeight}});
    if (width <= 0 || height <= 0)
    {
        return true;
    }
    CColor* pixels = bitmap.GetWritablePixels();
    if (pixels == nullptr)
    {
        return true;
    }
    for (std::int64_t y = 0; y < height; ++y)
    {
        for (std::int64_t x = 0; x < width; ++x)
        {
            *pixels++ = GetPixel(static_cast<std::int32_t>(position.x + x),
                                 static_cast<std::int32_t>(position.y + y));
        }
    }
    return true;
}

void CCanvas::Clear(CColor colour)
{
    FillRect(0, 0, 2147483647, 2147483647, colour);
}

void CCanvas::DrawLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                       const CColor& colour)
{
    // Single points and horizontal or vertical lines are plotted directly, both endpoints
    // included.
    if (x1 == x2 && y1 == y2)
    {
        SetPixel(x1, y1, colour);
        return;
    }
    if (x1 == x2)
    {
        for (std::int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        {
            SetPixel(x1, y, colour);
        }
        return;
    }
    if (y1 == y2)
    {
        for (std::int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        {
            SetPixel(x, y1, colour);
        }
        return;
    }
    const float dx = static_cast<float>(x2) - static_cast<float>(x1);
    const float dy = static_cast<float>(y2) - static_cast<float>(y1);
    // The line takes n = max(|dx|, |dy|) steps and plots n + 1 points, truncating toward zero. For
    // example, (0, 0) to (4, 2) plots (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
    float n = std::max(std::fabs(dx), std::fabs(dy));
    const float stepX = dx / n;
    const float stepY = dy / n;
    float x = static_cast<float>(x1);
    float y = static_cast<float>(y1);
    while (n >= 0.0f)
    {
        SetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), colour);
        x += stepX;
        y += stepY;
        n -= 1.0f;
    }
}

void CCanvas::DrawRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       const CColor& colour)
{
    // right and bottom are exclusive, so the outline runs on the last column and row inside them,
    // and each corner is plotted twice.
    const std::int32_t r = right - 1;
    const std::int32_t b = bottom - 1;
    DrawLine(left, top, r, top, colour);
    DrawLine(r, top, r, b, colour);
    DrawLine(r, b, left, b, colour);
    DrawLine(left, b, left, top, colour);
}

void CCanvas::FillRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       const CColor& colour)
{
    // Cut to the canvas first: pixels outside would be dropped anyway, and Clear passes 2^31 - 1.
    const CRect whole = WholeCanvas();
    // The edges may come in either order: min and max sort each pair before the cut to the canvas.
    const std::int32_t x0 = std::max(std::min(left, right), whole.left);
    const std::int32_t x1 = std::min(std::max(left, right), whole.right);
    const std::int32_t y0 = std::max(std::min(top, bottom), whole.top);
    const std::int32_t y1 = std::min(std::max(top, bottom), whole.bottom);
    for (std::int32_t x = x0; x < x1; ++x)
    {
        for (std::int32_t y = y0; y < y1; ++y)
        {
            SetPixel(x, y, colour);
        }
    }
}

// Row i of 2 * radius rows sits d = i - radius rows from the centre. d maps linearly to an angle d
// * (pi / 2) / radius, and the span width is 2 * radius * sqrt(cos(angle)), centred on centreX.
// For example, radius 10 and i = 5 give an angle of pi / 4, a root of about 0.841, width 16 and x0
// = centreX - 8. The callers' loops do not run for a radius of 0 or less, so the division is never
// by zero.
bool CCanvas::CircleSpan(std::int32_t i, std::int32_t radius, std::int32_t centreX, std::int32_t& x0,
                         std::int32_t& width)
{
    const std::int32_t d = i - radius;
    const float angle = static_cast<float>(d * 1.5707963705062866 / radius);
    const float cosine = static_cast<float>(std::cos(static_cast<double>(angle)));
    if (cosine < 0.0f)
    {
        // The first row's angle lies a hair beyond the right angle; its square root would be NaN.
        return false;
    }
    const float root = static_cast<float>(std::sqrt(static_cast<double>(cosine)));
    width = static_cast<std::int32_t>(static_cast<float>(2 * radius) * root);
    x0 = centreX - width / 2;
    return true;
}

void CCanvas::DrawCircle(const CPoint& centre, std::int32_t radius, const CColor& colour, const CRect& clip)
{
    // Only the two ends of each row's span, x0 and x0 + width, are plotted, and each only when
    // inside the clip horizontally.
    for (std::int32_t i = 0; i < 2 * radius; ++i)
    {
        const std::int32_t y = centre.y - radius + i;
        std::int32_t x0 = 0;
        std::int32_t width = 0;
        if (y < clip.top || y >= clip.bottom || !CircleSpan(i, radius, centre.x, x0, width))
        {
            continue;
        }
        if (x0 >= clip.left)
        {
            SetPixel(x0, y, colour);
        }
        if (x0 + width < clip.right)
        {
            SetPixel(x0 + width, y, colour);
        }
    }
}

void CCanvas::FillCircle(const CPoint& centre, std::int32_t radius, const CColor& colour, const CRect& clip)
{
    for (std::int32_t i = 0; i < 2 * radius; ++i)
    {
        const std::int32_t y = centre.y - radius + i;
        std::int32_t x0 = 0;
        std::int32_t width = 0;
        if (y < clip.top || y >= clip.bottom || !CircleSpan(i, radius, centre.x, x0, width))
        {
            continue;
        }
        // The span is cut to the clip's left and right edges. A span wholly outside the clip ends
        // with a width of 0 or less, so nothing is drawn.
        if (x0 < clip.left)
        {
            width -= clip.left - x0;
            x0 = clip.left;
        }
        if (x0 + width >= clip.right)
        {
            width = clip.right - x0;
        }
        for (std::int32_t x = x0; x < x0 + width; ++x)
        {
            SetPixel(x, y, colour);
        }
    }
}

void CCanvas::DrawAlphaMask(const CAlphaMask& mask, std::int32_t x, std::int32_t y, const CColor& colour,
                            const CRect& clip)
{
    if (mask.width <= 0 || mask.height <= 0 || mask.coverage == nullptr)
    {
        return;
    }
    // Only the part of the mask that overlaps the clip is walked. Each row of coverage is
    // mask.width bytes long.
    const CRect drawn = CRect(x, y, x + mask.width, y + mask.height).Intersection(clip);
    if (drawn.IsEmpty())
    {
        return;
    }
    const std::uint32_t a0 = colour.GetAlpha();
    for (std::int32_t py = drawn.top; py < drawn.bottom; ++py)
    {
        const std::uint8_t* row = mask.coverage + static_cast<std::size_t>(py - y) * mask.width;
        for (std::int32_t px = drawn.left; px < drawn.right; ++px)
        {
            const std::uint32_t a = row[px - x];
            if (a == 0)
            {
                continue;
            }
            if (a >= 255)
            {
                SetPixel(px, py, colour);
                continue;
            }
            // The blend is (c * a + p * (256 - a)) >> 8 per channel. For example, coverage 128
            // with colour red 200 over pixel red 100 gives 150. The result keeps the colour's own
            // alpha rather than blending it.
            const CColor pixel = GetPixel(px, py);
            const auto mix = [a](std::uint32_t c, std::uint32_t p) {
                return static_cast<std::int32_t>((c * a + p * (256 - a)) >> 8);
            };
            SetPixel(px, py,
                     CColor(mix(colour.GetRed(), pixel.GetRed()), mix(colour.GetGreen(), pixel.GetGreen()),
                            mix(colour.GetBlue(), pixel.GetBlue()), static_cast<std::int32_t>(a0)));
        }
    }
}

// Plain 3x3 product a * b. With row vectors, a point goes through a first and then through b.
CMatrix3x3 CCanvas::Multiply(const CMatrix3x3& a, const CMatrix3x3& b)
{
    CMatrix3x3 result;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            result.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    return result;
}

CMatrix3x3 CCanvas::Translation(float x, float y)
{
    CMatrix3x3 result = CMatrix3x3::Identity;
    // Row 2 is where TransformPoint reads the translation.
    result.m[2][0] = x;
    result.m[2][1] = y;
    return result;
}

CMatrix3x3 CCanvas::Scaling(float x, float y)
{
    CMatrix3x3 result = CMatrix3x3::Identity;
    result.m[0][0] = x;
    result.m[1][1] = y;
    return result;
}

void CCanvas::UpdateTransform()
{
    // combined = local * parent, so a point is mapped by the local transform first and then by the
    // parent's.
    m_combinedTransform = Multiply(m_localTransform, m_parentTransform);
    const auto& m = m_combinedTransform.m;
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) +
                      m[0][1] * (m[2][0] * m[1][2] - m[1][0] * m[2][2]) +
                      m[0][2] * (m[2][1] * m[1][0] - m[2][0] * m[1][1]);
    // The determinant comes from cofactor expansion along row 0. A nearly singular matrix is not
    // inverted, and the combined matrix stands in as its own inverse. Otherwise the inverse is the
    // adjugate times 1 / det.
    if (std::fabs(det) <= 0.0001f)
    {
        m_inverseTransform = m_combinedTransform;
    }
    else
    {
        const float f = 1.0f / det;
        auto& inv = m_inverseTransform.m;
        inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * f;
        inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * f;
        inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f;
        inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * f;
        inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * f;
        inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f;
        inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * f;
        inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * f;
        inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f;
    }
    for (CCanvas* child : m_children)
    {
        // Only children whose stored parent matrix differs are updated and recursed into, so an
        // unchanged subtree is not recomputed.
        if (child->m_parentTransform != m_combinedTransform)
        {
            child->m_parentTransform = m_combinedTransform;
            child->UpdateTransform();
        }
    }
}

void CCanvas::AddChildCanvas(CCanvas* child)
{
    m_children.push_back(child);
    // The child gets the current combined matrix at once, and it recomputes only if that matrix
    // differs from its parent matrix.
    child->SetParentTransform(m_combinedTransform);
}

void CCanvas::RemoveChildCanvas(CCanvas* child)
{
    // Only the first matching entry is removed. A child that is not in the list is ignored.
    auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found != m_children.end())
    {
        m_children.erase(found);
    }
}

void CCanvas::SetParentTransform(const CMatrix3x3& matrix)
{
    if (matrix != m_parentTransform)
    {
        m_parentTransform = matrix;
        UpdateTransform();
    }
}

void CCanvas::SetLocalTransform(const CMatrix3x3& matrix)
{
    m_localTransform = matrix;
    // Unlike SetParentTransform, this always recomputes, even when the matrix is unchanged.
    UpdateTransform();
}

namespace
{

// Blocks only for a font whose load is scheduled. A font in any other state is used as it is.
void WaitForFont(CFont& font)
{
    if (font.GetState() == BaseLib::ResourceScheduled)
    {
        font.WaitUntilLoaded();
    }
}

// Grows area to the bounding box of area and part. Empty rectangles count as nothing, so the first
// non-empty part becomes the area.
void Widen(BaseLib::CRect& area, const BaseLib::CRect& part)
{
    if (part.IsEmpty())
    {
        return;
    }
    if (area.IsEmpty())
    {
        area = part;
        return;
    }
    area = BaseLib::CRect(std::min(area.left, part.left), std::min(area.top, part.top),
                          std::max(area.right, part.right), std::max(area.bottom, part.bottom));
}

} // namespace

void CCanvas::DrawText(const BaseLib::CResourcePtr<CFont>& font, std::int32_t x, std::int32_t y,
                       BaseLib::CString text, BaseLib::CColor colour, const BaseLib::CRect& clip,
                       std::int32_t reserved)
{
    if (!font)
    {
        return;
    }
    // Fonts with any other type tag draw nothing. colour is not passed to the bitmap path, because
    // bitmap glyphs keep their own pixel colours.
    if (font->GetTypeTag() == AlphaBitmapFontTag)
    {
        DrawTextAlpha(font, x, y, std::move(text), colour, clip, reserved);
    }
    else if (font->GetTypeTag() == BitmapFontTag)
    {
        DrawTextBitmapFont(font, x, y, std::move(text), clip, reserved);
    }
}

void CCanvas::DrawTextBitmapFont(const BaseLib::CResourcePtr<CFont>& font, std::int32_t x, std::int32_t y,
                                 BaseLib::CString text, const BaseLib::CRect& clip, std::int32_t)
{
    if (!font || font->GetTypeTag() != BitmapFontTag)
    {
        return;
    }
    auto& bitmapFont = static_cast<CBitmapFont&>(*font);
    WaitForFont(bitmapFont);
    const BaseLib::CRect cut = clip.Intersection(WholeCanvas());
    // Nothing is drawn when the text starts right of the clip, or when its line box lies wholly
    // below or above it.
    if (x >= cut.right || y - bitmapFont.GetAscent() > cut.bottom || y + bitmapFont.GetDescent() < cut.top)
    {
        return;
    }
    std::int32_t pen = x;
    const char* cursor = text;
    char16_t previous = 0;
    bool first = true;
    while (*cursor != '\0')
    {
        const char16_t character = DecodeTextChar(cursor);
        // The first character takes no kerning. Later ones take GetKerning, which for this font is
        // the fixed bias.
        const std::int32_t kerning = first ? 0 : bitmapFont.GetKerning(previous, character);
        // A negative kerning starts a glyph left of the pen: the text ends at the first glyph that would
        // start at or past the clip's right edge, so that a clip cutting through a glyph's overhang (a
        // repaint of part of a line) paints there what a paint of the whole line paints.
        if (pen + kerning >= cut.right)
        {
            break;
        }
        previous = character;
        first = false;
        const CBitmap* glyph = bitmapFont.FindGlyph(character);
        // A character with no glyph, even after the case fallback, only traces a warning and does
        // not advance the pen. It has already become previous for the next kerning.
        if (glyph == nullptr)
        {
            BaseLib::DebugOutput("Warning: BitmapFont: unsupported char %c (%d)\n",
                                 static_cast<char>(character), static_cast<int>(character));
            continue;
        }
        // The glyph's top row is drawn ascent rows above the baseline y.
        DrawBitmap(BaseLib::CPoint(pen + kerning, y - bitmapFont.GetAscent()), *glyph, cut, true);
        // For example, with a bias of -1 and glyph widths 5 and 6 starting at x 10, the glyphs are
        // drawn at 10 and 14, and the pen ends at 20.
        pen += kerning + glyph->GetWidth();
    }
}

void CCanvas::DrawTextInRect(const BaseLib::CResourcePtr<CFont>& font, const BaseLib::CRect& rect,
                             std::int32_t horizontal, std::int32_t vertical, BaseLib::CString text,
                             BaseLib::CColor colour, const BaseLib::CRect& clip, std::int32_t reserved)
{
    if (!font)
    {
        return;
    }
    WaitForFont(*font);
    std::int32_t y = 0;
    // Vertical 1 puts the ascent just below rect.top, 2 puts the descent on rect.bottom, and any
    // other value centres the font height. For example, top 0, bottom 30, ascent 12 and height 16
    // give y = 12 + 7 = 19.
    if (vertical == 1)
    {
        y = rect.top + font->GetAscent();
    }
    else if (vertical == 2)
    {
        y = rect.bottom - font->GetDescent();
    }
    else
    {
        y = rect.top + font->GetAscent() + (rect.bottom - rect.top - font->GetHeight()) / 2;
    }
    std::int32_t x = rect.left;
    // Horizontal 1 is left-aligned, 2 right-aligned, and any other value centred. The text is
    // measured only when it is not left-aligned.
    if (horizontal != 1)
    {
        const std::int32_t width = font->GetTextWidth(text);
        x = horizontal == 2 ? rect.right - width : rect.left + (rect.right - rect.left - width) / 2;
    }
    DrawText(font, x, y, std::move(text), colour, clip, reserved);
}

void CCanvas::DrawTextAlpha(const BaseLib::CResourcePtr<CFont>& font, std::int32_t x, std::int32_t y,
                            BaseLib::CString text, BaseLib::CColor colour, const BaseLib::CRect& clip,
                            std::int32_t)
{
    if (font && font->GetTypeTag() == AlphaBitmapFontTag)
    {
        // Other fonts draw nothing, and the rectangle that DrawAlphaGlyphs returns is not used
        // here.
        DrawAlphaGlyphs(static_cast<CAlphaBitmapFont&>(*font), x, y, text, colour, clip);
    }
}

// Draws each glyph's coverage mask at pen + leftBearing + kerning, with its top row glyph->top
// rows above the baseline y, then moves the pen past width and rightBearing. Returns the union of
// the painted glyph boxes and a line box. The line box runs from x to the last pen and spans the
// tallest top and the deepest extent below the baseline, all cut to the clip.
BaseLib::CRect CCanvas::DrawAlphaGlyphs(CAlphaBitmapFont& font, std::int32_t x, std::int32_t y,
                                        const BaseLib::CString& text, const BaseLib::CColor& colour,
                                        const BaseLib::CRect& clip)
{
    WaitForFont(font);
    const BaseLib::CRect cut = clip.Intersection(WholeCanvas());
    BaseLib::CRect drawn;
    std::int32_t pen = x;
    std::int32_t largestTop = 0;
    std::int32_t largestBelow = 0;
    const char* cursor = text;
    char16_t previous = 0;
    bool first = true;
    while (*cursor != '\0')
    {
        const char16_t character = DecodeTextChar(cursor);
        const std::int32_t kerning = first ? 0 : font.GetKerning(previous, character);
        const CAlphaGlyph* glyph = font.GetGlyph(character);
        const std::int32_t glyphX = pen + glyph->leftBearing + kerning;
        const std::int32_t glyphY = y - glyph->top;
        // Glyphs without pixels paint nothing but still advance the pen.
        if (glyph->pixels != nullptr)
        {
            DrawAlphaMask(CAlphaMask{glyph->pixels.get(), glyph->width, glyph->height}, glyphX, glyphY,
                          colour, cut);
            Widen(drawn, BaseLib::CRect(glyphX, glyphY, glyphX + glyph->width, glyphY + glyph->height)
                             .Intersection(cut));
        }
        pen = glyphX + glyph->width + glyph->rightBearing;
        previous = character;
        first = false;
        // The glyph whose pen reaches the clip's right edge is drawn, but its top and depth are
        // not added to the line box.
        if (pen >= cut.right)
        {
            break;
        }
        largestTop = std::max(largestTop, glyph->top);
        largestBelow = std::max(largestBelow, glyph->height - glyph->top);
    }
    Widen(drawn, BaseLib::CRect(x, y - largestTop, pen, y + largestBelow).Intersection(cut));
    return drawn;
}

} // namespace UILib
