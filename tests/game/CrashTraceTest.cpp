// A program that dies while the game runs under the harness leaves its crash report, with the stacks of
// every thread, on standard error.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct ProbeRun
{
    int signal = 0; // the signal that ended it, 0 when it exited
    std::string errors;
};

// Runs the probe with standard error kept in a file of the folder, and waits for its end (a probe that
// hangs runs into ctest's time limit, and dies with this process).
ProbeRun RunProbe(const std::string& mode, const std::filesystem::path& folder)
{
    ProbeRun run;
    const std::filesystem::path errors = folder / (mode + ".err");
    const pid_t child = fork();
    if (child == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int fd = open(errors.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        dup2(fd, STDERR_FILENO);
        execl(QUARROW_CRASH_TRACE_PROBE, "crash_trace_probe", mode.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0)
    {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {}
    if (WIFSIGNALED(status))
    {
        run.signal = WTERMSIG(status);
    }
    std::ifstream in(errors);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// Each crash names its signal and the report; the report shows the crashing function called from the
// harness's frame loop, and the game's other threads (the window system's loader) too.
TEST(CrashTrace, ACrashWhileTheGameRunsPrintsTheReportWithEveryThreadsStack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers report crashes themselves";
#endif
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("Quarrow CrashTrace-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const struct
    {
        const char* mode;
        int signal;
        const char* function;
    } cases[] = {
        {"segv", SIGSEGV, "CrashThroughANullPointer"},
        {"double-free", SIGABRT, "CrashByFreeingABlockTwice"},
    };
    for (const auto& probe : cases)
    {
        SCOPED_TRACE(probe.mode);
        const ProbeRun run = RunProbe(probe.mode, folder);
        EXPECT_EQ(probe.signal, run.signal);
        const std::string& text = run.errors;
        EXPECT_NE(text.find("*** The test program died of signal " + std::to_string(probe.signal)),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("*** End of the crash report."), std::string::npos) << text;
        EXPECT_NE(text.find(probe.function), std::string::npos) << text;
        EXPECT_NE(text.find("GameHarness::RunFrames"), std::string::npos) << text;
        EXPECT_NE(text.find("CStreamingThread::Run"), std::string::npos) << "no other thread\n" << text;
        // The report stays next to the executable too; the probe's are removed.
        std::smatch path;
        if (std::regex_search(text, path, std::regex("Crash report (/[^\\n]*\\.btc):")))
        {
            EXPECT_TRUE(std::filesystem::exists(path[1].str()));
            std::error_code error;
            std::filesystem::remove(path[1].str(), error);
        }
        else
        {
            ADD_FAILURE() << "no report path\n" << text;
        }
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

} // namespace
