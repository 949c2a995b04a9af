#include "platform/os/SessionEnd.h"

#include "platform/os/ChildProcesses.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/XlibErrors.h"

#include <SDL_syswm.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Platform
{

namespace
{

volatile std::sig_atomic_t g_EndPending = 0;
Display* g_WatchedDisplay = nullptr;

struct sigaction g_PreviousHangUp;
bool g_HangUpInstalled = false;

void MarkSessionEnd()
{
    g_EndPending = 1;
}

// Installs the handler (interrupted calls restarted) and keeps the one it replaces; false, and nothing
// changed, for a signal that is ignored (a program started under nohup keeps running).
bool InstallHandler(int signal, void (*handler)(int), struct sigaction& previous)
{
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
    {
        return false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(signal, &action, &previous) == 0;
}

void OnHangUp(int)
{
    g_EndPending = 1;
}

// The write end of the running box watch's pipe, and the process that watches: a box process forked by
// SDL inherits the handler below and takes its signals the default way.
volatile int g_BoxWatchPipe = -1;
pid_t g_BoxWatcher = 0;

// A box process that a signal reaches takes it as if no handler were there.
void OnSignalDuringBox(int signal)
{
    if (::getpid() != g_BoxWatcher)
    {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const int saved = errno;
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_BoxWatchPipe, &number, 1);
    errno = saved;
}

} // namespace

void WatchDisplayConnection(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr || info.info.x11.display == g_WatchedDisplay)
    {
        return;
    }
    g_WatchedDisplay = info.info.x11.display;
    WatchXlibConnection(g_WatchedDisplay, FindXlibErrorFunctions(), &MarkSessionEnd);
}

void StartSessionEndWatch()
{
    if (g_HangUpInstalled)
    {
        return;
    }
    g_HangUpInstalled = InstallHandler(SIGHUP, &OnHangUp, g_PreviousHangUp);
}

void StopSessionEndWatch()
{
    if (g_HangUpInstalled)
    {
        sigaction(SIGHUP, &g_PreviousHangUp, nullptr);
        g_HangUpInstalled = false;
    }
    // A later start of the video watches its own connection.
    ForgetXlibConnection();
    g_WatchedDisplay = nullptr;
}

bool IsDisplayLost()
{
    return IsXlibConnectionLost();
}

MessageBoxEndWatch::MessageBoxEndWatch()
{
    if (::pipe2(m_pipe, O_CLOEXEC) != 0)
    {
        m_pipe[0] = m_pipe[1] = -1;
        m_stopped = true;
        return;
    }
    // The handler never blocks on a full pipe: one byte tells enough.
    ::fcntl(m_pipe[1], F_SETFL, O_NONBLOCK);
    m_childrenBefore = ChildProcesses(::getpid());
    g_BoxWatcher = ::getpid();
    g_BoxWatchPipe = m_pipe[1];
    m_watcher = std::thread(&MessageBoxEndWatch::Watch, this);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
    {
        m_installed[i] = InstallHandler(kSignals[i], &OnSignalDuringBox, m_previous[i]);
    }
}

MessageBoxEndWatch::~MessageBoxEndWatch()
{
    Stop();
}

void MessageBoxEndWatch::Watch()
{
    constexpr int kEndIntervalMs = 20;
    bool ending = false;
    while (true)
    {
        pollfd wait{m_pipe[0], POLLIN, 0};
        if (::poll(&wait, 1, ending ? kEndIntervalMs : -1) > 0)
        {
            char number = 0;
            if (::read(m_pipe[0], &number, 1) == 1)
            {
                // 0 is Stop's.
                if (number == 0)
                {
                    return;
                }
                if (m_signal == 0)
                {
                    m_signal = number;
                }
                ending = true;
            }
        }
        if (ending)
        {
            // SIGKILL: a box forked from this process has the handler above, and zenity is ended the same
            // way.
            for (const pid_t child : ChildProcesses(::getpid()))
            {
                if (m_childrenBefore.count(child) == 0)
                {
                    ::kill(child, SIGKILL);
                }
            }
        }
    }
}

int MessageBoxEndWatch::Stop()
{
    if (m_stopped)
    {
        return m_signal;
    }
    m_stopped = true;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
    {
        if (m_installed[i])
        {
            sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
    const char stop = 0;
    while (::write(m_pipe[1], &stop, 1) != 1 && errno == EAGAIN)
    {
        std::this_thread::yield();
    }
    m_watcher.join();
    g_BoxWatchPipe = -1;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
    return m_signal;
}

void PassOnSignal(int signal)
{
    if (signal != 0)
    {
        ::raise(signal);
    }
}

bool TakeSessionEnd()
{
    if (g_EndPending == 0)
    {
        return false;
    }
    g_EndPending = 0;
    static bool videoKept = false;
    if (IsXlibConnectionLost() && !videoKept)
    {
        // SDL closes its connections when its video ends, and closing one to a server that is gone makes
        // Xlib end the process. One more hold on the video, never given back, keeps them to the end.
        videoKept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    return true;
}

} // namespace Platform
