#pragma once

#include "foundation/Point.h"
#include "foundation/Rect.h"
#include "foundation/Vector.h"
#include "game/screen/GameWorld.h"

#include <cstdint>
#include <vector>

class CBlock2DControl;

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
// The lesson's markers as the world holds them (GameWorld::GetBoardMarker), the direction arrow and the
// pointer, lie over their cells above every block window and joint, each shown exactly while the world
// shows it; they do not take the mouse either.
//
// Pixels are relative to the playing field, whose origin lies 90 pixels above and left of cell (0, 0),
// or as far as the board's farthest exit cell on that side reaches where that is more (an exit west of a
// 5-wide board's 120-pixel cells), so that no cell lies left of or above the field; a cell is
// min(600 / w, 600 / h) pixels square (integer division, a side of 0 counting as 1, at least 1 pixel),
// or less where the board with its exit cells would not fit the room the screen gives it. The field and
// the board window grow where the board reaches past their right or bottom edge, so every cell, mark and
// block window is drawn whole. Very large boards are shown without grid cells (more than 16,384 cells)
// and with at most 32,768 block windows, so the window table is never exhausted; each limit is traced
// once per build.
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
    // playing field and builds the grid and the block windows of the world's puzzle, sized for the room
    // (see SetRoom).
    CPuzzleRenderer2D(GameWorld* world, UILib::CWindow* playingField, BaseLib::CSize room = {});
    // Block windows, grid and board window destroyed.
    virtual ~CPuzzleRenderer2D();
    CPuzzleRenderer2D(const CPuzzleRenderer2D&) = delete;
    CPuzzleRenderer2D& operator=(const CPuzzleRenderer2D&) = delete;

    // Once per frame: empties itself without a puzzle, rebuilds on a new change number, then every block
    // window follows its block and the markers follow the world's.
    void Update();

    // The pixels the board with its exit cells may take at most; a side of 0 or less sets no limit. When
    // the cell size changes with it, the grid and the block windows are built again at once (a drag in
    // progress is released), so the caller must own the puzzle as Update does.
    void SetRoom(BaseLib::CSize room);
    BaseLib::CSize GetRoom() const { return m_room; }

    // The cell size of a w × h board.
    static std::int32_t CellSizeFor(std::int32_t width, std::int32_t height);
    // The cell size of a w × h board whose cells and exit cells span `reach` (in cells), at most that of
    // CellSizeFor and small enough for the reach to fit the room (a side of 0 or less sets no limit); at
    // least 1 pixel.
    static std::int32_t CellSizeFor(std::int32_t width, std::int32_t height, BaseLib::CSize reach,
                                    BaseLib::CSize room);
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
    // The cell size and cell (0, 0)'s place from the puzzle and the room, then the grid labels and the
    // exit marks on the playing field, which grows, with the board window, to hold them.
    void BuildGrid();
    // The change number kept; the markers, then one block window per shown block, in block order, on the
    // board window, then the joints; the markers stay above them all.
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
    // The label of marker 0 (the direction arrow) or 1 (the pointer), shown while the world shows the
    // marker; null while no block windows are built and for another index.
    UILib::CLabel* GetMarkerLabel(int marker) const;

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
    void CreateMarkers();
    // Each marker label to the world's marker: image, place and size, shown or hidden, only on a change.
    void SyncMarkers();
    // The cells the puzzle's board and exit cells span, from its cell (0, 0) or the exit farthest west and
    // north; 0 x 0 without a puzzle.
    BaseLib::CSize PuzzleReach() const;
    std::int32_t CellSizeForPuzzle() const;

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
    BaseLib::CSize m_room;
    static constexpr int kMarkers = 2;
    UILib::CLabel* m_markerLabels[kMarkers] = {};
    // The world's markers as the labels show them; a rebuild makes new labels for the new cell size.
    BoardMarker m_markersShown[kMarkers];
};
