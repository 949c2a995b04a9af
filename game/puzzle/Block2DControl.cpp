/*
 * Keeps one block label on the 2D board in step with its block and turns a left-button drag into
 * grab, move and release commands on the game world's input channel. A press captures the mouse
 * and pushes a grab. Each move pushes a drag target. The button's release pushes a release. When
 * the view refuses input at the release, the release is owed instead: the next SyncToBlock that
 * may act sends it, or Detach does. Detach also ends a drag still in progress with a release.
 */
#include "game/puzzle/Block2DControl.h"

#include "game/input/QuarrowInputChannel.h"
#include "game/puzzle/PuzzleRenderer2D.h"
#include "game/screen/GameWorld.h"
#include "puzzle/Block.h"
#include "puzzle/BlockImageNames.h"
#include "ui/Bitmap.h"
#include "ui/WindowManager.h"

namespace
{

// Null when there is no view or the view has no world; every push below then does nothing.
CQuarrowInputChannel* ChannelOf(const CPuzzleRenderer2D* view)
{
    return view != nullptr && view->GetWorld() != nullptr ? view->GetWorld()->GetGameInputChannel() : nullptr;
}

} // namespace

CBlock2DControl::CBlock2DControl(CPuzzleRenderer2D* boardView, CBlock* block)
    : m_boardView(boardView), m_block(block), m_blockId(block->GetId())
{}

CBlock2DControl* CBlock2DControl::Create(CPuzzleRenderer2D* boardView, CBlock* block)
{
    auto* control = new CBlock2DControl(boardView, block);
    control->SetupImage();
    return control;
}

void CBlock2DControl::SetupImage()
{
    // Without a view the bitmap is made at 1 x 1; the window's real size comes from SyncToBlock.
    const std::int32_t cell = m_boardView != nullptr ? m_boardView->GetCellSize() : 1;
    if (m_block->GetKind() == KindBridge)
    {
        SetAlwaysOnTop(true);
    }
    SetBitmap(UILib::CBitmap(Block2DImageNameForBlock(*m_block).c_str(), cell, cell));
    SetBackground(false);
}

void CBlock2DControl::SyncToBlock()
{
    if (!MayAct())
    {
        return;
    }
    // The owed release goes out before the window is placed, on the first sync after the view
    // accepts input again.
    if (m_releaseOwed)
    {
        m_releaseOwed = false;
        PushRelease();
    }
    const BaseLib::CRectF& rect = m_block->GetRect();
    const BaseLib::CPoint position = m_boardView->CellToScreen(rect.left, rect.top);
    const BaseLib::CSize size = m_boardView->ScaleToScreen(rect.right - rect.left, rect.bottom - rect.top);
    if (position.x != GetPosition().x || position.y != GetPosition().y)
    {
        SetPosition(position.x, position.y);
    }
    if (size.cx != GetSize().cx || size.cy != GetSize().cy)
    {
        SetSize(size.cx, size.cy);
    }
}

void CBlock2DControl::Detach()
{
    // A drag in progress is answered with a release here even though the view may refuse input,
    // because the view is about to forget the control.
    if (m_dragging)
    {
        m_dragging = false;
        if (UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance())
        {
            windows->ReleaseMouseCapture(this);
        }
        PushRelease();
    }
    else if (m_releaseOwed)
    {
        PushRelease();
    }
    // With the view cleared, MayAct stays false, so every later message and sync on this control
    // returns at once.
    m_releaseOwed = false;
    m_boardView = nullptr;
}

bool CBlock2DControl::MayAct() const
{
    return m_boardView != nullptr && m_boardView->AcceptsInput();
}

void CBlock2DControl::PushRelease()
{
    // Only the stored id is sent: the puzzle ignores a release for a block it does not hold.
    if (CQuarrowInputChannel* channel = ChannelOf(m_boardView))
    {
        channel->PushReleaseBlock(m_blockId);
    }
}

bool CBlock2DControl::OnLButtonDown(BaseLib::CPoint& point, std::uint8_t)
{
    // A second press during a drag, a view refusing input, or a block that cannot be grabbed is
    // reported handled but pushes nothing.
    if (m_dragging || !MayAct() || !m_block->IsGrabbable())
    {
        return true;
    }
    if (UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance())
    {
        windows->SetMouseCapture(this);
    }
    m_pressPoint = point;
    m_dragging = true;
    m_releaseOwed = false;
    if (CQuarrowInputChannel* channel = ChannelOf(m_boardView))
    {
        channel->PushGrabBlock(m_blockId);
    }
    return true;
}

bool CBlock2DControl::OnMouseMove(BaseLib::CPoint& point, std::uint8_t)
{
    if (!m_dragging || !MayAct())
    {
        return true;
    }
    // Example: press at (100, 40), mouse now at (148, 40), and a view at 48 pixels per cell gives
    // a delta of (1, 0); a block at left 2, top 3 is then pushed toward (3, 3).
    const BaseLib::CVector2 delta =
        m_boardView->PixelsToCells(point.x - m_pressPoint.x, point.y - m_pressPoint.y);
    const BaseLib::CRectF& rect = m_block->GetRect();
    if (CQuarrowInputChannel* channel = ChannelOf(m_boardView))
    {
        channel->PushMoveBlock(m_blockId, rect.left + delta.x, rect.top + delta.y);
    }
    return true;
}

bool CBlock2DControl::OnLButtonUp(BaseLib::CPoint&, std::uint8_t)
{
    // A release without a press of our own, whether refused or made on another control, is
    // ignored.
    if (!m_dragging)
    {
        return true;
    }
    m_dragging = false;
    if (UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance())
    {
        windows->ReleaseMouseCapture(this);
    }
    // While a search owns the puzzle nothing is sent; the release follows once the view syncs again.
    if (MayAct())
    {
        PushRelease();
    }
    else
    {
        // Owed only while a view exists; a detached control has nothing left to sync.
        m_releaseOwed = m_boardView != nullptr;
    }
    return true;
}
