/*
 * Builds a bare OpenGL twin of one window layer. For each window in the layer's painting order
 * whose canvas is drawn, it copies the canvas's opacity, brightness, filtering, placement and
 * child-window clip. It also takes the canvas's pixels from its staging texture, its tile areas,
 * and its quads, which it reads from the vertex buffer's memory and splits into unblended and
 * blended lists. TileUploads sums the upload counters of every canvas-owning window. MeasuredLayer
 * counts uploads around a run of frames and only then builds the twin of layer 0, so the twin
 * shows the state left by the last frame.
 */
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
    // Full brightness (255) with a transparency level of 0 means opacity 0 in TwinCanvas, so such
    // a canvas is skipped as invisible.
    return canvas != nullptr && canvas->GetShow() && window.IsVisible() && canvas->HasDeviceObjects() &&
           !(canvas->GetBrightnessLevel() == 255 && canvas->GetTransparencyLevel() == 0);
}

// The canvas's pixels as its staging texture holds them, the whole texture (its texture is as large);
// none when it cannot be read.
void ReadPixels(Gfx::Texture* staging, Platform::BareGl::LayerCanvas& twin)
{
    Gfx::SurfaceDesc desc;
    Gfx::LockedRect locked;
    // When the size cannot be read or the lock fails, the twin keeps its default size and an empty
    // pixel list.
    if (staging == nullptr || Gfx::Failed(staging->GetLevelDesc(0, &desc)) ||
        Gfx::Failed(staging->LockRect(0, &locked, nullptr, Gfx::LockFlag::ReadOnly)))
    {
        return;
    }
    twin.width = static_cast<int>(desc.Width);
    twin.height = static_cast<int>(desc.Height);
    // Rows are copied one at a time so the pitch padding is dropped: at width 100 and a pitch of
    // 512, 400 bytes are taken from each row and 112 are skipped.
    twin.pixels.resize(static_cast<std::size_t>(twin.width) * static_cast<std::size_t>(twin.height));
    for (int row = 0; row < twin.height; ++row)
    {
        std::memcpy(twin.pixels.data() + static_cast<std::size_t>(row) * twin.width,
                    static_cast<const std::uint8_t*>(locked.pBits) +
                        static_cast<std::size_t>(row) * locked.Pitch,
                    static_cast<std::size_t>(twin.width) * sizeof(std::uint32_t));
    }
    // The texture is unlocked only on the path where the lock succeeded.
    staging->UnlockRect(0);
}

// The quads a draw of the canvas takes as it stands, read from its vertex buffer; its pixels from its
// staging texture and its tiles' areas.
void AddQuads(const GameLib::CQenUILibCanvas& canvas, Platform::BareGl::LayerCanvas& twin)
{
    ReadPixels(canvas.GetStagingTexture() != nullptr
                   ? static_cast<Gfx::Texture*>(canvas.GetStagingTexture()->GetTexture())
                   : nullptr,
               twin);
    for (const GameLib::CanvasTile& tile : canvas.GetTiles())
    {
        twin.tiles.push_back({tile.left, tile.top, tile.right, tile.bottom});
    }
    const std::vector<std::uint8_t>& memory = canvas.GetVertexBuffer()->Memory();
    const auto* vertices = reinterpret_cast<const GameLib::CanvasVertex*>(memory.data());
    // Any trailing bytes that do not make a whole vertex are dropped by the division.
    const std::size_t vertexCount = memory.size() / sizeof(GameLib::CanvasVertex);
    const GameLib::CanvasDraws draws = canvas.PlanDraws();
    const auto read = [&](const GameLib::CanvasQuads& quads, std::vector<std::array<float, 16>>& out) {
        // Stops at the first quad whose four corners would run past the buffer: with 10 vertices,
        // quads 0 and 1 are read, but quad 2 needs vertex 11 and ends the loop.
        for (std::uint32_t q = quads.first; q < quads.first + quads.count && 4 * q + 4 <= vertexCount; ++q)
        {
            // Each quad holds x, y, u, v for each of its four corners in turn.
            std::array<float, 16>& quad = out.emplace_back();
            for (std::size_t c = 0; c < 4; ++c)
            {
                const GameLib::CanvasVertex& corner = vertices[4 * q + c];
                quad[4 * c] = corner.x;
                quad[4 * c + 1] = corner.y;
                quad[4 * c + 2] = corner.u;
                quad[4 * c + 3] = corner.v;
            }
        }
    };
    read(draws.unblended, twin.unblended);
    read(draws.blended, twin.blended);
}

// A canvas's placement, levels, sampling and, in a child window, its cut to the window's visible area;
// then its pixels and quads.
Platform::BareGl::LayerCanvas TwinCanvas(UILib::CWindow& window, const GameLib::CQenUILibCanvas& canvas)
{
    Platform::BareGl::LayerCanvas twin;
    // Levels run from 0 to 255, so a transparency level of 128 gives an opacity of about 0.502.
    twin.opacity = static_cast<float>(canvas.GetTransparencyLevel()) / 255.0f;
    twin.brightness = static_cast<float>(canvas.GetBrightnessLevel()) / 255.0f;
    twin.linear = canvas.GetFilterMode() != 0;
    const BaseLib::CMatrix3x3& placement = canvas.GetCombinedTransform();
    std::memcpy(twin.placement.data(), placement.m, sizeof placement.m);
    // Only child windows are cut to their visible client area; layer roots stay unclipped.
    if (window.GetParent() != nullptr)
    {
        const Gfx::Rect clip = canvas.ScissorRect(window.GetVisibleClientRect());
        twin.clipped = true;
        twin.clip = {clip.left, clip.top, clip.right, clip.bottom};
    }
    AddQuads(canvas, twin);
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
    // Windows with their own canvas plus each layer's root make up every window whose canvas
    // counts uploads.
    std::vector<UILib::CWindow*> owners(windows->GetOwnCanvasWindows());
    for (std::int32_t layer = 0; layer < windows->GetLayerCount(); ++layer)
    {
        owners.push_back(windows->GetLayerRoot(layer));
    }
    std::uint64_t uploads = 0;
    for (UILib::CWindow* owner : owners)
    {
        // Windows without a canvas, or with a canvas of another kind, add nothing.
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
    // std::max keeps the divisor at least 1 when frames is 0 or negative; 30 uploads over 10
    // frames gives 3.0 per frame.
    return TwinLayer(0, static_cast<double>(TileUploads() - before) / std::max(frames, 1));
}

} // namespace BenchTwin
