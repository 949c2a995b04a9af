/*
 * Starts the game as a child process with its output in a file, ends it with SIGTERM and then
 * SIGKILL after a deadline, and reports how it ended. GameWindow drives the game's X window
 * through an XDisplayDriver that counts shown frames, captures pixels and sends pointer and key
 * events. Each wait is a Budget of frames and seconds: Await polls Passed, running the
 * WhileWaiting callback between looks. Connect must succeed before anything else, and Find must
 * locate the window before frames count or captures work.
 */
#include "tests/game/e2e/RealQuarrow.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace EndToEnd
{

void Pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Budget GameSeconds(double seconds)
{
    // A frame advances the game's clock by at most kLongestGameStep. For 1.2 s this gives ceil(1.2
    // / 0.5) + 1 = 4 frames, alongside the 1.2 s themselves.
    return Budget{static_cast<long>(std::ceil(seconds / kLongestGameStep)) + 1, seconds};
}

double RunLimitSeconds(double fallback)
{
    const char* timeout = std::getenv("QUARROW_TEST_TIMEOUT");
    char* end = nullptr;
    const double seconds = timeout != nullptr ? std::strtod(timeout, &end) : 0.0;
    // An unset or unparsable value, or any limit of 120 s or less, yields the fallback; a limit of
    // 1500 yields 1440.
    if (timeout == nullptr || end == timeout || seconds <= 120.0)
    {
        return fallback;
    }
    return seconds - 60.0;
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

QuarrowProcess::~QuarrowProcess()
{
    Stop(5.0);
}

bool QuarrowProcess::Start(const std::filesystem::path& executable, const std::filesystem::path& folder,
                           const std::filesystem::path& errors, std::string& error)
{
    m_errors = errors;
    // Everything the child needs is prepared before the fork: it only calls what is safe there.
    const std::string program = executable.string();
    const std::string where = folder.string();
    const std::string output = errors.string();
    // The child exits with 126 when the output file, the folder or the variable cannot be set up,
    // and with 127 when execl fails, so the caller sees those codes through Stop or EndedOnItsOwn.
    m_pid = ::fork();
    if (m_pid == 0)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::chdir(where.c_str()) != 0 || ::setenv("XDG_RUNTIME_DIR", where.c_str(), 1) != 0)
        {
            ::_exit(126);
        }
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execl(program.c_str(), "quarrow", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A failed fork leaves m_pid negative, which Stop and EndedOnItsOwn treat as not running.
    if (m_pid < 0)
    {
        error = "fork failed";
        return false;
    }
    return true;
}

int QuarrowProcess::Stop(double seconds, const std::function<void()>& beforeKill)
{
    if (m_pid <= 0)
    {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    // waitpid with WNOHANG returns 0 while the child still runs, so the game is polled every 50 ms
    // until it ends or the deadline passes.
    while (::waitpid(m_pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > end)
        {
            // beforeKill runs before SIGKILL so that it can still look at the window; the blocking
            // waitpid after the kill reaps the child.
            if (beforeKill)
            {
                beforeKill();
            }
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        Pause(0.05);
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool QuarrowProcess::EndedOnItsOwn(std::string& how)
{
    int status = 0;
    // Once the child is reaped, m_pid is -1, so later calls return false and leave how unchanged.
    if (m_pid <= 0 || ::waitpid(m_pid, &status, WNOHANG) != m_pid)
    {
        return false;
    }
    m_pid = -1;
    how = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                            : "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return true;
}

std::string QuarrowProcess::ErrorTail(int lines) const
{
    const std::string text = ReadFile(m_errors);
    std::size_t start = text.size();
    // A final line break does not count as a line of its own.
    if (start > 0 && text[start - 1] == '\n')
    {
        --start;
    }
    // For "a\nb\nc\n" with lines = 2, start goes 6 → 5 → 3 → 1, and the result is "b\nc\n"; asking
    // for more lines than exist returns the whole text.
    for (int count = 0; count < lines && start > 0; ++count)
    {
        const std::size_t newline = text.rfind('\n', start - 1);
        start = newline == std::string::npos ? 0 : newline;
    }
    return text.substr(start == 0 ? 0 : start + 1);
}

bool GameWindow::Connect(std::string& error)
{
    m_driver = Platform::XTest::XDisplayDriver::Connect(error);
    return m_driver != nullptr;
}

bool GameWindow::Find(const std::string& title, double seconds)
{
    if (!m_driver->FindWindow(title, seconds, m_window))
    {
        return false;
    }
    m_driver->WatchFrames(m_window);
    return true;
}

long GameWindow::Frames()
{
    return m_driver->FramesShown();
}

GameWindow::Moment GameWindow::Now()
{
    return Moment{Frames(), Clock::now()};
}

bool GameWindow::Passed(const Moment& since, const Budget& budget)
{
    // Both conditions must hold, so a fast machine still waits out the seconds and a slow one
    // waits for the frames.
    return Clock::now() - since.time >= std::chrono::duration<double>(budget.seconds) &&
           Frames() - since.frames >= budget.frames;
}

void GameWindow::Await(const Moment& since, const Budget& budget)
{
    // A check that throws ends the wait early, which is how a run whose time is up or whose game
    // has ended stops here.
    while (!Passed(since, budget))
    {
        if (m_check)
        {
            m_check();
        }
        Pause(0.002);
    }
}

bool GameWindow::Capture(Picture& picture)
{
    return m_window.id != 0 && m_driver->Capture(m_window, picture.pixels, picture.width, picture.height);
}

bool GameWindow::Matches(const Area& area, const Picture& reference, double& difference, Picture& last)
{
    // A failed capture or a first look beyond kMatchLimit returns at once, without the second
    // look.
    for (int capture = 0; capture < 2; ++capture)
    {
        if (capture == 1)
        {
            Await(kSecondLook);
        }
        if (!Capture(last))
        {
            difference = 1e9;
            return false;
        }
        difference = MeanDifference(Cut(last, area), reference);
        if (difference > kMatchLimit)
        {
            return false;
        }
    }
    return true;
}

void GameWindow::Point(int x, int y)
{
    // Window pixels become screen pixels by adding the window's origin.
    m_driver->MovePointer(m_window.x + x, m_window.y + y);
}

void GameWindow::Press()
{
    m_driver->Button(1, true);
}

void GameWindow::Release()
{
    m_driver->Button(1, false);
    m_driver->Sync();
}

void GameWindow::Click(int x, int y)
{
    Point(x, y);
    // Each Await counts from its own Now(), so the move, the press and the release reach the game
    // in separate frames.
    Await(kInputTaken);
    Press();
    Await(kInputTaken);
    Release();
}

void GameWindow::Key(const std::string& keysym)
{
    HoldKey(keysym, true);
    Await(kInputTaken);
    HoldKey(keysym, false);
}

void GameWindow::HoldKey(const std::string& keysym, bool down)
{
    m_driver->Key(keysym, down);
    m_driver->Sync();
}

} // namespace EndToEnd
