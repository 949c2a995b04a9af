// The framework's window-system canvas: Render of a 1280 × 1024 canvas (80 tiles) with no dirty tile,
// with 8 dirty tiles and with every tile dirty, each in a frame that is presented: the software driver
// finishes a frame when it presents it, so a case's time is a whole frame's cost (the present's copy into
// the window included, the same in every case: (80 dirty − 8 dirty) / 72 is a tile's upload). Each case
// counts the tiles uploaded and the heap blocks allocated per Render and the scene around it, the
// present left out (which must stay 0 while nothing is uploaded). UploadTiles times the uploads alone.
// TurnPage changes what 8 tiles show every frame as a menu's page turn does, so that their opaque areas move
// and the canvas plans its cover again each frame; it counts the uploads, the plans and the heap blocks
// allocated per Render (the painting left out).
// Needs a display (run under xvfb-run -a).
#include "bench/BenchEngine.h"
#include "bench/HeapCounter.h"
#include "framework/QenUILibCanvas.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

using namespace Platform::Gfx;

// One windowed 1280 × 1024 head, the engine over it and a painted canvas of the same size.
struct Engine : BenchSupport::Engine
{
    Engine() : BenchSupport::Engine("CanvasBench", 1280, 1024)
    {
        canvas = GameLib::CQenUILibCanvas::Make(&controller, 1280, 1024);
        canvas->BeginDraw();
        canvas->Clear(BaseLib::CColor(40, 80, 160, 200));
        canvas->EndDraw(true);
    }

    // Renders the canvas in a scene and presents the frame; returns the heap blocks allocated by the
    // scene and Render (the present left out).
    std::int64_t RenderFrame()
    {
        const std::int64_t before = BenchHeap::Allocations();
        device->BeginScene();
        canvas->Render(nullptr);
        device->EndScene();
        const std::int64_t allocated = BenchHeap::Allocations() - before;
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return allocated;
    }

    GameLib::CQenUILibCanvas* canvas = nullptr;
};

Engine& TheEngine()
{
    static Engine* engine = new Engine(); // lives until the process ends
    return *engine;
}

// dirtyTiles tiles (spread over the canvas) are marked changed before every Render.
void RenderCanvas(benchmark::State& state)
{
    Engine& engine = TheEngine();
    GameLib::CQenUILibCanvas* canvas = engine.canvas;
    const auto dirtyTiles = static_cast<std::int32_t>(state.range(0));
    const std::int32_t count = canvas->GetColumns() * canvas->GetRows();
    const auto markDirty = [&] {
        for (std::int32_t i = 0; i < dirtyTiles; ++i)
        {
            const std::int32_t tile = i * count / dirtyTiles;
            const std::int32_t x = (tile % canvas->GetColumns()) * 128;
            const std::int32_t y = (tile / canvas->GetColumns()) * 128;
            canvas->OnRectChanged(x + 5, y + 5, x + 15, y + 15, false);
        }
    };
    std::int64_t allocations = 0;
    const auto frame = [&] {
        const std::int64_t before = BenchHeap::Allocations();
        markDirty();
        allocations += BenchHeap::Allocations() - before + engine.RenderFrame();
    };
    // One frame first: the tiles uploaded once, the programs the device makes compiled.
    frame();

    const std::uint64_t uploads = canvas->GetUploadCount();
    allocations = 0;
    for (auto _ : state)
    {
        frame();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["uploads/render"] = static_cast<double>(canvas->GetUploadCount() - uploads) / iterations;
    state.counters["allocations/render"] = static_cast<double>(allocations) / iterations;
}

// A tile's upload alone: every tile marked changed and copied, outside any frame (nothing drawn waits for
// the texture, so each copy is done when the call returns); the time is per tile.
void UploadTiles(benchmark::State& state)
{
    GameLib::CQenUILibCanvas* canvas = TheEngine().canvas;
    const std::int32_t count = canvas->GetColumns() * canvas->GetRows();
    for (auto _ : state)
    {
        canvas->OnRectChanged(0, 0, 1280, 1024, false);
        canvas->UploadDirtyTiles();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per tile"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(UploadTiles)->Unit(benchmark::kMicrosecond);

// 8 tiles (spread over the canvas) opaque but for a clear strip 16 pixels wide that moves on every frame.
void TurnPage(benchmark::State& state)
{
    Engine& engine = TheEngine();
    GameLib::CQenUILibCanvas* canvas = engine.canvas;
    constexpr std::int32_t kTiles = 8;
    constexpr std::int32_t kStrip = 16;
    const std::int32_t count = canvas->GetColumns() * canvas->GetRows();
    const BaseLib::CColor opaque(200, 180, 120, 255);
    const BaseLib::CColor clear(0, 0, 0, 0);
    int frames = 0;
    const auto paint = [&] {
        canvas->BeginDraw();
        for (std::int32_t i = 0; i < kTiles; ++i)
        {
            const std::int32_t tile = i * count / kTiles;
            const std::int32_t x = (tile % canvas->GetColumns()) * 128;
            const std::int32_t y = (tile / canvas->GetColumns()) * 128;
            const std::int32_t before = x + (frames + 6) % 7 * kStrip;
            const std::int32_t strip = x + frames % 7 * kStrip;
            if (frames == 0)
            {
                canvas->FillRect(x, y, x + 128, y + 128, opaque);
            }
            canvas->FillRect(before, y, before + kStrip, y + 128, opaque);
            canvas->FillRect(strip, y, strip + kStrip, y + 128, clear);
        }
        canvas->EndDraw(true);
        ++frames;
    };
    std::int64_t allocations = 0;
    const auto frame = [&] {
        paint();
        allocations += engine.RenderFrame();
    };
    // A few frames first: the strip once round, the lists grown to what a plan needs.
    for (int i = 0; i < 8; ++i)
    {
        frame();
    }

    const std::uint64_t uploads = canvas->GetUploadCount();
    const std::uint64_t plans = canvas->GetVertexFillCount();
    allocations = 0;
    for (auto _ : state)
    {
        frame();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["uploads/render"] = static_cast<double>(canvas->GetUploadCount() - uploads) / iterations;
    state.counters["plans/render"] = static_cast<double>(canvas->GetVertexFillCount() - plans) / iterations;
    state.counters["allocations/render"] = static_cast<double>(allocations) / iterations;

    // The canvas as the other rows paint it.
    canvas->BeginDraw();
    canvas->Clear(BaseLib::CColor(40, 80, 160, 200));
    canvas->EndDraw(true);
    canvas->UploadDirtyTiles();
}

BENCHMARK(RenderCanvas)->ArgName("dirty tiles")->Arg(0)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(TurnPage)->Unit(benchmark::kMillisecond);

} // namespace
