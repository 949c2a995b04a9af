// The in-process twins of the end-to-end runs: the game started in the harness with the real start flow
// and the configuration of the shipped run, walked from the first page to the result page by injected
// input. Each twin finds every click point and reference picture its real run needs and writes them as
// the route, solving the level on the way and making the real run's result checks.
#include "tests/game/e2e/E2ERoute.h"

#include "engine/Camera.h"
#include "foundation/Matrix.h"
#include "game/application/QuarrowUI.h"
#include "game/context/GameContext.h"
#include "game/menus/BookMenuScreen.h"
#include "game/menus/GiantBookUIScreen.h"
#include "game/puzzle/3DCursor.h"
#include "game/puzzle/BlockEntityNode.h"
#include "game/puzzle/GameCameraNode.h"
#include "game/puzzle/PuzzleRenderer2D.h"
#include "game/puzzle/PuzzleScreen2D.h"
#include "game/savegame/SaveGameList.h"
#include "game/screen/ScreenFader.h"
#include "game/world/QuarrowWorld.h"
#include "platform/gfxkit/ImageFile.h"
#include "puzzle/Block.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/game/puzzle/PuzzleScreenTesting.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{

using BaseLib::CPoint;
using GameTesting::GameHarness;
using GameTesting::GameSettings;
using namespace EndToEnd;

// The top of a block's pick cube above its node.
constexpr float kBlockTop = 0.7f;

// Owns one harness game and the route it builds up. Recording appends a step to m_route and writes
// its picture into m_folder. Step numbers in file names come from the count of steps recorded so
// far.
class Twin
{
public:
    explicit Twin(const std::string& renderer) : m_folder(RouteFolder(renderer))
    {
        m_route.renderer = renderer;
        m_route.restX = kRestX;
        m_route.restY = kRestY;
        // Old pictures and route.txt are removed, so nothing from an earlier run can stay in the
        // new route.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        GameSettings settings;
        settings.renderer = renderer;
        // Only the 2D run asks for a language, which brings up the language page that
        // WalkToTheLevel clicks through.
        settings.language = renderer == "2d" ? "ask" : "english";
        settings.startFlow = true;
        // The shipped run's configuration leaves anti-aliasing at its default.
        settings.config = {{"graphic/antialiasing", "2"}};
        game = std::make_unique<GameHarness>(settings);
        // The saved games go into the game's folder before Start, so the game finds them when it
        // starts up.
        std::ofstream(game->Folder() / CSaveGameList::FileName, std::ios::binary) << PreparedSaveGames();
        PuzzleScreenTesting::NameStates(*game);
    }

    std::string CurrentScreen() const { return game->Screens().GetCurrentScreenName(); }

    CBookMenuScreen* Page(const std::string& name) const
    {
        // Null when there is no screen of that name, or when the screen is not a book menu page.
        return dynamic_cast<CBookMenuScreen*>(game->Screens().FindScreen(name));
    }

    // A shown window of the window manager's layers by its name; null when none.
    UILib::CWindow* FindShown(const std::string& name) const { return GameHarness::FindShownWindow(name); }

    // Where a hidden window of the name is hidden: its chain of parents with their own visibility.
    std::string HiddenChain(const std::string& name) const
    {
        // Every layer is searched. For each match the chain runs up through the parents until
        // Resolve returns null. The text is empty when no window has the name.
        UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
        std::string text;
        for (std::int32_t layer = 0; layer < windows->GetLayerCount(); ++layer)
        {
            UILib::CWindow* found =
                windows->GetLayerRoot(layer)->FindChildByName(BaseLib::CString(name.c_str()), true);
            for (UILib::CWindow* w = found; w != nullptr; w = windows->Resolve(w->GetParentHandle()))
            {
                text += std::string(" <- ") + static_cast<const char*>(w->GetName()) +
                        (w->IsVisible() ? "" : " (hidden)");
            }
        }
        return text;
    }

    Area AreaOf(const UILib::CWindow& window) const
    {
        const BaseLib::CRect r = game->WindowPixels(window);
        return {r.left, r.top, r.right, r.bottom};
    }

    Picture Frame() const
    {
        Picture frame;
        // ReadFrame sets the width and height it returns the pixels for.
        frame.pixels = game->ReadFrame(frame.width, frame.height);
        return frame;
    }

    static bool BookTurning()
    {
        const UILib::CWindow* book = CGiantBookUIScreen::GetBook();
        // With no book window, nothing can be turning, so this returns false.
        return book != nullptr && book->IsAnyAnimationPlaying(true);
    }

    // Runs frames until the page is current and takes the player's input.
    ::testing::AssertionResult WaitForPage(const std::string& name)
    {
        // The page must be current, in its "MainMenu" state, not fading and with no book animation
        // playing, because clicks sent earlier may not be taken.
        return game->RunUntil(
            [&] {
                CBookMenuScreen* page = Page(name);
                return CurrentScreen() == name && page != nullptr &&
                       page->GetStates().GetCurrentStateName() == "MainMenu" &&
                       !game->UI().GetFader()->IsFading() && !BookTurning();
            },
            "the page \"" + name + "\"", 1500);
    }

    // Runs frames until the area stands still (the same in two frames five apart); the last picture.
    ::testing::AssertionResult StandStill(const Area& area, const std::string& what, Picture& still)
    {
        // At most 60 checks five frames apart, so 300 frames in all. A frame failure ends the wait
        // with that failure.
        Picture before = Cut(Frame(), area);
        for (int attempt = 0; attempt < 60; ++attempt)
        {
            if (auto run = game->RunFrames(5); !run)
            {
                return run;
            }
            still = Cut(Frame(), area);
            if (still.pixels == before.pixels)
            {
                return ::testing::AssertionSuccess();
            }
            // The comparison is always with the picture just before, so slow motion that changes a
            // little every five frames keeps the wait going.
            before = still;
        }
        return ::testing::AssertionFailure() << what << " never stood still; " << game->Describe();
    }

    // Records a step on the named window: its area and its still picture.
    ::testing::AssertionResult Record(const std::string& kind, const std::string& name,
                                      Step* recorded = nullptr)
    {
        UILib::CWindow* window = nullptr;
        // The wait's own failure is ignored here because a null window is reported below with more
        // detail.
        game->RunUntil([&] { return (window = FindShown(name)) != nullptr; }, "the window " + name, 250);
        if (window == nullptr)
        {
            // The whole frame at the failure is kept as failed.png in the route's folder.
            WritePicture(m_folder / "failed.png", Frame());
            return ::testing::AssertionFailure()
                   << "no shown window \"" << name << "\"; " << game->Describe() << HiddenChain(name);
        }
        Step step;
        step.kind = kind;
        step.name = name;
        step.area = AreaOf(*window);
        Picture still;
        if (auto result = StandStill(step.area, name, still); !result)
        {
            return result;
        }
        const Picture page = Frame();
        // Only clicks get a "before" picture, and only once an earlier step has kept a page. The
        // first click keeps "-".
        if (kind == "click" && !m_previousPage.pixels.empty())
        {
            // The step is not pushed yet, so its index matches the one Keep gives it. Example:
            // index 3 on "playbutton" gives 3_before_playbutton.png.
            step.before = std::to_string(m_route.steps.size()) + "_before_" + name + ".png";
            if (!WritePicture(m_folder / step.before, Cut(m_previousPage, step.area)))
            {
                return ::testing::AssertionFailure() << "the picture " << step.before << " was not written";
            }
        }
        // Every recorded step updates the page, including result labels, so the next click's
        // "before" comes from the latest step.
        m_previousPage = page;
        return Keep(step, still, recorded);
    }

    ::testing::AssertionResult Keep(Step step, const Picture& picture, Step* recorded = nullptr)
    {
        // Example: the first step, a click on "englishbutton", gets 0_click_englishbutton.png.
        step.picture = std::to_string(m_route.steps.size()) + "_" + step.kind + "_" + step.name + ".png";
        if (!WritePicture(m_folder / step.picture, picture))
        {
            return ::testing::AssertionFailure() << "the picture " << step.picture << " was not written";
        }
        // A step is added only once its picture is written. The caller's copy gets the file name
        // filled in.
        m_route.steps.push_back(step);
        if (recorded != nullptr)
        {
            *recorded = step;
        }
        return ::testing::AssertionSuccess();
    }

    // The page's target recorded, then clicked as the real run clicks: a move there, press, release.
    ::testing::AssertionResult ClickOn(const std::string& page, const std::string& name)
    {
        if (auto result = WaitForPage(page); !result)
        {
            return result;
        }
        Step step;
        if (auto result = Record("click", name, &step); !result)
        {
            return result;
        }
        // The click goes to the centre, for example 150 for an area from 100 to 200.
        return game->Click(CPoint(step.area.CentreX(), step.area.CentreY()));
    }

    // Start-up to the level selection's level: the language page (when asked), the saved games, the logo
    // hurried by a key every half second, and the menus.
    void WalkToTheLevel()
    {
        // A failed ASSERT here only returns from this method, so PlayTwin checks HasFatalFailure
        // after the call.
        ASSERT_TRUE(game->Start());
        game->FocusWindow();
        // The pointer starts at the same rest point the route stores, so pictures are not taken
        // with it hovering over a control.
        ASSERT_TRUE(game->MouseMove(CPoint(kRestX, kRestY)));
        if (m_route.renderer == "2d")
        {
            ASSERT_TRUE(ClickOn("languageselection", "englishbutton"));
        }
        ASSERT_TRUE(game->RunUntil([&] { return CurrentScreen() == "logo"; }, "the logo", 1500));
        // The logo step has no area and its picture is "-", so no file is written for it.
        m_route.steps.push_back({"logo", "anybutton", {}, "-"});
        const auto atMainMenu = [&] {
            CBookMenuScreen* page = Page("mainmenu");
            return CurrentScreen() == "mainmenu" && page != nullptr &&
                   page->GetStates().GetCurrentStateName() == "MainMenu";
        };
        // Up to 120 presses. The menu is checked after every frame, so the loop stops as soon as
        // the main menu is ready.
        for (int press = 0; press < 120 && !atMainMenu(); ++press)
        {
            ASSERT_TRUE(game->PressKey("A"));
            for (int frame = 0; frame < 23 && !atMainMenu(); ++frame)
            {
                ASSERT_TRUE(game->RunFrames(1));
            }
        }
        ASSERT_TRUE(atMainMenu()) << "the main menu after the logo; " << game->Describe();
        ASSERT_TRUE(ClickOn("mainmenu", "playbutton"));
        ASSERT_TRUE(ClickOn("gamemenu", "freeplaybutton"));
        ASSERT_TRUE(ClickOn("freeplay", "basicbutton"));
        ASSERT_TRUE(ClickOn("levelselection", kLevelButton));
        ASSERT_TRUE(game->RunUntil([&] { return PuzzleScreenTesting::PuzzleStateOf(*game) == "Playing"; },
                                   "the level playing", 3000));
        const std::string level = game->World().GetGameContext()->GetCurrentLevelFile();
        // The level's file name only has to contain kLevelFile, so any folder in front of it is
        // allowed.
        ASSERT_NE(level.find(kLevelFile), std::string::npos) << level;
    }

    const CBlock& Block(std::int32_t id) const
    {
        for (const CBlock* block : game->World().GetPuzzle()->GetBlocks())
        {
            if (block->GetId() == id)
            {
                return *block;
            }
        }
        // A missing block throws, which gtest reports as a failure of the test.
        throw std::runtime_error("no block " + std::to_string(id));
    }

    // The window pixel where the game camera shows a world point.
    CPoint PixelOf(const BaseLib::CVector3& point) const
    {
        BaseLib::CVector4 clip;
        // The point is projected with the game camera's view-projection matrix into clip space.
        BaseLib::TransformVector4(clip, BaseLib::CVector4(point, 1.0f),
                                  game->UI().GetCamera()->GetCamera()->viewProjection);
        const UILib::CWindow& root = *UILib::CWindowManager::GetInstance()->GetLayerRoot(0);
        // The divide by w gives device coordinates from -1 to 1, which are mapped onto the root
        // layer's size. y is flipped because device y points up. Example: x 0 on a width of 1024
        // gives 512.
        const float x = (clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(root.GetSize().cx);
        const float y = (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(root.GetSize().cy);
        // WindowPoint turns the root layer's point into a window pixel.
        return game->WindowPoint(
            CPoint(static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))));
    }

    // The top centre of the block's pick cube in the scene.
    BaseLib::CVector3 BlockTop(std::int32_t id) const
    {
        GameLib::CSceneManager::NodeArray nodes;
        game->World().GetSceneManager()->GetNodesOfType(typeid(CBlockEntityNode), nodes);
        for (GameLib::CSceneGraphNode* node : nodes)
        {
            if (static_cast<CBlockEntityNode*>(node)->GetBlock()->GetId() == id)
            {
                const BaseLib::CMatrix& m = node->GetWorldTransform();
                // The node's position is the translation row of its world matrix, raised by
                // kBlockTop so the press lands on the block's top face.
                return {m.m[3][0], m.m[3][1], m.m[3][2] + kBlockTop};
            }
        }
        throw std::runtime_error("no node for block " + std::to_string(id));
    }

    // The press and release points of a move of the block by (dx, dy) cells.
    void MovePoints(std::int32_t id, float dx, float dy, Step& step) const
    {
        if (m_route.renderer == "2d")
        {
            auto* screen = static_cast<CPuzzleScreen2D*>(game->Screens().GetCurrentScreen());
            const CPuzzleRenderer2D& view = *screen->GetBoardView();
            const BaseLib::CRectF& r = Block(id).GetRect();
            const CPoint field = screen->GetPlayingField()->GetScreenPosition();
            const CPoint cell = view.CellToScreen(r.left + 0.5f, r.top + 0.5f);
            // Board view points are relative to the playing field, so the field's screen position
            // is added before the change to window pixels.
            const CPoint press = game->WindowPoint(CPoint(field.x + cell.x, field.y + cell.y));
            const CPoint cellEnd = view.CellToScreen(r.left + 0.5f + dx, r.top + 0.5f + dy);
            const CPoint release = game->WindowPoint(CPoint(field.x + cellEnd.x, field.y + cellEnd.y));
            step.pressX = press.x;
            step.pressY = press.y;
            step.releaseX = release.x;
            step.releaseY = release.y;
        }
        else
        {
            // Board x runs along world +X, board y along world -Y.
            const BaseLib::CVector3 top = BlockTop(id);
            // Both points are projected from the same height, so the drag stays in the plane of
            // the blocks' tops.
            const CPoint press = PixelOf(top);
            const CPoint release = PixelOf(top + BaseLib::CVector3(dx, -dy, 0.0f));
            step.pressX = press.x;
            step.pressY = press.y;
            step.releaseX = release.x;
            step.releaseY = release.y;
        }
    }

    // Every board cell that no block covers shows the grid cell picture's colour at its centre.
    void ExpectGridOnFreeCells(const Picture& board) const
    {
        const std::string path =
            std::string(QUARROW_MEDIA_DIR) + "/interface/standard/puzzle2d/grid_cell.png";
        Platform::GfxKit::ImageInfo info;
        Platform::GfxKit::ImageLevels levels;
        std::string error;
        ASSERT_TRUE(Platform::GfxKit::LoadImageFile(path, info, &levels, error)) << error;
        std::uint32_t grid = 0;
        // The four bytes at the centre texel of the first level give the grid colour.
        std::memcpy(&grid, levels.Level(0, 0) + (info.Height / 2) * info.Width * 4 + (info.Width / 2) * 4, 4);
        const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
        auto* screen = static_cast<CPuzzleScreen2D*>(game->Screens().GetCurrentScreen());
        const CPoint field = screen->GetPlayingField()->GetScreenPosition();
        int checked = 0;
        for (int y = 0; y < puzzle.GetHeight(); ++y)
        {
            for (int x = 0; x < puzzle.GetWidth(); ++x)
            {
                const float cx = static_cast<float>(x) + 0.5f;
                const float cy = static_cast<float>(y) + 0.5f;
                bool covered = false;
                for (const CBlock* block : puzzle.GetBlocks())
                {
                    const BaseLib::CRectF& r = block->GetRect();
                    // A cell counts as covered only when its centre lies strictly inside a block's
                    // rectangle.
                    covered |= cx > r.left && cx < r.right && cy > r.top && cy < r.bottom;
                }
                if (covered)
                {
                    continue;
                }
                const CPoint cell = screen->GetBoardView()->CellToScreen(cx, cy);
                const CPoint at = game->WindowPoint(CPoint(field.x + cell.x, field.y + cell.y));
                // This assumes the cell centre falls inside the frame; the pixel index is row
                // times width plus column.
                const std::uint32_t shown = board.pixels[static_cast<std::size_t>(at.y * board.width + at.x)];
                for (int shift = 0; shift < 24; shift += 8)
                {
                    // Each of the three colour channels may differ by up to 12.
                    EXPECT_NEAR(static_cast<int>((shown >> shift) & 0xFFu),
                                static_cast<int>((grid >> shift) & 0xFFu), 12)
                        << "cell (" << x << ", " << y << ")";
                }
                ++checked;
            }
        }
        // A board with no free cell would pass every check above without testing anything, so it
        // is treated as a failure.
        EXPECT_GT(checked, 0) << "no free cell on the board";
    }

    bool Resting() const
    {
        const CEditablePuzzle* puzzle = game->World().GetPuzzle();
        // With no puzzle, the board counts as resting, so the waits for rest end after the level
        // is left.
        return puzzle == nullptr || !puzzle->IsMoving();
    }

    // Public and used directly by PlayTwin, as m_route and m_folder are.
    std::unique_ptr<GameHarness> game;
    // The last page a step was recorded on, whole.
    Picture m_previousPage;
    Route m_route;
    std::filesystem::path m_folder;
};

// The area around a point that shows the board taking the mouse.
Area AroundPoint(int x, int y)
{
    // A box of 96 by 96 pixels centred on the point. Example: (500, 400) gives (452, 352, 548,
    // 448).
    return {x - 48, y - 48, x + 48, y + 48};
}

void PlayTwin(const std::string& renderer)
{
    Twin twin(renderer);
    GameHarness& game = *twin.game;
    twin.WalkToTheLevel();
    // WalkToTheLevel's ASSERTs only left that method, so the test stops here.
    if (::testing::Test::HasFatalFailure())
    {
        return;
    }
    const std::vector<PuzzleScreenTesting::ReplayMove> replay = PuzzleScreenTesting::ReadReplay(kLevelFile);
    ASSERT_FALSE(replay.empty());

    // "Playing": the picture around the first press point once the camera stands.
    {
        Step step;
        step.kind = "playing";
        step.name = "board";
        const CBlock& first = twin.Block(replay[0].id);
        // The replay gives the target cell. Subtracting the block's current top-left cell gives
        // the move in cells.
        twin.MovePoints(replay[0].id, replay[0].x - first.GetRect().left, replay[0].y - first.GetRect().top,
                        step);
        step.area = AroundPoint(step.pressX, step.pressY);
        Picture still;
        ASSERT_TRUE(twin.StandStill(step.area, "the board", still));
        ASSERT_TRUE(twin.Keep(step, still));
        const Picture board = twin.Frame();
        // These sizes are the window size the route stores at the end.
        ASSERT_EQ(board.width, 1024);
        ASSERT_EQ(board.height, 768);
        ASSERT_TRUE(WritePicture(twin.m_folder / "board.png", board));
        if (renderer == "2d")
        {
            twin.ExpectGridOnFreeCells(board);
        }
        else
        {
            // At least a fifth of the frame must differ from 0x7F7F7F.
            EXPECT_GE(ShareUnlike(board, 0x7F7F7Fu), 0.2) << "the 3D board shows little but the clear colour";
        }
    }

    const UILib::CWindow* movesLabel = twin.FindShown("moveslabel");
    ASSERT_NE(movesLabel, nullptr) << "the level's moves label";
    // The label's area is taken once and used as the area of every move step.
    const Area labelArea = twin.AreaOf(*movesLabel);
    for (std::size_t i = 0; i < replay.size(); ++i)
    {
        SCOPED_TRACE("move " + std::to_string(i + 1));
        const auto& move = replay[i];
        // The rectangle is read before the move, because the replay's target has to be turned into
        // an offset from the current place.
        const BaseLib::CRectF start = twin.Block(move.id).GetRect();
        Step step;
        step.kind = "move";
        step.name = std::to_string(move.id);
        step.area = labelArea;
        twin.MovePoints(move.id, move.x - start.left, move.y - start.top, step);

        // The pointer hovers for one frame before the press, which gives the 3D cursor time to
        // pick the block under it.
        ASSERT_TRUE(game.MouseMove(CPoint(step.pressX, step.pressY)));
        ASSERT_TRUE(game.RunFrames(1));
        if (renderer == "3d")
        {
            const CBlockEntityNode* picked = game.UI().Get3DCursor()->GetPickedNode();
            ASSERT_NE(picked, nullptr) << "the cursor picks nothing at the press point";
            ASSERT_EQ(picked->GetBlock()->GetId(), move.id) << "the cursor picks another block";
        }
        ASSERT_TRUE(game.MouseButton(CPoint(step.pressX, step.pressY), true));
        ASSERT_TRUE(game.RunFrames(1));
        const int dx = step.releaseX - step.pressX;
        const int dy = step.releaseY - step.pressY;
        // The drag is cut into steps of at most 8 pixels. Example: dx 50 and dy -10 give (50 + 7)
        // / 8 = 7 steps. The last step, k = parts, lands exactly on the release point.
        const int parts = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + 7) / 8);
        for (int k = 1; k <= parts; ++k)
        {
            ASSERT_TRUE(game.MouseMove(CPoint(step.pressX + dx * k / parts, step.pressY + dy * k / parts)));
            ASSERT_TRUE(game.RunFrames(1));
        }
        const int held = game.Frames();
        ASSERT_TRUE(game.RunUntil([&] { return twin.Resting(); }, "the block held at the drag's end"));
        // holdFrames counts the frames the block kept moving with the button still held at the
        // drag's end.
        step.holdFrames = game.Frames() - held;
        ASSERT_TRUE(game.MouseButton(CPoint(step.releaseX, step.releaseY), false));
        ASSERT_TRUE(game.RunFrames(1));
        const int released = game.Frames();
        ASSERT_TRUE(game.RunUntil([&] { return twin.Resting(); }, "the blocks at rest"));
        // settleFrames counts the frames from just after the release until nothing moves.
        step.settleFrames = game.Frames() - released;
        if (i + 1 < replay.size())
        {
            Picture label;
            ASSERT_TRUE(twin.StandStill(labelArea, "the moves label", label));
            ASSERT_TRUE(twin.Keep(step, label));
        }
        else
        {
            // The last move ends the level: the label is gone with it.
            ASSERT_TRUE(twin.Keep(step, Cut(twin.Frame(), labelArea)));
        }
    }
    ASSERT_TRUE(game.RunUntil(
        [&] {
            return game.World().GetGameContext()->GetState() == GameContext::LevelSolved ||
                   twin.CurrentScreen() == "gameresult";
        },
        "the level solved"));
    // If the puzzle is already gone, moves is 0, and the EXPECT_GT below reports it.
    const int moves = game.World().GetPuzzle() != nullptr ? game.World().GetPuzzle()->GetMoveCount() : 0;
    const int minimum =
        game.World().GetPuzzle() != nullptr ? game.World().GetPuzzle()->GetMinSolveMoves() : 0;
    twin.m_route.moves = moves;
    EXPECT_GT(moves, 0);
    EXPECT_LE(moves, minimum) << "more moves than the level's \"minsolvemoves\"";

    // The result page: the saved games written on arrival, the third gold shown.
    ASSERT_TRUE(twin.WaitForPage("gameresult"));
    ASSERT_TRUE(
        game.RunUntil([&] { return std::filesystem::exists(game.Folder() / CSaveGameList::FileName); },
                      "savedgames.bin written"));
    // The labels are recorded only once the third gold shows, so goldlabel3 goes first.
    ASSERT_TRUE(game.RunUntil([&] { return twin.FindShown("goldlabel3") != nullptr; }, "the third gold"));
    for (const char* label :
         {"goldlabel3", "levellabel", "moveslabel", "bestmoveslabel", "goldlabel1", "goldlabel2"})
    {
        ASSERT_TRUE(twin.Record("result", label)) << label;
    }
    ASSERT_TRUE(WritePicture(twin.m_folder / "result.png", twin.Frame()));
    {
        std::ifstream file(game.Folder() / CSaveGameList::FileName, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(CheckSavedResult(bytes, moves), "");
    }

    // Escape: back to the level selection.
    ASSERT_TRUE(game.PressKey("Escape"));
    ASSERT_TRUE(twin.WaitForPage("levelselection"));
    ASSERT_TRUE(twin.Record("back", kLevelButton));
    // The window size is set only here, and ReadRoute refuses a width of 0.
    twin.m_route.windowWidth = 1024;
    twin.m_route.windowHeight = 768;
    ASSERT_TRUE(WriteRoute(twin.m_folder, twin.m_route));
    game.Finish();
    // The streamed message is only evaluated when the expectation fails, so front() is only called
    // on a list that is not empty.
    EXPECT_TRUE(game.MessageBoxes().empty()) << game.MessageBoxes().front();
    if (renderer == "2d")
    {
        // The 2D run clicked English on the language page, and the saved configuration must record
        // that choice.
        std::ifstream config(game.Folder() / "config.xml");
        const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("<language>english</language>"), std::string::npos) << text;
    }
}

TEST(E2E, Twin2D)
{
    PlayTwin("2d");
}

TEST(E2E, Twin3D)
{
    PlayTwin("3d");
}

} // namespace
