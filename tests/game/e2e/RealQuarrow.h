#pragma once

// The shipped game as the real runs drive it: the process started with no argument in a working folder
// of its own and closed by the ordinary close request, and its window on the X server, captured and
// given real pointer and key events.
#include "tests/game/e2e/E2ERoute.h"

#include "platform/xtest/XDisplayDriver.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

namespace EndToEnd
{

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

// The game's top-level window on the X server of $DISPLAY.
class GameWindow
{
public:
    // False, with the reason in error, without an X server with XTest.
    bool Connect(std::string& error);
    // Looks for the shown window with the title for at most seconds.
    bool Find(const std::string& title, double seconds);
    const Platform::XTest::TopLevelWindow& Window() const { return m_window; }

    // The window's client area as the server shows it; false when it is gone.
    bool Capture(Picture& picture);
    // Whether the area shows the reference in two captures 100 ms apart, each within kMatchLimit. last
    // holds the last capture and difference its mean difference (a large number when no capture came).
    bool Matches(const Area& area, const Picture& reference, double& difference, Picture& last);

    // Points are in window pixels.
    void Point(int x, int y);
    void Press();
    void Release();
    void Click(int x, int y);
    // A key by its X key symbol name, held long enough for a slow frame to see it.
    void Key(const std::string& keysym);
    // A key by its X key symbol name pressed (down) or let go.
    void HoldKey(const std::string& keysym, bool down);

private:
    std::unique_ptr<Platform::XTest::XDisplayDriver> m_driver;
    Platform::XTest::TopLevelWindow m_window;
};

} // namespace EndToEnd
