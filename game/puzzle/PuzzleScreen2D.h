#pragma once

#include "foundation/Point.h"
#include "foundation/Rect.h"
#include "game/puzzle/PuzzleScreen.h"

#include <memory>

class CPuzzleRenderer2D;

// The puzzle screen without the 3D scene: the level is played on a flat board of cell images with one
// draggable window per block (CPuzzleRenderer2D). The board view exists from leaving "WaitForPuzzle"
// until the screen is left, and is not updated while the solver or refiner owns the puzzle. The board,
// its exits included, stands in the middle of the free area: the part of the page the HUD ("hud") stands
// on that lies left of the HUD and on the screen, below a band at the window's top that a level with a
// lesson keeps for the lesson box. Its cells are as large as the page drawn for
// 1024 x 768 has them, or smaller where the board with its exits would not fit the free area less 6
// pixels on each side; every frame fits them again, so a window of another size or a new board takes
// effect at once. The screen moves the playing field, which keeps cell (0, 0) at its own (90, 90), or
// further in where an exit reaches past that, and which the board view makes large enough to hold every
// exit cell. In a window smaller than the page the HUD moves in from the page's edge so that it stands
// whole in the window's top right corner.
class CPuzzleScreen2D : public CPuzzleScreen
{
public:
    CPuzzleScreen2D(GameUserInterface* userInterface, GameWorld* world);
    static GameLib::CUIScreen* Create(GameUserInterface* userInterface, GameWorld* world);

    // The puzzle screen's update, then the board view's unless a search runs (game states 4 and 5).
    void Update() override;
    // The board view deleted, then the puzzle screen's.
    void OnDeactivate() override;
    // The 3D scene is not drawn while this screen is current.
    bool HidesScene() const override { return true; }

    // Null outside a level.
    CPuzzleRenderer2D* GetBoardView() const { return m_boardView.get(); }

    // How far a board must move so that its middle meets the free area's (half pixels rounded toward
    // zero); both rectangles in the same coordinates.
    static BaseLib::CPoint CentringShift(const BaseLib::CRect& freeArea, const BaseLib::CRect& board);
    // The free area in screen pixels, below the lesson box's band on a level with a lesson; empty when the
    // HUD leaves none.
    BaseLib::CRect FreeArea() const;
    // The free area's size less the margins (at least 1 pixel a side): the room the board view fits the
    // board and its exits into; no room (0 x 0, no limit) without a free area.
    BaseLib::CSize BoardRoom() const;
    // The playing field moved so that the board view's board stands in the middle of the free area;
    // nothing without a board view, a board or a free area.
    void CentreBoard();
    // The HUD at its place on the page, or as far in from it as the window's right and top edges need.
    void KeepHudInWindow();

protected:
    ~CPuzzleScreen2D() override;

    // A block's window of the board view lies there.
    bool IsBlockAt(const BaseLib::CPoint& screenPoint) override;
    // Through the board view.
    bool BoardPointOnScreen(float x, float y, BaseLib::CPoint& at) const override;

    // A clear full-size panel on layer 0 with "interface>ingamescreen.xml", then the base's windows.
    void CreateWindows() override;
    // The board view made for the loaded level (replacing one that exists). The 2D editor replaces it.
    virtual void LeaveWaitForPuzzle() override;

    void SetBoardView(std::unique_ptr<CPuzzleRenderer2D> boardView);

private:
    std::unique_ptr<CPuzzleRenderer2D> m_boardView;
    UILib::CWindow* m_hud = nullptr;
};
