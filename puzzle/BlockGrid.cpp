/*
 * Keeps a spatial index of the blocks of one board: a grid of cells one cell wider than the board
 * on every side, plus four outside cells, one per direction, for whatever reaches beyond that
 * ring. A block is entered in every cell that its rect covers, as RangeInPlace computes it, and
 * appends and removals can be journalled so that RollBack undoes a trial move in reverse order,
 * unless Resize or Clear has spoilt the journal. Relocate takes a fast path over inner cells when
 * every entry is known to lie in its block's range, else it removes and re-adds. The queries and
 * the consistency scan only read the cells.
 */
#include "puzzle/BlockGrid.h"

#include "puzzle/Block.h"
#include "puzzle/MoveSet.h"
#include "puzzle/Puzzle.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// Coordinates below this size convert to int32 exactly, and every float of that size from 2^24 on is a
// whole number.
constexpr float FastCoordinateLimit = 1.0e8f;

// floor(v) as a cell index. Coordinates far off the board (a damaged file) are clamped so that the
// conversion stays defined; every such cell lies beyond the ring anyway.
int32_t CellIndex(float v)
{
    // NaN fails both comparisons and takes the slow path, where floor(NaN) fails the first clamp
    // test and answers -1000000000.
    if (v > -FastCoordinateLimit && v < FastCoordinateLimit)
    {
        // Truncation, one less for a negative coordinate between whole numbers: floor without a call.
        const int32_t truncated = static_cast<int32_t>(v);
        // Example: -0.5 truncates to 0, and 0 > -0.5, so the cell is -1; 2.5 truncates to 2, which
        // stays.
        return static_cast<float>(truncated) > v ? truncated - 1 : truncated;
    }
    // Beyond 1e8 every float is already whole, so floor changes nothing there but NaN; the clamps
    // keep the cast to int32 defined.
    const float f = std::floor(v);
    if (!(f > -1.0e9f))
    {
        return -1000000000;
    }
    if (f > 1.0e9f)
    {
        return 1000000000;
    }
    return static_cast<int32_t>(f);
}

// fmod(v, 1) == 0: v is a whole number (never for infinities and NaN).
bool IsWhole(float v)
{
    if (v > -FastCoordinateLimit && v < FastCoordinateLimit)
    {
        // A round trip through int32 keeps v only when it has no fraction, e.g. 3.0f stays 3.0f,
        // 3.25f comes back as 3.0f.
        return static_cast<float>(static_cast<int32_t>(v)) == v;
    }
    // Infinities and NaN give NaN here, which never equals 0, so they never count as whole.
    return std::fmod(v, 1.0f) == 0.0f;
}

// The zero-size neighbours that a strip search passes through. A damaged file may link such blocks into
// a ring; the walk stops at a block it has already visited.
CBlock* PassThroughFlattened(CBlock* block, BlockDirection side)
{
    // A block whose neighbour on that side has area (or that has none) is itself the answer, with
    // no walk and no use of the visited list.
    CBlock* next = block->GetNeighbour(side);
    if (next == nullptr || (next->GetWidth() != 0.0f && next->GetHeight() != 0.0f))
    {
        return block;
    }
    // Reused for every call on the thread, so the walk allocates only while the list grows past
    // its largest size so far.
    thread_local std::vector<CBlock*> visited;
    visited.clear();
    visited.push_back(block);
    // Answers the last flattened block of the chain: each step moves on only while the next
    // neighbour has zero width or height.
    while (next != nullptr && (next->GetWidth() == 0.0f || next->GetHeight() == 0.0f))
    {
        if (std::find(visited.begin(), visited.end(), next) != visited.end())
        {
            break;
        }
        block = next;
        visited.push_back(block);
        next = block->GetNeighbour(side);
    }
    return block;
}

} // namespace

// ---- cells ----

bool BlockGrid::Cell::Contains(const CBlock* block) const
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_data[i] == block)
        {
            return true;
        }
    }
    return false;
}

void BlockGrid::Cell::Grow()
{
    // Only a puzzle file or an editor can stack this many blocks on one cell.
    const int32_t capacity = m_capacity * 2;
    std::unique_ptr<CBlock*[]> grown(new CBlock*[capacity]);
    std::copy(m_data, m_data + m_count, grown.get());
    m_heap = std::move(grown);
    m_data = m_heap.get();
    m_capacity = capacity;
}

// Swaps the last entry into the gap, so the order of the other entries changes; answers the index
// the block had, which the journal needs to put it back, or -1 when absent.
int32_t BlockGrid::Cell::Remove(const CBlock* block)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_data[i] == block)
        {
            m_data[i] = m_data[m_count - 1];
            --m_count;
            return i;
        }
    }
    return -1;
}

// Exact inverse of Remove at that index. Example: [A, B, C] minus A leaves [C, B] with C still in
// slot 2; Reinsert(A, 0) copies C to slot 2 and A to slot 0, giving [A, B, C].
void BlockGrid::Cell::Reinsert(CBlock* block, int32_t index)
{
    // Remove moved the last entry into the gap and dropped the last slot, which stays allocated.
    m_data[m_count] = m_data[index];
    m_data[index] = block;
    ++m_count;
}

// ---- grid ----

BlockGrid::BlockGrid() : m_cells(new Cell[8]) {}

BlockGrid::~BlockGrid() = default;

void BlockGrid::Resize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
    {
        return;
    }
    m_width = width;
    m_height = height;
    // Inner cells run from -1 to width (and height) inclusive: a ring of one cell round the board.
    // Example: width 3, height 2 gives 5 × 4 = 20 inner cells and 24 in all.
    m_x0 = -1;
    m_y0 = -1;
    m_x1 = width + 1;
    m_y1 = height + 1;
    m_innerCount = (width + 2) * (height + 2);
    m_totalCount = m_innerCount + 4;
    // The new cells hold no entries, so every block must be added again, and the journal, which
    // points at the old cells, can no longer roll back.
    m_cells.reset(new Cell[m_totalCount]);
    m_entriesInRange = IsSmall();
    SpoilJournal();
}

void BlockGrid::Clear()
{
    for (int32_t i = 0; i < m_totalCount; ++i)
    {
        m_cells[i].Clear();
    }
    m_entriesInRange = IsSmall();
    SpoilJournal();
}

BlockGrid::CellRange BlockGrid::RangeOf(const BaseLib::CRectF& rect)
{
    return RangeInPlace(rect);
}

BlockGrid::CellRange BlockGrid::RangeInPlace(const BaseLib::CRectF& rect)
{
    CellRange range;
#if defined(__SSE2__)
    // The four coordinates at once, by the same truncation as CellIndex and IsWhole, when all are below
    // the size where those take their fast path.
    static_assert(sizeof(BaseLib::CRectF) == 4 * sizeof(float));
    // Loads left, top, right, bottom as lanes 0 to 3, which the static_assert above makes sure are
    // the whole struct.
    const __m128 v = _mm_loadu_ps(&rect.left);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    // Any lane at or above the limit, or NaN, fails the compare and sends all four to the scalar
    // path.
    if (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(FastCoordinateLimit))) == 0xf)
    {
        const __m128i truncated = _mm_cvttps_epi32(v);
        const __m128 back = _mm_cvtepi32_ps(truncated);
        // Minus one where the truncation went up (a negative coordinate between whole numbers).
        alignas(16) int32_t floors[4];
        // The compare mask is -1 in a lane where the truncation went up, so adding it gives the
        // floor.
        _mm_store_si128(reinterpret_cast<__m128i*>(floors),
                        _mm_add_epi32(truncated, _mm_castps_si128(_mm_cmpgt_ps(back, v))));
        const int whole = _mm_movemask_ps(_mm_cmpeq_ps(back, v));
        range.firstX = floors[0];
        range.firstY = floors[1];
        range.lastX = floors[2];
        range.lastY = floors[3];
        // Bits 4 and 8 are the right and bottom lanes. A whole right edge belongs to the next cell
        // unless the rect is flat: rect 1, 2, 3, 4 covers x 1..2 and y 2..3, while a zero-width
        // rect at x = 3 keeps cell 3.
        if ((whole & 4) != 0 && rect.right - rect.left > 0.0f)
        {
            --range.lastX;
        }
        if ((whole & 8) != 0 && rect.bottom - rect.top > 0.0f)
        {
            --range.lastY;
        }
        return range;
    }
#endif
    range.firstX = CellIndex(rect.left);
    range.lastX = CellIndex(rect.right);
    range.firstY = CellIndex(rect.top);
    range.lastY = CellIndex(rect.bottom);
    if (IsWhole(rect.right) && rect.right - rect.left > 0.0f)
    {
        --range.lastX;
    }
    if (IsWhole(rect.bottom) && rect.bottom - rect.top > 0.0f)
    {
        --range.lastY;
    }
    return range;
}

const BlockGrid::Cell* BlockGrid::InnerCell(int32_t x, int32_t y) const
{
    // Row-major with rows of width + 2 cells, offset by the ring; x and y must lie inside the
    // inner cells, which callers check or clamp first.
    return &m_cells[(y - m_y0) * (m_width + 2) + (x - m_x0)];
}

BlockGrid::Cell* BlockGrid::InnerCell(int32_t x, int32_t y)
{
    return &m_cells[(y - m_y0) * (m_width + 2) + (x - m_x0)];
}

// Visits the clamped cells of the range x-major, then the outside cells it reaches: west, north, east,
// south.
template <class Grid, class Visit>
void BlockGrid::ForEachCell(Grid& grid, const CellRange& range, const Visit& visit)
{
    // The range is clamped to the inner cells; a range that lies wholly past one side visits no
    // inner cell, only the outside cell of that side.
    const int32_t xBegin = std::max(range.firstX, grid.m_x0);
    const int32_t xEnd = std::min(range.lastX, grid.m_x1 - 1);
    const int32_t yBegin = std::max(range.firstY, grid.m_y0);
    const int32_t yEnd = std::min(range.lastY, grid.m_y1 - 1);
    for (int32_t x = xBegin; x <= xEnd; ++x)
    {
        for (int32_t y = yBegin; y <= yEnd; ++y)
        {
            visit(*grid.InnerCell(x, y));
        }
    }
    if (range.firstX < grid.m_x0)
    {
        visit(grid.m_cells[grid.m_innerCount + DirectionWest]);
    }
    if (range.firstY < grid.m_y0)
    {
        visit(grid.m_cells[grid.m_innerCount + DirectionNorth]);
    }
    if (range.lastX >= grid.m_x1)
    {
        visit(grid.m_cells[grid.m_innerCount + DirectionEast]);
    }
    if (range.lastY >= grid.m_y1)
    {
        visit(grid.m_cells[grid.m_innerCount + DirectionSouth]);
    }
}

void BlockGrid::AddBlock(CBlock* block)
{
    AddBlock(block, block->GetRect());
}

void BlockGrid::AddBlock(CBlock* block, const BaseLib::CRectF& rect)
{
    // Entered with another rect than its own, or a block whose moves update another grid (or none): its
    // entries may leave its range unseen.
    const BaseLib::CRectF& own = block->GetRect();
    // Once an entry might lie outside its block's range, the flag stays false until Resize or
    // Clear sets it again, and Relocate no longer takes its fast path.
    if (m_entriesInRange &&
        !(block->GetPuzzle() != nullptr && &block->GetPuzzle()->GetGrid() == this && rect.left == own.left &&
          rect.top == own.top && rect.right == own.right && rect.bottom == own.bottom))
    {
        m_entriesInRange = false;
    }
    ForEachCell(*this, RangeOf(rect), [this, block](Cell& cell) {
        // The Contains test keeps a block from being entered twice in one cell when the new range
        // overlaps cells that it is still in.
        if (!cell.Contains(block))
        {
            cell.Append(block);
            // Index -1 marks an append, which RollBack undoes by dropping the cell's last entry.
            Journal(cell, block, -1);
        }
    });
}

void BlockGrid::RemoveBlock(CBlock* block)
{
    RemoveBlock(block, block->GetRect());
}

void BlockGrid::RemoveBlock(CBlock* block, const BaseLib::CRectF& rect)
{
    ForEachCell(*this, RangeOf(rect), [this, block](Cell& cell) {
        // Cells of the range that do not hold the block are skipped and leave no journal entry.
        const int32_t index = cell.Remove(block);
        if (index >= 0)
        {
            Journal(cell, block, index);
        }
    });
}

void BlockGrid::MoveBlock(CBlock* block, const BaseLib::CRectF& oldRect, const BaseLib::CRectF& newRect)
{
    // Removal first, so cells shared by both ranges end up with the block appended at their end,
    // as Relocate's fast path leaves them.
    RemoveBlock(block, oldRect);
    AddBlock(block, newRect);
}

bool BlockGrid::InnerRange(const BaseLib::CRectF& rect, CellRange& range) const
{
#if defined(__SSE2__)
    // RangeInPlace without a branch: the floors, one less at a whole right or bottom edge that closes a
    // positive extent, then all four compared with the inner cells' bounds at once.
    const __m128 v = _mm_loadu_ps(&rect.left);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    if (_mm_movemask_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(FastCoordinateLimit))) == 0xf)
    {
        const __m128i truncated = _mm_cvttps_epi32(v);
        const __m128 back = _mm_cvtepi32_ps(truncated);
        // 0, 0, right - left, bottom - top.
        const __m128 extent = _mm_sub_ps(v, _mm_movelh_ps(v, v));
        const __m128 closing = _mm_and_ps(_mm_cmpeq_ps(back, v), _mm_cmpgt_ps(extent, _mm_setzero_ps()));
        const __m128i cells = _mm_add_epi32(_mm_add_epi32(truncated, _mm_castps_si128(_mm_cmpgt_ps(back, v))),
                                            _mm_castps_si128(closing));
        const __m128i low = _mm_setr_epi32(m_x0, m_y0, INT32_MIN, INT32_MIN);
        const __m128i high = _mm_setr_epi32(INT32_MAX, INT32_MAX, m_x1 - 1, m_y1 - 1);
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(cells, low), _mm_cmpgt_epi32(cells, high));
        alignas(16) int32_t values[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), cells);
        range.firstX = values[0];
        range.firstY = values[1];
        range.lastX = values[2];
        range.lastY = values[3];
        return _mm_movemask_epi8(outside) == 0;
    }
#endif
    range = RangeInPlace(rect);
    return range.firstX >= m_x0 && range.lastX < m_x1 && range.firstY >= m_y0 && range.lastY < m_y1;
}

void BlockGrid::Relocate(CBlock* block, const BaseLib::CRectF& oldRect, const BaseLib::CRectF& newRect)
{
    CellRange from;
    CellRange to;
    // The fast path needs both ranges inside the inner cells and relies on the old range holding
    // every entry of the block, so that after the removal loop the block is in no cell and the
    // appends need no Contains test.
    if (!m_entriesInRange || !InnerRange(oldRect, from) || !InnerRange(newRect, to))
    {
        MoveBlock(block, oldRect, newRect);
        return;
    }
    const int32_t stride = m_width + 2;
    const bool journal = m_journalOn;
    // x-major with the cell pointer stepping one row (stride) per y: the same order as
    // ForEachCell, so the journal and the cell contents match the slow path.
    for (int32_t x = from.firstX; x <= from.lastX; ++x)
    {
        Cell* cell = InnerCell(x, from.firstY);
        for (int32_t y = from.firstY; y <= from.lastY; ++y, cell += stride)
        {
            const int32_t index = cell->Remove(block);
            if (journal && index >= 0)
            {
                Journal(*cell, block, index);
            }
        }
    }
    for (int32_t x = to.firstX; x <= to.lastX; ++x)
    {
        Cell* cell = InnerCell(x, to.firstY);
        for (int32_t y = to.firstY; y <= to.lastY; ++y, cell += stride)
        {
            cell->Append(block);
            if (journal)
            {
                Journal(*cell, block, -1);
            }
        }
    }
}

bool BlockGrid::RollBack()
{
    if (m_journalSpoilt)
    {
        return false;
    }
    // Newest first: an append is undone by dropping the last entry only while the entries added
    // after it are already gone, and each Reinsert needs the cell as it was right after its
    // Remove.
    for (auto entry = m_journal.rbegin(); entry != m_journal.rend(); ++entry)
    {
        if (entry->index < 0)
        {
            entry->cell->DropLast();
        }
        else
        {
            entry->cell->Reinsert(entry->block, entry->index);
        }
    }
    m_journal.clear();
    return true;
}

int64_t BlockGrid::CountCells(const BaseLib::CRectF& rect) const
{
    int64_t count = 0;
    ForEachCell(*this, RangeOf(rect), [&count](const Cell&) { ++count; });
    return count;
}

bool BlockGrid::IsCellEmpty(int32_t x, int32_t y) const
{
    // Cells outside the inner cells answer -1 and so count as empty.
    return GetCellCount(x, y) <= 0;
}

int32_t BlockGrid::GetCellCount(int32_t x, int32_t y) const
{
    if (x < m_x0 || x >= m_x1 || y < m_y0 || y >= m_y1)
    {
        return -1;
    }
    return InnerCell(x, y)->Count();
}

bool BlockGrid::CellContains(int32_t x, int32_t y, const CBlock* block) const
{
    if (x < m_x0 || x >= m_x1 || y < m_y0 || y >= m_y1)
    {
        return false;
    }
    return InnerCell(x, y)->Contains(block);
}

bool BlockGrid::OutsideCellContains(BlockDirection d, const CBlock* block) const
{
    // Only the four sides index an outside cell; any other direction answers false.
    if (d < DirectionNorth || d > DirectionEast)
    {
        return false;
    }
    return m_cells[m_innerCount + d].Contains(block);
}

void BlockGrid::CollectBlocksInRect(const BaseLib::CRectF& rect, std::vector<CBlock*>& list,
                                    bool solidOnly) const
{
    list.clear();
    // Walks every cell, inner and outside, instead of the rect's range; whether a block is listed
    // rests on its own rect's Intersects test alone.
    for (int32_t i = 0; i < m_totalCount; ++i)
    {
        const Cell& cell = m_cells[i];
        for (int32_t k = 0; k < cell.Count(); ++k)
        {
            CBlock* block = cell.At(k);
            if ((!solidOnly || block->IsSolid()) && block->GetRect().Intersects(rect))
            {
                list.push_back(block);
            }
        }
    }
}

int32_t BlockGrid::CollectBlocksInDirection(const BaseLib::CRectF& rect, BlockDirection d,
                                            std::vector<CBlock*>& list) const
{
    list.clear();
    CellRange range = RangeOf(rect);
    switch (d)
    {
    case DirectionNorth:
        // A block that touches a whole edge lies only in the next cell over. Example: rect top 2
        // covers from row 2, while a block with bottom 2 covers rows up to 1, so the range reaches
        // up to row 1.
        if (IsWhole(rect.top))
        {
            --range.firstY;
        }
        break;
    case DirectionSouth:
        if (IsWhole(rect.bottom))
        {
            ++range.lastY;
        }
        break;
    case DirectionWest:
        if (IsWhole(rect.left))
        {
            --range.firstX;
        }
        break;
    case DirectionEast:
        if (IsWhole(rect.right))
        {
            ++range.lastX;
        }
        break;
    default:
        return 0;
    }
    ForEachCell(*this, range, [&](const Cell& cell) {
        for (int32_t k = 0; k < cell.Count(); ++k)
        {
            CBlock* block = cell.At(k);
            if (!block->IsSolid())
            {
                continue;
            }
            const BaseLib::CRectF& r = block->GetRect();
            bool touches = false;
            switch (d)
            {
            case DirectionNorth:
                // Touching means exactly equal edges; the widened range is what limits the match
                // along the other axis.
                touches = r.bottom == rect.top;
                break;
            case DirectionSouth:
                touches = r.top == rect.bottom;
                break;
            case DirectionWest:
                touches = r.right == rect.left;
                break;
            default:
                touches = r.left == rect.right;
                break;
            }
            if (touches)
            {
                list.push_back(block);
            }
        }
    });
    return static_cast<int32_t>(list.size());
}

CBlock* BlockGrid::FindNearestInStrip(const BaseLib::CRectF& strip, BlockDirection side, float& gap) const
{
    return FindNearestInStrip(strip, side, gap, nullptr, nullptr);
}

CBlock* BlockGrid::FindNearestInStrip(const BaseLib::CRectF& strip, BlockDirection side, float& gap,
                                      const MoveSet* set, const CBlock* piece) const
{
    // When no block qualifies, gap comes back as the float maximum and the result is null.
    float best = std::numeric_limits<float>::max();
    CBlock* result = nullptr;
    ForEachCell(*this, RangeOf(strip), [&](const Cell& cell) {
        for (int32_t k = 0; k < cell.Count(); ++k)
        {
            CBlock* block = cell.At(k);
            if (!block->IsSolid())
            {
                continue;
            }
            const BaseLib::CRectF& r = block->GetRect();
            const float left = std::max(r.left, strip.left);
            const float top = std::max(r.top, strip.top);
            const float right = std::min(r.right, strip.right);
            const float bottom = std::min(r.bottom, strip.bottom);
            // Only a positive overlap with the strip counts: a block that merely touches it, or a
            // flat one, is passed over here.
            if (!(right - left > 0.0f) || !(bottom - top > 0.0f))
            {
                continue;
            }
            float g;
            // The gap runs from the strip's edge named by side to the overlap. Example, North:
            // strip from y 0 to 2, block from 1 to 3, overlap top 1, gap 1.
            switch (side)
            {
            case DirectionNorth:
                g = top - strip.top;
                break;
            case DirectionSouth:
                g = strip.bottom - bottom;
                break;
            case DirectionWest:
                g = left - strip.left;
                break;
            default:
                g = strip.right - right;
                break;
            }
            // Only a strictly smaller gap wins, so on a tie the block visited first stays; the
            // cheap test runs before the set and piece lookups.
            if (!(g < best))
            {
                continue;
            }
            if ((set != nullptr && set->Contains(block)) ||
                (piece != nullptr && piece->LinkSetContains(block)))
            {
                continue;
            }
            // A block reached through flattened neighbours stands in for the one found, and is
            // refused too when it is already in the move set or the piece.
            CBlock* found = PassThroughFlattened(block, side);
            if (found != block && ((set != nullptr && set->Contains(found)) ||
                                   (piece != nullptr && piece->LinkSetContains(found))))
            {
                continue;
            }
            best = g;
            result = found;
        }
    });
    gap = best;
    return result;
}

bool BlockGrid::CheckConsistency() const
{
    // With every entry known to be in range the scan cannot fail, so release builds skip it and
    // answer true.
    if (m_entriesInRange)
    {
        // A cell of a block's range always passes the test below (for every rect, on a grid whose cell
        // coordinates are exact floats).
        assert(ScanConsistency());
        return true;
    }
    return ScanConsistency();
}

bool BlockGrid::ScanConsistency() const
{
    for (int32_t y = m_y0; y < m_y1; ++y)
    {
        for (int32_t x = m_x0; x < m_x1; ++x)
        {
            const Cell& cell = *InnerCell(x, y);
            const BaseLib::CRectF square(static_cast<float>(x), static_cast<float>(y),
                                         static_cast<float>(x + 1), static_cast<float>(y + 1));
            for (int32_t k = 0; k < cell.Count(); ++k)
            {
                const BaseLib::CRectF& r = cell.At(k)->GetRect();
                // Flat blocks are not checked in inner cells.
                const bool positive = r.right - r.left > 0.0f && r.bottom - r.top > 0.0f;
                const bool cornerInside = r.left >= square.left && r.left <= square.right &&
                                          r.top >= square.top && r.top <= square.bottom;
                // An entry passes when its block's rect meets the cell's square or its top-left
                // corner lies in the closed square.
                if (positive && !r.Intersects(square) && !cornerInside)
                {
                    return false;
                }
            }
        }
    }
    const float width = static_cast<float>(m_width);
    const float height = static_cast<float>(m_height);
    const Cell& west = m_cells[m_innerCount + DirectionWest];
    for (int32_t k = 0; k < west.Count(); ++k)
    {
        // West and north entries must reach below coordinate 0.
        if (west.At(k)->GetRect().left >= 0.0f)
        {
            return false;
        }
    }
    const Cell& north = m_cells[m_innerCount + DirectionNorth];
    for (int32_t k = 0; k < north.Count(); ++k)
    {
        if (north.At(k)->GetRect().top >= 0.0f)
        {
            return false;
        }
    }
    const Cell& east = m_cells[m_innerCount + DirectionEast];
    for (int32_t k = 0; k < east.Count(); ++k)
    {
        const BaseLib::CRectF& r = east.At(k)->GetRect();
        // East and south entries must end past the board, or exactly on its edge only when flat on
        // that axis.
        if (r.right < width || (r.right == width && r.right - r.left != 0.0f))
        {
            return false;
        }
    }
    const Cell& south = m_cells[m_innerCount + DirectionSouth];
    for (int32_t k = 0; k < south.Count(); ++k)
    {
        const BaseLib::CRectF& r = south.At(k)->GetRect();
        if (r.bottom < height || (r.bottom == height && r.bottom - r.top != 0.0f))
        {
            return false;
        }
    }
    return true;
}
