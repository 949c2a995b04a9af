#pragma once

#include "engine/TextureFactory.h"
#include "foundation/Point.h"
#include "foundation/Rect.h"
#include "foundation/RectList.h"
#include "foundation/Resource.h"
#include "foundation/String.h"
#include "framework/CanvasCover.h"
#include "ui/TextureCanvas.h"

#include <cstdint>
#include <vector>

namespace Platform::Gfx
{
class IndexBuffer;
class Shader;
class Surface;
class Texture;
struct Rect;
class VertexBuffer;
class VertexDeclaration;
} // namespace Platform::Gfx

namespace Qen
{
class CEngineController;
}

namespace GameLib
{

// A run of the canvas's quads, [first, first + count): quad q is vertices 4q … 4q + 3 and indices
// 6q … 6q + 5. Quads 0 … tiles − 1 are the tiles; the opaque rectangles (joined where they share an
// edge) and then the bands follow, less what later canvases hide.
struct CanvasQuads
{
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// What a draw of the canvas takes as it stands: the quads drawn without blending, then those drawn
// with it (one draw each, from the canvas's one texture; an empty run makes no draw).
struct CanvasDraws
{
    CanvasQuads unblended;
    CanvasQuads blended;
};

// One vertex of a tile quad, stream 0: screen-pixel position (x, y, z, w) and texture coordinates.
struct CanvasVertex
{
    float x, y, z, w;
    float u, v;
};

// The canvas kind the framework hands to the window system. The window system paints into a locked
// system-memory staging texture between BeginDraw and EndDraw; changes mark tiles dirty; Render copies
// the dirty tiles into their place in one default-pool texture of the canvas's size and draws the canvas
// from it, placed by the canvas's offset, pivot, scaling, rotation and inherited transform, blended with
// its transparency and darkened by its brightness. At scaling 1 a canvas lands pixel for pixel on the
// screen. A draw takes at most two device draws: where the canvas lands pixel for pixel at full levels,
// the tiles' opaque rectangles without blending and the rest that shows with it; otherwise what shows
// (every tile while dimmed) in one blended draw. In the window system's composite pass a canvas that
// stands still tells what its opaque rectangles cover, and the canvases drawn before it leave that out.
//
// Render sets device states directly (not through the engine's state manager); the caller invalidates
// the manager's cache afterwards. Render must run between the device's BeginScene and EndScene.
//
// When a device object cannot be made (for example a canvas larger than the device's largest texture),
// one line is traced naming the canvas size and the object; the canvas then draws nothing until its
// device objects are made again successfully. Main thread only.
class CQenUILibCanvas : public UILib::CTextureCanvas
{
public:
    static constexpr std::uint32_t kVertexFvf = 0x104; // XYZRHW | TEX1
    static constexpr std::uint32_t kVertexStride = 24;

    // Makes the device objects at once. The factory then calls EnableVertexShader with an empty name.
    CQenUILibCanvas(Qen::CEngineController* engine, std::int32_t width, std::int32_t height,
                    std::int32_t tileWidth, std::int32_t tileHeight);
    ~CQenUILibCanvas() override;

    // The window manager's canvas factory: a 128 × 128-tiled canvas on the engine with the built-in
    // vertex program.
    static CQenUILibCanvas* Make(Qen::CEngineController* engine, std::int32_t width, std::int32_t height);

    void Destroy() override;
    // "DX90".
    std::uint32_t GetTypeTag() const override;
    // Device objects released, the base resize, device objects made again.
    void Resize(std::int32_t width, std::int32_t height) override;
    BaseLib::CSize GetSize() const override;
    // The float offset.
    void SetPosition(std::int32_t x, std::int32_t y) override;
    // The offset, each coordinate truncated toward zero.
    BaseLib::CPoint GetPosition() const override;
    // clip: a const BaseLib::CRect* in the parent canvas's coordinates, or null for a layer root.
    void Render(void* clip) override;
    // Locks the staging texture and points the pixel block at it; on a failed lock the block stays as
    // it was (IsLocked tells).
    void BeginDraw() override;
    // Unlocks, drops the pixel block, and on request empties the dirty list.
    void EndDraw(bool clearDirtyList) override;
    void OnRectChanged(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                       bool transparentOnly) override;
    void OnPixelChanged(std::int32_t x, std::int32_t y, bool transparentOnly) override;
    // Nothing while a program exists. An empty name compiles the built-in program, another reads a GLSL
    // vertex program file. A compile failure with a log shows a "vsh - error" box (once per attempt);
    // the canvas then draws on the fixed-function path.
    void EnableVertexShader(const BaseLib::CString& file) override;
    // Nothing when equal to the current scaling; else the base setter and the vertex buffer rewritten.
    void SetScaling(float x, float y) override;
    // Device objects released / made again. Nothing in the system calls these: the texture factory
    // makes the tiles again after a reset and the rest survives it.
    void ReleaseDeviceData() override;
    void RestoreDeviceData() override;
    // Copies every dirty tile from the staging texture into its place in the canvas's texture, and sorts
    // its pixels into the opaque rectangle and the bands that show.
    virtual void UploadDirtyTiles();
    // The quads a draw takes now (none without device objects, at brightness 0, or invisible). While
    // the vertex buffer cannot be written, every tile blended from the tiles' quads it last held (none
    // before a first write).
    CanvasDraws PlanDraws() const;
    // Whether the canvas's pixels land on whole screen pixels one to one: no scaling or rotation, here
    // or inherited, and a whole-pixel offset. Only then is a texel sampled exactly where it is drawn.
    bool LandsPixelForPixel() const;
    // The screen rectangles the opaque rectangles of its tiles cover, cut to target (the clip Render
    // takes): only where the canvas lands pixel for pixel at full levels. It first uploads what waits
    // and writes its quads, and adds nothing where that fails (a tile that cannot be uploaded, a vertex
    // buffer that cannot be written): what it adds, its next Render draws. Steps its animations as
    // Render does first; false, adding nothing, while any is running.
    bool AddCoveredScreenRects(void* target, BaseLib::CRectList& covered) override;
    // Render leaves out the parts of its quads under these screen rectangles where the canvas lands
    // pixel for pixel (the vertex buffer is written again when they change).
    void SetHiddenScreenRects(const BaseLib::CRectList& hidden) override;

    // The staging size for a canvas size under the device's texture caps.
    static BaseLib::CSize StagingTextureSize(std::int32_t width, std::int32_t height,
                                             std::uint32_t textureCaps);

    const std::vector<CanvasTile>& GetTiles() const { return m_tiles; }
    std::int32_t GetColumns() const { return m_columns; }
    std::int32_t GetRows() const { return m_rows; }
    // Whether every device object needed to draw exists.
    bool HasDeviceObjects() const { return m_ready; }
    bool HasVertexShader() const { return m_vertexShader != nullptr; }
    bool IsLocked() const { return m_locked; }
    Platform::Gfx::VertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    Qen::CTexture* GetStagingTexture() const { return m_staging.Get(); }
    // The texture the canvas draws from: its pixels at the top left, as large as the staging texture.
    Qen::CTexture* GetTexture() const { return m_texture.Get(); }
    // Tiles copied to video memory since construction.
    std::uint64_t GetUploadCount() const { return m_uploads; }
    // Times the vertex buffer was written (after a scaling change, an upload that changed what the
    // tiles hold opaque or showing, or a change of what later canvases hide).
    std::uint64_t GetVertexFillCount() const { return m_vertexFills; }
    // The clip rectangle, given in the canvas's own coordinates, on the screen (clamped to it).
    Platform::Gfx::Rect ScissorRect(const BaseLib::CRect& clip) const;

private:
    void CreateDeviceObjects();
    void ReleaseDeviceObjects();
    bool CreateStagingTexture();
    // Uploads what waits and writes the vertex buffer again where its quads are out of date.
    void PrepareQuads();
    // Whether the vertex buffer's quads no longer fit the tiles, what later canvases hide or where the
    // canvas stands.
    bool QuadsOutdated() const;
    // Plans the quads and writes them; on a failed write the quads stay out of date.
    void FillVertexBuffer();
    void WriteQuads();
    // Vertex and index buffers for this many quads; false when they cannot be made.
    bool MakeQuadBuffers(std::uint32_t quads);
    // The translation of a canvas that lands pixel for pixel.
    BaseLib::CPoint WholePixelOffset() const;
    // Whether the quads leave out what later canvases hide: some do, and the canvas draws through its
    // program pixel for pixel.
    bool CutsHidden() const;
    // The scissor test on at the clip's rectangle, or off again (clip null: nothing either way).
    void SetScissor(const BaseLib::CRect* clip, bool on);
    void SetCommonStates();
    void SetShaderStates();
    void SetFixedFunctionStates();
    void Draw(const CanvasDraws& draws);
    void TraceFailure(const char* object) const;
    static void OnStagingTextureCreated(Qen::CTextureFactory::TFill* record,
                                        Platform::Gfx::BaseTexture* texture);
    static void InitCanvasTexture(Qen::CTextureFactory::TFill* record, Platform::Gfx::BaseTexture* texture);
    Platform::Gfx::Texture* StagingDeviceTexture() const;
    // A cleared system-memory texture of the staging texture's size, null on failure.
    Platform::Gfx::Texture* CreateBlankTexture() const;
    // Reads the tile's alpha from the staging texture into its shows, opaque area and bands (a tile
    // that cannot be read shows, without an opaque area); whether any of them changed.
    bool SortTile(CanvasTile& tile);

    std::int32_t m_screenWidth = 0;
    std::int32_t m_screenHeight = 0;
    std::int32_t m_tileMipLevels = 1;
    std::uint32_t m_tilePool = 0;
    Qen::CEngineController* m_engine;
    BaseLib::CResourcePtr<Qen::CTexture> m_staging;
    // Level 0 of the staging texture, held while the device objects exist (system memory: it never
    // blocks a reset), so that uploads make no surface objects for it.
    Platform::Gfx::Surface* m_stagingSurface = nullptr;
    Platform::Gfx::VertexBuffer* m_vertexBuffer = nullptr;
    Platform::Gfx::IndexBuffer* m_indexBuffer = nullptr;
    Platform::Gfx::Shader* m_vertexShader = nullptr;
    BaseLib::CString m_shaderFile;
    Platform::Gfx::VertexDeclaration* m_declaration = nullptr;
    std::vector<CanvasTile> m_tiles;
    COpacityReader m_opacity;
    // The canvas's pixels in video memory, where the tiles are copied.
    BaseLib::CResourcePtr<Qen::CTexture> m_texture;
    std::int32_t m_textureWidth = 0;
    std::int32_t m_textureHeight = 0;
    // The rectangles of the quads in the vertex buffer after the tiles' own (kept between fills), and
    // whether the buffer must be written again before they are drawn. The tiles' own quads stay drawable
    // from the last write until the buffers or the scaling change.
    CoverRects m_cover;
    std::uint32_t m_quadCapacity = 0;
    bool m_quadsStale = true;
    bool m_tileQuadsWritten = false;
    // What later canvases hide (screen pixels), and where the canvas stood when its quads were cut by it
    // (cut false: not cut).
    std::vector<BaseLib::CRect> m_hidden;
    bool m_cut = false;
    BaseLib::CPoint m_cutOffset;
    std::int32_t m_tileWidth;
    std::int32_t m_tileHeight;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
    bool m_ready = false;
    bool m_locked = false;
    std::uint64_t m_uploads = 0;
    std::uint64_t m_vertexFills = 0;
};

} // namespace GameLib
