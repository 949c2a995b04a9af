// The project's frames beside bare SDL2 + OpenGL twins that draw the same work straight into a window of
// their own (platform/baregl), in one process, alternating blocks of 30 frames so that both see the same
// load (run under a display: xvfb-run -a -s "-screen 0 1280x1024x24").
//
//   (a) the framework application's frame at 1024 × 768 as framework_end_to_end draws it (a clear and the
//       window layer, whose 128 × 128 tiles with nothing to show are skipped: one tile), run through the
//       program entry with "-devmode true -fullscreen false", and (b) the same clear and the window
//       layer's tiles read from (a) after its first block, with as many tile uploads a frame;
//   (c) the engine's model frame of bench_engine_models (50 static and 10 skinned instances, 1.1 million
//       triangles, 1,020 draws) and (d) the same meshes, draws, lighting, texturing and skinning, drawn
//       as the device draws a back buffer with depth: into a picture of its own, copied into the window.
//
// Per case: frames per second, wall milliseconds per frame, processor milliseconds per frame of the
// whole process (the software renderer's threads included) and of the main thread; then the ratios of
// wall, main-thread and process processor time (a)/(b) and (c)/(d); for (a), the back buffer's samples
// and how often a frame resolves them or copies its picture into them. Each case reports the median of
// its blocks and their spread. The first frame of each block (the switch between the two contexts and
// windows) is left out. QUARROW_BENCH_ROUNDS sets the rounds of two blocks (4).

#include "bench/BenchModels.h"
#include "bench/TwinBlocks.h"
#include "bench/twin/ModelFrameTwin.h"
#include "bench/twin/WindowLayerTwin.h"
#include "framework/GameLibApplication.h"
#include "framework/World.h"
#include "platform/baregl/BareGl.h"
#include "platform/gfx/Picture.h"
#include "platform/gfx/Surface.h"
#include "platform/injection/EventInjection.h"
#include "platform/os/Thread.h"
#include "tests/framework/PlainApplication.h"
#include "tests/support/ProgramRun.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{

using BenchTwin::BlockFrames;

int Rounds()
{
    const char* text = std::getenv("QUARROW_BENCH_ROUNDS");
    return text ? std::max(1, std::atoi(text)) : 4;
}

// --- (a) and (b): the framework application's frame and its twin ---

constexpr int FrameworkWidth = 1024;
constexpr int FrameworkHeight = 768;

// Runs the application's frames in blocks, each followed by a block of the twin's frames.
class AlternatingApplication : public FrameworkTesting::PlainApplication
{
public:
    explicit AlternatingApplication(Platform::InstanceHandle instance) : PlainApplication(instance, false) {}

    void Tick() override
    {
        Platform::WindowHandle window = m_heads.empty() ? nullptr : m_heads[0]->window;
        if (m_frame == 0 && Platform::GetActiveWindow() != window)
        {
            Platform::InjectFocus(window, true);
        }
        // A few frames first: the driver's programs and the window layer's tiles are made.
        if (m_frame < 5)
        {
            CGameLibApplication::Tick();
            ++m_frame;
            m_uploadsBefore = BenchTwin::TileUploads();
            return;
        }
        const int inBlock = (m_frame - 5) % BlockFrames;
        if (inBlock == 0)
        {
            if (bare)
            {
                bare->Hide();
            }
            CGameLibApplication::Tick();
        }
        else
        {
            const Platform::Gfx::DeviceCounters before = GetDevice()->Counters();
            const BenchTwin::BlockClock clock;
            CGameLibApplication::Tick();
            const BenchTwin::Block frame = clock.PerFrame(1.0);
            m_block.wallMs += frame.wallMs;
            m_block.processMs += frame.processMs;
            m_block.threadMs += frame.threadMs;
            const Platform::Gfx::DeviceCounters& after = GetDevice()->Counters();
            s_resolves += after.resolves - before.resolves;
            s_sampleFills += after.sampleFills - before.sampleFills;
            s_draws += after.drawCalls - before.drawCalls;
            ++s_frames;
        }
        ++m_frame;
        if (inBlock == BlockFrames - 1)
        {
            // Per frame, as the shared block timing gives it.
            const double n = BlockFrames - 1;
            s_projectBlocks.push_back({m_block.wallMs / n, m_block.threadMs / n, m_block.processMs / n});
            m_block = {};
            RunBareBlock();
            if (++m_round == Rounds())
            {
                Platform::InjectClose(window);
            }
        }
    }

    void RunBareBlock()
    {
        if (!bare)
        {
            bare = Platform::BareGl::BareWindow::Open("bare", 0, 0, FrameworkWidth, FrameworkHeight);
            if (!bare)
            {
                return;
            }
            // The layer as the first block left it, with the tile uploads a frame of that block.
            const double uploads =
                static_cast<double>(BenchTwin::TileUploads() - m_uploadsBefore) / (m_frame - 5);
            tiles = std::make_unique<Platform::BareGl::TileFrame>(
                *bare, BenchTwin::TwinLayer(0, uploads), 0xFF000000u | GameLib::CWorld::kBackgroundColour);
        }
        bare->Show();
        bare->MakeCurrent();
        s_twinBlocks.push_back(BenchTwin::RunBlock([this] { tiles->Draw(); }));
    }

    // The twin goes with the context it drew with, before the application's device and windows go; the
    // figures stay for the report.
    void DestroyGameObjects() override
    {
        s_tileCount = tiles ? static_cast<int>(tiles->DrawCount()) : 0;
        Platform::Gfx::Surface* backBuffer = nullptr;
        if (GetDevice() && GetDevice()->GetBackBuffer(0, 0, Platform::Gfx::BackBufferTypeMono, &backBuffer) ==
                               Platform::Gfx::Ok)
        {
            s_samples = backBuffer->GlSamples();
            backBuffer->Release();
        }
        tiles.reset();
        bare.reset();
        CGameLibApplication::DestroyGameObjects();
    }

    static inline std::vector<BenchTwin::Block> s_projectBlocks;
    static inline std::vector<BenchTwin::Block> s_twinBlocks;
    static inline std::uint64_t s_frames = 0;
    static inline std::uint64_t s_draws = 0;
    static inline int s_tileCount = 0;
    static inline std::uint32_t s_samples = 0;
    static inline std::uint64_t s_resolves = 0;
    static inline std::uint64_t s_sampleFills = 0;

private:
    BenchTwin::Block m_block; // the block under way: its frames' sums
    std::unique_ptr<Platform::BareGl::BareWindow> bare;
    std::unique_ptr<Platform::BareGl::TileFrame> tiles;
    int m_frame = 0;
    int m_round = 0;
    std::uint64_t m_uploadsBefore = 0;
};

void BM_FrameworkFrameVsBareGl(benchmark::State& state)
{
    for (auto _ : state)
    {
        TestProgram::PrepareDisplay();
        const std::filesystem::path previousFolder = std::filesystem::current_path();
        const std::filesystem::path folder = TestProgram::EnterFreshFolder("quarrow-bench-frame-");
        if (FILE* config = std::fopen("config.xml", "wb"))
        {
            std::fprintf(config,
                         "<configuration><application><windowsize><cx>%d</cx><cy>%d</cy></windowsize>"
                         "</application></configuration>\n",
                         FrameworkWidth, FrameworkHeight);
            std::fclose(config);
        }
        const char* arguments[] = {"bench_frame_vs_bare_gl", "-devmode", "true", "-fullscreen", "false"};
        std::string trace;
        // The application binds the main thread to the first processor and leaves it so; the software
        // renderer's threads that later benchmarks start would inherit that.
        const std::uint64_t processors = Platform::GetCurrentThreadProcessors();
        TestProgram::RunProgramEntry(5, const_cast<char**>(arguments), trace);
        Platform::SetCurrentThreadProcessors(processors);
        std::filesystem::current_path(previousFolder);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    using App = AlternatingApplication;
    if (App::s_projectBlocks.empty() || App::s_twinBlocks.empty())
    {
        state.SkipWithError("the application or its twin did not run");
        return;
    }
    const double frames = static_cast<double>(App::s_frames);
    std::printf("\n  framework frame beside its twin, %d × %d, blocks of %d frames, %zu blocks each\n",
                FrameworkWidth, FrameworkHeight, BlockFrames, App::s_projectBlocks.size());
    const BenchTwin::CaseFigures a = BenchTwin::Medians(App::s_projectBlocks);
    const BenchTwin::CaseFigures b = BenchTwin::Medians(App::s_twinBlocks);
    BenchTwin::Report(state, "a", "framework frame, window layer through the device", a,
                      2.0 * App::s_tileCount, static_cast<double>(App::s_draws) / frames);
    BenchTwin::Report(state, "b", "bare OpenGL: its clear, tiles and swap", b, 2.0 * App::s_tileCount,
                      App::s_tileCount);
    std::printf(
        "  (a)'s back buffer has %u samples, per frame %.2f resolves and %.2f copies into the samples\n",
        App::s_samples, static_cast<double>(App::s_resolves) / frames,
        static_cast<double>(App::s_sampleFills) / frames);
    BenchTwin::ReportRatios(state, a, b);
}

// --- (c) and (d): the engine's model frame and its twin ---

using namespace BenchModels;

std::size_t Covered(const std::vector<std::uint32_t>& picture)
{
    return static_cast<std::size_t>(std::count_if(picture.begin(), picture.end(), [](std::uint32_t pixel) {
        return (pixel & 0xFFFFFFu) != (ClearColour & 0xFFFFFFu);
    }));
}

void BM_ModelFrameVsBareGl(benchmark::State& state)
{
    std::vector<BenchTwin::Block> projectBlocks;
    std::vector<BenchTwin::Block> twinBlocks;
    std::uint64_t draws = 0;
    std::uint64_t twinTriangles = 0;
    std::uint64_t twinDraws = 0;
    std::size_t covered[2] = {};
    for (auto _ : state)
    {
        ModelScene scene("FrameVsBareGl");
        ModelFrame frame(scene);
        Platform::Gfx::Device* device = scene.engine.device;
        Platform::ShowWindow(scene.engine.window, Platform::SW_SHOW);
        for (int i = 0; i < 3; ++i)
        {
            frame.Draw();
            frame.Present();
        }
        auto bare = Platform::BareGl::BareWindow::Open("bare", 0, 0, Width, Height);
        if (!bare)
        {
            state.SkipWithError("no bare OpenGL window");
            return;
        }
        const Platform::BareGl::BareScene twinScene = TwinScene(frame);
        Platform::BareGl::SceneFrame twinFrame(*bare, twinScene);
        twinTriangles = twinFrame.TriangleCount();
        float twinTime = 0.0f;
        for (int round = 0; round < Rounds(); ++round)
        {
            bare->Hide();
            const std::uint64_t drawsBefore = device->Counters().drawCalls;
            projectBlocks.push_back(BenchTwin::RunBlock([&frame] {
                frame.Draw();
                frame.Present();
            }));
            draws = (device->Counters().drawCalls - drawsBefore) / BenchTwin::BlockFrames;
            bare->Show();
            bare->MakeCurrent();
            twinBlocks.push_back(BenchTwin::RunBlock([&twinFrame, &twinTime] {
                twinFrame.Draw(twinTime);
                twinTime += 0.016f;
            }));
            twinDraws = twinFrame.DrawCount();
        }
        // Both pictures once more, outside the measured frames: the pixels each covers tell that the
        // twin draws what the engine draws (the engine's back buffer is read before its present).
        frame.Draw();
        Platform::Gfx::Surface* backBuffer = nullptr;
        std::vector<std::uint32_t> picture;
        if (device->GetBackBuffer(0, 0, Platform::Gfx::BackBufferTypeMono, &backBuffer) == Platform::Gfx::Ok)
        {
            Platform::Gfx::ReadSurfacePixels(backBuffer, picture);
            backBuffer->Release();
        }
        frame.Present();
        covered[0] = Covered(picture);
        bare->MakeCurrent();
        twinFrame.Draw(twinTime, &picture);
        covered[1] = Covered(picture);
    }
    std::printf("\n  engine model frame beside its twin, %d × %d, blocks of %d frames, %zu blocks each\n",
                Width, Height, BenchTwin::BlockFrames, projectBlocks.size());
    const BenchTwin::CaseFigures c = BenchTwin::Medians(projectBlocks);
    const BenchTwin::CaseFigures d = BenchTwin::Medians(twinBlocks);
    BenchTwin::Report(state, "c", "engine model frame", c, static_cast<double>(twinTriangles),
                      static_cast<double>(draws));
    BenchTwin::Report(state, "d", "bare OpenGL: the same meshes and draws", d,
                      static_cast<double>(twinTriangles), static_cast<double>(twinDraws));
    BenchTwin::ReportRatios(state, c, d, "c", "d");
    std::printf("  pixels drawn over the clear colour: (c) %zu, (d) %zu\n", covered[0], covered[1]);
}

BENCHMARK(BM_FrameworkFrameVsBareGl)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelFrameVsBareGl)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

Qen::CQenApplication* CreateApplication(Platform::InstanceHandle instance)
{
    return new AlternatingApplication(instance);
}

void DestroyApplication(Qen::CQenApplication* application)
{
    delete application;
}
