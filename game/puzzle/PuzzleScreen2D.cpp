#include "game/puzzle/PuzzleScreen2D.h"

#include "framework/ScreenWindows.h"
#include "game/puzzle/Block2DControl.h"
#include "game/puzzle/LessonBoxPlacement.h"
#include "game/puzzle/PuzzleRenderer2D.h"
#include "game/screen/GameWorld.h"
#include "ui/Panel.h"

#include <algorithm>

namespace
{

constexpr const char* kScreenLayout = "interface>ingamescreen.xml";
// Where the layout puts the HUD on the page drawn for 1024 x 768: its right edge.
constexpr BaseLib::CPoint kHudOnPage(824, 0);
// Pixels the board's room keeps from the free area's edges, as the 3D view keeps from the window's and
// the HUD's.
constexpr std::int32_t kRoomMargin = 6;

BaseLib::CRect ScreenRect(const UILib::CWindow& window)
{
    const BaseLib::CPoint at = window.GetScreenPosition();
    return BaseLib::CRect(at.x, at.y, at.x + window.GetSize().cx, at.y + window.GetSize().cy);
}

} // namespace

CPuzzleScreen2D::CPuzzleScreen2D(GameUserInterface* userInterface, GameWorld* world)
    : CPuzzleScreen(userInterface, world)
{}

CPuzzleScreen2D::~CPuzzleScreen2D() = default;

GameLib::CUIScreen* CPuzzleScreen2D::Create(GameUserInterface* userInterface, GameWorld* world)
{
    return new CPuzzleScreen2D(userInterface, world);
}

void CPuzzleScreen2D::CreateWindows()
{
    UILib::CPanel* root = GameLib::CreateScreenPanel(BaseLib::CColor(255, 255, 255, 0));
    if (root != nullptr)
    {
        GameLib::AddToFirstLayer(root);
        GameLib::LoadLayoutInto(kScreenLayout, root);
    }
    SetRootPanel(root, kScreenLayout);
    CPuzzleScreen::CreateWindows();
    m_hud = root != nullptr ? root->FindChildByName("hud", true) : nullptr;
}

void CPuzzleScreen2D::LeaveWaitForPuzzle()
{
    m_boardView.reset();
    KeepHudInWindow();
    m_boardView = std::make_unique<CPuzzleRenderer2D>(GetWorld(), GetPlayingField(), BoardRoom());
    CentreBoard();
}

void CPuzzleScreen2D::SetBoardView(std::unique_ptr<CPuzzleRenderer2D> boardView)
{
    m_boardView = std::move(boardView);
}

void CPuzzleScreen2D::Update()
{
    CPuzzleScreen::Update();
    const int state = GetGameState();
    if (m_boardView != nullptr && state != kStateSolverRunning && state != kStateRefinerRunning)
    {
        m_boardView->Update();
        // A new level brings a board of another size, and the window may have changed its size.
        KeepHudInWindow();
        m_boardView->SetRoom(BoardRoom());
        CentreBoard();
    }
}

BaseLib::CPoint CPuzzleScreen2D::CentringShift(const BaseLib::CRect& freeArea, const BaseLib::CRect& board)
{
    return BaseLib::CPoint((freeArea.left + freeArea.right - board.left - board.right) / 2,
                           (freeArea.top + freeArea.bottom - board.top - board.bottom) / 2);
}

BaseLib::CRect CPuzzleScreen2D::FreeArea() const
{
    const UILib::CWindow* root = GetRootPanel();
    if (root == nullptr)
    {
        return {};
    }
    BaseLib::CRect freeArea = ScreenRect(*root);
    const UILib::CWindow* hudParent = m_hud != nullptr ? m_hud->GetParent() : nullptr;
    if (hudParent != nullptr && m_hud->IsVisible())
    {
        // The page the HUD stands on, as far as the screen shows it, left of the HUD.
        const BaseLib::CRect page = ScreenRect(*hudParent);
        freeArea =
            BaseLib::CRect(std::max(freeArea.left, page.left), std::max(freeArea.top, page.top),
                           std::min(freeArea.right, page.right), std::min(freeArea.bottom, page.bottom));
        freeArea.right = std::min(freeArea.right, m_hud->GetScreenPosition().x);
    }
    if (HasLesson())
    {
        // The box stands at the window's top on every page, and the board below it, whole: a band the
        // board would share with the box leaves no place for the box that hides none of the cells a page
        // talks about in a small window.
        freeArea.top = std::max(freeArea.top, ScreenRect(*root).top + CLessonBoxPlacement::kBand);
    }
    return freeArea.IsEmpty() ? BaseLib::CRect() : freeArea;
}

BaseLib::CSize CPuzzleScreen2D::BoardRoom() const
{
    const BaseLib::CRect freeArea = FreeArea();
    if (freeArea.IsEmpty())
    {
        return {};
    }
    return BaseLib::CSize(std::max(freeArea.right - freeArea.left - 2 * kRoomMargin, 1),
                          std::max(freeArea.bottom - freeArea.top - 2 * kRoomMargin, 1));
}

void CPuzzleScreen2D::CentreBoard()
{
    UILib::CWindow* field = GetPlayingField();
    if (m_boardView == nullptr || field == nullptr)
    {
        return;
    }
    const BaseLib::CRect board = m_boardView->GetBoardBounds();
    const BaseLib::CRect freeArea = FreeArea();
    if (board.IsEmpty() || freeArea.IsEmpty())
    {
        return;
    }
    const BaseLib::CPoint fieldAt = field->GetScreenPosition();
    const BaseLib::CPoint shift =
        CentringShift(freeArea, BaseLib::CRect(fieldAt.x + board.left, fieldAt.y + board.top,
                                               fieldAt.x + board.right, fieldAt.y + board.bottom));
    if (shift.x != 0 || shift.y != 0)
    {
        field->Move(field->GetPosition().x + shift.x, field->GetPosition().y + shift.y);
    }
}

void CPuzzleScreen2D::KeepHudInWindow()
{
    const UILib::CWindow* root = GetRootPanel();
    const UILib::CWindow* page = m_hud != nullptr ? m_hud->GetParent() : nullptr;
    if (root == nullptr || page == nullptr)
    {
        return;
    }
    // Its place on the page, moved left and down by as much as the window cuts off the page's right and
    // top edges.
    const BaseLib::CRect window = ScreenRect(*root);
    const BaseLib::CRect onPage = ScreenRect(*page);
    const BaseLib::CPoint at(kHudOnPage.x - std::max(onPage.right - window.right, 0),
                             kHudOnPage.y + std::max(window.top - onPage.top, 0));
    if (m_hud->GetPosition() != at)
    {
        m_hud->SetPosition(at.x, at.y);
    }
}

void CPuzzleScreen2D::OnDeactivate()
{
    m_boardView.reset();
    CPuzzleScreen::OnDeactivate();
}

bool CPuzzleScreen2D::BoardPointOnScreen(float x, float y, BaseLib::CPoint& at) const
{
    const UILib::CWindow* field = GetPlayingField();
    if (m_boardView == nullptr || field == nullptr)
    {
        return false;
    }
    // The board view's pixels are the playing field's.
    const BaseLib::CPoint origin = field->GetScreenPosition();
    const BaseLib::CPoint onField = m_boardView->CellToScreen(x, y);
    at = BaseLib::CPoint(origin.x + onField.x, origin.y + onField.y);
    return true;
}

bool CPuzzleScreen2D::IsBlockAt(const BaseLib::CPoint& screenPoint)
{
    UILib::CWindow* field = GetPlayingField();
    return field != nullptr &&
           dynamic_cast<CBlock2DControl*>(field->WindowFromPoint(screenPoint, true)) != nullptr;
}
