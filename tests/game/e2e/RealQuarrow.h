#pragma once

// The shipped game as the real runs drive it: the process started with no argument in a working folder
// of its own and closed by the ordinary close request, and its window on the X server, captured and
// given real pointer and key events.
#include "tests/game/e2e/E2ERoute.h"

#include "platform/xtest/XDisplayDriver.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

namespace EndToEnd
{

// The interval between two looks at the game while a driver waits; not a wait for the game itself.
void Pause(double seconds);
// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);

class QuarrowProcess
{
public:
    QuarrowProcess() = default;
    // Whatever happened, the game does not outlive this object.
    ~QuarrowProcess();
    QuarrowProcess(const QuarrowProcess&) = delete;
    QuarrowProcess& operator=(const QuarrowProcess&) = delete;

    // Starts the executable with no argument in the folder, XDG_RUNTIME_DIR the folder too, and its
    // standard output and error in errors. The game also dies when the starting thread's process dies.
    // False, with the reason in error, when it could not be started.
    bool Start(const std::filesystem::path& executable, const std::filesystem::path& folder,
               const std::filesystem::path& errors, std::string& error);
    // The close request (SIGTERM), then SIGKILL when the game has not ended after seconds (beforeKill
    // runs first, while the game still shows). The exit code; -1 when it had to be killed, died of a
    // signal, or was not running.
    int Stop(double seconds, const std::function<void()>& beforeKill = {});
    // True once the game has ended without being asked; how says with what status.
    bool EndedOnItsOwn(std::string& how);
    // The process id while the game runs (or lies unreaped), else -1.
    pid_t Id() const { return m_pid; }
    // The last lines of its standard error (and output).
    std::string ErrorTail(int lines = 30) const;
    const std::filesystem::path& ErrorFile() const { return m_errors; }

private:
    pid_t m_pid = -1;
    std::filesystem::path m_errors;
};

// How long the game is given for something before a driver takes it as not coming: until the game's
// window has shown `frames` frames and `seconds` have passed, both. The game's fades, walks and typing
// run on its clock, so a loaded machine shows fewer frames in a second and a fast one more: neither alone
// tells that the game has had its chance. A budget never fails a run on a slow machine, whose frames come
// slowly; what ends a run that cannot go on is its whole time (ctest's time limit).
struct Budget
{
    long frames = 0;
    double seconds = 0.0;
};

// The most the game's clock advances in one frame, however long the frame took.
constexpr double kLongestGameStep = 0.5;
// A budget that passes once the game's clock has advanced by the seconds: they have gone, and enough
// frames have been shown that the clock, held back in frames longer than kLongestGameStep, has too.
Budget GameSeconds(double seconds);

// The seconds a run of the shipped game may take in all: ctest's time limit of the test, handed down as
// QUARROW_TEST_TIMEOUT, less a minute in which the driver ends the game and reports the step it was at;
// `fallback` for a run outside ctest.
double RunLimitSeconds(double fallback);

// The game's top-level window on the X server of $DISPLAY.
class GameWindow
{
public:
    using Clock = std::chrono::steady_clock;

    // A point of the run: the frames the window had shown, and the time.
    struct Moment
    {
        long frames = 0;
        Clock::time_point time;
    };

    // False, with the reason in error, without an X server with XTest and DAMAGE.
    bool Connect(std::string& error);
    // Looks for the shown window with the title for at most seconds; its frames are counted from then on.
    bool Find(const std::string& title, double seconds);
    const Platform::XTest::TopLevelWindow& Window() const { return m_window; }
    // Runs while a wait for frames goes on, between looks: the drivers end a run there whose game has
    // ended or whose time is up (by throwing).
    void WhileWaiting(std::function<void()> check) { m_check = std::move(check); }

    // The frames the window has shown since Find (Platform::XTest::XDisplayDriver::FramesShown: never more
    // than the game presented).
    long Frames();
    Moment Now();
    // Whether the budget has passed since the moment: its frames shown and its seconds gone.
    bool Passed(const Moment& since, const Budget& budget);
    // Waits until the budget has passed since the moment (from now on). Two frames after an input mean
    // that the game has drawn a whole frame after the input reached it.
    void Await(const Moment& since, const Budget& budget);
    void Await(const Budget& budget) { Await(Now(), budget); }

    // The window's client area as the server shows it; false when it is gone.
    bool Capture(Picture& picture);
    // Whether the area shows the reference in two captures kSecondLook apart, each within kMatchLimit.
    // last holds the last capture and difference its mean difference (a large number when no capture
    // came).
    bool Matches(const Area& area, const Picture& reference, double& difference, Picture& last);

    // Points are in window pixels.
    void Point(int x, int y);
    void Press();
    void Release();
    // The pointer onto the point, the press and the release, each taken by the game in a frame of its own.
    void Click(int x, int y);
    // A key by its X key symbol name, held until the game has drawn a whole frame with it down (the game
    // reads the keyboard's state once a frame).
    void Key(const std::string& keysym);
    // A key by its X key symbol name pressed (down) or let go. A key held down does not repeat.
    void HoldKey(const std::string& keysym, bool down);

private:
    std::unique_ptr<Platform::XTest::XDisplayDriver> m_driver;
    Platform::XTest::TopLevelWindow m_window;
    std::function<void()> m_check;
};

// The frames after an input by which the game has taken it: it has drawn a whole frame since.
constexpr Budget kInputTaken{2, 0.0};
// How long a page, a map or a dialog may take to show, and the moves label the count after a move.
constexpr Budget kPageShows{1800, 60.0};
constexpr Budget kMoveShows{900, 30.0};
// The logo takes any key: one each half second of the game's clock until the main menu shows.
constexpr double kKeySeconds = 0.5;
// Between two looks that must both show a picture: a picture that only passes through on its way
// elsewhere (a page fading) is gone by then.
constexpr Budget kSecondLook{2, 0.1};

} // namespace EndToEnd
