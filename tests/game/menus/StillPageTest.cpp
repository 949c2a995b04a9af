// A page where nothing moves costs only its clears, draws and present: no tile of the window layers is
// uploaded again, and with the default antialiasing the multisampled back buffer is neither filled nor
// resolved, since no draw needs its samples.

#include "engine/EngineController.h"
#include "framework/UIScreen.h"
#include "game/application/QuarrowUI.h"
#include "game/menus/BookMenuScreen.h"
#include "game/menus/GiantBookUIScreen.h"
#include "game/screen/ScreenFader.h"
#include "game/world/QuarrowWorld.h"
#include "platform/gfx/Device.h"
#include "tests/game/harness/GameHarness.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace
{

using GameTesting::GameHarness;
using GameTesting::GameSettings;

TEST(StillPageTest, TheStillMainMenuUploadsNoTileAndNeverTouchesTheSamples)
{
    GameSettings settings;
    settings.config = {{"graphic/antialiasing", "2"}};
    GameHarness game(settings);
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.SwitchTo("mainmenu"));
    ASSERT_TRUE(game.RunUntil(
        [&] {
            auto* page = dynamic_cast<CBookMenuScreen*>(game.Screens().FindScreen("mainmenu"));
            const UILib::CWindow* book = CGiantBookUIScreen::GetBook();
            return game.Screens().GetCurrentScreenName() == "mainmenu" && page != nullptr &&
                   page->GetStates().GetCurrentStateName() == "MainMenu" &&
                   !game.UI().GetFader()->IsFading() &&
                   !(book != nullptr && book->IsAnyAnimationPlaying(true));
        },
        "the main menu standing still"));
    ASSERT_TRUE(game.RunFrames(10));

    Platform::Gfx::Device* device = game.World().GetOwner()->GetDevice();
    Platform::Gfx::Surface* backBuffer = nullptr;
    ASSERT_EQ(Platform::Gfx::Ok, device->GetBackBuffer(0, 0, 0, &backBuffer));
    EXPECT_GT(backBuffer->GlSamples(), 0u) << "the default antialiasing multisamples the back buffer";
    backBuffer->Release();

    const Platform::Gfx::DeviceCounters before = device->Counters();
    const std::uint64_t uploads = GameHarness::TileUploads();
    constexpr int kFrames = 30;
    ASSERT_TRUE(game.RunFrames(kFrames));
    const Platform::Gfx::DeviceCounters& after = device->Counters();
    // Every frame still clears, draws the window layer and presents.
    EXPECT_EQ(before.presents + kFrames, after.presents);
    EXPECT_GE(after.clears - before.clears, static_cast<std::uint64_t>(kFrames));
    EXPECT_GE(after.drawCalls - before.drawCalls, static_cast<std::uint64_t>(kFrames));
    // What it no longer does.
    EXPECT_EQ(uploads, GameHarness::TileUploads());
    EXPECT_EQ(before.resolves, after.resolves);
    EXPECT_EQ(before.sampleFills, after.sampleFills);
    EXPECT_EQ(before.depthClearsDone, after.depthClearsDone);
}

} // namespace
