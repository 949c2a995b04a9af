#pragma once

#include "foundation/Point.h"
#include "foundation/Rect.h"

#include <cstdint>
#include <vector>

// What a canvas's tiles cover: which of a tile's texels show and which are opaque, and from that the
// rectangles the canvas draws without blending and with it. Plain computation on texels and rectangles;
// the canvas (CQenUILibCanvas) does the device work around it.
namespace GameLib
{

// What a block of 0xAARRGGBB texels holds, by alpha (in the block's own pixels).
struct TexelOpacity
{
    // Whether any texel has alpha.
    bool shows = false;
    // One of the largest rectangles whose texels all have full alpha; empty where it would cover less
    // than a quarter of the block (it then saves less blending than its bands' quads cost).
    BaseLib::CRect opaque;
    // Which parts of the block around opaque hold any alpha: bit i the i-th part that
    // BaseLib::ForEachPieceOutside lists. 0 while opaque is empty.
    std::uint8_t bandsShowing = 0;
};

// Reads a block's TexelOpacity in one pass over its texels. Keeps its scratch between blocks: blocks no
// larger than the largest read before allocate nothing.
class COpacityReader
{
public:
    // texels: the block's top-left texel; pitch: bytes from a row to the next. Width and height at least 1.
    TexelOpacity Read(const void* texels, std::int32_t pitch, std::int32_t width, std::int32_t height);

private:
    // Columns [start, next segment's start) in a run of full alpha since row top (-1: in none). On the
    // stack of the search, top holds a height.
    struct Segment
    {
        std::int32_t start;
        std::int32_t top;
    };

    // Runs of full alpha of one row, as [begin, end) pairs, those narrower than a quarter of the row
    // left out; the row's first and last texel with any alpha (-1, -1 for a row without).
    void ReadRow(const std::uint32_t* row, std::int32_t width, std::vector<std::int32_t>& runs,
                 std::int32_t& first, std::int32_t& last) const;
    // m_columns for row y from its runs.
    void UpdateColumns(const std::vector<std::int32_t>& runs, std::int32_t y, std::int32_t width);
    // The largest rectangle under the runs ending at row y, if larger than best.
    void FindLargest(std::int32_t y, std::int32_t width, std::int64_t& bestArea, BaseLib::CRect& best);

    std::vector<std::int32_t> m_runs;
    std::vector<std::int32_t> m_previousRuns;
    std::vector<Segment> m_columns;
    std::vector<Segment> m_updated;
    std::vector<Segment> m_stack;
    std::vector<std::int32_t> m_first;
    std::vector<std::int32_t> m_last;
};

// One 128 × 128 piece of a canvas: the part copied to video memory at once when something in it changed,
// and the part whose texels the canvas sorts into those it draws with and without blending.
struct CanvasTile
{
    std::uint8_t dirty = 0; // 1: copy from the staging texture before the next draw
    std::int32_t width = 0; // the tile's part of the canvas; the last column and row are narrower
    std::int32_t height = 0;
    std::int32_t x = 0; // origin in the canvas
    std::int32_t y = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t firstIndex = 0;   // 6 × tile index
    std::int32_t contentState = 0; // 0 after a visible change, 2 after a transparent-only change
    // Whether a texel of the tile's last upload has any alpha. A tile without one leaves the picture as
    // it is and is not drawn (while the canvas is at full brightness: a dimmed one darkens through it).
    bool shows = true;
    // Of the tile's last upload, in canvas pixels: its TexelOpacity's opaque rectangle and bands. Where
    // the canvas lands pixel for pixel at full levels the rectangle covers what lies behind it and is
    // drawn without blending, the bands that show with it. A tile without such a rectangle is one band,
    // the whole tile.
    BaseLib::CRect opaqueArea;
    std::uint8_t bandsShowing = 0;
};

// The rectangles a canvas draws its tiles with (canvas pixels), none overlapping another.
struct CoverRects
{
    std::vector<BaseLib::CRect> opaque; // drawn without blending where that is exact
    std::vector<BaseLib::CRect> bands;  // the rest that shows
    // PlanCoverRects' own: the pieces left where a hidden rectangle is taken out.
    std::vector<BaseLib::CRect> scratch;
};

// The opaque rectangles of the tiles that show and the bands that show (a tile without an opaque
// rectangle: the whole tile), each kind joined where two share an edge, less the hidden rectangles, which
// are given in screen pixels with the canvas's pixel (0, 0) at origin. Fills out, which it empties first;
// its lists keep their storage between calls, so a plan that needs no more rectangles than an earlier one
// allocates nothing.
void PlanCoverRects(const std::vector<CanvasTile>& tiles, const std::vector<BaseLib::CRect>& hidden,
                    BaseLib::CPoint origin, CoverRects& out);

} // namespace GameLib
