#include "platform/os/XlibErrors.h"

#include "platform/os/DebugOutput.h"

#include <atomic>
#include <dlfcn.h>
#include <unistd.h>

namespace Platform
{

namespace
{

std::atomic<bool> g_ConnectionLost{false};
Display* g_WatchedDisplay = nullptr;
bool g_EndsAtOnce = false;
void (*g_OnEnd)() = nullptr;
XIOErrorHandler g_PreviousIOErrorHandler = nullptr;
XErrorHandler g_PreviousErrorHandler = nullptr;

// Xlib's fatal I/O error. Its own handler prints and calls exit(); for the watched connection this one
// traces and returns, and Xlib then calls OnConnectionLost in place of exit(). An Xlib without that exit
// handler would call exit() on return: the process ends here instead. Any other connection keeps the
// handler that was there.
int OnDisplayIOError(Display* display)
{
    if (display != g_WatchedDisplay && g_PreviousIOErrorHandler != nullptr)
    {
        return g_PreviousIOErrorHandler(display);
    }
    if (g_EndsAtOnce)
    {
        WriteDebugOutput(
            "the connection to the X server was lost; this Xlib cannot go on without it: the game "
            "ends at once with exit code 1\n");
        ::_exit(1);
    }
    if (!g_ConnectionLost.exchange(true))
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
    if (display == g_WatchedDisplay && g_ConnectionLost.load())
    {
        return 0;
    }
    return g_PreviousErrorHandler != nullptr ? g_PreviousErrorHandler(display, event) : 0;
}

// The connection is marked broken and every later request on it returns at once, so the program goes on
// to its ordinary end.
void OnConnectionLost(Display*, void*)
{
    if (g_OnEnd != nullptr)
    {
        g_OnEnd();
    }
}

template <typename Function> Function Find(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace

XlibErrorFunctions FindXlibErrorFunctions(const char* library)
{
    // Asked by name, dlopen finds a library that SDL loaded with dlopen as well as one linked to it; with
    // RTLD_NOLOAD it loads nothing. The reference it takes is given back at once: the library stays as long
    // as its owner keeps it, and the setters are used while the owner's video runs.
    void* loaded = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    void* scope = loaded != nullptr ? loaded : RTLD_DEFAULT;
    XlibErrorFunctions functions;
    functions.setIOErrorExitHandler =
        Find<decltype(functions.setIOErrorExitHandler)>(scope, "XSetIOErrorExitHandler");
    functions.setIOErrorHandler = Find<decltype(functions.setIOErrorHandler)>(scope, "XSetIOErrorHandler");
    functions.setErrorHandler = Find<decltype(functions.setErrorHandler)>(scope, "XSetErrorHandler");
    if (loaded != nullptr)
    {
        dlclose(loaded);
    }
    return functions;
}

XlibWatch WatchXlibConnection(Display* display, const XlibErrorFunctions& functions, void (*onEnd)())
{
    if (functions.setIOErrorHandler == nullptr || functions.setErrorHandler == nullptr)
    {
        WriteDebugOutput("no Xlib handler setters were found: a lost X server ends the process through "
                         "Xlib's exit()\n");
        return XlibWatch::NotWatched;
    }
    g_WatchedDisplay = display;
    g_OnEnd = onEnd;
    g_EndsAtOnce = functions.setIOErrorExitHandler == nullptr;
    if (g_EndsAtOnce)
    {
        WriteDebugOutput("this Xlib has no I/O error exit handler (libX11 before 1.7): a lost X server ends "
                         "the game at once with exit code 1, without its ordinary end\n");
    }
    else
    {
        functions.setIOErrorExitHandler(display, &OnConnectionLost, nullptr);
    }
    const XIOErrorHandler previousIO = functions.setIOErrorHandler(&OnDisplayIOError);
    if (previousIO != &OnDisplayIOError)
    {
        g_PreviousIOErrorHandler = previousIO;
    }
    const XErrorHandler previous = functions.setErrorHandler(&OnDisplayError);
    if (previous != &OnDisplayError)
    {
        g_PreviousErrorHandler = previous;
    }
    return g_EndsAtOnce ? XlibWatch::EndsAtOnce : XlibWatch::Watched;
}

void ForgetXlibConnection()
{
    g_WatchedDisplay = nullptr;
}

bool IsXlibConnectionLost()
{
    return g_ConnectionLost.load();
}

} // namespace Platform
