/*
 * Mirrors a picture drawn on the CPU into a tiled device texture and draws it as screen quads.
 * BeginDraw locks a system-memory staging texture and hands its texels to the base canvas.
 * OnRectChanged and OnPixelChanged mark tiles dirty. At Render, PrepareQuads copies dirty tiles
 * into the device texture, and SortTile records each tile's opaque rectangle. FillVertexBuffer
 * writes one quad per tile, then the cover rectangles cut by the hidden screen rectangles, and
 * PlanDraws picks index ranges from that layout. Device objects are released and remade around a
 * device reset; tile records, the hidden list and the wanted shader survive. m_ready, m_quadsStale
 * and m_tileQuadsWritten tie the steps together.
 */
#include "framework/QenUILibCanvas.h"

#include "engine/DisplaySettings.h"
#include "engine/EngineController.h"
#include "foundation/Debug.h"
#include "foundation/TypeTag.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/VertexDeclaration.h"
#include "platform/gfxkit/Math.h"
#include "platform/os/Files.h"
#include "platform/os/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace GameLib
{

using namespace Platform::Gfx;

namespace
{

// The built-in vertex program. c0 = (opacity, brightness, 0, 1), c1 = (2 / screen width,
// -2 / screen height, 0, 0), c2..c4 the columns of the canvas-to-screen matrix: canvas pixels become
// screen pixels and then clip space; the diffuse colour carries brightness × (opacity, opacity,
// opacity, 1) into the texture stages.
constexpr const char* kBuiltInVertexProgram = R"(
layout(location = 0) in vec4 Position;
layout(location = 8) in vec4 TexCoord0;
layout(std140) uniform VertexConstants { vec4 c[256]; };
void main()
{
    vec3 r1 = vec3(dot(Position, c[2]), dot(Position, c[3]), dot(Position, c[4]));
    gl_Position = vec4(r1 * c[1].xyz + vec3(-1.0, 1.0, 0.0), 1.0);
    StageTexCoord0 = TexCoord0;
    StageDiffuse = c[0].y * c[0].xxxw;
}
)";

// Turns a 0..255 level into 0..1 for the shader constants: 255 × this ≈ 1.0.
constexpr float kByteToUnit = 0.003921569f;
// Each tile's own quad, then at most its opaque rectangle and its four bands.
constexpr std::int32_t kQuadsPerTile = 6;
// 65536 / 24 = 2730 tiles; 2730 tiles × 6 quads × 4 vertices = 65520 vertices, which stays within
// 16-bit indices.
constexpr std::int32_t kMaxTilesFor16BitIndices = 65536 / (4 * kQuadsPerTile);

// The smallest power of two not below value, and 1 for any value of 1 or less. For example, 300
// gives 512 and 256 stays 256.
std::uint32_t NextPowerOfTwo(std::int32_t value)
{
    std::uint32_t power = 1;
    while (value > 1 && power < static_cast<std::uint32_t>(value))
    {
        power <<= 1;
    }
    return power;
}

// Any object with Release(); the caller's pointer is nulled so a second call does nothing.
void ReleaseAndClear(auto*& object)
{
    if (object != nullptr)
    {
        object->Release();
        object = nullptr;
    }
}

// Zeroes level 0; false when the lock fails.
bool ClearTexture(Texture* texture)
{
    // The byte count is pitch × height, so row padding is zeroed too. Only level 0 is touched.
    SurfaceDesc desc;
    LockedRect locked;
    if (texture == nullptr || Failed(texture->GetLevelDesc(0, &desc)) ||
        Failed(texture->LockRect(0, &locked, nullptr, 0)))
    {
        return false;
    }
    std::memset(locked.pBits, 0, static_cast<std::size_t>(locked.Pitch) * desc.Height);
    texture->UnlockRect(0);
    return true;
}

// Copies a rectangle of level 0 of one texture to a point of level 0 of another.
Result CopyLevel0(Device* device, Texture* source, const Rect* sourceRect, Texture* destination)
{
    // Both surfaces are released whatever happens. The result is the first failure, or the copy's
    // own result.
    Surface* from = nullptr;
    Surface* to = nullptr;
    Result result = source->GetSurfaceLevel(0, &from);
    if (Succeeded(result))
    {
        result = destination->GetSurfaceLevel(0, &to);
    }
    if (Succeeded(result))
    {
        const Platform::Point origin{0, 0};
        result = device->UpdateSurface(from, sourceRect, to, &origin);
    }
    ReleaseAndClear(from);
    ReleaseAndClear(to);
    return result;
}

// The texture a resource holds, waiting first when it is still queued for loading.
Texture* HeldTexture(const BaseLib::CResourcePtr<Qen::CTexture>& resource)
{
    // A null resource gives null. A texture still queued for loading blocks the caller until it is
    // loaded.
    if (!resource)
    {
        return nullptr;
    }
    if (resource->GetState() == BaseLib::ResourceScheduled)
    {
        resource->WaitUntilLoaded();
    }
    return static_cast<Texture*>(resource->GetTexture());
}

} // namespace

// Everything is built at once. Any failure is traced and leaves m_ready false, so Render draws
// nothing until a later Resize or RestoreDeviceData succeeds.
CQenUILibCanvas::CQenUILibCanvas(Qen::CEngineController* engine, std::int32_t width, std::int32_t height,
                                 std::int32_t tileWidth, std::int32_t tileHeight)
    : CTextureCanvas(width, height), m_engine(engine), m_tileWidth(tileWidth), m_tileHeight(tileHeight)
{
    CreateDeviceObjects();
}

// Ends an open draw without clearing the dirty list, so the staging texture is unlocked before its
// surface and texture are released.
CQenUILibCanvas::~CQenUILibCanvas()
{
    if (m_locked)
    {
        EndDraw(false);
    }
    ReleaseDeviceObjects();
    m_tiles.clear();
    m_tiles.shrink_to_fit();
    m_staging.Clear();
}

// Tiles are 128 × 128. The empty file name selects the built-in vertex program; if the device
// objects failed, the request is kept and retried when they are next made.
CQenUILibCanvas* CQenUILibCanvas::Make(Qen::CEngineController* engine, std::int32_t width,
                                       std::int32_t height)
{
    auto* canvas = new CQenUILibCanvas(engine, width, height, 128, 128);
    canvas->EnableVertexShader(BaseLib::CString(""));
    return canvas;
}

// Only for canvases made with new, as Make does.
void CQenUILibCanvas::Destroy()
{
    delete this;
}

std::uint32_t CQenUILibCanvas::GetTypeTag() const
{
    return BaseLib::MakeTypeTag("DX90");
}

// The device objects depend on the size, so they are released before the base size changes and
// remade after. Tile records are kept and rewritten.
void CQenUILibCanvas::Resize(std::int32_t width, std::int32_t height)
{
    ReleaseDeviceObjects();
    CTextureCanvas::Resize(width, height);
    CreateDeviceObjects();
}

BaseLib::CSize CQenUILibCanvas::GetSize() const
{
    return BaseLib::CSize(m_width, m_height);
}

void CQenUILibCanvas::SetPosition(std::int32_t x, std::int32_t y)
{
    // Whole pixels only; GetPosition truncates the float offset back toward zero.
    SetOffset(static_cast<float>(x), static_cast<float>(y));
}

BaseLib::CPoint CQenUILibCanvas::GetPosition() const
{
    return BaseLib::CPoint(static_cast<std::int32_t>(m_offset.x), static_cast<std::int32_t>(m_offset.y));
}

// For example, a 300 × 200 canvas on a device with Pow2 alone gets 512 × 256, and with SquareOnly
// as well it gets 512 × 512. With NonPow2Conditional set, the exact size stays unless SquareOnly
// squares it.
BaseLib::CSize CQenUILibCanvas::StagingTextureSize(std::int32_t width, std::int32_t height,
                                                   std::uint32_t textureCaps)
{
    std::int32_t w = width;
    std::int32_t h = height;
    if ((textureCaps & TextureCapsBit::Pow2) != 0 && (textureCaps & TextureCapsBit::NonPow2Conditional) == 0)
    {
        w = static_cast<std::int32_t>(NextPowerOfTwo(w));
        h = static_cast<std::int32_t>(NextPowerOfTwo(h));
    }
    if ((textureCaps & TextureCapsBit::SquareOnly) != 0)
    {
        w = h = std::max(w, h);
    }
    return BaseLib::CSize(w, h);
}

void CQenUILibCanvas::TraceFailure(const char* object) const
{
    BaseLib::DebugOutput("CQenUILibCanvas: %d x %d canvas: could not make its %s; it draws nothing\n",
                         m_width, m_height, object);
}

Texture* CQenUILibCanvas::StagingDeviceTexture() const
{
    return HeldTexture(m_staging);
}

// On success, m_textureWidth and m_textureHeight become the padded size, and m_stagingSurface
// holds level 0 until ReleaseDeviceObjects. On a size the device cannot take, they keep their old
// values and the staging resource is cleared.
bool CQenUILibCanvas::CreateStagingTexture()
{
    Device* device = m_engine->GetDevice();
    Caps caps;
    device->GetDeviceCaps(&caps);
    const BaseLib::CSize size = StagingTextureSize(m_width, m_height, caps.TextureCaps);
    // Asked beforehand so that a layout's oversized window gives one trace and no failure box.
    if (size.cx < 1 || size.cy < 1 || static_cast<std::uint32_t>(size.cx) > caps.MaxTextureWidth ||
        static_cast<std::uint32_t>(size.cy) > caps.MaxTextureHeight)
    {
        m_staging.Clear();
        return false;
    }
    m_textureWidth = size.cx;
    m_textureHeight = size.cy;
    BaseLib::CResourcePtr<Qen::CTexture> made;
    // The callback gets this canvas back through its record's data1, as OnStagingTextureCreated
    // expects.
    m_engine->GetTextureFactory()->CreateTexture(made, size.cx, size.cy, 1, 0, Format::A8R8G8B8,
                                                 Pool::SystemMemory, this, nullptr, &OnStagingTextureCreated,
                                                 "");
    m_staging = made;
    Texture* staging = HeldTexture(m_staging);
    return staging != nullptr && Succeeded(staging->GetSurfaceLevel(0, &m_stagingSurface));
}

// A zeroed system-memory texture of the padded size. It is null on failure, and the caller
// releases it.
Texture* CQenUILibCanvas::CreateBlankTexture() const
{
    Texture* blank = nullptr;
    if (m_textureWidth < 1 || m_textureHeight < 1 ||
        Failed(m_engine->GetDevice()->CreateTexture(static_cast<std::uint32_t>(m_textureWidth),
                                                    static_cast<std::uint32_t>(m_textureHeight), 1, 0,
                                                    Format::A8R8G8B8, Pool::SystemMemory, &blank, nullptr)))
    {
        return nullptr;
    }
    if (!ClearTexture(blank))
    {
        ReleaseAndClear(blank);
    }
    return blank;
}

void CQenUILibCanvas::CreateDeviceObjects()
{
    m_ready = false;
    // The back buffer size of the first settings record is kept for clip space, the scissor clamp
    // and the covered-area clip.
    const Platform::Gfx::PresentParameters& head = m_engine->GetDeviceSettings()->records[0];
    m_screenWidth = static_cast<std::int32_t>(head.BackBufferWidth);
    m_screenHeight = static_cast<std::int32_t>(head.BackBufferHeight);

    if (m_width < 1 || m_height < 1 || m_tileWidth < 1 || m_tileHeight < 1)
    {
        TraceFailure("tiles");
        return;
    }
    if (!CreateStagingTexture())
    {
        TraceFailure("staging texture");
        return;
    }

    // Ceiling division. For example, a 300-wide canvas with 128-wide tiles gives 299 / 128 + 1 = 3
    // columns.
    m_columns = (m_width - 1) / m_tileWidth + 1;
    m_rows = (m_height - 1) / m_tileHeight + 1;
    const std::int32_t count = m_columns * m_rows;
    // More than 2730 tiles would overflow the 16-bit indices of six quads per tile.
    if (count > kMaxTilesFor16BitIndices)
    {
        TraceFailure("tiles");
        return;
    }
    // The array keeps its records across a release; capacity moves in steps of 32 records.
    const auto capacity = static_cast<std::size_t>((count + 31) / 32 * 32);
    // For example, 9 tiles round up to a capacity of 32. shrink_to_fit is only a request and keeps
    // the current size; the reserve that follows sets the floor.
    if (m_tiles.capacity() > capacity + 32)
    {
        m_tiles.shrink_to_fit();
    }
    m_tiles.reserve(capacity);
    // Existing records are kept, but every field is rewritten in the loop below.
    m_tiles.resize(static_cast<std::size_t>(count));

    // Room for six quads per tile. On failure, MakeQuadBuffers has traced, and m_ready stays
    // false.
    if (!MakeQuadBuffers(static_cast<std::uint32_t>(count * kQuadsPerTile)))
    {
        return;
    }

    for (std::int32_t row = 0; row < m_rows; ++row)
    {
        for (std::int32_t column = 0; column < m_columns; ++column)
        {
            const std::int32_t index = row * m_columns + column;
            CanvasTile& tile = m_tiles[static_cast<std::size_t>(index)];
            tile.x = column * m_tileWidth;
            tile.y = row * m_tileHeight;
            // Edge tiles are clipped: in a 300-wide canvas, the third column starts at 256 and is
            // 44 wide.
            tile.width = std::min(m_tileWidth, m_width - tile.x);
            tile.height = std::min(m_tileHeight, m_height - tile.y);
            tile.left = tile.x;
            tile.top = tile.y;
            tile.right = tile.x + tile.width;
            tile.bottom = tile.y + tile.height;
            tile.dirty = 1;
            tile.contentState = 0;
            tile.shows = true;
            tile.opaqueArea = BaseLib::CRect();
            tile.bandsShowing = 0;
            // Tile i's own quad is quad i, so its six indices start at 6 × i.
            tile.firstIndex = 6 * index;
        }
    }
    // Forces a write now, cut by any hidden rectangles kept from before a reset.
    m_quadsStale = true;
    FillVertexBuffer();

    // The texture's creation fills it with clear texels (InitCanvasTexture).
    ClearTexture(StagingDeviceTexture());
    // m_tileMipLevels levels with AutoGenMipMap in m_tilePool. InitCanvasTexture runs with this
    // canvas as data1.
    BaseLib::CResourcePtr<Qen::CTexture> made;
    m_engine->GetTextureFactory()->CreateTexture(made, m_textureWidth, m_textureHeight, m_tileMipLevels,
                                                 Usage::AutoGenMipMap, Format::A8R8G8B8, m_tilePool, this,
                                                 nullptr, &InitCanvasTexture, "");
    m_texture = made;
    // Waits for the texture if it is still queued.
    if (HeldTexture(m_texture) == nullptr)
    {
        TraceFailure("texture");
        return;
    }
    MarkAllDirty();
    m_ready = true;
    // A shader asked for while the canvas was not ready is made now.
    if (m_vertexShaderWanted)
    {
        EnableVertexShader(m_shaderFile);
    }
}

// New buffers replace the old ones only when creation and the index lock all succeed; on failure
// the old buffers stay. The new vertex buffer holds no quads yet, so m_tileQuadsWritten is
// cleared.
bool CQenUILibCanvas::MakeQuadBuffers(std::uint32_t quads)
{
    Device* device = m_engine->GetDevice();
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    void* indexData = nullptr;
    const char* failed = nullptr;
    if (Failed(device->CreateVertexBuffer(quads * 4 * kVertexStride, Usage::WriteOnly, kVertexFvf,
                                          Pool::Managed, &vertices, nullptr)))
    {
        failed = "vertex buffer";
    }
    else if (Failed(device->CreateIndexBuffer(quads * 6 * sizeof(std::uint16_t), Usage::WriteOnly,
                                              Format::Index16, Pool::Managed, &indices, nullptr)))
    {
        failed = "index buffer";
    }
    else if (Failed(indices->Lock(0, 0, &indexData, 0)))
    {
        failed = "index buffer lock";
    }
    if (failed != nullptr)
    {
        ReleaseAndClear(vertices);
        ReleaseAndClear(indices);
        TraceFailure(failed);
        return false;
    }
    // Every quad as two triangles, whichever rectangle the vertex buffer puts there.
    auto* out = static_cast<std::uint16_t*>(indexData);
    // Vertices go left-top, right-top, left-bottom, right-bottom. For example, quad 2 gives
    // indices 8, 9, 10 and 10, 9, 11.
    for (std::uint32_t quad = 0; quad < quads; ++quad, out += 6)
    {
        const auto first = static_cast<std::uint16_t>(4 * quad);
        out[0] = first;
        out[1] = static_cast<std::uint16_t>(first + 1);
        out[2] = static_cast<std::uint16_t>(first + 2);
        out[3] = static_cast<std::uint16_t>(first + 2);
        out[4] = static_cast<std::uint16_t>(first + 1);
        out[5] = static_cast<std::uint16_t>(first + 3);
    }
    indices->Unlock();
    ReleaseAndClear(m_vertexBuffer);
    ReleaseAndClear(m_indexBuffer);
    m_vertexBuffer = vertices;
    m_indexBuffer = indices;
    m_quadCapacity = quads;
    m_quadsStale = true;
    m_tileQuadsWritten = false;
    return true;
}

void CQenUILibCanvas::ReleaseDeviceObjects()
{
    // Cleared first, so Render and PlanDraws do nothing until CreateDeviceObjects finishes again.
    m_ready = false;
    // m_vertexShaderWanted stays set, so CreateDeviceObjects makes the shader again.
    ReleaseAndClear(m_vertexShader);
    ReleaseAndClear(m_declaration);
    // The staging texture must be unlocked before its surface and texture are released.
    if (m_locked)
    {
        EndDraw(false);
    }
    ReleaseAndClear(m_stagingSurface);
    m_staging.Clear();
    ReleaseAndClear(m_vertexBuffer);
    ReleaseAndClear(m_indexBuffer);
    m_texture.Clear();
}

void CQenUILibCanvas::OnStagingTextureCreated(Qen::CTextureFactory::TFill* record, BaseTexture*)
{
    // data1 is the canvas passed to CreateTexture.
    static_cast<CQenUILibCanvas*>(record->data1)->MarkAllDirty();
}

void CQenUILibCanvas::InitCanvasTexture(Qen::CTextureFactory::TFill* record, BaseTexture* texture)
{
    // The canvas is recovered from the record's data1.
    auto* canvas = static_cast<CQenUILibCanvas*>(record->data1);
    canvas->MarkAllDirty();
    // A texture made again after a reset takes the staging pixels at the next draw even if the window
    // system repaints nothing.
    for (CanvasTile& tile : canvas->m_tiles)
    {
        tile.dirty = 1;
    }
    // The new texture's level 0 is overwritten with a cleared copy of the padded size. Without the
    // blank or the texture, only the dirty marks are left.
    Texture* blank = canvas->CreateBlankTexture();
    if (blank == nullptr || texture == nullptr)
    {
        ReleaseAndClear(blank);
        return;
    }
    const Rect blankRect{0, 0, canvas->m_textureWidth, canvas->m_textureHeight};
    CopyLevel0(canvas->m_engine->GetDevice(), blank, &blankRect, static_cast<Texture*>(texture));
    ReleaseAndClear(blank);
}

bool CQenUILibCanvas::QuadsOutdated() const
{
    // Quads cut by what later canvases hide follow the canvas when it moves.
    const bool cut = CutsHidden();
    // For example, a cut canvas moved by whole pixels has a new WholePixelOffset, so its quads are
    // written again.
    return m_quadsStale || cut != m_cut || (cut && WholePixelOffset() != m_cutOffset);
}

void CQenUILibCanvas::PrepareQuads()
{
    // Uploading comes first, because SortTile can change coverage and set m_quadsStale.
    UploadDirtyTiles();
    if (QuadsOutdated())
    {
        FillVertexBuffer();
    }
}

void CQenUILibCanvas::FillVertexBuffer()
{
    // Nothing is written before the buffers and the staging size exist. The quads stay as they
    // were, which Render accepts because m_ready is false then.
    if (m_vertexBuffer == nullptr || m_textureWidth < 1 || m_textureHeight < 1)
    {
        return;
    }
    static const std::vector<BaseLib::CRect> nothingHidden;
    // Set before the write, so a failed lock in WriteQuads leaves the quads marked stale.
    m_quadsStale = true;
    m_cut = CutsHidden();
    m_cutOffset = m_cut ? WholePixelOffset() : BaseLib::CPoint();
    PlanCoverRects(m_tiles, m_cut ? m_hidden : nothingHidden, m_cutOffset, m_cover);
    // Tile quads, then opaque rectangles, then bands: the order WriteQuads writes and PlanDraws
    // indexes.
    const std::uint32_t quads =
        static_cast<std::uint32_t>(m_tiles.size() + m_cover.opaque.size() + m_cover.bands.size());
    if (quads > m_quadCapacity)
    {
        // Cut into more pieces than the buffers hold: larger ones, within 16-bit indices; else uncut.
        const std::uint32_t most = 65536 / 4;
        // Capacity doubles at least, capped at 16384 quads. For example, 9 tiles (54 quads) cut
        // into 60 quads gets buffers for 108. If that cannot be done, the hidden list is dropped,
        // and the second call plans with nothing hidden.
        if (quads > most || !MakeQuadBuffers(std::min(std::max(quads, 2 * m_quadCapacity), most)))
        {
            m_hidden.clear();
            FillVertexBuffer();
            return;
        }
    }
    WriteQuads();
}

void CQenUILibCanvas::WriteQuads()
{
    void* data = nullptr;
    // On failure, m_quadsStale stays true and PlanDraws keeps to the tile quads, or draws nothing
    // if none were ever written.
    if (Failed(m_vertexBuffer->Lock(0, 0, &data, 0)))
    {
        return;
    }
    auto* vertex = static_cast<CanvasVertex*>(data);
    // Texture coordinates half a texel in (at scaling 1; the shift follows the scaling), so that each
    // screen pixel samples its texel's centre.
    const float shiftU = 0.5f / m_scaling.x;
    const float shiftV = 0.5f / m_scaling.y;
    const auto textureWidth = static_cast<float>(m_textureWidth);
    const auto textureHeight = static_cast<float>(m_textureHeight);
    const auto quad = [&](const BaseLib::CRect& area) {
        const auto left = static_cast<float>(area.left);
        const auto top = static_cast<float>(area.top);
        const auto right = static_cast<float>(area.right);
        const auto bottom = static_cast<float>(area.bottom);
        const float uMin = (left + shiftU) / textureWidth;
        const float vMin = (top + shiftV) / textureHeight;
        const float uMax = (right + shiftU) / textureWidth;
        const float vMax = (bottom + shiftV) / textureHeight;
        *vertex++ = {left, top, 0.0f, 1.0f, uMin, vMin};
        *vertex++ = {right, top, 0.0f, 1.0f, uMax, vMin};
        *vertex++ = {left, bottom, 0.0f, 1.0f, uMin, vMax};
        *vertex++ = {right, bottom, 0.0f, 1.0f, uMax, vMax};
    };
    // Quad i is tile i, matching tile.firstIndex.
    for (const CanvasTile& tile : m_tiles)
    {
        quad(BaseLib::CRect(tile.left, tile.top, tile.right, tile.bottom));
    }
    for (const std::vector<BaseLib::CRect>* rects : {&m_cover.opaque, &m_cover.bands})
    {
        for (const BaseLib::CRect& rect : *rects)
        {
            quad(rect);
        }
    }
    m_vertexBuffer->Unlock();
    m_quadsStale = false;
    m_tileQuadsWritten = true;
    // Counts successful writes.
    ++m_vertexFills;
}

void CQenUILibCanvas::OnRectChanged(std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom, bool transparentOnly)
{
    // The rectangle is clipped to the canvas; right and bottom are exclusive.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    // Also covers a rectangle wholly left of or above the canvas: (right - 1) / tile width would truncate
    // to column 0 there.
    if (left >= right || top >= bottom || m_tiles.empty())
    {
        return;
    }
    // The whole tile range takes the new state, overwriting what it had.
    const std::int32_t state = transparentOnly ? 2 : 0;
    // The ranges are inclusive. For example, x 100..300 with 128-wide tiles marks columns 0 to
    // (300 - 1) / 128 = 2.
    for (std::int32_t row = top / m_tileHeight; row <= (bottom - 1) / m_tileHeight; ++row)
    {
        for (std::int32_t column = left / m_tileWidth; column <= (right - 1) / m_tileWidth; ++column)
        {
            CanvasTile& tile = m_tiles[static_cast<std::size_t>(row * m_columns + column)];
            tile.dirty = 1;
            tile.contentState = state;
        }
    }
}

// A pixel outside the canvas, or one arriving before any tiles exist, is ignored.
void CQenUILibCanvas::OnPixelChanged(std::int32_t x, std::int32_t y, bool transparentOnly)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_tiles.empty())
    {
        return;
    }
    CanvasTile& tile = m_tiles[static_cast<std::size_t>((y / m_tileHeight) * m_columns + x / m_tileWidth)];
    tile.dirty = 1;
    // A full change sets state 0. A transparent-only change moves state 0 to 2 and leaves other
    // states as they are.
    if (!transparentOnly)
    {
        tile.contentState = 0;
    }
    else if (tile.contentState == 0)
    {
        tile.contentState = 2;
    }
}

void CQenUILibCanvas::BeginDraw()
{
    Texture* staging = StagingDeviceTexture();
    LockedRect locked;
    // A second BeginDraw while locked does nothing; so do a missing staging texture and a failed
    // lock.
    if (m_locked || staging == nullptr || Failed(staging->LockRect(0, &locked, nullptr, 0)))
    {
        return;
    }
    m_locked = true;
    // The row length is in 4-byte texels, so padded rows are skipped: a 2048-byte pitch gives 512.
    SetPixels(static_cast<BaseLib::CColor*>(locked.pBits), locked.Pitch / 4);
}

void CQenUILibCanvas::EndDraw(bool clearDirtyList)
{
    if (m_locked)
    {
        if (Texture* staging = StagingDeviceTexture())
        {
            staging->UnlockRect(0);
        }
        m_locked = false;
    }
    // The pixels are detached whether or not a lock was held.
    SetPixels(nullptr, m_rowLength);
    if (clearDirtyList)
    {
        ClearDirtyRects();
    }
}

// Once a shader exists, later calls do nothing, even with another file.
void CQenUILibCanvas::EnableVertexShader(const BaseLib::CString& file)
{
    if (m_vertexShader != nullptr)
    {
        return;
    }
    // The request is recorded first, so CreateDeviceObjects can retry it after a reset or a failed
    // build.
    m_vertexShaderWanted = true;
    m_shaderFile = file;
    if (!m_ready)
    {
        // Tried again when the device objects are made.
        return;
    }
    std::string source;
    if (file.GetLength() == 0)
    {
        source = kBuiltInVertexProgram;
    }
    else
    {
        // On a read failure, the request stays recorded and is retried at the next
        // CreateDeviceObjects.
        if (Platform::ReadWholeFile(static_cast<const char*>(file), source) != Platform::FileRead::Read)
        {
            BaseLib::DebugOutput("CQenUILibCanvas: cannot read the vertex program \"%s\"\n",
                                 static_cast<const char*>(file));
            return;
        }
    }
    Device* device = m_engine->GetDevice();
    std::string log;
    if (Failed(device->CreateVertexShader(source.c_str(), &m_vertexShader, &log)) ||
        m_vertexShader == nullptr)
    {
        m_vertexShader = nullptr;
        if (!log.empty())
        {
            // Only a compile that produced a log shows it. Without a shader, the canvas draws
            // through the fixed-function states.
            Platform::MessageBoxA(nullptr, log.c_str(), "vsh - error", 0x10);
        }
        return;
    }
    // Matches the vertices WriteQuads writes: four floats of position at offset 0, then two
    // texture coordinates at 16.
    const VertexElement elements[] = {
        {0, 0, DeclType::Float4, 0, DeclUsage::Position, 0},
        {0, 16, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
        DeclarationEnd,
    };
    if (Failed(device->CreateVertexDeclaration(elements, &m_declaration)))
    {
        m_declaration = nullptr;
        // Without a declaration, the shader is dropped as well, so the fixed-function path is
        // used.
        ReleaseAndClear(m_vertexShader);
        TraceFailure("vertex declaration");
    }
}

void CQenUILibCanvas::SetScaling(float x, float y)
{
    // An unchanged scaling writes nothing.
    if (x == m_scaling.x && y == m_scaling.y)
    {
        return;
    }
    CTextureCanvas::SetScaling(x, y);
    // The texel shift depends on the scaling. If the write below fails, PlanDraws draws nothing
    // rather than quads with the old coordinates.
    m_tileQuadsWritten = false;
    FillVertexBuffer();
}

// Device-loss hook; tile records and the hidden list survive.
void CQenUILibCanvas::ReleaseDeviceData()
{
    ReleaseDeviceObjects();
}

// Reset hook: rebuilds at the current size and retries the wanted shader.
void CQenUILibCanvas::RestoreDeviceData()
{
    CreateDeviceObjects();
}

void CQenUILibCanvas::UploadDirtyTiles()
{
    // The texture's level is asked for only when there is something to copy: it is made anew each time.
    if (m_stagingSurface == nullptr ||
        std::none_of(m_tiles.begin(), m_tiles.end(), [](const CanvasTile& tile) { return tile.dirty != 0; }))
    {
        return;
    }
    // A failure returns with the tiles still dirty, so they are tried again at the next
    // PrepareQuads.
    Texture* texture = HeldTexture(m_texture);
    Surface* level = nullptr;
    if (texture == nullptr || Failed(texture->GetSurfaceLevel(0, &level)))
    {
        return; // lost with the device: copied once the texture is back
    }
    Device* device = m_engine->GetDevice();
    for (CanvasTile& tile : m_tiles)
    {
        if (tile.dirty == 0)
        {
            continue;
        }
        const Rect area{tile.x, tile.y, tile.x + tile.width, tile.y + tile.height};
        const Platform::Point origin{tile.x, tile.y};
        // Copied to the same position in the texture, since the staging and device textures share
        // the padded size.
        if (Failed(device->UpdateSurface(m_stagingSurface, &area, level, &origin)))
        {
            continue; // its old pixels stay, with what they cover
        }
        tile.dirty = 0;
        // Only a change in the tile's coverage forces the quads to be rewritten.
        m_quadsStale = SortTile(tile) || m_quadsStale;
        ++m_uploads;
    }
    level->Release();
}

bool CQenUILibCanvas::SortTile(CanvasTile& tile)
{
    const CanvasTile before = tile;
    const Rect area{tile.x, tile.y, tile.x + tile.width, tile.y + tile.height};
    LockedRect locked;
    // On a failed read, the tile counts as fully showing with no opaque area. It then covers
    // nothing and is drawn blended.
    if (Failed(m_stagingSurface->LockRect(&locked, &area, LockFlag::ReadOnly)))
    {
        tile.shows = true;
        tile.opaqueArea = BaseLib::CRect();
        tile.bandsShowing = 0;
    }
    else
    {
        const TexelOpacity opacity = m_opacity.Read(locked.pBits, locked.Pitch, tile.width, tile.height);
        m_stagingSurface->UnlockRect();
        tile.shows = opacity.shows;
        // Tile-local to canvas coordinates. For example, (0, 0, 64, 64) in the tile at (128, 0)
        // becomes (128, 0, 192, 64).
        tile.opaqueArea = opacity.opaque.IsEmpty()
                              ? BaseLib::CRect()
                              : BaseLib::CRect(opacity.opaque.left + tile.x, opacity.opaque.top + tile.y,
                                               opacity.opaque.right + tile.x, opacity.opaque.bottom + tile.y);
        tile.bandsShowing = opacity.bandsShowing;
    }
    return before.shows != tile.shows || before.opaqueArea != tile.opaqueArea ||
           before.bandsShowing != tile.bandsShowing;
}

CanvasDraws CQenUILibCanvas::PlanDraws() const
{
    CanvasDraws draws;
    // Nothing is drawn while the buffer holds no valid tile quads.
    if (!m_ready || (m_quadsStale && !m_tileQuadsWritten))
    {
        return draws;
    }
    // For example, 9 tiles, 2 opaque and 5 bands give opaque {9, 2}, bands {11, 5} and showing {9,
    // 7}.
    const auto tiles = static_cast<std::uint32_t>(m_tiles.size());
    const auto opaqueCount = static_cast<std::uint32_t>(m_cover.opaque.size());
    const CanvasQuads opaque{tiles, opaqueCount};
    const CanvasQuads bands{tiles + opaqueCount, static_cast<std::uint32_t>(m_cover.bands.size())};
    const CanvasQuads showing{tiles, opaqueCount + bands.count};
    if (m_vertexShader != nullptr && (m_brightness == 0 || (m_brightness == 255 && m_transparency == 0)))
    {
        // Cleared or invisible: nothing drawn.
    }
    else if (m_quadsStale)
    {
        // The buffer could not be written: its tiles' own quads draw the whole picture.
        draws.blended = CanvasQuads{0, tiles};
    }
    else if (m_vertexShader == nullptr)
    {
        // The alpha test drops texels without alpha: what shows is all there is.
        draws.blended = showing;
    }
    else if (m_brightness != 255)
    {
        // Dimmed, the canvas darkens what lies behind it even where it has no alpha.
        draws.blended = CanvasQuads{0, tiles};
    }
    else if (m_transparency == 255 && LandsPixelForPixel())
    {
        // Only at full brightness and full transparency level, pixel for pixel: opaque rectangles
        // are drawn without blending and the bands with it.
        draws.unblended = opaque;
        draws.blended = bands;
    }
    else
    {
        // Texels without alpha leave the picture as it is at full brightness; texels beside an opaque
        // rectangle may be sampled into it where the canvas is scaled, turned or between pixels.
        draws.blended = showing;
    }
    return draws;
}

bool CQenUILibCanvas::CutsHidden() const
{
    // The fixed-function path places quads at the screen's top left whatever the offset.
    return !m_hidden.empty() && m_vertexShader != nullptr && LandsPixelForPixel();
}

BaseLib::CPoint CQenUILibCanvas::WholePixelOffset() const
{
    const auto& m = GetCombinedTransform().m;
    // Truncates the translation row toward zero. It is whole only when LandsPixelForPixel holds.
    return BaseLib::CPoint(static_cast<std::int32_t>(m[2][0]), static_cast<std::int32_t>(m[2][1]));
}

bool CQenUILibCanvas::AddCoveredScreenRects(void* target, BaseLib::CRectList& covered)
{
    // False only while animating; otherwise true, even when nothing is added.
    if (IsAnimating())
    {
        return false;
    }
    // Only a fully lit, fully opaque, pixel-aligned shader canvas with a texture covers anything.
    if (!m_ready || m_vertexShader == nullptr || m_brightness != 255 || m_transparency != 255 ||
        !LandsPixelForPixel() || HeldTexture(m_texture) == nullptr)
    {
        return true;
    }
    // What it adds must be drawn by its Render: what could fail there is done now.
    PrepareQuads();
    if (m_quadsStale)
    {
        return true;
    }
    const auto* clip = static_cast<const BaseLib::CRect*>(target);
    const BaseLib::CPoint offset = WholePixelOffset();
    const BaseLib::CRect screen(0, 0, m_screenWidth, m_screenHeight);
    for (const CanvasTile& tile : m_tiles)
    {
        // Dirty tiles are skipped because the texture does not yet hold their staging pixels.
        if (tile.dirty != 0 || !tile.shows || tile.opaqueArea.IsEmpty())
        {
            continue;
        }
        // target is an optional clip in canvas coordinates. The result is moved to the screen and
        // clipped to it.
        const BaseLib::CRect area = clip != nullptr ? tile.opaqueArea.Intersection(*clip) : tile.opaqueArea;
        covered.AddRect(BaseLib::CRect(area.left + offset.x, area.top + offset.y, area.right + offset.x,
                                       area.bottom + offset.y)
                            .Intersection(screen));
    }
    return true;
}

void CQenUILibCanvas::SetHiddenScreenRects(const BaseLib::CRectList& hidden)
{
    // The comparison depends on order: the same rectangles in another order count as a change.
    bool same = hidden.GetCount() == m_hidden.size();
    for (std::uint32_t i = 0; same && i < hidden.GetCount(); ++i)
    {
        same = hidden[i] == m_hidden[i];
    }
    if (same)
    {
        return;
    }
    m_hidden.clear();
    for (std::uint32_t i = 0; i < hidden.GetCount(); ++i)
    {
        m_hidden.push_back(hidden[i]);
    }
    m_quadsStale = true;
}

bool CQenUILibCanvas::LandsPixelForPixel() const
{
    const auto& m = GetCombinedTransform().m;
    // Unit scale, no rotation or shear, and a whole-pixel translation.
    return m[0][0] == 1.0f && m[0][1] == 0.0f && m[1][0] == 0.0f && m[1][1] == 1.0f &&
           m[2][0] == std::floor(m[2][0]) && m[2][1] == std::floor(m[2][1]);
}

Rect CQenUILibCanvas::ScissorRect(const BaseLib::CRect& clip) const
{
    // The window system hands the window's visible rectangle in the canvas's own coordinates: it goes
    // to the screen the way the quad's corners do, through the canvas's pivot, scaling, rotation and
    // offset, then the inherited transform.
    const BaseLib::CMatrix3x3& p = m_parentTransform;
    const float cosine = std::cos(m_rotation);
    const float sine = std::sin(m_rotation);
    const float xs[2] = {static_cast<float>(clip.left), static_cast<float>(clip.right)};
    const float ys[2] = {static_cast<float>(clip.top), static_cast<float>(clip.bottom)};
    float minX = INFINITY;
    float maxX = -INFINITY;
    float minY = INFINITY;
    float maxY = -INFINITY;
    for (float x : xs)
    {
        for (float y : ys)
        {
            // Pivot, scaling, rotation and offset, then the 2D parent transform: the same chain
            // SetShaderStates gives the shader.
            const float scaledX = (x - m_pivot.x) * m_scaling.x;
            const float scaledY = (y - m_pivot.y) * m_scaling.y;
            const float placedX = scaledX * cosine - scaledY * sine + m_offset.x + m_pivot.x;
            const float placedY = scaledX * sine + scaledY * cosine + m_offset.y + m_pivot.y;
            const float sx = placedX * p.m[0][0] + placedY * p.m[1][0] + p.m[2][0];
            const float sy = placedX * p.m[0][1] + placedY * p.m[1][1] + p.m[2][1];
            minX = std::min(minX, sx);
            maxX = std::max(maxX, sx);
            minY = std::min(minY, sy);
            maxY = std::max(maxY, sy);
        }
    }
    // Floors the value and clamps it to 0..limit. For example, with no rotation, scaling 1, offset
    // (10, 20) and an identity parent, clip (0, 0, 100, 50) gives (10, 20, 110, 70).
    const auto clampTo = [](float value, std::int32_t limit) {
        const float floored = std::floor(value);
        // NaN and far values end inside 0 .. limit.
        if (!(floored > 0.0f))
        {
            return 0;
        }
        return floored >= static_cast<float>(limit) ? limit : static_cast<std::int32_t>(floored);
    };
    return Rect{clampTo(minX, m_screenWidth), clampTo(minY, m_screenHeight), clampTo(maxX, m_screenWidth),
                clampTo(maxY, m_screenHeight)};
}

void CQenUILibCanvas::Render(void* clip)
{
    // Animations advance even when the canvas cannot draw.
    UpdateAnimations();
    if (!m_ready)
    {
        return;
    }
    const auto* clipRect = static_cast<const BaseLib::CRect*>(clip);
    // Brightness 0 clears the target to colour 0 instead of drawing.
    if (m_vertexShader != nullptr && m_brightness == 0)
    {
        // A clipped canvas blackens only its own area; a layer root (the fade) the whole target.
        SetScissor(clipRect, true);
        m_engine->GetDevice()->Clear(0, nullptr, ClearFlag::Target, 0, 0.0f, 0);
        SetScissor(clipRect, false);
        return;
    }
    // Full brightness with transparency 0 draws nothing.
    if (m_vertexShader != nullptr && m_brightness == 255 && m_transparency == 0)
    {
        return;
    }
    PrepareQuads();
    SetScissor(clipRect, true);
    SetCommonStates();
    if (m_vertexShader != nullptr)
    {
        SetShaderStates();
    }
    else
    {
        SetFixedFunctionStates();
    }
    Draw(PlanDraws());
    SetScissor(clipRect, false);
}

void CQenUILibCanvas::SetScissor(const BaseLib::CRect* clip, bool on)
{
    // Without a clip, the scissor state is left as it was on the device.
    if (clip == nullptr)
    {
        return;
    }
    Device* device = m_engine->GetDevice();
    if (on)
    {
        const Rect scissor = ScissorRect(*clip);
        device->SetScissorRect(&scissor);
    }
    // Switching off leaves the rectangle set and only disables the test.
    device->SetRenderState(RenderState::ScissorTestEnable, on ? 1 : 0);
}

void CQenUILibCanvas::SetCommonStates()
{
    Device* device = m_engine->GetDevice();
    device->SetRenderState(RenderState::ZEnable, 0);
    device->SetRenderState(RenderState::StencilEnable, 0);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->SetRenderState(RenderState::FillMode, Fill::Solid);
    device->SetRenderState(RenderState::MultiSampleAntialias, 0);
    device->SetRenderState(RenderState::ColorWriteEnable, 0xF);
    // Filter mode 0 samples nearest texels and any other value filters linearly. Mip levels are
    // never sampled, and addresses clamp at the texture edges.
    const std::uint32_t filter = m_filterMode == 0 ? TextureFilter::Point : TextureFilter::Linear;
    device->SetSamplerState(0, SamplerState::MinFilter, filter);
    device->SetSamplerState(0, SamplerState::MagFilter, filter);
    device->SetSamplerState(0, SamplerState::MipFilter, TextureFilter::None);
    device->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
    device->SetSamplerState(0, SamplerState::AddressV, TextureAddress::Clamp);
    const Matrix identity;
    for (std::uint32_t state :
         {TransformState::Texture0, TransformState::World, TransformState::View, TransformState::Projection})
    {
        device->SetTransform(state, &identity);
    }
    device->SetIndices(m_indexBuffer);
    device->SetStreamSource(0, m_vertexBuffer, 0, kVertexStride);
    device->SetFVF(kVertexFvf);
}

void CQenUILibCanvas::Draw(const CanvasDraws& draws)
{
    Device* device = m_engine->GetDevice();
    // For example, {9, 2} uses vertices 36..43 and draws 4 triangles from index 54.
    const auto drawQuads = [device](const CanvasQuads& quads) {
        if (quads.count > 0)
        {
            device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4 * quads.first, 4 * quads.count,
                                         6 * quads.first, 2 * quads.count);
        }
    };
    // Without a texture nothing is drawn, but stage 0 is still unset.
    if (Texture* texture = HeldTexture(m_texture))
    {
        device->SetTexture(0, texture);
        if (draws.unblended.count > 0)
        {
            // At full levels an opaque texel leaves a source alpha of 0: the blend (one, source alpha)
            // would write the source exactly, so the opaque rectangles go without it and read nothing of
            // the picture behind.
            device->SetRenderState(RenderState::AlphaBlendEnable, 0);
            drawQuads(draws.unblended);
            device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        }
        drawQuads(draws.blended);
    }
    device->SetTexture(0, nullptr);
}

void CQenUILibCanvas::SetShaderStates()
{
    Device* device = m_engine->GetDevice();
    device->SetVertexDeclaration(m_declaration);
    device->SetVertexShader(m_vertexShader);
    device->SetPixelShader(nullptr);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    // The result is source + destination × source alpha.
    device->SetRenderState(RenderState::SrcBlend, Blend::One);
    device->SetRenderState(RenderState::DestBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::AlphaTestEnable, 0);
    // Stage 0 alpha is texel alpha × the factor's alpha, which is the transparency level. Stage 1
    // turns it into (1 − that) × the diffuse alpha, which is the brightness.
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Factor);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device->SetTextureStageState(1, TextureStageState::AlphaArg1,
                                 TextureArg::Current | TextureArg::Complement);
    device->SetTextureStageState(1, TextureStageState::AlphaArg2, TextureArg::Diffuse);
    device->SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Modulate);
    device->SetTextureStageState(2, TextureStageState::AlphaOp, TextureOp::Disable);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Factor);
    // The factor's colour bits are zero, so stage 0 gives texel colour × texel alpha. Stage 1
    // scales it by brightness × opacity from the diffuse.
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::BlendTextureAlpha);
    device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device->SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Current);
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Modulate);
    device->SetTextureStageState(2, TextureStageState::ColorOp, TextureOp::Disable);
    // For example, an opaque texel at transparency 255 and brightness 255 leaves source alpha 0:
    // the destination is dropped. A texel with alpha 0 keeps brightness × destination.
    device->SetRenderState(RenderState::TextureFactor, static_cast<std::uint32_t>(m_transparency) << 24);

    const float constants[8] = {
        static_cast<float>(m_transparency) * kByteToUnit,
        static_cast<float>(m_brightness) * kByteToUnit,
        0.0f,
        1.0f,
        2.0f / static_cast<float>(m_screenWidth),
        -2.0f / static_cast<float>(m_screenHeight),
        0.0f,
        0.0f,
    };
    // c0 and c1 only; the matrix goes to c2 onward.
    device->SetVertexShaderConstantF(0, constants, 2);

    namespace Kit = Platform::GfxKit;
    Matrix toPivot;
    Matrix scaling;
    Matrix rotation;
    Matrix placement;
    Kit::MatrixTranslation(&toPivot, -m_pivot.x, -m_pivot.y, 0.0f);
    Kit::MatrixScaling(&scaling, m_scaling.x, m_scaling.y, 1.0f);
    Kit::MatrixRotationZ(&rotation, m_rotation);
    Kit::MatrixTranslation(&placement, m_offset.x + m_pivot.x, m_offset.y + m_pivot.y, 0.0f);
    // The parent's 2D affine rows fill the 4 × 4 matrix: its translation goes to row 3.
    const BaseLib::CMatrix3x3& p = m_parentTransform;
    Matrix parent;
    parent.m[0][0] = p.m[0][0];
    parent.m[0][1] = p.m[0][1];
    parent.m[0][2] = p.m[0][2];
    parent.m[1][0] = p.m[1][0];
    parent.m[1][1] = p.m[1][1];
    parent.m[1][2] = p.m[1][2];
    parent.m[3][0] = p.m[2][0];
    parent.m[3][1] = p.m[2][1];
    Matrix combined;
    // Row-vector order: the pivot moves to the origin, then scaling, rotation, placement and the
    // parent.
    Kit::MatrixMultiply(&combined, &toPivot, &scaling);
    Kit::MatrixMultiply(&combined, &combined, &rotation);
    Kit::MatrixMultiply(&combined, &combined, &placement);
    Kit::MatrixMultiply(&combined, &combined, &parent);
    Matrix transposed;
    // Transposed so that registers c2..c4 hold the columns the shader dots each position with.
    Kit::MatrixTranspose(&transposed, &combined);
    device->SetVertexShaderConstantF(2, &transposed.m[0][0], 4);
}

void CQenUILibCanvas::SetFixedFunctionStates()
{
    Device* device = m_engine->GetDevice();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    // Texels whose alpha, modulated by the transparency level, is 0 are discarded before blending.
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::AlphaFunc, Compare::Greater);
    device->SetRenderState(RenderState::AlphaRef, 0);
    device->SetRenderState(RenderState::FogEnable, 0);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    // Ordinary source-over blending. Brightness and the canvas transform play no part in these
    // states.
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, TextureArg::Factor);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::Modulate);
    device->SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    device->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    device->SetRenderState(RenderState::TextureFactor, static_cast<std::uint32_t>(m_transparency) << 24);
}

} // namespace GameLib
