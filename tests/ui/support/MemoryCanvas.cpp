/*
 * Keeps window canvases in plain memory and composes them into one screen-sized picture without a
 * display. A memory canvas owns its pixel block and points the base texture canvas at it. Each
 * Render call is recorded and, while a presenter is current, drawn into that presenter's screen. A
 * presenter becomes current when it is constructed and stops being current when it is destroyed,
 * so it must outlive the frames it is meant to catch. Clear, then the canvases' Render calls, then
 * GetPixel or WritePng give one composed frame.
 */
#include "tests/ui/support/MemoryCanvas.h"

#include "foundation/TypeTag.h"
#include "platform/gfx/Picture.h"

#include <algorithm>
#include <cmath>

namespace UiTestSupport
{

using BaseLib::CColor;

int CMemoryTextureCanvas::destroyed = 0;

namespace
{

// The presenter that Render draws into; the last one constructed wins, and null means Render only
// records.
CSoftwarePresenter* g_presenter = nullptr;

} // namespace

// A non-positive side counts as 0, so width -3 and height 4 give an empty block, and SetPixels
// gets null rather than a pointer into nothing.
CMemoryTextureCanvas::CMemoryTextureCanvas(std::int32_t width, std::int32_t height)
    : CTextureCanvas(width, height), m_block(static_cast<std::size_t>(width > 0 ? width : 0) *
                                             static_cast<std::size_t>(height > 0 ? height : 0))
{
    SetPixels(m_block.empty() ? nullptr : m_block.data(), width);
}

UILib::CCanvas* CMemoryTextureCanvas::Make(std::int32_t width, std::int32_t height)
{
    return new CMemoryTextureCanvas(width, height);
}

void CMemoryTextureCanvas::Destroy()
{
    ++destroyed;
    // Nothing may touch the canvas after Destroy, since the object deletes itself.
    delete this;
}

std::uint32_t CMemoryTextureCanvas::GetTypeTag() const
{
    return BaseLib::MakeTypeTag("MEMT");
}

void CMemoryTextureCanvas::Resize(std::int32_t width, std::int32_t height)
{
    // The old block is dropped, not kept: every pixel is reset to CColor(), and the whole canvas
    // is marked dirty so the window system repaints it.
    CTextureCanvas::Resize(width, height);
    m_block.assign(static_cast<std::size_t>(width > 0 ? width : 0) *
                       static_cast<std::size_t>(height > 0 ? height : 0),
                   CColor());
    SetPixels(m_block.empty() ? nullptr : m_block.data(), width);
    MarkAllDirty();
}

void CMemoryTextureCanvas::SetPosition(std::int32_t x, std::int32_t y)
{
    SetOffset(static_cast<float>(x), static_cast<float>(y));
}

BaseLib::CPoint CMemoryTextureCanvas::GetPosition() const
{
    // The float offset is truncated to whole pixels, so an offset of 2.7 reads back as 2.
    return BaseLib::CPoint(static_cast<std::int32_t>(m_offset.x), static_cast<std::int32_t>(m_offset.y));
}

void CMemoryTextureCanvas::Render(void* target)
{
    RenderCall call;
    // A non-null target is read as a CRect and copied, so the record stays valid after the
    // caller's rectangle is gone.
    if (target != nullptr)
    {
        call.withRect = true;
        call.rect = *static_cast<const BaseLib::CRect*>(target);
    }
    renders.push_back(call);
    if (g_presenter != nullptr)
    {
        g_presenter->Draw(*this, call.withRect ? &call.rect : nullptr);
    }
}

// The target is ignored; the answer depends only on what the test stored in covers and still.
bool CMemoryTextureCanvas::AddCoveredScreenRects(void*, BaseLib::CRectList& covered)
{
    for (const BaseLib::CRect& rect : covers)
    {
        covered.AddRect(rect);
    }
    return still;
}

void CMemoryTextureCanvas::SetHiddenScreenRects(const BaseLib::CRectList& given)
{
    hidden.clear();
    for (std::uint32_t i = 0; i < given.GetCount(); ++i)
    {
        hidden.push_back(given[i]);
    }
}

void CMemoryTextureCanvas::BeginDraw()
{
    ++beginDraws;
}

void CMemoryTextureCanvas::EndDraw(bool clearDirtyList)
{
    // The dirty list is kept unless the caller asks for it to be cleared.
    if (clearDirtyList)
    {
        ClearDirtyRects();
    }
}

CSoftwarePresenter::CSoftwarePresenter(std::int32_t width, std::int32_t height, CColor background)
    : m_width(width), m_height(height), m_background(background),
      m_screen(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background)
{
    // The newest presenter takes over from any earlier one.
    g_presenter = this;
}

CSoftwarePresenter::~CSoftwarePresenter()
{
    // Only the current presenter clears the global, so destroying an older one leaves a newer one
    // drawing.
    if (g_presenter == this)
    {
        g_presenter = nullptr;
    }
}

CSoftwarePresenter* CSoftwarePresenter::GetCurrent()
{
    return g_presenter;
}

void CSoftwarePresenter::Clear()
{
    std::fill(m_screen.begin(), m_screen.end(), m_background);
}

void CSoftwarePresenter::Draw(const UILib::CTextureCanvas& canvas, const BaseLib::CRect* rect)
{
    const BaseLib::CSize size = canvas.GetSize();
    BaseLib::CRect cut(0, 0, size.cx, size.cy);
    if (rect != nullptr)
    {
        cut = cut.Intersection(*rect);
    }
    const std::uint32_t transparency =
        static_cast<std::uint32_t>(std::clamp(canvas.GetTransparencyLevel(), 0, 255));
    const std::uint32_t brightness =
        static_cast<std::uint32_t>(std::clamp(canvas.GetBrightnessLevel(), 0, 255));
    // The loop walks the screen, not the canvas, and maps each screen pixel back into canvas
    // coordinates, so a moved, scaled or rotated canvas needs no separate inverse pass.
    for (std::int32_t y = 0; y < m_height; ++y)
    {
        for (std::int32_t x = 0; x < m_width; ++x)
        {
            const BaseLib::CPoint at = canvas.TransformPoint(x, y);
            if (at.x < cut.left || at.x >= cut.right || at.y < cut.top || at.y >= cut.bottom)
            {
                continue;
            }
            const CColor pixel = canvas.GetPixel(at.x, at.y);
            // Transparency scales the pixel's alpha: alpha 200 at transparency 128 gives 200 * 128
            // / 255 = 100.
            const std::uint32_t alpha = pixel.GetAlpha() * transparency / 255;
            if (alpha == 0)
            {
                continue;
            }
            // Brightness scales only the colour channels: red 255 at brightness 128 becomes 128.
            const CColor source(static_cast<std::int32_t>(pixel.GetRed() * brightness / 255),
                                static_cast<std::int32_t>(pixel.GetGreen() * brightness / 255),
                                static_cast<std::int32_t>(pixel.GetBlue() * brightness / 255),
                                static_cast<std::int32_t>(alpha));
            CColor& target = m_screen[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + x];
            // A fully opaque pixel replaces the screen pixel; anything partly transparent is
            // blended over it.
            if (alpha == 255)
            {
                target = source;
            }
            else
            {
                target.BlendOver(source);
            }
        }
    }
}

CColor CSoftwarePresenter::GetPixel(std::int32_t x, std::int32_t y) const
{
    // Outside the screen the answer is CColor(), not an error.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
    {
        return CColor();
    }
    return m_screen[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + x];
}

bool CSoftwarePresenter::WritePng(const std::string& path) const
{
    std::vector<std::uint32_t> words;
    words.reserve(m_screen.size());
    // The words follow the screen's order, row by row from the top, one packed ARGB value per
    // pixel.
    for (const CColor& pixel : m_screen)
    {
        words.push_back(pixel.argb);
    }
    return Platform::Gfx::WritePng(path, static_cast<std::uint32_t>(m_width),
                                   static_cast<std::uint32_t>(m_height), words, true);
}

} // namespace UiTestSupport
