// The shipped game ended from outside while its window shows and its sound plays on a real device (the
// audio library's wave-file backend, which writes what it mixes to a file): its X server going away and
// the signals SIGTERM, SIGHUP and SIGINT each end it as a quit does, with exit code 0, no crash report
// beside the executable and the saved games as they were. Each case runs on an X server of its own,
// started here so that the test can end it.
#include "tests/game/e2e/E2ERoute.h"
#include "tests/game/e2e/RealQuarrow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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

    bool Start(std::string& error)
    {
        int ends[2];
        if (::pipe(ends) != 0)
        {
            error = "no pipe";
            return false;
        }
        const std::string fd = std::to_string(ends[1]);
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ends[0]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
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

} // namespace
