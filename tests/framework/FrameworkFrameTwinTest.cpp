// The benchmarks' bare OpenGL twin of the framework's frame (bench_frame_vs_bare_gl) draws the frame's
// picture with its draws, clears, resolves, copies and tiles: a change to either side fails here until
// the other follows.
#include "bench/twin/WindowLayerTwin.h"
#include "engine/DisplayHead.h"
#include "engine/QenApplication.h"
#include "framework/World.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Picture.h"
#include "platform/gfx/Surface.h"
#include "platform/os/Window.h"
#include "tests/framework/PlainApplication.h"
#include "tests/support/ApplicationTest.h"
#include "tests/support/PictureDifferences.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace
{

using Platform::Gfx::DeviceCounters;

// The size matches the config.xml the test writes. kFrames is both the number of frames the upload
// count is averaged over and the number of frames the twin draws.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 20;

// The bench's framework frame: the world's clear and the plain screen's window layer, at the bench's size
// and switches, the default antialiasing. After a few frames it keeps one frame's counters, the tile
// uploads of kFrames frames and the picture of one more frame drawn as Render draws it, read before the
// present.
class TwinnedApplication : public FrameworkTesting::PlainApplication
{
public:
    // Runs with developer mode on and full screen off, the bench's switches.
    TwinnedApplication()
        : PlainApplication(Platform::GetModuleHandleA(nullptr), true, "-devmode true -fullscreen false")
    {}

    // Ticks 1 to 4 run normally. Tick 5 is measured as one frame's counters and starts the upload
    // count. Ticks 6 to 5+kFrames run normally. The next tick draws by hand and quits. With
    // kFrames 20, uploads cover ticks 6 to 25, and tick 26 draws the picture.
    void Tick() override
    {
        Platform::Gfx::Device* device = GetDevice();
        ++ticks;
        if (ticks == 5)
        {
            const DeviceCounters before = device->Counters();
            CGameLibApplication::Tick();
            frame = Difference(before, device->Counters());
            uploadsBefore = BenchTwin::TileUploads();
            return;
        }
        if (ticks < 6 + kFrames)
        {
            CGameLibApplication::Tick();
            return;
        }
        // Uploads counted after tick 5 through tick 25, divided by the 20 frames in that span.
        uploadsPerFrame = static_cast<double>(BenchTwin::TileUploads() - uploadsBefore) / kFrames;
        // Render's steps, the picture read before the present.
        GameLib::CUserInterface* ui = GetUserInterface();
        ASSERT_TRUE(Platform::Gfx::Succeeded(device->BeginScene()));
        GetHeads()[0]->BeginFrame();
        ui->ClearBackground();
        ui->RenderScene(0);
        // Bracketing RenderWindows with the draw counter isolates the window layer's own draws
        // from the scene's.
        const std::uint64_t drawsBefore = device->Counters().drawCalls;
        ui->RenderWindows(0);
        layerDraws = device->Counters().drawCalls - drawsBefore;
        ui->RenderDebugGui(0);
        device->EndScene();
        // The back buffer is read after EndScene but before Present, so it still holds the frame
        // just rendered.
        Platform::Gfx::Surface* backBuffer = nullptr;
        ASSERT_EQ(Platform::Gfx::Ok,
                  device->GetBackBuffer(0, 0, Platform::Gfx::BackBufferTypeMono, &backBuffer));
        EXPECT_EQ(Platform::Gfx::Ok, Platform::Gfx::ReadSurfacePixels(backBuffer, picture));
        // Drops the reference GetBackBuffer handed out.
        backBuffer->Release();
        // The layer is built from the measured upload rate and is later passed to the bare OpenGL
        // frame.
        layer = BenchTwin::TwinLayer(0, uploadsPerFrame);
        GetHeads()[0]->Present();
        // Quit ends RunApplication after this single hand-drawn frame.
        Quit();
    }

    // Only these five counters are subtracted; any other field of the result keeps its default.
    static DeviceCounters Difference(const DeviceCounters& before, const DeviceCounters& after)
    {
        DeviceCounters out;
        out.drawCalls = after.drawCalls - before.drawCalls;
        out.clears = after.clears - before.clears;
        out.resolves = after.resolves - before.resolves;
        out.pictureCopies = after.pictureCopies - before.pictureCopies;
        out.presents = after.presents - before.presents;
        return out;
    }

    int ticks = 0;
    DeviceCounters frame;
    std::uint64_t uploadsBefore = 0;
    double uploadsPerFrame = 0.0;
    std::uint64_t layerDraws = 0;
    std::vector<std::uint32_t> picture;
    Platform::BareGl::WindowLayer layer;
};

using FrameworkFrameTwinTest = TestSupport::ApplicationTest;

TEST_F(FrameworkFrameTwinTest, TheTwinDrawsTheFrameworkFramesPictureWithItsCountersAndTiles)
{
    // The file is written before the application starts, so start-up reads 1024x768.
    std::ofstream("config.xml") << "<configuration><application><windowsize><cx>" << kWidth << "</cx><cy>"
                                << kHeight << "</cy></windowsize></application></configuration>\n";
    TwinnedApplication application;
    Qen::RunApplication(&application);
    // One 32-bit value per pixel: 1024 × 768 = 786432 entries.
    ASSERT_EQ(static_cast<std::size_t>(kWidth * kHeight), application.picture.size());

    auto window = Platform::BareGl::BareWindow::Open("twin", 0, 0, kWidth, kHeight);
    ASSERT_TRUE(window);
    Platform::BareGl::TileFrame twin(*window, application.layer,
                                     0xFF000000u | GameLib::CWorld::kBackgroundColour);
    std::vector<std::uint32_t> picture;
    std::uint64_t twinUploads = 0;
    for (int i = 0; i < kFrames; ++i)
    {
        // Only the last of the kFrames draws is read back, as the one application frame. Every
        // draw adds to the upload total.
        twin.Draw(i + 1 == kFrames ? &picture : nullptr);
        twinUploads += twin.Layer().TilesUploaded();
    }
    const DeviceCounters& frame = application.frame;
    EXPECT_EQ(1u, frame.presents);
    EXPECT_EQ(frame.drawCalls, twin.DrawCount());
    EXPECT_EQ(application.layerDraws, twin.Layer().DrawCount());
    EXPECT_GT(twin.Layer().DrawCount(), 0u) << "the box is drawn";
    EXPECT_EQ(frame.clears, twin.ClearCount());
    EXPECT_EQ(frame.resolves, 0u) << "the twin resolves no samples";
    EXPECT_EQ(frame.pictureCopies, 0u) << "the twin copies no picture";
    // Totals over 20 frames are compared within one upload, because the application side is an
    // average times kFrames.
    EXPECT_NEAR(application.uploadsPerFrame * kFrames, static_cast<double>(twinUploads), 1.0);

    ASSERT_EQ(application.picture.size(), picture.size());
    const auto [differing, worst] = TestSupport::PictureDifferences(application.picture, picture);
    // PictureDifferences returns how many pixels differ beyond its tolerance and the worst
    // difference. The frame passes only when no pixel differs.
    EXPECT_EQ(0u, differing) << "pixels off by more than 2: " << differing << ", worst " << worst;
}

} // namespace
