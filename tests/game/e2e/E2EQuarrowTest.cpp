// The shipped game played as a player plays it: started with no argument in a fresh working folder under
// the X server, driven by real pointer, button and key events through the server along the route its twin
// wrote, from the first page to the result page, then closed by the ordinary close request.
#include "tests/game/e2e/E2ERoute.h"
#include "tests/game/e2e/RealQuarrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace
{

using namespace EndToEnd;
using Clock = std::chrono::steady_clock;

// A run's whole time, and the longest any single wait may take.
constexpr double kRunSeconds = 180.0;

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
            WritePicture(std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) / ("e2e_" + m_renderer + "_failed.png"), last);
        }
        throw StepFailed{"step \"" + step + "\": " + what + "\n--- the end of quarrow's standard error:\n" +
                         StandardErrorTail()};
    }

    void CheckTime(const std::string& step)
    {
        if (std::chrono::duration<double>(Clock::now() - m_began).count() > kRunSeconds)
        {
            Fail(step, "the run took more than " + std::to_string(static_cast<int>(kRunSeconds)) + " s");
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
        std::cerr << "[ e2e " << std::chrono::duration<double>(Clock::now() - m_began).count() << " s ] " << what
                  << std::endl;
    }

    std::string StandardErrorTail() const
    {
        return m_game.ErrorTail(30);
    }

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
        std::filesystem::copy_file(std::filesystem::path(QUARROW_MEDIA_DIR) / "ombrel.cur", m_folder / "ombrel.cur");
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
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!m_screen.Find("Ombrel", 0.5))
        {
            CheckTime("the window \"Ombrel\"");
            if (Clock::now() > end)
            {
                Fail("the window \"Ombrel\"", "no window within 60 s");
            }
        }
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

    // Asks the game to close (SIGTERM), then kills it after the seconds; answers the exit status, -1 when
    // killed.
    int Stop(double seconds = 5.0)
    {
        return m_game.Stop(seconds);
    }

    bool Capture(Picture& picture)
    {
        return m_screen.Capture(picture);
    }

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

    // Captures until the step's area shows its reference picture; false after the time limit.
    bool WaitFor(const Step& step, double seconds, double& difference, const std::function<void()>& between = {})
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
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!shows())
        {
            CheckTime(step.kind + " " + step.name);
            if (Clock::now() > end)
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

    // Whether the whole window shows one picture in three captures 0.3 s apart: no fade, page turn or
    // typing is going on. A slow machine draws a frame in a few tenths of a second, so the captures span
    // more than one frame.
    bool StandsStill()
    {
        Picture first;
        if (!Capture(first))
        {
            return false;
        }
        for (int capture = 0; capture < 2; ++capture)
        {
            Pause(0.3);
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
    void MustSeeSettled(const Step& step, double seconds)
    {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        const Picture reference = Reference(step);
        for (;;)
        {
            MustSee(step, std::max(1.0, std::chrono::duration<double>(end - Clock::now()).count()));
            if (StandsStill() && MeanDifference(Cut(m_last, step.area), reference) <= kMatchLimit)
            {
                return;
            }
            CheckTime(step.kind + " " + step.name);
            if (Clock::now() > end)
            {
                Fail(step.kind + " " + step.name,
                     "the page did not stand still within " + std::to_string(static_cast<int>(seconds)) + " s");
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
    template <typename TimePoint>
    bool ClickWasLost(const Step& step, const Step& next, TimePoint end,
                      bool& followed)
    {
        const Picture still = m_last;
        Point(step.area.CentreX(), step.area.CentreY());
        double difference = 0.0;
        for (;;)
        {
            if (WaitFor(next, 0.0, difference))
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
            if (Clock::now() > end)
            {
                Point(m_restX, m_restY);
                return false;
            }
            Pause(0.1);
        }
    }

    // After a click on the step's target: true once the next step's picture shows. False when the click
    // was lost: the clicked page still shows the target, standing still, `lostAfter` seconds after the
    // click, and the game shows the pointer over the target (so it has taken the click). A page that has
    // begun to go is waited for however slowly it goes, so no second click ever lands on the page that
    // follows. Fails after `seconds`. A key press has no target to point at (`byPointer` false): it counts
    // as lost once the page stands still.
    bool FollowedBy(const Step& step, const Step& next, double lostAfter, double seconds, bool byPointer)
    {
        const Picture own = Reference(step);
        const auto clicked = Clock::now();
        const auto end = clicked + std::chrono::duration<double>(seconds);
        double difference = 0.0;
        for (;;)
        {
            if (WaitFor(next, 0.0, difference))
            {
                return true;
            }
            if (Clock::now() - clicked >= std::chrono::duration<double>(lostAfter) && StandsStill() &&
                MeanDifference(Cut(m_last, step.area), own) <= kMatchLimit)
            {
                bool followed = false;
                if (!byPointer || ClickWasLost(step, next, end, followed))
                {
                    return false;
                }
                if (followed)
                {
                    return true;
                }
            }
            if (Clock::now() > end)
            {
                std::ostringstream what;
                what << "the page after \"" << step.name << "\" did not show within " << seconds
                     << " s of the click (mean difference " << difference << ")";
                Fail(step.kind + " " + step.name, what.str());
            }
            Pause(0.1);
        }
    }

    void MustSee(const Step& step, double seconds)
    {
        double difference = 0.0;
        if (!WaitFor(step, seconds, difference))
        {
            std::ostringstream what;
            what << "the picture of \"" << step.name << "\" did not show within " << seconds
                 << " s (mean difference " << difference << ")";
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
    bool MustSeeMoveCount(const Step& step, const std::vector<Step>& steps, const Picture& before, double seconds)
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
        Picture shownLast;
        int changes = 0;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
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
            if (!shownLast.pixels.empty() && m_last.pixels != shownLast.pixels)
            {
                ++changes;
            }
            shownLast = m_last;
            // The label follows the board a frame or two later: a few more frames before the drag counts
            // as left.
            if (changes >= 6 && Cut(m_last, step.area).pixels == labelBefore.pixels &&
                MeanDifference(Cut(m_last, pressed), boardBefore) <= kMatchLimit)
            {
                return false;
            }
            CheckTime(step.kind + " " + step.name);
            if (Clock::now() > end)
            {
                std::ostringstream what;
                what << "the moves label did not show the count after this move within " << seconds
                     << " s (mean difference " << difference << ")";
                Fail(step.kind + " " + step.name, what.str());
            }
            Pause(0.05);
        }
    }

    void Point(int x, int y)
    {
        m_screen.Point(x, y);
    }

    void Click(int x, int y)
    {
        m_screen.Click(x, y);
    }

    void Key(const std::string& keysym)
    {
        m_screen.Key(keysym);
    }

    // The game reads the keyboard's state once a frame, and a loaded machine draws a frame in a few
    // tenths of a second: the key is held until the still window shows a new picture (the game took it),
    // but no longer than 0.6 s, before the server would repeat it.
    void KeyOnStillPage(const std::string& keysym)
    {
        Picture before;
        const bool captured = Capture(before);
        m_screen.HoldKey(keysym, true);
        const auto end = Clock::now() + std::chrono::milliseconds(600);
        Pause(0.15);
        Picture now;
        while (captured && Clock::now() < end && Capture(now) && now.pixels == before.pixels)
        {
            Pause(0.03);
        }
        m_screen.HoldKey(keysym, false);
    }

    void Drag(const Step& step)
    {
        Point(step.pressX, step.pressY);
        Pause(0.1);
        m_screen.Press();
        Pause(0.05);
        const int dx = step.releaseX - step.pressX;
        const int dy = step.releaseY - step.pressY;
        const int parts = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + 7) / 8);
        for (int k = 1; k <= parts; ++k)
        {
            Point(step.pressX + dx * k / parts, step.pressY + dy * k / parts);
            Pause(0.02);
        }
        Pause(step.holdFrames * 0.02 + 0.1);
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
    std::filesystem::remove(std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) / ("e2e_" + renderer + "_failed.png"));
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
            if (step.kind == "click")
            {
                run.MustSeeSettled(step, 45.0);
                bool followed = false;
                for (int attempt = 0; attempt < 3 && !followed; ++attempt)
                {
                    run.Log("click " + step.name + (attempt > 0 ? " again: the page stayed" : ""));
                    run.Click(step.area.CentreX(), step.area.CentreY());
                    // Off the button again, so a page that stays shows the target as it was before.
                    run.Point(route.restX, route.restY);
                    followed = next == nullptr || (next->kind != "click" && next->kind != "playing") ||
                               run.FollowedBy(step, *next, 3.0, 60.0, true);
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
                auto lastKey = Clock::now();
                run.Key("a");
                if (next == nullptr || !run.WaitFor(*next, 60.0, difference, [&] {
                        if (Clock::now() - lastKey >= std::chrono::milliseconds(500))
                        {
                            run.Key("a");
                            lastKey = Clock::now();
                        }
                    }))
                {
                    run.Fail("logo", "the main menu did not show while a key was pressed every half second");
                }
            }
            else if (step.kind == "playing")
            {
                run.MustSee(step, 60.0);
                Picture board;
                if (!run.Capture(board))
                {
                    run.Fail("playing", "no capture of the board");
                }
                WritePicture(std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) / ("e2e_" + renderer + "_board.png"), board);
                EXPECT_EQ(board.width, 1024);
                EXPECT_EQ(board.height, 768);
                if (renderer == "3d")
                {
                    EXPECT_GE(ShareUnlike(board, 0x7F7F7Fu), 0.2) << "the 3D board shows little but the clear colour";
                }
                else
                {
                    Picture twin;
                    ASSERT_TRUE(ReadPicture(RouteFolder(renderer) / "board.png", twin, error)) << error;
                    EXPECT_LE(MeanDifference(board, twin), kMatchLimit) << "the board differs from the twin's";
                }
            }
            else if (step.kind == "move")
            {
                const bool last = next == nullptr || next->kind != "move";
                auto released = Clock::now();
                for (int attempt = 0;; ++attempt)
                {
                    Picture before;
                    if (!run.Capture(before))
                    {
                        run.Fail(step.kind + " " + step.name, "no capture of the board");
                    }
                    run.Log("move block " + step.name + (attempt > 0 ? " again: the game took the drag and left it" : ""));
                    run.Drag(step);
                    released = Clock::now();
                    if (last || run.MustSeeMoveCount(step, steps, before, 30.0))
                    {
                        break;
                    }
                    if (attempt == 2)
                    {
                        run.Fail(step.kind + " " + step.name, "three drags taken in by the game and none moved a block");
                    }
                }
                const auto settled = released + std::chrono::duration<double>(step.settleFrames * 0.02 + 0.5);
                std::this_thread::sleep_until(settled);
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
                    const auto end = Clock::now() + std::chrono::seconds(60);
                    while (ReadFile(run.m_folder / "savedgames.bin") == run.m_prepared)
                    {
                        run.CheckTime("savedgames.bin");
                        if (Clock::now() > end)
                        {
                            run.Fail("result", "savedgames.bin was not written within 60 s");
                        }
                        Pause(0.1);
                    }
                }
                run.MustSee(step, 20.0);
                if (next == nullptr || next->kind != "result")
                {
                    Picture result;
                    if (run.Capture(result))
                    {
                        WritePicture(std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) /
                                         ("e2e_" + renderer + "_result.png"),
                                     result);
                    }
                    const std::string saved = CheckSavedResult(ReadFile(run.m_folder / "savedgames.bin"), route.moves);
                    if (!saved.empty())
                    {
                        run.Fail("result", saved);
                    }
                }
            }
            else if (step.kind == "back")
            {
                // The game reads the keyboard's state once a frame: the key is held long enough for a slow
                // frame to see it, and pressed again only when the result page stayed as it was.
                if (i == 0 || steps[i - 1].kind != "result")
                {
                    run.Fail("back", "the route has no result page before it");
                }
                const Step& resultPage = steps[i - 1];
                bool back = false;
                for (int attempt = 0; attempt < 3 && !back; ++attempt)
                {
                    run.KeyOnStillPage("Escape");
                    back = run.FollowedBy(resultPage, step, 3.0, 60.0, false);
                }
                if (!back)
                {
                    run.Fail("back", "Escape pressed three times and the level selection did not show");
                }
            }
        }
        const int status = run.Stop(30.0);
        EXPECT_EQ(status, 0) << "quarrow's exit after the close request (-1: killed after 30 s)";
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
        EXPECT_NE(ReadFile(run.m_folder / "config.xml").find("<language>english</language>"), std::string::npos);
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
