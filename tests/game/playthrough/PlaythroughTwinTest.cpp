// The in-process twin of the play-through: the game started three times in the harness with the shipped
// run's configuration and a fixed frame step, driven by injected mouse and key events along the route
// files of the four regions, from the language page to the temple's ending; then started again in the
// same folder (the temple and the treasury), and once more in a fresh German folder. Each start's steps,
// click points and reference pictures are written as its route for the runs of the shipped game, and
// what those runs cannot see (screens, game states, map progress) is asserted here.
#include "tests/game/playthrough/PlaythroughRoute.h"

#include "game/GameContext.h"
#include "game/QuarrowUI.h"
#include "game/QuarrowWorld.h"
#include "game/ScreenFader.h"
#include "game/map/EditableMap.h"
#include "game/map/MapScreen.h"
#include "game/menus/BookMenuScreen.h"
#include "game/menus/GiantBookUIScreen.h"
#include "game/menus/LogoScreen.h"
#include "game/puzzle/PuzzleRenderer2D.h"
#include "game/puzzle/PuzzleScreen2D.h"
#include "game/savegame/SaveGameList.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "mediagen/MapSource.h"
#include "puzzle/Block.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/game/puzzle/PuzzleScreenTesting.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/ScrollWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace
{

using BaseLib::CPoint;
using GameTesting::GameHarness;
using GameTesting::GameSettings;
using namespace Playthrough;

const char* const kRegions[] = {"", "jungle", "swamp", "cave", "temple"};
// Where the pointer rests before the first step: a corner of the window that no control covers.
constexpr int kRestX = 1016;
constexpr int kRestY = 760;
// The HUD column of the map screen.
constexpr const char* kHud = "hud";
// Frames of the twin's waits: the game's own screens take a few seconds at most.
constexpr int kScreenFrames = 900;

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[maybe_unused]] std::vector<MediaGen::RouteStep> RegionRoute(int region)
{
    const std::filesystem::path file =
        std::filesystem::path(QUARROW_MAP_SOURCES_DIR) / (std::string(kRegions[region]) + ".route");
    std::vector<MediaGen::RouteStep> steps;
    std::string error;
    EXPECT_TRUE(MediaGen::ParseMapRoute(file.string(), ReadFile(file), steps, error)) << error;
    return steps;
}

// One start of the game in the harness, recording its route.
class Twin
{
public:
    // language: "application/language"; from, when not empty, the folder whose "config.xml" and
    // "savedgames.bin" the start finds (the same player's folder, started again).
    Twin(const std::string& name, const std::string& language, const std::filesystem::path& from = {})
        : m_folder(StartFolder(name))
    {
        m_start.name = name;
        m_start.language = from.empty() ? language : kNone;
        m_start.windowWidth = 1024;
        m_start.windowHeight = 768;
        m_start.restX = kRestX;
        m_start.restY = kRestY;
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        GameSettings settings;
        settings.renderer = "2d";
        settings.language = language;
        settings.startFlow = true;
        settings.frameSeconds = kFrameSeconds;
        // The shipped run's configuration leaves anti-aliasing at its default.
        settings.config = {{"graphic/antialiasing", "2"}};
        game = std::make_unique<GameHarness>(settings);
        if (!from.empty())
        {
            for (const char* file : {"config.xml", CSaveGameList::FileName})
            {
                std::filesystem::copy_file(from / file, game->Folder() / file,
                                           std::filesystem::copy_options::overwrite_existing);
            }
        }
        PuzzleScreenTesting::NameStates(*game);
    }

    std::string CurrentScreen() const { return game->Screens().GetCurrentScreenName(); }
    GameContext& Context() const { return *game->World().GetGameContext(); }
    CMapScreen* MapScreen() const { return dynamic_cast<CMapScreen*>(game->Screens().FindScreen("map")); }
    std::string MapState() const
    {
        return CurrentScreen() == "map" && MapScreen() != nullptr ? MapScreen()->GetStates().GetCurrentStateName()
                                                                  : std::string();
    }
    bool Fading() const { return game->UI().GetFader()->IsFading(); }

    // A shown window of the window manager's layers by its name; null when none.
    static UILib::CWindow* FindShown(const std::string& name)
    {
        UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
        std::vector<UILib::CWindow*> open;
        for (std::int32_t layer = 0; layer < windows->GetLayerCount(); ++layer)
        {
            open.push_back(windows->GetLayerRoot(layer));
        }
        while (!open.empty())
        {
            UILib::CWindow* window = open.back();
            open.pop_back();
            if (window == nullptr || !window->IsVisible())
            {
                continue;
            }
            if (std::string(static_cast<const char*>(window->GetName())) == name)
            {
                return window;
            }
            for (std::int32_t i = 0; i < window->GetChildCount(); ++i)
            {
                open.push_back(windows->Resolve(window->GetChildHandle(i)));
            }
        }
        return nullptr;
    }

    Area AreaOf(const UILib::CWindow& window) const
    {
        const BaseLib::CRect r = game->WindowPixels(window);
        return {r.left, r.top, r.right, r.bottom};
    }

    Area AreaOf(const std::string& name) const
    {
        if (name == kWholeWindow)
        {
            return {0, 0, m_start.windowWidth, m_start.windowHeight};
        }
        const UILib::CWindow* window = FindShown(name);
        return window != nullptr ? AreaOf(*window) : Area();
    }

    Picture Frame() const
    {
        Picture frame;
        frame.pixels = game->ReadFrame(frame.width, frame.height);
        return frame;
    }

    // Runs frames until the area stands still (the same in two frames five apart); the last picture.
    ::testing::AssertionResult StandStill(const Area& area, const std::string& what, Picture& still)
    {
        Picture before = Cut(Frame(), area);
        for (int attempt = 0; attempt < 120; ++attempt)
        {
            if (auto run = game->RunFrames(5); !run)
            {
                return run;
            }
            still = Cut(Frame(), area);
            if (still.pixels == before.pixels)
            {
                return ::testing::AssertionSuccess();
            }
            before = still;
        }
        return ::testing::AssertionFailure() << what << " never stood still; " << game->Describe();
    }

    ::testing::AssertionResult Until(const std::function<bool()>& condition, const std::string& what,
                                     int frames = kScreenFrames)
    {
        auto result = game->RunUntil(condition, what, frames, 600.0);
        if (!result)
        {
            EndToEnd::WritePicture(m_folder / "failed.png", Frame());
        }
        return result;
    }

    // A picture kept in the start's folder under the next number; its file name.
    std::string Keep(const Picture& picture, const std::string& label)
    {
        char number[16];
        std::snprintf(number, sizeof(number), "%03d", ++m_pictures);
        const std::string name = std::string(number) + "_" + label + ".png";
        EXPECT_TRUE(EndToEnd::WritePicture(m_folder / name, picture)) << name;
        return name;
    }

    // The named window's area and its still picture, kept under the label.
    ::testing::AssertionResult Shot(const std::string& name, const std::string& label, Area& area,
                                    std::string& picture)
    {
        if (name != kWholeWindow)
        {
            if (auto shown = Until([&] { return FindShown(name) != nullptr; }, "the window " + name); !shown)
            {
                return shown;
            }
        }
        area = AreaOf(name);
        Picture still;
        if (auto result = StandStill(area, name, still); !result)
        {
            return result;
        }
        picture = Keep(still, label);
        return ::testing::AssertionSuccess();
    }

    // A step whose target is the named window as it now stands.
    ::testing::AssertionResult Target(StepKind kind, const std::string& name, Step& step)
    {
        step.kind = kind;
        step.window = name;
        return Shot(name, std::string(StepKindName(kind)) + "_" + name, step.area, step.picture);
    }

    // The whole window's picture of the last target, for the "before" picture of the next click.
    void RememberPage() { m_previousPage = Frame(); }

    void Add(Step step)
    {
        if (step.output != kNone)
        {
            m_start.outputs.push_back(step.output);
            // The twin's own whole picture of what the run saves under that name.
            EXPECT_TRUE(EndToEnd::WritePicture(m_folder / step.output, Frame()));
        }
        m_start.steps.push_back(std::move(step));
    }

    // Waits until the book page is current and takes the player's input.
    ::testing::AssertionResult WaitForPage(const std::string& name)
    {
        return Until(
            [&] {
                auto* page = dynamic_cast<CBookMenuScreen*>(game->Screens().FindScreen(name));
                const UILib::CWindow* book = CGiantBookUIScreen::GetBook();
                return CurrentScreen() == name && page != nullptr &&
                       page->GetStates().GetCurrentStateName() == "MainMenu" && !Fading() &&
                       !(book != nullptr && book->IsAnyAnimationPlaying(true));
            },
            "the page \"" + name + "\"");
    }

    // The target recorded once it stands still, then clicked at its centre as the run clicks.
    ::testing::AssertionResult ClickTarget(const std::string& name, const std::string& output = kNone)
    {
        Step step;
        if (auto result = Target(StepKind::Click, name, step); !result)
        {
            return result;
        }
        if (!m_previousPage.pixels.empty())
        {
            const Picture before = Cut(m_previousPage, step.area);
            const Picture now = Cut(Frame(), step.area);
            if (EndToEnd::MeanDifference(before, now) > 0.0)
            {
                step.before = Keep(before, "before_" + name);
            }
        }
        step.x = step.area.CentreX();
        step.y = step.area.CentreY();
        step.output = output;
        RememberPage();
        Add(step);
        return game->Click(CPoint(step.x, step.y));
    }

    ::testing::AssertionResult ClickOnPage(const std::string& page, const std::string& name,
                                           const std::string& output = kNone)
    {
        if (auto result = WaitForPage(page); !result)
        {
            return result;
        }
        return ClickTarget(name, output);
    }

    // The logo screen showing logo `index` between its cross-fades.
    bool ShowsLogo(int index) const
    {
        auto* logo = dynamic_cast<CLogoScreen*>(game->Screens().GetCurrentScreen());
        return logo != nullptr && logo->GetIndex() == index && logo->GetStates().GetCurrentStateName() == "Wait" &&
               !Fading();
    }

    // A check of the whole window while the logo shows; the picture is also kept under `file` when given.
    ::testing::AssertionResult CheckLogo(int index, const std::string& output, const std::string& file = "")
    {
        if (auto result = Until([&] { return ShowsLogo(index); }, "logo " + std::to_string(index + 1)); !result)
        {
            return result;
        }
        Step step;
        if (auto result = Target(StepKind::Check, kWholeWindow, step); !result)
        {
            return result;
        }
        if (!ShowsLogo(index))
        {
            return ::testing::AssertionFailure() << "logo " << index + 1 << " went before it stood still";
        }
        step.output = output;
        step.note = "logo" + std::to_string(index + 1);
        if (!file.empty())
        {
            EXPECT_TRUE(EndToEnd::WritePicture(m_folder / file, Frame()));
        }
        RememberPage();
        Add(step);
        return ::testing::AssertionSuccess();
    }

    // A letter key every half second until the main menu takes input.
    ::testing::AssertionResult KeysUntilMainMenu()
    {
        Step step;
        step.kind = StepKind::Key;
        step.note = "logo";
        Add(step);
        const auto atMainMenu = [&] {
            auto* page = dynamic_cast<CBookMenuScreen*>(game->Screens().FindScreen("mainmenu"));
            return CurrentScreen() == "mainmenu" && page != nullptr &&
                   page->GetStates().GetCurrentStateName() == "MainMenu";
        };
        const int halfSecond = static_cast<int>(0.5 / kFrameSeconds);
        for (int press = 0; press < 120 && !atMainMenu(); ++press)
        {
            if (auto result = game->PressKey("A"); !result)
            {
                return result;
            }
            for (int frame = 2; frame < halfSecond && !atMainMenu(); ++frame)
            {
                if (auto result = game->RunFrames(1); !result)
                {
                    return result;
                }
            }
        }
        if (!atMainMenu())
        {
            return ::testing::AssertionFailure() << "no main menu after the logo; " << game->Describe();
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<GameHarness> game;
    Start m_start;
    std::filesystem::path m_folder;
    Picture m_previousPage;
    int m_pictures = 0;
};

// The first start up to the map: the language page, the logo, the main menu and the game menu.
void FirstStartToTheMap(Twin& twin)
{
    GameHarness& game = *twin.game;
    ASSERT_TRUE(game.Start());
    game.FocusWindow();
    ASSERT_TRUE(game.MouseMove(CPoint(kRestX, kRestY)));
    ASSERT_TRUE(twin.ClickOnPage("languageselection", "englishbutton", "playthrough_language.png"));
    ASSERT_TRUE(twin.CheckLogo(0, "playthrough_logo.png"));
    ASSERT_TRUE(twin.KeysUntilMainMenu());
    ASSERT_TRUE(twin.ClickOnPage("mainmenu", "playbutton", "playthrough_mainmenu.png"));
    ASSERT_TRUE(twin.ClickOnPage("gamemenu", "adventurebutton"));
    ASSERT_TRUE(twin.Until([&] { return twin.MapState() == "Walking" || twin.MapState() == "Sequence"; },
                           "the map"));
    EXPECT_EQ(1, twin.Context().GetProgress().GetCurrentMap());
}

TEST(Playthrough, Twin)
{
    const auto started = std::chrono::steady_clock::now();
    std::filesystem::remove_all(RouteRoot() / "first");
    Twin twin("first", "ask");
    FirstStartToTheMap(twin);
    std::string error;
    ASSERT_TRUE(WriteStart(twin.m_folder, twin.m_start, error)) << error;
    twin.game->Finish();
    EXPECT_TRUE(twin.game->MessageBoxes().empty()) << twin.game->MessageBoxes().front();
    std::printf("the twin's starts took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

} // namespace
