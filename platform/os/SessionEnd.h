#pragma once

#include <SDL.h>

#include <csignal>
#include <set>
#include <thread>

#include <sys/types.h>

// The ends of a session that come from outside the game: the X server going away and the hang-up signal.
// Both become the ordinary close request, so the program ends the way a quit does. Internal to
// platform/os.
namespace Platform
{

// On SDL's X11 video driver, makes a lost connection to the window's X server mark the session ended
// instead of letting Xlib end the process with exit(), whose exit handlers and static destructors would
// run while the sound and worker threads still use what they destroy. Xlib is found however SDL came by
// it. Once per display connection; nothing on other video drivers. An Xlib without an I/O error exit
// handler (libX11 before 1.7) cannot go on without its connection: the game then ends at once with exit
// code 1 (see XlibErrors.h; traced when the watch starts).
void WatchDisplayConnection(SDL_Window* window);

// While SDL video is held: SIGHUP ends the session, unless the signal is ignored (a program started under
// nohup keeps running). The stop gives back the disposition found and forgets the watched connection.
void StartSessionEndWatch();
void StopSessionEndWatch();

// True from the loss of the display connection on. SDL's OpenGL and window calls then ask the X server and
// wait for replies that cannot come: the device layer and the window layer leave them out, and what they
// would have released goes with the process.
bool IsDisplayLost();

// True once for each time the display was lost or a hang-up came since the last call. Main thread: after
// the display was lost, SDL's video is held to the end of the process.
bool TakeSessionEnd();

// A message box is a process of its own (SDL's X11 box, or zenity), which the thread that asked for it
// waits on inside SDL; a signal the game takes meanwhile would end the game and leave the box on the
// screen, or wait until the box is answered. From construction to Stop, SIGTERM, SIGINT and SIGHUP (each
// unless ignored) end the box's process at once, and every process the waiting call starts after it (SDL
// tries another box when one fails), so that the call returns. One watch at a time.
class MessageBoxEndWatch
{
public:
    MessageBoxEndWatch();
    // Stops the watch when Stop did not.
    ~MessageBoxEndWatch();
    MessageBoxEndWatch(const MessageBoxEndWatch&) = delete;
    MessageBoxEndWatch& operator=(const MessageBoxEndWatch&) = delete;

    // Gives the signals back to their handlers; the signal that ended the box, 0 when none came.
    int Stop();

private:
    // The watch's thread: waits for a signal, then ends the box's processes until Stop.
    void Watch();

    static constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction m_previous[3];
    bool m_installed[3] = {};
    // The children the process had before the box: they are not the box's.
    std::set<pid_t> m_childrenBefore;
    int m_pipe[2] = {-1, -1};
    int m_signal = 0;
    bool m_stopped = false;
    std::thread m_watcher;
};

// Hands the signal to the handler it now has: after a MessageBoxEndWatch, SDL's close request, the hang-up
// watch, or the default end of the process.
void PassOnSignal(int signal);

} // namespace Platform
