// The X display driver on a window the device presents to, as the game's does: its count of the frames
// the window shows (each present counts once; a window left alone and the pointer moving over it count
// nothing), and a key held down past the server's repeat delay, which the window sees pressed once.
#include "tests/platform/gfx/GfxFixture.h"

#include "platform/xtest/XDisplayDriver.h"

#include <chrono>
#include <thread>

#include <unistd.h>

namespace GfxTesting
{
namespace
{

using Platform::XTest::TopLevelWindow;
using Platform::XTest::XDisplayDriver;

int s_keyDowns = 0;
int s_keyUps = 0;

Platform::MessageResult CountKeys(WindowHandle window, std::uint32_t message, Platform::MessageFirst first,
                                  Platform::MessageSecond second)
{
    if (message == Platform::WM_KEYDOWN)
    {
        ++s_keyDowns;
    }
    if (message == Platform::WM_KEYUP)
    {
        ++s_keyUps;
    }
    return Platform::DefWindowProcA(window, message, first, second);
}

class XDisplayDriverTest : public GfxFixture
{
protected:
    // A shown 160 x 120 window with a title no other test's window has, a device presenting to it, and
    // the driver watching it.
    void SetUp() override
    {
        s_keyDowns = 0;
        s_keyUps = 0;
        MakeGraphics();
        ASSERT_FALSE(HasFatalFailure());
        Platform::WindowClass record;
        record.procedure = &CountKeys;
        record.className = kClassName;
        classRegistered = Platform::RegisterClassExA(&record) != 0;
        ASSERT_TRUE(classRegistered);
        const std::string title = "XDisplayDriverTest " + std::to_string(::getpid());
        WindowHandle window =
            Platform::CreateWindowExA(0, kClassName, title.c_str(), Platform::WS_OVERLAPPEDWINDOW, 0, 0, 160,
                                      120, Platform::GetDesktopWindow(), nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        windows.push_back(window);
        PresentParameters parameters = Record(window, 160, 120);
        ASSERT_EQ(Ok, graphics->CreateDevice(0, DeviceType::Hal, window, CreateFlag::HardwareVertexProcessing,
                                             &parameters, &device));
        Platform::ShowWindow(window, Platform::SW_SHOW);
        Pump();
        std::string error;
        driver = XDisplayDriver::Connect(error);
        ASSERT_NE(nullptr, driver) << error;
        // The window shows once the server has mapped it, however long a busy server takes; ctest's time
        // limit ends a wait that never ends.
        while (!driver->FindWindow(title, 0.5, shown))
        {
            Pump();
        }
        driver->WatchFrames(shown);
    }

    // Takes messages until the condition holds; ctest's time limit ends a wait that never ends.
    template <typename Condition> static void PumpUntil(Condition condition)
    {
        for (Pump(); !condition(); Pump())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::unique_ptr<XDisplayDriver> driver;
    TopLevelWindow shown;
};

TEST_F(XDisplayDriverTest, EachPresentCountsOnceAndNothingElseCounts)
{
    EXPECT_EQ(driver->FramesShown(), 0);
    // The pointer crossing the window, the window's messages and the server's own traffic draw nothing.
    for (int step = 0; step < 20; ++step)
    {
        driver->MovePointer(shown.x + 8 * step, shown.y + 6 * step);
        driver->Sync();
        Pump();
    }
    const std::uint32_t colours[] = {0xFF204080u, 0xFF802040u, 0xFF408020u, 0xFF000000u, 0xFFFFFFFFu};
    long presents = 0;
    for (const std::uint32_t colour : colours)
    {
        EXPECT_EQ(driver->FramesShown(), presents);
        ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, colour, 1.0f, 0));
        ASSERT_EQ(Ok, device->Present(nullptr, nullptr, nullptr, nullptr));
        // The present travels on the device's own connection and reaches the server a little later.
        const long counted = ++presents;
        PumpUntil([&] { return driver->FramesShown() >= counted; });
        std::vector<std::uint32_t> pixels;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(driver->Capture(shown, pixels, width, height));
        EXPECT_EQ(pixels[static_cast<std::size_t>(width) * 60 + 80], colour)
            << "the present counted is on show";
    }
    // A frame presented again unchanged is still a frame.
    ASSERT_EQ(Ok, device->Present(nullptr, nullptr, nullptr, nullptr));
    ++presents;
    PumpUntil([&] { return driver->FramesShown() >= presents; });
    driver->Sync();
    Pump();
    EXPECT_EQ(driver->FramesShown(), presents);
}

TEST_F(XDisplayDriverTest, AKeyHeldPastTheRepeatDelayIsPressedOnce)
{
    // Without a window manager the keys go to the window under the pointer.
    driver->MovePointer(shown.x + 80, shown.y + 60);
    driver->Sync();
    ASSERT_TRUE(driver->Key("a", true));
    driver->Sync();
    PumpUntil([] { return s_keyDowns > 0; });
    // Held for well over the server's repeat delay (660 ms unless set otherwise), as a frame of a loaded
    // machine can take.
    const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= held; });
    ASSERT_TRUE(driver->Key("a", false));
    driver->Sync();
    PumpUntil([] { return s_keyUps > 0; });
    EXPECT_EQ(s_keyDowns, 1);
    // Pressed again, the key is pressed again.
    ASSERT_TRUE(driver->Key("a", true));
    ASSERT_TRUE(driver->Key("a", false));
    driver->Sync();
    PumpUntil([] { return s_keyUps > 1; });
    EXPECT_EQ(s_keyDowns, 2);
    EXPECT_FALSE(driver->Key("NoSuchKeyName", true));
}

} // namespace
} // namespace GfxTesting
