/*
 * Keeps a list of rectangles in a UILib::CRectArray and edits it as an area. AddRect pushes the
 * new rectangle onto a scratch CRectList used as a stack, and keeps only those pieces that no held
 * rectangle covers. RemoveRect rebuilds the whole list into a fresh one and swaps storage with it
 * at the end. In both edits, ForEachPieceOutside is handed a rectangle and another one and reports
 * each resulting part through a callback, which feeds that part back into a list. MergeSharedEdges
 * works on the raw array, so MergeAdjacent can shrink the count in place.
 */
#include "foundation/RectList.h"

#include <algorithm>

namespace BaseLib
{

namespace
{

// Coinciding edges still count as contained: outer (0,0,10,10) contains inner (2,2,10,10).
bool Contains(const CRect& outer, const CRect& inner)
{
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

} // namespace

bool CRectList::GetNext(std::uint32_t& position, CRect& rect) const
{
    // position is a plain index. At the end it is left unchanged, so repeated calls keep answering
    // false.
    if (position >= m_rects.GetCount())
    {
        return false;
    }
    rect = m_rects[position];
    ++position;
    return true;
}

void CRectList::AppendUnchecked(const CRect& rect)
{
    // No empty or overlap test is made here, so each caller must keep the invariant it needs.
    const std::uint32_t index = m_rects.GetCount();
    m_rects.SetSize(index + 1);
    m_rects[index] = rect;
}

void CRectList::AddRect(const CRect& rect)
{
    if (rect.IsEmpty())
    {
        return;
    }
    // With nothing held there is nothing to split against, so the rectangle goes in whole.
    if (m_rects.GetCount() == 0)
    {
        AppendUnchecked(rect);
        return;
    }
    CRectList stack;
    stack.AppendUnchecked(rect);
    CRect piece;
    // Each popped piece is tested again from the first held rectangle, including pieces appended
    // earlier in this same call.
    while (stack.PopBack(piece))
    {
        bool overlapped = false;
        for (std::uint32_t i = 0; i < m_rects.GetCount(); ++i)
        {
            const CRect held = m_rects[i];
            if (!held.Intersects(piece))
            {
                continue;
            }
            overlapped = true;
            // A piece lying wholly inside a held rectangle is dropped. Otherwise its parts outside
            // that rectangle go back on the stack, to be tested against the rest of the list.
            if (!Contains(held, piece))
            {
                ForEachPieceOutside(piece, held,
                                    [&stack](const CRect& part) { stack.AppendUnchecked(part); });
            }
            // Only the first overlap is handled here; the parts it produced are retested from
            // index 0 when they are popped.
            break;
        }
        if (!overlapped)
        {
            AppendUnchecked(piece);
        }
    }
}

void CRectList::RemoveRect(const CRect& rect)
{
    if (rect.IsEmpty())
    {
        return;
    }
    // Built apart from m_rects so that the loop reads the old list unchanged while it runs.
    CRectList remaining;
    for (std::uint32_t i = 0; i < m_rects.GetCount(); ++i)
    {
        const CRect held = m_rects[i];
        if (held.Intersects(rect))
        {
            ForEachPieceOutside(held, rect,
                                [&remaining](const CRect& part) { remaining.AppendUnchecked(part); });
        }
        else
        {
            // Untouched rectangles go through AddRect, so they are tested against the parts
            // already placed in remaining.
            remaining.AddRect(held);
        }
    }
    m_rects.Swap(remaining.m_rects);
}

void CRectList::Append(const CRectList& other)
{
    // Index-based with the count taken first, so appending a list to itself copies it once.
    const std::uint32_t count = other.m_rects.GetCount();
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const CRect rect = other.m_rects[i];
        if (!rect.IsEmpty())
        {
            AppendUnchecked(rect);
        }
    }
}

void CRectList::MergeAdjacent()
{
    if (m_rects.GetCount() >= 2)
    {
        m_rects.SetSize(MergeSharedEdges(m_rects.GetData(), m_rects.GetCount()));
    }
}

std::uint32_t MergeSharedEdges(CRect* rects, std::uint32_t count)
{
    // Removal copies the last rectangle into the gap and shrinks count, so the order of the
    // rectangles is not kept.
    const auto removeAt = [&](std::uint32_t index) { rects[index] = rects[--count]; };
    bool merged = count >= 2;
    // Both passes repeat while either one merged, because a join can create a new whole-edge
    // match.
    while (merged)
    {
        merged = false;
        // Horizontal pass: a rectangle with the same top and bottom starting at A's right joins A.
        for (std::uint32_t i = 0; i < count; ++i)
        {
            for (std::uint32_t j = 0; j < count; ++j)
            {
                const CRect& a = rects[i];
                const CRect& b = rects[j];
                // Only exact edge matches are joined: (0,0,5,5) and (5,0,9,5) become (0,0,9,5),
                // while an L-shaped pair is left alone. The references a and b are taken afresh on
                // each step, so they see earlier merges.
                if (j != i && b.top == a.top && b.bottom == a.bottom && b.left == a.right)
                {
                    rects[i].right = b.right;
                    removeAt(j);
                    merged = true;
                    break;
                }
            }
        }
        // Vertical pass: a rectangle with the same left and right starting at A's bottom joins A.
        for (std::uint32_t i = 0; i < count; ++i)
        {
            for (std::uint32_t j = 0; j < count; ++j)
            {
                const CRect& a = rects[i];
                const CRect& b = rects[j];
                if (j != i && b.left == a.left && b.right == a.right && b.top == a.bottom)
                {
                    rects[i].bottom = b.bottom;
                    removeAt(j);
                    merged = true;
                    break;
                }
            }
        }
    }
    return count;
}

bool CRectList::PopBack(CRect& rect)
{
    const std::uint32_t count = m_rects.GetCount();
    if (count == 0)
    {
        return false;
    }
    rect = m_rects[count - 1];
    m_rects.SetSize(count - 1);
    return true;
}

void CRectList::AddPiece(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    const CRect rect(left, top, right, bottom);
    if (!rect.IsEmpty())
    {
        AppendUnchecked(rect);
    }
}

} // namespace BaseLib
