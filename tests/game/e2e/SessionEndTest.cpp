// The shipped game ended from outside while its window shows and its sound plays on a real device (the
// audio library's wave-file backend, which writes what it mixes to a file): its X server going away and
// the signals SIGTERM, SIGHUP and SIGINT each end it as a quit does, with exit code 0, no crash report
// beside the executable and the saved games as they were. A start that fails says so with its exit status,
// and the same signals while its message box shows end the game and the box's process; SIGKILL, which the
// game never sees, ends the box's process too, and the next start runs. Each case runs on an X server of
// its own, started here so that the test can end it.
#include "platform/os/ChildProcesses.h"
#include "tests/game/e2e/E2ERoute.h"
#include "tests/game/e2e/RealQuarrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using namespace EndToEnd;
using Clock = std::chrono::steady_clock;

// Each wait's limit; the waits end as soon as what they wait for is there.
constexpr double kStartSeconds = 120.0;
constexpr double kEndSeconds = 60.0;
// The wave file holds its 44-byte header and at least this much sound: the device mixes.
constexpr std::uintmax_t kSoundBytes = 64 * 1024;

// Xvfb on a free display, which it names on a pipe once it takes connections.
class XServer
{
public:
    XServer() = default;
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // fontPath: the server's font path ("-fp"), else its own.
    bool Start(std::string& error, const char* fontPath = nullptr)
    {
        int ends[2];
        if (::pipe(ends) != 0)
        {
            error = "no pipe";
            return false;
        }
        const std::string fd = std::to_string(ends[1]);
        std::vector<const char*> arguments = {"Xvfb",        "-displayfd", fd.c_str(), "-screen", "0",
                                              "1024x768x24", "-nolisten",  "tcp",      "-noreset"};
        if (fontPath != nullptr)
        {
            arguments.insert(arguments.end(), {"-fp", fontPath});
        }
        arguments.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ends[0]);
            ::execvp("Xvfb", const_cast<char* const*>(arguments.data()));
            ::_exit(127);
        }
        ::close(ends[1]);
        std::string number;
        char c = 0;
        while (m_pid > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n')
        {
            number += c;
        }
        ::close(ends[0]);
        if (m_pid <= 0 || number.empty())
        {
            error = "Xvfb did not start";
            return false;
        }
        m_display = ":" + number;
        return true;
    }

    // Ends the server (SIGTERM, as a session's end does) and waits for it.
    void Stop()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// The crash reports beside the executable ("quarrow_<time>.btc" and ".dmp").
std::set<std::string> CrashReports()
{
    std::set<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QUARROW_EXECUTABLE).parent_path()))
    {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if (name.starts_with("quarrow_") && (extension == ".btc" || extension == ".dmp"))
        {
            names.insert(name);
        }
    }
    return names;
}

// A working folder's "config.xml" that names the media folder and the language, the window not full screen.
void WriteConfig(const std::filesystem::path& folder, const std::string& media)
{
    std::ofstream(folder / "config.xml") << "<configuration><application><mediadir>" << media
                                         << "</mediadir><fullscreen>false</fullscreen><language>english"
                                         << "</language></application></configuration>\n";
}

// Waits until the game has ended on its own; how says with what status ("" when it had not after
// kEndSeconds).
std::string AwaitEnd(QuarrowProcess& game)
{
    std::string how;
    const auto limit = Clock::now() + std::chrono::duration<double>(kEndSeconds);
    while (!game.EndedOnItsOwn(how) && Clock::now() < limit)
    {
        Pause(0.1);
    }
    return how;
}

// Sets an environment variable for the test's scope (unset for a null value) and puts it back after.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        m_old = m_had ? old : "";
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { m_had ? ::setenv(m_name.c_str(), m_old.c_str(), 1) : ::unsetenv(m_name.c_str()); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// For its scope the test adopts the orphans of the processes it starts (they come to it, not to init), so
// that it sees them end; on leaving, it kills and reaps those it was given that are still there.
class Orphans
{
public:
    Orphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Orphans()
    {
        for (const pid_t process : m_processes)
        {
            if (!Ended(process))
            {
                ::kill(process, SIGKILL);
                ::waitpid(process, nullptr, 0);
            }
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    Orphans(const Orphans&) = delete;
    Orphans& operator=(const Orphans&) = delete;

    void Keep(const std::set<pid_t>& processes) { m_processes.insert(processes.begin(), processes.end()); }

    // True once the process has ended; reaped here once it was adopted.
    static bool Ended(pid_t process)
    {
        const pid_t reaped = ::waitpid(process, nullptr, WNOHANG);
        return reaped == process || (reaped < 0 && ::kill(process, 0) != 0);
    }

private:
    std::set<pid_t> m_processes;
};

// The lock files (".lock") in the folder that the process holds open, by name; read from /proc.
std::set<std::string> LocksHeld(pid_t process, const std::filesystem::path& folder)
{
    std::set<std::string> locks;
    std::error_code error;
    const std::filesystem::path where = std::filesystem::canonical(folder, error);
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error))
    {
        std::error_code unreadable;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), unreadable);
        if (!unreadable && target.parent_path() == where && target.extension() == ".lock")
        {
            locks.insert(target.filename().string());
        }
    }
    return locks;
}

std::uintmax_t FileSize(const std::filesystem::path& file)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

TEST(SessionEnd, TheXServerGoingAwayAndTheEndSignalsEndTheGameAsAQuit)
{
    struct Case
    {
        const char* name;
        int signal; // 0: the X server ends
    };
    const Case cases[] = {
        {"the X server ends", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("quarrow-session-end-" + std::to_string(::getpid()));
    const std::string savedGames = PreparedSaveGames();
    const std::set<std::string> reportsBefore = CrashReports();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(base);
        const std::filesystem::path folder = base / "work";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "config.xml")
            << "<configuration><application><mediadir>" << QUARROW_MEDIA_DIR << "</mediadir>"
            << "<fullscreen>false</fullscreen><language>english</language></application>"
            << "<sound><soundenabled>true</soundenabled></sound></configuration>\n";
        std::filesystem::copy_file(std::filesystem::path(QUARROW_MEDIA_DIR) / "ombrel.cur",
                                   folder / "ombrel.cur");
        std::ofstream(folder / "savedgames.bin", std::ios::binary) << savedGames;
        const std::filesystem::path sound = base / "sound.wav";
        std::ofstream(base / "alsoft.conf")
            << "[general]\ndrivers=wave\n[wave]\nfile=" << sound.string() << "\n";

        XServer server;
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        // The game, and the test's look at its window, use this server.
        ::setenv("DISPLAY", server.Display().c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
        ::setenv("ALSOFT_CONF", (base / "alsoft.conf").c_str(), 1);

        QuarrowProcess game;
        const bool started = game.Start(QUARROW_EXECUTABLE, folder, base / "stderr.txt", error);
        {
            // The test's own connection is closed before the server ends.
            GameWindow screen;
            ASSERT_TRUE(started && screen.Connect(error)) << error;
            const auto limit = Clock::now() + std::chrono::duration<double>(kStartSeconds);
            bool shown = false;
            while (!(shown && FileSize(sound) > 44 + kSoundBytes))
            {
                std::string how;
                ASSERT_FALSE(game.EndedOnItsOwn(how)) << "the game ended (" << how << ") before it showed:\n"
                                                      << game.ErrorTail();
                ASSERT_LT(Clock::now(), limit) << "no window with sound playing:\n" << game.ErrorTail();
                shown = shown || screen.Find("Ombrel", 0.5);
                Pause(0.1);
            }
        }
        if (c.signal == 0)
        {
            server.Stop();
        }
        else
        {
            ::kill(game.Id(), c.signal);
        }
        std::string how;
        const auto limit = Clock::now() + std::chrono::duration<double>(kEndSeconds);
        while (!game.EndedOnItsOwn(how) && Clock::now() < limit)
        {
            Pause(0.1);
        }
        EXPECT_EQ(how, "exit code 0") << game.ErrorTail();
        if (c.signal == 0)
        {
            EXPECT_NE(ReadFile(base / "stderr.txt").find("the connection to the X server was lost"),
                      std::string::npos)
                << game.ErrorTail();
        }
        EXPECT_EQ(ReadFile(folder / "savedgames.bin"), savedGames);
        EXPECT_EQ(CrashReports(), reportsBefore);
        game.Stop(5.0);
        server.Stop();
    }
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

// A start that ends on its fatal message fails with exit status 1: a media folder that is not there, one
// without the files the start needs, and no OpenGL (SDL's dummy video driver). The boxes are answered at
// once, as in every unattended run; each names what is missing.
TEST(SessionEnd, AFailedStartExitsWithStatus1)
{
    struct Case
    {
        const char* name;
        const char* media; // "empty": an empty folder
        const char* videoDriver;
        const char* box;
    };
    const Case cases[] = {
        {"no media folder", "nowhere", nullptr, "The game's media folder was not found:\nnowhere"},
        {"no start-up file", "empty", nullptr, "A file the game needs was not found:"},
        {"no OpenGL", QUARROW_MEDIA_DIR, "dummy", "OpenGL 3.3 is required to run this application."}};
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("quarrow-failed-start-" + std::to_string(::getpid()));
    XServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    const ScopedVariable display("DISPLAY", server.Display().c_str());
    const ScopedVariable unattended("QUARROW_UNATTENDED", "1");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(base);
        const std::filesystem::path folder = base / "work";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(base / "empty");
        WriteConfig(folder, std::string(c.media) == "empty" ? (base / "empty").string() : c.media);
        const ScopedVariable driver("SDL_VIDEODRIVER", c.videoDriver);
        QuarrowProcess game;
        ASSERT_TRUE(game.Start(QUARROW_EXECUTABLE, folder, base / "stderr.txt", error)) << error;
        EXPECT_EQ("exit code 1", AwaitEnd(game)) << game.ErrorTail();
        EXPECT_NE(std::string::npos, ReadFile(base / "stderr.txt").find(c.box)) << game.ErrorTail();
    }
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

// While a start's message box shows (a real one: the run is not unattended), SIGTERM, SIGHUP and SIGINT
// end the game at once, and its box's process with it: a missing media folder's box ends the failed start
// with exit status 1, and the box of a second start while the game runs ends as SIGTERM ends a process.
// No box is left on the screen and no process of the game's is left behind.
TEST(SessionEnd, ASignalWhileABoxShowsEndsTheGameAndTheBox)
{
    struct Case
    {
        const char* name;
        int signal;
        bool secondStart; // else the media folder is missing
        const char* caption;
        const char* end;
    };
    const Case cases[] = {{"SIGTERM, no media", SIGTERM, false, "critical error", "exit code 1"},
                          {"SIGHUP, no media", SIGHUP, false, "critical error", "exit code 1"},
                          {"SIGINT, no media", SIGINT, false, "critical error", "exit code 1"},
                          {"SIGTERM, a second start", SIGTERM, true, "Error", "signal 15"}};
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("quarrow-box-end-" + std::to_string(::getpid()));
    const ScopedVariable attended("QUARROW_UNATTENDED", nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(base);
        const std::filesystem::path folder = base / "work";
        std::filesystem::create_directories(folder);
        WriteConfig(folder, c.secondStart ? QUARROW_MEDIA_DIR : (base / "nowhere").string());
        XServer server;
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        const ScopedVariable display("DISPLAY", server.Display().c_str());
        GameWindow screen;
        ASSERT_TRUE(screen.Connect(error)) << error;

        // The second start shares the first one's folder, and so its single-instance lock.
        QuarrowProcess first;
        if (c.secondStart)
        {
            ASSERT_TRUE(first.Start(QUARROW_EXECUTABLE, folder, base / "first.txt", error)) << error;
            ASSERT_TRUE(screen.Find("Ombrel", kStartSeconds)) << first.ErrorTail();
        }
        QuarrowProcess game;
        ASSERT_TRUE(game.Start(QUARROW_EXECUTABLE, folder, base / "stderr.txt", error)) << error;
        ASSERT_TRUE(screen.Find(c.caption, kStartSeconds)) << "no box:\n" << game.ErrorTail();
        const std::set<pid_t> processes = Platform::ChildProcesses(game.Id());
        ASSERT_FALSE(processes.empty()) << "the box is a process of its own";
        ::kill(game.Id(), c.signal);
        EXPECT_EQ(c.end, AwaitEnd(game)) << game.ErrorTail();
        // What the game started ends with it (its box at once, its other helpers once they see it gone).
        const auto limit = Clock::now() + std::chrono::duration<double>(kEndSeconds);
        const auto left = [&] {
            return std::count_if(processes.begin(), processes.end(),
                                 [](pid_t process) { return ::kill(process, 0) == 0; });
        };
        while (left() > 0 && Clock::now() < limit)
        {
            Pause(0.1);
        }
        EXPECT_EQ(0, left()) << "processes of the game are left";
        EXPECT_FALSE(screen.Find(c.caption, 0.5)) << "the box is left on the screen";
        EXPECT_NE(std::string::npos, ReadFile(base / "stderr.txt").find("\" closed (SIG"))
            << game.ErrorTail();
        if (c.secondStart)
        {
            EXPECT_EQ(0, first.Stop(kEndSeconds)) << first.ErrorTail();
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

// SIGKILL, which no handler of the game sees (the kernel's out-of-memory killer, a crash past the crash
// handler), while a start's box shows (a real one, for a missing media folder, after the single-instance
// lock was taken): the box never held the lock, its process ends with the game, and a start in the same
// folder right after runs instead of finding another copy running. SDL's own box on X11 is the game's
// process forked; where the X server lacks the fonts it needs (only the server's built-in ones), SDL runs
// zenity instead.
TEST(SessionEnd, AKilledGameLeavesNoBoxAndTheNextStartRuns)
{
    struct Case
    {
        const char* name;
        const char* fontPath; // the X server's; null: its own
        bool zenity;          // else nothing on PATH, so the box cannot be zenity
        const char* boxProgram;
    };
    const Case cases[] = {{"SDL's own box", nullptr, false, "quarrow"},
                          {"zenity", "built-ins", true, "zenity"}};
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("quarrow-killed-box-" + std::to_string(::getpid()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(base);
        const std::filesystem::path folder = base / "work";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(base / "no-programs");
        WriteConfig(folder, (base / "nowhere").string());
        XServer server;
        std::string error;
        ASSERT_TRUE(server.Start(error, c.fontPath)) << error;
        const ScopedVariable display("DISPLAY", server.Display().c_str());
        GameWindow screen;
        ASSERT_TRUE(screen.Connect(error)) << error;
        Orphans orphans;
        {
            const ScopedVariable attended("QUARROW_UNATTENDED", nullptr);
            QuarrowProcess game;
            {
                const ScopedVariable path("PATH",
                                          c.zenity ? std::getenv("PATH") : (base / "no-programs").c_str());
                ASSERT_TRUE(game.Start(QUARROW_EXECUTABLE, folder, base / "killed.txt", error)) << error;
            }
            ASSERT_TRUE(screen.Find("critical error", kStartSeconds))
                << "no box" << (c.zenity ? "" : " (SDL's own needs the X server's fonts, xfonts-base)")
                << ":\n"
                << game.ErrorTail();
            const std::set<pid_t> children = Platform::ChildProcesses(game.Id());
            orphans.Keep(children);
            const auto box = std::find_if(children.begin(), children.end(), [&](pid_t child) {
                return ReadFile("/proc/" + std::to_string(child) + "/comm") ==
                       std::string(c.boxProgram) + "\n";
            });
            ASSERT_NE(children.end(), box) << "no process of the game's runs " << c.boxProgram;
            EXPECT_EQ(1u, LocksHeld(game.Id(), folder).size()) << "the game holds its single-instance lock";
            for (const pid_t child : children)
            {
                EXPECT_TRUE(LocksHeld(child, folder).empty())
                    << "the game's process " << child << " holds the lock";
            }

            ::kill(game.Id(), SIGKILL);
            EXPECT_EQ("signal 9", AwaitEnd(game));
            const auto limit = Clock::now() + std::chrono::duration<double>(kEndSeconds);
            const auto left = [&] {
                return std::count_if(children.begin(), children.end(),
                                     [](pid_t child) { return !Orphans::Ended(child); });
            };
            while (left() > 0 && Clock::now() < limit)
            {
                Pause(0.1);
            }
            EXPECT_EQ(0, left()) << "processes of the game outlived it";
            EXPECT_FALSE(screen.Find("critical error", 0.5)) << "the box is left on the screen";
        }

        // Unattended, a start that finds another copy running ends at once with its message on standard
        // error.
        WriteConfig(folder, QUARROW_MEDIA_DIR);
        const ScopedVariable unattended("QUARROW_UNATTENDED", "1");
        QuarrowProcess again;
        ASSERT_TRUE(again.Start(QUARROW_EXECUTABLE, folder, base / "again.txt", error)) << error;
        const auto limit = Clock::now() + std::chrono::duration<double>(kStartSeconds);
        while (!screen.Find("Ombrel", 0.5))
        {
            std::string how;
            ASSERT_FALSE(again.EndedOnItsOwn(how)) << "the next start ended (" << how << "):\n"
                                                   << again.ErrorTail();
            ASSERT_LT(Clock::now(), limit) << "the next start shows no window:\n" << again.ErrorTail();
        }
        EXPECT_EQ(0, again.Stop(kEndSeconds)) << again.ErrorTail();
    }
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
}

} // namespace
