// A device with one head draws its back buffer where it is shown: frames are presented without copying
// the picture into the window, and the window shows each frame upright.

#include "tests/platform/gfx/DrawFixture.h"

namespace GfxTesting
{
namespace
{

constexpr std::uint32_t kWidth = 64;
constexpr std::uint32_t kHeight = 48;
constexpr std::uint32_t kBackground = 0xFF204060u;
constexpr std::uint32_t kScene = 0xFFC03020u;
constexpr std::uint32_t kLayer = 0xFF20C040u;

class WindowPictureTest : public DrawFixture
{
protected:
    void SetUp() override {}

    // A device on one shown window of the back buffer's size.
    void Start(bool multisampled)
    {
        MakeGraphics();
        ASSERT_FALSE(HasFatalFailure());
        PresentParameters record = Record(OpenWindow(kWidth, kHeight), kWidth, kHeight);
        Platform::ShowWindow(record.hDeviceWindow, Platform::SW_SHOW);
        if (multisampled)
        {
            std::uint32_t levels = 0;
            if (Failed(graphics->CheckDeviceMultiSampleType(0, DeviceType::Hal, Format::X8R8G8B8, true,
                                                            MultiSample::NonMaskable, &levels)))
            {
                GTEST_SKIP() << "no multisampling here";
            }
            record.MultiSampleType = MultiSample::NonMaskable;
        }
        ASSERT_EQ(Ok, graphics->CreateDevice(0, DeviceType::Hal, record.hDeviceWindow, 0, &record, &device));
        MakePrograms();
    }

    // As the game draws a frame: the clear, the scene (tested against the depth buffer, antialiased where
    // the back buffer is multisampled) in the left half, the window layer (neither) across the top. The
    // layer may also come first, the scene then drawn over the picture it left.
    void DrawFrame(bool scene, std::uint32_t layer = kLayer, bool layerFirst = false)
    {
        ASSERT_EQ(Ok,
                  device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, kBackground, 1.0f, 0));
        const auto drawLayer = [&] {
            device->SetRenderState(RenderState::ZEnable, 0);
            device->SetRenderState(RenderState::MultiSampleAntialias, 0);
            EXPECT_EQ(Ok, DrawQuad(23.5f, 3.5f, 55.5f, 11.5f, 0.5f, layer, colourProgram));
        };
        if (layerFirst)
        {
            drawLayer();
        }
        if (scene)
        {
            device->SetRenderState(RenderState::ZEnable, 1);
            device->SetRenderState(RenderState::MultiSampleAntialias, 1);
            EXPECT_EQ(Ok, DrawQuad(-0.5f, 15.5f, 31.5f, 39.5f, 0.5f, kScene, colourProgram));
        }
        drawLayer();
    }

    // The picture of a frame at a few places: the layer near the top, the scene below it, the background
    // above, beside and below them.
    static void ExpectFrame(const std::vector<std::uint32_t>& pixels, bool scene, std::uint32_t layer,
                            const char* where)
    {
        ASSERT_EQ(kWidth * kHeight, pixels.size()) << where;
        const auto at = [&](std::uint32_t x, std::uint32_t y) {
            return pixels[y * kWidth + x] | 0xFF000000u;
        };
        EXPECT_EQ(layer, at(40, 6)) << where;
        EXPECT_EQ(scene ? kScene : kBackground, at(10, 30)) << where;
        EXPECT_EQ(kBackground, at(10, 12)) << where;
        EXPECT_EQ(kBackground, at(40, 40)) << where;
        EXPECT_EQ(kBackground, at(40, 1)) << where;
    }

    // Releases the device and everything made for it, so that the next case starts afresh.
    void Finish()
    {
        DrawFixture::TearDown();
        target = nullptr;
        vertexProgram = nullptr;
        colourProgram = nullptr;
        textureProgram = nullptr;
        declaration = nullptr;
        device = nullptr;
        graphics = nullptr;
        windows.clear();
        classRegistered = false;
    }

    // What the window shows; false when this display cannot be read back.
    bool WindowPicture(std::vector<std::uint32_t>& pixels)
    {
        int width = 0;
        int height = 0;
        const Result read = ReadWindowPixels(windows.front(), pixels, width, height);
        EXPECT_TRUE(read == Ok || read == NotAvailable);
        return read == Ok;
    }
};

TEST_F(WindowPictureTest, FramesArePresentedWithoutCopyingWhereNothingNeedsTheBackBuffersOwnStorage)
{
    struct Case
    {
        const char* what;
        bool multisampled;
        bool scene;
        bool layerFirst;
        std::uint64_t copies;   // whole pictures copied into or out of the window, per frame
        std::uint64_t resolves; // per frame
    };
    const Case cases[] = {
        {"single-sample window layer", false, false, false, 0, 0},
        {"multisampled window layer: the samples are never touched", true, false, false, 0, 0},
        {"multisampled scene and window layer: resolved once, into the window", true, true, false, 0, 1},
        {"single-sample scene and window layer: the scene needs the back buffer's depth buffer", false, true,
         false, 1, 0},
        {"multisampled layer, scene and layer again: the picture taken out of the window once", true, true,
         true, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start(c.multisampled);
        if (IsSkipped())
        {
            return;
        }
        ASSERT_FALSE(HasFatalFailure());
        for (int frame = 0; frame < 2; ++frame)
        {
            const DeviceCounters before = device->Counters();
            DrawFrame(c.scene, kLayer, c.layerFirst);
            ASSERT_EQ(Ok, device->Present(nullptr, nullptr, nullptr, nullptr));
            EXPECT_EQ(c.copies, device->Counters().pictureCopies - before.pictureCopies);
            EXPECT_EQ(c.resolves, device->Counters().resolves - before.resolves);
            std::vector<std::uint32_t> shown;
            if (WindowPicture(shown))
            {
                ExpectFrame(shown, c.scene, kLayer, "the window");
            }
        }
        Finish();
    }
}

TEST_F(WindowPictureTest, ABackBufferReadAfterItsPresentKeepsItsLaterPicturesForReading)
{
    Start(true);
    if (IsSkipped())
    {
        return;
    }
    ASSERT_FALSE(HasFatalFailure());
    DrawFrame(true);
    ASSERT_EQ(Ok, device->Present(nullptr, nullptr, nullptr, nullptr));
    ExpectFrame(BackBufferPixels(), true, kLayer, "the back buffer after the present");

    constexpr std::uint32_t kOtherLayer = 0xFFE0E020u;
    for (int frame = 0; frame < 2; ++frame)
    {
        const std::uint64_t copies = device->Counters().pictureCopies;
        DrawFrame(true, kOtherLayer);
        ASSERT_EQ(Ok, device->Present(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(copies + 1, device->Counters().pictureCopies) << "frame " << frame;
        ExpectFrame(BackBufferPixels(), true, kOtherLayer, "the back buffer after a later present");
        std::vector<std::uint32_t> shown;
        if (WindowPicture(shown))
        {
            ExpectFrame(shown, true, kOtherLayer, "the window");
        }
    }
}

} // namespace
} // namespace GfxTesting
