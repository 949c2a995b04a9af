/*
 * Draws text through the device as pre-transformed textured quads. Make creates the font and a
 * memory device context, then a cleared atlas texture with one cell per byte value, then a vertex
 * buffer for 256 quads. GlyphOf rasterises a character into its cell on first use and caches where
 * it sits. DrawTextA either measures the text or sets the device states, rasterises every glyph it
 * needs, then fills the locked vertex buffer and hands it to Flush each 256 quads and at the end.
 * All atlas locks finish before the vertex buffer is locked, which fixes that order.
 */
#include "platform/gfxkit/Font.h"

#include "platform/gfx/Buffer.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/VertexDeclaration.h"

#include <algorithm>
#include <cstring>

namespace Platform::GfxKit
{

using namespace Gfx;

namespace
{

// One corner of a glyph quad: a pixel position of the target, the colour and the atlas coordinates.
struct TextVertex
{
    // Field order and sizes must match kTextFvf: a position with rhw, one colour, then one 2D
    // texture coordinate.
    float x, y, z, rhw;
    std::uint32_t color;
    float u, v;
};
// Seven 4-byte fields; the buffer size in Make and the stride given to SetStreamSource both rely
// on this size.
static_assert(sizeof(TextVertex) == 28);

// Pre-transformed position, diffuse colour and one texture coordinate set, matching TextVertex
// field for field.
constexpr std::uint32_t kTextFvf = Fvf::XyzRhw | Fvf::Diffuse | (1u << Fvf::TexCountShift);
// Quads per draw call; each quad is two separate triangles, so the buffer holds 256 × 6 × 28 =
// 43008 bytes.
constexpr std::uint32_t kQuadsPerBatch = 256;
constexpr std::int32_t kCellsPerRow = 16; // 16 × 16 cells: one per byte value

// Smallest power of two not below value: 192 gives 256, 256 stays 256, and zero or negative values
// give 1.
std::int32_t NextPowerOfTwo(std::int32_t value)
{
    std::int32_t power = 1;
    while (power < value)
    {
        power <<= 1;
    }
    return power;
}

} // namespace

Gfx::Result Font::Make(Gfx::Device* device, const FontRecord& record, Font** font)
{
    // Both pointers are needed; *font is cleared only after this check, so it stays null on every
    // later failure.
    if (device == nullptr || font == nullptr)
    {
        return InvalidCall;
    }
    *font = nullptr;
    // The font is handed out through *font only after every resource exists; until then a failure
    // releases it.
    auto* made = new Font();
    made->device_ = device;
    // Balanced by the Release in the destructor, so the device stays referenced as long as the
    // font.
    device->AddRef();
    made->font_ = CreateFontIndirect(record);
    made->context_ = CreateCompatibleDC(nullptr);
    SelectFont(made->context_, made->font_);
    GetTextMetrics(made->context_, &made->metrics_);
    // One blank texel on each side of the glyph; the max stops a zero metric from giving a zero
    // cell. A max width of 10 and a height of 16 give a 12 × 18 cell.
    made->cellWidth_ = std::max(made->metrics_.maxCharWidth, 1) + 2;
    made->cellHeight_ = std::max(made->metrics_.height, 1) + 2;
    // Sixteen cells per row and per column, rounded up to powers of two: 12 × 18 cells need 192 ×
    // 288 texels and get a 256 × 512 atlas.
    made->atlasWidth_ = NextPowerOfTwo(made->cellWidth_ * kCellsPerRow);
    made->atlasHeight_ = NextPowerOfTwo(made->cellHeight_ * kCellsPerRow);
    // Starting scratch size: one cell-sized coverage bitmap with room for rows padded to four
    // bytes. GlyphOf grows it when a glyph needs more.
    made->scratch_.resize(static_cast<std::size_t>(made->cellWidth_ + 4) *
                          static_cast<std::size_t>(made->cellHeight_));
    Result result = device->CreateTexture(static_cast<std::uint32_t>(made->atlasWidth_),
                                          static_cast<std::uint32_t>(made->atlasHeight_), 1, 0,
                                          Format::A8R8G8B8, Pool::Managed, &made->atlas_, nullptr);
    if (Succeeded(result))
    {
        LockedRect locked;
        result = made->atlas_->LockRect(0, &locked, nullptr, 0);
        if (Succeeded(result))
        {
            // Clears every row through the pitch, so unused cells and the blank borders have zero
            // alpha and draw nothing.
            std::memset(locked.pBits, 0,
                        static_cast<std::size_t>(locked.Pitch) *
                            static_cast<std::size_t>(made->atlasHeight_));
            made->atlas_->UnlockRect(0);
        }
    }
    if (Succeeded(result))
    {
        // Write-only buffer for one batch of 256 quads at six vertices each.
        result = device->CreateVertexBuffer(kQuadsPerBatch * 6 * sizeof(TextVertex), Usage::WriteOnly,
                                            kTextFvf, Pool::Managed, &made->quads_, nullptr);
    }
    // A failure at any step releases the partly built font and leaves *font null; the destructor
    // skips resources that were never created.
    if (Failed(result))
    {
        made->Release();
        return result;
    }
    *font = made;
    return Ok;
}

// Releases the quad buffer and atlas if they exist and deselects the font from the context before
// deleting both. Then it drops the device reference taken in Make.
Font::~Font()
{
    if (quads_ != nullptr)
    {
        quads_->Release();
    }
    if (atlas_ != nullptr)
    {
        atlas_->Release();
    }
    SelectFont(context_, nullptr);
    DeleteDC(context_);
    DeleteFont(font_);
    device_->Release();
}

// The glyph is marked cached before any step that can fail. So a character the face lacks, or
// whose bitmap cannot be read or copied, is tried only once and then stays invisible.
const Font::Glyph& Font::GlyphOf(std::uint8_t character)
{
    Glyph& glyph = glyphs_[character];
    if (glyph.cached)
    {
        return glyph;
    }
    glyph.cached = true;
    // Counts every first attempt, including those that fail below.
    ++glyphsCached_;
    GlyphMetrics metrics;
    // A null buffer with size 0 asks only for the byte count of the gray bitmap, and fills the
    // metrics.
    const std::uint32_t size =
        GetGlyphOutlineA(context_, character, GGO_GRAY8_BITMAP, &metrics, 0, nullptr, nullptr);
    // Without metrics the glyph keeps a zero advance and draws nothing.
    if (size == GDI_ERROR)
    {
        return glyph;
    }
    glyph.advance = metrics.cellIncX;
    glyph.left = static_cast<std::int16_t>(metrics.originX);
    // originY is the black box top above the baseline, so ascent minus it is the top below the
    // line top: ascent 13 and originY 10 give 3.
    glyph.top = static_cast<std::int16_t>(metrics_.ascent - metrics.originY);
    // Blank characters such as a space still get their advance but need no atlas pixels.
    if (size == 0 || metrics.blackBoxX == 0 || metrics.blackBoxY == 0)
    {
        return glyph;
    }
    if (scratch_.size() < size)
    {
        scratch_.resize(size);
    }
    if (GetGlyphOutlineA(context_, character, GGO_GRAY8_BITMAP, &metrics, size, scratch_.data(), nullptr) ==
        GDI_ERROR)
    {
        return glyph;
    }
    // The cell keeps one blank texel on each side, so neighbours never bleed in.
    const std::int32_t width = std::min(static_cast<std::int32_t>(metrics.blackBoxX), cellWidth_ - 2);
    const std::int32_t height = std::min(static_cast<std::int32_t>(metrics.blackBoxY), cellHeight_ - 2);
    // Character c sits at column c % 16 and row c / 16. With 12 × 18 cells, character 65 is at
    // column 1, row 4, and its inner area starts at texel (13, 73).
    const std::int32_t cellX = (character % kCellsPerRow) * cellWidth_ + 1;
    const std::int32_t cellY = (character / kCellsPerRow) * cellHeight_ + 1;
    const Rect area{cellX, cellY, cellX + width, cellY + height};
    LockedRect locked;
    // Locks only this glyph's rectangle, so pBits points at its first texel.
    if (Failed(atlas_->LockRect(0, &locked, &area, 0)))
    {
        return glyph;
    }
    // Rows of the gray bitmap are padded to a multiple of four bytes: a black box 5 wide has a
    // pitch of 8.
    const std::uint32_t sourcePitch = (metrics.blackBoxX + 3) & ~3u;
    for (std::int32_t y = 0; y < height; ++y)
    {
        const std::uint8_t* from = scratch_.data() + static_cast<std::size_t>(y) * sourcePitch;
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                    static_cast<std::ptrdiff_t>(y) * locked.Pitch);
        for (std::int32_t x = 0; x < width; ++x)
        {
            // GGO_GRAY8_BITMAP coverage runs from 0 to 64; the scale maps 64 to 255 and 32 to 127,
            // and the min caps anything above 64.
            const std::uint32_t alpha = std::min<std::uint32_t>(255u, from[x] * 255u / 64u);
            // Colour channels stay white, so the vertex colour alone sets the text colour while
            // coverage goes to alpha.
            to[x] = alpha << 24 | 0x00FFFFFFu;
        }
    }
    atlas_->UnlockRect(0);
    // Set only after the copy, so a glyph whose lock failed still advances but draws nothing.
    glyph.visible = true;
    glyph.width = static_cast<std::int16_t>(width);
    glyph.height = static_cast<std::int16_t>(height);
    return glyph;
}

// Unlocking comes first because the draw reads the buffer; it then draws quads × 2 triangles from
// the start. With zero quads it only unlocks.
void Font::Flush(std::uint32_t quads)
{
    quads_->Unlock();
    if (quads > 0)
    {
        device_->DrawPrimitive(PrimitiveType::TriangleList, 0, quads * 2);
    }
}

std::int32_t Font::DrawTextA(void*, const char* text, std::int32_t count, Gfx::Rect* rect,
                             std::uint32_t format, std::uint32_t color)
{
    if (text == nullptr || rect == nullptr)
    {
        return 0;
    }
    // A negative count measures up to the terminator. A count of 0 draws nothing but still reports
    // one line's height.
    const std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    // Lines stand exactly the font's height apart, with no extra leading.
    const std::int32_t lineHeight = metrics_.height;

    // Measuring still rasterises new glyphs, since it needs their advances, but sets no device
    // state. For "ab\nc" right becomes left plus the wider of ab and c, and bottom becomes top + 2
    // × height.
    if ((format & DT_CALCRECT) != 0)
    {
        std::int32_t widest = 0;
        std::int32_t line = 0;
        std::int32_t lines = 1;
        for (std::size_t i = 0; i < length; ++i)
        {
            const auto character = static_cast<std::uint8_t>(text[i]);
            if (character == '\n')
            {
                widest = std::max(widest, line);
                line = 0;
                ++lines;
                continue;
            }
            line += GlyphOf(character).advance;
        }
        widest = std::max(widest, line);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + lines * lineHeight;
        return lines * lineHeight;
    }

    // Sets the full fixed-function state the quads need over whatever the caller had set; nothing
    // is saved or restored.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetFVF(kTextFvf);
    device_->SetStreamSource(0, quads_, 0, sizeof(TextVertex));
    device_->SetTexture(0, atlas_);
    device_->SetRenderState(RenderState::ZEnable, 0);
    device_->SetRenderState(RenderState::StencilEnable, 0);
    device_->SetRenderState(RenderState::FogEnable, 0);
    device_->SetRenderState(RenderState::CullMode, Cull::None);
    device_->SetRenderState(RenderState::FillMode, Fill::Solid);
    device_->SetRenderState(RenderState::AlphaTestEnable, 0);
    device_->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device_->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device_->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    device_->SetRenderState(RenderState::BlendOp, BlendOperation::Add);
    device_->SetRenderState(RenderState::ColorWriteEnable, 0xF);
    // Colour comes from the vertex only; alpha is atlas coverage times vertex alpha.
    device_->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device_->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device_->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device_->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Diffuse);
    device_->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device_->SetTextureStageState(0, TextureStageState::TextureTransformFlags, 0);
    device_->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    device_->SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
    // Point sampling with clamping, because each texel maps onto exactly one pixel.
    device_->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
    device_->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
    device_->SetSamplerState(0, SamplerState::MipFilter, TextureFilter::None);
    device_->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
    device_->SetSamplerState(0, SamplerState::AddressV, TextureAddress::Clamp);

    const bool clip = (format & DT_NOCLIP) == 0;
    const float atlasWidth = static_cast<float>(atlasWidth_);
    const float atlasHeight = static_cast<float>(atlasHeight_);
    // Rasterise every glyph before the quad buffer is locked: rasterising locks the atlas.
    for (std::size_t i = 0; i < length; ++i)
    {
        // Called only for its side effect; the drawing loop then reads glyphs_ directly.
        GlyphOf(static_cast<std::uint8_t>(text[i]));
    }
    void* data = nullptr;
    // Offset and size 0 lock the whole buffer. On failure nothing is drawn and 0 is returned,
    // though the states above stay set.
    if (Failed(quads_->Lock(0, 0, &data, 0)))
    {
        return 0;
    }
    auto* vertices = static_cast<TextVertex*>(data);
    std::uint32_t quads = 0;
    // The pen starts at the rectangle's top-left corner, since left and top are the only
    // alignment.
    std::int32_t penX = rect->left;
    std::int32_t lineTop = rect->top;
    std::int32_t lines = 1;
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto character = static_cast<std::uint8_t>(text[i]);
        if (character == '\n')
        {
            penX = rect->left;
            lineTop += lineHeight;
            ++lines;
            continue;
        }
        // Already cached by the loop above, so the atlas is not locked while the buffer is.
        const Glyph& glyph = glyphs_[character];
        if (glyph.visible)
        {
            float left = static_cast<float>(penX + glyph.left);
            float top = static_cast<float>(lineTop + glyph.top);
            float right = left + static_cast<float>(glyph.width);
            float bottom = top + static_cast<float>(glyph.height);
            // Texel coordinates of the cell's inner area, the same place GlyphOf wrote to; they
            // are normalised only after clipping.
            const float cellX = static_cast<float>((character % kCellsPerRow) * cellWidth_ + 1);
            const float cellY = static_cast<float>((character / kCellsPerRow) * cellHeight_ + 1);
            float u0 = cellX;
            float v0 = cellY;
            float u1 = cellX + static_cast<float>(glyph.width);
            float v1 = cellY + static_cast<float>(glyph.height);
            if (clip)
            {
                // Cut the quad to the rectangle, texels with it (one texel per pixel).
                const float cutLeft = std::max(0.0f, static_cast<float>(rect->left) - left);
                const float cutTop = std::max(0.0f, static_cast<float>(rect->top) - top);
                const float cutRight = std::max(0.0f, right - static_cast<float>(rect->right));
                const float cutBottom = std::max(0.0f, bottom - static_cast<float>(rect->bottom));
                // Example: rect left 10, quad left 8, width 6 gives cutLeft 2. Both the edge and
                // u0 move by 2, leaving a quad 4 pixels wide.
                left += cutLeft;
                u0 += cutLeft;
                top += cutTop;
                v0 += cutTop;
                right -= cutRight;
                u1 -= cutRight;
                bottom -= cutBottom;
                v1 -= cutBottom;
            }
            // A glyph wholly outside the rectangle leaves an empty quad and is skipped, but its
            // advance still applies.
            if (right > left && bottom > top)
            {
                // Pixel centres fall on texel centres: the quad's edges lie half a pixel up and left.
                left -= 0.5f;
                right -= 0.5f;
                top -= 0.5f;
                bottom -= 0.5f;
                // Normalised by the atlas size: in a 256-wide atlas texel 13 becomes u =
                // 0.05078125.
                u0 /= atlasWidth;
                u1 /= atlasWidth;
                v0 /= atlasHeight;
                v1 /= atlasHeight;
                // Two triangles, top-left, top-right, bottom-left and then bottom-left, top-right,
                // bottom-right, both wound the same way.
                TextVertex* out = vertices + static_cast<std::size_t>(quads) * 6;
                out[0] = {left, top, 0.0f, 1.0f, color, u0, v0};
                out[1] = {right, top, 0.0f, 1.0f, color, u1, v0};
                out[2] = {left, bottom, 0.0f, 1.0f, color, u0, v1};
                out[3] = out[2];
                out[4] = out[1];
                out[5] = {right, bottom, 0.0f, 1.0f, color, u1, v1};
                // A full batch is drawn and the whole buffer relocked from its start. If the
                // relock fails, the rest of the text is dropped and the height of the lines
                // reached so far is returned.
                if (++quads == kQuadsPerBatch)
                {
                    Flush(quads);
                    quads = 0;
                    if (Failed(quads_->Lock(0, 0, &data, 0)))
                    {
                        return lines * lineHeight;
                    }
                    vertices = static_cast<TextVertex*>(data);
                }
            }
        }
        // Advances for every character, visible, clipped or blank; a character without metrics
        // advances 0.
        penX += glyph.advance;
    }
    // Draws the last partial batch, or only unlocks the buffer when the batch is empty.
    Flush(quads);
    // Height of all lines, as in the measuring branch, whether or not any glyph showed.
    return lines * lineHeight;
}

// Copies the arguments into a FontRecord and passes it to Font::Make. The unnamed mip-level count
// is not used.
Gfx::Result CreateFontA(Gfx::Device* device, std::int32_t height, std::uint32_t width, std::uint32_t weight,
                        std::uint32_t, bool italic, std::uint32_t charSet, std::uint32_t outputPrecision,
                        std::uint32_t quality, std::uint32_t pitchAndFamily, const char* faceName,
                        Font** font)
{
    FontRecord record;
    record.height = height;
    record.width = static_cast<std::int32_t>(width);
    record.weight = static_cast<std::int32_t>(weight);
    record.italic = italic ? 1 : 0;
    // Byte-sized fields keep only the low eight bits of their arguments.
    record.charSet = static_cast<std::uint8_t>(charSet);
    record.outPrecision = static_cast<std::uint8_t>(outputPrecision);
    record.quality = static_cast<std::uint8_t>(quality);
    record.pitchAndFamily = static_cast<std::uint8_t>(pitchAndFamily);
    if (faceName != nullptr)
    {
        // At most FontFaceNameSize − 1 characters are copied, so a longer name is cut. A null name
        // leaves the field as the record was built.
        std::strncpy(record.faceName, faceName, FontFaceNameSize - 1);
    }
    return Font::Make(device, record, font);
}

} // namespace Platform::GfxKit
