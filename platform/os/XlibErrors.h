#pragma once

#include <X11/Xlib.h>

// Xlib's error handling on the connection of the game's window. The program does not link Xlib: SDL's X11
// video driver brings it, linked to SDL (as Debian's SDL is) or loaded by SDL itself with dlopen, which
// keeps its names out of the program's global scope. Nothing here needs SDL. Internal to platform/os.
namespace Platform
{

// The name SDL's X11 driver loads Xlib by.
constexpr const char* XlibLibraryName = "libX11.so.6";

// Xlib's handler setters; null where the library has none.
struct XlibErrorFunctions
{
    // XSetIOErrorExitHandler, libX11 1.7 and later.
    void (*setIOErrorExitHandler)(Display*, XIOErrorExitHandler, void*) = nullptr;
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
};

// The setters of the loaded library of that name, whoever loaded it and however (found without loading
// anything); without one, those in the program's global scope.
XlibErrorFunctions FindXlibErrorFunctions(const char* library = XlibLibraryName);

enum class XlibWatch
{
    // A lost connection is marked (IsXlibConnectionLost) and onEnd is called in place of Xlib's exit():
    // the program goes on to its ordinary end.
    Watched,
    // An Xlib without an I/O error exit handler (libX11 before 1.7) cannot go on without its connection:
    // a lost one ends the process at once with _exit(1), after a trace, so that no exit handler or static
    // destructor runs under threads that still use what it destroys. Traced when the watch starts.
    EndsAtOnce,
    // No handler setters were found (traced); Xlib's own handler ends the process with exit(1).
    NotWatched
};

// Watches one display connection (a later call moves the watch to its display). Errors of other
// connections go to the handlers that were there. onEnd runs on the thread whose request found the loss.
XlibWatch WatchXlibConnection(Display* display, const XlibErrorFunctions& functions, void (*onEnd)());
// Forgets the watched connection; a later start of the video watches its own.
void ForgetXlibConnection();
// True from the loss of the watched connection on.
bool IsXlibConnectionLost();

} // namespace Platform
