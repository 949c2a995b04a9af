// The shipped game played as a player plays it: started with no argument in a fresh working folder under
// the X server, driven by real pointer, button and key events through the server along the route its twin
// wrote, from the first page to the result page, then closed by the ordinary close request. The run waits
// for what it sees, and counts the frames the game shows where it gives the game time (Budget), never a
// fixed time.
#include "tests/game/e2e/E2ERoute.h"
#include "tests/game/e2e/RealQuarrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace
{

using namespace EndToEnd;
using Clock = std::chrono::steady_clock;
using Moment = GameWindow::Moment;

// A run's whole time when ctest gives no time limit (RunLimitSeconds).
constexpr double kRunSeconds = 180.0;
// How long a page may take to stand still once it shows.
constexpr Budget kSettle{1350, 45.0};
// How long a clicked page may stand still, showing its target as before, until the click may be lost.
constexpr Budget kLostAfter{90, 3.0};
// The frames after a release by which the game has taken the whole drag (the label follows the board a
// frame or two later).
constexpr Budget kDragTaken{6, 0.2};
// How long the board around the press point may keep its look after a drag until the press counts as
// not taken.
constexpr Budget kPressTaken{30, 2.0};

// The twin's fixed frame, in seconds: frame counts in the route are in these frames.
constexpr double kTwinFrameSeconds = 0.02;

// The area around a point that shows the board taking the mouse, as the twin records it.
Area AroundPoint(int x, int y)
{
    return {x - 48, y - 48, x + 48, y + 48};
}

// Thrown to end a run at the step that failed; the run's guard takes the game down.
struct StepFailed
{
    std::string what;
};

class RealRun
{
public:
    explicit RealRun(std::string renderer) : m_renderer(std::move(renderer))
    {
        m_began = Clock::now();
        m_limit = RunLimitSeconds(kRunSeconds);
        m_base = std::filesystem::temp_directory_path() /
                 ("quarrow-e2e-" + m_renderer + "-" + std::to_string(::getpid()));
        m_folder = m_base / "work";
        std::filesystem::remove_all(m_base);
        std::filesystem::create_directories(m_folder);
    }

    // Whatever failed: the game asked to close, killed after 5 s, and the folders removed.
    ~RealRun()
    {
        m_game.Stop(5.0);
        std::error_code ignored;
        std::filesystem::remove_all(m_base, ignored);
    }

    void Fail(const std::string& step, const std::string& what)
    {
        Picture last;
        if (Capture(last))
        {
            WritePicture(
                std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) / ("e2e_" + m_renderer + "_failed.png"), last);
        }
        throw StepFailed{"step \"" + step + "\": " + what + "\n--- the end of quarrow's standard error:\n" +
                         StandardErrorTail()};
    }

    void CheckTime(const std::string& step)
    {
        if (std::chrono::duration<double>(Clock::now() - m_began).count() > m_limit)
        {
            Fail(step, "the run took more than " + std::to_string(static_cast<int>(m_limit)) + " s");
        }
        std::string how;
        if (m_game.EndedOnItsOwn(how))
        {
            Fail(step, "quarrow ended on its own (" + how + ")");
        }
    }

    // A line on standard error with the seconds since the run began, for a person to follow a failed run.
    void Log(const std::string& what) const
    {
        std::cerr << "[ e2e " << std::chrono::duration<double>(Clock::now() - m_began).count() << " s ] "
                  << what << std::endl;
    }

    std::string StandardErrorTail() const { return m_game.ErrorTail(30); }

    // The working folder as the player of this check has it, then quarrow started there with no argument.
    void Start(const Route& route)
    {
        const std::string language = m_renderer == "2d" ? "ask" : "english";
        std::ofstream(m_folder / "config.xml")
            << "<configuration><application><mediadir>" << QUARROW_MEDIA_DIR << "</mediadir>"
            << "<fullscreen>false</fullscreen><windowsize><cx>" << route.windowWidth << "</cx><cy>"
            << route.windowHeight << "</cy></windowsize><language>" << language << "</language></application>"
            << "<sound><soundenabled>false</soundenabled></sound><startup><renderer>" << m_renderer
            << "</renderer></startup></configuration>\n";
        std::filesystem::copy_file(std::filesystem::path(QUARROW_MEDIA_DIR) / "ombrel.cur",
                                   m_folder / "ombrel.cur");
        m_prepared = PreparedSaveGames();
        std::ofstream(m_folder / "savedgames.bin", std::ios::binary) << m_prepared;

        std::string error;
        if (!m_game.Start(QUARROW_EXECUTABLE, m_folder, m_base / "stderr.txt", error))
        {
            Fail("start", error);
        }
        if (!m_screen.Connect(error))
        {
            Fail("start", error);
        }
        m_step = "the window \"Ombrel\"";
        while (!m_screen.Find("Ombrel", 0.5))
        {
            CheckTime(m_step);
        }
        m_screen.WhileWaiting([this] { CheckTime(m_step); });
        const Platform::XTest::TopLevelWindow& window = m_screen.Window();
        if (window.width != route.windowWidth || window.height != route.windowHeight)
        {
            Fail("the window \"Ombrel\"", "its client area is " + std::to_string(window.width) + " x " +
                                              std::to_string(window.height));
        }
        // No window manager gives focus: keys go to the window under the pointer.
        m_restX = route.restX;
        m_restY = route.restY;
        Point(m_restX, m_restY);
    }

    // Asks the game to close (SIGTERM), then kills it once the run's time is up; answers the exit status,
    // -1 when killed.
    int Stop()
    {
        m_step = "the close request";
        const double left = m_limit - std::chrono::duration<double>(Clock::now() - m_began).count();
        return m_game.Stop(std::max(5.0, left));
    }

    // The step the run is at, for a failure met while the window's waits for frames go on.
    void AtStep(const std::string& step) { m_step = step; }

    bool Capture(Picture& picture) { return m_screen.Capture(picture); }

    Picture Reference(const Step& step)
    {
        Picture picture;
        std::string error;
        if (!ReadPicture(RouteFolder(m_renderer) / step.picture, picture, error))
        {
            Fail(step.kind + " " + step.name, error);
        }
        return picture;
    }

    // Whether the step's area matches its reference in two captures 100 ms apart; the last difference.
    bool Matches(const Step& step, const Picture& reference, double& difference)
    {
        return m_screen.Matches(step.area, reference, difference, m_last);
    }

    // Captures until the step's area shows its reference picture; false once the budget has passed.
    bool WaitFor(const Step& step, const Budget& budget, double& difference,
                 const std::function<void()>& between = {})
    {
        const Picture reference = Reference(step);
        Picture before;
        std::string error;
        if (step.before != "-" && !ReadPicture(RouteFolder(m_renderer) / step.before, before, error))
        {
            Fail(step.kind + " " + step.name, error);
        }
        const bool alike = before.pixels.empty() || before.pixels == reference.pixels;
        const auto shows = [&] {
            return Matches(step, reference, difference) &&
                   (alike || MeanDifference(Cut(m_last, step.area), before) > difference);
        };
        const Moment began = m_screen.Now();
        while (!shows())
        {
            CheckTime(step.kind + " " + step.name);
            if (m_screen.Passed(began, budget))
            {
                return false;
            }
            if (between)
            {
                between();
            }
            Pause(0.05);
        }
        return true;
    }

    // Whether the whole window shows one picture in three captures 0.3 s of the game's clock apart: no
    // fade, page turn or typing is going on.
    bool StandsStill()
    {
        Picture first;
        if (!Capture(first))
        {
            return false;
        }
        for (int capture = 0; capture < 2; ++capture)
        {
            m_screen.Await(GameSeconds(0.3));
            Picture later;
            if (!Capture(later) || later.pixels != first.pixels)
            {
                return false;
            }
        }
        m_last = first;
        return true;
    }

    // Waits until the step's area shows its picture and the whole window stands still: a page still
    // fading in takes no clicks, though its buttons already look nearly as they will.
    void MustSeeSettled(const Step& step, const Budget& budget)
    {
        const Moment began = m_screen.Now();
        const Picture reference = Reference(step);
        for (;;)
        {
            MustSee(step, budget);
            if (StandsStill() && MeanDifference(Cut(m_last, step.area), reference) <= kMatchLimit)
            {
                return;
            }
            CheckTime(step.kind + " " + step.name);
            if (m_screen.Passed(began, budget))
            {
                Fail(step.kind + " " + step.name,
                     "the page did not stand still within " + std::to_string(budget.frames) + " frames and " +
                         std::to_string(static_cast<int>(budget.seconds)) + " s");
            }
        }
    }

    // Whether the two captures differ inside the area and are alike to the pixel everywhere else.
    static bool OnlyAreaChanged(const Picture& before, const Picture& after, const Area& area)
    {
        if (before.width != after.width || before.height != after.height)
        {
            return false;
        }
        bool inside = false;
        for (int y = 0; y < before.height; ++y)
        {
            for (int x = 0; x < before.width; ++x)
            {
                const std::size_t at = static_cast<std::size_t>(y) * before.width + x;
                if (before.pixels[at] == after.pixels[at])
                {
                    continue;
                }
                if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
                {
                    return false;
                }
                inside = true;
            }
        }
        return inside;
    }

    // Whether a click that left the page standing still was lost. A slow machine can sit on the clicked
    // page, frozen, for seconds before it takes the click: that page looks lost but is not, and a second
    // click would land on the page that follows. So the pointer goes onto the target: the game takes
    // events in order, and once the target alone shows the pointer over it (the rest of the page as it
    // was, for a second), the click before was taken and the page stayed. "followed" when the next page
    // shows instead.
    bool ClickWasLost(const Step& step, const Step& next, const Moment& clicked, const Budget& budget,
                      bool& followed)
    {
        const Picture still = m_last;
        Point(step.area.CentreX(), step.area.CentreY());
        double difference = 0.0;
        for (;;)
        {
            if (WaitFor(next, Budget{}, difference))
            {
                followed = true;
                return false;
            }
            Picture now;
            if (Capture(now) && OnlyAreaChanged(still, now, step.area) && StandsStill() &&
                OnlyAreaChanged(still, m_last, step.area))
            {
                Log("the pointer over \"" + step.name + "\" shows and the page stays: the click was lost");
                Point(m_restX, m_restY);
                return true;
            }
            CheckTime(step.kind + " " + step.name);
            if (m_screen.Passed(clicked, budget))
            {
                Point(m_restX, m_restY);
                return false;
            }
            Pause(0.1);
        }
    }

    // After a click on the step's target: true once the next step's picture shows. False when the click
    // was lost: the clicked page still shows the target, standing still, once `lostAfter` has passed since
    // the click, and the game shows the pointer over the target (so it has taken the click). A page that
    // has begun to go is waited for however slowly it goes, so no second click ever lands on the page that
    // follows. Fails once `budget` has passed. A key press has no target to point at (`byPointer` false):
    // it counts as lost once the page stands still.
    bool FollowedBy(const Step& step, const Step& next, const Budget& lostAfter, const Budget& budget,
                    bool byPointer)
    {
        const Picture own = Reference(step);
        const Moment clicked = m_screen.Now();
        double difference = 0.0;
        for (;;)
        {
            if (WaitFor(next, Budget{}, difference))
            {
                return true;
            }
            if (m_screen.Passed(clicked, lostAfter) && StandsStill() &&
                MeanDifference(Cut(m_last, step.area), own) <= kMatchLimit)
            {
                bool followed = false;
                if (!byPointer || ClickWasLost(step, next, clicked, budget, followed))
                {
                    return false;
                }
                if (followed)
                {
                    return true;
                }
            }
            if (m_screen.Passed(clicked, budget))
            {
                std::ostringstream what;
                what << "the page after \"" << step.name << "\" did not show within " << budget.frames
                     << " frames and " << budget.seconds << " s of the click (mean difference " << difference
                     << ")";
                Fail(step.kind + " " + step.name, what.str());
            }
            Pause(0.1);
        }
    }

    void MustSee(const Step& step, const Budget& budget)
    {
        double difference = 0.0;
        if (!WaitFor(step, budget, difference))
        {
            std::ostringstream what;
            what << "the picture of \"" << step.name << "\" did not show within " << budget.frames
                 << " frames and " << budget.seconds << " s (mean difference " << difference << ")";
            Fail(step.kind + " " + step.name, what.str());
        }
    }

    // Waits until the moves label shows the twin's picture after this move. A small label's mean
    // difference hides a wrong digit, so the capture must also lie nearer this move's picture than any
    // other move's that shows another count.
    //
    // False when the game took the drag in and left it: a press while the level's intro still runs, or
    // while a block still moves, grabs nothing. The proof that the game took the drag's events is the
    // window changing twice after the release (the particles and the clock change it every frame): the
    // frame that drew the second change began after the first was shown, so after the release, and read
    // every event of the drag. When, some frames later, the moves label and the board around the press
    // point still show what they showed before the press (`before`), the same drag can be made again.
    bool MustSeeMoveCount(const Step& step, const std::vector<Step>& steps, const Picture& before,
                          const Budget& budget)
    {
        const Picture own = Reference(step);
        std::vector<Picture> others;
        for (const Step& other : steps)
        {
            if (other.kind == "move" && &other != &step)
            {
                Picture theirs = Reference(other);
                if (theirs.pixels != own.pixels)
                {
                    others.push_back(std::move(theirs));
                }
            }
        }
        const Area pressed = AroundPoint(step.pressX, step.pressY);
        const Picture labelBefore = Cut(before, step.area);
        const Picture boardBefore = Cut(before, pressed);
        const Moment released = m_screen.Now();
        double difference = 0.0;
        for (;;)
        {
            if (Matches(step, own, difference))
            {
                const Picture shown = Cut(m_last, step.area);
                const bool nearest = std::all_of(others.begin(), others.end(), [&](const Picture& theirs) {
                    return MeanDifference(shown, theirs) > MeanDifference(shown, own);
                });
                if (nearest)
                {
                    return true;
                }
            }
            // The label follows the board a frame or two later: a few more frames before the drag counts
            // as left.
            if (m_screen.Passed(released, kDragTaken) &&
                Cut(m_last, step.area).pixels == labelBefore.pixels &&
                MeanDifference(Cut(m_last, pressed), boardBefore) <= kMatchLimit)
            {
                return false;
            }
            CheckTime(step.kind + " " + step.name);
            if (m_screen.Passed(released, budget))
            {
                std::ostringstream what;
                what << "the moves label did not show the count after this move within " << budget.frames
                     << " frames and " << budget.seconds << " s (mean difference " << difference << ")";
                Fail(step.kind + " " + step.name, what.str());
            }
            Pause(0.05);
        }
    }

    void Point(int x, int y) { m_screen.Point(x, y); }

    void Click(int x, int y) { m_screen.Click(x, y); }

    void Key(const std::string& keysym) { m_screen.Key(keysym); }

    // As the twin drags: the pointer onto the block, the press, and steps of 8 pixels to the release
    // point, a frame apart (the game may take two in one frame, which moves the block as far), the last
    // taken by the game in a frame of its own. The block comes to rest at the drag's end
    // before the release: the release waits until the board around the press point shows the block gone,
    // and for as many frames after it as the twin's block took. A board that keeps its look there (the
    // press was not taken) is released too, once the game has had its chance; MustSeeMoveCount then tells
    // that the drag was left.
    void Drag(const Step& step, const Picture& before)
    {
        Point(step.pressX, step.pressY);
        m_screen.Await(kInputTaken);
        m_screen.Press();
        m_screen.Await(kInputTaken);
        const int dx = step.releaseX - step.pressX;
        const int dy = step.releaseY - step.pressY;
        const int parts = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + 7) / 8);
        for (int k = 1; k <= parts; ++k)
        {
            Point(step.pressX + dx * k / parts, step.pressY + dy * k / parts);
            m_screen.Await(k < parts ? Budget{1, 0.0} : kInputTaken);
        }
        const Area pressed = AroundPoint(step.pressX, step.pressY);
        const Picture boardBefore = Cut(before, pressed);
        const Moment moved = m_screen.Now();
        for (;;)
        {
            Picture now;
            if (Capture(now) && MeanDifference(Cut(now, pressed), boardBefore) > kMatchLimit)
            {
                m_screen.Await(GameSeconds(step.holdFrames * kTwinFrameSeconds));
                m_screen.Await(kInputTaken);
                break;
            }
            if (m_screen.Passed(moved, kPressTaken))
            {
                break;
            }
            CheckTime(step.kind + " " + step.name);
            Pause(0.02);
        }
        m_screen.Release();
    }

    std::string m_renderer;
    std::filesystem::path m_base;
    std::filesystem::path m_folder;
    std::string m_prepared;
    QuarrowProcess m_game;
    GameWindow m_screen;
    Picture m_last;
    Clock::time_point m_began;
    double m_limit = kRunSeconds;
    std::string m_step = "start";
    int m_restX = 0;
    int m_restY = 0;
};

// Pictures of the real run beside its route's.
std::filesystem::path RunFolder(const std::string& renderer)
{
    return std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) / ("e2e_" + renderer + "_run");
}

void PlayQuarrow(const std::string& renderer)
{
    std::filesystem::remove_all(RunFolder(renderer));
    std::filesystem::remove(std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) /
                            ("e2e_" + renderer + "_failed.png"));
    Route route;
    std::string error;
    ASSERT_TRUE(ReadRoute(RouteFolder(renderer), route, error)) << error;
    const auto began = Clock::now();
    RealRun run(renderer);
    try
    {
        run.Start(route);
        const std::vector<Step>& steps = route.steps;
        for (std::size_t i = 0; i < steps.size(); ++i)
        {
            const Step& step = steps[i];
            const Step* next = i + 1 < steps.size() ? &steps[i + 1] : nullptr;
            run.AtStep(step.kind + " " + step.name);
            if (step.kind == "click")
            {
                run.MustSeeSettled(step, kSettle);
                bool followed = false;
                for (int attempt = 0; attempt < 3 && !followed; ++attempt)
                {
                    run.Log("click " + step.name + (attempt > 0 ? " again: the page stayed" : ""));
                    run.Click(step.area.CentreX(), step.area.CentreY());
                    // Off the button again, so a page that stays shows the target as it was before.
                    run.Point(route.restX, route.restY);
                    followed = next == nullptr || (next->kind != "click" && next->kind != "playing") ||
                               run.FollowedBy(step, *next, kLostAfter, kPageShows, true);
                }
                if (!followed)
                {
                    run.Fail(step.kind + " " + step.name,
                             "three clicks on the settled page and it stayed, the next page did not show");
                }
            }
            else if (step.kind == "logo")
            {
                double difference = 0.0;
                Moment lastKey = run.m_screen.Now();
                run.Key("a");
                if (next == nullptr || !run.WaitFor(*next, kPageShows, difference, [&] {
                        if (run.m_screen.Passed(lastKey, GameSeconds(kKeySeconds)))
                        {
                            lastKey = run.m_screen.Now();
                            run.Key("a");
                        }
                    }))
                {
                    run.Fail("logo", "the main menu did not show while a key was pressed every half second");
                }
            }
            else if (step.kind == "playing")
            {
                run.MustSee(step, kPageShows);
                Picture board;
                if (!run.Capture(board))
                {
                    run.Fail("playing", "no capture of the board");
                }
                WritePicture(std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) /
                                 ("e2e_" + renderer + "_board.png"),
                             board);
                EXPECT_EQ(board.width, 1024);
                EXPECT_EQ(board.height, 768);
                if (renderer == "3d")
                {
                    EXPECT_GE(ShareUnlike(board, 0x7F7F7Fu), 0.2)
                        << "the 3D board shows little but the clear colour";
                }
                else
                {
                    Picture twin;
                    ASSERT_TRUE(ReadPicture(RouteFolder(renderer) / "board.png", twin, error)) << error;
                    EXPECT_LE(MeanDifference(board, twin), kMatchLimit)
                        << "the board differs from the twin's";
                }
            }
            else if (step.kind == "move")
            {
                const bool last = next == nullptr || next->kind != "move";
                Moment released = run.m_screen.Now();
                for (int attempt = 0;; ++attempt)
                {
                    Picture before;
                    if (!run.Capture(before))
                    {
                        run.Fail(step.kind + " " + step.name, "no capture of the board");
                    }
                    run.Log("move block " + step.name +
                            (attempt > 0 ? " again: the game took the drag and left it" : ""));
                    run.Drag(step, before);
                    released = run.m_screen.Now();
                    if (last || run.MustSeeMoveCount(step, steps, before, kMoveShows))
                    {
                        break;
                    }
                    if (attempt == 2)
                    {
                        run.Fail(step.kind + " " + step.name,
                                 "three drags taken in by the game and none moved a block");
                    }
                }
                // The blocks at rest, as many frames after the release as the twin's took.
                run.m_screen.Await(released, GameSeconds(step.settleFrames * kTwinFrameSeconds));
                run.m_screen.Await(kInputTaken);
                // The board after each move, for a person to follow the run.
                Picture after;
                if (run.Capture(after))
                {
                    WritePicture(RunFolder(renderer) / (std::to_string(i) + "_after_move.png"), after);
                }
            }
            else if (step.kind == "result")
            {
                if (step.name == "goldlabel3")
                {
                    // The result page writes the saved games on arrival.
                    const Moment began = run.m_screen.Now();
                    while (ReadFile(run.m_folder / "savedgames.bin") == run.m_prepared)
                    {
                        run.CheckTime("savedgames.bin");
                        if (run.m_screen.Passed(began, kPageShows))
                        {
                            run.Fail("result", "savedgames.bin was not written within " +
                                                   std::to_string(kPageShows.frames) + " frames and " +
                                                   std::to_string(static_cast<int>(kPageShows.seconds)) +
                                                   " s");
                        }
                        Pause(0.1);
                    }
                }
                run.MustSee(step, kPageShows);
                if (next == nullptr || next->kind != "result")
                {
                    Picture result;
                    if (run.Capture(result))
                    {
                        WritePicture(std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) /
                                         ("e2e_" + renderer + "_result.png"),
                                     result);
                    }
                    const std::string saved =
                        CheckSavedResult(ReadFile(run.m_folder / "savedgames.bin"), route.moves);
                    if (!saved.empty())
                    {
                        run.Fail("result", saved);
                    }
                }
            }
            else if (step.kind == "back")
            {
                // The game reads the keyboard's state once a frame: the key is held until the game has drawn
                // a frame with it down, and pressed again only when the result page stayed as it was.
                if (i == 0 || steps[i - 1].kind != "result")
                {
                    run.Fail("back", "the route has no result page before it");
                }
                const Step& resultPage = steps[i - 1];
                bool back = false;
                for (int attempt = 0; attempt < 3 && !back; ++attempt)
                {
                    run.Key("Escape");
                    back = run.FollowedBy(resultPage, step, kLostAfter, kPageShows, false);
                }
                if (!back)
                {
                    run.Fail("back", "Escape pressed three times and the level selection did not show");
                }
            }
        }
        const int status = run.Stop();
        EXPECT_EQ(status, 0)
            << "quarrow's exit after the close request (-1: killed when the run's time was up)";
    }
    catch (const StepFailed& failed)
    {
        FAIL() << failed.what;
    }
    const std::string errors = ReadFile(run.m_game.ErrorFile());
    EXPECT_EQ(errors.find("Message box"), std::string::npos) << run.StandardErrorTail();
    EXPECT_EQ(errors.find("WindowMgr: Error"), std::string::npos) << run.StandardErrorTail();
    if (renderer == "2d")
    {
        EXPECT_NE(ReadFile(run.m_folder / "config.xml").find("<language>english</language>"),
                  std::string::npos);
    }
    std::cout << "[ e2e ] the " << renderer << " run took "
              << std::chrono::duration<double>(Clock::now() - began).count() << " s on "
              << std::thread::hardware_concurrency() << " cores" << std::endl;
}

TEST(E2E, Quarrow2D)
{
    PlayQuarrow("2d");
}

TEST(E2E, Quarrow3D)
{
    PlayQuarrow("3d");
}

} // namespace
