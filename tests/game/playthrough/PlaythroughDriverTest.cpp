// The real-run driver's failure paths on the shipped game: a wait that cannot end, a start past its limit
// and a game that dies under the driver each end the start at once, naming the step, with the last
// capture written and quarrow's standard error quoted, and with no quarrow process left behind.
#include "tests/game/playthrough/PlaythroughDriver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace
{

using namespace Playthrough;

// The limits of a case that are not meant to end it: a failure that does not end the start at once runs
// into ctest's time limit first.
constexpr double kNotMeantSeconds = 600.0;
constexpr Budget kNotMeant{1000000, kNotMeantSeconds};

struct FailureCase
{
    const char* label;
    // The start's own limit, set once the window shows, in seconds after that; and the wait's budget.
    double startLimitAfterWindow;
    Budget wait;
    // Whether the game is killed behind the driver's back before the wait.
    bool killed;
    const char* expected;
};

TEST(Playthrough, DriverEndsAStartThatCannotGoOn)
{
    const FailureCase cases[] = {
        {"wait", kNotMeantSeconds, Budget{20, 2.0}, false, "did not show within 20 frames and 2 s"},
        {"start", 2.0, kNotMeant, false, "the start took more than"},
        {"died", kNotMeantSeconds, kNotMeant, true, "quarrow ended on its own"},
    };
    const std::filesystem::path output =
        std::filesystem::path(QUARROW_TEST_OUTPUT_DIR) / "playthrough_driver";
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("quarrow-playthrough-driver-" + std::to_string(::getpid()));
        PrepareFolder(folder, "ask");
        const std::filesystem::path failed = output / c.label / "playthrough_failed.png";
        pid_t game = -1;
        std::string message;
        {
            PlaythroughDriver driver(failed, kNotMeantSeconds);
            try
            {
                driver.Start(folder);
                game = driver.ProcessId();
                ASSERT_GT(game, 0);
                driver.LimitStart(driver.Elapsed() + c.startLimitAfterWindow);
                if (c.killed)
                {
                    ::kill(game, SIGKILL);
                }
                // Nothing the game ever draws: a plain magenta square.
                Picture never;
                never.width = 64;
                never.height = 64;
                never.pixels.assign(64 * 64, 0xFFFF00FFu);
                driver.MustSee("the magenta square", Area{0, 0, 64, 64}, never, c.wait);
                ADD_FAILURE() << "the wait for a picture that never shows returned";
            }
            catch (const StartFailed& failure)
            {
                message = failure.what;
            }
            // Before the driver goes: the failure itself has already taken the game down.
            EXPECT_EQ(driver.ProcessId(), -1);
            ASSERT_GT(game, 0) << "the start itself failed: " << message;
            EXPECT_EQ(::kill(game, 0), -1);
            EXPECT_EQ(errno, ESRCH) << "quarrow " << game << " is left behind";
            // The message ends with the last lines of the game's standard error (a quiet game writes none).
            const std::string heading = "--- the end of quarrow's standard error:\n";
            const std::string errors = driver.ErrorText();
            const std::size_t lineEnd = errors.find_last_not_of('\n');
            const std::size_t lineStart =
                lineEnd == std::string::npos ? lineEnd : errors.rfind('\n', lineEnd);
            const std::string lastLine = lineEnd == std::string::npos     ? std::string()
                                         : lineStart == std::string::npos ? errors
                                                                          : errors.substr(lineStart + 1);
            ASSERT_NE(message.find(heading), std::string::npos) << message;
            EXPECT_EQ(message.substr(message.find(heading) + heading.size()).ends_with(lastLine), true)
                << message;
        }
        EXPECT_NE(message.find("step \"the magenta square\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        if (!c.killed)
        {
            Picture last;
            std::string error;
            ASSERT_TRUE(EndToEnd::ReadPicture(failed, last, error)) << error;
            EXPECT_EQ(last.width, kWindowWidth);
            EXPECT_EQ(last.height, kWindowHeight);
        }
        std::filesystem::remove_all(folder);
        std::filesystem::path errors = folder;
        errors += ".stderr.txt";
        std::filesystem::remove(errors);
    }
}

} // namespace
