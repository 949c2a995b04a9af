/*
 * Tests the Platform thread, event and critical-section calls on Linux: threads started suspended
 * or running, their exit codes, copied handles, processor binding, auto- and manual-reset events,
 * timed waits and a re-entrant critical section. Each started thread runs RunProbe on a Probe
 * owned by the test. The Probe shows the test when the thread body has run and which processors it
 * was given, and it holds the thread until the test sets proceed. The binding test forks and
 * re-executes this binary on processors 2 and 3 with an environment variable set, so that the same
 * test body takes its second branch in the child.
 */
#include "platform/os/Thread.h"
#include "platform/os/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// State shared by a test and the thread it starts; both events are created unsignalled, so waits
// on them block until SetEvent.
struct Probe
{
    Platform::Handle started = Platform::CreateEvent(true, false);
    Platform::Handle proceed = Platform::CreateEvent(true, false);
    std::atomic<bool> ran{false};
    std::atomic<std::uint64_t> processors{0};

    // The Probe must outlive its thread, because the thread waits on proceed; every test waits for
    // the thread to end before the Probe leaves scope.
    ~Probe()
    {
        Platform::CloseHandle(started);
        Platform::CloseHandle(proceed);
    }
};

// Records the new thread's processor set, marks that it ran and signals started, then blocks until
// proceed is set; the 42 it returns is the exit code checked after the thread ends.
std::uint32_t RunProbe(void* argument)
{
    auto& probe = *static_cast<Probe*>(argument);
    probe.processors = Platform::GetCurrentThreadProcessors();
    probe.ran = true;
    Platform::SetEvent(probe.started);
    Platform::WaitFor(probe.proceed);
    return 42;
}

} // namespace

TEST(PlatformThread, SuspendedThreadWaitsForResumeAndReportsItsExitCode)
{
    Probe probe;
    std::uint32_t id = 0;
    // Started suspended, the thread must not run at all, so started stays unsignalled through the
    // 50 ms wait and ran stays false.
    Platform::Handle thread = Platform::StartThread(RunProbe, &probe, Platform::ThreadStartSuspended, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Platform::WaitFor(probe.started, 50), Platform::WaitResult::TimedOut);
    EXPECT_FALSE(probe.ran);

    // Priorities can be changed while the thread is still suspended.
    EXPECT_TRUE(Platform::SetThreadPriority(thread, Platform::ThreadPriorityBelowNormal));
    EXPECT_TRUE(Platform::SetThreadPriority(thread, Platform::ThreadPriorityAboveNormal));
    // ResumeThread reports the suspend count the thread had before the call: 1 for a thread
    // started suspended, then 0 once it already runs.
    EXPECT_EQ(Platform::ResumeThread(thread), 1u);
    EXPECT_EQ(Platform::ResumeThread(thread), 0u);
    EXPECT_EQ(Platform::WaitFor(probe.started), Platform::WaitResult::Signalled);
    std::uint32_t code = 0;
    ASSERT_TRUE(Platform::GetThreadExitCode(thread, code));
    // While RunProbe is blocked on proceed, the exit code reads ThreadStillActive and a
    // zero-timeout wait on the thread handle times out.
    EXPECT_EQ(code, Platform::ThreadStillActive);
    EXPECT_EQ(Platform::WaitFor(thread, 0), Platform::WaitResult::TimedOut);

    // Setting proceed lets RunProbe return, so the thread handle becomes signalled and the exit
    // code becomes 42.
    Platform::SetEvent(probe.proceed);
    EXPECT_EQ(Platform::WaitFor(thread), Platform::WaitResult::Signalled);
    ASSERT_TRUE(Platform::GetThreadExitCode(thread, code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(Platform::CloseHandle(thread));
}

TEST(PlatformThread, CopiesOfAHandleAreClosedIndependently)
{
    Probe probe;
    // Flags 0 start the thread at once, and a null id pointer is accepted.
    Platform::Handle thread = Platform::StartThread(RunProbe, &probe, 0, nullptr);
    Platform::Handle copy = Platform::CopyHandle(thread);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, thread);
    // Closing the original handle must leave the copy usable for waiting and closing.
    EXPECT_TRUE(Platform::CloseHandle(thread));
    Platform::SetEvent(probe.proceed);
    EXPECT_EQ(Platform::WaitFor(copy), Platform::WaitResult::Signalled);
    EXPECT_TRUE(Platform::CloseHandle(copy));

    // Each call with a null handle fails in its own way; ResumeThread's failure value is
    // 0xFFFFFFFF.
    EXPECT_EQ(Platform::CopyHandle(nullptr), nullptr);
    EXPECT_FALSE(Platform::CloseHandle(nullptr));
    EXPECT_EQ(Platform::WaitFor(nullptr, 0), Platform::WaitResult::Failed);
    EXPECT_EQ(Platform::ResumeThread(nullptr), 0xFFFFFFFFu);
}

TEST(PlatformThread, NewThreadsRunOnEveryProcessorWhileTheCreatorIsBound)
{
    const std::uint64_t all = Platform::GetCurrentThreadProcessors();
    // Clearing the lowest set bit leaves zero only when at most one bit is set, e.g. 0b0100 &
    // 0b0011 == 0.
    if ((all & (all - 1)) == 0)
    {
        GTEST_SKIP() << "only one processor";
    }
    Probe probe;
    Platform::Handle thread = nullptr;
    // Bind a creator thread to the first processor, as the program binds its main thread.
    std::thread creator([&] {
        // all & (~all + 1) keeps only the lowest set bit: for all = 0b1110 it gives 0b0010.
        ASSERT_TRUE(Platform::SetCurrentThreadProcessors(all & (~all + 1)));
        thread = Platform::StartThread(RunProbe, &probe, 0, nullptr);
    });
    creator.join();
    Platform::SetEvent(probe.proceed);
    ASSERT_EQ(Platform::WaitFor(thread), Platform::WaitResult::Signalled);
    // A thread started by a creator bound to one processor must still get the whole set the
    // process has.
    EXPECT_EQ(probe.processors, all);
    Platform::CloseHandle(thread);
    // An empty processor set is refused.
    EXPECT_FALSE(Platform::SetCurrentThreadProcessors(0));
}

// Set in the copy of this program that the next test starts on processors 2 and 3 only.
constexpr const char* StartedOnTwoAndThree = "QUARROW_TEST_STARTED_ON_2_3";

TEST(PlatformThread, BindingIsRefusedOutsideTheProcessorsTheProcessStartedWith)
{
    // Without the variable this is the original process; the child started below has it set.
    if (std::getenv(StartedOnTwoAndThree) == nullptr)
    {
        // In this process: the first processor is taken when the process was given it.
        const std::uint64_t start = Platform::GetCurrentThreadProcessors();
        std::uint64_t bound = 0;
        bool accepted = false;
        std::thread([&] {
            // This runs on a separate thread so that the main thread's binding stays as it was.
            accepted = Platform::SetCurrentThreadProcessors(1);
            bound = Platform::GetCurrentThreadProcessors();
        }).join();
        // Processor 0 is accepted only if the process started with it; otherwise the call fails
        // and the thread keeps the starting set.
        EXPECT_EQ(accepted, (start & 1) != 0);
        EXPECT_EQ(bound, (start & 1) != 0 ? 1u : start);
        if ((start & 0b1100) != 0b1100)
        {
            GTEST_SKIP() << "processors 2 and 3 are not both available";
        }
        // A copy of this program started on processors 2 and 3 runs this test again, the branch below.
        // Everything the child needs is made before the fork: it only sets its processors and starts.
        std::vector<std::string> environment;
        // The environment and arguments are copied before fork, so the child calls only
        // sched_setaffinity, execve and _exit.
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            environment.emplace_back(*entry);
        }
        environment.push_back(std::string(StartedOnTwoAndThree) + "=1");
        std::vector<char*> environmentPointers;
        for (std::string& entry : environment)
        {
            environmentPointers.push_back(entry.data());
        }
        environmentPointers.push_back(nullptr);
        std::string filter =
            "--gtest_filter=PlatformThread.BindingIsRefusedOutsideTheProcessorsTheProcessStartedWith";
        std::string name = "test_platform";
        char* arguments[] = {name.data(), filter.data(), nullptr};
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(2, &set);
        CPU_SET(3, &set);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0)
        {
            // The child binds itself to processors 2 and 3 and re-executes this binary; any
            // failure ends it with 127, which the parent reads as a non-zero exit status.
            if (sched_setaffinity(0, sizeof(set), &set) == 0)
            {
                execve("/proc/self/exe", arguments, environmentPointers.data());
            }
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy on processors 2 and 3 failed";
        return;
    }
    // In the child, the process started on exactly processors 2 and 3, mask 0b1100.
    ASSERT_EQ(Platform::GetCurrentThreadProcessors(), 0b1100u);
    // Processor 0 is refused, alone or with an allowed one; the thread keeps its set.
    EXPECT_FALSE(Platform::SetCurrentThreadProcessors(1));
    // 0b101 means processors 0 and 2: one allowed processor does not make the set acceptable.
    EXPECT_FALSE(Platform::SetCurrentThreadProcessors(0b101));
    EXPECT_EQ(Platform::GetCurrentThreadProcessors(), 0b1100u);
    // A thread a library widened to every processor is put back on the allowed set by the refusal.
    cpu_set_t every;
    CPU_ZERO(&every);
    for (int cpu = 0; cpu < 4; ++cpu)
    {
        CPU_SET(cpu, &every);
    }
    // The thread is widened directly to processors 0 to 3, past the starting set; the refused call
    // at the next line must narrow it back to 0b1100.
    ASSERT_EQ(sched_setaffinity(0, sizeof(every), &every), 0);
    EXPECT_FALSE(Platform::SetCurrentThreadProcessors(1));
    EXPECT_EQ(Platform::GetCurrentThreadProcessors(), 0b1100u);
    // A set inside the allowed one is taken.
    EXPECT_TRUE(Platform::SetCurrentThreadProcessors(0b1000));
    EXPECT_EQ(Platform::GetCurrentThreadProcessors(), 0b1000u);
}

TEST(PlatformEvent, AutoResetReleasesOneWaiterPerSetManualResetReleasesAll)
{
    for (const bool manual : {false, true})
    {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        Platform::Handle event = Platform::CreateEvent(manual, false);
        // The waiters use a copy of the handle while SetEvent goes through the original, so both
        // handles must refer to one event.
        Platform::Handle copy = Platform::CopyHandle(event);
        std::atomic<int> released{0};
        auto waiter = [&] {
            if (Platform::WaitFor(copy, 500) == Platform::WaitResult::Signalled)
            {
                ++released;
            }
        };
        std::thread first(waiter);
        std::thread second(waiter);
        // The event may be set before either waiter has begun waiting; the set state persists
        // until a waiter takes it (auto reset) or ResetEvent clears it (manual reset).
        Platform::SetEvent(event);
        first.join();
        second.join();
        // The auto-reset waiter that missed out times out after 0.5 s; both pass with manual reset.
        EXPECT_EQ(released, manual ? 2 : 1);
        // After the joins, a manual-reset event is still set, while the auto-reset one was cleared
        // by the waiter it released.
        EXPECT_EQ(Platform::WaitFor(event, 0),
                  manual ? Platform::WaitResult::Signalled : Platform::WaitResult::TimedOut);
        Platform::ResetEvent(event);
        EXPECT_EQ(Platform::WaitFor(event, 0), Platform::WaitResult::TimedOut);
        Platform::CloseHandle(copy);
        Platform::CloseHandle(event);
    }
}

TEST(PlatformEvent, TimedWaitReturnsWhenTheLimitExpires)
{
    Platform::Handle event = Platform::CreateEvent(false, false);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Platform::WaitFor(event, 30), Platform::WaitResult::TimedOut);
    // The measured time checks that the wait actually lasted the 30 ms before TimedOut was
    // returned.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));
    EXPECT_EQ(Platform::ResumeThread(event), 0xFFFFFFFFu); // not a thread
    Platform::CloseHandle(event);
}

TEST(PlatformCriticalSection, OwnerMayEnterAgainOthersWaitUntilFullyLeft)
{
    Platform::CriticalSection section;
    section.Enter();
    section.Enter();
    // TryEnter runs on a new thread, because the owning thread would simply enter again.
    auto tryFromOtherThread = [&] {
        bool entered = false;
        std::thread([&] {
            entered = section.TryEnter();
            if (entered)
            {
                section.Leave();
            }
        }).join();
        return entered;
    };
    EXPECT_FALSE(tryFromOtherThread());
    section.Leave();
    // After one of two Enters has been left, the section is still owned; only the second Leave
    // frees it for other threads.
    EXPECT_FALSE(tryFromOtherThread());
    section.Leave();
    EXPECT_TRUE(tryFromOtherThread());
}
