// The game camera's intro flight into each level, in uneven frames.
#include "tests/game/puzzle/BoardAtRest.h"

#include "game/puzzle/LessonBoxPlacement.h"

namespace
{

using namespace BoardAtRestTesting;

// Levels entered one after the other as a player goes from level to level: the eight tutorials with their
// scripts and a sample of the other lists and board sizes, in 3D, the game's time stepped in uneven frames
// (short ones, long ones, some longer than the longest step the game takes), the flight left at its own
// pace or hurried by a click. Once the level plays, the camera orbits this level's board: its middle is
// in the picture's middle (on a level with a lesson, the ring's picture in the middle of the view area
// below the lesson box's band) and the board with its ring lies whole in the window, and stays so while
// the script's first page shows.
class CameraFlightTest : public BoardAtRestTest
{
};

TEST_F(CameraFlightTest, InUnevenFramesTheFlightEndsWithTheBoardInView)
{
    Start(1024, 768, true);
    BoardAtRest board(*game);
    const double extraSeconds[] = {0.0, 0.031, 0.0, 0.47, 0.004, 0.0, 0.19, 0.0, 0.0, 0.9, 0.012, 0.066, 0.0};
    std::size_t frame = 0;
    game->SetFrameHook([&] {
        const double extra = extraSeconds[frame++ % std::size(extraSeconds)];
        Platform::AdvanceCounterOverride(
            static_cast<std::uint64_t>(extra * static_cast<double>(Platform::CounterFrequency())));
    });
    struct Entered
    {
        const char* name;
        Level level;
        bool hurry;
    };
    const Entered levels[] = {
        {"basic 1", {0, 0, 4, 4}, false},       {"basic 2", {0, 1, 0, 0}, false},
        {"basic 3", {0, 2, 0, 0}, true},        {"basic 4", {0, 3, 0, 0}, false},
        {"jungle 1", {1, 0, 0, 0}, false},      {"jungle 2", {1, 1, 0, 0}, true},
        {"jungle 3", {1, 2, 0, 0}, false},      {"jungle 4", {1, 3, 0, 0}, false},
        {"jungle 4 again", {1, 3, 0, 0}, true}, {"jungle 8", {1, 7, 0, 0}, false},
        {"swamp 1", {2, 0, 0, 0}, false},       {"cave 1", {3, 0, 0, 0}, true},
        {"temple 1", {4, 0, 0, 0}, false},      {"basic 21", {0, 20, 8, 6}, false},
        {"basic 22", {0, 21, 7, 7}, true},
    };
    for (const Entered& entered : levels)
    {
        SCOPED_TRACE(entered.name);
        ASSERT_TRUE(board.Enter(entered.level, "ingame3d", entered.hurry));
        const CPuzzle& puzzle = *game->World().GetPuzzle();
        const CGameCameraNode& camera = *game->UI().GetCamera();
        const auto& screen = dynamic_cast<const CPuzzleScreen&>(*game->Screens().GetCurrentScreen());
        const float w = static_cast<float>(puzzle.GetWidth());
        const float h = static_cast<float>(puzzle.GetHeight());
        const BaseLib::CSize root = UILib::CWindowManager::GetInstance()->GetLayerRoot(0)->GetSize();
        const BaseLib::CRect windowRect(0, 0, root.cx, root.cy);
        for (const int frames : {0, 30})
        {
            ASSERT_TRUE(game->RunFrames(frames + 1));
            SCOPED_TRACE(std::to_string(frames) + " frames after the flight");
            ASSERT_EQ(camera.GetMode(), CGameCameraNode::Orbit);
            if (screen.HasLesson())
            {
                // The ring's picture (its corners at the floor and at the gates' top) in the middle of the
                // view area, which lies below the lesson box's band.
                const BaseLib::CRectF& area = camera.GetViewArea();
                const float top = (area.top + 1.0f) * 0.5f * static_cast<float>(root.cy);
                EXPECT_GE(top, static_cast<float>(CLessonBoxPlacement::kBand));
                BaseLib::CRectF ring(1e9f, 1e9f, -1e9f, -1e9f);
                for (const float z : {0.0f, 1.26f})
                {
                    for (const float dx : {-0.5f, 0.5f})
                    {
                        for (const float dy : {-0.5f, 0.5f})
                        {
                            const CVector2 corner = board.Pixel(
                                camera.GetFocusTarget() + CVector3(dx * (w + 2.0f), dy * (h + 2.0f), z));
                            ring = BaseLib::CRectF(
                                std::min(ring.left, corner.x), std::min(ring.top, corner.y),
                                std::max(ring.right, corner.x), std::max(ring.bottom, corner.y));
                        }
                    }
                }
                const CVector2 middle(0.5f * (ring.left + ring.right), 0.5f * (ring.top + ring.bottom));
                const CVector2 areaMiddle(
                    (0.5f * (area.left + area.right) + 1.0f) * 0.5f * static_cast<float>(root.cx),
                    (0.5f * (area.top + area.bottom) + 1.0f) * 0.5f * static_cast<float>(root.cy));
                EXPECT_LT((middle + areaMiddle * -1.0f).Length(), 2.0f)
                    << "the ring's picture has its middle at " << Describe(middle) << ", the view area at "
                    << Describe(areaMiddle);
                EXPECT_GT(ring.top, top) << "the ring reaches into the lesson box's band";
            }
            else
            {
                const CVector2 middle = board.BoardPixel(w * 0.5f, h * 0.5f);
                EXPECT_LT((middle +
                           CVector2(-0.5f * static_cast<float>(root.cx), -0.5f * static_cast<float>(root.cy)))
                              .Length(),
                          2.0f)
                    << "the board's middle is seen at " << Describe(middle);
            }
            for (const auto& [x, y] : std::array<std::pair<float, float>, 4>{
                     {{-1.0f, -1.0f}, {w + 1.0f, -1.0f}, {w + 1.0f, h + 1.0f}, {-1.0f, h + 1.0f}}})
            {
                const CVector2 corner = board.BoardPixel(x, y);
                EXPECT_TRUE(Inside(windowRect, corner)) << "the ring's corner (" << x << ", " << y << ") at "
                                                        << Describe(corner) << " leaves the window";
            }
        }
    }
    game->SetFrameHook({});
}

} // namespace
