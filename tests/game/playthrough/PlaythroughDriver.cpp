/*
 * Runs the real game and checks what its window shows. PrepareFolder writes a fresh working
 * folder, and Start launches the game there, starts a watchdog thread and waits for the window.
 * WaitFor and MustSee then poll captures against reference pictures, using both the mean
 * difference and the worst tile from WorstTileDifference. Any failure goes through Fail, which
 * writes the last capture, ends the watchdog and the game, and throws StartFailed. The watchdog
 * and the driver share m_mutex, m_finished and m_startLimit, and EndWatchdog must run before the
 * game is stopped.
 */
#include "tests/game/playthrough/PlaythroughDriver.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

namespace Playthrough
{

using Clock = std::chrono::steady_clock;

namespace
{

// How long the watchdog lets a hung driver run past the start's limit before it ends the game itself
// (within the minute RunLimitSeconds leaves before ctest's own limit).
constexpr double kWatchdogGraceSeconds = 30.0;

} // namespace

// Walks the picture in kTileSide squares and keeps the largest per-tile mean. The min clips the
// right and bottom tiles, so a width of 100 gives tiles starting at 0, 32, 64 and 96, the last
// only 4 wide.
double WorstTileDifference(const Picture& a, const Picture& b)
{
    // Only a's pixels are checked for emptiness. The result 1e9 is far above any match limit, so a
    // size mismatch never passes.
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
    {
        return 1e9;
    }
    double worst = 0.0;
    for (int top = 0; top < a.height; top += kTileSide)
    {
        for (int left = 0; left < a.width; left += kTileSide)
        {
            const Area tile{left, top, std::min(left + kTileSide, a.width),
                            std::min(top + kTileSide, a.height)};
            worst = std::max(worst, EndToEnd::MeanDifference(EndToEnd::Cut(a, tile), EndToEnd::Cut(b, tile)));
        }
    }
    return worst;
}

void PrepareFolder(const std::filesystem::path& folder, const std::string& language)
{
    // Clearing the folder first means no earlier saves or settings reach the new run.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "config.xml")
        << "<configuration><application><mediadir>" << QUARROW_MEDIA_DIR << "</mediadir>"
        << "<fullscreen>false</fullscreen><windowsize><cx>" << kWindowWidth << "</cx><cy>" << kWindowHeight
        << "</cy></windowsize><language>" << language << "</language></application>"
        << "<sound><soundenabled>false</soundenabled></sound><startup><renderer>2d</renderer></startup>"
        << "</configuration>\n";
    std::filesystem::copy_file(std::filesystem::path(QUARROW_MEDIA_DIR) / "ombrel.cur",
                               folder / "ombrel.cur");
}

PlaythroughDriver::PlaythroughDriver(std::filesystem::path failedPicture, double startLimitSeconds)
    : m_failedPicture(std::move(failedPicture)), m_startLimit(startLimitSeconds), m_began(Clock::now())
{}

PlaythroughDriver::~PlaythroughDriver()
{
    EndWatchdog();
    m_game.Stop(5.0);
}

double PlaythroughDriver::Elapsed() const
{
    return std::chrono::duration<double>(Clock::now() - m_began).count();
}

void PlaythroughDriver::Start(const std::filesystem::path& folder)
{
    // Resetting here makes Elapsed and the watchdog's deadline count from this start rather than
    // from construction.
    m_began = Clock::now();
    std::error_code ignored;
    // Removes any failure picture left by an earlier run, so one found later belongs to this run.
    // A missing file is not an error here.
    std::filesystem::remove(m_failedPicture, ignored);
    std::filesystem::path errors = folder;
    errors += ".stderr.txt";
    std::string error;
    if (!m_game.Start(QUARROW_EXECUTABLE, folder, errors, error))
    {
        Fail("start", error);
    }
    // Must be false again before the thread starts, because an earlier Close or Fail may have set
    // it, and a watchdog seeing true would return at once.
    m_finished = false;
    m_watchdog = std::thread([this] { RunWatchdog(); });
    if (!m_screen.Connect(error))
    {
        Fail("start", error);
    }
    const std::string step = "the window \"Ombrel\"";
    AtStep(step);
    // Polls in half-second finds, and CheckRunning throws if the limit passes or the game exits in
    // between.
    while (!m_screen.Find("Ombrel", 0.5))
    {
        CheckRunning(step);
    }
    // The window's own waits call back here, and m_step follows AtStep, so their failures name the
    // current step.
    m_screen.WhileWaiting([this] { CheckRunning(m_step); });
    const Platform::XTest::TopLevelWindow& window = m_screen.Window();
    if (window.width != kWindowWidth || window.height != kWindowHeight)
    {
        Fail(step,
             "its client area is " + std::to_string(window.width) + " x " + std::to_string(window.height));
    }
    // No window manager gives the focus: keys go to the window under the pointer, which rests in a corner
    // that no control covers.
    m_screen.Point(kWindowWidth - 8, kWindowHeight - 8);
}

void PlaythroughDriver::LimitStart(double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startLimit = seconds;
}

int PlaythroughDriver::Close()
{
    EndWatchdog();
    // A game that does not end shows why in its window: the last picture before it is killed, once the
    // start's time is up.
    return m_game.Stop(std::max(5.0, m_startLimit - Elapsed()), [this] {
        Picture last;
        if (m_screen.Capture(last))
        {
            EndToEnd::WritePicture(m_failedPicture, last);
        }
    });
}

void PlaythroughDriver::Fail(const std::string& step, const std::string& what)
{
    Picture last;
    // A capture is tried only while a process exists. Otherwise the previous m_last is kept, and
    // nothing is written if there never was one.
    if (m_game.Id() > 0 && m_screen.Capture(last))
    {
        m_last = last;
    }
    if (!m_last.pixels.empty())
    {
        EndToEnd::WritePicture(m_failedPicture, m_last);
    }
    // Joining the watchdog first keeps it from signalling the process while Stop runs.
    EndWatchdog();
    m_game.Stop(5.0);
    std::ostringstream message;
    message << "step \"" << step << "\" after " << static_cast<int>(Elapsed()) << " s: " << what
            << "\n(last capture: " << (m_last.pixels.empty() ? std::string("none") : m_failedPicture.string())
            << ")\n--- the end of quarrow's standard error:\n"
            << m_game.ErrorTail(30);
    throw StartFailed{message.str()};
}

void PlaythroughDriver::CheckRunning(const std::string& step)
{
    if (Elapsed() > m_startLimit)
    {
        Fail(step, "the start took more than " + std::to_string(static_cast<int>(m_startLimit)) + " s");
    }
    std::string how;
    if (m_game.EndedOnItsOwn(how))
    {
        Fail(step, "quarrow ended on its own (" + how + ")");
    }
}

bool PlaythroughDriver::WaitFor(const std::string& step, const Area& area, const Picture& reference,
                                const Budget& budget, const std::function<void()>& between,
                                const Picture* unlike)
{
    // If unlike equals the reference, the strict comparison below could never pass, so tellApart
    // is dropped in that case.
    const bool tellApart = unlike != nullptr && !unlike->pixels.empty() && unlike->pixels != reference.pixels;
    // One capture within the limits: the area's mean, each of its tiles, and nearer the reference than
    // unlike.
    const auto near = [&] {
        if (!m_screen.Capture(m_last))
        {
            // A failed capture is reported as a huge difference in MustSee's message.
            m_difference = 1e9;
            return false;
        }
        const Picture shown = EndToEnd::Cut(m_last, area);
        m_difference = EndToEnd::MeanDifference(shown, reference);
        m_worstTile = WorstTileDifference(shown, reference);
        if (m_difference > EndToEnd::kMatchLimit || m_worstTile > kTileLimit)
        {
            return false;
        }
        return !tellApart || EndToEnd::MeanDifference(shown, *unlike) > m_difference;
    };
    // Two captures apart: a picture passing through on its way elsewhere does not count.
    const auto shows = [&] {
        if (!near())
        {
            return false;
        }
        m_screen.Await(EndToEnd::kSecondLook);
        return near();
    };
    AtStep(step);
    const EndToEnd::GameWindow::Moment began = m_screen.Now();
    while (!shows())
    {
        // Checked before the budget, so the start limit or the game's exit throws instead of
        // returning false.
        CheckRunning(step);
        if (m_screen.Passed(began, budget))
        {
            return false;
        }
        if (between)
        {
            between();
        }
        EndToEnd::Pause(0.05);
    }
    return true;
}

void PlaythroughDriver::MustSee(const std::string& step, const Area& area, const Picture& reference,
                                const Budget& budget, const std::function<void()>& between,
                                const Picture* unlike)
{
    if (!WaitFor(step, area, reference, budget, between, unlike))
    {
        std::ostringstream what;
        what << "its picture did not show within " << budget.frames << " frames and " << budget.seconds
             << " s (last mean difference per channel " << m_difference << ", of its worst tile "
             << m_worstTile << "; at most " << EndToEnd::kMatchLimit << " and " << kTileLimit << " match)";
        Fail(step, what.str());
    }
}

Picture PlaythroughDriver::CaptureNow(const std::string& step)
{
    Picture picture;
    if (!m_screen.Capture(picture))
    {
        // A game that has exited is reported as such before the generic capture failure.
        CheckRunning(step);
        Fail(step, "the window could not be captured");
    }
    m_last = picture;
    return picture;
}

void PlaythroughDriver::RunWatchdog()
{
    const pid_t game = m_game.Id();
    std::unique_lock<std::mutex> lock(m_mutex);
    // Computed once from the limit at thread start, so LimitStart does not move it. A 1200 s limit
    // gives 1230 s after Start.
    const auto limit = m_began + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(m_startLimit + kWatchdogGraceSeconds));
    // The predicate form returns true when EndWatchdog set m_finished, and false on timeout.
    if (m_wake.wait_until(lock, limit, [this] { return m_finished; }))
    {
        return;
    }
    // The driver hangs: the game is ended here, and the driver's next request to the window fails the step.
    // The game is not reaped here, so its process id cannot pass to another process meanwhile.
    ::kill(game, SIGTERM);
    // After SIGTERM it waits up to 5 s for the driver to finish before escalating.
    if (!m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_finished; }))
    {
        ::kill(game, SIGKILL);
    }
}

void PlaythroughDriver::EndWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the watchdog's predicate cannot miss it between its check and its
        // wait.
        m_finished = true;
    }
    m_wake.notify_all();
    // The joinable check makes a second call harmless, as when Close is followed by the
    // destructor, or when Fail runs before the thread exists.
    if (m_watchdog.joinable())
    {
        m_watchdog.join();
    }
}

} // namespace Playthrough
