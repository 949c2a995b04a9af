// The arrow keys turn the 3D camera as a player's keys do: pressed on the X server (XTest), they reach the
// game's window as a keyboard's do, SDL hands them to the window layer, the keyboard device reads them and
// the orbit camera on the real puzzle screen steps. The game runs in process so that the camera's yaw can
// be read before and after; nothing of the key's path below the camera's action is left out.
#include "tests/game/puzzle/BoardAtRest.h"

#include "platform/xtest/XDisplayDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{

using namespace BoardAtRestTesting;

constexpr float kPi = std::numbers::pi_v<float>;

// The angle brought into (-pi, pi].
float Wrapped(float angle)
{
    while (angle > kPi)
    {
        angle -= 2.0f * kPi;
    }
    while (angle <= -kPi)
    {
        angle += 2.0f * kPi;
    }
    return angle;
}

enum class Lesson
{
    PageUp,     // a level whose lesson's first page stands, typed out
    AfterPages, // the same level once its lesson has been skipped
    None,       // a level without a lesson
};

struct CameraKeyCase
{
    const char* name;
    Level level;
    Lesson lesson;
};

class CameraKeysTest : public BoardAtRestTest
{
protected:
    // The X server's keyboard, the game's window on it and the pointer resting in it: without a window
    // manager the keys go to the window under the pointer.
    void ConnectKeyboard()
    {
        std::string error;
        m_driver = Platform::XTest::XDisplayDriver::Connect(error);
        ASSERT_NE(m_driver, nullptr) << error;
        ASSERT_TRUE(game->RunFrames(1));
        Platform::XTest::TopLevelWindow window;
        ASSERT_TRUE(m_driver->FindWindow("Ombrel", 30.0, window)) << "the game's window is not shown";
        m_driver->MovePointer(window.x + window.width - 2, window.y + window.height - 2);
        m_driver->Sync();
        game->FocusWindow();
    }

    void Key(const char* keysym, bool down)
    {
        ASSERT_TRUE(m_driver->Key(keysym, down)) << keysym;
        m_driver->Sync();
    }

    // The key held for `frames` frames (at least until the game has begun a step with it) and let go; the
    // frames then run until the camera is at rest again. The angle the camera turned in all, as the sum
    // of its turns frame by frame.
    float Press(const char* keysym, int frames)
    {
        CGameCameraNode& camera = *game->UI().GetCamera();
        float turned = 0.0f;
        float yaw = camera.GetYaw();
        const auto frame = [&] {
            EXPECT_TRUE(game->RunFrames(1));
            turned += Wrapped(camera.GetYaw() - yaw);
            yaw = camera.GetYaw();
        };
        Key(keysym, true);
        int held = 0;
        // The key's way through the server takes a frame or two; a game that never sees it fails here.
        while (held < frames || (camera.GetPendingYaw() == 0.0f && held < 50))
        {
            frame();
            ++held;
        }
        Key(keysym, false);
        for (int settle = 0; settle < 200 && (settle < 2 || camera.GetPendingYaw() != 0.0f); ++settle)
        {
            frame();
        }
        return turned;
    }

    std::unique_ptr<Platform::XTest::XDisplayDriver> m_driver;
};

// Left and Right turn the camera one step per press (a tap of a few frames: a quarter turn on a square
// board, a half turn on others), and a key held on chains the steps, each finished before the next; in a
// level with a lesson page standing, after its lesson, and in a level without one. The page standing stays
// the page shown: the camera keys are not the page's "continue".
TEST_P(CameraKeysTest, LeftAndRightTurnTheCameraOneStepPerPressWithAndWithoutALessonPage)
{
    const Window size = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(size.width, size.height, true));
    ASSERT_NO_FATAL_FAILURE(ConnectKeyboard());
    BoardAtRest board(*game);
    const CameraKeyCase cases[] = {
        {"basic 1, its first page up", {0, 0, 0, 0}, Lesson::PageUp},
        {"basic 1 after its lesson", {0, 0, 0, 0}, Lesson::AfterPages},
        {"temple 1, its first page up", {4, 0, 0, 0}, Lesson::PageUp},
        {"basic 12, no lesson", {0, 11, 0, 0}, Lesson::None},
    };
    for (const CameraKeyCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(board.Enter(row.level));
        auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
        ASSERT_NE(screen, nullptr);
        CQuarrowSequencePlayer* player = screen->GetSequencePlayer();
        ASSERT_EQ(row.lesson != Lesson::None, player != nullptr) << "a lesson where the table says";
        const std::string* page = nullptr;
        std::string pageText;
        if (row.lesson != Lesson::None)
        {
            ASSERT_TRUE(game->RunUntil(
                [&] {
                    CSequenceDialog* dialog = screen->GetSequenceDialog();
                    return dialog != nullptr && dialog->IsContinueOffered();
                },
                "the first page typed", 3000));
        }
        if (row.lesson == Lesson::AfterPages)
        {
            ASSERT_TRUE(ClickWindow(*game, "skipbutton"));
            ASSERT_TRUE(game->RunUntil([&] { return player->IsFinished(); }, "the lesson skipped"));
        }
        if (row.lesson == Lesson::PageUp)
        {
            pageText = player->GetDialogBox()->GetTextLabel()->GetText();
            page = &pageText;
        }
        CGameCameraNode& camera = *game->UI().GetCamera();
        ASSERT_EQ(CGameCameraNode::Orbit, camera.GetMode());
        const float step = camera.GetYawStep();
        const float start = camera.GetYaw();

        EXPECT_NEAR(step, Press("Right", 5), 1e-3f) << "a tap on Right";
        EXPECT_NEAR(-step, Press("Left", 5), 1e-3f) << "a tap on Left";
        EXPECT_NEAR(0.0f, Wrapped(camera.GetYaw() - start), 1e-3f);
        // Held on past the first step's end (about 0.4 s at 4 radians per second), Left begins a second
        // one, which is finished after the key is let go.
        const int stepFrames = static_cast<int>(std::ceil(step / (camera.GetYawSpeed() * 0.02f)));
        EXPECT_NEAR(-2.0f * step, Press("Left", stepFrames + stepFrames / 2), 1e-3f) << "Left held";
        if (page != nullptr)
        {
            EXPECT_EQ(*page, std::string(player->GetDialogBox()->GetTextLabel()->GetText()))
                << "the camera keys moved the lesson on";
            EXPECT_TRUE(screen->GetSequenceDialog()->IsContinueOffered());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CameraKeysTest, ::testing::Values(Window{800, 600}, Window{1024, 768}));

} // namespace
