/*
 * Checks the debug text helpers by capturing what they send to the debug output. Formatted text
 * passes through unchanged, developer traces follow a global switch, and long texts are cut at
 * fixed lengths. Pieces written from several threads at once must stay whole. DebugMessageBox is
 * checked through a replaceable answerer: what it shows, the style it passes, the cursor count
 * while the box is open, and what it writes to the output. When the unattended variable is set, it
 * answers by itself.
 */
#include "foundation/Debug.h"

#include "platform/os/Cursor.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(DebugOutput, PassesTheFormattedTextOnUnchanged)
{
    Platform::DebugOutputCapture capture;
    BaseLib::DebugOutput("CBitmapFactory: Warning: failed to load: %s\n", "a.png");
    BaseLib::DebugOutput("%d windows", 3);
    EXPECT_EQ(capture.Text(), "CBitmapFactory: Warning: failed to load: a.png\n3 windows");
}

// The test build keeps the developers' notes; switched off they are dropped, errors still go out.
TEST(DebugOutput, DeveloperTracesGoOutOnlyWhileOn)
{
    ASSERT_TRUE(BaseLib::AreDeveloperTracesOn()) << "on in every build but the release build";
    Platform::DebugOutputCapture capture;
    BaseLib::DeveloperTrace("note %d\n", 1);
    BaseLib::SetDeveloperTraces(false);
    BaseLib::DeveloperTrace("note %d\n", 2);
    BaseLib::DebugOutput("Error: %s\n", "shown");
    // The switch is global; turning it back on restores the state that the opening assertion
    // expects.
    BaseLib::SetDeveloperTraces(true);
    BaseLib::DeveloperTrace("note %d\n", 3);
    // Note 2 is missing because traces were off, while the error line went out through
    // DebugOutput, which the switch does not affect.
    EXPECT_EQ(capture.Text(), "note 1\nError: shown\nnote 3\n");
}

TEST(DebugOutput, CutsALongTextTo4095Characters)
{
    Platform::DebugOutputCapture capture;
    const std::string line(5000, 'x');
    BaseLib::DebugOutput("%s", line.c_str());
    // Only the first 4095 of the 5000 characters arrive; the rest is dropped without a marker.
    EXPECT_EQ(capture.Text(), std::string(4095, 'x'));
}

TEST(DebugOutput, PiecesFromManyThreadsArriveWhole)
{
    Platform::DebugOutputCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
            {
                BaseLib::DebugOutput("[%d:%03d]", t, i);
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    const std::string text = capture.Text();
    // Each piece "[t:iii]" is seven characters (one digit for t, three for i through %03d), so 4
    // threads x 100 pieces give 2800 characters.
    EXPECT_EQ(text.size(), 4u * 100u * 7u);
    // Stepping by 7 only lands on '[' and ']' if no piece was split by output from another thread.
    for (std::size_t i = 0; i < text.size(); i += 7)
    {
        EXPECT_EQ(text[i], '[');
        EXPECT_EQ(text[i + 6], ']');
    }
}

TEST(DebugMessageBox, TracesShowsAboveEverythingAndRestoresTheCursor)
{
    Platform::DebugOutputCapture capture;
    const int cursorBefore = Platform::CursorDisplayCount();
    std::string shown;
    std::uint32_t shownStyle = 0;
    int cursorDuring = 0;
    Platform::MessageBoxAnswerer previous =
        Platform::SetMessageBoxAnswerer([&](const char* text, const char* caption, std::uint32_t style) {
            shown = std::string(caption) + ":" + text;
            shownStyle = style;
            cursorDuring = Platform::CursorDisplayCount();
            return Platform::MessageBoxAnswerNo;
        });
    const int answer =
        BaseLib::DebugMessageBox(Platform::MessageBoxYesNo | Platform::MessageBoxIconWarning, "warning",
                                 "frame names in model are not unique!\tmodelfile = %s", "a.x");
    // The previous answerer is put back right after the call so that later tests do not keep a
    // lambda capturing these locals by reference.
    Platform::SetMessageBoxAnswerer(std::move(previous));

    EXPECT_EQ(answer, Platform::MessageBoxAnswerNo);
    EXPECT_EQ(shown, "warning:frame names in model are not unique!\tmodelfile = a.x");
    // The style shown is not the flags passed in; this value pins the exact style that
    // DebugMessageBox hands to the box.
    EXPECT_EQ(shownStyle, 0x51034u);
    // The cursor is shown once for the box (its count is up by one) and hidden again afterwards.
    EXPECT_EQ(cursorDuring, cursorBefore + 1);
    EXPECT_EQ(Platform::CursorDisplayCount(), cursorBefore);
    // The output gets an "MB:" header line and the text, but not the caption.
    EXPECT_EQ(capture.Text(), "MB:\nframe names in model are not unique!\tmodelfile = a.x");
}

TEST(DebugMessageBox, CutsTheTextAt16383Characters)
{
    std::size_t shownLength = 0;
    Platform::MessageBoxAnswerer previous =
        Platform::SetMessageBoxAnswerer([&](const char* text, const char*, std::uint32_t) {
            shownLength = std::strlen(text);
            return Platform::MessageBoxAnswerOk;
        });
    Platform::DebugOutputCapture capture;
    const std::string text(20000, 'x');
    EXPECT_EQ(BaseLib::DebugMessageBox(0, "long", "%s", text.c_str()), Platform::MessageBoxAnswerOk);
    Platform::SetMessageBoxAnswerer(std::move(previous));
    // The box text is cut at 16383 characters, while the copy sent to the output is still cut at
    // 4095.
    EXPECT_EQ(shownLength, 16383u);
    EXPECT_EQ(capture.Text().size(), 4095u);
}

TEST(DebugMessageBox, UnattendedAnswersAbortRetryIgnoreWithIgnore)
{
    // No answerer is installed here: with the variable set, the call answers Ignore by itself.
    setenv(Platform::UnattendedVariable, "1", 1);
    Platform::DebugOutputCapture capture;
    EXPECT_EQ(BaseLib::DebugMessageBox(Platform::MessageBoxAbortRetryIgnore, "critical error", "code %d", 7),
              Platform::MessageBoxAnswerIgnore);
    // rfind from position 0 tests that the capture begins with the header and text; unlike the
    // attended case, the caption also appears further on.
    EXPECT_EQ(capture.Text().rfind("MB:\ncode 7", 0), 0u) << capture.Text();
    EXPECT_NE(capture.Text().find("critical error"), std::string::npos);
}
