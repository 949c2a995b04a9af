// Xlib's error handlers found however SDL came by the library. This program links neither SDL nor Xlib and
// loads Xlib itself with dlopen, as an SDL that loads Xlib at run time does: the library's names then lie
// outside the program's global scope. An Xlib from before 1.7 is stood in for by a small library of the
// test's own (QUARROW_OLD_XLIB) that lacks the I/O error exit handler.
#include <gtest/gtest.h>

// After the test framework: Xlib's header defines macros ("None", "Bool") that the framework's names use.
#include "platform/os/DebugOutput.h"
#include "platform/os/XlibErrors.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <sys/socket.h>

namespace
{

using Platform::XlibErrorFunctions;
using Platform::XlibWatch;

bool g_Ended = false;

void OnEnd()
{
    g_Ended = true;
}

template <typename Function> Function Symbol(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

// Before Xlib is loaded nothing is found (and the watch says what a lost server then does); once it is
// loaded with dlopen, where a lookup in the global scope misses it, every setter is found in it.
TEST(XlibLookup, TheXlibLoadedWithDlopenIsFound)
{
    ASSERT_EQ(nullptr, dlopen(Platform::XlibLibraryName, RTLD_LAZY | RTLD_NOLOAD))
        << "the program links Xlib";
    const XlibErrorFunctions none = Platform::FindXlibErrorFunctions();
    EXPECT_EQ(nullptr, none.setIOErrorExitHandler);
    EXPECT_EQ(nullptr, none.setIOErrorHandler);
    EXPECT_EQ(nullptr, none.setErrorHandler);
    {
        Platform::DebugOutputCapture trace;
        int stand = 0;
        EXPECT_EQ(XlibWatch::NotWatched,
                  Platform::WatchXlibConnection(reinterpret_cast<Display*>(&stand), none, &OnEnd));
        EXPECT_EQ(
            "no Xlib handler setters were found: a lost X server ends the process through Xlib's exit()\n",
            trace.Text());
    }

    void* xlib = dlopen(Platform::XlibLibraryName, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, xlib) << dlerror();
    EXPECT_EQ(nullptr, dlsym(RTLD_DEFAULT, "XSetIOErrorExitHandler")) << "not in the global scope";
    const XlibErrorFunctions found = Platform::FindXlibErrorFunctions();
    EXPECT_EQ(dlsym(xlib, "XSetIOErrorExitHandler"), reinterpret_cast<void*>(found.setIOErrorExitHandler));
    EXPECT_EQ(dlsym(xlib, "XSetIOErrorHandler"), reinterpret_cast<void*>(found.setIOErrorHandler));
    EXPECT_EQ(dlsym(xlib, "XSetErrorHandler"), reinterpret_cast<void*>(found.setErrorHandler));
    EXPECT_NE(nullptr, found.setIOErrorExitHandler);
    EXPECT_NE(nullptr, found.setIOErrorHandler);
    EXPECT_NE(nullptr, found.setErrorHandler);
}

// A connection of the Xlib loaded with dlopen, watched and then cut: the loss is marked and the end is
// asked for, and the process goes on where Xlib would have called exit().
TEST(XlibLookup, ALostConnectionOfTheLoadedXlibEndsTheSessionAndTheProcessGoesOn)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        GTEST_SKIP() << "needs an X server";
    }
    void* xlib = dlopen(Platform::XlibLibraryName, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, xlib) << dlerror();
    const auto openDisplay = Symbol<Display* (*)(const char*)>(xlib, "XOpenDisplay");
    const auto connection = Symbol<int (*)(Display*)>(xlib, "XConnectionNumber");
    const auto sync = Symbol<int (*)(Display*, Bool)>(xlib, "XSync");
    ASSERT_TRUE(openDisplay != nullptr && connection != nullptr && sync != nullptr);
    Display* display = openDisplay(nullptr);
    ASSERT_NE(nullptr, display);

    Platform::DebugOutputCapture trace;
    EXPECT_EQ(XlibWatch::Watched,
              Platform::WatchXlibConnection(display, Platform::FindXlibErrorFunctions(), &OnEnd));
    EXPECT_FALSE(Platform::IsXlibConnectionLost());
    // The connection cut under Xlib: its next request finds the loss. A write to the cut socket must not
    // end the test either.
    std::signal(SIGPIPE, SIG_IGN);
    ::shutdown(connection(display), SHUT_RDWR);
    sync(display, False);
    EXPECT_TRUE(Platform::IsXlibConnectionLost());
    EXPECT_TRUE(g_Ended);
    EXPECT_EQ("the connection to the X server was lost; the game ends as on a close request\n", trace.Text());
    // The display is left open: closing a lost connection makes Xlib end the process.
}

// An Xlib without the I/O error exit handler: the watch says at its start what a lost server will do, and
// the loss then ends the process at once with exit code 1 and its trace.
TEST(XlibLookup, AnXlibBefore17EndsTheGameAtOnceOnALostConnection)
{
    void* old = dlopen(QUARROW_OLD_XLIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, old) << dlerror();
    const XlibErrorFunctions functions = Platform::FindXlibErrorFunctions(QUARROW_OLD_XLIB);
    EXPECT_EQ(nullptr, functions.setIOErrorExitHandler);
    ASSERT_NE(nullptr, functions.setIOErrorHandler);
    ASSERT_NE(nullptr, functions.setErrorHandler);
    int stand = 0;
    Display* display = reinterpret_cast<Display*>(&stand);
    {
        Platform::DebugOutputCapture trace;
        EXPECT_EQ(XlibWatch::EndsAtOnce, Platform::WatchXlibConnection(display, functions, &OnEnd));
        EXPECT_EQ(
            "this Xlib has no I/O error exit handler (libX11 before 1.7): a lost X server ends the game "
            "at once with exit code 1, without its ordinary end\n",
            trace.Text());
    }
    const XIOErrorHandler handler = Symbol<XIOErrorHandler (*)()>(old, "OldXlibIOErrorHandler")();
    ASSERT_NE(nullptr, handler);
    EXPECT_EXIT(
        handler(display), ::testing::ExitedWithCode(1),
        "the connection to the X server was lost; this Xlib cannot go on without it: the game ends at "
        "once with exit code 1");
    EXPECT_FALSE(g_Ended);
}

} // namespace
