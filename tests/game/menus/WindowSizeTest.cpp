// At a window size other than 1024 x 768 the back buffer and the window system's root take that size, and
// the pages drawn for 1024 x 768 stand in its middle over their dark backdrop: the middle of the frame is
// the picture the same page gives at 1024 x 768, the rest one dark colour (never the white or grey of an
// uncovered screen), and a button is pressed where it shows. A window the window manager resized shows
// the picture scaled evenly with black bars, and a click on a button where it shows presses it.

#include "game/application/QuarrowUI.h"
#include "game/menus/BookMenuScreen.h"
#include "game/menus/GiantBookUIScreen.h"
#include "game/screen/ScreenFader.h"
#include "platform/display/DisplayState.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/game/menus/MenuTestSupport.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using BaseLib::CPoint;
using GameTesting::GameHarness;
using GameTesting::GameSettings;
using GameTesting::Pixels;

constexpr int kPageWidth = 1024;
constexpr int kPageHeight = 768;

struct Frame
{
    Pixels pixels;
    int width = 0;
    int height = 0;
};

// The game at the window size, on a screen that has settled (no fade, no page turning).
::testing::AssertionResult ShowSettled(GameHarness& game, const std::string& screen)
{
    game.AddProfile("Ada");
    if (!game.SwitchTo(screen))
    {
        return ::testing::AssertionFailure() << "no screen " << screen;
    }
    auto settled = game.RunUntil(
        [&] {
            auto* page = dynamic_cast<CBookMenuScreen*>(game.Screens().GetCurrentScreen());
            const UILib::CWindow* book = CGiantBookUIScreen::GetBook();
            return game.Screens().GetCurrentScreenName() == screen && !game.UI().GetFader()->IsFading() &&
                   (page == nullptr || page->GetStates().GetCurrentStateName() == "MainMenu") &&
                   !(book != nullptr && book->IsAnyAnimationPlaying(true));
        },
        screen + " settled");
    return settled ? game.RunFrames(5) : settled;
}

Frame Read(GameHarness& game)
{
    Frame frame;
    frame.pixels = game.ReadFrame(frame.width, frame.height);
    return frame;
}

std::uint32_t At(const Frame& frame, int x, int y)
{
    return frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                        static_cast<std::size_t>(x)] &
           0xFFFFFFu;
}

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > 2)
        {
            return false;
        }
    }
    return true;
}

// Each page at 1280 x 1024 and 1920 x 1080 against the same page at 1024 x 768.
TEST(WindowSizeTest, PagesStandInTheMiddleOverTheirDarkBackdropAtAnyWindowSize)
{
    struct Size
    {
        int width, height;
    };
    for (const char* screen : {"mainmenu", "filemenu", "treasury"})
    {
        SCOPED_TRACE(screen);
        Frame page;
        {
            GameHarness game;
            ASSERT_TRUE(game.Start());
            ASSERT_TRUE(ShowSettled(game, screen));
            page = Read(game);
            ASSERT_EQ(kPageWidth, page.width);
        }
        for (const Size size : {Size{1280, 1024}, Size{1920, 1080}})
        {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
            GameSettings settings;
            settings.width = size.width;
            settings.height = size.height;
            GameHarness game(settings);
            ASSERT_TRUE(game.Start());
            ASSERT_TRUE(ShowSettled(game, screen));
            const Frame frame = Read(game);
            ASSERT_EQ(size.width, frame.width) << "the back buffer takes the window's size";
            ASSERT_EQ(size.height, frame.height);
            GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR,
                                      std::string("windowsize_") + screen + "_" + std::to_string(size.width),
                                      frame.width, frame.height, frame.pixels);
            const int left = (size.width - kPageWidth) / 2;
            const int top = (size.height - kPageHeight) / 2;
            const std::uint32_t backdrop = At(frame, 0, 0);
            EXPECT_LT(((backdrop >> 16) & 0xFFu) + ((backdrop >> 8) & 0xFFu) + (backdrop & 0xFFu), 3u * 64u)
                << std::hex << backdrop << " is no dark backdrop";
            int otherThanThePage = 0;
            int otherThanTheBackdrop = 0;
            for (int y = 0; y < frame.height; ++y)
            {
                for (int x = 0; x < frame.width; ++x)
                {
                    const bool inPage =
                        x >= left && x < left + kPageWidth && y >= top && y < top + kPageHeight;
                    if (inPage)
                    {
                        otherThanThePage += !Near(At(frame, x, y), At(page, x - left, y - top));
                    }
                    else
                    {
                        otherThanTheBackdrop += At(frame, x, y) != backdrop;
                    }
                }
            }
            EXPECT_EQ(0, otherThanThePage) << "pixels of the middle unlike the page at 1024 x 768";
            EXPECT_EQ(0, otherThanTheBackdrop) << "pixels around the page unlike the backdrop";
        }
    }
}

// The book at a larger window: a press on a button where it shows presses it.
TEST(WindowSizeTest, AButtonOfTheBookIsPressedWhereItShowsAtALargerWindow)
{
    GameSettings settings;
    settings.width = 1920;
    settings.height = 1080;
    GameHarness game(settings);
    ASSERT_TRUE(game.Start());
    MenuTesting::AddStandIns(game, {"options"});
    ASSERT_TRUE(ShowSettled(game, "mainmenu"));
    const UILib::CWindow* button = GameHarness::FindShownWindow("optionsbutton");
    ASSERT_NE(nullptr, button);
    const CPoint at = game.CentreOf(*button);
    EXPECT_GT(at.x, (1920 - kPageWidth) / 2) << "the button stands in the middle of the window";
    ASSERT_TRUE(game.Click(at));
    ASSERT_TRUE(
        game.RunUntil([&] { return game.Screens().GetCurrentScreenName() == "options"; }, "the options"));
}

// The window manager made the window wider than the back buffer: the picture shows scaled evenly in the
// middle with black bars beside it, and a click where the button shows presses it.
TEST(WindowSizeTest, AResizedWindowShowsThePictureBetweenBlackBarsAndTakesClicksWhereButtonsShow)
{
    GameHarness game;
    ASSERT_TRUE(game.Start());
    MenuTesting::AddStandIns(game, {"options"});
    ASSERT_TRUE(ShowSettled(game, "mainmenu"));
    Platform::Gfx::ResizeWindowClient(game.Window(), 1280, 720);
    ASSERT_TRUE(game.RunUntil(
        [&] {
            Platform::WindowRect client;
            return Platform::GetClientRect(game.Window(), &client) && client.right == 1280 &&
                   client.bottom == 720;
        },
        "the window resized"));
    ASSERT_TRUE(game.RunFrames(2));
    std::vector<std::uint32_t> shown;
    int width = 0;
    int height = 0;
    const Platform::Gfx::Result read = Platform::Gfx::ReadWindowPixels(game.Window(), shown, width, height);
    if (read == Platform::Gfx::NotAvailable)
    {
        GTEST_SKIP() << "the display cannot be read back";
    }
    ASSERT_EQ(Platform::Gfx::Ok, read);
    ASSERT_EQ(1280, width);
    // 1024 x 768 scaled to 960 x 720 in the middle: bars of 160 pixels either side.
    const Platform::WindowRect area = Platform::PictureArea(kPageWidth, kPageHeight, 1280, 720);
    EXPECT_EQ(160, area.left);
    EXPECT_EQ(1120, area.right);
    int bars = 0;
    int notBlack = 0;
    for (int y = 0; y < height; ++y)
    {
        for (const int x : {0, 80, 159, 1120, 1200, 1279})
        {
            ++bars;
            notBlack += (shown[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFu) != 0;
        }
    }
    EXPECT_EQ(0, notBlack) << "of " << bars << " bar pixels";

    const UILib::CWindow* button = GameHarness::FindShownWindow("optionsbutton");
    ASSERT_NE(nullptr, button);
    ASSERT_TRUE(game.Click(game.CentreOf(*button)));
    ASSERT_TRUE(
        game.RunUntil([&] { return game.Screens().GetCurrentScreenName() == "options"; }, "the options"));
}

} // namespace
