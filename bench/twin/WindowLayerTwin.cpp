#include "bench/twin/WindowLayerTwin.h"

#include "framework/QenUILibCanvas.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Texture.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace BenchTwin
{
namespace
{

namespace Gfx = Platform::Gfx;

// Whether the twin draws the canvas: shown, of a shown window, with its device objects, and not fully
// transparent.
bool Drawn(UILib::CWindow& window, const GameLib::CQenUILibCanvas* canvas)
{
    return canvas != nullptr && canvas->GetShow() && window.IsVisible() && canvas->HasDeviceObjects() &&
           !(canvas->GetBrightnessLevel() == 255 && canvas->GetTransparencyLevel() == 0);
}

// A tile's pixels as its staging texture holds them; none when it cannot be read.
std::vector<std::uint32_t> TilePixels(Gfx::Texture* staging, const GameLib::CanvasTile& tile)
{
    std::vector<std::uint32_t> pixels;
    const Gfx::Rect area{tile.x, tile.y, tile.x + tile.width, tile.y + tile.height};
    Gfx::LockedRect locked;
    if (staging == nullptr || Gfx::Failed(staging->LockRect(0, &locked, &area, Gfx::LockFlag::ReadOnly)))
    {
        return pixels;
    }
    pixels.resize(static_cast<std::size_t>(tile.width) * static_cast<std::size_t>(tile.height));
    for (std::int32_t row = 0; row < tile.height; ++row)
    {
        std::memcpy(pixels.data() + static_cast<std::size_t>(row) * tile.width,
                    static_cast<const std::uint8_t*>(locked.pBits) +
                        static_cast<std::size_t>(row) * locked.Pitch,
                    static_cast<std::size_t>(tile.width) * sizeof(std::uint32_t));
    }
    staging->UnlockRect(0);
    return pixels;
}

// The canvas's tiles that draw: their quads' corners from the canvas's vertex buffer, their pixels from
// its staging texture. At full brightness only the tiles with something to show.
void AddTiles(const GameLib::CQenUILibCanvas& canvas, Platform::BareGl::LayerCanvas& twin)
{
    Gfx::Texture* staging = canvas.GetStagingTexture() != nullptr
                                ? static_cast<Gfx::Texture*>(canvas.GetStagingTexture()->GetTexture())
                                : nullptr;
    const std::vector<std::uint8_t>& vertices = canvas.GetVertexBuffer()->Memory();
    const std::vector<GameLib::CanvasTile>& tiles = canvas.GetTiles();
    for (std::size_t i = 0; i < tiles.size() && twin.brightness > 0.0f; ++i)
    {
        const GameLib::CanvasTile& tile = tiles[i];
        if ((canvas.GetBrightnessLevel() == 255 && !tile.shows) ||
            vertices.size() < (i + 1) * 4 * sizeof(GameLib::CanvasVertex))
        {
            continue;
        }
        Platform::BareGl::LayerTile drawn;
        const auto* corners = reinterpret_cast<const GameLib::CanvasVertex*>(vertices.data()) +
                              static_cast<std::ptrdiff_t>(4 * i);
        for (int c = 0; c < 4; ++c)
        {
            drawn.corners[static_cast<std::size_t>(4 * c)] = corners[c].x;
            drawn.corners[static_cast<std::size_t>(4 * c + 1)] = corners[c].y;
            drawn.corners[static_cast<std::size_t>(4 * c + 2)] = corners[c].u;
            drawn.corners[static_cast<std::size_t>(4 * c + 3)] = corners[c].v;
        }
        drawn.width = tile.width;
        drawn.height = tile.height;
        drawn.opaque = tile.opaque;
        drawn.pixels = TilePixels(staging, tile);
        twin.tiles.push_back(std::move(drawn));
    }
}

// A canvas's placement, levels, sampling and, in a child window, its cut to the window's visible area;
// then its tiles.
Platform::BareGl::LayerCanvas TwinCanvas(UILib::CWindow& window, const GameLib::CQenUILibCanvas& canvas)
{
    Platform::BareGl::LayerCanvas twin;
    twin.opacity = static_cast<float>(canvas.GetTransparencyLevel()) / 255.0f;
    twin.brightness = static_cast<float>(canvas.GetBrightnessLevel()) / 255.0f;
    twin.linear = canvas.GetFilterMode() != 0;
    const BaseLib::CMatrix3x3& placement = canvas.GetCombinedTransform();
    std::memcpy(twin.placement.data(), placement.m, sizeof placement.m);
    if (window.GetParent() != nullptr)
    {
        const Gfx::Rect clip = canvas.ScissorRect(window.GetVisibleClientRect());
        twin.clipped = true;
        twin.clip = {clip.left, clip.top, clip.right, clip.bottom};
    }
    AddTiles(canvas, twin);
    return twin;
}

} // namespace

std::uint64_t TileUploads()
{
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    if (windows == nullptr)
    {
        return 0;
    }
    std::vector<UILib::CWindow*> owners(windows->GetOwnCanvasWindows());
    for (std::int32_t layer = 0; layer < windows->GetLayerCount(); ++layer)
    {
        owners.push_back(windows->GetLayerRoot(layer));
    }
    std::uint64_t uploads = 0;
    for (UILib::CWindow* owner : owners)
    {
        if (const auto* canvas = dynamic_cast<GameLib::CQenUILibCanvas*>(owner->GetCanvas(false)))
        {
            uploads += canvas->GetUploadCount();
        }
    }
    return uploads;
}

Platform::BareGl::WindowLayer TwinLayer(std::int32_t index, double uploadsPerFrame)
{
    Platform::BareGl::WindowLayer layer;
    layer.uploadsPerFrame = uploadsPerFrame;
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    if (windows == nullptr)
    {
        return layer;
    }
    for (UILib::CWindow* window : windows->GetLayerPaintingOrder(index))
    {
        const auto* canvas = dynamic_cast<GameLib::CQenUILibCanvas*>(window->GetCanvas(false));
        if (Drawn(*window, canvas))
        {
            layer.canvases.push_back(TwinCanvas(*window, *canvas));
        }
    }
    return layer;
}

Platform::BareGl::WindowLayer MeasuredLayer(int frames, const std::function<void()>& runFrame)
{
    const std::uint64_t before = TileUploads();
    for (int i = 0; i < frames; ++i)
    {
        runFrame();
    }
    return TwinLayer(0, static_cast<double>(TileUploads() - before) / std::max(frames, 1));
}

} // namespace BenchTwin
