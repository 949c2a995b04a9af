/*
 * Draws a puzzle as a tree of 2D windows. The playing field holds a grid of cell labels and exit
 * marks. A transparent board window holds the marker labels, one CBlock2DControl per shown block,
 * and joint labels that bridge same-type neighbours. The cell size and origin that BuildGrid fixes
 * drive every conversion between cells and pixels. Update rebuilds everything when the puzzle's
 * change number differs from the one recorded at the last build, then syncs controls, joints and
 * markers on each call. A window whose registration fails is dropped at once and simply left out.
 */
#include "game/puzzle/PuzzleRenderer2D.h"

#include "foundation/Debug.h"
#include "game/context/GameContext.h"
#include "game/puzzle/Block2DControl.h"
#include "game/screen/GameWorld.h"
#include "puzzle/Block.h"
#include "puzzle/BlockImageNames.h"
#include "puzzle/EditablePuzzle.h"
#include "ui/Bitmap.h"
#include "ui/Panel.h"
#include "ui/Window.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

constexpr const char* kGridCellImage = "Puzzle2D/grid_cell.png";
// How far a joint reaches into each of its two blocks, in 128ths of a cell: over the block image's margin
// and its rounded corner, short of the decoration in the middle.
constexpr std::int32_t kJointReach = 28;
// Side of a joint image in its own pixels, so kJointReach / kImageSide is the fraction of a cell a
// joint covers.
constexpr std::int32_t kImageSide = 128;

// The side of the board an exit cell lies beyond; DirectionNone for a cell on the board.
BlockDirection ExitSide(const BaseLib::CRectF& rect, std::int32_t width, std::int32_t height)
{
    // Checks run east, west, north, then south, so a cell past a corner takes the first side that
    // matches.
    if (rect.left >= static_cast<float>(width))
    {
        return DirectionEast;
    }
    if (rect.right <= 0.0f)
    {
        return DirectionWest;
    }
    if (rect.bottom <= 0.0f)
    {
        return DirectionNorth;
    }
    if (rect.top >= static_cast<float>(height))
    {
        return DirectionSouth;
    }
    return DirectionNone;
}

// A window the full handle table could not register is of no use: it is deleted at once.
template <typename T> T* Registered(T* window)
{
    // A zero handle marks a failed registration; callers skip the null result.
    if (window->GetHandle() == 0)
    {
        window->Delete();
        return nullptr;
    }
    return window;
}

} // namespace

CPuzzleRenderer2D::CPuzzleRenderer2D(GameWorld* world, UILib::CWindow* playingField, BaseLib::CSize room)
    : m_world(world), m_playingField(playingField), m_room(room)
{
    // Without a playing field there is no board window, and CreateBlockControls then builds no
    // controls.
    if (m_playingField != nullptr)
    {
        m_boardWindow = Registered(new UILib::CTransparentWindow());
    }
    if (m_boardWindow != nullptr)
    {
        m_boardWindow->SetAlwaysOnTop(true);
        const BaseLib::CSize field = m_playingField->GetSize();
        // The board window leaves kHudWidth pixels of the field's width out, clamped at zero for a
        // field narrower than that.
        m_boardWindow->SetSize(std::max(field.cx - kHudWidth, 0), field.cy);
        m_playingField->AddChild(m_boardWindow->GetHandle());
    }
    // BuildGrid comes first, because it sets the cell size and origin that the controls are placed
    // with.
    BuildGrid();
    CreateBlockControls();
}

CPuzzleRenderer2D::~CPuzzleRenderer2D()
{
    // Controls, joints and markers go before the grid, and the board window that holds them goes
    // last.
    ClearBlockControls();
    ClearGrid();
    if (m_boardWindow != nullptr)
    {
        m_boardWindow->Destroy();
    }
}

std::int32_t CPuzzleRenderer2D::CellSizeFor(std::int32_t width, std::int32_t height)
{
    // An empty board (a level that failed to load) and boards wider than 600 cells still get a cell
    // size that positions and mouse distances can be divided by.
    const std::int32_t w = std::max(width, 1);
    const std::int32_t h = std::max(height, 1);
    // The smaller of the two per-axis fits wins, so the whole board fits within kBoardPixels in
    // each direction.
    return std::max(std::min(kBoardPixels / w, kBoardPixels / h), 1);
}

std::int32_t CPuzzleRenderer2D::CellSizeFor(std::int32_t width, std::int32_t height, BaseLib::CSize reach,
                                            BaseLib::CSize room)
{
    std::int32_t cell = CellSizeFor(width, height);
    if (room.cx > 0 && room.cy > 0)
    {
        // With a room of 400 × 300 and a reach of 10 × 6, the room allows min(40, 50) = 40, so the
        // cell is 40 px unless the board-pixel fit is smaller. A room with a zero side sets no
        // limit.
        cell = std::min({cell, room.cx / std::max(reach.cx, 1), room.cy / std::max(reach.cy, 1)});
    }
    return std::max(cell, 1);
}

BaseLib::CSize CPuzzleRenderer2D::PuzzleReach() const
{
    const CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    if (puzzle == nullptr)
    {
        return {};
    }
    // Starts from the board itself and widens for every exit that sticks out: a 6 × 6 board with
    // an exit at left -1 reaches 7 × 6.
    float left = 0.0f;
    float top = 0.0f;
    auto right = static_cast<float>(puzzle->GetWidth());
    auto bottom = static_cast<float>(puzzle->GetHeight());
    for (const CBlock* block : puzzle->GetBlocks())
    {
        if (block->GetKind() == KindLevelSolvedTrigger)
        {
            const BaseLib::CRectF& r = block->GetRect();
            left = std::min(left, r.left);
            top = std::min(top, r.top);
            right = std::max(right, r.right);
            bottom = std::max(bottom, r.bottom);
        }
    }
    // ceil counts a partial cell of reach as a whole cell.
    return BaseLib::CSize(static_cast<std::int32_t>(std::ceil(right - left)),
                          static_cast<std::int32_t>(std::ceil(bottom - top)));
}

std::int32_t CPuzzleRenderer2D::CellSizeForPuzzle() const
{
    const CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    const std::int32_t width = puzzle != nullptr ? puzzle->GetWidth() : 0;
    const std::int32_t height = puzzle != nullptr ? puzzle->GetHeight() : 0;
    return CellSizeFor(width, height, PuzzleReach(), m_room);
}

void CPuzzleRenderer2D::SetRoom(BaseLib::CSize room)
{
    if (room.cx == m_room.cx && room.cy == m_room.cy)
    {
        return;
    }
    m_room = room;
    const CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    // Nothing is rebuilt when the new room leaves the cell size as it is.
    if (puzzle == nullptr || CellSizeForPuzzle() == m_cellSize)
    {
        return;
    }
    ClearBlockControls();
    ClearGrid();
    BuildGrid();
    CreateBlockControls();
}

BaseLib::CPoint CPuzzleRenderer2D::CellToScreen(float x, float y) const
{
    const float cell = static_cast<float>(m_cellSize);
    // Each product is truncated toward zero before the origin is added: a 40 px cell and x = 2.5
    // give 100 + origin.x.
    return BaseLib::CPoint(static_cast<std::int32_t>(cell * x) + m_origin.x,
                           static_cast<std::int32_t>(cell * y) + m_origin.y);
}

BaseLib::CSize CPuzzleRenderer2D::ScaleToScreen(float width, float height) const
{
    const float cell = static_cast<float>(m_cellSize);
    return BaseLib::CSize(static_cast<std::int32_t>(cell * width), static_cast<std::int32_t>(cell * height));
}

BaseLib::CVector2 CPuzzleRenderer2D::ScreenToCell(std::int32_t x, std::int32_t y) const
{
    // The max keeps the division defined for any stored cell size. With origin (20, 20) and a 40
    // px cell, pixel (100, 60) maps to cell (2.0, 1.0).
    const float cell = static_cast<float>(std::max(m_cellSize, 1));
    return BaseLib::CVector2(static_cast<float>(x - m_origin.x) / cell,
                             static_cast<float>(y - m_origin.y) / cell);
}

BaseLib::CVector2 CPuzzleRenderer2D::PixelsToCells(std::int32_t dx, std::int32_t dy) const
{
    const float cell = static_cast<float>(std::max(m_cellSize, 1));
    return BaseLib::CVector2(static_cast<float>(dx) / cell, static_cast<float>(dy) / cell);
}

std::int32_t CPuzzleRenderer2D::FindBlockAt(std::int32_t x, std::int32_t y) const
{
    // Controls are searched in creation order, and the first whose half-open rectangle holds the
    // point wins. The result is -1 when none does.
    for (const CBlock2DControl* control : m_blockControls)
    {
        const BaseLib::CPoint position = control->GetPosition();
        const BaseLib::CSize size = control->GetSize();
        if (position.x <= x && x < position.x + size.cx && position.y <= y && y < position.y + size.cy)
        {
            return control->GetBlockId();
        }
    }
    return -1;
}

bool CPuzzleRenderer2D::AcceptsInput() const
{
    const CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    // Controls built for an older puzzle state, or cleared to -1, refuse input until a rebuild
    // records the current number.
    if (puzzle == nullptr || static_cast<std::int64_t>(puzzle->GetChangeNumber()) != m_changeNumber)
    {
        return false;
    }
    const GameContext* context = m_world->GetGameContext();
    const std::int32_t state = context != nullptr ? context->GetState() : 0;
    return state != GameContext::SolverRunning && state != GameContext::RefinerRunning;
}

void CPuzzleRenderer2D::Update()
{
    const CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    if (puzzle == nullptr)
    {
        // With no puzzle, only the controls go; the grid stays as it was.
        if (!m_blockControls.empty())
        {
            ClearBlockControls();
        }
    }
    else if (static_cast<std::int64_t>(puzzle->GetChangeNumber()) != m_changeNumber)
    {
        // Any change in the puzzle rebuilds the grid and the controls whole, since the cell size
        // depends on the puzzle's size and exits.
        ClearBlockControls();
        ClearGrid();
        BuildGrid();
        CreateBlockControls();
    }
    // Syncing runs on every call, after any rebuild, so the joints follow the controls' current
    // positions.
    for (CBlock2DControl* control : m_blockControls)
    {
        control->SyncToBlock();
    }
    for (const Joint& joint : m_joints)
    {
        SyncJoint(joint);
    }
    SyncMarkers();
}

void CPuzzleRenderer2D::ClearBlockControls()
{
    for (UILib::CLabel*& label : m_markerLabels)
    {
        if (label != nullptr)
        {
            // exchange nulls the slot, so SyncMarkers skips the marker and GetMarkerLabel returns
            // null for it.
            std::exchange(label, nullptr)->Destroy();
        }
    }
    for (const Joint& joint : m_joints)
    {
        joint.label->Destroy();
    }
    m_joints.clear();
    for (CBlock2DControl* control : m_blockControls)
    {
        control->Detach();
        control->Destroy();
    }
    m_blockControls.clear();
    // -1 marks that no controls match the puzzle. AcceptsInput refuses until CreateBlockControls
    // records the puzzle's number again.
    m_changeNumber = -1;
}

void CPuzzleRenderer2D::ClearGrid()
{
    for (UILib::CLabel* label : m_gridLabels)
    {
        label->Destroy();
    }
    m_gridLabels.clear();
    for (UILib::CLabel* label : m_exitMarks)
    {
        label->Destroy();
    }
    m_exitMarks.clear();
}

void CPuzzleRenderer2D::BuildGrid()
{
    const CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    const std::int32_t width = puzzle != nullptr ? puzzle->GetWidth() : 0;
    const std::int32_t height = puzzle != nullptr ? puzzle->GetHeight() : 0;
    // The cell size and origin are set even without a puzzle or a field, so the conversions stay
    // usable.
    m_cellSize = CellSizeForPuzzle();
    m_origin = BaseLib::CPoint(kBoardOffset, kBoardOffset);
    if (puzzle == nullptr || m_playingField == nullptr)
    {
        return;
    }
    // Exits are the only cells left of or above the board.
    for (const CBlock* block : puzzle->GetBlocks())
    {
        if (block->GetKind() == KindLevelSolvedTrigger)
        {
            const BaseLib::CSize corner = ScaleToScreen(block->GetRect().left, block->GetRect().top);
            // An exit at left -1 with a 40 px cell gives a corner of -40, so the origin moves
            // right to at least 40 and the exit is drawn at x ≥ 0.
            m_origin = BaseLib::CPoint(std::max(m_origin.x, -corner.cx), std::max(m_origin.y, -corner.cy));
        }
    }
    // The product is taken in 64 bits. A board past the limit gets no grid cells, no exit marks
    // and no window fit.
    if (static_cast<std::int64_t>(width) * height > kMaxGridCells)
    {
        BaseLib::DebugOutput(
            "Board view: the %d x %d board has more than %lld cells; it is shown without grid cells\n", width,
            height, static_cast<long long>(kMaxGridCells));
        return;
    }
    const UILib::CBitmap cellImage(kGridCellImage, m_cellSize, m_cellSize);
    const auto addCell = [&](BaseLib::CPoint at) {
        UILib::CLabel* label = Registered(new UILib::CLabel());
        if (label == nullptr)
        {
            return;
        }
        label->SetBitmap(cellImage);
        label->SetSize(m_cellSize, m_cellSize);
        label->Move(at.x, at.y);
        m_playingField->AddChild(label->GetHandle());
        m_gridLabels.push_back(label);
    };
    m_gridLabels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
    {
        for (std::int32_t x = 0; x < width; ++x)
        {
            addCell(CellToScreen(static_cast<float>(x), static_cast<float>(y)));
        }
    }
    for (const CBlock* block : puzzle->GetBlocks())
    {
        if (block->GetKind() == KindLevelSolvedTrigger)
        {
            // Exit cells get a grid cell too, so they count in the board bounds.
            addCell(CellToScreen(block->GetRect().left, block->GetRect().top));
        }
    }
    // The marks go on after every cell, so no cell covers one.
    for (const CBlock* block : puzzle->GetBlocks())
    {
        const BlockDirection side = block->GetKind() == KindLevelSolvedTrigger
                                        ? ExitSide(block->GetRect(), width, height)
                                        : DirectionNone;
        // An exit that lies on the board gets no mark.
        if (side == DirectionNone)
        {
            continue;
        }
        UILib::CLabel* mark = Registered(new UILib::CLabel());
        if (mark == nullptr)
        {
            continue;
        }
        mark->SetBitmap(UILib::CBitmap(Block2DExitImageName(side).c_str(), m_cellSize, m_cellSize));
        mark->SetBackground(false);
        mark->SetNotHitable(true);
        mark->SetSize(m_cellSize, m_cellSize);
        const BaseLib::CPoint at = CellToScreen(block->GetRect().left, block->GetRect().top);
        mark->Move(at.x, at.y);
        m_playingField->AddChild(mark->GetHandle());
        m_exitMarks.push_back(mark);
    }
    // This runs after the labels exist, because the bounds are taken from them.
    FitWindowsToBoard();
}

void CPuzzleRenderer2D::FitWindowsToBoard()
{
    const BaseLib::CRect bounds = GetBoardBounds();
    if (bounds.IsEmpty())
    {
        return;
    }
    const BaseLib::CSize field = m_playingField->GetSize();
    // The windows only grow to the board bounds; this never shrinks them.
    if (bounds.right > field.cx || bounds.bottom > field.cy)
    {
        m_playingField->SetSize(std::max(field.cx, bounds.right), std::max(field.cy, bounds.bottom));
    }
    if (m_boardWindow != nullptr)
    {
        const BaseLib::CSize board = m_boardWindow->GetSize();
        if (bounds.right > board.cx || bounds.bottom > board.cy)
        {
            m_boardWindow->SetSize(std::max(board.cx, bounds.right), std::max(board.cy, bounds.bottom));
        }
    }
}

BaseLib::CRect CPuzzleRenderer2D::GetBoardBounds() const
{
    BaseLib::CRect bounds;
    for (const UILib::CLabel* label : m_gridLabels)
    {
        const BaseLib::CPoint at = label->GetPosition();
        const BaseLib::CSize size = label->GetSize();
        const BaseLib::CRect cell(at.x, at.y, at.x + size.cx, at.y + size.cy);
        bounds =
            bounds.IsEmpty()
                ? cell
                : BaseLib::CRect(std::min(bounds.left, cell.left), std::min(bounds.top, cell.top),
                                 std::max(bounds.right, cell.right), std::max(bounds.bottom, cell.bottom));
    }
    return bounds;
}

void CPuzzleRenderer2D::CreateJoints()
{
    for (const CBlock2DControl* first : m_blockControls)
    {
        const CBlock* block = first->GetBlock();
        for (const bool across : {true, false})
        {
            // Only east and south neighbours are checked, so each pair gets one joint, which
            // follows the west or north block.
            const CBlock* next = block->GetNeighbour(across ? DirectionEast : DirectionSouth);
            const std::string image = Block2DJointImageName(block->GetTypeName(), across);
            // No joint is made for a type without a joint image, for a neighbour of another type,
            // or for a hidden neighbour.
            if (next == nullptr || image.empty() ||
                std::string(next->GetTypeName()) != block->GetTypeName() || !next->IsShown())
            {
                continue;
            }
            UILib::CLabel* label = Registered(new UILib::CLabel());
            if (label == nullptr)
            {
                continue;
            }
            // The reach rounds up: a 40 px cell gives (1120 + 127) / 128 = 9, so the joint is 18
            // px across.
            const std::int32_t reach = (m_cellSize * kJointReach + kImageSide - 1) / kImageSide;
            label->SetBitmap(across ? UILib::CBitmap(image.c_str(), 2 * reach, m_cellSize)
                                    : UILib::CBitmap(image.c_str(), m_cellSize, 2 * reach));
            label->SetBackground(false);
            label->SetNotHitable(true);
            // A press brings its block window forward, above every sibling that is not always on top.
            label->SetAlwaysOnTop(true);
            // The board window is there, because CreateBlockControls only reaches CreateJoints
            // after checking it.
            m_boardWindow->AddChild(label->GetHandle());
            m_joints.push_back({label, first, across});
            SyncJoint(m_joints.back());
        }
    }
}

void CPuzzleRenderer2D::SyncJoint(const Joint& joint) const
{
    // The joint follows the west or north block's window: centred on its east or south edge.
    const std::int32_t reach = (m_cellSize * kJointReach + kImageSide - 1) / kImageSide;
    const BaseLib::CPoint at = joint.first->GetPosition();
    const BaseLib::CSize size = joint.first->GetSize();
    // With the first block at (100, 40), sized 80 × 40, and a reach of 9, an across joint sits at
    // (171, 40) and is 18 × 40.
    const BaseLib::CPoint position = joint.across ? BaseLib::CPoint(at.x + size.cx - reach, at.y)
                                                  : BaseLib::CPoint(at.x, at.y + size.cy - reach);
    const BaseLib::CSize extent =
        joint.across ? BaseLib::CSize(2 * reach, size.cy) : BaseLib::CSize(size.cx, 2 * reach);
    // Move and SetSize only run on a change, so a still board does no window work on each update.
    if (position.x != joint.label->GetPosition().x || position.y != joint.label->GetPosition().y)
    {
        joint.label->Move(position.x, position.y);
    }
    if (extent.cx != joint.label->GetSize().cx || extent.cy != joint.label->GetSize().cy)
    {
        joint.label->SetSize(extent.cx, extent.cy);
    }
}

void CPuzzleRenderer2D::CreateBlockControls()
{
    CEditablePuzzle* puzzle = m_world != nullptr ? m_world->GetPuzzle() : nullptr;
    if (puzzle == nullptr)
    {
        return;
    }
    // The number is recorded before the board-window check, so without a board window Update does
    // not rebuild on every call.
    m_changeNumber = puzzle->GetChangeNumber();
    if (m_boardWindow == nullptr)
    {
        return;
    }
    // A window added to the board window lands below its always-on-top children: the markers, first in,
    // stay above every block window and joint.
    CreateMarkers();
    for (CBlock* block : puzzle->GetBlocks())
    {
        if (!block->IsShown())
        {
            continue;
        }
        // Blocks past kMaxBlockControls are left without windows, and the loop stops.
        if (m_blockControls.size() >= kMaxBlockControls)
        {
            BaseLib::DebugOutput("Board view: more than %zu shown blocks; the others get no window\n",
                                 kMaxBlockControls);
            break;
        }
        CBlock2DControl* control = Registered(CBlock2DControl::Create(this, block));
        if (control == nullptr)
        {
            continue;
        }
        m_boardWindow->AddChild(control->GetHandle());
        m_blockControls.push_back(control);
    }
    CreateJoints();
}

UILib::CLabel* CPuzzleRenderer2D::GetMarkerLabel(int marker) const
{
    // Returns null for an index outside 0 to kMarkers - 1, or for a marker whose label was cleared
    // or failed to register.
    return marker >= 0 && marker < kMarkers ? m_markerLabels[marker] : nullptr;
}

void CPuzzleRenderer2D::CreateMarkers()
{
    for (int marker = 0; marker < kMarkers; ++marker)
    {
        UILib::CLabel* label = Registered(new UILib::CLabel());
        if (label == nullptr)
        {
            continue;
        }
        label->SetBackground(false);
        label->SetNotHitable(true);
        label->SetVisible(false);
        // No block window comes above it, not even a pressed one.
        label->SetAlwaysOnTop(true);
        m_boardWindow->AddChild(label->GetHandle());
        m_markerLabels[marker] = label;
        // Resetting the shown state makes SyncMarkers compare against a hidden marker, which
        // matches the fresh label.
        m_markersShown[marker] = {};
    }
    SyncMarkers();
}

void CPuzzleRenderer2D::SyncMarkers()
{
    for (int marker = 0; marker < kMarkers; ++marker)
    {
        UILib::CLabel* label = m_markerLabels[marker];
        const BoardMarker wanted = m_world != nullptr ? m_world->GetBoardMarker(marker) : BoardMarker{};
        // Unchanged markers are skipped, so a label is only redrawn when the wanted marker differs
        // from the one shown.
        if (label == nullptr || wanted == m_markersShown[marker])
        {
            continue;
        }
        if (wanted.shown)
        {
            // Only marker 0 can be an arrow, and only for a direction between DirectionNorth and
            // DirectionEast. Every other marker uses the plain image.
            const bool arrow =
                marker == 0 && wanted.direction >= DirectionNorth && wanted.direction <= DirectionEast;
            const BlockDirection direction =
                arrow ? static_cast<BlockDirection>(wanted.direction) : DirectionNone;
            label->SetBitmap(
                UILib::CBitmap(Block2DMarkerImageName(direction).c_str(), m_cellSize, m_cellSize));
            label->SetSize(m_cellSize, m_cellSize);
            const BaseLib::CPoint at = CellToScreen(wanted.x, wanted.y);
            label->Move(at.x, at.y);
        }
        // Visibility is only touched on a show or a hide; a marker that only moves keeps its
        // visibility.
        if (wanted.shown != m_markersShown[marker].shown)
        {
            label->SetVisible(wanted.shown);
        }
        // The wanted state is stored even when it is hidden, so the next call sees no change.
        m_markersShown[marker] = wanted;
    }
}
