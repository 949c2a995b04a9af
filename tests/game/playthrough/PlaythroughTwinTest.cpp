// The in-process twin of the play-through: the game started three times in the harness with the shipped
// run's configuration and a fixed frame step, driven by injected mouse and key events along the route
// files of the four regions, from the language page to the temple's ending; then started again in the
// same folder (the temple and the treasury), and once more in a fresh German folder. Each start's steps,
// click points and reference pictures are written as its route for the runs of the shipped game, and
// what those runs cannot see (screens, game states, map progress) is asserted here.
#include "tests/game/playthrough/PlaythroughRoute.h"

#include "foundation/PathAliases.h"
#include "game/application/QuarrowUI.h"
#include "game/content/LevelList.h"
#include "game/context/GameContext.h"
#include "game/map/EditableMap.h"
#include "game/map/MapScreen.h"
#include "game/menus/BookMenuScreen.h"
#include "game/menus/GiantBookUIScreen.h"
#include "game/menus/LogoScreen.h"
#include "game/puzzle/PuzzleRenderer2D.h"
#include "game/puzzle/PuzzleScreen2D.h"
#include "game/savegame/SaveGameList.h"
#include "game/screen/ScreenFader.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "game/world/QuarrowWorld.h"
#include "mediagen/content/MapSource.h"
#include "puzzle/Block.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/game/puzzle/PuzzleScreenTesting.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"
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
// The regions, in the order the first start plays them.
constexpr int kRegionCount = 4;
// How far a typed-out cut-scene page may change between two frames and still stand still: far below a
// letter typed, above a marker pulsing on the map under the page's frame.
constexpr double kPageTolerance = 0.02;
// Frames between the two pictures of a stand-still check, and of a cut-scene page's: a scene's picture
// gliding softly to its place for seconds moves by less than a pixel in a sixth of a second before it
// ends.
constexpr int kStillFrames = 5;
constexpr int kPageStillFrames = 10;
// Frames of the twin's waits: the game's own screens take a few seconds at most.
constexpr int kScreenFrames = 900;

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<MediaGen::RouteStep> RegionRoute(int region)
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
        return CurrentScreen() == "map" && MapScreen() != nullptr
                   ? MapScreen()->GetStates().GetCurrentStateName()
                   : std::string();
    }
    bool Fading() const { return game->UI().GetFader()->IsFading(); }

    // A shown window of the window manager's layers by its name; null when none.
    static UILib::CWindow* FindShown(const std::string& name) { return GameHarness::FindShownWindow(name); }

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

    // Runs frames until the area stands still (the same in two frames `gap` apart); the last picture. A
    // tolerance (mean difference per channel) lets a small animation under the area pass: a cut-scene
    // page over the map lets a marker on a cell pulse through its frame.
    ::testing::AssertionResult StandStill(const Area& area, const std::string& what, Picture& still,
                                          double tolerance = 0.0, int gap = kStillFrames)
    {
        Picture before = Cut(Frame(), area);
        Picture earlier;
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            if (auto run = game->RunFrames(gap); !run)
            {
                return run;
            }
            still = Cut(Frame(), area);
            if (still.pixels == before.pixels ||
                (tolerance > 0.0 && EndToEnd::MeanDifference(still, before) <= tolerance))
            {
                return ::testing::AssertionSuccess();
            }
            earlier = before;
            before = still;
        }
        // The two last pictures that differ, for the reader of the failure.
        EndToEnd::WritePicture(m_folder / "failed_still_before.png", earlier);
        EndToEnd::WritePicture(m_folder / "failed_still_after.png", still);
        EndToEnd::WritePicture(m_folder / "failed.png", Frame());
        return ::testing::AssertionFailure() << what << " never stood still; " << game->Describe();
    }

    ::testing::AssertionResult Until(const std::function<bool()>& condition, const std::string& what,
                                     int frames = kScreenFrames)
    {
        auto result = game->RunUntil(condition, what, frames);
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
                                    std::string& picture, int gap = kStillFrames)
    {
        if (name != kWholeWindow)
        {
            if (auto shown = Until([&] { return FindShown(name) != nullptr; }, "the window " + name); !shown)
            {
                return shown;
            }
        }
        const auto sameArea = [](const Area& a, const Area& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        area = AreaOf(name);
        if (game->Frames() == m_lastShotFrame && sameArea(area, m_lastShotArea))
        {
            // No frame ran since the same area was taken still: the picture is that one.
            picture = m_lastShot;
            return ::testing::AssertionSuccess();
        }
        // The window may still slide into place (a dialog coming down): its area and its pixels both
        // stand still.
        Picture still;
        for (int attempt = 0;; ++attempt)
        {
            if (auto result = StandStill(area, name, still, 0.0, gap); !result)
            {
                return result;
            }
            const Area now = AreaOf(name);
            if (sameArea(now, area))
            {
                break;
            }
            if (attempt == 100)
            {
                return ::testing::AssertionFailure() << "the window " << name << " never came to rest";
            }
            area = now;
        }
        picture = Keep(still, label);
        m_lastShotFrame = game->Frames();
        m_lastShotArea = area;
        m_lastShot = picture;
        return ::testing::AssertionSuccess();
    }

    // A step whose target is the named window as it now stands.
    ::testing::AssertionResult Target(StepKind kind, const std::string& name, Step& step,
                                      int gap = kStillFrames)
    {
        step.kind = kind;
        step.window = name;
        return Shot(name, std::string(StepKindName(kind)) + "_" + name, step.area, step.picture, gap);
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
        return logo != nullptr && logo->GetIndex() == index &&
               logo->GetStates().GetCurrentStateName() == "Wait" && !Fading();
    }

    // A check of the whole window while the logo shows; the picture is also kept under `file` when given.
    ::testing::AssertionResult CheckLogo(int index, const std::string& output, const std::string& file = "")
    {
        if (auto result = Until([&] { return ShowsLogo(index); }, "logo " + std::to_string(index + 1));
            !result)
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

    // --- The map ---

    CEditableMap& Map() const { return *game->World().GetMap(); }

    // The map takes clicks: walking, not fading, nothing pending.
    bool MapTakesClicks() const
    {
        return MapState() == "Walking" && !Fading() && Context().GetState() == GameContext::MapRunning &&
               game->World().GetMap() != nullptr && !Map().IsWalking();
    }

    bool InSequence() const
    {
        const std::string state = MapState();
        return state == "SequenceStart" || state == "Sequence" || state == "SequenceEnd";
    }

    // The window pixel of a cell's centre: the playing field's position + 64 × cell − the scroll.
    CPoint CellPoint(int x, int y) const
    {
        const auto* field = dynamic_cast<const UILib::CScrollWindow*>(FindShown("playingfield"));
        if (field == nullptr)
        {
            return CPoint(-1, -1);
        }
        const CPoint at = field->GetScreenPosition();
        const int cell = CMapRenderer2D::CellPixels;
        return game->WindowPoint(CPoint(at.x + cell * x + cell / 2 - field->GetHScrollPos(),
                                        at.y + cell * y + cell / 2 - field->GetVScrollPos()));
    }

    bool InField(const CPoint& point) const
    {
        const UILib::CWindow* field = FindShown("playingfield");
        if (field == nullptr)
        {
            return false;
        }
        const Area area = AreaOf(*field);
        constexpr int margin = 24;
        return point.x >= area.left + margin && point.x < area.right - margin &&
               point.y >= area.top + margin && point.y < area.bottom - margin;
    }

    // The cells from the figure's to the target over open passages (the target last); empty when there
    // is no way. Read from the map, never changed.
    std::vector<CPoint> WayTo(const CPoint& target) const
    {
        const CEditableMap& map = Map();
        const CPoint from = map.GetPlayerCell();
        std::map<std::pair<int, int>, CPoint> came;
        std::deque<CPoint> open = {from};
        came[{from.x, from.y}] = from;
        const int dx[] = {0, 0, 1, -1};
        const int dy[] = {-1, 1, 0, 0};
        while (!open.empty())
        {
            const CPoint cell = open.front();
            open.pop_front();
            if (cell == target)
            {
                std::vector<CPoint> way;
                for (CPoint at = target; at != from; at = came[{at.x, at.y}])
                {
                    way.insert(way.begin(), at);
                }
                return way;
            }
            for (int direction = 0; direction < 4; ++direction)
            {
                const CPoint next(cell.x + dx[direction], cell.y + dy[direction]);
                if (map.GetNeighbour(cell.x, cell.y, direction) != CMap::PassageOpen ||
                    came.count({next.x, next.y}) != 0 || (next != target && map.IsCellLocked(next.x, next.y)))
                {
                    continue;
                }
                came[{next.x, next.y}] = cell;
                open.push_back(next);
            }
        }
        return {};
    }

    ::testing::AssertionResult WaitForMap()
    {
        return Until([&] { return MapTakesClicks() || InSequence(); }, "the map taking clicks", 3000);
    }

    // The HUD checked as it stands (a region's arrival, the temple of the second start).
    ::testing::AssertionResult CheckHud(const std::string& output, const std::string& note)
    {
        if (auto result = Until([&] { return MapTakesClicks(); }, "the map taking clicks", 3000); !result)
        {
            return result;
        }
        Step step;
        if (auto result = Target(StepKind::Check, kHud, step); !result)
        {
            return result;
        }
        step.output = output;
        step.note = note;
        RememberPage();
        Add(step);
        return ::testing::AssertionSuccess();
    }

    // Walks the figure to the cell as the player does, a cell step per walk: a click on the cell, a second
    // one to hurry the figure; a far cell is reached over cells the view shows, and a cut-scene that stops
    // the figure on the way is played before the walk goes on.
    ::testing::AssertionResult WalkTo(const CPoint& target, const std::string& note)
    {
        for (int walk = 0; walk < 20; ++walk)
        {
            if (auto result = WaitForMap(); !result)
            {
                return result;
            }
            if (InSequence())
            {
                if (auto result = PlayCutscene(); !result)
                {
                    return result;
                }
                continue;
            }
            if (Map().GetPlayerCell() == target)
            {
                return ::testing::AssertionSuccess();
            }
            const std::vector<CPoint> way = WayTo(target);
            if (way.empty())
            {
                return ::testing::AssertionFailure()
                       << "no open way to " << note << " from cell " << Map().GetPlayerCell().x << ", "
                       << Map().GetPlayerCell().y;
            }
            CPoint goal = way.front();
            for (const CPoint& cell : way)
            {
                if (InField(CellPoint(cell.x, cell.y)))
                {
                    goal = cell;
                }
            }
            Step step;
            if (auto result = Target(StepKind::Cell, kHud, step); !result)
            {
                return result;
            }
            step.note =
                note +
                (goal == target ? "" : "-via-" + std::to_string(goal.x) + "," + std::to_string(goal.y));
            const CPoint first = CellPoint(goal.x, goal.y);
            if (!InField(first))
            {
                return ::testing::AssertionFailure()
                       << "the cell " << goal.x << ", " << goal.y << " is out of view";
            }
            const int started = game->Frames();
            if (auto result = game->Click(first); !result)
            {
                return result;
            }
            if (!Map().IsWalking())
            {
                return ::testing::AssertionFailure()
                       << "the figure does not walk to " << goal.x << ", " << goal.y;
            }
            const CPoint second = CellPoint(goal.x, goal.y);
            if (auto result = game->Click(second); !result)
            {
                return result;
            }
            step.x = first.x;
            step.y = first.y;
            step.toX = second.x;
            step.toY = second.y;
            if (auto result =
                    Until([&] { return InSequence() || (MapTakesClicks() && Map().GetPlayerCell() == goal); },
                          "the figure at " + std::to_string(goal.x) + ", " + std::to_string(goal.y), 3000);
                !result)
            {
                return result;
            }
            step.frames = game->Frames() - started;
            if (!InSequence())
            {
                step.afterWindow = kHud;
                if (auto result = Shot(kHud, "arrival_hud", step.afterArea, step.after); !result)
                {
                    return result;
                }
                RememberPage();
            }
            Add(step);
        }
        return ::testing::AssertionFailure() << "the figure never reached " << note;
    }

    // The map's cut-scene played to its end: a click on the window hurries each page, the continue button
    // is pressed once it is offered; the first and the last page kept, then the HUD again.
    ::testing::AssertionResult PlayCutscene(const std::string& output = kNone)
    {
        if (auto result = Until(
                [&] {
                    return (MapState() == "Sequence" && FindShown("cutscenewindow") != nullptr &&
                            FindShown("cutsceneframe") != nullptr) ||
                           MapTakesClicks();
                },
                "the cut-scene playing in its window");
            !result)
        {
            return result;
        }
        if (MapState() != "Sequence")
        {
            // The sequence passed without a page: the run has nothing to answer.
            return ::testing::AssertionSuccess();
        }
        Step step;
        step.kind = StepKind::Cutscene;
        step.window = "continuebutton";
        step.note = Context().GetLevelName();
        step.output = output;
        const bool ending = !m_ending.empty() && step.note == m_ending;
        const std::string lastOutput = ending ? "playthrough_ending.png" : kNone;
        if (ending)
        {
            m_endingPlayed = true;
        }
        step.lastOutput = lastOutput;
        const UILib::CWindow* window = FindShown("cutscenewindow");
        const UILib::CWindow* frame = FindShown("cutsceneframe");
        if (window == nullptr || frame == nullptr)
        {
            return ::testing::AssertionFailure() << "no cut-scene window for " << step.note << "; map state "
                                                 << MapState() << ", " << game->Describe();
        }
        // The hurry point: on the window, beside the frame that holds the buttons.
        const Area whole = AreaOf(*window);
        step.pageArea = AreaOf(*frame);
        step.x = (whole.left + step.pageArea.left) / 2;
        step.y = (step.pageArea.top + step.pageArea.bottom) / 2;
        Picture lastPage;
        const auto dialog = [&] { return MapScreen()->GetSequenceDialog(); };
        while (MapState() == "Sequence")
        {
            // The page types; a click hurries it.
            if (dialog() != nullptr && !dialog()->IsContinueOffered())
            {
                if (auto result = game->Click(CPoint(step.x, step.y)); !result)
                {
                    return result;
                }
            }
            if (auto result = Until([&] { return MapState() != "Sequence" || dialog()->IsContinueOffered(); },
                                    "a page typed out in " + step.note, 3000);
                !result)
            {
                return result;
            }
            if (MapState() != "Sequence")
            {
                break;
            }
            const UILib::CWindow* button = FindShown("continuebutton");
            if (button == nullptr)
            {
                return ::testing::AssertionFailure()
                       << "continue offered without a continue button in " << step.note;
            }
            Picture page;
            if (auto result = StandStill(step.pageArea, "the page", page, kPageTolerance, kPageStillFrames);
                !result)
            {
                return result;
            }
            if (step.presses == 0)
            {
                step.area = AreaOf(*button);
                step.picture = Keep(Cut(Frame(), step.area), "cutscene_continue");
                step.page = Keep(page, "cutscene_page1");
                if (output != kNone)
                {
                    EXPECT_TRUE(EndToEnd::WritePicture(m_folder / output, Frame()));
                }
            }
            lastPage = page;
            if (lastOutput != kNone)
            {
                EXPECT_TRUE(EndToEnd::WritePicture(m_folder / lastOutput, Frame()));
            }
            if (auto result = game->Click(CPoint(step.area.CentreX(), step.area.CentreY())); !result)
            {
                return result;
            }
            if (auto taken =
                    Until([&] { return MapState() != "Sequence" || !dialog()->IsContinueOffered(); },
                          "the continue press taken on page " + std::to_string(step.presses + 1), 60);
                !taken)
            {
                return taken;
            }
            ++step.presses;
            if (auto result = game->MouseMove(CPoint(step.x, step.y)); !result)
            {
                return ::testing::AssertionFailure() << "the pointer did not move back";
            }
            if (auto result = game->RunFrames(1); !result)
            {
                return result;
            }
        }
        if (step.presses == 0)
        {
            return ::testing::AssertionFailure() << "the cut-scene " << step.note << " ended without a page";
        }
        step.lastPage = Keep(lastPage, "cutscene_lastpage");
        if (auto result =
                Until([&] { return MapTakesClicks() || InSequence(); }, "the map after " + step.note, 3000);
            !result)
        {
            return result;
        }
        if (!InSequence())
        {
            step.afterWindow = kHud;
            if (auto result = Shot(kHud, "cutscene_after_hud", step.afterArea, step.after); !result)
            {
                return result;
            }
        }
        if (output != kNone)
        {
            m_start.outputs.push_back(output);
        }
        if (lastOutput != kNone)
        {
            m_start.outputs.push_back(lastOutput);
        }
        m_start.steps.push_back(step);
        RememberPage();
        return ::testing::AssertionSuccess();
    }

    // A button of the map's HUD clicked, then the world's answer awaited.
    ::testing::AssertionResult ClickHudButton(const std::string& name)
    {
        if (auto result = Until([&] { return MapTakesClicks(); }, "the map before " + name, 3000); !result)
        {
            return result;
        }
        return ClickTarget(name);
    }

    // --- A level ---

    CPuzzleScreen* Puzzle() const { return PuzzleScreenTesting::CurrentPuzzleScreen(*game); }

    bool Resting() const
    {
        const CEditablePuzzle* puzzle = game->World().GetPuzzle();
        return puzzle == nullptr || !puzzle->IsMoving();
    }

    bool PageShown() const
    {
        const CPuzzleScreen* screen = Puzzle();
        return screen != nullptr && screen->IsCutsceneWindowVisible();
    }

    bool TakesMoves() const
    {
        const CPuzzleScreen* screen = Puzzle();
        return screen != nullptr && screen->GetStateName() == "Playing" && !Fading() &&
               game->GameCommands().IsUserControlEnabled() && !screen->IsCutsceneWindowVisible() && Resting();
    }

    // The pages a tutorial shows now, before move `move`: hurried by a click on the window, continued with
    // its continue button; nothing when no page shows.
    ::testing::AssertionResult TutorialPages(int move)
    {
        if (!PageShown())
        {
            return ::testing::AssertionSuccess();
        }
        CPuzzleScreen* screen = Puzzle();
        Step step;
        step.kind = StepKind::Tutorial;
        step.window = "continuebutton";
        step.move = move;
        step.note = Context().GetCurrentLevelFile();
        const Area whole = AreaOf(*screen->GetCutsceneWindow());
        // The hurry point: the window's lower left, where neither the text nor the buttons are.
        step.x = whole.left + 40;
        step.y = whole.bottom - 40;
        CSequenceDialog* dialog = screen->GetSequenceDialog();
        while (PageShown())
        {
            if (!dialog->IsContinueOffered())
            {
                if (auto result = game->Click(CPoint(step.x, step.y)); !result)
                {
                    return result;
                }
            }
            if (auto result = Until([&] { return !PageShown() || dialog->IsContinueOffered(); },
                                    "a tutorial page typed out", 3000);
                !result)
            {
                return result;
            }
            if (!PageShown())
            {
                break;
            }
            const UILib::CWindow* button = FindShown("continuebutton");
            if (button == nullptr)
            {
                return ::testing::AssertionFailure() << "a tutorial page without its continue button";
            }
            if (step.presses == 0)
            {
                step.area = AreaOf(*button);
                Picture still;
                if (auto result = StandStill(step.area, "the continue button", still); !result)
                {
                    return result;
                }
                step.picture = Keep(still, "tutorial_continue");
            }
            if (auto result = game->Click(CPoint(step.area.CentreX(), step.area.CentreY())); !result)
            {
                return result;
            }
            if (auto taken =
                    Until([&] { return !PageShown() || !dialog->IsContinueOffered(); },
                          "the continue press taken on page " + std::to_string(step.presses + 1), 60);
                !taken)
            {
                UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
                const UILib::CWindow* hit =
                    windows->WindowFromPoint(CPoint(step.area.CentreX(), step.area.CentreY()));
                const UILib::CWindow* capture = windows->GetMouseCapture();
                const UILib::CWindow* modal = windows->GetTopModalWindow();
                std::string chain;
                for (const UILib::CWindow* w = hit; w != nullptr; w = w->GetParent())
                {
                    chain += std::string(" <- ") + typeid(*w).name() + " \"" +
                             static_cast<const char*>(w->GetName()) + "\"" +
                             (w->IsVisible() ? "" : " hidden");
                }
                return taken << "; under the point:" << chain << ", capture: "
                             << (capture ? static_cast<const char*>(capture->GetName()) : "none")
                             << ", modal: " << (modal ? static_cast<const char*>(modal->GetName()) : "none");
            }
            ++step.presses;
            if (!game->MouseMove(CPoint(step.x, step.y)))
            {
                return ::testing::AssertionFailure() << "the pointer did not move back";
            }
            if (auto result = game->RunFrames(2); !result)
            {
                return result;
            }
        }
        const int hidden = game->Frames();
        if (auto result = Until(
                [&] {
                    return TakesMoves() || Context().GetState() == GameContext::LevelSolved ||
                           (Puzzle() != nullptr && Puzzle()->GetStateName() != "Playing");
                },
                "the level taking moves after the tutorial's pages", 3000);
            !result)
        {
            return result;
        }
        step.frames = game->Frames() - hidden;
        Add(step);
        return ::testing::AssertionSuccess();
    }

    const CBlock& Block(std::int32_t id) const
    {
        for (const CBlock* block : game->World().GetPuzzle()->GetBlocks())
        {
            if (block->GetId() == id)
            {
                return *block;
            }
        }
        throw std::runtime_error("no block " + std::to_string(id));
    }

    // The window pixel of a board point: the playing field's position + CellToScreen.
    CPoint BoardPoint(float x, float y) const
    {
        auto* screen = static_cast<CPuzzleScreen2D*>(Puzzle());
        const CPoint field = screen->GetPlayingField()->GetScreenPosition();
        const CPoint cell = screen->GetBoardView()->CellToScreen(x, y);
        return game->WindowPoint(CPoint(field.x + cell.x, field.y + cell.y));
    }

    // Once in a start, between a level's first and second move: a press on an empty cell of the board,
    // which brings the playing field forward, then undo and redo in the HUD, which must still answer. The
    // undo's proof is the moves label one down, the redo's the label as it was.
    ::testing::AssertionResult PressTheBoardThenUndoAndRedo(const std::string& level)
    {
        const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
        CPoint empty(-1, -1);
        for (int y = 0; y < puzzle.GetHeight() && empty.x < 0; ++y)
        {
            for (int x = 0; x < puzzle.GetWidth() && empty.x < 0; ++x)
            {
                const float cx = static_cast<float>(x) + 0.5f;
                const float cy = static_cast<float>(y) + 0.5f;
                const auto& blocks = puzzle.GetBlocks();
                if (std::none_of(blocks.begin(), blocks.end(), [&](const CBlock* b) {
                        const BaseLib::CRectF& r = b->GetRect();
                        return cx > r.left && cx < r.right && cy > r.top && cy < r.bottom;
                    }))
                {
                    empty = BoardPoint(cx, cy);
                }
            }
        }
        if (empty.x < 0)
        {
            return ::testing::AssertionFailure() << "no empty cell on the board of " << level;
        }
        Step press;
        if (auto result = Target(StepKind::Click, "moveslabel", press); !result)
        {
            return result;
        }
        press.x = empty.x;
        press.y = empty.y;
        press.note = level + ",empty-cell";
        Add(press);
        if (auto result = game->Click(empty); !result)
        {
            return result;
        }
        for (const auto& [button, note] : {std::pair{"undobutton", "undo"}, std::pair{"redobutton", "redo"}})
        {
            Step step;
            if (auto result = Target(StepKind::Click, button, step); !result)
            {
                return result;
            }
            step.x = step.area.CentreX();
            step.y = step.area.CentreY();
            step.note = level + "," + note;
            if (auto result = game->Click(CPoint(step.x, step.y)); !result)
            {
                return result;
            }
            if (auto result =
                    Until([&] { return Resting(); }, std::string("the blocks at rest after ") + note);
                !result)
            {
                return result;
            }
            if (auto result = game->RunFrames(3); !result)
            {
                return result;
            }
            step.afterWindow = "moveslabel";
            if (auto result = Shot("moveslabel", std::string(note) + "_after", step.afterArea, step.after);
                !result)
            {
                return result;
            }
            Add(step);
        }
        if (puzzle.GetMoveCount() != 1)
        {
            return ::testing::AssertionFailure()
                   << "undo and redo left " << puzzle.GetMoveCount() << " moves";
        }
        return ::testing::AssertionSuccess();
    }

    // The level started from the map played with its replay, its tutorial's pages answered, to the
    // result page, and back to the map with its continue button.
    ::testing::AssertionResult PlayLevel(int region, int level, bool firstResult)
    {
        if (auto result = Until([&] { return TakesMoves() || PageShown(); }, "the level playing", 3000);
            !result)
        {
            return result;
        }
        if (dynamic_cast<CPuzzleScreen2D*>(Puzzle()) == nullptr)
        {
            return ::testing::AssertionFailure() << "the level is not in the 2D screen; " << game->Describe();
        }
        const std::string file = Context().GetCurrentLevelFile();
        char expected[32];
        std::snprintf(expected, sizeof(expected), "%s/%02d.", kRegions[region], level + 1);
        if (file.find(expected) == std::string::npos)
        {
            return ::testing::AssertionFailure() << "the level file " << file << " is not " << expected;
        }
        char name[32];
        std::snprintf(name, sizeof(name), "%s/%02d.xml", kRegions[region], level + 1);
        const std::vector<PuzzleScreenTesting::ReplayMove> replay = PuzzleScreenTesting::ReadReplay(name);
        if (replay.empty())
        {
            return ::testing::AssertionFailure() << "no replay for " << name;
        }
        for (std::size_t i = 0; i < replay.size(); ++i)
        {
            const int number = static_cast<int>(i) + 1;
            if (auto result = TutorialPages(number); !result)
            {
                return result;
            }
            if (auto result = Until([&] { return TakesMoves(); },
                                    "the level taking move " + std::to_string(number), 3000);
                !result)
            {
                return result;
            }
            if (number == 2 && !m_pressedTheBoard)
            {
                if (auto result = PressTheBoardThenUndoAndRedo(name); !result)
                {
                    return result;
                }
                m_pressedTheBoard = true;
            }
            const auto& move = replay[i];
            Step step;
            if (auto result = Target(StepKind::Move, "moveslabel", step); !result)
            {
                return result;
            }
            step.move = number;
            step.note = name;
            const BaseLib::CRectF& r = Block(move.id).GetRect();
            const CPoint press = BoardPoint(r.left + 0.5f, r.top + 0.5f);
            const CPoint release = BoardPoint(move.x + 0.5f, move.y + 0.5f);
            step.x = press.x;
            step.y = press.y;
            step.toX = release.x;
            step.toY = release.y;
            if (!game->MouseMove(press) || !game->RunFrames(1) || !game->MouseButton(press, true) ||
                !game->RunFrames(1))
            {
                return ::testing::AssertionFailure() << "the press of move " << number;
            }
            for (int k = 1; k <= 4; ++k)
            {
                const CPoint at(press.x + (release.x - press.x) * k / 4,
                                press.y + (release.y - press.y) * k / 4);
                if (!game->MouseMove(at) || !game->RunFrames(1))
                {
                    return ::testing::AssertionFailure() << "the drag of move " << number;
                }
            }
            const int held = game->Frames();
            if (auto result = Until([&] { return Resting(); }, "the block held at the drag's end"); !result)
            {
                return result;
            }
            step.frames = game->Frames() - held;
            if (!game->MouseButton(release, false) || !game->RunFrames(1))
            {
                return ::testing::AssertionFailure() << "the release of move " << number;
            }
            if (auto result = Until([&] { return Resting(); }, "the blocks at rest"); !result)
            {
                return result;
            }
            if (i + 1 < replay.size())
            {
                // A tutorial's page may follow the move at once: the label is compared once it is gone.
                if (auto result = game->RunFrames(3); !result)
                {
                    return result;
                }
                step.afterWindow = "moveslabel";
                if (auto result = Shot("moveslabel", "move_after", step.afterArea, step.after); !result)
                {
                    return result;
                }
            }
            Add(step);
        }
        if (auto result = Until(
                [&] {
                    return PageShown() || Context().GetState() == GameContext::LevelSolved ||
                           CurrentScreen() == "gameresult";
                },
                "the level solved", 600);
            !result)
        {
            return result;
        }
        if (auto result = TutorialPages(static_cast<int>(replay.size()) + 1); !result)
        {
            return result;
        }
        if (auto result = WaitForPage("gameresult"); !result)
        {
            return result;
        }
        if (auto result = Until([&] { return FindShown("goldlabel3") != nullptr; }, "the third gold");
            !result)
        {
            return result;
        }
        Step step;
        if (auto result = Target(StepKind::Result, "goldlabel3", step); !result)
        {
            return result;
        }
        step.note = name;
        step.output = firstResult ? "playthrough_result.png" : kNone;
        RememberPage();
        Add(step);
        const LevelRecord& record = Context().GetProgress().GetMapProgress(region).GetLevelRecord(level);
        if (!record.IsSolved() || record.GetRating() != 3)
        {
            return ::testing::AssertionFailure()
                   << name << ": solved " << record.IsSolved() << ", rating " << record.GetRating();
        }
        if (auto result = ClickTarget("continuebutton"); !result)
        {
            return result;
        }
        return Until([&] { return CurrentScreen() == "map" && (MapTakesClicks() || InSequence()); },
                     "the map after the result", 3000);
    }

    // --- A region ---

    // After a forward exit: the map-selection dialog, then the next region's button.
    ::testing::AssertionResult ChooseRegion(int next)
    {
        if (auto result = Until([&] { return MapState() == "SelectMap" && !Fading(); }, "the map selection");
            !result)
        {
            return result;
        }
        Step step;
        if (auto result = Target(StepKind::Region, "mapselectiondialog", step); !result)
        {
            return result;
        }
        step.note = std::string(kRegions[next]) + "button";
        const UILib::CWindow* button = FindShown(step.note);
        if (button == nullptr)
        {
            return ::testing::AssertionFailure() << "no shown " << step.note;
        }
        const Area area = AreaOf(*button);
        step.x = area.CentreX();
        step.y = area.CentreY();
        RememberPage();
        Add(step);
        if (auto result = game->Click(CPoint(step.x, step.y)); !result)
        {
            return result;
        }
        return Until(
            [&] {
                return Context().GetProgress().GetCurrentMap() == next &&
                       (MapTakesClicks() || InSequence()) && game->World().GetMap() != nullptr &&
                       Map().GetMapIndex() == next;
            },
            std::string("the ") + kRegions[next] + " map", 3000);
    }

    // The region's route from its arrival: a cut-scene on arrival, the HUD checked, then each step's walk
    // and its act; the forward exit leads to the next region's choice.
    void ArriveIn(int region)
    {
        SCOPED_TRACE(kRegions[region]);
        ASSERT_TRUE(WaitForMap());
        if (InSequence())
        {
            ASSERT_TRUE(PlayCutscene(region == 1 ? "playthrough_cutscene.png" : kNone));
        }
        ASSERT_TRUE(CheckHud(std::string("playthrough_") + kRegions[region] + ".png", kRegions[region]));
    }

    void PlayRegion(int region, bool& firstResult)
    {
        ArriveIn(region);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        SCOPED_TRACE(kRegions[region]);
        const std::vector<MediaGen::RouteStep> route = RegionRoute(region);
        ASSERT_FALSE(route.empty());
        for (std::size_t i = 0; i < route.size(); ++i)
        {
            const MediaGen::RouteStep& at = route[i];
            const std::string note = std::string(kRegions[region]) + ":" + MediaGen::RouteActName(at.act) +
                                     ":" + std::to_string(at.x) + "," + std::to_string(at.y);
            SCOPED_TRACE(note);
            if (region == kRegionCount && i + 1 == route.size())
            {
                // The temple's last cell plays the ending.
                m_ending = Map().GetCell(at.x, at.y).cutscene;
            }
            ASSERT_TRUE(WalkTo(CPoint(at.x, at.y), note));
            ASSERT_EQ(CPoint(at.x, at.y), Map().GetPlayerCell());
            const MapCell& cell = Map().GetCell(at.x, at.y);
            switch (at.act)
            {
            case MediaGen::RouteStep::Play: {
                const int level = cell.puzzle;
                ASSERT_TRUE(ClickHudButton("playbutton"));
                ASSERT_TRUE(Until([&] { return Puzzle() != nullptr; }, "the level's screen", 600));
                ASSERT_TRUE(PlayLevel(region, level, firstResult));
                firstResult = false;
                break;
            }
            case MediaGen::RouteStep::Open:
                ASSERT_TRUE(ClickHudButton("openbutton"));
                ASSERT_TRUE(WaitForMap());
                if (InSequence())
                {
                    ASSERT_TRUE(PlayCutscene());
                    ASSERT_TRUE(WaitForMap());
                }
                EXPECT_FALSE(Map().IsCellLocked(at.x, at.y)) << "the lock stays shut";
                break;
            case MediaGen::RouteStep::Leave:
                ASSERT_TRUE(ClickHudButton("leavebutton"));
                ASSERT_LT(region, kRegionCount);
                ASSERT_TRUE(ChooseRegion(region + 1));
                EXPECT_TRUE(Context().GetProgress().GetMapProgress(region + 1).IsOpen());
                break;
            case MediaGen::RouteStep::Walk:
                break;
            }
        }
        if (region == kRegionCount)
        {
            EXPECT_TRUE(m_endingPlayed) << "the ending " << m_ending << " did not play";
            ASSERT_TRUE(Until([&] { return MapTakesClicks(); }, "the map after the ending", 3000));
        }
    }

    std::unique_ptr<GameHarness> game;
    Start m_start;
    std::filesystem::path m_folder;
    Picture m_previousPage;
    int m_pictures = 0;
    // The last still picture Shot took: the frame it stood still on, its area and its file.
    int m_lastShotFrame = -1;
    Area m_lastShotArea;
    std::string m_lastShot;
    // The ending's cut-scene, and whether it played.
    std::string m_ending;
    bool m_endingPlayed = false;
    bool m_pressedTheBoard = false;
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
    ASSERT_TRUE(
        twin.Until([&] { return twin.MapState() == "Walking" || twin.MapState() == "Sequence"; }, "the map"));
    EXPECT_EQ(1, twin.Context().GetProgress().GetCurrentMap());
}

// The twin's route and pictures written; the run keeps them.
void Finish(Twin& twin)
{
    std::string error;
    EXPECT_TRUE(WriteStart(twin.m_folder, twin.m_start, error)) << error;
    // The run reads the table back: every step as written, every picture it names beside it.
    Start read;
    EXPECT_TRUE(ReadStart(twin.m_folder, read, error)) << error;
    EXPECT_EQ(twin.m_start.outputs, read.outputs);
    EXPECT_EQ(twin.m_start.steps.size(), read.steps.size());
    for (std::size_t i = 0; i < std::min(read.steps.size(), twin.m_start.steps.size()); ++i)
    {
        const Step& step = read.steps[i];
        EXPECT_EQ(twin.m_start.steps[i].kind, step.kind) << "step " << i + 1;
        EXPECT_EQ(twin.m_start.steps[i].note, step.note) << "step " << i + 1;
        for (const std::string& picture : {step.picture, step.before, step.after, step.page, step.lastPage})
        {
            EXPECT_TRUE(picture == kNone || std::filesystem::is_regular_file(twin.m_folder / picture))
                << "step " << i + 1 << " names the missing picture " << picture;
        }
    }
    std::printf("the %s start ran %d frames\n", twin.m_start.name.c_str(), twin.game->Frames());
    twin.game->Finish();
    EXPECT_TRUE(twin.game->MessageBoxes().empty()) << twin.game->MessageBoxes().front();
    EXPECT_EQ(std::string::npos, twin.game->Trace().find("WindowMgr: Error")) << twin.game->Trace();
}

// "savedgames.bin" after the first start, read with the game's reader: one profile, the played maps open
// and every level of the route solved with three gold. Empty when it holds, else what is wrong.
std::string CheckFirstSave(const std::string& bytes, const std::vector<std::pair<int, int>>& solved)
{
    CSaveGameList list;
    CSaveGameList::ParseFault fault;
    if (!list.ParseBytes(bytes, CSaveGameList::FileName, fault))
    {
        return "savedgames.bin does not read: " + fault.reason;
    }
    if (list.GetCount() != 1 || list.GetCurrent() == nullptr)
    {
        return "savedgames.bin holds " + std::to_string(list.GetCount()) + " profiles";
    }
    const ProgressRecord& progress = list.GetCurrent()->GetProgress();
    std::string problems;
    for (int map = 1; map <= kRegionCount; ++map)
    {
        if (!progress.GetMapProgress(map).IsOpen())
        {
            problems += std::string(kRegions[map]) + " is not open; ";
        }
    }
    for (const auto& [map, level] : solved)
    {
        const LevelRecord& record = progress.GetMapProgress(map).GetLevelRecord(level);
        if (!record.IsSolved() || record.GetRating() != 3)
        {
            problems += std::string(kRegions[map]) + " level " + std::to_string(level + 1) + " solved " +
                        std::to_string(record.IsSolved()) + " rating " + std::to_string(record.GetRating()) +
                        "; ";
        }
    }
    return problems;
}

// The first start: the language page, the logo, the menus, and the four regions along their routes to
// the temple's ending. Leaves the player's folder's "config.xml" and "savedgames.bin" in `kept`.
void FirstStart(const std::filesystem::path& kept)
{
    Twin twin("first", "ask");
    FirstStartToTheMap(twin);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    bool firstResult = true;
    for (int region = 1; region <= kRegionCount; ++region)
    {
        twin.PlayRegion(region, firstResult);
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "in the " << kRegions[region];
    }
    // The levels by their cells, read from the maps as the game loads them.
    std::vector<std::pair<int, int>> solved;
    for (int region = 1; region <= kRegionCount; ++region)
    {
        CMap map;
        BaseLib::CPathAliases aliases;
        aliases.RegisterPathAlias("interface",
                                  (std::filesystem::path(QUARROW_MEDIA_DIR) / "interface").string());
        aliases.RegisterPathAlias("level", (std::filesystem::path(QUARROW_MEDIA_DIR) / "levels").string());
        map.SetPathAliases(&aliases);
        ASSERT_TRUE(map.LoadXml(region, aliases.ResolvePath(GetMapFileName(region))));
        for (const MediaGen::RouteStep& step : RegionRoute(region))
        {
            if (step.act == MediaGen::RouteStep::Play)
            {
                solved.emplace_back(region, map.GetCell(step.x, step.y).puzzle);
            }
        }
    }
    Finish(twin);
    const std::string config = ReadFile(twin.game->Folder() / "config.xml");
    EXPECT_NE(std::string::npos, config.find("<language>english</language>")) << config;
    const std::string save = ReadFile(twin.game->Folder() / CSaveGameList::FileName);
    EXPECT_EQ("", CheckFirstSave(save, solved));
    std::filesystem::create_directories(kept);
    for (const char* file : {"config.xml", CSaveGameList::FileName})
    {
        std::filesystem::copy_file(twin.game->Folder() / file, kept / file,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The twin's own save beside its route, for the run's comparison.
    std::filesystem::copy_file(twin.game->Folder() / CSaveGameList::FileName,
                               twin.m_folder / CSaveGameList::FileName,
                               std::filesystem::copy_options::overwrite_existing);
}

// The second start in the first start's folder: no language page, the logo, the menus, the temple where
// the last result page left the figure; back, and the treasury.
void SecondStart(const std::filesystem::path& kept)
{
    // What the first start saved: where the figure stood and the gold won.
    CSaveGameList saved;
    CSaveGameList::ParseFault fault;
    ASSERT_TRUE(saved.ParseBytes(ReadFile(kept / CSaveGameList::FileName), CSaveGameList::FileName, fault))
        << fault.reason;
    ASSERT_NE(nullptr, saved.GetCurrent());
    const ProgressRecord& progress = saved.GetCurrent()->GetProgress();
    const CPoint figure(static_cast<int>(progress.GetFigureX()), static_cast<int>(progress.GetFigureY()));
    const int gold = progress.CountStars(0x1Fu | ProgressRecord::TreasureMask);
    ASSERT_GT(gold, 0);
    Twin twin("again", "english", kept);
    GameHarness& game = *twin.game;
    bool languagePage = false;
    game.SetFrameHook([&] { languagePage = languagePage || twin.CurrentScreen() == "languageselection"; });
    ASSERT_TRUE(game.Start());
    game.FocusWindow();
    ASSERT_TRUE(game.MouseMove(CPoint(kRestX, kRestY)));
    ASSERT_TRUE(twin.CheckLogo(0, kNone));
    EXPECT_FALSE(languagePage) << "the language page showed again";
    ASSERT_TRUE(twin.KeysUntilMainMenu());
    ASSERT_TRUE(twin.ClickOnPage("mainmenu", "playbutton"));
    ASSERT_TRUE(twin.ClickOnPage("gamemenu", "adventurebutton"));
    ASSERT_TRUE(twin.WaitForMap());
    EXPECT_EQ(4, twin.Context().GetProgress().GetCurrentMap());
    while (twin.InSequence())
    {
        ASSERT_TRUE(twin.PlayCutscene());
        ASSERT_TRUE(twin.WaitForMap());
    }
    ASSERT_TRUE(twin.CheckHud(kNone, "temple"));
    EXPECT_EQ(figure, twin.Map().GetPlayerCell()) << "the figure is not where the first start left it";
    ASSERT_TRUE(twin.ClickHudButton("menubutton"));
    ASSERT_TRUE(twin.ClickOnPage("gamemenu", "treasurebutton"));
    ASSERT_TRUE(twin.Until(
        [&] {
            auto* treasury = game.Screens().GetCurrentScreen();
            return twin.CurrentScreen() == "treasury" && treasury != nullptr && !twin.Fading() &&
                   twin.FindShown("treasury") != nullptr;
        },
        "the treasury"));
    const auto* total = dynamic_cast<const UILib::CLabel*>(twin.FindShown("total"));
    ASSERT_NE(nullptr, total);
    EXPECT_EQ(std::to_string(gold) + "/", static_cast<const char*>(total->GetText()))
        << "the treasury's total";
    Step step;
    ASSERT_TRUE(twin.Target(StepKind::Check, "treasury", step));
    step.output = "playthrough_treasury.png";
    twin.Add(step);
    Finish(twin);
}

// The third start in a fresh German folder: the German logo, main menu and the jungle's arrival.
void ThirdStart()
{
    Twin twin("german", "german");
    GameHarness& game = *twin.game;
    ASSERT_TRUE(game.Start());
    game.FocusWindow();
    ASSERT_TRUE(game.MouseMove(CPoint(kRestX, kRestY)));
    ASSERT_TRUE(twin.CheckLogo(3, kNone, "logo_ombrel_german.png"));
    ASSERT_TRUE(twin.KeysUntilMainMenu());
    ASSERT_TRUE(twin.ClickOnPage("mainmenu", "playbutton", "playthrough_german_mainmenu.png"));
    ASSERT_TRUE(twin.ClickOnPage("gamemenu", "adventurebutton"));
    ASSERT_TRUE(twin.Until([&] { return twin.MapState() == "Sequence"; }, "the jungle's arrival", 3000));
    EXPECT_EQ("jungle/arrival.xml", twin.Context().GetLevelName());
    CSequenceDialog* dialog = twin.MapScreen()->GetSequenceDialog();
    ASSERT_TRUE(twin.Until([&] { return dialog->IsContinueOffered(); }, "the first page typed out", 3000));
    Step step;
    ASSERT_TRUE(twin.Target(StepKind::Check, "cutsceneframe", step, kPageStillFrames));
    step.output = "playthrough_german_cutscene.png";
    step.note = "jungle/arrival.xml";
    twin.Add(step);
    Finish(twin);
}

TEST(Playthrough, Twin)
{
    const auto started = std::chrono::steady_clock::now();
    const auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    std::filesystem::remove_all(RouteRoot() / "player");
    const std::filesystem::path kept = RouteRoot() / "player";
    FirstStart(kept);
    ASSERT_FALSE(HasFatalFailure());
    const double first = seconds();
    SecondStart(kept);
    ASSERT_FALSE(HasFatalFailure());
    const double second = seconds();
    ThirdStart();
    std::printf("the twin's starts took %.1f s (first %.1f s, second %.1f s, third %.1f s)\n", seconds(),
                first, second - first, seconds() - second);
}

} // namespace
