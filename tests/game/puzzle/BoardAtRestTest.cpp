// The 3D board as the camera leaves it after the intro flight, against the 2D board: for every board size
// the game ships, north (row 0) is at the top and west on the left, and the board's ring of exit cells
// with every exit gate lies in the window clear of the HUD, at 4:3 and in a wide window.
#include "tests/game/puzzle/BoardAtRest.h"

namespace
{

using namespace BoardAtRestTesting;

// The top of an exit gate above the board.
constexpr float kGateTop = 1.26f;

// One level of every board size the game ships, as the first map lists them.
const Level kBoardSizes[] = {{0, 0, 4, 4}, {0, 3, 5, 5}, {0, 1, 6, 6}, {0, 21, 7, 7}, {0, 20, 8, 6}};

// Inside a convex polygon given in order (either winding).
bool InsideConvex(const std::vector<CVector2>& polygon, const CVector2& p)
{
    int sign = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i)
    {
        const CVector2& a = polygon[i];
        const CVector2& b = polygon[(i + 1) % polygon.size()];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const int side = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
        if (side != 0 && sign != 0 && side != sign)
        {
            return false;
        }
        sign = side != 0 ? side : sign;
    }
    return true;
}

TEST_P(BoardAtRestTest, ReadsAsInTwoDimensionsWithItsRingAndExitsClearOfTheHud)
{
    const Window window = GetParam();
    Start(window.width, window.height);
    BoardAtRest board(*game);
    for (const Level& level : kBoardSizes)
    {
        const std::string name = std::to_string(level.width) + "x" + std::to_string(level.height);
        SCOPED_TRACE(name);
        ASSERT_TRUE(board.Enter(level));
        const CPuzzle& puzzle = *game->World().GetPuzzle();
        ASSERT_EQ(puzzle.GetWidth(), level.width);
        ASSERT_EQ(puzzle.GetHeight(), level.height);
        ASSERT_EQ(game->UI().GetCamera()->GetMode(), CGameCameraNode::Orbit);

        // North at the top, west on the left: the corner cells' middles.
        const float w = static_cast<float>(level.width);
        const float h = static_cast<float>(level.height);
        const CVector2 northWest = board.BoardPixel(0.5f, 0.5f);
        const CVector2 northEast = board.BoardPixel(w - 0.5f, 0.5f);
        const CVector2 southWest = board.BoardPixel(0.5f, h - 0.5f);
        EXPECT_LT(northWest.x, northEast.x) << "west lies left of east";
        EXPECT_LT(northWest.y, southWest.y) << "north lies above south";
        EXPECT_NEAR(northWest.y, northEast.y, 1.0f) << "a row runs across the screen";

        // The HUD's rectangle as the layout places it.
        auto& screen = dynamic_cast<CPuzzleScreen3D&>(*game->Screens().FindScreen("ingame3d"));
        UILib::CWindow* hud = screen.GetRootPanel()->FindChildByName("hud", true);
        ASSERT_NE(hud, nullptr);
        const BaseLib::CPoint hudAt = hud->GetScreenPosition();
        const BaseLib::CSize hudSize = hud->GetSize();
        const BaseLib::CRect hudRect(hudAt.x, hudAt.y, hudAt.x + hudSize.cx, hudAt.y + hudSize.cy);
        const BaseLib::CSize root = UILib::CWindowManager::GetInstance()->GetLayerRoot(0)->GetSize();
        const BaseLib::CRect windowRect(0, 0, root.cx, root.cy);

        // The ring's outer corners, and every exit cell's corners at its floor and at its gate's top, in
        // the window and off the HUD; the HUD's corners off the ring.
        const auto expectClearOfTheHud = [&] {
            std::vector<CVector2> ring;
            for (const auto& [x, y] : std::array<std::pair<float, float>, 4>{
                     {{-1.0f, -1.0f}, {w + 1.0f, -1.0f}, {w + 1.0f, h + 1.0f}, {-1.0f, h + 1.0f}}})
            {
                ring.push_back(board.BoardPixel(x, y));
            }
            std::vector<std::pair<std::string, CVector2>> points;
            for (std::size_t i = 0; i < ring.size(); ++i)
            {
                points.emplace_back("ring corner " + std::to_string(i), ring[i]);
            }
            int exits = 0;
            for (const CBlock* block : puzzle.GetBlocks())
            {
                if (block->GetKind() != KindLevelSolvedTrigger)
                {
                    continue;
                }
                ++exits;
                const BaseLib::CRectF& r = block->GetRect();
                for (const float z : {0.0f, kGateTop})
                {
                    for (const float x : {r.left, r.right})
                    {
                        for (const float y : {r.top, r.bottom})
                        {
                            points.emplace_back("exit at (" + std::to_string(static_cast<int>(r.left)) +
                                                    ", " + std::to_string(static_cast<int>(r.top)) + ")",
                                                board.BoardPixel(x, y, z));
                        }
                    }
                }
            }
            EXPECT_GT(exits, 0);
            for (const auto& [what, at] : points)
            {
                EXPECT_TRUE(Inside(windowRect, at)) << what << " at " << Describe(at) << " leaves the window";
                EXPECT_FALSE(Inside(hudRect, at)) << what << " at " << Describe(at) << " lies under the HUD";
            }
            for (const auto& [x, y] : std::array<std::pair<int, int>, 4>{{{hudRect.left, hudRect.top},
                                                                          {hudRect.right, hudRect.top},
                                                                          {hudRect.left, hudRect.bottom},
                                                                          {hudRect.right, hudRect.bottom}}})
            {
                const CVector2 corner(static_cast<float>(x), static_cast<float>(y));
                EXPECT_FALSE(InsideConvex(ring, corner))
                    << "the HUD's corner " << Describe(corner) << " lies on the board";
            }
        };
        expectClearOfTheHud();
        if (window.width * 3 == window.height * 4)
        {
            int width = 0;
            int height = 0;
            const GameTesting::Pixels pixels = game->ReadFrame(width, height);
            const std::string size = window.width == 1024 ? std::string()
                                                          : "_" + std::to_string(window.width) + "x" +
                                                                std::to_string(window.height);
            EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, "ingame3d_rest_" + name + size,
                                                  width, height, pixels));
        }

        // Every turn of the orbit's steps shows the same outline: still clear of the HUD.
        CGameCameraNode& camera = *game->UI().GetCamera();
        const int turns = level.width == level.height ? 3 : 1;
        for (int turn = 1; turn <= turns; ++turn)
        {
            SCOPED_TRACE("turned " + std::to_string(turn) + " steps");
            camera.RotateYaw(camera.GetYawStep());
            ASSERT_TRUE(game->RunFrames(1));
            EXPECT_GT((board.BoardPixel(0.5f, 0.5f) + northWest * -1.0f).Length(), 10.0f)
                << "the view turned";
            expectClearOfTheHud();
        }
    }
}

// The game's default window (4:3), a wide one, and the small windows, where the HUD takes the most of the
// width.
INSTANTIATE_TEST_SUITE_P(Windows, BoardAtRestTest,
                         ::testing::Values(Window{1024, 768}, Window{1280, 720}, Window{800, 600},
                                           Window{640, 480}),
                         [](const ::testing::TestParamInfo<Window>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
