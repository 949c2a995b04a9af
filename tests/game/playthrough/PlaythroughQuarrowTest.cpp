// The shipped game played through as a player plays it: started with no argument in a working folder of
// its own, on an X server of its own, and driven by real pointer and key events along the route its twin
// wrote, each step waiting until the window shows the twin's picture. The run waits for what it sees, and
// counts the frames the game shows where it gives the game time (EndToEnd::Budget), never a fixed time.
// The first start goes from the language page to the temple's ending, the second starts again in the
// same folder, the third in German.
#include "tests/game/playthrough/PlaythroughDriver.h"
#include "tests/game/playthrough/PlaythroughRoute.h"

#include "game/savegame/SaveGameList.h"
#include "platform/os/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

namespace
{

using namespace Playthrough;
using Clock = std::chrono::steady_clock;
using EndToEnd::GameSeconds;
using EndToEnd::GameWindow;
using EndToEnd::kInputTaken;
using EndToEnd::kKeySeconds;
using EndToEnd::kMoveShows;
using EndToEnd::kPageShows;
using Moment = GameWindow::Moment;

// How long a click's page may take to follow it before the click counts as lost.
constexpr Budget kFollow{300, 10.0};
// How long the continue button may keep looking offered after a press before the next page is left
// unhurried.
constexpr Budget kTurnShows{60, 2.0};
// How long the board and the moves label may keep their look after the press (and after the release)
// until the drag counts as not taken.
constexpr Budget kMoveTaken{30, 2.0};
// The share of the board's pixels below which it counts as untouched (a moved block changes thousands),
// and the HUD column's margin left of the moves label.
constexpr double kUntouchedShare = 0.001;
constexpr int kHudMargin = 32;
// The share of the map's pixels that may change between two frames while it stands still (the figure
// and the markers move a little; a scrolling map changes most of them).
constexpr double kMapStillShare = 0.01;
// The HUD shows a figure's arrival once it stands within its cell, up to half a cell from the cell's
// middle, where it takes what the cell holds (a key, a treasure): a quarter of a second on the game's
// clock at its walking pace of two cells a second, with room.
constexpr double kToCellMiddleSeconds = 0.5;
// The map's cut-scene window going (its frame sliding off the screen in half a second), on the game's
// clock.
constexpr double kCutsceneOutSeconds = 0.8;
// A screen that has just come to rest takes input from its next frame on: two frames and then some, on
// the game's clock.
constexpr double kSettleSeconds = 0.2;
// A page of a cut-scene counts as typed out once its text has stood still this long on the game's clock
// (the pauses between its words are shorter).
constexpr double kTypedOutSeconds = 0.8;
// The mean difference per channel below which a cut-scene's frame counts as shown, its page still typing.
constexpr double kWindowNear = 25.0;
// The share of a cut-scene frame's pixels that change when its page turns (its text cleared).
constexpr double kPageTurnShare = 0.01;
// The share of the window's pixels that change when a click leads to another page or screen (a button's
// look under the pointer changes far fewer).
constexpr double kScreenChangeShare = 0.1;

// The players' working folders, kept between the starts (the second start finds the first's).
std::filesystem::path WorkFolder(const std::string& start)
{
    return std::filesystem::path(QUARROW_PLAYTHROUGH_WORK_DIR) / start;
}

std::filesystem::path OutputFolder()
{
    return std::filesystem::path(QUARROW_TEST_OUTPUT_DIR);
}

// Follows one start's steps on the running game.
class RouteRun
{
public:
    RouteRun(PlaythroughDriver& driver, const Start& start) : m_driver(driver), m_start(start) {}

    void Play()
    {
        m_driver.Screen().Point(m_start.restX, m_start.restY);
        for (m_index = 0; m_index < m_start.steps.size(); ++m_index)
        {
            const Step& step = m_start.steps[m_index];
            m_driver.AtStep(Name(step));
            // The run's course on the test's output, for a person to follow a slow or failing start.
            std::printf("[ playthrough ] %7.1f s %6ld frames  %s\n", m_driver.Elapsed(), Screen().Frames(),
                        Name(step).c_str());
            std::fflush(stdout);
            switch (step.kind)
            {
            case StepKind::Key:
                PressKeys(step);
                break;
            case StepKind::Click:
            case StepKind::Region:
                SeeTarget(step);
                ClickAndFollow(step, step.x, step.y);
                break;
            case StepKind::Check:
            case StepKind::Result:
                SeeTarget(step);
                SeeAfter(step);
                break;
            case StepKind::Cell:
                WalkTo(step);
                break;
            case StepKind::Cutscene:
            case StepKind::Tutorial:
                ReadPages(step);
                break;
            case StepKind::Move:
                MakeMove(step);
                break;
            }
        }
    }

private:
    GameWindow& Screen() { return m_driver.Screen(); }

    std::string Name(const Step& step) const
    {
        std::string name = "#" + std::to_string(m_index + 1) + " " + StepKindName(step.kind);
        if (step.window != kNone)
        {
            name += " " + step.window;
        }
        if (step.note != kNone)
        {
            name += " (" + step.note + ")";
        }
        if (step.kind == StepKind::Move)
        {
            name += " move " + std::to_string(step.move);
        }
        return name;
    }

    const Picture& Reference(const Step& step, const std::string& file)
    {
        auto found = m_pictures.find(file);
        if (found == m_pictures.end())
        {
            Picture picture;
            std::string error;
            if (!EndToEnd::ReadPicture(StartFolder(m_start.name) / file, picture, error))
            {
                m_driver.Fail(Name(step), error);
            }
            found = m_pictures.emplace(file, std::move(picture)).first;
        }
        return found->second;
    }

    const Picture* Unlike(const Step& step)
    {
        return step.before == kNone ? nullptr : &Reference(step, step.before);
    }

    void Save(const Step& step, const std::string& output)
    {
        if (output == kNone)
        {
            return;
        }
        const Picture shown =
            m_driver.LastCapture().pixels.empty() ? m_driver.CaptureNow(Name(step)) : m_driver.LastCapture();
        if (!EndToEnd::WritePicture(OutputFolder() / output, shown))
        {
            m_driver.Fail(Name(step), "cannot write " + (OutputFolder() / output).string());
        }
    }

    void SeeTarget(const Step& step, const std::function<void()>& between = {})
    {
        m_driver.MustSee(Name(step), step.area, Reference(step, step.picture), kPageShows, between,
                         Unlike(step));
        Save(step, step.output);
    }

    void SeeAfter(const Step& step)
    {
        if (step.after != kNone)
        {
            m_driver.MustSee(Name(step) + ", after it", step.afterArea, Reference(step, step.after),
                             kPageShows);
        }
    }

    const Step* Next() const
    {
        return m_index + 1 < m_start.steps.size() ? &m_start.steps[m_index + 1] : nullptr;
    }

    // What shows once a click took: the step's own "after" or the next step's target. A screen that
    // changed as a whole, its target gone, counts too (what follows may take longer to show, and a click
    // again would land on the new screen). False when none showed within the budget.
    bool WaitForFollower(const Step& step, const Picture& before, const Budget& budget)
    {
        const Step* next = Next();
        const bool hasAfter = step.after != kNone;
        const bool hasNext = next != nullptr && next->picture != kNone;
        const Moment clicked = Screen().Now();
        for (;;)
        {
            if (hasAfter &&
                m_driver.WaitFor(Name(step), step.afterArea, Reference(step, step.after), Budget{}))
            {
                return true;
            }
            if (!hasAfter && hasNext &&
                m_driver.WaitFor(Name(step), next->area, Reference(*next, next->picture), Budget{}, {},
                                 Unlike(*next)))
            {
                return true;
            }
            if (ScreenChanged(step, before))
            {
                return true;
            }
            if (Screen().Passed(clicked, budget))
            {
                return false;
            }
            EndToEnd::Pause(0.05);
        }
    }

    // Whether the window changed as a whole since before, the target gone with it, and still so a moment
    // later (a screen that only passes through a changed look, its target back, did not take the click).
    bool ScreenChanged(const Step& step, const Picture& before)
    {
        const Picture& target = Reference(step, step.picture);
        const auto changed = [&] {
            const Picture now = m_driver.CaptureNow(Name(step));
            return ShareChanged(now, before) > kScreenChangeShare &&
                   EndToEnd::MeanDifference(EndToEnd::Cut(now, step.area), target) > kMatchLimit;
        };
        if (!changed())
        {
            return false;
        }
        Screen().Await(GameSeconds(kSettleSeconds));
        return changed();
    }

    // Screens ignore clicks while they fade: the click is repeated, at most twice, until its page follows.
    void ClickAndFollow(const Step& step, int x, int y)
    {
        const Picture before = m_driver.CaptureNow(Name(step));
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            Screen().Click(x, y);
            if (WaitForFollower(step, before, kFollow))
            {
                return;
            }
        }
        m_driver.Fail(Name(step), "clicked three times and what follows did not show");
    }

    // The logo's "anybutton" takes keys: a letter every half second of the game's clock until the next
    // step's target shows.
    void PressKeys(const Step& step)
    {
        const Step* next = Next();
        if (next == nullptr || next->picture == kNone)
        {
            m_driver.Fail(Name(step), "the route names nothing to wait for after the keys");
        }
        Moment lastKey = Screen().Now();
        Screen().Key("a");
        m_driver.MustSee(
            Name(step), next->area, Reference(*next, next->picture), kPageShows,
            [&] {
                if (Screen().Passed(lastKey, GameSeconds(kKeySeconds)))
                {
                    lastKey = Screen().Now();
                    Screen().Key("a");
                }
            },
            Unlike(*next));
    }

    // A click on the cell and a second on the same point to hurry the figure, both in one frame's input
    // while the map stands still, and its arrival in the HUD: its level label and its button, which show
    // only once the figure stands on the cell, given at least the twin's walk on the game's clock. The
    // figure then reaches the cell's middle, and the map stands still before the next click may reach it
    // (a level started before the figure took the cell's key would leave the key on the cell).
    // The view follows the walking figure every frame, so a second click any frames later lands where
    // the view has scrolled by then: on a loaded machine, with the game's clock going on in long frames,
    // that is the cell beyond, and a click on a cell with no open way to it stops the figure where it
    // stands. The twin's second point (toX, toY), where the cell lay once its view had scrolled, holds
    // only at the twin's frame rate.
    void WalkTo(const Step& step)
    {
        SeeTarget(step);
        MapStandsStill(step, Name(step) + ", the map at rest before the click");
        Screen().Point(step.x, step.y);
        Screen().Await(kInputTaken);
        Screen().Press();
        Screen().Release();
        Screen().Press();
        Screen().Release();
        const Moment clicked = Screen().Now();
        if (step.after == kNone)
        {
            // A cut-scene stops the figure: the next step waits for its window.
            return;
        }
        Screen().Await(clicked, GameSeconds(step.frames * kFrameSeconds));
        const Budget walk{kPageShows.frames + step.frames, kPageShows.seconds + step.frames * kFrameSeconds};
        m_driver.MustSee(Name(step) + ", the arrival", step.afterArea, Reference(step, step.after), walk, {},
                         &Reference(step, step.picture));
        Screen().Await(GameSeconds(kToCellMiddleSeconds));
        MapStandsStill(step, Name(step) + ", the map at rest");
    }

    // Waits until the map left of the HUD changes little between two looks a few frames apart: the map no
    // longer scrolls after the figure, nor fades.
    void MapStandsStill(const Step& step, const std::string& what)
    {
        // The HUD is the step's target: the map lies left of it.
        const Area map{0, 0, step.area.left, m_start.windowHeight};
        const Moment began = Screen().Now();
        Picture earlier = EndToEnd::Cut(m_driver.CaptureNow(Name(step)), map);
        for (;;)
        {
            Screen().Await(GameSeconds(kSettleSeconds));
            const Picture now = EndToEnd::Cut(m_driver.CaptureNow(Name(step)), map);
            if (ShareChanged(now, earlier) <= kMapStillShare)
            {
                return;
            }
            if (Screen().Passed(began, kPageShows))
            {
                m_driver.Fail(what, "the map kept moving");
            }
            earlier = now;
        }
    }

    // The pages of a cut-scene (or of a tutorial in the puzzle screen): each page hurried by one click on
    // its window while it types, continued once the continue button shows enabled. A click on the window
    // while the button is enabled continues too, so a page is hurried once only, and only while the
    // button is still disabled.
    void ReadPages(const Step& step)
    {
        const Picture& enabled = Reference(step, step.picture);
        for (int press = 0; press < step.presses; ++press)
        {
            const std::string page = Name(step) + " page " + std::to_string(press + 1);
            m_driver.AtStep(page);
            if (press == 0 && step.page != kNone)
            {
                // Before its window shows, a click would reach the map or the board beneath: the window
                // shows when its area comes near the typed-out page.
                const Picture& typedOut = Reference(step, step.page);
                const Moment began = Screen().Now();
                while (EndToEnd::MeanDifference(EndToEnd::Cut(m_driver.CaptureNow(page), step.pageArea),
                                                typedOut) >= kWindowNear)
                {
                    m_driver.CheckRunning(page);
                    if (Screen().Passed(began, kPageShows))
                    {
                        m_driver.Fail(page, "the cut-scene's window did not show");
                    }
                    EndToEnd::Pause(0.05);
                }
            }
            if (press == 0 && step.page != kNone)
            {
                const Picture button = EndToEnd::Cut(m_driver.CaptureNow(page), step.area);
                if (EndToEnd::MeanDifference(button, enabled) > kMatchLimit)
                {
                    Screen().Click(step.x, step.y);
                }
            }
            // After the first press the button keeps the look of a disabled one even while it is offered:
            // there a page typed out is the sign, its text standing still for kTypedOutSeconds.
            const Moment began = Screen().Now();
            Picture earlier;
            Moment earlierAt = began;
            for (;;)
            {
                if (m_driver.WaitFor(page, step.area, enabled, Budget{}, {}, Unlike(step)))
                {
                    break;
                }
                if (press > 0)
                {
                    const Picture now = EndToEnd::Cut(m_driver.LastCapture(), TextArea(step));
                    if (earlier.pixels.empty() || ShareChanged(now, earlier) > 0.0)
                    {
                        earlier = now;
                        earlierAt = Screen().Now();
                    }
                    else if (Screen().Passed(earlierAt, GameSeconds(kTypedOutSeconds)))
                    {
                        break;
                    }
                }
                if (Screen().Passed(began, kPageShows))
                {
                    m_driver.Fail(page, "the page was not typed out within " +
                                            std::to_string(kPageShows.frames) + " frames and " +
                                            std::to_string(static_cast<int>(kPageShows.seconds)) + " s");
                }
                EndToEnd::Pause(0.05);
            }
            if (press == 0 && step.page != kNone)
            {
                m_driver.MustSee(page + " typed out", step.pageArea, Reference(step, step.page), kFollow);
                Save(step, step.output);
            }
            if (press + 1 == step.presses && step.lastPage != kNone)
            {
                m_driver.MustSee(page + " typed out", step.pageArea, Reference(step, step.lastPage), kFollow);
                Save(step, step.lastOutput);
            }
            if (!Continue(step))
            {
                m_driver.Fail(page, "continue clicked three times and the page did not turn");
            }
            if (press + 1 < step.presses)
            {
                HurryNextPage(step, page);
            }
        }
        const Moment turned = Screen().Now();
        if (step.kind == StepKind::Tutorial)
        {
            // The level takes moves again only once the tutorial's window has gone, as many frames later
            // as the twin's took (a drag it does not take yet is made again).
            Screen().Await(turned, GameSeconds(step.frames * kFrameSeconds));
        }
        SeeAfter(step);
        if (step.kind == StepKind::Cutscene)
        {
            // The map's cut-scene window takes every click until it hides, when its frame has slid off the
            // screen, a little after the frame has left the HUD: the HUD alone tells nothing of it.
            Screen().Await(turned, GameSeconds(kCutsceneOutSeconds + kSettleSeconds));
        }
    }

    // A click on the window once the next page types. The game takes the continue press in a frame with
    // the old page still shown and starts the next page a frame later: a click that reaches it before
    // then is lost. The press is seen taken when the button no longer looks offered. (After the last page
    // the window goes, and a click would reach the map or the board: it is not hurried.)
    void HurryNextPage(const Step& step, const std::string& page)
    {
        const Picture& enabled = Reference(step, step.picture);
        const Moment began = Screen().Now();
        while (EndToEnd::MeanDifference(EndToEnd::Cut(m_driver.CaptureNow(page), step.area), enabled) <=
               kMatchLimit)
        {
            if (Screen().Passed(began, kTurnShows))
            {
                return;
            }
            EndToEnd::Pause(0.05);
        }
        Screen().Await(GameSeconds(kSettleSeconds));
        Screen().Click(step.x, step.y);
    }

    // The continue button clicked, the pointer back on the window as the twin has it; the press took when
    // the page turns. Clicked again, at most twice, when it did not take.
    bool Continue(const Step& step)
    {
        const Picture typed = EndToEnd::Cut(m_driver.CaptureNow(Name(step)), TextArea(step));
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            // Press and release reach the game together, as one frame's input, with the pointer on the
            // button since the frame before.
            Screen().Point(step.area.CentreX(), step.area.CentreY());
            Screen().Await(kInputTaken);
            Screen().Press();
            Screen().Release();
            Screen().Await(kInputTaken);
            Screen().Point(step.x, step.y);
            const Moment pressed = Screen().Now();
            while (!Screen().Passed(pressed, kFollow))
            {
                EndToEnd::Pause(0.1);
                const Picture now = m_driver.CaptureNow(Name(step));
                // The next page clears the text (or the window goes after the last).
                if (ShareChanged(EndToEnd::Cut(now, TextArea(step)), typed) > kPageTurnShare)
                {
                    return true;
                }
                m_driver.CheckRunning(Name(step));
            }
            std::printf("[ playthrough ] %7.1f s  continue clicked again\n", m_driver.Elapsed());
        }
        return false;
    }

    // The cut-scene's page above its buttons: the button's own looks (down, disabled) tell nothing of the
    // page.
    static Area TextArea(const Step& step)
    {
        Area text = step.pageArea;
        text.bottom = std::min(text.bottom, step.area.top);
        return text;
    }

    // The share of pixels that differ by more than a small amount in some channel.
    static double ShareChanged(const Picture& a, const Picture& b)
    {
        if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        {
            return 1.0;
        }
        std::size_t changed = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
        {
            for (int shift = 0; shift < 24; shift += 8)
            {
                const int d = static_cast<int>((a.pixels[i] >> shift) & 0xFFu) -
                              static_cast<int>((b.pixels[i] >> shift) & 0xFFu);
                if (std::abs(d) > 24)
                {
                    ++changed;
                    break;
                }
            }
        }
        return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
    }

    // A move of the replay: press, the pointer to the release point in four steps a frame apart, the
    // block seen at the drag's end, release; then the moves label after it. A press the board did not
    // take (it takes none while a tutorial's window is still going or its view catches up with the
    // puzzle) leaves the board and the label as they were: the move is made again, at most twice. A move
    // that took moves a block at once, so it is never doubled.
    void MakeMove(const Step& step)
    {
        SeeTarget(step);
        const Picture& before = Reference(step, step.picture);
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (attempt > 0)
            {
                std::printf("[ playthrough ] %7.1f s  move made again\n", m_driver.Elapsed());
            }
            const Picture board = EndToEnd::Cut(m_driver.CaptureNow(Name(step)), BoardArea(step));
            Drag(step, board);
            const Moment released = Screen().Now();
            for (;;)
            {
                if (step.after != kNone)
                {
                    // The label of the count before the move must not pass for the one after it.
                    if (m_driver.WaitFor(Name(step), step.afterArea, Reference(step, step.after), Budget{},
                                         {}, &before))
                    {
                        return;
                    }
                }
                const bool unchanged = m_driver.WaitFor(Name(step), step.area, before, Budget{});
                if (step.after == kNone && !unchanged)
                {
                    // The level's last move: the count changes, the result page follows.
                    return;
                }
                if (unchanged && Screen().Passed(released, kMoveTaken) && BoardUntouched(step, board))
                {
                    break;
                }
                if (Screen().Passed(released, kMoveShows))
                {
                    m_driver.Fail(
                        Name(step) + ", the moves label after it",
                        "the moves label showed neither the count before the move nor after it within " +
                            std::to_string(kMoveShows.frames) + " frames and " +
                            std::to_string(static_cast<int>(kMoveShows.seconds)) + " s");
                }
                EndToEnd::Pause(0.05);
            }
        }
        m_driver.Fail(Name(step), "moved three times and the moves label kept its count");
    }

    // The board: the window left of the HUD column that holds the moves label.
    Area BoardArea(const Step& step) const
    {
        return Area{0, 0, std::max(0, step.area.left - kHudMargin), m_start.windowHeight};
    }

    // Whether the last capture's board is what it was before the drag.
    bool BoardUntouched(const Step& step, const Picture& board)
    {
        return ShareChanged(EndToEnd::Cut(m_driver.LastCapture(), BoardArea(step)), board) < kUntouchedShare;
    }

    // As the twin drags: the pointer onto the block, the press, and four steps to the release point,
    // each taken by the game in a frame of its own. The blocks come to rest at the drag's end before the
    // release: the release waits until the board shows the block moved, and for as many frames after it
    // as the twin's blocks took. A board that does not change (the press was not taken) is released too,
    // once the game has had its chance, and the move is made again.
    void Drag(const Step& step, const Picture& board)
    {
        GameWindow& screen = Screen();
        screen.Point(step.x, step.y);
        screen.Await(kInputTaken);
        screen.Press();
        screen.Await(kInputTaken);
        for (int k = 1; k <= 4; ++k)
        {
            screen.Point(step.x + (step.toX - step.x) * k / 4, step.y + (step.toY - step.y) * k / 4);
            screen.Await(kInputTaken);
        }
        const Moment moved = screen.Now();
        for (;;)
        {
            m_driver.CaptureNow(Name(step));
            if (!BoardUntouched(step, board))
            {
                screen.Await(GameSeconds(step.frames * kFrameSeconds));
                screen.Await(kInputTaken);
                break;
            }
            if (screen.Passed(moved, kMoveTaken))
            {
                break;
            }
            EndToEnd::Pause(0.02);
        }
        screen.Release();
    }

    PlaythroughDriver& m_driver;
    const Start& m_start;
    std::size_t m_index = 0;
    std::map<std::string, Picture> m_pictures;
};

// One start of the shipped game along the twin's route, its pictures written and its close checked.
// Answers the start's wall time in seconds.
double PlayStart(const std::string& name, const std::filesystem::path& folder)
{
    Start start;
    std::string error;
    if (!ReadStart(StartFolder(name), start, error))
    {
        ADD_FAILURE() << error;
        return 0.0;
    }
    for (const std::string& output : start.outputs)
    {
        std::filesystem::remove(OutputFolder() / output);
    }
    if (start.language != kNone)
    {
        PrepareFolder(folder, start.language);
    }
    const auto began = Clock::now();
    PlaythroughDriver driver(OutputFolder() / "playthrough_failed.png");
    try
    {
        driver.Start(folder);
        RouteRun(driver, start).Play();
        std::printf("[ playthrough ] %7.1f s  the close request\n", driver.Elapsed());
        std::fflush(stdout);
        EXPECT_EQ(driver.Close(), 0)
            << "quarrow's exit after the close request (-1: killed when the start's time was up)";
    }
    catch (const StartFailed& failed)
    {
        ADD_FAILURE() << "the " << name << " start: " << failed.what;
        return 0.0;
    }
    const std::string errors = driver.ErrorText();
    EXPECT_EQ(errors.find("Message box"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("WindowMgr: Error"), std::string::npos) << errors;
    for (const std::string& output : start.outputs)
    {
        Picture picture;
        EXPECT_TRUE(EndToEnd::ReadPicture(OutputFolder() / output, picture, error)) << error;
        EXPECT_EQ(picture.width, kWindowWidth) << output;
        EXPECT_EQ(picture.height, kWindowHeight) << output;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    // The processors this process may run on (taskset narrows them), not the machine's.
    const int cores = std::popcount(Platform::GetCurrentThreadProcessors());
    std::printf("[ playthrough ] the %s start took %.1f s on %d cores\n", name.c_str(), seconds, cores);
    return seconds;
}

// The saved games with every best time (word 1 of each level record) set to none, written again: two
// files alike but for the clock give the same bytes.
std::string WithoutBestTimes(const std::string& bytes, const std::string& source, std::string& error)
{
    CSaveGameList list;
    CSaveGameList::ParseFault fault;
    if (!list.ParseBytes(bytes, source, fault))
    {
        error = source + " does not read: " + fault.reason + " at " + std::to_string(fault.offset);
        return {};
    }
    for (std::int32_t index = 0; index < list.GetCount(); ++index)
    {
        for (int map = 0; map < ProgressRecord::MapCount; ++map)
        {
            MapProgress& progress = list.Get(index)->GetProgress().GetMapProgress(map);
            for (int level = 0; level < progress.GetUsedRecordCount(); ++level)
            {
                LevelRecord& record = progress.GetLevelRecord(level);
                record = LevelRecord(record.GetFlags(), LevelRecord::NoTime);
            }
        }
    }
    return list.WriteToBytes();
}

// The fields in which two saved games' current progress differ, one per line (best times left out).
std::string ProgressDifferences(const ProgressRecord& mine, const ProgressRecord& theirs)
{
    std::ostringstream out;
    for (int map = 0; map < ProgressRecord::MapCount; ++map)
    {
        const MapProgress& a = mine.GetMapProgress(map);
        const MapProgress& b = theirs.GetMapProgress(map);
        if (a.IsOpen() != b.IsOpen() || a.GetLevelCount() != b.GetLevelCount())
        {
            out << "map " << map << ": open " << a.IsOpen() << " / " << b.IsOpen() << ", levels "
                << a.GetLevelCount() << " / " << b.GetLevelCount() << "\n";
        }
        for (int level = 0; level < MapProgress::RecordCount; ++level)
        {
            const LevelRecord& x = a.GetLevelRecord(level);
            const LevelRecord& y = b.GetLevelRecord(level);
            if (x.GetFlags() != y.GetFlags())
            {
                out << "map " << map << " level " << level + 1 << ": solved " << x.IsSolved() << " / "
                    << y.IsSolved() << ", stars " << x.GetRating() << " / " << y.GetRating() << ", solutions "
                    << x.GetPlayCount() << " / " << y.GetPlayCount() << ", best moves " << x.GetBestMoves()
                    << " / " << y.GetBestMoves() << "\n";
            }
        }
        for (int cell = 0; cell < MapProgress::CellCount; ++cell)
        {
            if (a.GetCellState(cell) != b.GetCellState(cell))
            {
                out << "map " << map << " cell " << cell << ": state " << a.GetCellState(cell) << " / "
                    << b.GetCellState(cell) << "\n";
            }
        }
    }
    return out.str();
}

TEST(Playthrough, Quarrow)
{
    const std::filesystem::path folder = WorkFolder("first");
    PlayStart("first", folder);
    if (HasFailure())
    {
        return;
    }
    EXPECT_NE(EndToEnd::ReadFile(folder / "config.xml").find("<language>english</language>"),
              std::string::npos)
        << "config.xml does not say \"english\"";

    ASSERT_TRUE(std::filesystem::exists(folder / CSaveGameList::FileName))
        << "the start left no savedgames.bin";
    const std::string saved = EndToEnd::ReadFile(folder / CSaveGameList::FileName);
    const std::string twins = EndToEnd::ReadFile(StartFolder("first") / CSaveGameList::FileName);
    CSaveGameList list;
    CSaveGameList::ParseFault fault;
    ASSERT_TRUE(list.ParseBytes(saved, "savedgames.bin", fault)) << fault.reason << " at " << fault.offset;
    ASSERT_EQ(list.GetCount(), 1);
    CSaveGameList twinList;
    ASSERT_TRUE(twinList.ParseBytes(twins, "the twin's savedgames.bin", fault)) << fault.reason;
    const ProgressRecord& progress = list.GetCurrent()->GetProgress();
    const ProgressRecord& twinProgress = twinList.GetCurrent()->GetProgress();
    // The whole route ends with the temple's ending and leaves every map open; a route the twin ends
    // earlier leaves the maps it opened.
    Start route;
    std::string error;
    ASSERT_TRUE(ReadStart(StartFolder("first"), route, error)) << error;
    const bool whole = std::find(route.outputs.begin(), route.outputs.end(), "playthrough_ending.png") !=
                       route.outputs.end();
    int solved = 0;
    for (int map = 1; map <= 4; ++map)
    {
        EXPECT_EQ(progress.GetMapProgress(map).IsOpen(), whole || twinProgress.GetMapProgress(map).IsOpen())
            << "map " << map;
        const MapProgress& twinMap = twinProgress.GetMapProgress(map);
        for (int level = 0; level < twinMap.GetUsedRecordCount(); ++level)
        {
            if (twinMap.GetLevelRecord(level).IsSolved())
            {
                ++solved;
                const LevelRecord& record = progress.GetMapProgress(map).GetLevelRecord(level);
                EXPECT_TRUE(record.IsSolved()) << "map " << map << " level " << level;
                EXPECT_EQ(record.GetRating(), 3u) << "map " << map << " level " << level;
            }
        }
    }
    EXPECT_GT(solved, 0) << "the twin's file holds no solved level of the route";
    const std::string mine = WithoutBestTimes(saved, "savedgames.bin", error);
    const std::string theirs = WithoutBestTimes(twins, "the twin's savedgames.bin", error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_TRUE(mine == theirs)
        << "savedgames.bin differs from the twin's in more than the best times (mine / "
           "the twin's):\n"
        << ProgressDifferences(progress, twinProgress);
}

TEST(Playthrough, QuarrowAgain)
{
    ASSERT_TRUE(std::filesystem::exists(WorkFolder("first") / CSaveGameList::FileName))
        << "the first start has not left its folder";
    PlayStart("again", WorkFolder("first"));
}

TEST(Playthrough, QuarrowGerman)
{
    PlayStart("german", WorkFolder("german"));
}

} // namespace
