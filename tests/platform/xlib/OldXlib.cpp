// A stand-in for an Xlib from before 1.7, which has no I/O error exit handler: only the two handler setters
// the game uses, each remembering what it was given so that the test can call it.
#include <X11/Xlib.h>

namespace
{

XIOErrorHandler g_IOErrorHandler = nullptr;
XErrorHandler g_ErrorHandler = nullptr;

} // namespace

extern "C" {

XIOErrorHandler XSetIOErrorHandler(XIOErrorHandler handler)
{
    const XIOErrorHandler previous = g_IOErrorHandler;
    g_IOErrorHandler = handler;
    return previous;
}

XErrorHandler XSetErrorHandler(XErrorHandler handler)
{
    const XErrorHandler previous = g_ErrorHandler;
    g_ErrorHandler = handler;
    return previous;
}

// The I/O error handler set last.
__attribute__((visibility("default"))) XIOErrorHandler OldXlibIOErrorHandler()
{
    return g_IOErrorHandler;
}

} // extern "C"
