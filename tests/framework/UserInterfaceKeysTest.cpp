// Runs driven by keys injected into head 0's window. They read the keyboard through the window's focus,
// so they run alone on the display.
#include "framework/FramerateGraph.h"
#include "platform/injection/EventInjection.h"
#include "platform/os/DebugOutput.h"
#include "sound/SoundDevice.h"
#include "sound/SoundDeviceRegistry.h"
#include "sound/Voice.h"
#include "tests/framework/ControllerRunFixture.h"
#include "tests/framework/PictureFile.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace FrameworkTesting
{
namespace
{

class ControllerKeysTest : public ControllerRunTest
{
protected:
    // Gives head 0's window the focus with the lock toggles as asked.
    static void Focus(TestApplication& application, bool capsLock = false, bool scrollLock = false)
    {
        // The lock toggles are set before the focus arrives, so the window takes the new state
        // when it gains focus. Dropping the focus and then taking it again gives a gain of focus
        // even if the window already had it.
        Platform::InjectLockState(capsLock, false, scrollLock);
        Platform::InjectFocus(application.Window(0), false);
        Platform::InjectFocus(application.Window(0), true);
    }
    static void Key(TestApplication& application, const char* name, bool down)
    {
        // A failed injection is reported with the key's name. As a gtest ASSERT inside a helper,
        // it returns only from this helper, and the calling test goes on.
        ASSERT_TRUE(Platform::InjectKey(application.Window(0), name, down)) << name;
    }

    // The files of the folder whose names match the pattern.
    static std::vector<std::string> Files(const std::string& folder, const std::string& pattern)
    {
        std::vector<std::string> names;
        // With the error_code overload, a missing or unreadable folder gives an empty list instead
        // of throwing.
        std::error_code error;
        const std::regex expression(pattern);
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        {
            const std::string name = entry.path().filename().string();
            // regex_match must match the whole file name, so "screenshot.png.bak" does not match
            // the screenshot pattern.
            if (std::regex_match(name, expression))
            {
                names.push_back(name);
            }
        }
        // Sorting makes the order fixed. "screenshot.png" comes before "screenshot00001.png"
        // because '.' (0x2E) sorts before '0' (0x30), so the unnumbered name is always first.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ControllerKeysTest, GuiEventsLastUntilTheScreensRanAndGameEventsUntilTheNextUpdate)
{
    ControllerApplication application;
    application.quitAfter = 8;
    std::vector<std::string> log;
    // Asks whether the action is triggered in the context right now; the log records "yes" or
    // "no".
    const auto pending = [&](const char* action, const char* context) {
        return application.ui->GetInputManager()->IsActionTriggered(action, context, false) ? "yes" : "no";
    };
    application.prepare = [&](TestInterface& ui) {
        ui.screens = {{"plain", false}};
        ui.firstScreen = "plain";
        // Logs from inside the screen's update, so each frame's line shows what the GUI context
        // holds while the screens run.
        ui.onScreenUpdate = [&](const std::string&) {
            log.push_back(std::to_string(application.ticks) + " screen enter " + pending("enter", "gui"));
        };
        ui.afterUpdate = [&] {
            log.push_back(std::to_string(application.ticks) + " update right " + pending("right", "game"));
        };
    };
    application.onTick = [&](TestApplication& a) {
        // Every frame lasts 30 ms: the world steps at least once.
        Platform::AdvanceCounterOverride(second * 3 / 100);
        log.push_back(std::to_string(a.ticks) + " end enter " + pending("enter", "gui") + " right " +
                      pending("right", "game"));
        // Each key goes down in one tick and up in the next, so the next frame sees the press.
        // Return is pressed in tick 2, so frame 3's screen sees "enter". D is pressed in tick 5,
        // so frame 6's update and the end of frame 6 see "right", and frame 7 no longer does.
        switch (a.ticks)
        {
        case 1:
            Focus(a);
            break;
        case 2:
            Key(a, "Return", true);
            break;
        case 3:
            Key(a, "Return", false);
            break;
        case 5:
            Key(a, "D", true);
            break;
        case 6:
            Key(a, "D", false);
            break;
        }
    };
    Qen::RunApplication(&application);
    // Each frame logs in the order update, screen, end. "enter" is gone by the end of frame 3,
    // after the screens ran. "right" lasts through the end of frame 6 and is gone at frame 7's
    // update.
    const std::vector<std::string> expected = {
        "1 update right no",  "1 screen enter no",  "1 end enter no right no",
        "2 update right no",  "2 screen enter no",  "2 end enter no right no",
        "3 update right no",  "3 screen enter yes", "3 end enter no right no",
        "4 update right no",  "4 screen enter no",  "4 end enter no right no",
        "5 update right no",  "5 screen enter no",  "5 end enter no right no",
        "6 update right yes", "6 screen enter no",  "6 end enter no right yes",
        "7 update right no",  "7 screen enter no",  "7 end enter no right no",
        "8 update right no",  "8 screen enter no",  "8 end enter no right no"};
    EXPECT_EQ(expected, log);
}

TEST_F(ControllerKeysTest, TheWorldStepsSeeTheGameEventsOfTheirFrame)
{
    ControllerApplication application;
    application.quitAfter = 4;
    // Each world step adds what it saw to its frame's set. A frame whose steps all saw the same
    // thing holds a single entry.
    std::map<int, std::set<std::string>> steps; // by frame
    application.prepare = [&](TestInterface&) {
        application.world->onStep = [&] {
            steps[application.ticks].insert(
                application.ui->GetInputManager()->IsActionTriggered("right", "game", false) ? "right"
                                                                                             : "none");
        };
    };
    application.onTick = [&](TestApplication& a) {
        // The 30 ms advance in tick n is what frame n+1 steps through, so frame 1 has no steps and
        // no entry in the map.
        Platform::AdvanceCounterOverride(second * 3 / 100);
        if (a.ticks == 1)
        {
            Focus(a);
        }
        if (a.ticks == 2)
        {
            Key(a, "D", true);
        }
        if (a.ticks == 3)
        {
            Key(a, "D", false);
        }
    };
    Qen::RunApplication(&application);
    // D goes down in tick 2 and up in tick 3. So every step of frame 3 sees "right", and frames 2
    // and 4 see only "none".
    const std::map<int, std::set<std::string>> expected = {{2, {"none"}}, {3, {"right"}}, {4, {"none"}}};
    EXPECT_EQ(expected, steps);
}

// Presses and releases Print Screen in frames 2 and 3, then 4 and 5.
void PressPrintScreenTwice(TestApplication& a)
{
    const char* key = "PrintScreen";
    switch (a.ticks)
    {
    // Does what Focus does with every lock off; it is written out here because this free function
    // cannot reach the fixture's protected helpers.
    case 1:
        Platform::InjectLockState(false, false, false);
        Platform::InjectFocus(a.Window(0), false);
        Platform::InjectFocus(a.Window(0), true);
        break;
    case 2:
    case 4:
        Platform::InjectKey(a.Window(0), key, true);
        break;
    case 3:
    case 5:
        Platform::InjectKey(a.Window(0), key, false);
        break;
    }
}

TEST_F(ControllerKeysTest, PrintScreenWritesNumberedScreenshotsOnlyInDeveloperMode)
{
    // Player mode runs first, so no screenshot from the developer run is on disk when the player
    // run checks that there are none.
    for (const bool developer : {false, true})
    {
        SCOPED_TRACE(developer ? "developer mode" : "player mode");
        ControllerApplication application(true, developer ? "-devmode true -fullscreen false" : "");
        application.quitAfter = 7;
        application.prepare = [](TestInterface& ui) {
            ui.screens = {{"plain", false, true}};
            ui.firstScreen = "plain";
        };
        // The silent device's voices keep the name of what they were given to play.
        int soundFrame = 0;
        application.onTick = [&](TestApplication& a) {
            PressPrintScreenTwice(a);
            // Looks for the first tick at which any voice of device 0 holds the screenshot sound.
            // soundFrame stays 0 if it never appears or if there is no device.
            SoundLib::CSoundDevice* device = SoundLib::CSoundDeviceRegistry::GetInstance()->GetDevice(0);
            for (int i = 0; soundFrame == 0 && device != nullptr && i < device->GetVoiceCount(); ++i)
            {
                if (device->GetVoice(i)->GetFileName() == "sound>std_screenshot.wav")
                {
                    soundFrame = a.ticks;
                }
            }
        };
        Qen::RunApplication(&application);
        // Print Screen goes down in tick 2, so in developer mode the sound is found in tick 3.
        EXPECT_EQ(developer ? 3 : 0, soundFrame) << "the sound is played with the first picture's request";
        const std::vector<std::string> shots = Files(".", R"(screenshot(\d{5})?\.png)");
        if (!developer)
        {
            EXPECT_TRUE(shots.empty());
            // In player mode the picture checks are skipped.
            continue;
        }
        ASSERT_EQ(2u, shots.size());
        EXPECT_EQ("screenshot.png", shots[0]); // then the first free number of the process's counter
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        const Pixels picture = ReadPicture("screenshot.png", width, height);
        ASSERT_EQ(static_cast<std::uint32_t>(kWidth), width);
        ASSERT_EQ(static_cast<std::uint32_t>(kHeight), height);
        // One point inside the box and one on the scene, compared by colour within Near's
        // tolerance.
        EXPECT_TRUE(Near(At(picture, 60, 50), 0xC82828));
        EXPECT_TRUE(Near(At(picture, 200, 150), 0x105040));
    }
}

TEST_F(ControllerKeysTest, WhileCapsLockRecordsEveryStepIsAFiftiethAndEachFrameAnImageInAFolderMadeForIt)
{
    ControllerApplication application(true, "-devmode true -fullscreen false");
    application.quitAfter = 6;
    std::vector<double> steps;
    application.prepare = [&](TestInterface& ui) {
        ui.screens = {{"plain", false}};
        ui.firstScreen = "plain";
        // Records the step the controller used for each frame's update.
        ui.afterUpdate = [&] { steps.push_back(application.ui->GetTimeStep()); };
    };
    application.onTick = [&](TestApplication& a) {
        // Each frame is 100 ms of real time, far longer than the 0.02 s the recording steps are
        // expected to be.
        Platform::AdvanceCounterOverride(second / 10);
        if (a.ticks == 1)
        {
            // Caps Lock is on when the window gains focus in tick 1, which starts the recording.
            Focus(a, true);
        }
    };
    // The folder must not exist beforehand, so any folder found afterwards was made by this run.
    ASSERT_FALSE(std::filesystem::exists("video"));
    Qen::RunApplication(&application);
    ASSERT_EQ(6u, steps.size());
    EXPECT_EQ(0.0, steps[0]);
    // Only steps[0] and steps[2] onward are checked; steps[1] is not checked.
    for (std::size_t i = 2; i < steps.size(); ++i)
    {
        EXPECT_EQ(0.02, steps[i]) << i;
    }
    // The first frame takes the base name, the others the process's next free numbers.
    const std::vector<std::string> images = Files("video", R"(image(\d{5})?\.png)");
    ASSERT_GE(images.size(), 3u);
    EXPECT_EQ("image.png", images[0]);
    // Every name but one is numbered, so exactly one frame took the base name.
    EXPECT_EQ(images.size() - 1, Files("video", R"(image\d{5}\.png)").size());
}

TEST_F(ControllerKeysTest, AVideoFolderThatCannotBeMadeIsReportedOnce)
{
    // A plain file named "video" stands where the recording folder would be made, so the folder
    // cannot be created.
    std::ofstream("video") << "a file where the folder would go";
    ControllerApplication application(true, "-devmode true -fullscreen false");
    application.quitAfter = 5;
    application.onTick = [&](TestApplication& a) {
        if (a.ticks == 1)
        {
            Focus(a, true);
        }
    };
    // The capture starts before the run, so it catches everything the run writes to the debug
    // output.
    Platform::DebugOutputCapture trace;
    Qen::RunApplication(&application);
    const std::string text = trace.Text();
    const std::string line = "Error: could not create folder video for the video frames\n";
    const std::size_t first = text.find(line);
    EXPECT_NE(std::string::npos, first) << text;
    // The search starts one character past the first hit, so a second copy of the line anywhere
    // later would be found.
    EXPECT_EQ(std::string::npos, text.find(line, first + 1)) << "once per recording";
    EXPECT_EQ(std::string::npos, text.find("could not be saved")) << "no frame is attempted";
}

// Counts the pixels of the rectangle that are clearly blue.
int BluePixels(const Pixels& pixels, int width, int left, int top, int right, int bottom)
{
    // Reads each pixel as 0xRRGGBB. For example, 0x2020C0 counts (blue 192 beats 32 by more than
    // 64), and the scene colour 0x105040 does not (blue 64 is not over 128).
    int blue = 0;
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            // Row-major index y * width + x, computed in size_t from the start.
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
            const int b = static_cast<int>(p & 0xFF);
            blue += b > 128 && b > static_cast<int>((p >> 8) & 0xFF) + 64 &&
                    b > static_cast<int>((p >> 16) & 0xFF) + 64;
        }
    }
    return blue;
}

TEST_F(ControllerKeysTest, ScrollLockShowsTheOverlayAndTheGraphInDeveloperMode)
{
    // A head wide enough for the whole 512-pixel graph.
    constexpr int width = 640;
    constexpr int height = 480;
    // Sets a 640 by 480 head, with antialiasing and sound off, for both runs of the loop.
    std::ofstream("config.xml")
        << "<configuration><application><windowsize><cx>640</cx><cy>480</cy></windowsize>"
           "<fullscreen>false</fullscreen></application><graphic><antialiasing>off"
           "</antialiasing></graphic><sound><soundenabled>false</soundenabled></sound>"
           "</configuration>\n";
    for (const bool developer : {true, false})
    {
        SCOPED_TRACE(developer ? "developer mode" : "player mode");
        ControllerApplication application(true, developer ? "-devmode true -fullscreen false" : "");
        application.quitAfter = 5;
        application.prepare = [](TestInterface& ui) {
            ui.screens = {{"plain", false}};
            ui.firstScreen = "plain";
        };
        Pixels pixels;
        application.onTick = [&](TestApplication& a) {
            // Each frame is 50 ms.
            Platform::AdvanceCounterOverride(second / 20);
            if (a.ticks == 1)
            {
                Focus(a, false, true);
                // Only developer mode makes a framerate graph.
                EXPECT_EQ(developer, application.ui->GetFramerateGraph() != nullptr);
            }
            if (a.ticks == 5)
            {
                // The back buffer of frame 5 is read back for the checks after the run.
                pixels = application.ReadBackBuffer();
            }
        };
        Qen::RunApplication(&application);
        ASSERT_EQ(static_cast<std::size_t>(width) * height, pixels.size());
        const auto at = [&](int x, int y) {
            return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
        };
        if (!developer)
        {
            EXPECT_EQ(0, BluePixels(pixels, width, 0, 0, width, height));
            // In player mode the strip's place shows the scene colour.
            EXPECT_TRUE(Near(at(508, height - 8), 0x105040));
            continue;
        }
        EXPECT_TRUE(std::filesystem::create_directories(QUARROW_TEST_OUTPUT_DIR) || true);
        EXPECT_TRUE(Platform::Gfx::WritePng(std::string(QUARROW_TEST_OUTPUT_DIR) + "/controller_overlay.png",
                                            width, height, pixels, false));
        EXPECT_GT(BluePixels(pixels, width, 10, 10, 200, 70), 20) << "the statistics text";
        // No blue anywhere below row 70, so the statistics text stays in its band.
        EXPECT_EQ(0, BluePixels(pixels, width, 0, 70, width, height));
        // The newest columns at the strip's right edge: 50 ms frames are red over the lower half of the
        // strip and green above.
        const std::uint32_t bar = at(508, height - 8);
        const std::uint32_t above = at(508, height - 120);
        // The red channel must be more than 60 above the scene's 0x10.
        EXPECT_GT(static_cast<int>(bar >> 16), 0x10 + 60) << std::hex << bar;
        // The green channel must be more than 20 above the scene's 0x50.
        EXPECT_GT(static_cast<int>((above >> 8) & 0xFF), 0x50 + 20) << std::hex << above;
        EXPECT_TRUE(Near(at(600, height - 8), 0x105040)) << "right of the strip";
    }
}

TEST_F(ControllerKeysTest, ADeviceLossInAScreenshotFrameOrUnderTheOverlayIsResetAndDrawsAsWithoutIt)
{
    {
        SCOPED_TRACE("the frame that asks for a screenshot");
        const auto press = [](ControllerApplication& a) { PressPrintScreenTwice(a); };
        // A loss frame of 0 gives the run without a loss that the lost run is compared with.
        const LossRun plain = RunWithLoss(0, 8, press, "-devmode true -fullscreen false");
        // The file from the plain run is removed, so the screenshot found after the lost run was
        // written by that run.
        std::filesystem::remove("screenshot.png");
        // The loss comes at frame 3, the frame that handles the first Print Screen press from tick
        // 2.
        const LossRun lost = RunWithLoss(3, 8, press, "-devmode true -fullscreen false");
        EXPECT_EQ(1, lost.resets);
        EXPECT_EQ(std::string::npos, lost.trace.find("reset failed")) << lost.trace;
        EXPECT_TRUE(std::filesystem::exists("screenshot.png"));
        ASSERT_EQ(static_cast<std::size_t>(kWidth) * kHeight, lost.pixels.size());
        EXPECT_TRUE(lost.pixels == plain.pixels);
    }
    {
        SCOPED_TRACE("developer mode with the overlay and the graph");
        constexpr int width = 640;
        constexpr int height = 480;
        std::ofstream("config.xml")
            << "<configuration><application><windowsize><cx>640</cx><cy>480</cy></windowsize>"
               "<fullscreen>false</fullscreen></application><graphic><antialiasing>off"
               "</antialiasing></graphic><sound><soundenabled>false</soundenabled></sound>"
               "</configuration>\n";
        const auto overlay = [](ControllerApplication& a) {
            if (a.ticks == 1)
            {
                // Scroll Lock is on when the window gains focus in tick 1, which shows the overlay
                // and the graph.
                Focus(a, false, true);
            }
        };
        const LossRun plain = RunWithLoss(0, 12, overlay, "-devmode true -fullscreen false");
        const LossRun lost = RunWithLoss(6, 12, overlay, "-devmode true -fullscreen false");
        EXPECT_EQ(1, lost.resets);
        EXPECT_EQ(std::string::npos, lost.trace.find("reset failed")) << lost.trace;
        ASSERT_EQ(static_cast<std::size_t>(width) * height, lost.pixels.size());
        ASSERT_EQ(lost.pixels.size(), plain.pixels.size());
        // The graph starts its columns again after a reset: above the strip and in its newest columns the
        // pictures are the same.
        const std::size_t stripTop = static_cast<std::size_t>(height - 128) * width;
        EXPECT_TRUE(std::equal(lost.pixels.begin(), lost.pixels.begin() + stripTop, plain.pixels.begin()));
        for (std::size_t row = stripTop; row < lost.pixels.size(); row += width)
        {
            // Compares only columns 508 to 511 of each strip row.
            EXPECT_TRUE(std::equal(lost.pixels.begin() + row + 508, lost.pixels.begin() + row + 512,
                                   plain.pixels.begin() + row + 508))
                << "row " << row / width;
        }
        EXPECT_GT(BluePixels(lost.pixels, width, 10, 10, 200, 70), 20) << "the overlay is drawn";
        EXPECT_TRUE(
            Platform::Gfx::WritePng(std::string(QUARROW_TEST_OUTPUT_DIR) + "/controller_loss_overlay.png",
                                    width, height, lost.pixels, false));
    }
}

} // namespace
} // namespace FrameworkTesting
