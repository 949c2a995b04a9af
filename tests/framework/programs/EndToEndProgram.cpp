// Runs the whole framework application through the program entry, as a game would start it with
// "-devmode true -fullscreen false": it draws frames, survives a forced device loss, writes a screenshot
// through the Print Screen key and ends on a window close. Afterwards it checks the screenshot pixel by
// pixel, the configuration file and the trace, copies the screenshot to the framework's test output and
// exits 0 (1 with a line naming each failed check).
//
// It also prints the frames per second of the frames after the reset and how much of a frame the
// controller's own work takes there (Update, UpdateScreens, and Render up to the present). For those
// figures QUARROW_END_TO_END_SIZE ("1024x768") sets another window size and QUARROW_END_TO_END_FRAMES
// the frames drawn after the reset before the screenshot (10).
#include "engine/DisplayHead.h"
#include "engine/ProgramEntry.h"
#include "framework/GameLibApplication.h"
#include "framework/UIScreen.h"
#include "framework/UserInterface.h"
#include "framework/World.h"
#include "platform/gfx/Device.h"
#include "platform/injection/EventInjection.h"
#include "platform/os/DebugOutput.h"
#include "tests/framework/PictureFile.h"
#include "tests/framework/PlainApplication.h"
#include "tests/support/ProgramRun.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Set by Check on any failed check; main turns it into exit code 1.
bool s_failed = false;
// The window size written to config.xml and expected of the screenshot; QUARROW_END_TO_END_SIZE
// can replace both values.
int s_width = 640;
int s_height = 480;
// Frames drawn after the device reset before Print Screen is pressed; it also moves the 600-frame
// guard in Tick.
int s_framesBeforeScreenshot = 10;

// Prints each failed check and carries on, so one run reports every failure.
void Check(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::fprintf(stderr, "framework end to end: %s\n", what.c_str());
        s_failed = true;
    }
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The game's own controller as a game makes it: every framework slot kept, its own screen list, and
// stopwatches around the controller's own work.
class EndToEndInterface : public GameLib::CUserInterface
{
public:
    using CUserInterface::CUserInterface;

    // Registers a single "plain" screen and makes it current.
    void CreateScreens() override
    {
        m_screenStateMachine->AddScreen("plain", new FrameworkTesting::PlainScreen());
        m_screenStateMachine->SwitchTo("plain");
    }
    // Each override adds the time spent in the base method to its slot of work; the sums grow
    // every frame until OnDeviceReset zeroes them.
    void Update() override
    {
        const Clock::time_point begin = Clock::now();
        CUserInterface::Update();
        work[0] += Clock::now() - begin;
    }
    void UpdateScreens() override
    {
        const Clock::time_point begin = Clock::now();
        CUserInterface::UpdateScreens();
        work[1] += Clock::now() - begin;
    }
    void Render() override
    {
        m_renderBegin = Clock::now();
        // The end starts equal to the begin, so a frame that never reaches RenderDebugGui adds
        // zero rather than a stale interval.
        m_renderEnd = m_renderBegin;
        CUserInterface::Render();
        work[2] += m_renderEnd - m_renderBegin;
    }
    // The last drawing before the scene ends and the heads present.
    void RenderDebugGui(int head) override
    {
        CUserInterface::RenderDebugGui(head);
        // Marks where Render's measured part stops, so the present that follows is left out of
        // work[2].
        m_renderEnd = Clock::now();
    }

    // Update, UpdateScreens, Render up to the present.
    Clock::duration work[3]{};

private:
    Clock::time_point m_renderBegin;
    Clock::time_point m_renderEnd;
};

class EndToEndApplication : public GameLib::CGameLibApplication
{
public:
    explicit EndToEndApplication(Platform::InstanceHandle instance) : CGameLibApplication(instance, false) {}

    // Makes and initialises the world before the controller; m_interface keeps the controller's
    // own type so its stopwatches can be read later.
    void CreateGameObjects() override
    {
        RegisterPathAliases();
        m_world = new GameLib::CWorld(this);
        m_world->Initialize();
        m_interface = new EndToEndInterface(this);
        m_userInterface = m_interface;
        m_userInterface->Initialize();
    }

    void OnDeviceReset() override
    {
        // After the base reset, counting starts over: the next Tick takes a fresh start time and
        // the controller's sums are zeroed, so the printed figures cover only frames after the
        // reset.
        CGameLibApplication::OnDeviceReset();
        ++resets;
        m_framesSinceReset = 0;
        // m_interface is null before CreateGameObjects and after DestroyGameObjects; the sums are
        // touched only while it is set.
        if (m_interface != nullptr)
        {
            std::fill(std::begin(m_interface->work), std::end(m_interface->work), Clock::duration{});
        }
    }

    void Tick() override
    {
        // m_start is when the first frame after a reset begins and m_end is taken after every
        // frame, so their difference spans the m_framesSinceReset frames counted.
        if (m_framesSinceReset == 0)
        {
            m_start = Clock::now();
        }
        CGameLibApplication::Tick();
        ++frames;
        ++m_framesSinceReset;
        m_end = Clock::now();
        Platform::WindowHandle window = m_heads.empty() ? nullptr : m_heads[0]->window;
        // Gives the window focus once, on the first frame, and only if it is not already active.
        if (frames == 1 && Platform::GetActiveWindow() != window)
        {
            Platform::InjectFocus(window, true);
        }
        if (frames == 10)
        {
            // The forced loss must lead to exactly one OnDeviceReset, since the screenshot steps
            // below wait for resets == 1.
            m_device->SimulateDeviceLoss(2);
        }
        // Print Screen goes down on frame s_framesBeforeScreenshot after the reset and up on the
        // next; with the default that is the 10th and 11th frame after it.
        if (resets == 1 && m_framesSinceReset == s_framesBeforeScreenshot)
        {
            Platform::InjectKey(window, "PrintScreen", true);
        }
        if (resets == 1 && m_framesSinceReset == s_framesBeforeScreenshot + 1)
        {
            Platform::InjectKey(window, "PrintScreen", false);
        }
        // m_closing keeps the close from being sent twice; if InjectClose reports failure it stays
        // false and the close is tried again next frame.
        if (!m_closing && std::filesystem::exists("screenshot.png"))
        {
            m_closing = Platform::InjectClose(window);
        }
        // A guard against a run that never closes: after 600 frames plus the screenshot delay, the
        // missing step is reported and the window closed.
        if (!m_closing && frames >= 600 + s_framesBeforeScreenshot)
        {
            Check(false, resets != 1 ? "600 frames passed without a device reset"
                                     : "600 frames passed without a screenshot");
            m_closing = Platform::InjectClose(window);
        }
    }

    void PrintFigures() const
    {
        const int measured = m_framesSinceReset;
        // The figures need the single expected reset and at least two measured frames. For
        // example, 10 frames in 0.2 s print 50.0 frames per second and 20 ms per frame, and 0.05 s
        // of own work shows as 5 ms per frame and 25%.
        if (resets != 1 || measured < 2)
        {
            return;
        }
        const double total = Seconds(m_end - m_start);
        const double update = Seconds(work[0]);
        const double screens = Seconds(work[1]);
        const double render = Seconds(work[2]);
        const double own = update + screens + render;
        std::printf(
            "%d x %d: %d frames after the reset, %.1f frames per second; the controller's own work "
            "%.3f ms of %.3f ms per frame (%.1f%%: Update %.3f ms, UpdateScreens %.3f ms, Render up to "
            "the present %.3f ms)\n",
            s_width, s_height, measured, measured / total, 1000.0 * own / measured, 1000.0 * total / measured,
            100.0 * own / total, 1000.0 * update / measured, 1000.0 * screens / measured,
            1000.0 * render / measured);
    }

    // Kept from the controller before the game objects go.
    void DestroyGameObjects() override
    {
        if (m_interface != nullptr)
        {
            // Copies the controller's sums into this object's work before the base class destroys
            // the game objects; PrintFigures reads these copies.
            std::copy(std::begin(m_interface->work), std::end(m_interface->work), std::begin(work));
        }
        PrintFigures();
        // Cleared before the base call, so a later OnDeviceReset skips the controller.
        m_interface = nullptr;
        CGameLibApplication::DestroyGameObjects();
    }

    int frames = 0;
    int resets = 0;
    Clock::duration work[3]{};

private:
    EndToEndInterface* m_interface = nullptr;
    int m_framesSinceReset = 0;
    bool m_closing = false;
    Clock::time_point m_start;
    Clock::time_point m_end;
};

EndToEndApplication* s_application = nullptr;

void CheckScreenshot()
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Pixels come row by row, and the vector is empty when the file is missing or cannot be read.
    const std::vector<std::uint32_t> pixels = FrameworkTesting::ReadPicture("screenshot.png", width, height);
    Check(!pixels.empty(), "screenshot.png was not written or cannot be read");
    if (pixels.empty())
    {
        return;
    }
    Check(width == static_cast<std::uint32_t>(s_width) && height == static_cast<std::uint32_t>(s_height),
          "the screenshot is " + std::to_string(width) + " x " + std::to_string(height));
    int wrong = 0;
    std::string first;
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            // The expected picture is a 100 x 60 box from (20, 20) up to but excluding (120, 80)
            // in one colour, with the world's colour elsewhere. For example, (119, 79) is in the
            // box and (120, 79) is not.
            const bool inBox = x >= 20 && x < 120 && y >= 20 && y < 80;
            const std::uint32_t expected = inBox ? 0xC82828u : 0x105040u;
            const std::uint32_t actual = pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu;
            // Every wrong pixel is counted, but only the first is described.
            if (actual != expected && ++wrong == 1)
            {
                char text[96];
                std::snprintf(text, sizeof text, "(%u, %u) is %06X, not %06X", x, y, actual, expected);
                first = text;
            }
        }
    }
    Check(wrong == 0, "screenshot: " + std::to_string(wrong) + " pixels differ, the first " + first);
}

void CheckConfiguration()
{
    const char* const keys[] = {"application/mediadir",
                                "application/windowsize",
                                "application/fullscreen",
                                "application/tripplebuffering",
                                "application/monitoraspect",
                                "graphic/antialiasing",
                                "sound/soundenabled",
                                "sound/eaxenabled",
                                "startup/level",
                                "startup/mode"};
    std::string text;
    // A missing config.xml leaves text empty, so every key check below fails.
    if (FILE* file = std::fopen("config.xml", "rb"))
    {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        {
            text.append(buffer, n);
        }
        std::fclose(file);
    }
    for (const char* key : keys)
    {
        const std::string name(key);
        // For "startup/level" the group is "<startup>" and the leaf "<level>", which must appear
        // at or after the group's first occurrence.
        const std::string group = "<" + name.substr(0, name.find('/')) + ">";
        const std::string leaf = "<" + name.substr(name.find('/') + 1) + ">";
        const std::size_t at = text.find(group);
        Check(at != std::string::npos && text.find(leaf, at) != std::string::npos,
              std::string("config.xml does not list ") + key);
    }
    // The size main seeded must still be in the file after the run.
    Check(text.find("<cx>" + std::to_string(s_width) + "</cx>") != std::string::npos &&
              text.find("<cy>" + std::to_string(s_height) + "</cy>") != std::string::npos,
          "config.xml lost the window size");
}

} // namespace

Qen::CQenApplication* CreateApplication(Platform::InstanceHandle instance)
{
    // s_application keeps the typed pointer for as long as the application lives.
    s_application = new EndToEndApplication(instance);
    return s_application;
}

void DestroyApplication(Qen::CQenApplication* application)
{
    delete application;
    s_application = nullptr;
}

int main(int argc, char** argv)
{
    TestProgram::PrepareDisplay();
    if (const char* size = std::getenv("QUARROW_END_TO_END_SIZE"))
    {
        // Read as width x height, e.g. "1024x768"; sscanf leaves any value it could not match
        // unchanged.
        std::sscanf(size, "%dx%d", &s_width, &s_height);
    }
    if (const char* frames = std::getenv("QUARROW_END_TO_END_FRAMES"))
    {
        // At least 1, so a non-number, zero or a negative count still presses the key after one
        // frame.
        s_framesBeforeScreenshot = std::max(1, std::atoi(frames));
    }
    const std::filesystem::path outputFolder = QUARROW_TEST_OUTPUT_DIR;
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    // A fresh folder, so a screenshot.png or config.xml from an earlier run cannot satisfy the
    // checks.
    const std::filesystem::path folder = TestProgram::EnterFreshFolder("quarrow-end-to-end-");
    // Seeds only the window size; since CheckConfiguration expects the full key list, the rest
    // must be written during the run.
    if (FILE* config = std::fopen("config.xml", "wb"))
    {
        std::fprintf(
            config,
            "<configuration><application><windowsize><cx>%d</cx><cy>%d</cy></windowsize></application>"
            "</configuration>\n",
            s_width, s_height);
        std::fclose(config);
    }

    std::string trace;
    // Runs the program until it ends and collects its debug trace for the checks below.
    const int result = TestProgram::RunProgramEntry(argc, argv, trace);
    Check(result == 0, "the entry answered " + std::to_string(result));
    CheckScreenshot();
    CheckConfiguration();
    Check(trace.find("WindowMgr: Error") == std::string::npos,
          "the window manager traced an error: " + trace);
    Check(trace.find("reset failed") == std::string::npos, "a device reset failed: " + trace);

    std::error_code error;
    std::filesystem::create_directories(outputFolder, error);
    // Errors go into error instead of throwing, so a missing screenshot also shows as a failed
    // copy.
    std::filesystem::copy_file("screenshot.png", outputFolder / "end_to_end.png",
                               std::filesystem::copy_options::overwrite_existing, error);
    Check(!error, "the screenshot could not be copied to " + outputFolder.string());
    // Leaves the temporary folder before removing it.
    std::filesystem::current_path(previousFolder);
    std::filesystem::remove_all(folder, error);
    return s_failed ? 1 : 0;
}
