#include "tests/platform/gfx/GfxFixture.h"

#include "platform/injection/EventInjection.h"

#include <chrono>
#include <thread>

namespace GfxTesting
{
namespace
{

std::vector<Platform::MessageSecond> clicks;

Platform::MessageResult RecordClicks(Platform::WindowHandle window, std::uint32_t message,
                                     Platform::MessageFirst first, Platform::MessageSecond second)
{
    if (message == Platform::WM_LBUTTONDOWN)
    {
        clicks.push_back(second);
    }
    return Platform::DefWindowProcA(window, message, first, second);
}

using PictureSizeTest = GfxFixture;

// A 640 × 480 back buffer shown in a window whose client area was made 1280 × 960: mouse points
// arrive in back-buffer pixels, as after a mode change.
TEST_F(PictureSizeTest, MousePointsArriveInBackBufferPixels)
{
    MakeGraphics();
    Platform::WindowClass record;
    record.procedure = &RecordClicks;
    record.className = "GfxClicks";
    ASSERT_NE(0, Platform::RegisterClassExA(&record));
    WindowHandle window =
        Platform::CreateWindowExA(0, "GfxClicks", "GfxClicks", Platform::WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    PresentParameters present = Record(window, 640, 480);
    ASSERT_EQ(Ok, graphics->CreateDevice(0, DeviceType::Hal, window, 0, &present, &device));
    ResizeWindowClient(window, 1280, 960);
    Platform::WindowRect client;
    for (int i = 0; i < 500; ++i)
    {
        Pump();
        ASSERT_TRUE(Platform::GetClientRect(window, &client));
        if (client.right == 1280)
        {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(1280, client.right);
    ASSERT_EQ(960, client.bottom);
    EXPECT_EQ(Ok, device->Present(nullptr, nullptr, nullptr, nullptr));

    clicks.clear();
    ASSERT_TRUE(Platform::InjectMouseButton(window, Platform::InjectedButton::Left, true, 1278, 2));
    Pump();
    ASSERT_EQ(1u, clicks.size());
    EXPECT_EQ(639, static_cast<std::int16_t>(Platform::LowWord(static_cast<std::uintptr_t>(clicks[0]))));
    EXPECT_EQ(1, static_cast<std::int16_t>(Platform::HighWord(static_cast<std::uintptr_t>(clicks[0]))));

    EXPECT_EQ(0u, device->Release());
    device = nullptr;
    Platform::DestroyWindow(window);
    Platform::UnregisterClassA("GfxClicks", nullptr);
}

// A 64 × 48 back buffer in a window made wider and then taller: the present shows it scaled evenly and
// centred with black bars, and a click maps back through the same place.
TEST_F(PictureSizeTest, AWindowOfAnotherShapeShowsThePictureCentredWithBlackBars)
{
    MakeGraphics();
    Platform::WindowClass record;
    record.procedure = &RecordClicks;
    record.className = "GfxBars";
    ASSERT_NE(0, Platform::RegisterClassExA(&record));
    WindowHandle window = Platform::CreateWindowExA(0, "GfxBars", "GfxBars", Platform::WS_OVERLAPPEDWINDOW, 0,
                                                    0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    Platform::ShowWindow(window, Platform::SW_SHOW);
    PresentParameters present = Record(window, 64, 48);
    ASSERT_EQ(Ok, graphics->CreateDevice(0, DeviceType::Hal, window, 0, &present, &device));
    struct Case
    {
        int width, height;          // the client area
        Platform::WindowRect shown; // where the picture is
        int clickX, clickY;         // a click in the window
        int pictureX, pictureY;     // where it lands in the picture
    };
    const Case cases[] = {
        {160, 48, {48, 0, 112, 48}, 50, 10, 2, 10},    // wider: bars left and right
        {128, 192, {0, 48, 128, 144}, 127, 50, 63, 1}, // taller: scaled by 2, bars above and below
        {128, 192, {0, 48, 128, 144}, 10, 20, 5, -14}, // on the upper bar: above the picture
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ResizeWindowClient(window, c.width, c.height);
        Platform::WindowRect client;
        for (int i = 0; i < 500; ++i)
        {
            Pump();
            ASSERT_TRUE(Platform::GetClientRect(window, &client));
            if (client.right == c.width && client.bottom == c.height)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(c.width, client.right);
        ASSERT_EQ(c.height, client.bottom);
        ASSERT_EQ(Ok, device->BeginScene());
        ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, 0xFFFF0000u, 1.0f, 0));
        ASSERT_EQ(Ok, device->EndScene());
        ASSERT_EQ(Ok, device->Present(nullptr, nullptr, nullptr, nullptr));
        std::vector<std::uint32_t> pixels;
        int width = 0;
        int height = 0;
        const Result read = ReadWindowPixels(window, pixels, width, height);
        if (read == NotAvailable)
        {
            GTEST_SKIP() << "the display cannot be read back";
        }
        ASSERT_EQ(Ok, read);
        ASSERT_EQ(c.width, width);
        std::size_t wrong = 0;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const bool inside =
                    x >= c.shown.left && x < c.shown.right && y >= c.shown.top && y < c.shown.bottom;
                wrong +=
                    pixels[static_cast<std::size_t>(y * width + x)] != (inside ? 0xFFFF0000u : 0xFF000000u);
            }
        }
        EXPECT_EQ(0u, wrong) << "pixels neither the picture's red inside nor black on the bars";

        clicks.clear();
        ASSERT_TRUE(
            Platform::InjectMouseButton(window, Platform::InjectedButton::Left, true, c.clickX, c.clickY));
        ASSERT_TRUE(
            Platform::InjectMouseButton(window, Platform::InjectedButton::Left, false, c.clickX, c.clickY));
        Pump();
        ASSERT_EQ(1u, clicks.size());
        EXPECT_EQ(c.pictureX,
                  static_cast<std::int16_t>(Platform::LowWord(static_cast<std::uintptr_t>(clicks[0]))));
        EXPECT_EQ(c.pictureY,
                  static_cast<std::int16_t>(Platform::HighWord(static_cast<std::uintptr_t>(clicks[0]))));
    }
    EXPECT_EQ(0u, device->Release());
    device = nullptr;
    Platform::DestroyWindow(window);
    Platform::UnregisterClassA("GfxBars", nullptr);
}

// A full-screen device goes on drawing while its window has no focus (another window in front, a
// resize, the mode switch of a reset), so an uncovered window shows the next frame; only a minimised
// window loses it, and the restored window's device needs a reset.
TEST_F(PictureSizeTest, AFullScreenDeviceIsLostOnlyWhileItsWindowIsMinimised)
{
    MakeGraphics();
    WindowHandle window = OpenWindow(320, 240);
    PresentParameters present = Record(window, 320, 240);
    present.Windowed = 0;
    ASSERT_EQ(Ok, graphics->CreateDevice(0, DeviceType::Hal, window, 0, &present, &device));
    Platform::ShowWindow(window, Platform::SW_SHOWDEFAULT);
    Pump();
    enum class Act
    {
        FocusIn,
        FocusOut,
        Minimise,
        Restore,
        Reset
    };
    struct Step
    {
        Act act;
        Result level;   // TestCooperativeLevel afterwards
        Result present; // Present afterwards
    };
    // Other test programs may share the display: the focus is given and taken explicitly.
    const Step steps[] = {
        {Act::FocusIn, Ok, Ok},
        {Act::FocusOut, Ok, Ok},
        {Act::FocusIn, Ok, Ok},
        {Act::Minimise, DeviceLost, DeviceLost},
        {Act::FocusIn, DeviceLost, DeviceLost}, // still minimised
        {Act::Restore, DeviceNotReset, DeviceLost},
        {Act::Reset, Ok, Ok},
        {Act::FocusOut, Ok, Ok}, // the focus gone in the reset's mode switch
        {Act::FocusIn, Ok, Ok},
        {Act::FocusOut, Ok, Ok},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.act)
        {
        case Act::FocusIn:
        case Act::FocusOut:
            ASSERT_TRUE(Platform::InjectFocus(window, step.act == Act::FocusIn));
            break;
        case Act::Minimise:
            ASSERT_TRUE(Platform::InjectMinimise(window));
            break;
        case Act::Restore:
            ASSERT_TRUE(Platform::InjectRestore(window));
            break;
        case Act::Reset:
            ASSERT_EQ(Ok, device->Reset(&present));
            break;
        }
        Pump();
        EXPECT_EQ(step.level, device->TestCooperativeLevel());
        EXPECT_EQ(step.present, device->Present(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(step.level, device->TestCooperativeLevel()) << "a present changes nothing";
    }
}

} // namespace
} // namespace GfxTesting
