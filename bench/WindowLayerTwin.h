#pragma once

// The window layer as its bare OpenGL twin draws it: the canvases a layer composites, read once from the
// framework's canvases (their tiles' quads from the vertex buffers, their pixels from the staging
// textures the tiles are copied from), and the tile uploads the canvases have made.
#include "framework/QenUILibCanvas.h"
#include "platform/baregl/BareGl.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Texture.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace BenchTwin
{

// Tiles copied into video memory by every canvas of the window layers since they were made.
inline std::uint64_t TileUploads()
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

// What layer `index` composites as it stands, with the uploads a frame given: each shown canvas of a
// shown window in the painting order that draws something (the tiles with something to show at full
// brightness, else every tile; at brightness 0 the clear of its area), placed, levelled, sampled,
// clipped and blended (opaque tiles at full levels without) as the canvas draws itself through its vertex
// program (the canvases the window factory makes; the fixed-function path of a canvas without one is not
// modelled).
inline Platform::BareGl::WindowLayer TwinLayer(std::int32_t index, double uploadsPerFrame)
{
    namespace Gfx = Platform::Gfx;
    Platform::BareGl::WindowLayer layer;
    layer.uploadsPerFrame = uploadsPerFrame;
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    if (windows == nullptr)
    {
        return layer;
    }
    for (UILib::CWindow* window : windows->GetLayerPaintingOrder(index))
    {
        auto* canvas = dynamic_cast<GameLib::CQenUILibCanvas*>(window->GetCanvas(false));
        if (canvas == nullptr || !canvas->GetShow() || !window->IsVisible() || !canvas->HasDeviceObjects() ||
            (canvas->GetBrightnessLevel() == 255 && canvas->GetTransparencyLevel() == 0))
        {
            continue;
        }
        Platform::BareGl::LayerCanvas twin;
        twin.opacity = static_cast<float>(canvas->GetTransparencyLevel()) / 255.0f;
        twin.brightness = static_cast<float>(canvas->GetBrightnessLevel()) / 255.0f;
        twin.linear = canvas->GetFilterMode() != 0;
        const BaseLib::CMatrix3x3& placement = canvas->GetCombinedTransform();
        std::memcpy(twin.placement.data(), placement.m, sizeof placement.m);
        if (window->GetParent() != nullptr)
        {
            const Gfx::Rect clip = canvas->ScissorRect(window->GetVisibleClientRect());
            twin.clipped = true;
            twin.clip = {clip.left, clip.top, clip.right, clip.bottom};
        }
        Gfx::Texture* staging = canvas->GetStagingTexture() != nullptr
                                    ? static_cast<Gfx::Texture*>(canvas->GetStagingTexture()->GetTexture())
                                    : nullptr;
        const std::vector<std::uint8_t>& vertices = canvas->GetVertexBuffer()->Memory();
        const std::vector<GameLib::CanvasTile>& tiles = canvas->GetTiles();
        for (std::size_t i = 0; i < tiles.size() && twin.brightness > 0.0f; ++i)
        {
            const GameLib::CanvasTile& tile = tiles[i];
            if ((canvas->GetBrightnessLevel() == 255 && !tile.shows) ||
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
            const Gfx::Rect area{tile.x, tile.y, tile.x + tile.width, tile.y + tile.height};
            Gfx::LockedRect locked;
            if (staging != nullptr &&
                Gfx::Succeeded(staging->LockRect(0, &locked, &area, Gfx::LockFlag::ReadOnly)))
            {
                drawn.pixels.resize(static_cast<std::size_t>(tile.width) *
                                    static_cast<std::size_t>(tile.height));
                for (std::int32_t row = 0; row < tile.height; ++row)
                {
                    std::memcpy(drawn.pixels.data() + static_cast<std::size_t>(row) * tile.width,
                                static_cast<const std::uint8_t*>(locked.pBits) +
                                    static_cast<std::size_t>(row) * locked.Pitch,
                                static_cast<std::size_t>(tile.width) * sizeof(std::uint32_t));
                }
                staging->UnlockRect(0);
            }
            twin.tiles.push_back(std::move(drawn));
        }
        layer.canvases.push_back(std::move(twin));
    }
    return layer;
}

// Layer 0 (the one the game composites over its scene) read after runFrame ran `frames` of the game's
// frames, with the tile uploads a frame those frames made on average.
template <class RunFrame> Platform::BareGl::WindowLayer MeasuredLayer(int frames, RunFrame runFrame)
{
    const std::uint64_t before = TileUploads();
    for (int i = 0; i < frames; ++i)
    {
        runFrame();
    }
    return TwinLayer(0, static_cast<double>(TileUploads() - before) / std::max(frames, 1));
}

} // namespace BenchTwin
