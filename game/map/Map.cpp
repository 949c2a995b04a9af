#include "game/map/Map.h"

#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "foundation/SaturatingMath.h"
#include "foundation/Xml.h"
#include "game/savegame/ProgressRecord.h"
#include "sound/SoundDevice.h"
#include "sound/SoundDeviceRegistry.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace
{

// The attribute read with "%i" into value; a missing attribute keeps the value silently, one whose text
// does not begin with a number keeps it and is traced with the element's line.
void ReadIntAttribute(const TiXmlElement* element, const char* name, const std::string& file, int& value)
{
    const char* text = element->Attribute(name);
    if (text == nullptr)
    {
        return;
    }
    char* end = nullptr;
    // This only tests that the text begins with a number after optional spaces; with base 0,
    // strtol also accepts a 0x hexadecimal or a leading-0 octal prefix. The parsed value is
    // dropped, and the stored value comes from XmlGetIntAttribute, which is passed the current
    // value.
    std::strtol(text, &end, 0);
    if (end == text)
    {
        BaseLib::DebugOutput("Map: \"%s\", line %d: the attribute \"%s\" of \"%s\" is not a number: \"%s\"\n",
                             file.c_str(), element->Row(), name, element->Value(), text);
        return;
    }
    value = BaseLib::XmlGetIntAttribute(element, name, value);
}

void ReadCell(const TiXmlElement* element, const std::string& file, MapCell& cell)
{
    int walkBits = 0;
    int flags = 0;
    int puzzle = -1;
    int goldreq = 0;
    ReadIntAttribute(element, "wb", file, walkBits);
    ReadIntAttribute(element, "flags", file, flags);
    ReadIntAttribute(element, "puzzle", file, puzzle);
    ReadIntAttribute(element, "goldreq", file, goldreq);
    // Only the low 8 bits of "wb" are kept, so wb="258" stores 2. Flags are cast as they are, so a
    // negative flags attribute sets the high bits.
    cell.walkBits = static_cast<std::uint8_t>(walkBits & 0xFF);
    cell.flags = static_cast<std::uint32_t>(flags);
    // Every negative index means no puzzle, so that no rule ever takes it for a level.
    cell.puzzle = puzzle < 0 ? -1 : puzzle;
    cell.goldreq = goldreq;
    cell.tile = BaseLib::XmlGetStringAttribute(element, "tile", "empty");
    cell.moodimg = BaseLib::XmlGetStringAttribute(element, "moodimg", "");
    cell.cutscene = BaseLib::XmlGetStringAttribute(element, "cutscene", "");
    cell.cutscene2 = BaseLib::XmlGetStringAttribute(element, "cutscene2", "");
}

bool IsKnownDirection(int direction)
{
    // Relies on North to West being consecutive numbers; HasAnyPassage loops over the same range.
    return direction >= CMap::North && direction <= CMap::West;
}

// A one-shot on sound device 0; without a registry or a device 0 nothing plays.
void PlaySound(const char* file)
{
    SoundLib::CSoundDeviceRegistry* registry = SoundLib::CSoundDeviceRegistry::GetExistingInstance();
    SoundLib::CSoundDevice* device = registry != nullptr ? registry->GetDevice(0) : nullptr;
    if (device != nullptr)
    {
        device->PlayOneShot(file, 100.0f, 0.0f, false);
    }
}

// The fractional part lies in the middle band of a cell.
bool InMiddleBand(float coordinate)
{
    // Works for negative coordinates too, since floor rounds down. For example, -1.6 gives a
    // fraction of 0.4, which is in the band; 2.35 is in and 2.8 is not.
    const float fraction = coordinate - std::floor(coordinate);
    return fraction >= 0.3f && fraction <= 0.7f;
}

// A coordinate that lies within 0.001 of a cell centre becomes that centre exactly.
float SnapToCentre(float coordinate)
{
    const float fraction = coordinate - std::floor(coordinate);
    // Removes float drift left near a centre: 3.4995 and 3.5005 both become 3.5, while 3.49 stays
    // as it is.
    return fraction >= 0.499f && fraction <= 0.501f ? std::ceil(coordinate) - 0.5f : coordinate;
}

// Steps of the cell route search, tried in this order.
constexpr int RouteDx[4] = {0, 0, 1, -1};
constexpr int RouteDy[4] = {-1, 1, 0, 0};
constexpr int RouteDirection[4] = {CMap::North, CMap::South, CMap::East, CMap::West};

} // namespace

CMap::CMap() : m_PathfindingMap(*this) {}

CMap::~CMap() = default;

bool CMap::LoadXml(std::int32_t mapIndex, const std::string& path)
{
    TiXmlDocument document;
    if (!BaseLib::XmlLoadFile(document, path))
    {
        if (!document.Error())
        {
            BaseLib::DebugOutput("Map: \"%s\" cannot be read\n", path.c_str());
        }
        else
        {
            BaseLib::DebugOutput("Map: \"%s\" is not XML: %s at line %d, column %d\n", path.c_str(),
                                 document.ErrorDesc(), document.ErrorRow(), document.ErrorCol());
        }
        return false;
    }
    // The name and index are set before the root check, so a file with another root element
    // returns false with the new name and index but the old cells.
    m_FileName = path;
    m_MapIndex = mapIndex;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || std::strcmp(root->Value(), "map") != 0)
    {
        BaseLib::DebugOutput("Map: \"%s\": the root element is \"%s\", not \"map\"\n", path.c_str(),
                             root != nullptr ? root->Value() : "");
        return false;
    }
    // The old grid and walk go with the old cells: they would lead past the new grid.
    ClearContent();
    const TiXmlElement* levelList = root->FirstChildElement("levellist");
    if (levelList == nullptr)
    {
        BaseLib::DebugOutput("Map: \"%s\" has no \"levellist\"\n", path.c_str());
        // A missing level list returns false with the content already cleared, leaving an empty
        // grid.
        return false;
    }
    for (const TiXmlElement* level = levelList->FirstChildElement("level"); level != nullptr;
         level = level->NextSiblingElement("level"))
    {
        // The level's index is its place in the list; its "id" is not used.
        m_Levels.push_back(BaseLib::XmlGetStringAttribute(level, "file", ""));
    }
    // Without a layout element the grid stays 0 by 0 and loading still succeeds. A failed layout
    // clears the content again, so no half-filled grid is left.
    const TiXmlElement* layout = root->FirstChildElement("layout");
    if (layout != nullptr && !ReadLayout(layout))
    {
        ClearContent();
        return false;
    }
    // FindFirstExit picks the exit with the lowest id, or (0, 0), a border cell, when the map has
    // none.
    const BaseLib::CPoint start = FindFirstExit();
    m_StartX = start.x;
    m_StartY = start.y;
    if (m_PathAliases != nullptr)
    {
        // With a setting named "forest" this resolves "interface>map/forest/forestpaths.raw".
        // m_Setting is set only by ReadLayout when a setting element exists, and ClearContent does
        // not clear it.
        const std::string pathFile =
            m_PathAliases->ResolvePath("interface>map/" + m_Setting + "/" + m_Setting + "paths.raw");
        // A missing or short path file is no fault: the figure then walks from centre to centre.
        m_PathfindingMap.LoadPaths(pathFile, m_SizeX, m_SizeY);
    }
    // A speed of 0 keeps Update from moving the figure until WalkTo sets one.
    m_PlayerPosition = CellCentre(m_StartX, m_StartY);
    m_WalkingSpeed = 0.0f;
    // The progress record keeps one word per cell with a passage, counted in row-major order by
    // LoadProgress and SaveProgress alike. Cells beyond MaxProgressCells in that order are neither
    // saved nor restored, and this count reports when that happens.
    int passageCells = 0;
    for (int y = 0; y < m_SizeY; ++y)
    {
        for (int x = 0; x < m_SizeX; ++x)
        {
            passageCells += HasAnyPassage(x, y) ? 1 : 0;
        }
    }
    if (passageCells > MaxProgressCells)
    {
        BaseLib::DebugOutput("Map: \"%s\" has %d cells with a passage; only the first %d keep progress\n",
                             path.c_str(), passageCells, MaxProgressCells);
    }
    return true;
}

bool CMap::ReadLayout(const TiXmlElement* layout)
{
    int sizeX = 0;
    int sizeY = 0;
    ReadIntAttribute(layout, "sizex", m_FileName, sizeX);
    ReadIntAttribute(layout, "sizey", m_FileName, sizeY);
    if (sizeX < 0 || sizeX > MaxInteriorSize || sizeY < 0 || sizeY > MaxInteriorSize)
    {
        BaseLib::DebugOutput("Map: \"%s\", line %d: the layout's size %d x %d lies outside 0 .. %d\n",
                             m_FileName.c_str(), layout->Row(), sizeX, sizeY, MaxInteriorSize);
        return false;
    }
    // The interior is framed by a border row and column on every side, which the XML never fills.
    // For example, sizex 4 and sizey 3 give a 6 by 5 grid whose cells (1, 1) to (4, 3) come from
    // the file.
    m_SizeX = sizeX + 2;
    m_SizeY = sizeY + 2;
    m_Cells.assign(static_cast<std::size_t>(m_SizeX * m_SizeY), MapCell());
    if (const TiXmlElement* setting = layout->FirstChildElement("setting"))
    {
        m_Setting = BaseLib::XmlGetStringAttribute(setting, "name", "");
    }
    // The cells carry no coordinates: they fill the interior row by row.
    int x = 1;
    int y = 1;
    // Cells beyond the interior's count are ignored by the y test; a short list leaves the
    // remaining cells default-constructed.
    for (const TiXmlElement* element = layout->FirstChildElement("cell"); element != nullptr && y <= sizeY;
         element = element->NextSiblingElement("cell"))
    {
        ReadCell(element, m_FileName, m_Cells[static_cast<std::size_t>(CellIndex(x, y))]);
        if (++x > sizeX)
        {
            x = 1;
            ++y;
        }
    }
    return true;
}

void CMap::ClearContent()
{
    // Keys, gold, pylons, m_Setting, the figure's position and the file name are left as they are.
    m_Cells.clear();
    m_SizeX = 0;
    m_SizeY = 0;
    m_Levels.clear();
    m_PathfindingMap.Clear();
    m_Path.clear();
    m_ForcedWalk = 0;
}

const MapCell* CMap::FindCell(int x, int y) const
{
    // FindCell is the checked lookup and returns null outside the grid. The GetCell overloads
    // below only assert, so their callers test IsInside first.
    return IsInside(x, y) ? &m_Cells[static_cast<std::size_t>(CellIndex(x, y))] : nullptr;
}

MapCell& CMap::GetCell(int x, int y)
{
    assert(IsInside(x, y));
    return m_Cells[static_cast<std::size_t>(CellIndex(x, y))];
}

const MapCell& CMap::GetCell(int x, int y) const
{
    assert(IsInside(x, y));
    return m_Cells[static_cast<std::size_t>(CellIndex(x, y))];
}

// Each cell stores only its north and east passages: south is the lower cell's north bit and west
// is the left cell's east bit, so South from (2, 3) reads CanWalkNorth of (2, 4). A passage is
// PassageOpen only when both cells are revealed, and PassageUnrevealed otherwise. Outside cells,
// unknown directions, the grid edge and missing bits all give NoPassage.
int CMap::GetNeighbour(int x, int y, int direction) const
{
    const MapCell* cell = FindCell(x, y);
    if (cell == nullptr || !IsKnownDirection(direction))
    {
        return NoPassage;
    }
    const MapCell* neighbour = nullptr;
    bool passage = false;
    switch (direction)
    {
    case North:
        neighbour = y >= 1 ? FindCell(x, y - 1) : nullptr;
        passage = (cell->walkBits & MapCell::CanWalkNorth) != 0;
        break;
    case South:
        neighbour = y < m_SizeY - 1 ? FindCell(x, y + 1) : nullptr;
        passage = neighbour != nullptr && (neighbour->walkBits & MapCell::CanWalkNorth) != 0;
        break;
    case East:
        neighbour = x < m_SizeX - 1 ? FindCell(x + 1, y) : nullptr;
        passage = (cell->walkBits & MapCell::CanWalkEast) != 0;
        break;
    default:
        neighbour = x >= 1 ? FindCell(x - 1, y) : nullptr;
        passage = neighbour != nullptr && (neighbour->walkBits & MapCell::CanWalkEast) != 0;
        break;
    }
    if (neighbour == nullptr || !passage)
    {
        return NoPassage;
    }
    const bool revealed =
        (cell->state & MapCell::StateRevealed) != 0 && (neighbour->state & MapCell::StateRevealed) != 0;
    return revealed ? PassageOpen : PassageUnrevealed;
}

bool CMap::IsObstacleHidden(int x, int y, int direction) const
{
    // Uses the same sharing as GetNeighbour: a hidden obstacle to the south or west is the bit
    // stored on the neighbouring cell. An unknown direction or the grid edge gives false.
    const MapCell* cell = nullptr;
    std::uint8_t bit = 0;
    switch (direction)
    {
    case North:
        cell = FindCell(x, y);
        bit = MapCell::HideObstacleNorth;
        break;
    case South:
        cell = y < m_SizeY - 1 ? FindCell(x, y + 1) : nullptr;
        bit = MapCell::HideObstacleNorth;
        break;
    case East:
        cell = FindCell(x, y);
        bit = MapCell::HideObstacleEast;
        break;
    case West:
        cell = x > 0 ? FindCell(x - 1, y) : nullptr;
        bit = MapCell::HideObstacleEast;
        break;
    default:
        break;
    }
    return cell != nullptr && (cell->walkBits & bit) != 0;
}

bool CMap::HasAnyPassage(int x, int y) const
{
    for (int direction = North; direction <= West; ++direction)
    {
        if (GetNeighbour(x, y, direction) != NoPassage)
        {
            return true;
        }
    }
    return false;
}

bool CMap::IsCellLocked(int x, int y) const
{
    const MapCell* cell = FindCell(x, y);
    // An opened cell is never locked, whatever its flags or gold requirement.
    if (cell == nullptr || (cell->state & MapCell::StateOpened) != 0)
    {
        return false;
    }
    return (cell->flags & MapCell::NeedsAnyKey) != 0 || cell->goldreq >= 1;
}

std::string CMap::GetTileImageName(int x, int y) const
{
    const MapCell* cell = FindCell(x, y);
    if (cell == nullptr)
    {
        return MapCell().tile;
    }
    // A solved puzzle takes precedence over the opened suffix. For example, tile "gate" gives
    // "gate_solved" when its puzzle is solved, and "gate_opened" when only its treasure is taken
    // or its gold lock is opened. Outside the grid, the default MapCell's tile name is returned.
    if (cell->HasPuzzle() && (cell->state & MapCell::StateSolved) != 0)
    {
        return cell->tile + "_solved";
    }
    if ((cell->GetTreasure() != 0 && (cell->state & MapCell::StateTreasureTaken) != 0) ||
        (cell->goldreq > 0 && (cell->state & MapCell::StateOpened) != 0))
    {
        return cell->tile + "_opened";
    }
    return cell->tile;
}

std::string CMap::GetMoodImage(int x, int y) const
{
    const MapCell* cell = FindCell(x, y);
    return cell != nullptr ? cell->moodimg : std::string();
}

std::string CMap::GetLevelFile(int index) const
{
    return index >= 0 && index < GetLevelCount() ? m_Levels[static_cast<std::size_t>(index)] : std::string();
}

int CMap::GetKeyCount(int key) const
{
    // Key kinds are 0 to 2; any other kind counts as none.
    return key >= 0 && key < 3 ? m_Keys[key] : 0;
}

BaseLib::CPoint CMap::GetPlayerCell() const
{
    // Flooring maps the position (3.7, 1.2) to cell (3, 1).
    return BaseLib::CPoint(static_cast<std::int32_t>(std::floor(m_PlayerPosition.x)),
                           static_cast<std::int32_t>(std::floor(m_PlayerPosition.y)));
}

BaseLib::CPoint CMap::FindFirstExit() const
{
    return FindExit(true);
}

BaseLib::CPoint CMap::FindLastExit() const
{
    return FindExit(false);
}

BaseLib::CPoint CMap::FindExit(bool lowest) const
{
    // The strict comparisons keep the first of equal ids in row-major order; with no exit at all,
    // the result stays (0, 0).
    BaseLib::CPoint found(0, 0);
    int best = lowest ? INT_MAX : INT_MIN;
    for (int y = 0; y < m_SizeY; ++y)
    {
        for (int x = 0; x < m_SizeX; ++x)
        {
            const MapCell& cell = m_Cells[static_cast<std::size_t>(CellIndex(x, y))];
            if (cell.IsExit() && (lowest ? cell.GetExitId() < best : cell.GetExitId() > best))
            {
                best = cell.GetExitId();
                found = BaseLib::CPoint(x, y);
            }
        }
    }
    return found;
}

void CMap::SetHighlight(bool on, float x, float y)
{
    // The position is stored even when the highlight is switched off.
    m_Highlight = on ? 1 : 0;
    m_HighlightPosition = BaseLib::CVector2(x, y);
}

bool CMap::GetHighlight(BaseLib::CVector2& position) const
{
    position = m_HighlightPosition;
    return m_Highlight != 0;
}

BaseLib::CVector2 CMap::CellCentre(int x, int y)
{
    return BaseLib::CVector2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
}

void CMap::SetPendingSequence(const std::string& name)
{
    // A newer request replaces a pending name that was not yet taken.
    m_PendingSequence = name;
    m_SequencePending = 1;
}

bool CMap::TakePendingSequence(std::string& name)
{
    // Hands the name over once: the flag is cleared, so a second call returns false until
    // SetPendingSequence runs again.
    if (m_SequencePending == 0)
    {
        return false;
    }
    name = m_PendingSequence;
    Changed();
    m_SequencePending = 0;
    return true;
}

void CMap::Reveal(int x, int y, int stopPuzzle)
{
    // An explicit stack in place of recursion: a snaking map of the largest size would go as deep as
    // it has cells. The fill reaches the same cells in any order.
    if (!IsInside(x, y))
    {
        return;
    }
    std::vector<BaseLib::CPoint> pending{BaseLib::CPoint(x, y)};
    while (!pending.empty())
    {
        const BaseLib::CPoint at = pending.back();
        pending.pop_back();
        MapCell& cell = GetCell(at.x, at.y);
        // A cell can be pushed twice before it is popped; this check skips the second copy.
        if (cell.IsRevealed())
        {
            continue;
        }
        cell.state |= MapCell::StateRevealed;
        // Cells holding an unsolved puzzle, the stopPuzzle or a lock not yet opened are revealed
        // themselves, but the fill does not go past them.
        if (cell.HasPuzzle() && (!cell.IsSolved() || cell.puzzle == stopPuzzle))
        {
            continue;
        }
        if (!cell.IsOpened() && ((cell.flags & MapCell::NeedsAnyKey) != 0 || cell.goldreq > 0))
        {
            continue;
        }
        const auto push = [&](int nx, int ny) {
            if (!GetCell(nx, ny).IsRevealed())
            {
                pending.emplace_back(nx, ny);
            }
        };
        // West and south are read from the neighbour's east and north bits, north through
        // GetNeighbour, and east from this cell's own bit. The bounds tests keep each step inside
        // the grid. Passages count whether or not the cells are revealed yet.
        if (at.x > 0 && (GetCell(at.x - 1, at.y).walkBits & MapCell::CanWalkEast) != 0)
        {
            push(at.x - 1, at.y);
        }
        if (at.y > 0 && GetNeighbour(at.x, at.y, North) != NoPassage)
        {
            push(at.x, at.y - 1);
        }
        if (at.x < m_SizeX - 1 && (cell.walkBits & MapCell::CanWalkEast) != 0)
        {
            push(at.x + 1, at.y);
        }
        if (at.y < m_SizeY - 1 && (GetCell(at.x, at.y + 1).walkBits & MapCell::CanWalkNorth) != 0)
        {
            push(at.x, at.y + 1);
        }
    }
}

void CMap::RemoveFog(int x, int y)
{
    if (!IsInside(x, y))
    {
        return;
    }
    // The cell loses all four fog corners, and each of its eight neighbours loses the corners that
    // touch it. For example, the west neighbour (dx -1) drops 1 | 4, its south-east and north-east
    // corners on the shared edge, while the north-west neighbour drops only 1, its south-east
    // corner.
    GetCell(x, y).fogMask = 0;
    // Corner bits: 1 south-east, 2 south-west, 4 north-east, 8 north-west.
    struct Touch
    {
        int dx, dy;
        std::uint8_t corners;
    };
    static constexpr Touch touches[8] = {
        {-1, 0, 1 | 4}, {1, 0, 2 | 8}, {0, -1, 1 | 2}, {0, 1, 4 | 8},
        {-1, -1, 1},    {1, -1, 2},    {-1, 1, 4},     {1, 1, 8},
    };
    for (const Touch& touch : touches)
    {
        if (IsInside(x + touch.dx, y + touch.dy))
        {
            GetCell(x + touch.dx, y + touch.dy).fogMask &= static_cast<std::uint8_t>(~touch.corners);
        }
    }
}

void CMap::UpdateFog()
{
    // One revealed cell with the remove-fog action is enough to clear fog from every cell flagged
    // FogRemover, whether revealed or not.
    bool fogRemoverActive = false;
    for (const MapCell& cell : m_Cells)
    {
        if (cell.IsRevealed() && cell.GetAction() == MapCell::ActionRemoveFog)
        {
            fogRemoverActive = true;
            break;
        }
    }
    for (int y = 0; y < m_SizeY; ++y)
    {
        for (int x = 0; x < m_SizeX; ++x)
        {
            const MapCell& cell = GetCell(x, y);
            // Fog is only ever removed here; LoadProgress is what sets every fogMask back to 15.
            if (cell.IsRevealed() || (fogRemoverActive && (cell.flags & MapCell::FogRemover) != 0))
            {
                RemoveFog(x, y);
            }
        }
    }
}

bool CMap::EnterCell(int x, int y)
{
    // An opened cell has nothing left to open: a second request for the same lock must not replace
    // the sequence the first one made pending.
    if (!IsInside(x, y) || GetCell(x, y).IsOpened())
    {
        return false;
    }
    MapCell& cell = GetCell(x, y);
    // Key kinds map to consecutive bits from NeedsKeyA, so kind 1 needs NeedsKeyA << 1. Every
    // needed kind must have at least one key.
    const std::uint32_t neededKeys = cell.flags & MapCell::NeedsAnyKey;
    const bool keyLock = neededKeys != 0;
    const bool goldLock = cell.goldreq > 0;
    bool keyOpened = false;
    bool goldOpened = false;
    bool haveKeys = true;
    for (int kind = 0; kind < 3; ++kind)
    {
        if ((neededKeys & (MapCell::NeedsKeyA << kind)) != 0 && m_Keys[kind] < 1)
        {
            haveKeys = false;
        }
    }
    // Gold is compared but never spent, while one key of each needed kind is spent. A cell with no
    // lock also passes this test: it is marked opened and revealed from, but no sound plays and
    // false is returned.
    if (haveKeys && (!goldLock || m_Gold >= cell.goldreq))
    {
        for (int kind = 0; kind < 3; ++kind)
        {
            if ((neededKeys & (MapCell::NeedsKeyA << kind)) != 0)
            {
                --m_Keys[kind];
                keyOpened = true;
            }
        }
        goldOpened = goldLock;
        // Clearing the revealed bit lets Reveal expand from this cell again. Reveal skips cells
        // already revealed, and a locked cell was revealed earlier without its neighbours.
        cell.state = (cell.state & ~MapCell::StateRevealed) | MapCell::StateOpened;
        Reveal(x, y, -1);
        UpdateFog();
        if (keyOpened)
        {
            PlaySound("sound>openlock.wav");
            Changed();
        }
        if (goldOpened)
        {
            PlaySound("sound>treasure.wav");
            Changed();
        }
    }
    const bool opened = keyOpened || goldOpened;
    // A lock-opened sequence is marked played and never repeats. A key-missing sequence is left
    // unmarked, so it plays on every failed attempt. The second sequence is tried only when the
    // first did not fire.
    const auto sequenceDue = [&](const std::string& name, std::uint32_t playedBit, int trigger) {
        if (name.empty() || (cell.state & playedBit) != 0)
        {
            return false;
        }
        if (trigger == MapCell::TriggerLockOpened && opened)
        {
            SetPendingSequence(name);
            cell.state |= playedBit;
            return true;
        }
        if (trigger == MapCell::TriggerKeyMissing && keyLock && !opened)
        {
            SetPendingSequence(name);
            return true;
        }
        return false;
    };
    if (sequenceDue(cell.cutscene, MapCell::StateSequence1Played, cell.GetSequence1Trigger()) ||
        sequenceDue(cell.cutscene2, MapCell::StateSequence2Played, cell.GetSequence2Trigger()))
    {
        return opened;
    }
    // Without a sequence of the cell's own, the setting's need-key or need-gold sequence is
    // queued, e.g. "needkey_forest.xml". When nothing opened on a cell with both locks, the key
    // sequence is the one queued.
    if (!opened && keyLock)
    {
        SetPendingSequence("needkey_" + m_Setting + ".xml");
    }
    else if (!goldOpened && goldLock)
    {
        SetPendingSequence("needgold_" + m_Setting + ".xml");
    }
    return opened;
}

void CMap::ForceWalkTo(int x, int y)
{
    // Clearing the flag first is needed because WalkTo refuses to replace a path while a forced
    // walk runs. The flag is set again only when the new walk started, and Update clears it once
    // the path is used up.
    m_ForcedWalk = 0;
    m_ForcedWalk = WalkTo(x, y) ? 1 : 0;
}

void CMap::VisitCell(int x, int y)
{
    if (!IsInside(x, y))
    {
        return;
    }
    MapCell& cell = GetCell(x, y);
    // Keys wait until the cell's puzzle, if any, is solved. StateKeysTaken is set even when the
    // cell provides no key, so this block runs once per cell. Update calls VisitCell on every step
    // the figure stands in a middle band, and these state bits keep each pickup single.
    const bool puzzleDone = !cell.HasPuzzle() || cell.IsSolved();
    if (puzzleDone && (cell.state & MapCell::StateKeysTaken) == 0)
    {
        bool added = false;
        for (int kind = 0; kind < 3; ++kind)
        {
            if ((cell.flags & (MapCell::ProvidesKeyA << kind)) != 0)
            {
                m_Keys[kind] = BaseLib::SaturatingSum(m_Keys[kind], 1);
                added = true;
            }
        }
        cell.state |= MapCell::StateKeysTaken;
        if (added)
        {
            PlaySound("sound>key_pickup.wav");
            Changed();
        }
    }
    if (cell.GetTreasure() > 0 && (cell.state & MapCell::StateTreasureTaken) == 0)
    {
        m_TreasureGold = BaseLib::SaturatingSum(m_TreasureGold, cell.GetTreasure());
        m_Gold = BaseLib::SaturatingSum(m_Gold, cell.GetTreasure());
        PlaySound("sound>treasure.wav");
        cell.state |= MapCell::StateTreasureTaken;
        Changed();
    }
    if ((cell.flags & MapCell::Pylon) != 0 && (cell.state & MapCell::StatePylonTaken) == 0)
    {
        m_Pylons = BaseLib::SaturatingSum(m_Pylons, 1);
        PlaySound("sound>pylon.wav");
        cell.state |= MapCell::StatePylonTaken;
    }
    // Sequences and actions wait while m_Active is set or another sequence is still pending; the
    // pickups above have already happened by then.
    if (m_Active != 0 || m_SequencePending != 0)
    {
        return;
    }
    // TriggerAlwaysEntered sequences are marked played here too. Update clears that bit when the
    // figure leaves the cell, so they play again on the next visit.
    const auto sequenceDue = [&](const std::string& name, std::uint32_t playedBit, int trigger) {
        if (name.empty() || (cell.state & playedBit) != 0)
        {
            return false;
        }
        if (trigger == MapCell::TriggerEntered || trigger == MapCell::TriggerAlwaysEntered ||
            (trigger == MapCell::TriggerPuzzleSolved && cell.IsSolved()))
        {
            SetPendingSequence(name);
            cell.state |= playedBit;
            // The walk stops on this cell.
            ForceWalkTo(x, y);
            return true;
        }
        return false;
    };
    if (sequenceDue(cell.cutscene, MapCell::StateSequence1Played, cell.GetSequence1Trigger()) ||
        sequenceDue(cell.cutscene2, MapCell::StateSequence2Played, cell.GetSequence2Trigger()))
    {
        return;
    }
    // Each walk action fires once, and only after the cell's puzzle is done.
    if ((cell.state & MapCell::StateActionDone) != 0 || !puzzleDone)
    {
        return;
    }
    // Sets the forced-walk target; for example, ActionWalkNorth2 on (5, 6) walks to (5, 4). The
    // action is marked done even when WalkTo fails, for instance for a target outside the grid.
    int tx = x;
    int ty = y;
    switch (cell.GetAction())
    {
    case MapCell::ActionWalkNorth:
        ty = y - 1;
        break;
    case MapCell::ActionWalkSouth:
        ty = y + 1;
        break;
    case MapCell::ActionWalkNorth2:
        ty = y - 2;
        break;
    case MapCell::ActionWalkEast:
        tx = x + 1;
        break;
    case MapCell::ActionWalkWest:
        tx = x - 1;
        break;
    default:
        // No action, "start puzzle" and "remove fog" (others act on them) and undefined values.
        return;
    }
    // The reference stays valid: walking changes no cell list.
    cell.state |= MapCell::StateActionDone;
    ForceWalkTo(tx, ty);
}

void CMap::Cheat()
{
    // Pylons wrap around: a count of 8 becomes 0 after the add.
    m_Pylons = BaseLib::SaturatingSum(m_Pylons, 1) % 9;
    m_Gold = BaseLib::SaturatingSum(m_Gold, 100);
    for (int kind = 0; kind < 3; ++kind)
    {
        m_Keys[kind] = BaseLib::SaturatingSum(m_Keys[kind], 1);
    }
    // Once all three key counts reach 6, every cell with a passage is marked solved, revealed and
    // cleared of fog.
    if (m_Keys[0] >= 6 && m_Keys[1] >= 6 && m_Keys[2] >= 6)
    {
        for (int y = 0; y < m_SizeY; ++y)
        {
            for (int x = 0; x < m_SizeX; ++x)
            {
                if (HasAnyPassage(x, y))
                {
                    GetCell(x, y).state |= MapCell::StateSolved;
                    Reveal(x, y, -1);
                    RemoveFog(x, y);
                }
            }
        }
    }
    Changed();
}

void CMap::LoadProgress(const ProgressRecord& record)
{
    const int current = record.GetCurrentMap();
    BaseLib::DebugOutput("---> loading progress for map %d\n", current);
    // An out-of-range map index leaves the cells and counters unchanged.
    if (current < 0 || current >= ProgressRecord::MapCount)
    {
        BaseLib::DebugOutput("Map: the progress record's map %d lies outside 0 .. %d; nothing loaded\n",
                             current, ProgressRecord::MapCount - 1);
        return;
    }
    const MapProgress& block = record.GetMapProgress(current);
    const int levelCount = block.GetUsedRecordCount();
    // Revealed bits and fog are rebuilt below from the saved states alone.
    int word = 0;
    for (int y = 0; y < m_SizeY; ++y)
    {
        for (int x = 0; x < m_SizeX; ++x)
        {
            MapCell& cell = GetCell(x, y);
            std::uint32_t state = 0;
            // A cell is solved when its puzzle index lies within the map's used level records and
            // that record is solved.
            if (cell.HasPuzzle() && cell.puzzle < levelCount && block.GetLevelRecord(cell.puzzle).IsSolved())
            {
                state |= MapCell::StateSolved;
            }
            // The saved words are read in row-major order over passage cells, the same order
            // SaveProgress writes, so a change to the grid or its passage bits shifts the state of
            // every following cell. Every other state bit starts at zero, and fogMask starts at
            // 15, with all four corners fogged.
            if (HasAnyPassage(x, y) && word < MaxProgressCells)
            {
                state |= (block.GetCellState(word++) << MapCell::SavedStateShift) & MapCell::SavedStateBits;
            }
            cell.state = state;
            cell.fogMask = 15;
        }
    }
    for (int kind = 0; kind < 3; ++kind)
    {
        m_Keys[kind] = record.GetKeyCount(kind);
    }
    m_Pylons = record.GetPylonCount();
    m_TreasureGold = record.GetTreasureGold();
    // m_Gold is not stored in the record; it is rebuilt from the record's star count plus the
    // treasure gold.
    m_Gold = BaseLib::SaturatingSum(record.CountStars(0x1E), m_TreasureGold);

    int stopPuzzle = -1;
    m_FogCountdown = 0;
    // When the last solved level lies on this map, the first reveal stops at that puzzle, and fog
    // is lifted only up to it. The second, full reveal then opens the rest, but its fog stays
    // until m_FogCountdown runs out in Update, or earlier once a walk starts.
    if (record.GetLastSolvedMap() == current)
    {
        stopPuzzle = record.GetLastSolvedLevel();
        m_FogCountdown = FogCountdownSteps;
    }
    // Needs m_StartX and m_StartY from LoadXml, so this must run after LoadXml.
    Reveal(m_StartX, m_StartY, stopPuzzle);
    UpdateFog();
    if (stopPuzzle != -1)
    {
        for (MapCell& cell : m_Cells)
        {
            cell.state &= ~MapCell::StateRevealed;
        }
        Reveal(m_StartX, m_StartY, -1);
    }

    // A position that is not a finite number or lies outside the grid counts as none.
    const float fx = record.GetFigureX();
    const float fy = record.GetFigureY();
    const bool recorded = std::isfinite(fx) && std::isfinite(fy) && fx >= 0.0f && fy >= 0.0f &&
                          fx < static_cast<float>(m_SizeX) && fy < static_cast<float>(m_SizeY);
    if (recorded)
    {
        m_PlayerPosition = BaseLib::CVector2(fx, fy);
    }
    else if (record.GetPreviousMap() == ProgressRecord::NoPreviousMap)
    {
        m_PlayerPosition = CellCentre(m_StartX, m_StartY);
    }
    else
    {
        // Coming from a lower-numbered map places the figure at the first exit, and otherwise at
        // the last. For example, map 2 entered from map 1 uses FindFirstExit, and entered from map
        // 3 uses FindLastExit.
        const BaseLib::CPoint exit = record.GetPreviousMap() < current ? FindFirstExit() : FindLastExit();
        m_PlayerPosition = CellCentre(exit.x, exit.y);
    }
}

void CMap::SaveProgress(ProgressRecord& record) const
{
    const int current = record.GetCurrentMap();
    BaseLib::DebugOutput("---> saving progress for map %d\n", current);
    if (current < 0 || current >= ProgressRecord::MapCount)
    {
        BaseLib::DebugOutput("Map: the progress record's map %d lies outside 0 .. %d; nothing saved\n",
                             current, ProgressRecord::MapCount - 1);
        return;
    }
    // m_Gold is not written, since LoadProgress rebuilds it.
    for (int kind = 0; kind < 3; ++kind)
    {
        record.SetKeyCount(kind, m_Keys[kind]);
    }
    record.SetPylonCount(m_Pylons);
    record.SetTreasureGold(m_TreasureGold);
    MapProgress& block = record.GetMapProgress(current);
    // wordBits is the saved mask shifted down to bit 0. Only those bits of each record word are
    // replaced; the other bits keep what the record held.
    constexpr std::uint32_t wordBits = MapCell::SavedStateBits >> MapCell::SavedStateShift;
    int word = 0;
    // Cells are counted exactly as in LoadProgress, stopping after MaxProgressCells words.
    for (int y = 0; y < m_SizeY && word < MaxProgressCells; ++y)
    {
        for (int x = 0; x < m_SizeX && word < MaxProgressCells; ++x)
        {
            if (!HasAnyPassage(x, y))
            {
                continue;
            }
            const std::uint32_t saved =
                (GetCell(x, y).state & MapCell::SavedStateBits) >> MapCell::SavedStateShift;
            block.SetCellState(word, (block.GetCellState(word) & ~wordBits) | saved);
            ++word;
        }
    }
}

bool CMap::WalkTo(int x, int y)
{
    if (!IsInside(x, y))
    {
        return false;
    }
    // While a walk is under way, a forced walk cannot be replaced. A repeat request for the path's
    // destination only raises the speed from 2 to 8 and keeps the path.
    if (!m_Path.empty())
    {
        if (m_ForcedWalk != 0)
        {
            return false;
        }
        const BaseLib::CVector2& destination = m_Path.front();
        if (static_cast<int>(std::floor(destination.x)) == x &&
            static_cast<int>(std::floor(destination.y)) == y)
        {
            m_WalkingSpeed = 8.0f;
            return true;
        }
    }
    else if (GetPlayerCell() == BaseLib::CPoint(x, y))
    {
        return true;
    }
    m_WalkingSpeed = 2.0f;
    // FindCellRoute clears m_Path first, so a failed search also stops the current walk; it may
    // also move the figure to the start.
    if (!FindCellRoute(x, y))
    {
        return false;
    }
    // The fine path over the path file replaces the cell route when one exists; else the cell route stays.
    int goalI = 0;
    int goalJ = 0;
    // Any failure of the path map keeps the cell route and still returns true. This covers no free
    // grid point near the goal or the figure, and no grid path between them.
    CPathfindingMap::CellToGrid(x, y, goalI, goalJ);
    if (!m_PathfindingMap.FindNearestFree(goalI, goalJ))
    {
        return true;
    }
    int startI = 0;
    int startJ = 0;
    CPathfindingMap::PositionToGrid(m_PlayerPosition.x, m_PlayerPosition.y, startI, startJ);
    if (!m_PathfindingMap.FindNearestFree(startI, startJ))
    {
        return true;
    }
    std::vector<std::int32_t> subCells;
    if (!m_PathfindingMap.FindPath(startI, startJ, goalI, goalJ, subCells))
    {
        return true;
    }
    m_WalkingSpeed = 2.0f;
    m_Path.clear();
    for (const std::int32_t index : subCells)
    {
        m_Path.push_back(m_PathfindingMap.GridIndexToPosition(index));
    }
    return true;
}

bool CMap::FindCellRoute(int x, int y)
{
    // searchMark holds each cell's step count from the start, or -1 for unvisited; it is reset
    // over the whole grid on each call.
    m_Path.clear();
    for (MapCell& cell : m_Cells)
    {
        cell.searchMark = -1;
    }
    BaseLib::CPoint start = GetPlayerCell();
    // A figure on a cell without passages is put back on the start cell's centre, and the walk
    // fails. On an unrevealed cell, the search starts from the first exit instead, while the
    // figure stays where it is and the path begins at that exit's centre.
    if (!HasAnyPassage(start.x, start.y))
    {
        m_PlayerPosition = CellCentre(m_StartX, m_StartY);
        return false;
    }
    if (!GetCell(start.x, start.y).IsRevealed())
    {
        start = FindFirstExit();
    }
    GetCell(start.x, start.y).searchMark = 0;
    std::deque<BaseLib::CPoint> queue{start};
    bool found = false;
    while (!queue.empty())
    {
        const BaseLib::CPoint at = queue.front();
        queue.pop_front();
        if (at.x == x && at.y == y)
        {
            found = true;
            break;
        }
        const int mark = GetCell(at.x, at.y).searchMark;
        for (int step = 0; step < 4; ++step)
        {
            const int nx = at.x + RouteDx[step];
            const int ny = at.y + RouteDy[step];
            // Only PassageOpen steps count, so the route never enters or leaves an unrevealed
            // cell. The breadth-first order means the first time the target is reached is by the
            // fewest steps.
            if (IsInside(nx, ny) && GetCell(nx, ny).searchMark < 0 &&
                GetNeighbour(at.x, at.y, RouteDirection[step]) == PassageOpen)
            {
                GetCell(nx, ny).searchMark = mark + 1;
                queue.emplace_back(nx, ny);
            }
        }
    }
    if (!found)
    {
        return false;
    }
    // m_Path is built from the destination backwards: the front is the destination's centre and
    // the back is the start cell's centre, which Update takes first.
    BaseLib::CPoint at(x, y);
    m_Path.push_back(CellCentre(x, y));
    while (GetCell(at.x, at.y).searchMark > 0)
    {
        const int mark = GetCell(at.x, at.y).searchMark;
        bool stepped = false;
        for (int step = 0; step < 4 && !stepped; ++step)
        {
            const int nx = at.x + RouteDx[step];
            const int ny = at.y + RouteDy[step];
            if (IsInside(nx, ny) && GetCell(nx, ny).searchMark == mark - 1 &&
                GetNeighbour(at.x, at.y, RouteDirection[step]) == PassageOpen)
            {
                at = BaseLib::CPoint(nx, ny);
                m_Path.push_back(CellCentre(nx, ny));
                stepped = true;
            }
        }
        if (!stepped)
        {
            BaseLib::DebugOutput(
                "Map: the route back from cell (%d, %d) found no cell %d steps from the start\n", at.x, at.y,
                mark - 1);
            m_Path.clear();
            return false;
        }
    }
    // When the figure already stands between the start centre and the next point on either axis,
    // the start centre is dropped so the figure does not turn back. For example, at x 2.8 with the
    // start centre at 2.5 and the next point at 3.5, the walk goes on towards 3.5.
    if (m_Path.size() >= 2)
    {
        const BaseLib::CVector2 startCentre = m_Path[m_Path.size() - 1];
        const BaseLib::CVector2 next = m_Path[m_Path.size() - 2];
        const auto between = [](float value, float a, float b) {
            return (value > a && value < b) || (value > b && value < a);
        };
        if (between(m_PlayerPosition.x, startCentre.x, next.x) ||
            between(m_PlayerPosition.y, startCentre.y, next.y))
        {
            m_Path.pop_back();
        }
    }
    return true;
}

bool CMap::IsInCellMiddle() const
{
    // Both coordinates must lie in the middle band: (3.4, 2.6) is in, and (3.4, 2.9) is not.
    return InMiddleBand(m_PlayerPosition.x) && InMiddleBand(m_PlayerPosition.y);
}

void CMap::Update(double dt)
{
    // The fog held back by LoadProgress is lifted after FogCountdownSteps calls, or at once while
    // a path exists.
    if (m_FogCountdown > 0)
    {
        --m_FogCountdown;
        if (m_FogCountdown == 0 || !m_Path.empty())
        {
            UpdateFog();
            Changed();
            m_FogCountdown = 0;
        }
    }
    BaseLib::CPoint cell = GetPlayerCell();
    // distance is this step's budget, speed times dt. At speed 2 and dt 0.016, the figure may
    // cover 0.032 units, passing as many path points as that allows.
    float distance = static_cast<float>(m_WalkingSpeed * dt);
    while (!m_Path.empty() && distance > 0.0f)
    {
        const BaseLib::CVector2 next = m_Path.back();
        const BaseLib::CVector2 way(next.x - m_PlayerPosition.x, next.y - m_PlayerPosition.y);
        const float length = way.Length();
        // A reached point stays at the back until a later pass, in this call or the next, finds it
        // at zero length. Only then is it popped, and the position is snapped to a nearby centre.
        if (length == 0.0f)
        {
            m_Path.pop_back();
            m_PlayerPosition =
                BaseLib::CVector2(SnapToCentre(m_PlayerPosition.x), SnapToCentre(m_PlayerPosition.y));
            continue;
        }
        if (distance >= length)
        {
            m_PlayerPosition = next;
            distance -= length;
        }
        else
        {
            m_PlayerPosition = BaseLib::CVector2(m_PlayerPosition.x + way.x * (distance / length),
                                                 m_PlayerPosition.y + way.y * (distance / length));
            distance = 0.0f;
        }
        const BaseLib::CPoint now = GetPlayerCell();
        // Leaving a cell rearms its always-entered sequences, so they play again when the figure
        // returns.
        if (now != cell)
        {
            if (IsInside(cell.x, cell.y))
            {
                MapCell& left = GetCell(cell.x, cell.y);
                if (left.GetSequence1Trigger() == MapCell::TriggerAlwaysEntered)
                {
                    left.state &= ~MapCell::StateSequence1Played;
                }
                if (left.GetSequence2Trigger() == MapCell::TriggerAlwaysEntered)
                {
                    left.state &= ~MapCell::StateSequence2Played;
                }
            }
            cell = now;
        }
        // This runs after every point reached, not only at the step's end, so a step passing
        // several cell centres visits each of them.
        if (IsInCellMiddle())
        {
            VisitCell(now.x, now.y);
        }
    }
    // The forced walk ends when its path is used up, so WalkTo accepts new targets again.
    if (m_Path.empty())
    {
        m_ForcedWalk = 0;
    }
    // This also visits while the figure stands still in a middle band, so a sequence or action
    // held back by m_Active or a pending sequence is checked again once that clears.
    if (IsInCellMiddle())
    {
        const BaseLib::CPoint now = GetPlayerCell();
        VisitCell(now.x, now.y);
    }
}
