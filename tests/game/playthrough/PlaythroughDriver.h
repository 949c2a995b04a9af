#pragma once

// The real run of a play-through: the shipped quarrow started in a working folder under the X server the
// test runs on, watched step by step by captures of its window and driven by real pointer and key events.
// A start that takes too long or a wait that passes its budget ends with the step named, the last capture
// written, quarrow's last lines of standard error quoted, and the game taken down (a watchdog takes it
// down should the driver itself hang).
#include "tests/game/e2e/RealQuarrow.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Playthrough
{

using EndToEnd::Area;
using EndToEnd::Budget;
using EndToEnd::Picture;

// Thrown when a step failed; what names the step, says what went wrong, and ends with the last lines of
// quarrow's standard error. The game has been ended by then.
struct StartFailed
{
    std::string what;
};

// The game's client area in every start.
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
// The longest a whole start may take when ctest gives no time limit (EndToEnd::RunLimitSeconds).
constexpr double kStartLimitSeconds = 20.0 * 60.0;
// An area matches only when each of its square tiles of this side also lies within kTileLimit of the
// reference: a mean over a tall area (the map's HUD) hides a missing level label, a hidden button or the
// edge of a cut-scene frame still sliding away, each of which fills a tile.
constexpr int kTileSide = 32;
constexpr double kTileLimit = 2.0 * EndToEnd::kMatchLimit;

// The largest mean difference per channel of any tile of two pictures of one size (tiles at the right and
// bottom edges may be smaller); a large number when the sizes differ.
double WorstTileDifference(const Picture& a, const Picture& b);

// A working folder as a fresh install has it: only "config.xml" (the repository's media folder, a
// 1024 x 768 window, no sound, the 2D renderer, the language given) and a copy of the cursor. Whatever
// the folder held before is removed.
void PrepareFolder(const std::filesystem::path& folder, const std::string& language);

class PlaythroughDriver
{
public:
    // failedPicture is where the last capture goes when a step fails.
    explicit PlaythroughDriver(std::filesystem::path failedPicture,
                               double startLimitSeconds = EndToEnd::RunLimitSeconds(kStartLimitSeconds));
    // Ends quarrow if it still runs (SIGTERM, then SIGKILL after 5 s) and the watchdog.
    ~PlaythroughDriver();
    PlaythroughDriver(const PlaythroughDriver&) = delete;
    PlaythroughDriver& operator=(const PlaythroughDriver&) = delete;

    // Starts quarrow with no argument in the folder (its standard error kept beside the folder, as
    // "<folder>.stderr.txt") and waits for its window; throws StartFailed.
    void Start(const std::filesystem::path& folder);
    // The step the run is at, for a failure met while the window's waits for frames go on.
    void AtStep(const std::string& step) { m_step = step; }
    // The start's limit from now on, in seconds since Start (the watchdog keeps the limit it began with).
    void LimitStart(double seconds);
    // The close request: the exit code when quarrow ended before the start's time was up, else -1 (it is
    // killed then, its last picture written as the failure picture).
    int Close();

    // Fails the start at the step: the last capture (or a new one) to the failure picture, the game
    // ended, and StartFailed thrown with the last lines of its standard error.
    [[noreturn]] void Fail(const std::string& step, const std::string& what);
    // Fails the step when the start has passed its limit or quarrow has ended on its own.
    void CheckRunning(const std::string& step);

    // Captures until the area shows the reference (two captures EndToEnd::kSecondLook apart, each within
    // the mean limit of GameWindow::Matches and, tile by tile, within kTileLimit) and, when unlike is given
    // and differs from the reference, lies nearer the reference than unlike (a small area can show another
    // page's much the same). between runs after every capture that did not match. False when the budget
    // passed first; the start's own limit and the game's end fail the step at once.
    bool WaitFor(const std::string& step, const Area& area, const Picture& reference, const Budget& budget,
                 const std::function<void()>& between = {}, const Picture* unlike = nullptr);
    // The same, failing the step when the budget passes.
    void MustSee(const std::string& step, const Area& area, const Picture& reference, const Budget& budget,
                 const std::function<void()>& between = {}, const Picture* unlike = nullptr);

    // The newest capture, taken now; fails the step when the window is gone.
    Picture CaptureNow(const std::string& step);
    // The last capture any wait took.
    const Picture& LastCapture() const { return m_last; }
    EndToEnd::GameWindow& Screen() { return m_screen; }

    pid_t ProcessId() const { return m_game.Id(); }
    // Quarrow's whole standard error (and output) so far.
    std::string ErrorText() const { return EndToEnd::ReadFile(m_game.ErrorFile()); }
    // Seconds since Start.
    double Elapsed() const;

private:
    void RunWatchdog();
    void EndWatchdog();

    std::filesystem::path m_failedPicture;
    double m_startLimit;
    EndToEnd::QuarrowProcess m_game;
    EndToEnd::GameWindow m_screen;
    Picture m_last;
    double m_difference = 0.0;
    double m_worstTile = 0.0;
    std::chrono::steady_clock::time_point m_began;
    std::string m_step = "start";

    // The watchdog thread ends the game should the driver itself hang past the start's limit (a wait the
    // driver checks itself fails the step first).
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
};

} // namespace Playthrough
