#include "tests/support/CrashTrace.h"

#include "crashreport/CrashReport.h"
#include "platform/debug/CrashCapture.h"
#include "platform/debug/FaultHandler.h"
#include "platform/debug/SafeFormat.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace TestProgram
{

namespace
{

constexpr std::uint32_t kReportOptions = CrashReport::OptionFunctionName | CrashReport::OptionModuleName |
                                         CrashReport::OptionSourceLine | CrashReport::OptionTextReport;

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// The reporter's handler hands the fault on to the action it replaced once its report is written: this
// one, which copies the report to standard error and leaves the rest to the signal's default action.
// Async-signal-safe: open, read, write and sigaction only. Unused under the sanitizers, which keep their own
// handlers.
[[maybe_unused]] void CopyReportToStandardError(int signal, siginfo_t* info, void*)
{
    const Platform::CaptureBlock* capture = Platform::GetCaptureBlock();
    char number[24];
    number[Platform::FormatDecimal(number, signal)] = '\0';
    Platform::WriteStandardError("\n*** The test program died of signal ");
    Platform::WriteStandardError(number);
    Platform::WriteStandardError(" (");
    Platform::WriteStandardError(sigabbrev_np(signal) != nullptr ? sigabbrev_np(signal) : "?");
    Platform::WriteStandardError("). Crash report ");
    Platform::WriteStandardError(capture != nullptr ? capture->reportPath : "(none)");
    Platform::WriteStandardError(":\n");
    const int fd = capture != nullptr ? open(capture->reportPath, O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0)
    {
        char buffer[4096];
        for (ssize_t length; (length = read(fd, buffer, sizeof buffer)) > 0;)
        {
            Platform::WriteAll(STDERR_FILENO, buffer, static_cast<std::size_t>(length));
        }
        close(fd);
    }
    else
    {
        Platform::WriteStandardError("(the report could not be read)\n");
    }
    Platform::WriteStandardError("*** End of the crash report.\n");
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // A fault the kernel raised for an instruction comes back under the default action when the handler
    // returns; any other signal is raised again (it stays pending until the handler returns).
    if (info == nullptr || info->si_code <= 0 || signal == SIGABRT)
    {
        raise(signal);
    }
}

} // namespace

bool InstallCrashTrace()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    if (Platform::FaultHandlersInstalled())
    {
        return false;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = CopyReportToStandardError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFaultSignals)
    {
        sigaction(signal, &action, nullptr);
    }
    CrashReport::Install(kReportOptions);
    return Platform::FaultHandlersInstalled();
#endif
}

} // namespace TestProgram
