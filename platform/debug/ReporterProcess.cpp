/*
 * Keeps a forked helper process that composes crash reports on request. StartReporterProcess forks
 * once and keeps one end of a socket pair. The child resets its signal setup, dies with its parent
 * and answers each one-byte request with one byte telling whether the composer succeeded on the
 * CaptureBlock. RequestReport sends a request and waits up to a timeout; failure or silence kills
 * the child, and requests then return false until it is started again. StopReporterProcess closes
 * the socket so the child's recv sees end of file and exits, then reaps it.
 */
#include "platform/debug/ReporterProcess.h"

#include "platform/debug/FaultHandler.h"
#include "platform/debug/SafeFormat.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform
{

namespace
{

int g_Socket = -1; // the program's end of the connection
pid_t g_Child = 0;

[[noreturn]] void RunReporter(int connection, pid_t parent, ReportComposer composer)
{
    BecomeReporterProcess();
    // The parent may have died before this took effect; the check below catches that case.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
    {
        _exit(0);
    }
    // The static block pointer survives the fork, so a block the parent mapped before forking is
    // the same shared memory here.
    CaptureBlock* capture = GetCaptureBlock();
    for (;;)
    {
        char request = 0;
        const ssize_t got = recv(connection, &request, 1, 0);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        // End of file, meaning the program closed its end, or an error ends the child.
        if (got <= 0)
        {
            _exit(0);
        }
        // Without a capture block the composer is not run and the answer is 0.
        const char answer = capture != nullptr && composer(*capture) ? 1 : 0;
        send(connection, &answer, 1, MSG_NOSIGNAL);
    }
}

void KillReporter()
{
    if (g_Child > 0)
    {
        kill(g_Child, SIGKILL);
        waitpid(g_Child, nullptr, 0);
        g_Child = 0;
    }
}

} // namespace

bool StartReporterProcess(ReportComposer composer)
{
    // Only one reporter runs; a second start reports success.
    if (g_Child > 0)
    {
        return true;
    }
    int ends[2];
    // SOCK_CLOEXEC keeps the ends out of programs started later.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    {
        return false;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
    {
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        errno = error;
        return false;
    }
    if (child == 0)
    {
        close(ends[0]);
        RunReporter(ends[1], parent, composer);
    }
    close(ends[1]);
    g_Socket = ends[0];
    g_Child = child;
    // Lets the reporter read this process's memory where the system allows that to ancestors only.
    prctl(PR_SET_PTRACER, static_cast<unsigned long>(child), 0, 0, 0);
    return true;
}

bool RequestReport(int timeoutMilliseconds)
{
    if (g_Child <= 0 || g_Socket < 0)
    {
        return false;
    }
    const char request = 1;
    if (send(g_Socket, &request, 1, MSG_NOSIGNAL) != 1)
    {
        KillReporter();
        return false;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The deadline is in milliseconds on the monotonic clock, so changes to the wall clock do not
    // shift it.
    const long long deadline = now.tv_sec * 1000LL + now.tv_nsec / 1000000 + timeoutMilliseconds;
    for (;;)
    {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long remaining = deadline - (now.tv_sec * 1000LL + now.tv_nsec / 1000000);
        if (remaining <= 0)
        {
            WriteStandardError("CrashReport: the reporter process did not answer in time\n");
            KillReporter();
            return false;
        }
        pollfd wait{g_Socket, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(remaining));
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready <= 0)
        {
            // A poll timeout loops back to the deadline check, which ends the wait.
            continue;
        }
        char answer = 0;
        const ssize_t got = recv(g_Socket, &answer, 1, 0);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got == 1 && answer == 1)
        {
            return true;
        }
        // An answer of 0, end of file or an error kills the child, so the next request needs a new
        // StartReporterProcess.
        KillReporter();
        return false;
    }
}

void StopReporterProcess()
{
    if (g_Socket >= 0)
    {
        close(g_Socket);
        g_Socket = -1;
    }
    if (g_Child > 0)
    {
        // Blocks until the child has seen the closed socket and exited.
        waitpid(g_Child, nullptr, 0);
        g_Child = 0;
    }
}

int ReporterProcessId()
{
    return static_cast<int>(g_Child);
}

} // namespace Platform
