// Runs a bare framework program through the program entry with "-devmode true -fullscreen false": the
// framework's own screen list, on the layouts and levels of tests/framework/data. It walks the real
// screen flow by the keys a developer would press: the developer menu (screenshot, then Return), the
// loading screen (screenshot), the menu (screenshot, then Escape), which ends the program by its own
// way to "shutdown". Afterwards it checks the three pictures, copies them to the framework's test
// output and exits 0 (1 with a line naming each failed check).
#include "engine/DisplayHead.h"
#include "engine/ProgramEntry.h"
#include "framework/DevMenuScreen.h"
#include "framework/GameLibApplication.h"
#include "framework/ScreenWindows.h"
#include "framework/StockScreens.h"
#include "framework/UIScreen.h"
#include "framework/UserInterface.h"
#include "platform/injection/EventInjection.h"
#include "platform/os/DebugOutput.h"
#include "tests/framework/PictureFile.h"
#include "tests/support/ProgramRun.h"
#include "ui/TextureCanvas.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The window size written to config.xml and required of each picture.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// A guard against a hang: the flow gives up once both have passed. The screens fade by measured time, so on
// a fast machine many frames pass before the flow is through.
constexpr int kFrameLimit = 900;
constexpr auto kTimeLimit = std::chrono::seconds(30);

bool s_failed = false;

void Check(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::fprintf(stderr, "framework stock screens: %s\n", what.c_str());
        s_failed = true;
    }
}

// A key pressed in one frame and released in the next.
struct KeyPress
{
    // A null key means no key is waiting to be released; frame is the frame on which the key went
    // down.
    const char* key = nullptr;
    int frame = -1;
};

class StockScreensApplication : public GameLib::CGameLibApplication
{
public:
    explicit StockScreensApplication(Platform::InstanceHandle instance) : CGameLibApplication(instance, false)
    {}

    // The framework registers no alias: the program's media are the test fixtures.
    void RegisterPathAliases() override
    {
        // Each alias points into the test data folder, so layouts, levels and sounds are read from
        // there.
        const std::string data = QUARROW_TEST_DATA_DIR;
        GetPathAliases().RegisterPathAlias("interface", data + "/interface");
        GetPathAliases().RegisterPathAlias("level", data + "/level");
        GetPathAliases().RegisterPathAlias("sound", data + "/sound");
    }

    void Tick() override
    {
        CGameLibApplication::Tick();
        ++frames;
        Platform::WindowHandle window = m_heads.empty() ? nullptr : m_heads[0]->window;
        if (frames == 1 && Platform::GetActiveWindow() != window)
        {
            Platform::InjectFocus(window, true);
        }
        // A key pressed on frame n is released on frame n + 1, and the slot is then cleared for
        // the next Press.
        if (m_press.key != nullptr && frames == m_press.frame + 1)
        {
            Platform::InjectKey(window, m_press.key, false);
            m_press = {};
        }
        Watch(window);
        // Both limits must pass, so a fast machine is not stopped by frame count alone and a slow
        // one not by time alone.
        if (!m_closing && frames >= kFrameLimit && std::chrono::steady_clock::now() - m_started >= kTimeLimit)
        {
            gaveUp = true;
            Check(false,
                  std::to_string(kFrameLimit) + " frames passed; the flow stopped at '" + m_lastScreen + "'");
            // As in the guard, m_closing stays false if InjectClose fails, so the close is tried
            // again next frame.
            m_closing = Platform::InjectClose(window);
        }
    }

    int frames = 0;
    bool gaveUp = false;
    std::vector<std::string> screens; // every screen that was current, in order

private:
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    // The states the program waits for, each handled once.
    void Watch(Platform::WindowHandle window)
    {
        // Nothing is watched until the controller, its state machine and the first layer's canvas
        // all exist.
        GameLib::CUserInterface* ui = GetUserInterface();
        GameLib::CUIScreenStateMachine* machine = ui != nullptr ? ui->GetScreenStateMachine() : nullptr;
        const UILib::CTextureCanvas* canvas = GameLib::GetFirstLayerTextureCanvas();
        if (machine == nullptr || canvas == nullptr)
        {
            return;
        }
        const std::string screen = machine->GetCurrentScreenName();
        // Only changes are recorded, so the list reads as the flow of screens, each name once per
        // visit.
        if (screen != m_lastScreen)
        {
            screens.push_back(screen);
            m_lastScreen = screen;
        }
        // A brightness of exactly 1 marks a finished fade, so the devmenu and loading pictures are
        // never taken mid-fade.
        const bool bright = canvas->GetBrightness() == 1.0f;
        if (screen == "devmenu" && bright && !m_devmenuShot)
        {
            m_heads[0]->RequestScreenshot("stock_devmenu", true);
            m_devmenuShot = true;
        }
        // Return is pressed only once the picture file exists, so the screenshot shows the
        // developer menu and not the screen after it.
        if (m_devmenuShot && !m_devmenuLeft && std::filesystem::exists("stock_devmenu.png"))
        {
            Press(window, "Return");
            m_devmenuLeft = true;
        }
        if (screen == "loading" && bright && !m_loadingShot)
        {
            m_heads[0]->RequestScreenshot("stock_loading", true);
            m_loadingShot = true;
        }
        // The menu is recognised by its type and its "MainMenu" state, not by the screen name.
        const auto* menu = dynamic_cast<const GameLib::CMenuScreen*>(machine->GetCurrentScreen());
        if (menu != nullptr && menu->GetStateName() == "MainMenu" && !m_menuShot)
        {
            m_heads[0]->RequestScreenshot("stock_menu", true);
            m_menuShot = true;
        }
        if (m_menuShot && !m_menuLeft && std::filesystem::exists("stock_menu.png"))
        {
            Press(window, "Escape");
            m_menuLeft = true;
        }
    }

    void Press(Platform::WindowHandle window, const char* key)
    {
        Platform::InjectKey(window, key, true);
        // Remembers the press, so Tick releases the key on the next frame.
        m_press = {key, frames};
    }

    KeyPress m_press;
    std::string m_lastScreen;
    bool m_devmenuShot = false;
    bool m_devmenuLeft = false;
    bool m_loadingShot = false;
    bool m_menuShot = false;
    bool m_menuLeft = false;
    bool m_closing = false;
};

StockScreensApplication* s_application = nullptr;

std::vector<std::uint32_t> ReadShot(const char* file)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> pixels = FrameworkTesting::ReadPicture(file, width, height);
    Check(!pixels.empty(), std::string(file) + " was not written or cannot be read");
    // A picture of the wrong size is reported and emptied, so callers skip it and At never indexes
    // past its end.
    if (!pixels.empty() &&
        (width != static_cast<std::uint32_t>(kWidth) || height != static_cast<std::uint32_t>(kHeight)))
    {
        Check(false, std::string(file) + " is " + std::to_string(width) + " x " + std::to_string(height));
        pixels.clear();
    }
    return pixels;
}

std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y)
{
    // Row-major with kWidth pixels per row and the top byte masked off; valid only for pictures
    // ReadShot accepted.
    return pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] & 0xFFFFFFu;
}

bool Near(std::uint32_t actual, std::uint32_t expected)
{
    // Each of the three low bytes may differ by at most 2: 0x307092 matches 0x307090, while
    // 0x307093 does not.
    for (int shift : {0, 8, 16})
    {
        if (std::abs(static_cast<int>((actual >> shift) & 0xFF) -
                     static_cast<int>((expected >> shift) & 0xFF)) > 2)
        {
            return false;
        }
    }
    return true;
}

// Every point of the list near the colour; the first one that is not, named.
void CheckPoints(const std::vector<std::uint32_t>& pixels, const char* picture,
                 std::initializer_list<std::pair<int, int>> points, std::uint32_t colour, const char* what)
{
    for (const auto& [x, y] : points)
    {
        const std::uint32_t actual = At(pixels, x, y);
        char text[160];
        // The message is built for every point but printed only when Check fails.
        std::snprintf(text, sizeof text, "%s: (%d, %d) is %06X, not %s %06X", picture, x, y, actual, what,
                      colour);
        Check(Near(actual, colour), text);
    }
}

void CheckPictures()
{
    const std::vector<std::uint32_t> devmenu = ReadShot("stock_devmenu.png");
    if (!devmenu.empty())
    {
        // The panel away from its children; the level list (10, 40)–(190, 190) drawn over it.
        CheckPoints(devmenu, "stock_devmenu.png", {{400, 300}, {600, 20}, {5, 470}, {630, 470}}, 0x307090,
                    "the panel's");
        int differing = 0;
        // Samples (15, 45) to (184, 184), 5 pixels inside the level list: of those 170 x 140 =
        // 23800 pixels, more than 11900 must differ from the panel.
        for (int y = 45; y < 185; ++y)
        {
            for (int x = 15; x < 185; ++x)
            {
                differing += !Near(At(devmenu, x, y), 0x307090);
            }
        }
        Check(differing > 170 * 140 / 2, "stock_devmenu.png: only " + std::to_string(differing) +
                                             " pixels of the level list differ from the panel");
    }
    const std::vector<std::uint32_t> loading = ReadShot("stock_loading.png");
    if (!loading.empty())
    {
        // Every point of the loading picture, centre and corners alike, must be black.
        CheckPoints(loading, "stock_loading.png", {{320, 240}, {600, 400}, {5, 470}, {630, 10}}, 0x000000,
                    "the panel's");
    }
    const std::vector<std::uint32_t> menu = ReadShot("stock_menu.png");
    if (!menu.empty())
    {
        // On the menu these points must show the world's colour.
        CheckPoints(menu, "stock_menu.png", {{400, 300}, {600, 50}, {5, 470}, {320, 100}}, 0x105040,
                    "the world's");
    }
}

} // namespace

Qen::CQenApplication* CreateApplication(Platform::InstanceHandle instance)
{
    s_application = new StockScreensApplication(instance);
    return s_application;
}

void DestroyApplication(Qen::CQenApplication* application)
{
    // The flow checks run before deletion, and only for the application CreateApplication made;
    // any other is just deleted.
    if (application == s_application)
    {
        std::string flow;
        for (const std::string& screen : s_application->screens)
        {
            flow += (flow.empty() ? "" : " ") + screen;
        }
        // The joined names must be exactly these four screens, in this order and with no others.
        Check(flow == "devmenu loading menu shutdown", "the screens were '" + flow + "'");
        Check(!s_application->gaveUp, "the program did not end by the menu");
    }
    delete application;
    s_application = nullptr;
}

int main(int argc, char** argv)
{
    TestProgram::PrepareDisplay();
    const std::filesystem::path outputFolder = QUARROW_TEST_OUTPUT_DIR;
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    const std::filesystem::path folder = TestProgram::EnterFreshFolder("quarrow-stock-screens-");
    // Seeds the window size and turns sound off.
    if (FILE* config = std::fopen("config.xml", "wb"))
    {
        std::fprintf(
            config,
            "<configuration><application><windowsize><cx>%d</cx><cy>%d</cy></windowsize></application>"
            "<sound><soundenabled>false</soundenabled></sound></configuration>\n",
            kWidth, kHeight);
        std::fclose(config);
    }

    std::string trace;
    const int result = TestProgram::RunProgramEntry(argc, argv, trace);
    Check(result == 0, "the entry answered " + std::to_string(result));
    CheckPictures();
    // Any "layout " in the trace counts as a layout that failed to load.
    Check(trace.find("layout ") == std::string::npos, "a layout did not load: " + trace);
    Check(trace.find("WindowMgr: Error") == std::string::npos,
          "the window manager traced an error: " + trace);

    std::error_code error;
    std::filesystem::create_directories(outputFolder, error);
    for (const char* picture : {"stock_devmenu.png", "stock_loading.png", "stock_menu.png"})
    {
        // error is overwritten by each copy, so every picture's failure is checked and reported on
        // its own.
        std::filesystem::copy_file(picture, outputFolder / picture,
                                   std::filesystem::copy_options::overwrite_existing, error);
        Check(!error, std::string(picture) + " could not be copied to " + outputFolder.string());
    }
    std::filesystem::current_path(previousFolder);
    std::filesystem::remove_all(folder, error);
    return s_failed ? 1 : 0;
}
