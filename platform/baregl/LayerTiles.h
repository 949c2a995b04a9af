#pragma once

#include "platform/baregl/BareWindow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform::BareGl
{

// One tile of a window layer's canvas: its quad's four corners (x, y in the canvas's pixels, then the
// texture coordinates u, v; top left, top right, bottom left, bottom right) and its width × height pixels
// (0xAARRGGBB, top row first), held at the top left of a tileSize² texture.
struct LayerTile
{
    std::array<float, 16> corners{};
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // Drawn without blending when its canvas is at full opacity and brightness.
    bool opaque = false;
};

// A canvas of a window layer as the window system draws it: the tiles it draws, its placement (canvas
// pixels to window pixels: (x, y, 1) × placement, rows of three), its opacity and brightness (0 … 1),
// point or linear sampling, and the window rectangle it is cut to (left, top, right, bottom) when clipped.
// A canvas at brightness 0 clears its area to black instead of drawing tiles.
struct LayerCanvas
{
    std::vector<LayerTile> tiles;
    std::array<float, 9> placement{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    float opacity = 1.0f;
    float brightness = 1.0f;
    bool linear = false;
    bool clipped = false;
    std::array<int, 4> clip{};
};

// A window layer's canvases in their painting order, and how many of their tiles are copied anew into
// video memory per frame on average (the tiles whose pixels changed).
struct WindowLayer
{
    int tileSize = 128;
    std::vector<LayerCanvas> canvases;
    double uploadsPerFrame = 0.0;
};

// A window layer drawn as the window system's canvases draw it onto whatever is bound: per frame the
// tiles due copied anew (one texture upload of a tile's size each, taken in turn), then per canvas its
// placement and levels set and its tiles drawn, one draw each, as two triangles in window pixels moved by
// half a pixel, sampled without mipmaps and clamped, the colour the texel's times its alpha times the
// levels blended by (one, source alpha) over what is there, without depth test or culling; at full levels
// the opaque tiles first, without blending. The context must be current.
class LayerTiles
{
public:
    LayerTiles(const WindowLayer& layer, int windowWidth, int windowHeight);
    ~LayerTiles();
    LayerTiles(const LayerTiles&) = delete;
    LayerTiles& operator=(const LayerTiles&) = delete;

    void Draw();
    // From the next frame on, as the window system's uploads change with what the layer shows.
    void SetUploadsPerFrame(double uploads) { layer_.uploadsPerFrame = uploads; }
    // Of the last frame drawn: the tiles drawn (one draw each), uploaded and the canvases cleared.
    std::uint64_t TilesDrawn() const { return drawn_; }
    std::uint64_t TilesUploaded() const { return uploaded_; }
    std::uint64_t ClearCount() const { return clears_; }

private:
    struct Tile
    {
        std::uint32_t texture = 0;
        int width = 0;
        int height = 0;
        const std::uint32_t* pixels = nullptr;
    };
    // The tiles' program, with the window's size set.
    void MakeProgram();
    // A tile's texture, and its quad's corners and indices appended to the layer's.
    void AddTile(const LayerCanvas& canvas, const LayerTile& tile, std::vector<float>& corners,
                 std::vector<std::uint16_t>& indices);
    // Every tile's quad in one vertex buffer and one index buffer.
    void MakeQuads(const std::vector<float>& corners, const std::vector<std::uint16_t>& indices);
    // The tiles due this frame copied anew, taken in turn.
    void UploadDueTiles();
    // A canvas, whose tiles start at the layer's tile `first`: cut to its clip, then its area cleared (at
    // brightness 0) or its tiles drawn.
    void DrawCanvas(const LayerCanvas& canvas, std::size_t first);

    WindowLayer layer_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    std::uint32_t program_ = 0;
    int placementUniform_ = -1;
    int levelsUniform_ = -1;
    std::uint32_t vertexArray_ = 0;
    std::uint32_t vertexBuffer_ = 0;
    std::uint32_t indexBuffer_ = 0;
    std::vector<Tile> tiles_; // of every canvas, in drawing order
    double uploadsDue_ = 0.0;
    std::size_t nextUpload_ = 0;
    std::uint64_t drawn_ = 0;
    std::uint64_t uploaded_ = 0;
    std::uint64_t clears_ = 0;
};

// The twin of the framework's frame: a clear of the window to a colour, the window layer, the swap.
class TileFrame
{
public:
    // The window's context is made current.
    TileFrame(BareWindow& window, const WindowLayer& layer, std::uint32_t clearColour);
    ~TileFrame();
    TileFrame(const TileFrame&) = delete;
    TileFrame& operator=(const TileFrame&) = delete;

    // picture, when given, receives what was drawn (0xAARRGGBB, top row first) before the swap.
    void Draw(std::vector<std::uint32_t>* picture = nullptr);
    // Of the last frame drawn.
    std::uint64_t DrawCount() const { return layer_->TilesDrawn(); }
    std::uint64_t ClearCount() const { return 1 + layer_->ClearCount(); }
    const LayerTiles& Layer() const { return *layer_; }

private:
    BareWindow& window_;
    std::uint32_t clearColour_ = 0;
    std::unique_ptr<LayerTiles> layer_;
};

} // namespace Platform::BareGl
