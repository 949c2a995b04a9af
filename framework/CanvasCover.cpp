#include "framework/CanvasCover.h"

#include "foundation/RectList.h"

#include <algorithm>
#include <bit>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace GameLib
{

namespace
{

constexpr std::uint32_t kFullAlpha = 0xFF000000u;
// Texels whose alpha is read into one mask.
constexpr std::int32_t kGroup = 32;

// Bit i of full and of shows: whether texel i (i < count <= 32) has full alpha and any alpha.
void AlphaMasks(const std::uint32_t* texels, std::int32_t count, std::uint32_t& full, std::uint32_t& shows)
{
    full = 0;
    shows = 0;
    std::int32_t i = 0;
#if defined(__SSE2__)
    // Sixteen texels a step: each alpha compared with full and with none, the answers packed into one
    // byte a texel and their top bits gathered.
    const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(kFullAlpha));
    const __m128i none = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16)
    {
        __m128i alpha[4];
        for (int q = 0; q < 4; ++q)
        {
            alpha[q] = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i + 4 * q)),
                                     alphaBits);
        }
        const auto gather = [&](const __m128i& to) {
            const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(alpha[0], to), _mm_cmpeq_epi32(alpha[1], to));
            const __m128i high =
                _mm_packs_epi32(_mm_cmpeq_epi32(alpha[2], to), _mm_cmpeq_epi32(alpha[3], to));
            return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
        };
        full |= gather(alphaBits) << i;
        shows |= (~gather(none) & 0xFFFFu) << i;
    }
#endif
    for (; i < count; ++i)
    {
        const std::uint32_t alpha = texels[i] & kFullAlpha;
        full |= static_cast<std::uint32_t>(alpha == kFullAlpha) << i;
        shows |= static_cast<std::uint32_t>(alpha != 0) << i;
    }
}

BaseLib::CRect Moved(const BaseLib::CRect& rect, std::int32_t dx, std::int32_t dy)
{
    return BaseLib::CRect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

} // namespace

void COpacityReader::ReadRow(const std::uint32_t* row, std::int32_t width, std::vector<std::int32_t>& runs,
                             std::int32_t& first, std::int32_t& last) const
{
    runs.clear();
    first = -1;
    last = -1;
    std::int32_t runStart = -1;
    // A rectangle narrower than a quarter of the block covers less than a quarter of it: shorter runs
    // are left out, which spares the search the many short runs of text and edges.
    const auto endRun = [&](std::int32_t end) {
        if (4 * (end - runStart) >= width)
        {
            runs.push_back(runStart);
            runs.push_back(end);
        }
        runStart = -1;
    };
    // Up to 32 texels from x at a time: bit i of full and of shows tells whether texel x + i has full
    // alpha and any alpha.
    const auto take = [&](std::int32_t x, std::int32_t count, std::uint32_t full, std::uint32_t shows) {
        const std::uint32_t all = count == 32 ? ~0u : (1u << count) - 1;
        if (shows != 0)
        {
            first = first < 0 ? x + std::countr_zero(shows) : first;
            last = x + 31 - std::countl_zero(shows);
        }
        std::int32_t i = 0;
        while (i < count)
        {
            // The next texel from i where the run starts (in none) or ends (in one).
            const std::uint32_t from = all & ~((1u << i) - 1);
            const std::uint32_t edges = (runStart < 0 ? full : ~full) & from;
            if (edges == 0)
            {
                break;
            }
            i = std::countr_zero(edges);
            if (runStart < 0)
            {
                runStart = x + i;
            }
            else
            {
                endRun(x + i);
            }
        }
    };
    for (std::int32_t x = 0; x < width; x += kGroup)
    {
        const std::int32_t count = std::min(kGroup, width - x);
        std::uint32_t full = 0;
        std::uint32_t shows = 0;
        AlphaMasks(row + x, count, full, shows);
        take(x, count, full, shows);
    }
    if (runStart >= 0)
    {
        endRun(width);
    }
}

void COpacityReader::UpdateColumns(const std::vector<std::int32_t>& runs, std::int32_t y, std::int32_t width)
{
    m_updated.clear();
    const auto add = [this](std::int32_t start, std::int32_t top) {
        if (m_updated.empty() || m_updated.back().top != top)
        {
            m_updated.push_back({start, top});
        }
    };
    // Columns in a run keep the top of the run they were in, or start one at y.
    const auto continued = [y](const Segment& segment) { return segment.top >= 0 ? segment.top : y; };
    std::size_t segment = 0;
    std::int32_t x = 0;
    for (std::size_t r = 0; r < runs.size(); r += 2)
    {
        const std::int32_t begin = runs[r];
        const std::int32_t end = runs[r + 1];
        if (begin > x)
        {
            add(x, -1);
        }
        while (segment + 1 < m_columns.size() && m_columns[segment + 1].start <= begin)
        {
            ++segment;
        }
        add(begin, continued(m_columns[segment]));
        while (segment + 1 < m_columns.size() && m_columns[segment + 1].start < end)
        {
            ++segment;
            add(m_columns[segment].start, continued(m_columns[segment]));
        }
        x = end;
    }
    if (x < width)
    {
        add(x, -1);
    }
    std::swap(m_columns, m_updated);
}

void COpacityReader::FindLargest(std::int32_t y, std::int32_t width, std::int64_t& bestArea,
                                 BaseLib::CRect& best)
{
    // Heights of the runs ending at row y; the stack holds segments of rising height, each reaching
    // right to the current one.
    m_stack.clear();
    for (std::size_t i = 0; i <= m_columns.size(); ++i)
    {
        const bool inside = i < m_columns.size();
        const std::int32_t x = inside ? m_columns[i].start : width;
        const std::int32_t height = inside && m_columns[i].top >= 0 ? y + 1 - m_columns[i].top : 0;
        std::int32_t start = x;
        while (!m_stack.empty() && m_stack.back().top >= height)
        {
            const Segment top = m_stack.back();
            m_stack.pop_back();
            const std::int64_t area = static_cast<std::int64_t>(top.top) * (x - top.start);
            if (area > bestArea)
            {
                bestArea = area;
                best = BaseLib::CRect(top.start, y + 1 - top.top, x, y + 1);
            }
            start = top.start;
        }
        m_stack.push_back({start, height});
    }
}

TexelOpacity COpacityReader::Read(const void* texels, std::int32_t pitch, std::int32_t width,
                                  std::int32_t height)
{
    TexelOpacity result;
    if (width < 1 || height < 1)
    {
        return result;
    }
    const auto columns = static_cast<std::size_t>(width);
    m_runs.reserve(columns + 1);
    m_previousRuns.reserve(columns + 1);
    m_updated.reserve(columns + 1);
    m_stack.reserve(columns + 2);
    m_first.resize(static_cast<std::size_t>(height));
    m_last.resize(static_cast<std::size_t>(height));
    m_columns.assign(1, {0, -1});
    m_previousRuns.clear();

    // Row by row, where the run of full alpha ending in each column began (as segments of columns that
    // share it) and the largest rectangle under the runs. A row with the previous row's runs continues
    // every one of them, so the rectangles ending on the previous row are smaller than some ending on
    // it, and nothing changes but the row.
    std::int64_t bestArea = 0;
    BaseLib::CRect best;
    const auto* bytes = static_cast<const std::uint8_t*>(texels);
    for (std::int32_t y = 0; y < height; ++y)
    {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * pitch);
        const auto index = static_cast<std::size_t>(y);
        ReadRow(row, width, m_runs, m_first[index], m_last[index]);
        result.shows = result.shows || m_first[index] >= 0;
        if (y == 0 || m_runs != m_previousRuns)
        {
            if (y > 0)
            {
                FindLargest(y - 1, width, bestArea, best);
            }
            UpdateColumns(m_runs, y, width);
            std::swap(m_runs, m_previousRuns);
        }
    }
    FindLargest(height - 1, width, bestArea, best);

    if (4 * bestArea < static_cast<std::int64_t>(width) * height)
    {
        return result;
    }
    result.opaque = best;
    // Every part around the rectangle spans the block's left or right edge (or both), so a row's first
    // and last texel with alpha tell whether it holds any.
    std::uint8_t bit = 1;
    BaseLib::ForEachPieceOutside(BaseLib::CRect(0, 0, width, height), best, [&](const BaseLib::CRect& part) {
        for (std::int32_t y = part.top; y < part.bottom; ++y)
        {
            const std::int32_t first = m_first[static_cast<std::size_t>(y)];
            const std::int32_t last = m_last[static_cast<std::size_t>(y)];
            if (first >= 0 && first < part.right && last >= part.left)
            {
                result.bandsShowing |= bit;
                break;
            }
        }
        bit = static_cast<std::uint8_t>(bit << 1);
    });
    return result;
}

namespace
{

// Takes hole out of the rectangles: each one it overlaps is replaced by its pieces outside it, gathered
// in scratch and copied back, so that each list keeps its own storage.
void TakeOut(std::vector<BaseLib::CRect>& rects, const BaseLib::CRect& hole,
             std::vector<BaseLib::CRect>& scratch)
{
    if (hole.IsEmpty())
    {
        return;
    }
    scratch.clear();
    for (const BaseLib::CRect& held : rects)
    {
        if (held.Intersects(hole))
        {
            BaseLib::ForEachPieceOutside(held, hole,
                                         [&](const BaseLib::CRect& piece) { scratch.push_back(piece); });
        }
        else
        {
            scratch.push_back(held);
        }
    }
    rects.assign(scratch.begin(), scratch.end());
}

void MergeSharedEdges(std::vector<BaseLib::CRect>& rects)
{
    rects.resize(BaseLib::MergeSharedEdges(rects.data(), static_cast<std::uint32_t>(rects.size())));
}

} // namespace

void PlanCoverRects(const std::vector<CanvasTile>& tiles, const std::vector<BaseLib::CRect>& hidden,
                    BaseLib::CPoint origin, CoverRects& out)
{
    out.opaque.clear();
    out.bands.clear();
    for (const CanvasTile& tile : tiles)
    {
        if (!tile.shows)
        {
            continue;
        }
        const BaseLib::CRect whole(tile.left, tile.top, tile.right, tile.bottom);
        if (tile.opaqueArea.IsEmpty())
        {
            out.bands.push_back(whole);
            continue;
        }
        out.opaque.push_back(tile.opaqueArea);
        std::uint8_t bit = 1;
        BaseLib::ForEachPieceOutside(whole, tile.opaqueArea, [&](const BaseLib::CRect& band) {
            if ((tile.bandsShowing & bit) != 0)
            {
                out.bands.push_back(band);
            }
            bit = static_cast<std::uint8_t>(bit << 1);
        });
    }
    MergeSharedEdges(out.opaque);
    MergeSharedEdges(out.bands);
    for (std::vector<BaseLib::CRect>* rects : {&out.opaque, &out.bands})
    {
        for (const BaseLib::CRect& screen : hidden)
        {
            TakeOut(*rects, Moved(screen, -origin.x, -origin.y), out.scratch);
        }
    }
}

} // namespace GameLib
