#pragma once

#include <SDL.h>

// The ends of a session that come from outside the game: the X server going away and the hang-up signal.
// Both become the ordinary close request, so the program ends the way a quit does. Internal to
// platform/os.
namespace Platform
{

// On SDL's X11 video driver, makes a lost connection to the window's X server mark the session ended
// instead of letting Xlib end the process with exit(), whose exit handlers and static destructors would
// run while the sound and worker threads still use what they destroy. Once per display connection;
// nothing on other video drivers or an Xlib without an I/O error exit handler (traced).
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

} // namespace Platform
