#include "platform/os/SessionEnd.h"

#include "platform/os/DebugOutput.h"

#include <SDL_syswm.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>

namespace Platform
{

namespace
{

std::atomic<bool> g_DisplayLost{false};
volatile std::sig_atomic_t g_EndPending = 0;
Display* g_WatchedDisplay = nullptr;
XIOErrorHandler g_PreviousIOErrorHandler = nullptr;
XErrorHandler g_PreviousErrorHandler = nullptr;

struct sigaction g_PreviousHangUp;
bool g_HangUpInstalled = false;

// Xlib's fatal I/O error. Its own handler prints and calls exit(); for the watched connection this one
// traces and returns, and Xlib then calls OnDisplayConnectionLost in place of exit(). Any other connection
// keeps the handler that was there.
int OnDisplayIOError(Display* display)
{
    if (display != g_WatchedDisplay && g_PreviousIOErrorHandler != nullptr)
    {
        return g_PreviousIOErrorHandler(display);
    }
    if (!g_DisplayLost.exchange(true))
    {
        WriteDebugOutput("the connection to the X server was lost; the game ends as on a close request\n");
    }
    return 0;
}

// A request's error. Once the server is gone, errors of requests it took while it went away (a window's
// picture swapped after its window was destroyed) no longer matter; the handler there (SDL's, then Xlib's,
// which prints and calls exit()) gets every other one.
int OnDisplayError(Display* display, XErrorEvent* event)
{
    if (display == g_WatchedDisplay && g_DisplayLost.load())
    {
        return 0;
    }
    return g_PreviousErrorHandler != nullptr ? g_PreviousErrorHandler(display, event) : 0;
}

// The connection is marked broken and every later request on it returns at once, so the program goes on
// to its ordinary end.
void OnDisplayConnectionLost(Display*, void*)
{
    g_EndPending = 1;
}

void OnHangUp(int)
{
    g_EndPending = 1;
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
    // Xlib comes with SDL's X11 driver; the program itself does not link it.
    using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
    using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    const auto setExitHandler =
        reinterpret_cast<SetExitHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorExitHandler"));
    const auto setIOErrorHandler =
        reinterpret_cast<SetIOErrorHandler>(dlsym(RTLD_DEFAULT, "XSetIOErrorHandler"));
    const auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
    if (setExitHandler == nullptr || setIOErrorHandler == nullptr || setErrorHandler == nullptr)
    {
        WriteDebugOutput(
            "this Xlib has no I/O error exit handler: a lost X server ends the process at once\n");
        return;
    }
    g_WatchedDisplay = info.info.x11.display;
    setExitHandler(g_WatchedDisplay, &OnDisplayConnectionLost, nullptr);
    const XIOErrorHandler previousIO = setIOErrorHandler(&OnDisplayIOError);
    if (previousIO != &OnDisplayIOError)
    {
        g_PreviousIOErrorHandler = previousIO;
    }
    const XErrorHandler previous = setErrorHandler(&OnDisplayError);
    if (previous != &OnDisplayError)
    {
        g_PreviousErrorHandler = previous;
    }
}

void StartSessionEndWatch()
{
    if (g_HangUpInstalled)
    {
        return;
    }
    struct sigaction current;
    if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
    {
        return;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &OnHangUp;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGHUP, &action, &g_PreviousHangUp) == 0)
    {
        g_HangUpInstalled = true;
    }
}

void StopSessionEndWatch()
{
    if (g_HangUpInstalled)
    {
        sigaction(SIGHUP, &g_PreviousHangUp, nullptr);
        g_HangUpInstalled = false;
    }
    // A later start of the video watches its own connection.
    g_WatchedDisplay = nullptr;
}

bool IsDisplayLost()
{
    return g_DisplayLost.load();
}

bool TakeSessionEnd()
{
    if (g_EndPending == 0)
    {
        return false;
    }
    g_EndPending = 0;
    static bool videoKept = false;
    if (g_DisplayLost.load() && !videoKept)
    {
        // SDL closes its connections when its video ends, and closing one to a server that is gone makes
        // Xlib end the process. One more hold on the video, never given back, keeps them to the end.
        videoKept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    return true;
}

} // namespace Platform
