// The 2D puzzle screen in the running game: the board of a level, drags by real mouse events with the
// commands they send, the board's picture before and after a move, a level played to its end by drags,
// restarts, new levels and searches, and boards a level file can leave (none, or a very large one).
#include "tests/game/puzzle/PuzzleScreenTesting.h"

#include "game/puzzle/Block2DControl.h"
#include "game/puzzle/PuzzleRenderer2D.h"
#include "game/puzzle/PuzzleScreen2D.h"
#include "game/screen/ScreenFader.h"
#include "platform/gfxkit/ImageFile.h"
#include "puzzle/Block.h"
#include "puzzle/BlockImageNames.h"
#include "ui/Panel.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using BaseLib::CPoint;
using GameTesting::GameHarness;
using GameTesting::GameSettings;
using GameTesting::Pixels;
using namespace PuzzleScreenTesting;

// A 6 × 6 board (100-pixel cells): a normal block "A" with free cells east, the player one cell short of
// the exit east of the second row, a bridge, an obstacle and a flexible block.
const char* const kBoard = "A-----\n-----PE\n--B---\n--O---\n--F---\n------\n";
// A committed level of five moves, with its replay.
constexpr const char* kReplayLevel = "basic/12.xml";
// The map and zero-based level index that EnterLevel is given to reach kReplayLevel. The replay
// test asserts that the loaded file's name contains kReplayLevel, so a change to one of these
// three constants must be matched in the others.
constexpr int kReplayMap = 0;
constexpr int kReplayLevelIndex = 11;

// The pixel (0xAARRGGBB) of an interface image ("Puzzle2D/grid_cell.png") read from the media at a point
// given in 128ths of its width and height.
std::uint32_t ImagePixel(const std::string& name, int x128, int y128)
{
    // Lower-cases the whole relative name before building the path, so "Puzzle2D/grid_cell.png" is
    // read from "puzzle2d/grid_cell.png" under the interface folder.
    std::string file = name;
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string path = std::string(QUARROW_MEDIA_DIR) + "/interface/standard/" + file;
    Platform::GfxKit::ImageInfo info;
    Platform::GfxKit::ImageLevels levels;
    std::string error;
    // On a load failure the test records a non-fatal failure and returns 0. The caller's colour
    // comparison then runs against black instead of stopping the test.
    if (!Platform::GfxKit::LoadImageFile(path, info, &levels, error))
    {
        ADD_FAILURE() << path << ": " << error;
        return 0;
    }
    // The row stride takes four bytes per pixel with no padding. x and y scale the 128ths to
    // pixels with integer division: on a 64-pixel-wide image, 64 gives column 32 and 127 gives
    // column 63, the last one. A value of 128 would point one past the edge.
    const std::size_t row = static_cast<std::size_t>(info.Width) * 4;
    const std::size_t x = static_cast<std::size_t>(x128) * info.Width / 128;
    const std::size_t y = static_cast<std::size_t>(y128) * info.Height / 128;
    std::uint32_t pixel = 0;
    // memcpy reads the four bytes of level 0 as one native 32-bit word, which avoids an unaligned
    // pointer cast.
    std::memcpy(&pixel, levels.Level(0, 0) + y * row + x * 4, 4);
    return pixel;
}

// Its centre colour (0xRRGGBB).
std::uint32_t CentreColourOfImage(const std::string& name)
{
    // Masking with 0xFFFFFF drops the alpha byte, so only colour is compared.
    return ImagePixel(name, 64, 64) & 0xFFFFFFu;
}

// The colour (0xRRGGBB) of the top image laid over the bottom one, at the same point of both.
std::uint32_t ImagesPixel(const std::string& top, const std::string& bottom, int x128, int y128)
{
    // Only the top image's alpha is used. The bottom image counts as opaque, and the result
    // carries no alpha byte.
    const std::uint32_t over = ImagePixel(top, x128, y128);
    const std::uint32_t under = ImagePixel(bottom, x128, y128);
    const std::uint32_t alpha = over >> 24;
    std::uint32_t blended = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const std::uint32_t a = (over >> shift) & 0xFFu;
        const std::uint32_t b = (under >> shift) & 0xFFu;
        // Each of the three colour bytes is blended by the top's alpha, and the +127 rounds the
        // division by 255 to the nearest value. For example, a top byte of 255 over 0 with alpha
        // 128 gives (32640 + 127) / 255 = 128.
        blended |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    return blended;
}

::testing::AssertionResult SameColour(std::uint32_t drawn, std::uint32_t expected, int tolerance = 12)
{
    // Compares only the three colour bytes (shifts 0, 8 and 16), each within the tolerance. For
    // example, 0x102030 against 0x10202F differs by 1 in one byte and passes at the default of 12.
    // The first byte out of range ends the check with both colours in the message.
    for (int shift = 0; shift < 24; shift += 8)
    {
        const int a = static_cast<int>((drawn >> shift) & 0xFFu);
        const int b = static_cast<int>((expected >> shift) & 0xFFu);
        if (std::abs(a - b) > tolerance)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "drawn %06X, expected %06X", drawn & 0xFFFFFFu,
                          expected & 0xFFFFFFu);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// Each test calls Start to build a running game, then reaches the screen, view and puzzle through
// the accessors below. Those accessors look things up again on every call, so they always follow
// the current harness and level.
class PuzzleScreen2DTest : public ::testing::Test
{
protected:
    void Start(GameSettings settings = {})
    {
        settings.renderer = "2d";
        WithoutTutorials(settings);
        game = std::make_unique<GameHarness>(settings);
        ASSERT_TRUE(game->Start());
        NameStates(*game);
        for (const char* name : {"levelselection", "map", "gameresult"})
        {
            standIns[name] = new StandInScreen(&game->UI());
            game->AddScreen(name, standIns[name]);
        }
        ASSERT_EQ(game->UI().GetPuzzleScreenName(), "ingame2d");
    }
    // Destroys the harness at the end of each test. Tests that Start more than once reset game
    // themselves before each new Start.
    void TearDown() override { game.reset(); }

    CPuzzleScreen2D& Screen()
    {
        // Looked up by name on each call, so it is the puzzle screen of whichever harness is
        // current.
        return *dynamic_cast<CPuzzleScreen2D*>(game->Screens().FindScreen("ingame2d"));
    }
    CPuzzleRenderer2D& View()
    {
        // Throws rather than returning null, so a test that expects a board view fails at this
        // call with a message. Google Test reports the uncaught exception as a failure.
        CPuzzleRenderer2D* view = Screen().GetBoardView();
        if (view == nullptr)
        {
            throw std::runtime_error("no board view");
        }
        return *view;
    }
    const CEditablePuzzle& Puzzle() { return *game->World().GetPuzzle(); }
    // The window holding the mouse capture. The tests read a non-null value as a drag in progress
    // and null as no drag held.
    UILib::CWindow* Capture() const { return UILib::CWindowManager::GetInstance()->GetMouseCapture(); }

    // A fixture level (a character grid written into the game's folder) loaded into the running screen;
    // the view rebuilds on its change number in the next frame.
    ::testing::AssertionResult LoadFixture(const std::string& name, const std::string& grid)
    {
        // The ofstream temporary is flushed and closed at the end of this statement, before
        // StartLevel is posted, so the world reads the whole grid.
        const std::string path = (game->Folder() / name).string();
        std::ofstream(path) << grid;
        game->PostWorldCommand("StartLevel", path);
        // Returns the frame runner's result, so a refused frame fails the caller's ASSERT_TRUE.
        return game->RunFrames(2);
    }

    const CBlock* BlockOfType(const char* type)
    {
        // Returns the first block of that type in the puzzle's block order. When none matches it
        // returns null after recording a failure.
        for (const CBlock* block : Puzzle().GetBlocks())
        {
            if (std::string(block->GetTypeName()) == type)
            {
                return block;
            }
        }
        ADD_FAILURE() << "no block of type " << type;
        return nullptr;
    }
    const CBlock& BlockById(std::int32_t id)
    {
        // A linear search by id. It throws when nothing matches, because a reference cannot be
        // null.
        for (const CBlock* block : Puzzle().GetBlocks())
        {
            if (block->GetId() == id)
            {
                return *block;
            }
        }
        throw std::runtime_error("no block " + std::to_string(id));
    }

    // The window pixel showing a point of the board (in cells).
    CPoint PixelOfCell(float x, float y)
    {
        // CellToScreen places the cell point inside the playing field. Adding the field's screen
        // position gives a screen point, and the harness maps that to a window pixel. (0.5, 0.5)
        // is the middle of the top-left cell.
        const CPoint field = Screen().GetPlayingField()->GetScreenPosition();
        const CPoint at = View().CellToScreen(x, y);
        return game->WindowPoint(CPoint(field.x + at.x, field.y + at.y));
    }
    CPoint CentreOf(const CBlock& block)
    {
        const BaseLib::CRectF& r = block.GetRect();
        // The middle of the block's rectangle. A block spanning x 0 to 2 and y 1 to 2 gives the
        // cell point (1, 1.5).
        return PixelOfCell((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
    }

    // A press on the block's middle, a move carrying it (dx, dy) cells, the button left down.
    ::testing::AssertionResult PressAndDrag(const CBlock& block, float dx, float dy)
    {
        const CPoint from = CentreOf(block);
        const std::int32_t cell = View().GetCellSize();
        // The offset is truncated to whole pixels. With 100-pixel cells, dx 0.25 moves 25 pixels;
        // with 120-pixel cells, dx 0.3 moves 36. dragTo is kept so Release lets go at the same
        // point.
        dragTo = CPoint(from.x + static_cast<std::int32_t>(dx * static_cast<float>(cell)),
                        from.y + static_cast<std::int32_t>(dy * static_cast<float>(cell)));
        // One frame runs after each event, so the screen sees the move, the press and the drag in
        // separate frames. The first refused event stops the chain.
        if (!game->MouseMove(from) || !game->RunFrames(1) || !game->MouseButton(from, true) ||
            !game->RunFrames(1) || !game->MouseMove(dragTo) || !game->RunFrames(1))
        {
            return ::testing::AssertionFailure() << "the drag of block " << block.GetId() << " was refused";
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult Release()
    {
        // Releases at dragTo. Tests that move the mouse further during a drag update dragTo first,
        // so the release lands where the cursor is.
        if (!game->MouseButton(dragTo, false))
        {
            return ::testing::AssertionFailure() << "the release was refused";
        }
        return game->RunFrames(1);
    }

    // Every block window stands where its block is.
    void ExpectWindowsOnTheirBlocks()
    {
        // Each control's position and size must equal its block's rectangle passed through the
        // same CellToScreen and ScaleToScreen the view uses. The block id is streamed so a
        // mismatch names the block.
        for (const CBlock2DControl* control : View().GetBlockControls())
        {
            const BaseLib::CRectF& r = BlockById(control->GetBlockId()).GetRect();
            const CPoint at = View().CellToScreen(r.left, r.top);
            const BaseLib::CSize size = View().ScaleToScreen(r.right - r.left, r.bottom - r.top);
            EXPECT_EQ(control->GetPosition().x, at.x) << control->GetBlockId();
            EXPECT_EQ(control->GetPosition().y, at.y) << control->GetBlockId();
            EXPECT_EQ(control->GetSize().cx, size.cx) << control->GetBlockId();
            EXPECT_EQ(control->GetSize().cy, size.cy) << control->GetBlockId();
        }
    }

    // Positions in the view's control order. The search test compares these index by index, so it
    // relies on that order holding while the solver runs.
    std::vector<CPoint> WindowPositions()
    {
        std::vector<CPoint> positions;
        for (const CBlock2DControl* control : View().GetBlockControls())
        {
            positions.push_back(control->GetPosition());
        }
        return positions;
    }

    // Null until Start. TearDown and the looping tests reset it, which destroys the harness.
    std::unique_ptr<GameHarness> game;
    std::map<std::string, StandInScreen*> standIns;
    // The end point of the last PressAndDrag, where Release lets go.
    CPoint dragTo;
};

TEST_F(PuzzleScreen2DTest, ShowsALevelAsGridCellsUnderTheBoardAndExitsAndOneWindowPerShownBlock)
{
    Start();
    EXPECT_TRUE(Screen().HidesScene());
    // The replay level, opened through the map and level index, not through a fixture file.
    ASSERT_TRUE(EnterLevel(*game, "ingame2d", kReplayMap, kReplayLevelIndex));
    CPuzzleRenderer2D& view = View();
    const CEditablePuzzle& puzzle = Puzzle();
    ASSERT_EQ(puzzle.GetWidth(), 5);
    // The view picks 120-pixel cells for this five-wide board. The bitmap checks below depend on
    // that size.
    EXPECT_EQ(view.GetCellSize(), 120);
    EXPECT_EQ(view.GetBoardWindow()->GetParent(), Screen().GetPlayingField());

    // Counts exit blocks whether or not they are shown. Each exit gets a grid label of its own in
    // addition to the board's cells.
    std::size_t exits = 0;
    std::vector<const CBlock*> shown;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        exits += block->GetKind() == KindLevelSolvedTrigger;
        if (block->IsShown())
        {
            shown.push_back(block);
        }
    }
    ASSERT_GT(exits, 0u);
    // One grid label for each of the board's expected 25 cells, plus one under each exit cell. All
    // of them are parented to the playing field, not to the board window.
    EXPECT_EQ(view.GetGridLabels().size(), 25u + exits);
    for (const UILib::CLabel* label : view.GetGridLabels())
    {
        EXPECT_EQ(label->GetParent(), Screen().GetPlayingField());
    }
    // The view keeps one control per shown block, in the same order as the shown blocks of
    // GetBlocks, so index i pairs control and block.
    ASSERT_EQ(view.GetBlockControls().size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        const CBlock2DControl& control = *view.GetBlockControls()[i];
        SCOPED_TRACE(shown[i]->GetTypeName());
        EXPECT_EQ(control.GetBlockId(), shown[i]->GetId());
        EXPECT_EQ(control.GetParent(), view.GetBoardWindow());
        // The bitmap name is the block's 2D image name with the cell size appended twice, and its
        // bitmap is 120 pixels wide.
        EXPECT_EQ(std::string(control.GetBitmapFile()), Block2DImageNameForBlock(*shown[i]) + "_120_120");
        EXPECT_EQ(control.GetBitmap().GetWidth(), 120);
        // Only bridge blocks stay on top of the other block windows.
        EXPECT_EQ(control.IsAlwaysOnTop(), shown[i]->GetKind() == KindBridge);
    }
    ExpectWindowsOnTheirBlocks();
}

// Basic 1 and basic 21 (8 x 6) as a player sees them (written as board2d_basic01.png and
// board2d_basic21.png): the board with its exit cells stands in the middle of the space left of the HUD;
// every exit cell shows the exit mark over its grid cell; and where two linked blocks whose image shows no
// links meet (the player's piece), the joint carries the face across the line, so the grid shows nowhere
// between them.
TEST_F(PuzzleScreen2DTest, TheBoardStandsInTheMiddleLeftOfTheHudWithItsExitMarkedAndItsPiecesWhole)
{
    const std::uint32_t grid = CentreColourOfImage("Puzzle2D/grid_cell.png");
    const std::uint32_t mark = CentreColourOfImage(Block2DExitImageName(DirectionEast));
    // If the exit mark's centre matched the grid's centre, the exit checks below could not tell a
    // drawn mark from a bare grid cell.
    ASSERT_FALSE(SameColour(mark, grid));
    // Zero-based indexes of the basic map. The picture names add one, giving basic01 and basic21.
    for (const int level : {0, 20})
    {
        char name[32];
        std::snprintf(name, sizeof(name), "board2d_basic%02d", level + 1);
        SCOPED_TRACE(name);
        Start();
        ASSERT_TRUE(EnterLevel(*game, "ingame2d", 0, level));
        // Waits for the fade to end, then runs three more frames, so the frame read shows the
        // screen at full brightness.
        ASSERT_TRUE(game->RunUntil([&] { return !game->UI().GetFader()->IsFading(); }, "the fade in"));
        ASSERT_TRUE(game->RunFrames(3));
        int width = 0;
        int height = 0;
        const Pixels frame = game->ReadFrame(width, height);
        // The frame must hold exactly one value per window pixel before at() indexes it by row.
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, name, width, height, frame));
        const auto at = [&](CPoint p) {
            return frame[static_cast<std::size_t>(p.y * width + p.x)] & 0xFFFFFFu;
        };

        // Starts from the first grid label, which assumes there is at least one, and widens the
        // rectangle to the union of all grid labels, exit cells included, in window pixels.
        BaseLib::CRect board = game->WindowPixels(*View().GetGridLabels().front());
        for (const UILib::CLabel* label : View().GetGridLabels())
        {
            const BaseLib::CRect cell = game->WindowPixels(*label);
            board = BaseLib::CRect(std::min(board.left, cell.left), std::min(board.top, cell.top),
                                   std::max(board.right, cell.right), std::max(board.bottom, cell.bottom));
        }
        const UILib::CWindow* hud = GameHarness::FindShownWindow("hud");
        ASSERT_NE(hud, nullptr);
        // The free space runs from the window's left edge to the HUD's left edge. The board's left
        // margin must equal its right gap within one pixel, and its top margin must equal its
        // bottom gap in the full frame height.
        const int freeRight = game->WindowPixels(*hud).left;
        EXPECT_NEAR(board.left, freeRight - board.right, 1) << "left and right of the board";
        EXPECT_NEAR(board.top, height - board.bottom, 1) << "above and below the board";

        int exits = 0;
        int joints = 0;
        const std::uint32_t player = CentreColourOfImage("Puzzle2D/playerblock.png");
        for (const CBlock* block : Puzzle().GetBlocks())
        {
            SCOPED_TRACE(std::string(block->GetTypeName()) + " " + std::to_string(block->GetId()));
            if (block->GetKind() == KindLevelSolvedTrigger)
            {
                ++exits;
                EXPECT_TRUE(SameColour(at(CentreOf(*block)), mark)) << "the exit mark";
            }
            if (block->GetKind() != KindPlayer)
            {
                continue;
            }
            // For the east side the line is the block's right edge at half its height, crossed by
            // stepping x. For the south side it is the bottom edge at half its width, crossed by
            // stepping y.
            const BaseLib::CRectF& r = block->GetRect();
            // Across the line to the east or south neighbour, halfway along it.
            const struct
            {
                BlockDirection side;
                CPoint line, step;
            } sides[] = {{DirectionEast, PixelOfCell(r.right, (r.top + r.bottom) / 2.0f), CPoint(1, 0)},
                         {DirectionSouth, PixelOfCell((r.left + r.right) / 2.0f, r.bottom), CPoint(0, 1)}};
            for (const auto& side : sides)
            {
                // Only sides with a neighbour are joints. A player block with neither an east nor
                // a south neighbour adds nothing, so the final count needs at least one joint in
                // the level.
                if (block->GetNeighbour(side.side) == nullptr)
                {
                    continue;
                }
                ++joints;
                // Sixteen pixels, from eight before the line to seven after it, must all show the
                // player's colour. Any grid showing through at the joint fails here.
                for (int offset = -8; offset < 8; ++offset)
                {
                    const CPoint p(side.line.x + offset * side.step.x, side.line.y + offset * side.step.y);
                    EXPECT_TRUE(SameColour(at(p), player)) << "at " << offset << " from the line";
                }
            }
        }
        EXPECT_GT(exits, 0);
        EXPECT_GT(joints, 0) << "the player's piece of two blocks";
        // Destroys the harness so the next level's Start builds a fresh game.
        game.reset();
    }
}

// Boards with their exit on each side (written as board2d_exit_<side><cell>_<window width>.png): the exit
// cell is drawn whole however far it reaches out from cell (0, 0)'s 90 pixels, its grid cell's rim on all
// four edges and its mark's dashed outline at both ends of each of its four lines; and no window but the
// game's own clips a grid cell, an exit mark or a block window, nor the board window that holds the blocks
// short of the board, in a window of the screen's size, a larger one and a smaller one.
TEST_F(PuzzleScreen2DTest, EveryExitCellAndItsMarkAreDrawnWholeOnEachSideOfTheBoard)
{
    struct Board
    {
        // The side only names the picture. level is the basic map's index, cell is the cell size
        // the view must choose, and width and height are the window's size.
        const char* side;
        int level; // of the basic map, from 0
        int cell;
        int width, height;
    };
    const Board boards[] = {{"north", 5, 120, 1024, 768}, {"west", 18, 120, 1024, 768},
                            {"south", 6, 120, 1024, 768}, {"south", 2, 100, 1024, 768},
                            {"east", 0, 150, 1024, 768},  {"west", 18, 120, 1280, 1024},
                            {"north", 5, 98, 800, 600},   {"east", 0, 85, 640, 480}};
    const std::string grid = "Puzzle2D/grid_cell.png";
    for (const Board& board : boards)
    {
        // Builds the picture name, for example "board2d_exit_north120_1024".
        const std::string name = std::string("board2d_exit_") + board.side + std::to_string(board.cell) +
                                 "_" + std::to_string(board.width);
        SCOPED_TRACE(name);
        GameSettings settings;
        settings.width = board.width;
        settings.height = board.height;
        Start(settings);
        ASSERT_TRUE(EnterLevel(*game, "ingame2d", 0, board.level));
        ASSERT_TRUE(game->RunUntil([&] { return !game->UI().GetFader()->IsFading(); }, "the fade in"));
        ASSERT_TRUE(game->RunFrames(3));
        // Asserted before sampling, because the sample points below are scaled by board.cell and
        // would miss the cell at any other size.
        ASSERT_EQ(View().GetCellSize(), board.cell);
        int width = 0;
        int height = 0;
        const Pixels frame = game->ReadFrame(width, height);
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, name, width, height, frame));

        // The root panel's area in its own coordinates, starting at the origin. It is the only
        // clipping the check below allows.
        const UILib::CWindow& root = *Screen().GetRootPanel();
        const BaseLib::CRect shown(0, 0, root.GetSize().cx, root.GetSize().cy);
        // A window counts as drawn whole when its visible rectangle equals its full rectangle cut
        // only by the root panel's area. Clipping by any window in between makes the two differ.
        const auto whole = [&](const UILib::CWindow& window) {
            const CPoint at = window.GetScreenPosition();
            return window.GetVisibleScreenRect() ==
                   shown.Intersection(
                       BaseLib::CRect(at.x, at.y, at.x + window.GetSize().cx, at.y + window.GetSize().cy));
        };
        for (const UILib::CLabel* label : View().GetGridLabels())
        {
            EXPECT_TRUE(whole(*label))
                << "a grid cell at " << label->GetPosition().x << ", " << label->GetPosition().y;
        }
        for (const UILib::CLabel* mark : View().GetExitMarks())
        {
            EXPECT_TRUE(whole(*mark)) << "an exit mark";
        }
        for (const CBlock2DControl* control : View().GetBlockControls())
        {
            EXPECT_TRUE(whole(*control)) << "block " << control->GetBlockId();
        }
        const BaseLib::CRect bounds = View().GetBoardBounds();
        const CPoint field = Screen().GetPlayingField()->GetScreenPosition();
        const BaseLib::CRect onScreen(field.x + bounds.left, field.y + bounds.top, field.x + bounds.right,
                                      field.y + bounds.bottom);
        // The board window may cut nothing of the board bounds that the root panel shows. Bounds
        // are relative to the playing field and are moved to screen coordinates first.
        EXPECT_EQ(View().GetBoardWindow()->GetVisibleScreenRect().Intersection(onScreen),
                  shown.Intersection(onScreen))
            << "a block in an exit would be cut";

        int exits = 0;
        int checked = 0;
        for (const CBlock* block : Puzzle().GetBlocks())
        {
            if (block->GetKind() != KindLevelSolvedTrigger)
            {
                continue;
            }
            ++exits;
            const BaseLib::CRectF& r = block->GetRect();
            // Decides which side the exit lies on from its rectangle. An exit whose top is at or
            // past the board's height is south, one ending at or above row 0 is north, one ending
            // at or left of column 0 is west, and any other is east. On a six-row board, an exit
            // with top 6 is south.
            const BlockDirection side = r.top >= static_cast<float>(Puzzle().GetHeight()) ? DirectionSouth
                                        : r.bottom <= 0.0f                                ? DirectionNorth
                                        : r.right <= 0.0f                                 ? DirectionWest
                                                                                          : DirectionEast;
            const std::string mark = Block2DExitImageName(side);
            const CPoint corner = PixelOfCell(r.left, r.top);
            // Points in 128ths of the cell: the rim at each edge's middle, and the outline's first and
            // last dash on each of its four lines.
            std::vector<CPoint> points = {{0, 64}, {64, 0}, {127, 64}, {64, 127}};
            // Two lines (11 and 114) times two positions along them (26 and 98), each used both
            // ways, give eight dash points. Together with the four rim points that makes the
            // twelve asserted below.
            for (const int line : {11, 114})
            {
                for (const int along : {26, 98})
                {
                    points.emplace_back(line, along);
                    points.emplace_back(along, line);
                }
            }
            for (const CPoint& point : points)
            {
                // Maps 128ths to pixels of the cell. With 120-pixel cells, 127 gives 127 × 120 /
                // 128 = 119, the cell's last pixel.
                const CPoint pixel(corner.x + point.x * board.cell / 128,
                                   corner.y + point.y * board.cell / 128);
                // Points outside the frame are skipped, but the count must still reach twelve, so
                // every point has to fall inside the window.
                if (pixel.x < 0 || pixel.x >= width || pixel.y < 0 || pixel.y >= height)
                {
                    continue;
                }
                ++checked;
                // The expected colour is the mark laid over the grid cell at the same point. The
                // tolerance is doubled to 24, which allows for scaling the images to the cell
                // size.
                EXPECT_TRUE(SameColour(frame[static_cast<std::size_t>(pixel.y * width + pixel.x)] & 0xFFFFFFu,
                                       ImagesPixel(mark, grid, point.x, point.y), 24))
                    << "at " << point.x << ", " << point.y << " of 128 in the " << board.side << " exit";
            }
        }
        // Each of these levels has exactly one exit.
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(checked, 12) << "points of the exit cell in the window";
        game.reset();
    }
}

// Every shipped level in each window size the game offers from 640 x 480 up: every grid cell, exit cells
// included, and every block window lies inside the window and left of the HUD, and the board stands in
// the middle of the free area; at 1024 x 768 every board keeps the cells the page was drawn with.
TEST_F(PuzzleScreen2DTest, EveryShippedBoardWithItsExitsFitsTheWindowLeftOfTheHudAtEverySize)
{
    // Only the five region folders are read, without recursion. Sorting by path keeps the order,
    // and the failure messages, the same on every run.
    std::vector<std::filesystem::path> levels;
    for (const char* region : {"basic", "jungle", "swamp", "cave", "temple"})
    {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(QUARROW_MEDIA_DIR) / "levels" / region))
        {
            const std::string extension = entry.path().extension().string();
            if (extension == ".xml" || extension == ".blvl")
            {
                levels.push_back(entry.path());
            }
        }
    }
    std::sort(levels.begin(), levels.end());
    // Guards against a media folder that is missing or only partly present, which would otherwise
    // pass with few levels checked.
    ASSERT_GE(levels.size(), 300u);
    struct Size
    {
        int width, height;
    };
    // A fresh harness for each window size. All levels are loaded one after another into the same
    // running screen.
    for (const Size size : {Size{640, 480}, Size{800, 600}, Size{1024, 768}})
    {
        const std::string window = std::to_string(size.width) + " x " + std::to_string(size.height);
        SCOPED_TRACE(window);
        GameSettings settings;
        settings.width = size.width;
        settings.height = size.height;
        Start(settings);
        ASSERT_TRUE(EnterLevel(*game, "ingame2d"));
        const UILib::CWindow* hud = GameHarness::FindShownWindow("hud");
        ASSERT_NE(hud, nullptr);
        const BaseLib::CRect hudRect = game->WindowPixels(*hud);
        // The HUD must reach the window's right edge. The free area is the whole window height
        // left of the HUD.
        ASSERT_EQ(hudRect.right, size.width) << "the HUD in the window's right edge";
        const BaseLib::CRect free(0, 0, hudRect.left, size.height);
        std::map<int, int> cells;
        for (const std::filesystem::path& level : levels)
        {
            const std::string name =
                level.parent_path().filename().string() + "/" + level.filename().string();
            game->PostWorldCommand("StartLevel", level.string());
            ASSERT_TRUE(game->RunFrames(2));
            // Equal change numbers show that the view has rebuilt for the level just loaded, not
            // the one before it.
            ASSERT_EQ(View().GetChangeNumber(), static_cast<std::int64_t>(Puzzle().GetChangeNumber()))
                << name;
            const int width = Puzzle().GetWidth();
            const int height = Puzzle().GetHeight();
            ASSERT_GT(width, 0) << name;
            const int cell = View().GetCellSize();
            ++cells[cell];
            // Only at 1024 × 768 must the cell size match CellSizeFor. Other sizes may differ, and
            // their spread is printed below.
            if (size.width == 1024)
            {
                EXPECT_EQ(cell, CPuzzleRenderer2D::CellSizeFor(width, height)) << name;
            }
            // board starts empty and check grows it to the union of all checked windows. The
            // outside flag reports only the first window of a level that leaves the free area.
            BaseLib::CRect board;
            bool outside = false;
            const auto check = [&](const UILib::CWindow& window, const std::string& what) {
                const BaseLib::CRect at = game->WindowPixels(window);
                board =
                    board.IsEmpty()
                        ? at
                        : BaseLib::CRect(std::min(board.left, at.left), std::min(board.top, at.top),
                                         std::max(board.right, at.right), std::max(board.bottom, at.bottom));
                if (at.Intersection(free) != at && !outside)
                {
                    outside = true;
                    ADD_FAILURE() << name << ": " << what << " at " << at.left << ", " << at.top << " to "
                                  << at.right << ", " << at.bottom << " leaves the window left of the HUD "
                                  << free.right << " x " << free.bottom << " (cells of " << cell << ")";
                }
            };
            // One grid label for each board cell plus one for each exit mark. A 6 × 6 board with
            // one exit has 37.
            ASSERT_EQ(View().GetGridLabels().size(),
                      static_cast<std::size_t>(width * height) + View().GetExitMarks().size())
                << name;
            for (const UILib::CLabel* label : View().GetGridLabels())
            {
                check(*label, "a grid cell");
            }
            for (const UILib::CLabel* mark : View().GetExitMarks())
            {
                check(*mark, "an exit");
            }
            for (const CBlock2DControl* control : View().GetBlockControls())
            {
                check(*control, "block " + std::to_string(control->GetBlockId()));
            }
            // The union of grid cells, exits and blocks must stand centred in the free area within
            // one pixel on both axes.
            EXPECT_NEAR(board.left, free.right - board.right, 1) << name << ": left and right of the board";
            EXPECT_NEAR(board.top, free.bottom - board.bottom, 1) << name << ": above and below the board";
        }
        // A histogram of cell sizes, printed per window size, for example " 40 at 98 260 at 120".
        std::string spread;
        for (const auto& [cell, count] : cells)
        {
            spread += " " + std::to_string(count) + " at " + std::to_string(cell);
        }
        std::printf("%s: %zu levels, cells of%s pixels\n", window.c_str(), levels.size(), spread.c_str());
        game.reset();
    }
}

// A level file that cannot be read leaves an empty puzzle; a huge board gets no grid cells.
TEST_F(PuzzleScreen2DTest, AnUnreadableLevelShowsAnEmptyBoardAndAHugeOneNoGridCells)
{
    Start();
    ASSERT_TRUE(EnterLevel(*game, "ingame2d"));
    game->PostWorldCommand("StartLevel", (game->Folder() / "missing.xml").string());
    ASSERT_TRUE(game->RunFrames(3));
    // A file that cannot be read leaves a puzzle of width 0. The view still reports a cell size
    // and builds no grid cells and no block windows.
    ASSERT_EQ(Puzzle().GetWidth(), 0);
    EXPECT_EQ(View().GetCellSize(), 600);
    EXPECT_TRUE(View().GetGridLabels().empty());
    EXPECT_TRUE(View().GetBlockControls().empty());
    const CPoint middle = PixelOfCell(0.5f, 0.5f);
    // A click where the first cell would be must send no game command.
    ASSERT_TRUE(game->Click(middle));
    EXPECT_EQ(TakeGameCommands(*game), "");

    std::string rows;
    // 200 rows of 200 characters. Even rows start with "A" and the rest is "-", which gives 100
    // one-cell blocks and a board of 3-pixel cells.
    for (int y = 0; y < 200; ++y)
    {
        rows += std::string(y % 2 == 0 ? "A" : "-") + std::string(199, '-') + "\n";
    }
    ASSERT_TRUE(LoadFixture("huge.txt", rows));
    ASSERT_EQ(Puzzle().GetWidth(), 200);
    EXPECT_EQ(View().GetCellSize(), 3);
    EXPECT_TRUE(View().GetGridLabels().empty());
    EXPECT_EQ(View().GetBlockControls().size(), 100u);
    // Two more frames after the rebuild. The message must be traced once, not on every frame, so
    // the search restarts one character past the first hit.
    ASSERT_TRUE(game->RunFrames(2));
    const std::string trace = game->Trace();
    const std::size_t first = trace.find("shown without grid cells");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(trace.find("shown without grid cells", first + 1), std::string::npos)
        << "traced more than once";
}

// At a window of another size the screen drawn for 1024 x 768 stands in its middle, the background
// filling the rest: the middle of the frame is the level's picture at 1024 x 768, the rest the
// background's one dark colour, and a board cell lies at the same place of that middle.
TEST_F(PuzzleScreen2DTest, AtAnyWindowSizeTheScreenStandsInTheMiddleOverItsBackground)
{
    struct Size
    {
        int width, height;
    };
    Pixels page;
    CPoint cellOnPage;
    // The first size, 1024 × 768, is kept as the reference page. The later sizes are compared
    // against it.
    for (const Size size : {Size{1024, 768}, Size{1280, 1024}, Size{1920, 1080}})
    {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        GameSettings settings;
        settings.width = size.width;
        settings.height = size.height;
        Start(settings);
        ASSERT_TRUE(EnterLevel(*game, "ingame2d", kReplayMap, kReplayLevelIndex));
        ASSERT_TRUE(game->RunUntil([&] { return !game->UI().GetFader()->IsFading(); }, "the fade in"));
        ASSERT_TRUE(game->RunFrames(3));
        int width = 0;
        int height = 0;
        const Pixels frame = game->ReadFrame(width, height);
        ASSERT_EQ(size.width, width) << "the back buffer takes the window's size";
        ASSERT_EQ(size.height, height);
        // The offset that centres a 1024 × 768 page. At 1280 × 1024 it is (128, 128), and at 1920
        // × 1080 it is (448, 156).
        const int left = (size.width - 1024) / 2;
        const int top = (size.height - 768) / 2;
        const CPoint cell = PixelOfCell(0.0f, 0.0f);
        // The cell position and the frame have already been read, so the harness is destroyed
        // before the comparisons.
        game.reset();
        if (page.empty())
        {
            page = frame;
            cellOnPage = cell;
            continue;
        }
        EXPECT_EQ(left + cellOnPage.x, cell.x) << "cell (0, 0)";
        EXPECT_EQ(top + cellOnPage.y, cell.y) << "cell (0, 0)";
        GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, "ingame2d_" + std::to_string(size.width), width,
                                  height, frame);
        const std::uint32_t background = frame[0] & 0xFFFFFFu;
        EXPECT_EQ(0x161E26u, background) << "the background panel's (22, 30, 38)";
        int unlikeThePage = 0;
        int unlikeTheBackground = 0;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const std::uint32_t pixel = frame[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFu;
                // Inside the centred page each pixel must match the reference within 2 per byte.
                // The page index uses 1024 as its row stride because the reference frame was
                // asserted to be 1024 wide. Outside the page each pixel must equal the background
                // colour exactly.
                if (x >= left && x < left + 1024 && y >= top && y < top + 768)
                {
                    unlikeThePage +=
                        !SameColour(pixel, page[static_cast<std::size_t>((y - top) * 1024 + x - left)], 2);
                }
                else
                {
                    unlikeTheBackground += pixel != background;
                }
            }
        }
        EXPECT_EQ(0, unlikeThePage) << "pixels of the middle unlike the screen at 1024 x 768";
        EXPECT_EQ(0, unlikeTheBackground) << "pixels around the screen unlike the background";
    }
}

// Real mouse events through the game's own message loop; these need the display's focus alone.
class PuzzleScreen2DInputTest : public PuzzleScreen2DTest
{
protected:
    // Hides the base Start without taking settings. The focus and the activating click come before
    // any test event.
    void Start()
    {
        PuzzleScreen2DTest::Start();
        game->FocusWindow();
        // The first click on the window only activates it.
        ASSERT_TRUE(game->Click(CPoint(4, 4)));
    }

    // A click on the finished search's OK, which stops the solver.
    ::testing::AssertionResult CloseSolverDialog()
    {
        // One frame first, so a dialog opened by the finished search exists before it is looked
        // up.
        if (auto result = game->RunFrames(1); !result)
        {
            return result;
        }
        UILib::CWindow* dialog = Screen().GetSolverDialog();
        // Searches the dialog's children recursively for the OK button. Without a dialog the
        // lookup is skipped and a failure is returned.
        UILib::CWindow* ok = dialog != nullptr ? dialog->FindChildByName("okbutton", true) : nullptr;
        if (ok == nullptr)
        {
            return ::testing::AssertionFailure() << "no solver dialog with its OK";
        }
        if (auto result = game->Click(game->CentreOf(*ok)); !result)
        {
            return result;
        }
        return game->RunFrames(1);
    }

    // The picture of the last frame, written for a person to look at.
    Pixels Picture(const char* name)
    {
        // Fills the width and height members, which At uses as the row stride for this picture.
        Pixels pixels = game->ReadFrame(width, height);
        EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, name, width, height, pixels));
        return pixels;
    }
    std::uint32_t At(const Pixels& pixels, CPoint at) const
    {
        // Row-major indexing with the width from the last Picture or ReadFrame call. The result
        // keeps its alpha byte, and SameColour ignores it.
        return pixels[static_cast<std::size_t>(at.y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(at.x)];
    }

    // Each shown block's middle shows its image's centre colour.
    void ExpectBlocksDrawn(const Pixels& pixels)
    {
        for (const CBlock* block : Puzzle().GetBlocks())
        {
            // Only shown blocks are sampled, at their middle, against the centre colour of the
            // image the view picks for that block.
            if (block->IsShown())
            {
                EXPECT_TRUE(SameColour(At(pixels, CentreOf(*block)),
                                       CentreColourOfImage(Block2DImageNameForBlock(*block))))
                    << block->GetTypeName() << " " << block->GetId();
            }
        }
    }

    int width = 0;
    int height = 0;
};

TEST_F(PuzzleScreen2DInputTest, ADragSendsSelectDragsAndReleaseAndMovesTheBlockOneCell)
{
    Start();
    ASSERT_TRUE(EnterLevel(*game, "ingame2d"));
    // kBoard is 6 × 6, for which the view uses 100-pixel cells, so the quarter-cell moves below
    // are 25 pixels each.
    ASSERT_TRUE(LoadFixture("board.txt", kBoard));
    ASSERT_EQ(View().GetCellSize(), 100);
    // Paused, the world leaves the commands in the channel.
    game->PostWorldCommand("SetPause", "true");
    ASSERT_TRUE(game->RunFrames(1));
    // Commands from loading the fixture are drained, so only the presses below are counted.
    ASSERT_EQ(TakeGameCommands(*game), "");

    const CBlock& block = *BlockOfType("normal");
    const std::int32_t id = block.GetId();
    const float left = block.GetRect().left;
    const float top = block.GetRect().top;
    const Pixels before = Picture("ingame2d");
    ExpectBlocksDrawn(before);
    const std::uint32_t gridColour = CentreColourOfImage("Puzzle2D/grid_cell.png");
    // The cell one east of "A" is empty in kBoard, so it shows the grid cell's colour.
    EXPECT_TRUE(SameColour(At(before, PixelOfCell(left + 1.5f, top + 0.5f)), gridColour)) << "an empty cell";

    // A release without a press; presses on a wall cell, the exit cell, an obstacle, a bridge and a
    // flexible block.
    const CPoint from = CentreOf(block);
    // A release with no press before it must start nothing.
    ASSERT_TRUE(game->MouseMove(from));
    ASSERT_TRUE(game->MouseButton(from, false));
    ASSERT_TRUE(game->RunFrames(1));
    // The wall point lies half a cell west of the board in row 3. The exit point is column 6 of
    // row 1, the "E" of kBoard.
    const std::vector<std::pair<const char*, CPoint>> refused = {
        {"wall", PixelOfCell(-0.5f, 3.5f)},
        {"exit", PixelOfCell(6.5f, 1.5f)},
        {"obstacle", CentreOf(*BlockOfType("obstacle"))},
        {"bridge", CentreOf(*BlockOfType("bridge"))},
        {"flex", CentreOf(*BlockOfType("flex"))},
    };
    for (const auto& [what, at] : refused)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(game->MouseMove(at));
        ASSERT_TRUE(game->MouseButton(at, true));
        ASSERT_TRUE(game->RunFrames(1));
        // None of these presses may take the capture. Each is then released 50 pixels east, so a
        // press that did start a drag would send commands.
        EXPECT_EQ(Capture(), nullptr);
        ASSERT_TRUE(game->MouseMove(CPoint(at.x + 50, at.y)));
        ASSERT_TRUE(game->MouseButton(CPoint(at.x + 50, at.y), false));
        ASSERT_TRUE(game->RunFrames(1));
    }
    // The refused presses and the lone release sent no command.
    EXPECT_EQ(TakeGameCommands(*game), "");

    // The press at the middle, four moves of a quarter cell east, the release.
    ASSERT_TRUE(game->MouseMove(from));
    ASSERT_TRUE(game->MouseButton(from, true));
    ASSERT_TRUE(game->RunFrames(1));
    EXPECT_NE(Capture(), nullptr);
    // Four moves of 25 pixels carry the block one whole 100-pixel cell east.
    for (int k = 1; k <= 4; ++k)
    {
        ASSERT_TRUE(game->MouseMove(CPoint(from.x + 25 * k, from.y)));
        ASSERT_TRUE(game->RunFrames(1));
    }
    ASSERT_TRUE(game->MouseButton(CPoint(from.x + 100, from.y), false));
    ASSERT_TRUE(game->RunFrames(1));
    EXPECT_EQ(Capture(), nullptr);
    // The expected stream is a grab (kind 0), four drags (kind 1) giving the block's left in cells
    // in steps of a quarter, with top unchanged, and a release (kind 2). A block at left 0 drags
    // to 0.25, 0.5, 0.75 and 1.
    std::string expected = "{0, " + std::to_string(id) + ", 0, 0} ";
    for (int k = 1; k <= 4; ++k)
    {
        std::ostringstream drag;
        drag << "{1, " << id << ", " << left + 0.25f * static_cast<float>(k) << ", " << top << "} ";
        expected += drag.str();
    }
    expected += "{2, " + std::to_string(id) + ", 0, 0} ";
    const std::string sent = TakeGameCommands(*game);
    EXPECT_EQ(sent, expected);

    // The same commands again, unpaused: the world moves the block one cell.
    CQuarrowInputChannel& channel = game->GameCommands();
    // The same move pushed straight into the channel, since the paused world did not apply the
    // mouse commands.
    channel.PushGrabBlock(id);
    channel.PushMoveBlock(id, left + 1.0f, top);
    channel.PushReleaseBlock(id);
    game->PostWorldCommand("SetPause", "false");
    ASSERT_TRUE(game->RunFrames(1));
    ASSERT_TRUE(SettleBlocks(*game));
    ASSERT_TRUE(game->RunFrames(1));
    // The block's left edge moves by exactly one cell, and the move counter counts one move.
    EXPECT_FLOAT_EQ(block.GetRect().left, left + 1.0f);
    EXPECT_EQ(Puzzle().GetMoveCount(), 1);
    ExpectWindowsOnTheirBlocks();

    const Pixels after = Picture("ingame2d_moved");
    ExpectBlocksDrawn(after);
    // The old cell shows the grid again, and the new cell shows the block's image.
    EXPECT_TRUE(SameColour(At(after, PixelOfCell(left + 0.5f, top + 0.5f)), gridColour))
        << "the block's old cell";
    EXPECT_TRUE(SameColour(At(after, PixelOfCell(left + 1.5f, top + 0.5f)),
                           CentreColourOfImage(Block2DImageNameForBlock(block))))
        << "the block's new cell";
}

// A press brings the pressed window forward. Neither a press on an empty board cell nor a drag may
// leave the playing field above the HUD: undo, redo and the menu button answer after both, and the
// menu's captions stay drawn over their buttons however often the buttons are pressed.
TEST_F(PuzzleScreen2DInputTest, TheHudAnswersAfterPressesOnTheBoardAndTheMenuKeepsItsCaptions)
{
    Start();
    ASSERT_TRUE(EnterLevel(*game, "ingame2d", kReplayMap, kReplayLevelIndex));
    const std::vector<ReplayMove> moves = ReadReplay(kReplayLevel);
    ASSERT_GE(moves.size(), 2u);
    // Scans the rows for the first cell whose middle lies strictly inside no block, so a press
    // there hits only the board.
    CPoint empty(-1, -1);
    for (int y = 0; y < Puzzle().GetHeight() && empty.x < 0; ++y)
    {
        for (int x = 0; x < Puzzle().GetWidth() && empty.x < 0; ++x)
        {
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            const auto& blocks = Puzzle().GetBlocks();
            if (std::none_of(blocks.begin(), blocks.end(), [&](const CBlock* b) {
                    const BaseLib::CRectF& r = b->GetRect();
                    return cx > r.left && cx < r.right && cy > r.top && cy < r.bottom;
                }))
            {
                empty = PixelOfCell(cx, cy);
            }
        }
    }
    ASSERT_GE(empty.x, 0) << "no empty cell";

    // The move count drops by one after undo and returns after redo. The blocks settle after each
    // button.
    const auto undoAndRedo = [&](int movesBefore) {
        ASSERT_TRUE(ClickWindow(*game, "undobutton"));
        ASSERT_TRUE(SettleBlocks(*game));
        EXPECT_EQ(Puzzle().GetMoveCount(), movesBefore - 1) << "undo";
        ASSERT_TRUE(ClickWindow(*game, "redobutton"));
        ASSERT_TRUE(SettleBlocks(*game));
        EXPECT_EQ(Puzzle().GetMoveCount(), movesBefore) << "redo";
    };
    // A move, a press on the empty cell, then the HUD's buttons.
    const CBlock& first = BlockById(moves[0].id);
    // Drags by the difference between the replay's target and the block's current corner, so the
    // block ends where the replay's move puts it.
    ASSERT_TRUE(PressAndDrag(first, moves[0].x - first.GetRect().left, moves[0].y - first.GetRect().top));
    ASSERT_TRUE(SettleBlocks(*game));
    ASSERT_TRUE(Release());
    ASSERT_TRUE(SettleBlocks(*game));
    ASSERT_EQ(Puzzle().GetMoveCount(), 1);
    // The press on the empty board cell comes before the HUD's buttons, which must still answer
    // after it.
    ASSERT_TRUE(game->Click(empty));
    undoAndRedo(1);
    // A drag, then the same.
    const CBlock& second = BlockById(moves[1].id);
    ASSERT_TRUE(PressAndDrag(second, moves[1].x - second.GetRect().left, moves[1].y - second.GetRect().top));
    ASSERT_TRUE(SettleBlocks(*game));
    ASSERT_TRUE(Release());
    ASSERT_TRUE(SettleBlocks(*game));
    ASSERT_EQ(Puzzle().GetMoveCount(), 2);
    undoAndRedo(2);

    // The menu button opens the menu; its buttons pressed in two openings keep their captions.
    UILib::CWindowManager& windows = *UILib::CWindowManager::GetInstance();
    UILib::CWindow* root = Screen().GetRootPanel();
    // Clicks the empty cell first, then the menu button. The menu must be the top modal window,
    // and the checks wait until no animation under the root panel plays.
    const auto openMenu = [&] {
        ASSERT_TRUE(game->Click(empty));
        ASSERT_TRUE(ClickWindow(*game, "menubutton"));
        ASSERT_NE(windows.GetTopModalWindow(), nullptr) << "the menu did not open";
        EXPECT_EQ(std::string(windows.GetTopModalWindow()->GetName()), "ingamemenu");
        ASSERT_TRUE(game->RunUntil([&] { return !root->IsAnyAnimationPlaying(true); }, "the menu in place"));
    };
    const char* const buttons[] = {"closemenubutton", "resetbutton", "quitbutton"};
    // The caption colour whose pixels InkPixels counts inside each button.
    constexpr std::uint32_t kCaptionInk = 0xFADC82;
    openMenu();
    int width = 0;
    int height = 0;
    const Pixels fresh = game->ReadFrame(width, height);
    std::map<std::string, int> inkBefore;
    for (const char* name : buttons)
    {
        // More than ten caption pixels per button before any press. This baseline is what the
        // later counts are measured against.
        inkBefore[name] = InkPixels(*game, fresh, width, *GameHarness::FindShownWindow(name), kCaptionInk);
        EXPECT_GT(inkBefore[name], 10) << name << ": no caption before any press";
    }
    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening);
        for (const char* name : buttons)
        {
            // Each button is pressed and slid off twice, so it is never activated.
            ASSERT_TRUE(PressAndSlideOff(*game, name));
            ASSERT_TRUE(PressAndSlideOff(*game, name));
        }
        const Pixels pressed = game->ReadFrame(width, height);
        for (const char* name : buttons)
        {
            // At least nine tenths of the ink seen before must remain. A baseline of 200 pixels
            // needs 180 after the presses.
            EXPECT_GE(InkPixels(*game, pressed, width, *GameHarness::FindShownWindow(name), kCaptionInk),
                      inkBefore[name] * 9 / 10)
                << name << ": the caption is gone after presses";
        }
        // The first opening closes the menu and opens it again, so the presses are repeated in a
        // second opening.
        if (opening == 0)
        {
            ASSERT_TRUE(ClickWindow(*game, "closemenubutton"));
            ASSERT_TRUE(game->RunUntil([&] { return !root->IsAnyAnimationPlaying(true); }, "the menu gone"));
            EXPECT_EQ(windows.GetTopModalWindow(), nullptr);
            openMenu();
        }
    }
    ASSERT_TRUE(ClickWindow(*game, "closemenubutton"));
    ASSERT_TRUE(game->RunUntil([&] { return !root->IsAnyAnimationPlaying(true); }, "the menu gone"));
    ASSERT_TRUE(game->Click(empty));
    // Hovers the undo button so the picture written shows the HUD after the board clicks.
    ASSERT_TRUE(game->MouseMove(game->CentreOf(*GameHarness::FindShownWindow("undobutton"))));
    ASSERT_TRUE(game->RunFrames(2));
    Picture("hud_after_board_click_2d");
}

TEST_F(PuzzleScreen2DInputTest, ALevelPlayedByDragsFromItsReplayIsSolvedInItsMoves)
{
    Start();
    ASSERT_TRUE(EnterLevel(*game, "ingame2d", kReplayMap, kReplayLevelIndex));
    // The level that EnterLevel opened must be the one whose replay is read, or the moves would
    // not fit its blocks.
    ASSERT_EQ(game->World().GetGameContext()->GetCurrentLevelFile().find(kReplayLevel) != std::string::npos,
              true)
        << game->World().GetGameContext()->GetCurrentLevelFile();
    const std::vector<ReplayMove> moves = ReadReplay(kReplayLevel);
    ASSERT_FALSE(moves.empty());
    for (std::size_t i = 0; i < moves.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CBlock& block = BlockById(moves[i].id);
        ASSERT_TRUE(PressAndDrag(block, moves[i].x - block.GetRect().left, moves[i].y - block.GetRect().top));
        ASSERT_TRUE(SettleBlocks(*game));
        ASSERT_TRUE(Release());
        // The last release solves the level, so the move count is checked only after the earlier
        // moves.
        if (i + 1 < moves.size())
        {
            ASSERT_TRUE(SettleBlocks(*game));
            EXPECT_EQ(Puzzle().GetMoveCount(), static_cast<std::int32_t>(i + 1));
        }
    }
    ASSERT_TRUE(
        game->RunUntil([&] { return game->World().GetGameContext()->GetState() == GameContext::LevelSolved; },
                       "the level solved"));
    // Solved in exactly as many moves as the replay holds, with no drag left holding the capture.
    EXPECT_EQ(Puzzle().GetMoveCount(), static_cast<std::int32_t>(moves.size()));
    EXPECT_EQ(Capture(), nullptr);
}

TEST_F(PuzzleScreen2DInputTest, ARestartKeepsTheWindowsANewLevelRebuildsThemAndASearchHoldsThemStill)
{
    Start();
    ASSERT_TRUE(EnterLevel(*game, "ingame2d"));
    ASSERT_TRUE(LoadFixture("board.txt", kBoard));
    const CBlock& block = *BlockOfType("normal");
    const float left = block.GetRect().left;
    // Two cells east, which kBoard leaves free for "A".
    ASSERT_TRUE(PressAndDrag(block, 2.0f, 0.0f));
    ASSERT_TRUE(Release());
    ASSERT_TRUE(SettleBlocks(*game));
    ASSERT_TRUE(game->RunFrames(1));
    ASSERT_EQ(Puzzle().GetMoveCount(), 1);
    ASSERT_FLOAT_EQ(block.GetRect().left, left + 2.0f);

    // The windows' handles before the restart. A restart must keep the same windows, and a new
    // level must replace them.
    std::vector<UILib::Handle> handles;
    for (const CBlock2DControl* control : View().GetBlockControls())
    {
        handles.push_back(control->GetHandle());
    }
    const std::int64_t changeNumber = View().GetChangeNumber();
    game->GameCommands().PushRestart();
    ASSERT_TRUE(game->RunFrames(1));
    ASSERT_TRUE(SettleBlocks(*game));
    ASSERT_TRUE(game->RunFrames(1));
    // A restart keeps the puzzle's change number, so the view keeps its windows, in the same
    // order, and moves the block back.
    EXPECT_EQ(View().GetChangeNumber(), changeNumber);
    ASSERT_EQ(View().GetBlockControls().size(), handles.size());
    for (std::size_t i = 0; i < handles.size(); ++i)
    {
        EXPECT_EQ(View().GetBlockControls()[i]->GetHandle(), handles[i]) << i;
    }
    EXPECT_FLOAT_EQ(block.GetRect().left, left);
    ExpectWindowsOnTheirBlocks();

    // A new level: new windows for its blocks.
    const std::string medium = (std::filesystem::path(QUARROW_TEST_DATA_DIR).parent_path().parent_path() /
                                "puzzle/data/solver_large.xml")
                                   .string();
    game->PostWorldCommand("StartLevel", medium);
    ASSERT_TRUE(game->RunFrames(2));
    EXPECT_EQ(View().GetChangeNumber(), static_cast<std::int64_t>(Puzzle().GetChangeNumber()));
    ASSERT_FALSE(View().GetBlockControls().empty());
    for (const CBlock2DControl* control : View().GetBlockControls())
    {
        // No window of the new level reuses a handle from the old one.
        EXPECT_EQ(std::find(handles.begin(), handles.end(), control->GetHandle()), handles.end());
    }
    ExpectWindowsOnTheirBlocks();

    // While the solver tries moves on the puzzle, the windows stay where the blocks were.
    const std::vector<CPoint> still = WindowPositions();
    int searchedFrames = 0;
    // Runs on every frame. While the solver runs, each window must stay at the position it had
    // before the search.
    game->SetFrameHook([&] {
        if (game->World().IsSolverRunning())
        {
            ++searchedFrames;
            const std::vector<CPoint> now = WindowPositions();
            for (std::size_t i = 0; i < now.size() && i < still.size(); ++i)
            {
                EXPECT_TRUE(now[i].x == still[i].x && now[i].y == still[i].y) << "window " << i << " moved";
            }
        }
    });
    game->PostWorldCommand("Solve");
    // Waits until a solver exists and has stopped, with no frame limit. The hook must have seen at
    // least one searching frame.
    ASSERT_TRUE(game->RunUntil(
        [&] { return game->World().GetSolver() != nullptr && !game->World().IsSolverRunning(); },
        "the search's end", GameHarness::UntilItEnds));
    game->SetFrameHook(nullptr);
    EXPECT_GT(searchedFrames, 0);
    ASSERT_TRUE(CloseSolverDialog());
    // After the dialog closes the level is running again, and the windows are back on their
    // blocks.
    EXPECT_EQ(game->World().GetGameContext()->GetState(), GameContext::LevelRunning);
    ExpectWindowsOnTheirBlocks();
}

// A drag held while a search starts, or while the level is reloaded, must not read blocks the search or
// the reload owns, and must leave no capture behind.
TEST_F(PuzzleScreen2DInputTest, ADragHeldWhileASearchStartsOrTheLevelReloadsSendsNothingAndLeavesNoCapture)
{
    Start();
    ASSERT_TRUE(EnterLevel(*game, "ingame2d"));
    ASSERT_TRUE(LoadFixture("board.txt", kBoard));
    // Paused, so the drag's commands stay in the channel and can be read, and the block does not
    // move.
    game->PostWorldCommand("SetPause", "true");
    ASSERT_TRUE(game->RunFrames(1));
    const std::int32_t id = BlockOfType("normal")->GetId();

    // A quarter-cell drag that keeps the capture. The grab and drag it sent are drained before the
    // search starts.
    ASSERT_TRUE(PressAndDrag(*BlockOfType("normal"), 0.25f, 0.0f));
    ASSERT_NE(Capture(), nullptr);
    TakeGameCommands(*game);
    game->PostWorldCommand("Solve");
    ASSERT_TRUE(game->RunUntil(
        [&] { return game->World().GetGameContext()->GetState() == GameContext::SolverRunning; },
        "the search"));
    // Moves during the search. dragTo is moved as well, so the release lands at the cursor.
    ASSERT_TRUE(game->MouseMove(CPoint(dragTo.x + 30, dragTo.y)));
    ASSERT_TRUE(game->RunFrames(1));
    dragTo.x += 30;
    ASSERT_TRUE(Release());
    EXPECT_EQ(Capture(), nullptr);
    // The capture ends with the release, but no command is sent while the search runs.
    EXPECT_EQ(TakeGameCommands(*game), "");
    ASSERT_TRUE(game->RunUntil([&] { return !game->World().IsSolverRunning(); }, "the search's end",
                               GameHarness::UntilItEnds));
    ASSERT_TRUE(CloseSolverDialog());
    // The search has ended and its dialog is closed, so the level is running again.
    ASSERT_EQ(game->World().GetGameContext()->GetState(), GameContext::LevelRunning);
    // The release the held block is owed follows once the search is over.
    EXPECT_EQ(TakeGameCommands(*game), "{2, " + std::to_string(id) + ", 0, 0} ");

    // A reload during a drag: the capture goes with the old windows, the block gets its release.
    ASSERT_TRUE(PressAndDrag(*BlockOfType("normal"), 0.25f, 0.0f));
    ASSERT_NE(Capture(), nullptr);
    TakeGameCommands(*game);
    // A reload while the drag is held. After it, the capture must be gone and the held block must
    // get its release.
    game->PostWorldCommand("Reload");
    ASSERT_TRUE(game->RunFrames(1));
    ASSERT_TRUE(game->MouseMove(CPoint(dragTo.x + 30, dragTo.y)));
    ASSERT_TRUE(game->RunFrames(2));
    EXPECT_EQ(Capture(), nullptr);
    EXPECT_EQ(TakeGameCommands(*game), "{2, " + std::to_string(id) + ", 0, 0} ");
    dragTo.x += 30;
    // The late release of the old drag sends nothing more, and the view has rebuilt to the
    // reloaded puzzle's change number.
    ASSERT_TRUE(Release());
    EXPECT_EQ(TakeGameCommands(*game), "");
    EXPECT_EQ(View().GetChangeNumber(), static_cast<std::int64_t>(Puzzle().GetChangeNumber()));
}

} // namespace
