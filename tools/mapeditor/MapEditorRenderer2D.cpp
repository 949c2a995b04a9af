/*
 * Draws a map for the editor on top of the game's 2D map renderer. Fog and the player figure are
 * hidden, each cell gets a walkability display and a label with its one-based puzzle number, and a
 * bitmap marks the selected cell. Init loads the base resources, then builds the overlay windows
 * in row-major order and keeps their handles, which Release destroys. Draw refreshes the overlays
 * from the map, and Update calls it only when the map's change number moves. A right click is
 * turned into cell coordinates for the editor owner.
 */
#include "tools/mapeditor/MapEditorRenderer2D.h"

#include "foundation/Color.h"
#include "foundation/Debug.h"
#include "foundation/String.h"
#include "game/map/Map.h"
#include "tools/mapeditor/MapWalkabilityDisplay.h"
#include "ui/Callback.h"
#include "ui/HandleTable.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/ScrollWindow.h"
#include "ui/controls/SimpleAnimatedLabel.h"

#include <algorithm>

namespace
{

// The cell size in pixels, shared with the base renderer, so overlay positions and right-click
// cells line up with its drawing.
constexpr int Cell = CMapRenderer2D::CellPixels;
constexpr const char* kSelectionImage = "map_editor_selection.png";
// "Right" and "Bottom" of the label's alignments.
constexpr int kAlignFar = 2;

} // namespace

CMapEditorRenderer2D::CMapEditorRenderer2D(CMapRendererOwner* owner, CMapEditorRendererOwner* editorOwner,
                                           CMap* map)
    : CMapRenderer2D(owner, map), m_EditorOwner(editorOwner)
{}

CMapEditorRenderer2D::~CMapEditorRenderer2D()
{
    // The qualified call runs this class's Release, which also releases the base, so the overlay
    // windows go with the renderer.
    CMapEditorRenderer2D::Release();
}

void CMapEditorRenderer2D::Init(UILib::CScrollWindow* scrollWindow)
{
    CMapRenderer2D::LoadResources(scrollWindow);
    BaseLib::DebugOutput("map renderer init; map says it's %s (%d)\n", m_Map->GetSetting().c_str(),
                         m_Map->GetMapIndex());
    if (m_ScrollWindow != nullptr)
    {
        // The scroll area takes the whole map window's size so every cell can be scrolled to.
        m_ScrollWindow->SetClientAreaSize(m_MapWindow->GetSize());
    }
    m_MapWindow->SetOnRButtonDown(
        UILib::CMouseCallback::Bind(this, &CMapEditorRenderer2D::OnMapRightButtonDown));

    const BaseLib::CSize size = m_Map->GetSize();
    // Zero when either side is not positive; the multiply is done in size_t so large sides do not
    // overflow int.
    const std::size_t cells = size.cx > 0 && size.cy > 0 ? static_cast<std::size_t>(size.cx) * size.cy : 0;
    // Two windows per cell, and the marker: never more than half of the window table, nor more than the
    // table has left once the map window's own tree is made.
    const UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance();
    std::size_t fitting = MaxOverlayCells;
    if (manager != nullptr)
    {
        const UILib::CHandleTable& table = manager->GetWindowTable();
        // Slots in use are the table's entries minus its free ones.
        const std::size_t live = table.GetEntryCount() - table.GetFreeCount();
        const std::size_t left =
            UILib::CHandleTable::MaxEntries > live + 1 ? UILib::CHandleTable::MaxEntries - live - 1 : 0;
        // With a table of 1000 entries and 201 live, left is 798 after the marker's slot, and at
        // most 399 cells get overlays.
        fitting = std::min(fitting, left / 2);
    }
    const std::size_t overlays = std::min(cells, fitting);
    if (overlays < cells)
    {
        BaseLib::DebugOutput("Map editor: the map has %zu cells; only the first %zu get overlays\n", cells,
                             overlays);
    }
    // The grid the overlays were built for; Draw maps overlays to cells only while the map still
    // has this size, even when fewer overlays than cells were made.
    m_OverlayGrid = size;
    m_Overlays.reserve(overlays);
    m_OverlayHandles.reserve(2 * overlays + 1);
    // Row-major order, stopping at the cap, so a capped map loses overlays on its last rows; Draw
    // walks the same order to find each cell's overlay by index.
    for (int y = 0; y < size.cy && m_Overlays.size() < overlays; ++y)
    {
        for (int x = 0; x < size.cx && m_Overlays.size() < overlays; ++x)
        {
            Overlay overlay;
            overlay.display = CMapWalkabilityDisplay::Create();
            overlay.display->SetSize(Cell, Cell);
            overlay.display->SetPosition(x * Cell, y * Cell);
            overlay.display->SetAlwaysOnTop(true);
            m_MapWindow->AddChild(overlay.display->GetHandle());

            overlay.label = new UILib::CLabel();
            overlay.label->SetAutoEnlarge(false);
            overlay.label->SetSize(Cell, Cell);
            overlay.label->SetPosition(x * Cell, y * Cell);
            overlay.label->SetAlwaysOnTop(true);
            overlay.label->SetFontColor(BaseLib::CColor(255, 255, 255, 255));
            overlay.label->SetAlignment(kAlignFar, kAlignFar);
            overlay.label->SetBackground(false);
            m_MapWindow->AddChild(overlay.label->GetHandle());

            // Both handles are kept so Release can destroy the windows by handle.
            m_OverlayHandles.push_back(overlay.display->GetHandle());
            m_OverlayHandles.push_back(overlay.label->GetHandle());
            m_Overlays.push_back(overlay);
        }
    }

    // Without an editor owner the marker starts on cell (0, 0).
    const BaseLib::CPoint selected =
        m_EditorOwner != nullptr ? m_EditorOwner->GetSelectedCell() : BaseLib::CPoint();
    m_SelectionMarker = new UILib::CLabel();
    m_SelectionMarker->SetAutoEnlarge(false);
    m_SelectionMarker->SetSize(Cell, Cell);
    m_SelectionMarker->SetPosition(selected.x * Cell, selected.y * Cell);
    m_SelectionMarker->SetAlwaysOnTop(true);
    m_SelectionMarker->SetBackground(false);
    m_SelectionMarker->SetBitmapFile(kSelectionImage);
    m_MapWindow->AddChild(m_SelectionMarker->GetHandle());
    m_OverlayHandles.push_back(m_SelectionMarker->GetHandle());
}

void CMapEditorRenderer2D::Release()
{
    CMapRenderer2D::Release();
    UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance();
    // Only handles that still resolve to a window are destroyed; without a manager the handles are
    // just forgotten.
    for (const UILib::Handle handle : m_OverlayHandles)
    {
        if (UILib::CWindow* window = manager != nullptr ? manager->Resolve(handle) : nullptr)
        {
            window->Destroy();
        }
    }
    // Everything is reset so a later Init builds its overlays from nothing.
    m_OverlayHandles.clear();
    m_Overlays.clear();
    m_OverlayGrid = BaseLib::CSize();
    m_SelectionMarker = nullptr;
}

void CMapEditorRenderer2D::Draw()
{
    // Run on both sides of the base draw so fog is hidden during it and after it.
    const auto hideFog = [this] {
        for (UILib::CWindow* layer : m_Layers)
        {
            if (layer != nullptr)
            {
                layer->SetVisible(false);
            }
        }
        // The fade labels carry the current fog.
        for (const CellWindows& windows : m_CellWindows)
        {
            windows.fade->SetVisible(false);
        }
    };
    hideFog();
    CMapRenderer2D::Draw();
    // The base's refresh shows the fog labels again.
    hideFog();

    const BaseLib::CSize size = m_Map->GetSize();
    // A map read anew with another size keeps its old overlays until the next start.
    if (size == m_OverlayGrid)
    {
        std::size_t index = 0;
        for (int y = 0; y < size.cy && index < m_Overlays.size(); ++y)
        {
            for (int x = 0; x < size.cx && index < m_Overlays.size(); ++x, ++index)
            {
                const Overlay& overlay = m_Overlays[index];
                const MapCell& cell = m_Map->GetCell(x, y);
                // A direction counts as open when the map reports anything but NoPassage there;
                // the cell's exit, pylon and treasure go along.
                overlay.display->SetCell(m_Map->GetNeighbour(x, y, CMap::North) != CMap::NoPassage,
                                         m_Map->GetNeighbour(x, y, CMap::South) != CMap::NoPassage,
                                         m_Map->GetNeighbour(x, y, CMap::East) != CMap::NoPassage,
                                         m_Map->GetNeighbour(x, y, CMap::West) != CMap::NoPassage,
                                         cell.IsExit(), (cell.flags & MapCell::Pylon) != 0,
                                         cell.GetTreasure());
                // A negative puzzle means none and hides the label; the number is shown one-based,
                // so puzzle 0 reads "1".
                overlay.label->SetVisible(cell.puzzle >= 0);
                if (cell.puzzle >= 0)
                {
                    overlay.label->SetText(BaseLib::CString::FromFormat("%d", cell.puzzle + 1));
                }
            }
        }
    }
    if (m_SelectionMarker != nullptr && m_EditorOwner != nullptr)
    {
        const BaseLib::CPoint selected = m_EditorOwner->GetSelectedCell();
        // The marker follows the owner's selection on every draw.
        m_SelectionMarker->SetPosition(selected.x * Cell, selected.y * Cell);
    }
    if (m_Figure != nullptr)
    {
        // The editor shows the map without the player figure.
        m_Figure->SetVisible(false);
    }
}

void CMapEditorRenderer2D::Update(double /*dt*/)
{
    // Redraws only when the change number differs from the last one drawn, so an unchanged map
    // costs nothing per frame.
    if (m_MapWindow != nullptr && m_Map->GetChangeNumber() != m_ChangeNumberSeen)
    {
        Draw();
        m_ChangeNumberSeen = m_Map->GetChangeNumber();
    }
}

void CMapEditorRenderer2D::OnRightButtonDown(BaseLib::CPoint& point)
{
    if (m_EditorOwner != nullptr)
    {
        // Integer division maps any pixel inside a cell to that cell: a point at (2 * Cell + 5,
        // Cell) gives cell (2, 1).
        m_EditorOwner->OnCellRightClicked(point.x / Cell, point.y / Cell);
    }
}

void CMapEditorRenderer2D::OnMapRightButtonDown(UILib::CWindow* /*window*/, BaseLib::CPoint& point)
{
    // Adapts the mouse callback's signature to OnRightButtonDown; the window is not needed.
    OnRightButtonDown(point);
}
