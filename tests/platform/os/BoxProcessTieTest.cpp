#include "platform/os/BoxProcessTie.h"
#include "platform/os/NamedMutex.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The lock files lie in the test's own folder for the test's length.
class BoxProcessTieTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        m_hadPrevious = previous != nullptr;
        m_previous = m_hadPrevious ? previous : "";
        ::setenv("XDG_RUNTIME_DIR", Root().c_str(), 1);
    }
    void TearDown() override
    {
        m_hadPrevious ? ::setenv("XDG_RUNTIME_DIR", m_previous.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
        TempFolderTest::TearDown();
    }

private:
    bool m_hadPrevious = false;
    std::string m_previous;
};

// What a forked child finds in itself, one bit each.
constexpr char kKilledWithParent = 1;
constexpr char kCloseOnExecOpen = 2;
constexpr char kPlainOpen = 4;

// The child's side: reports on the pipe, then waits to be killed. Only calls safe after a fork.
[[noreturn]] void ReportAndWait(int report, int closeOnExec, int plain)
{
    int deathSignal = 0;
    ::prctl(PR_GET_PDEATHSIG, &deathSignal);
    const char found = static_cast<char>((deathSignal == SIGKILL ? kKilledWithParent : 0) |
                                         (::fcntl(closeOnExec, F_GETFD) >= 0 ? kCloseOnExecOpen : 0) |
                                         (::fcntl(plain, F_GETFD) >= 0 ? kPlainOpen : 0));
    [[maybe_unused]] const ssize_t written = ::write(report, &found, 1);
    while (true)
    {
        ::pause();
    }
}

// A box's process (forked by the tied thread while the tie holds) dies with the game and keeps only what
// an exec would keep: no close-on-exec descriptor, so not the single-instance lock, which is free as soon
// as the game lets go of it while the box still runs. Any other fork is left alone, and a plain fork keeps
// the lock held.
TEST_F(BoxProcessTieTest, OnlyTheTiedThreadsForksDieWithTheGameAndLetGoOfTheLock)
{
    enum class Fork
    {
        TiedThread,
        OtherThread,
        AfterTheTie
    };
    struct Case
    {
        const char* name;
        Fork fork;
        bool tied;
    };
    const Case cases[] = {{"the tied thread", Fork::TiedThread, true},
                          {"another thread while the tie holds", Fork::OtherThread, false},
                          {"the same thread after the tie", Fork::AfterTheTie, false}};
    const std::string name = "Test - Box lock";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Platform::Handle owner = Platform::CreateNamedMutex(name);
        ASSERT_NE(nullptr, owner);
        const int closeOnExec = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int plain = ::open("/dev/null", O_RDONLY);
        int report[2];
        ASSERT_EQ(0, ::pipe(report)); // kept by a tied child, as SDL's pipe to its box is
        pid_t child = -1;
        const auto forkChild = [&] {
            child = ::fork();
            if (child == 0)
            {
                ReportAndWait(report[1], closeOnExec, plain);
            }
        };
        {
            const Platform::BoxProcessTie tie;
            if (c.fork == Fork::TiedThread)
            {
                forkChild();
            }
            else if (c.fork == Fork::OtherThread)
            {
                std::thread(forkChild).join();
            }
        }
        if (c.fork == Fork::AfterTheTie)
        {
            forkChild();
        }
        ASSERT_GT(child, 0);
        ::close(report[1]);
        char found = 0;
        EXPECT_EQ(1, ::read(report[0], &found, 1));
        EXPECT_EQ(c.tied, (found & kKilledWithParent) != 0);
        EXPECT_EQ(!c.tied, (found & kCloseOnExecOpen) != 0);
        EXPECT_NE(0, found & kPlainOpen);

        Platform::CloseHandle(owner);
        Platform::Handle next = Platform::CreateNamedMutex(name);
        EXPECT_EQ(c.tied, next != nullptr) << "the lock is free while the child lives";
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        if (next != nullptr)
        {
            Platform::CloseHandle(next);
        }
        ::close(report[0]);
        ::close(closeOnExec);
        ::close(plain);
    }
}

} // namespace
