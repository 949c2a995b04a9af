/*
 * Turns the crash tests' environment switches into the capture block's test fields and, when
 * asked, kills the reporter process before any report runs.
 */
#include "platform/crashtest/CrashTestSwitches.h"

#include "platform/debug/FaultHandler.h"
#include "platform/debug/ReporterProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace Platform
{

namespace
{

bool SwitchSet(const char* name)
{
    // A switch is on only when its value is exactly "1"; unset, "true" or "01" leave it off.
    const char* value = std::getenv(name);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace

void ApplyCrashTestSwitches()
{
    // Without a capture block the fault switches are ignored, but the reporter switch below still
    // applies.
    if (CaptureBlock* capture = GetCaptureBlock())
    {
        capture->testFaultInWalk = SwitchSet("QUARROW_CRASH_TEST_FAULT_IN_WALK");
        capture->testFaultOutside = SwitchSet("QUARROW_CRASH_TEST_FAULT_OUTSIDE");
        capture->testHang = SwitchSet("QUARROW_CRASH_TEST_HANG");
        const char* watchdog = std::getenv("QUARROW_CRASH_TEST_WATCHDOG");
        // Unset gives 0. strtoul yields 0 for text without leading digits, and "5s" gives 5.
        capture->watchdogSeconds =
            watchdog != nullptr ? static_cast<unsigned>(std::strtoul(watchdog, nullptr, 10)) : 0;
    }
    const pid_t reporter = ReporterProcessId();
    if (SwitchSet("QUARROW_CRASH_TEST_KILL_REPORTER") && reporter > 0)
    {
        kill(reporter, SIGKILL);
        // Waited for without reaping it: the reporter layer reaps its own child when a report finds it dead.
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(reporter), &info, WEXITED | WNOWAIT);
    }
}

} // namespace Platform
