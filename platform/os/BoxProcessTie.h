#pragma once

#include <sys/types.h>

// A message box is a process of its own: SDL's X11 box is the game's process forked without an exec, and
// zenity is forked and executed. Forked, it shares every descriptor the game has open, the single-instance
// lock among them (a lock held with flock belongs to the open file, so a child's copy keeps it), and
// nothing ends it when the game is killed outright.
namespace Platform
{

// From construction to destruction, every process that the constructing thread forks (the box's) is tied
// to the game: it is killed when that thread ends, however the game ends (SIGKILL too); it ends at once
// when the game ended before the tie took; and it closes every descriptor marked close-on-exec (the
// single-instance lock among them) before it goes on. Forks from other threads, and after the tie, are
// left alone. Made and destroyed on the same thread, which must outlive the box (it waits on it).
class BoxProcessTie
{
public:
    BoxProcessTie();
    ~BoxProcessTie();
    BoxProcessTie(const BoxProcessTie&) = delete;
    BoxProcessTie& operator=(const BoxProcessTie&) = delete;
};

} // namespace Platform
