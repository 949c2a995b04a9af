#pragma once

#include "foundation/Point.h"
#include "foundation/Rect.h"
#include "foundation/Vector.h"

#include <cstdint>
#include <vector>

class CBlock2DControl;
class GameWorld;

namespace UILib
{
class CLabel;
class CTransparentWindow;
class CWindow;
} // namespace UILib

// The 2D board: a grid of cell images on the playing field (with one more under each exit) and, on a
// board window above it, one CBlock2DControl per shown block. It rebuilds itself whenever the puzzle's
// change number moves and empties itself when the world has no puzzle.
//
// Two linked blocks whose image shows no links (player and obstacle blocks have one image) get a joint
// over the line between them, a piece of their face that covers both free edges, so the chain reads as
// one piece; every exit cell gets a mark over its grid cell, an arrow out of the board. Neither takes the
// mouse.
//
// Pixels are relative to the playing field, whose origin lies 90 pixels above and left of cell (0, 0),
// or as far as the board's farthest exit cell on that side reaches where that is more (an exit west of a
// 5-wide board's 120-pixel cells), so that no cell lies left of or above the field; a cell is
// min(600 / w, 600 / h) pixels square (integer division, a side of 0 counting as 1, at least 1 pixel).
// The field and the board window grow where the board reaches past their right or bottom edge, so every
// cell, mark and block window is drawn whole. Very large boards are shown without grid cells (more
// than 16,384 cells) and with at most 32,768 block windows, so the window table is never exhausted; each
// limit is traced once per build.
class CPuzzleRenderer2D
{
public:
    // The least distance, across and down, from the field's origin to cell (0, 0).
    static constexpr std::int32_t kBoardOffset = 90;
    static constexpr std::int32_t kBoardPixels = 600;
    // The playing field's right part that the HUD keeps.
    static constexpr std::int32_t kHudWidth = 200;
    static constexpr std::int64_t kMaxGridCells = 16384;
    static constexpr std::size_t kMaxBlockControls = 32768;

    // world and playingField are not owned and must outlive the view. Makes the board window on the
    // playing field and builds the grid and the block windows of the world's puzzle.
    CPuzzleRenderer2D(GameWorld* world, UILib::CWindow* playingField);
    // Block windows, grid and board window destroyed.
    virtual ~CPuzzleRenderer2D();
    CPuzzleRenderer2D(const CPuzzleRenderer2D&) = delete;
    CPuzzleRenderer2D& operator=(const CPuzzleRenderer2D&) = delete;

    // Once per frame: empties itself without a puzzle, rebuilds on a new change number, then every block
    // window follows its block.
    void Update();

    // The cell size of a w × h board.
    static std::int32_t CellSizeFor(std::int32_t width, std::int32_t height);
    // Board units to pixels (truncation toward zero, then the offset), and extents to pixels.
    BaseLib::CPoint CellToScreen(float x, float y) const;
    BaseLib::CSize ScaleToScreen(float width, float height) const;
    // Pixels to board units, and pixel distances to board distances.
    BaseLib::CVector2 ScreenToCell(std::int32_t x, std::int32_t y) const;
    BaseLib::CVector2 PixelsToCells(std::int32_t dx, std::int32_t dy) const;
    // The id of the first block window, in block order, whose rectangle holds the pixel; -1 when none.
    std::int32_t FindBlockAt(std::int32_t x, std::int32_t y) const;

    // Every block window destroyed (a drag in progress released), the change number -1.
    void ClearBlockControls();
    // Every grid label and exit mark destroyed.
    void ClearGrid();
    // The cell size and cell (0, 0)'s place from the puzzle, then the grid labels and the exit marks on
    // the playing field, which grows, with the board window, to hold them.
    void BuildGrid();
    // The change number kept; one block window per shown block, in block order, on the board window,
    // then the joints above them.
    void CreateBlockControls();

    // The pixels the grid cells (exit cells included) cover on the playing field; empty without any.
    BaseLib::CRect GetBoardBounds() const;

    // Whether block windows may read their blocks and send commands: the world has a puzzle with the
    // change number the windows were built for, and no solver or refiner (game states 4, 5) owns it.
    bool AcceptsInput() const;

    GameWorld* GetWorld() const { return m_world; }
    UILib::CWindow* GetPlayingField() const { return m_playingField; }
    UILib::CTransparentWindow* GetBoardWindow() const { return m_boardWindow; }
    // -1 while no block windows are built.
    std::int64_t GetChangeNumber() const { return m_changeNumber; }
    std::int32_t GetCellSize() const { return m_cellSize; }
    const std::vector<CBlock2DControl*>& GetBlockControls() const { return m_blockControls; }
    const std::vector<UILib::CLabel*>& GetGridLabels() const { return m_gridLabels; }
    const std::vector<UILib::CLabel*>& GetExitMarks() const { return m_exitMarks; }

    // A joint between the block window `first` and its linked east (across) or south neighbour.
    struct Joint
    {
        UILib::CLabel* label;
        const CBlock2DControl* first;
        bool across;
    };
    const std::vector<Joint>& GetJoints() const { return m_joints; }

private:
    // The field and the board window at least as large as the board's bounds reach.
    void FitWindowsToBoard();
    void CreateJoints();
    void SyncJoint(const Joint& joint) const;

    GameWorld* m_world;
    UILib::CWindow* m_playingField;
    UILib::CTransparentWindow* m_boardWindow = nullptr;
    std::int64_t m_changeNumber = -1;
    std::int32_t m_cellSize = 0;
    // Cell (0, 0)'s pixel on the field.
    BaseLib::CPoint m_origin{kBoardOffset, kBoardOffset};
    std::vector<CBlock2DControl*> m_blockControls;
    std::vector<UILib::CLabel*> m_gridLabels;
    std::vector<UILib::CLabel*> m_exitMarks;
    std::vector<Joint> m_joints;
};
