// The benchmarks' bare OpenGL twin of the engine's model frame (bench_frame_vs_bare_gl) draws the frame's
// picture with its draws, clears and copy into the window: a change to either side fails here until the
// other follows.
#include "bench/twin/ModelFrameTwin.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/Picture.h"
#include "platform/gfx/Surface.h"
#include "platform/os/Window.h"
#include "tests/support/PictureDifferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{

using namespace BenchModels;

TEST(ModelFrameTwinTest, TheTwinDrawsTheEngineFramesPictureWithItsDrawsAndClears)
{
    ModelScene scene("ModelFrameTwinTest");
    ModelFrame frame(scene);
    Platform::Gfx::Device* device = scene.engine.device;
    Platform::ShowWindow(scene.engine.window, Platform::SW_SHOW);
    frame.Draw(); // the driver's programs are made
    frame.Present();

    // A frame whose time falls between the animation's keys: the twin turns its joints between the keys
    // the engine kept.
    frame.frame = 7;
    const float time = frame.AnimationTime(0);
    const Platform::Gfx::DeviceCounters before = device->Counters();
    frame.Draw();
    const Platform::Gfx::DeviceCounters after = device->Counters();
    Platform::Gfx::Surface* backBuffer = nullptr;
    ASSERT_EQ(Platform::Gfx::Ok, device->GetBackBuffer(0, 0, Platform::Gfx::BackBufferTypeMono, &backBuffer));
    std::vector<std::uint32_t> drawn;
    EXPECT_EQ(Platform::Gfx::Ok, Platform::Gfx::ReadSurfacePixels(backBuffer, drawn));
    backBuffer->Release();
    frame.Present();
    const Platform::Gfx::DeviceCounters presented = device->Counters();

    auto window = Platform::BareGl::BareWindow::Open("twin", 0, 0, Width, Height);
    ASSERT_TRUE(window);
    Platform::BareGl::SceneFrame twin(*window, TwinScene(frame));
    std::vector<std::uint32_t> picture;
    twin.Draw(time, &picture);
    EXPECT_EQ(after.drawCalls - before.drawCalls, twin.DrawCount());
    EXPECT_EQ(after.clears - before.clears, twin.ClearCount());
    EXPECT_EQ(presented.resolves, before.resolves) << "neither side resolves samples";
    EXPECT_EQ(after.pictureCopies, before.pictureCopies) << "the picture is drawn where it was cleared";
    EXPECT_EQ(presented.pictureCopies - before.pictureCopies, twin.CopyCount())
        << "both copy the picture they drew with depth into the window";

    ASSERT_EQ(drawn.size(), picture.size());
    const auto [differing, worst] = TestSupport::PictureDifferences(drawn, picture);
    const auto covered =
        static_cast<std::size_t>(std::count_if(drawn.begin(), drawn.end(), [](std::uint32_t pixel) {
            return (pixel & 0xFFFFFFu) != (ClearColour & 0xFFFFFFu);
        }));
    EXPECT_GT(covered * 40, drawn.size()) << "the models are in the picture";
    // Rounding apart, only pixels on the edges of faces may differ.
    EXPECT_LE(differing * 200, drawn.size())
        << "pixels off by more than 2: " << differing << ", worst " << worst;
}

} // namespace
