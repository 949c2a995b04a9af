#pragma once

#include "platform/baregl/BareWindow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Platform::BareGl
{

// A canvas of a window layer as the window system draws it: its pixels (0xAARRGGBB, top row first) in
// one texture of width × height; the quads it draws without blending and those it draws with it, one draw
// each (each quad's corners x, y in the canvas's pixels, then the texture coordinates u, v; top left, top
// right, bottom left, bottom right); the areas of its tiles (left, top, right, bottom), the pieces an
// upload copies anew; its placement (canvas pixels to window pixels: (x, y, 1) × placement, rows of
// three), its opacity and brightness (0 … 1), point or linear sampling, and the window rectangle it is cut
// to (left, top, right, bottom) when clipped. A canvas at brightness 0 clears its area to black instead.
struct LayerCanvas
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::array<float, 16>> unblended;
    std::vector<std::array<float, 16>> blended;
    std::vector<std::array<int, 4>> tiles;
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
    std::vector<LayerCanvas> canvases;
    double uploadsPerFrame = 0.0;
};

// A window layer drawn as the window system's canvases draw it onto whatever is bound: per frame the
// tiles due copied anew (one texture upload of a tile's area each, taken in turn over every canvas's
// tiles), then per canvas its placement and levels set and its quads drawn from its texture, those
// without blending in one draw and the others in one with, as triangles in window pixels moved by half a
// pixel, sampled without mipmaps and clamped, the colour the texel's times its alpha times the levels,
// blended by (one, source alpha) over what is there, without depth test or culling. The context must be
// current.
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
    // Of the last frame drawn: the draws made and their triangles, the tiles uploaded and the canvases
    // cleared.
    std::uint64_t DrawCount() const { return drawn_; }
    std::uint64_t TriangleCount() const { return triangles_; }
    std::uint64_t TilesUploaded() const { return uploaded_; }
    std::uint64_t ClearCount() const { return clears_; }

private:
    // A canvas's texture and where its quads start in the layer's index buffer (in quads).
    struct Canvas
    {
        std::uint32_t texture = 0;
        std::size_t firstQuad = 0;
    };
    // The quads' program, with the window's size set.
    void MakeProgram();
    // Every canvas's quads in one vertex buffer and one index buffer.
    void MakeQuads(const std::vector<float>& corners, std::size_t quads);
    // The tiles due this frame copied anew, taken in turn.
    void UploadDueTiles();
    // A canvas: cut to its clip, then its area cleared (at brightness 0) or its quads drawn.
    void DrawCanvas(const LayerCanvas& canvas, const Canvas& drawn);
    // count quads from firstQuad in one draw; none makes no draw.
    void DrawQuads(std::size_t firstQuad, std::size_t count);

    WindowLayer layer_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    std::uint32_t program_ = 0;
    int placementUniform_ = -1;
    int levelsUniform_ = -1;
    std::uint32_t vertexArray_ = 0;
    std::uint32_t vertexBuffer_ = 0;
    std::uint32_t indexBuffer_ = 0;
    std::vector<Canvas> canvases_; // as layer_.canvases
    // Every canvas's tiles in turn: (canvas, tile), for the uploads.
    std::vector<std::pair<std::size_t, std::size_t>> uploadOrder_;
    double uploadsDue_ = 0.0;
    std::size_t nextUpload_ = 0;
    std::uint64_t drawn_ = 0;
    std::uint64_t triangles_ = 0;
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
    std::uint64_t DrawCount() const { return layer_->DrawCount(); }
    std::uint64_t ClearCount() const { return 1 + layer_->ClearCount(); }
    const LayerTiles& Layer() const { return *layer_; }

private:
    BareWindow& window_;
    std::uint32_t clearColour_ = 0;
    std::unique_ptr<LayerTiles> layer_;
};

} // namespace Platform::BareGl
