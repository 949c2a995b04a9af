/*
 * Sets up and tears down the graphics object, the windows and the device that every graphics test
 * needs. MakeDevice chains MakeGraphics, OpenWindow and Record into CreateDevice. Pixels and
 * BackBufferPixels read surfaces back as 32-bit values. TearDown undoes whatever was made, using
 * the flags and pointers left behind, so a test that failed halfway still cleans up.
 */
#pragma once

#include "platform/display/DisplayState.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Graphics.h"
#include "platform/gfx/Picture.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/SwapChain.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace GfxTesting
{

using namespace Platform::Gfx;

// A graphics object, windows and a device over them; everything is released in the order the
// application uses (device, windows, graphics object).
class GfxFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (device)
        {
            // A count other than 0 means something still holds the device, such as an object a
            // test did not release.
            EXPECT_EQ(0u, device->Release());
        }
        for (WindowHandle window : windows)
        {
            Platform::DestroyWindow(window);
        }
        if (classRegistered)
        {
            // Only when registration succeeded, which classRegistered records.
            Platform::UnregisterClassA(kClassName, nullptr);
        }
        if (graphics)
        {
            graphics->Release();
        }
        StopSimulatingAdapters();
    }

    void MakeGraphics()
    {
        graphics = CreateGraphics(32);
        // On failure graphics stays null; MakeDevice checks HasFatalFailure before touching it.
        ASSERT_NE(nullptr, graphics);
    }

    // A window of the window layer with that client size (at that place on the screen); made after the
    // graphics object, as the application does.
    WindowHandle OpenWindow(int width, int height, int x = 0, int y = 0)
    {
        // The class is registered once per fixture; if registration fails, the next call tries
        // again.
        if (!classRegistered)
        {
            Platform::WindowClass record;
            record.procedure = &Platform::DefWindowProcA;
            record.className = kClassName;
            classRegistered = Platform::RegisterClassExA(&record) != 0;
            EXPECT_TRUE(classRegistered);
        }
        WindowHandle window =
            Platform::CreateWindowExA(0, kClassName, kClassName, Platform::WS_OVERLAPPEDWINDOW, x, y, width,
                                      height, Platform::GetDesktopWindow(), nullptr, nullptr, nullptr);
        EXPECT_NE(nullptr, window);
        // Recorded even if null, so TearDown destroys every window that was opened.
        windows.push_back(window);
        return window;
    }

    // Takes every waiting message and hands it to its window.
    static void Pump()
    {
        Platform::Message message;
        // At most 1000 messages, so a window that keeps posting cannot hang the test.
        for (int i = 0; i < 1000 && Platform::PeekMessageA(&message, nullptr, 0, 0, Platform::PM_REMOVE); ++i)
        {
            Platform::TranslateMessage(&message);
            Platform::DispatchMessageA(&message);
            if (message.message == Platform::WM_PAINT)
            {
                // Clears the update region, so the same paint is not handed out again.
                Platform::ValidateRect(message.window, nullptr);
            }
        }
    }

    static PresentParameters Record(WindowHandle window, std::uint32_t width, std::uint32_t height)
    {
        PresentParameters record;
        record.BackBufferWidth = width;
        record.BackBufferHeight = height;
        // Windowed, X8R8G8B8 back buffer with an automatic D24S8 depth buffer, presenting
        // immediately.
        record.BackBufferFormat = Format::X8R8G8B8;
        record.hDeviceWindow = window;
        record.Windowed = 1;
        record.EnableAutoDepthStencil = 1;
        record.AutoDepthStencilFormat = Format::D24S8;
        record.PresentationInterval = PresentInterval::Immediate;
        return record;
    }

    // Graphics object, one 64 × 48 window and a device drawing into it.
    void MakeDevice(std::uint32_t width = 64, std::uint32_t height = 48)
    {
        MakeGraphics();
        // An ASSERT in MakeGraphics only returns from it, so this stops MakeDevice before it uses
        // a null graphics object.
        ASSERT_FALSE(HasFatalFailure());
        PresentParameters record =
            Record(OpenWindow(static_cast<int>(width), static_cast<int>(height)), width, height);
        // The device window doubles as the focus window passed to CreateDevice.
        ASSERT_EQ(Ok, graphics->CreateDevice(0, DeviceType::Hal, record.hDeviceWindow,
                                             CreateFlag::HardwareVertexProcessing, &record, &device));
    }

    std::vector<std::uint32_t> Pixels(Surface* surface)
    {
        std::vector<std::uint32_t> pixels;
        // On failure the test is marked failed and whatever the vector holds is returned.
        EXPECT_EQ(Ok, ReadSurfacePixels(surface, pixels));
        return pixels;
    }

    std::vector<std::uint32_t> BackBufferPixels()
    {
        Surface* backBuffer = nullptr;
        EXPECT_EQ(Ok, device->GetBackBuffer(0, 0, BackBufferTypeMono, &backBuffer));
        std::vector<std::uint32_t> pixels = Pixels(backBuffer);
        // GetBackBuffer hands out a reference, released here once the pixels are copied.
        backBuffer->Release();
        return pixels;
    }

    static std::string OutputPath(const std::string& name)
    {
        // QUARROW_TEST_OUTPUT_DIR comes from the build; the directory is created on first use and
        // left alone after that.
        std::filesystem::create_directories(QUARROW_TEST_OUTPUT_DIR);
        return std::string(QUARROW_TEST_OUTPUT_DIR) + "/" + name;
    }

    Graphics* graphics = nullptr;
    Device* device = nullptr;
    static constexpr const char* kClassName = "GfxTest";
    std::vector<WindowHandle> windows;
    bool classRegistered = false;
};

} // namespace GfxTesting
