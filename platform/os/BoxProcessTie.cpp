#include "platform/os/BoxProcessTie.h"

#include <algorithm>
#include <csignal>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Platform
{

namespace
{

// The game's process, and whether this thread's forks are a box's.
pid_t g_Game = 0;
thread_local bool t_Tied = false;

void CloseIfCloseOnExec(int descriptor)
{
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) != 0)
    {
        ::close(descriptor);
    }
}

// Closes what an exec would close, so that a box that runs without one holds no more than one that runs
// a program. Only calls that are safe in the child of a threaded process (no allocation).
void CloseCloseOnExecDescriptors()
{
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
    {
        // Without the folder every number below the descriptor limit is tried, up to a bound far above what
        // the game opens: an unlimited limit would take billions of calls in the box's process.
        constexpr rlim_t MostDescriptors = 1u << 16;
        rlimit limit{};
        const int end = static_cast<int>(::getrlimit(RLIMIT_NOFILE, &limit) == 0
                                             ? std::min(limit.rlim_cur, MostDescriptors)
                                             : MostDescriptors);
        for (int descriptor = 0; descriptor < end; ++descriptor)
        {
            CloseIfCloseOnExec(descriptor);
        }
        return;
    }
    // The folder lists the descriptors by number; closing one moves none of the others.
    alignas(dirent64) char buffer[4096];
    ssize_t length = 0;
    while ((length = ::getdents64(folder, buffer, sizeof(buffer))) > 0)
    {
        for (ssize_t at = 0; at < length;)
        {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            int descriptor = 0;
            const char* digit = entry->d_name;
            for (; *digit >= '0' && *digit <= '9'; ++digit)
            {
                descriptor = descriptor * 10 + (*digit - '0');
            }
            if (digit != entry->d_name && *digit == '\0' && descriptor != folder)
            {
                CloseIfCloseOnExec(descriptor);
            }
        }
    }
    ::close(folder);
}

// Runs in every forked child, first thing; acts in a box's process only. The parent-death signal follows
// the thread that forked.
void TieForkedBox()
{
    if (!t_Tied)
    {
        return;
    }
    t_Tied = false;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The game ended between the fork and the line above: no signal will come.
    if (::getppid() != g_Game)
    {
        ::_exit(1);
    }
    CloseCloseOnExecDescriptors();
}

} // namespace

BoxProcessTie::BoxProcessTie()
{
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, &TieForkedBox); });
    g_Game = ::getpid();
    t_Tied = true;
}

BoxProcessTie::~BoxProcessTie()
{
    t_Tied = false;
}

} // namespace Platform
