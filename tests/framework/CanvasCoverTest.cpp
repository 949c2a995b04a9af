/*
 * Tests the opacity reader and the cover planner. The OpacityReader tests turn text drawings or
 * random fills into 32-bit texels and check what Read reports: whether any texel shows, the
 * largest fully opaque rectangle, and one bit per non-empty part around that rectangle that holds
 * a non-clear texel. A randomised test checks these results against a brute-force search of every
 * rectangle. The CoverRects tests feed tiles carrying such results to PlanCoverRects and compare
 * the joined opaque rectangles and showing bands, after sorting, against expected lists; they also
 * check that planning again reuses the output lists' storage.
 */
#include "framework/CanvasCover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using BaseLib::CRect;
using GameLib::CanvasTile;
using GameLib::COpacityReader;
using GameLib::TexelOpacity;

namespace
{

// A block of texels drawn as text: '#' full alpha, '+' half alpha, '.' none.
struct Block
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> texels;
};

Block BlockOf(const std::vector<std::string>& rows)
{
    Block block;
    block.height = static_cast<std::int32_t>(rows.size());
    // Width is taken from the first row, so rows must be non-empty and all of the same length.
    block.width = static_cast<std::int32_t>(rows.front().size());
    for (const std::string& row : rows)
    {
        for (char texel : row)
        {
            // The top byte is alpha: '#' gives 0xFF, '+' gives 0x80 and anything else gives 0. The
            // clear texel carries white colour bits, which must not make it count.
            block.texels.push_back(texel == '#' ? 0xFF102030u : texel == '+' ? 0x80102030u : 0x00FFFFFFu);
        }
    }
    return block;
}

TexelOpacity Read(COpacityReader& reader, const Block& block)
{
    // Pitch is in bytes, four per texel, with the rows packed.
    return reader.Read(block.texels.data(), block.width * 4, block.width, block.height);
}

TEST(OpacityReader, FindsTheLargestOpaqueRectangleAndTheBandsAroundItThatShow)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        bool shows;
        CRect opaque;
        int bands; // bit i: the i-th part around opaque (above, below, left, right; empty ones skipped)
    };
    // Worked examples. In the L, the bottom row (10 × 1 = 10) beats the left column (2 × 4 = 8),
    // and only the part above it is non-empty and holds '#', which gives bit 0. In the quarter
    // case, the best rectangle is 2 × 1 = 2 of 16 texels, and 4 × 2 < 16 means no rectangle. In
    // the hole case, the right strip (3 × 5 = 15) beats the two rows above the hole (6 × 2 = 12).
    // In the tail case, the clear left part is bit 0 and stays off, while the half-alpha right
    // part sets bit 1.
    const Case cases[] = {
        {"no alpha", {"......", "......"}, false, CRect(), 0},
        {"all opaque", {"####", "####", "####"}, true, CRect(0, 0, 4, 3), 0},
        {"opaque inside a clear rim", {"......", ".####.", ".####.", "......"}, true, CRect(1, 1, 5, 3), 0},
        {"opaque inside a half-transparent rim",
         {"++++++", "+####+", "+####+", "++++++"},
         true,
         CRect(1, 1, 5, 3),
         0b1111},
        {"a half-transparent texel leaves the wider side, its band on the right",
         {"########", "########", "#####+##", "########"},
         true,
         CRect(0, 0, 5, 4),
         0b1},
        {"an L: the longer arm, the rest above it",
         {"##........", "##........", "##........", "##########"},
         true,
         CRect(0, 3, 10, 4),
         0b1},
        {"less than a quarter opaque: no rectangle", {"++++", "+##+", "++++", "++++"}, true, CRect(), 0},
        {"rows read eight texels at a time, with a tail",
         {"...################++", "...################++", "...################++"},
         true,
         CRect(3, 0, 19, 3),
         0b10},
        {"a hole: the widest part beside it",
         {"######", "######", "##.###", "######", "######"},
         true,
         CRect(3, 0, 6, 5),
         0b1},
    };
    // One reader serves every case, so any state it keeps between reads must not change later
    // results.
    COpacityReader reader;
    for (const Case& c : cases)
    {
        const TexelOpacity opacity = Read(reader, BlockOf(c.rows));
        EXPECT_EQ(c.shows, opacity.shows) << c.what;
        EXPECT_EQ(c.opaque, opacity.opaque) << c.what;
        EXPECT_EQ(c.bands, opacity.bandsShowing) << c.what;
    }
}

// Random blocks of overlapping rectangles and stray texels, some wider than a mask of 32 texels, read
// with a pitch wider than the block (the texels past its width are opaque and must not count), against
// a search of every rectangle.
TEST(OpacityReader, AgreesWithASearchOfEveryRectangleOnRandomBlocks)
{
    // The fixed seed makes each round reproducible; the round number in the message identifies a
    // failure.
    std::mt19937 random(195);
    COpacityReader reader;
    for (int round = 0; round < 150; ++round)
    {
        const std::int32_t width = 1 + static_cast<std::int32_t>(random() % 40);
        const std::int32_t height = 1 + static_cast<std::int32_t>(random() % 24);
        const std::int32_t stride = width + 3;
        // Each row has three extra texels past the width, left at 0xFFFFFFFF (opaque) and never
        // overwritten. If the reader counted them, the opaque area it finds could run past the
        // block's edge.
        std::vector<std::uint32_t> texels(static_cast<std::size_t>(stride * height), 0xFFFFFFFFu);
        const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t& {
            return texels[static_cast<std::size_t>(y * stride + x)];
        };
        // Clear, partial (alpha 0x40) and opaque; only the alpha byte differs between them.
        const std::uint32_t kinds[3] = {0x00000000u, 0x40000000u, 0xFF000000u};
        const std::uint32_t background = kinds[random() % 3];
        for (std::int32_t y = 0; y < height; ++y)
        {
            for (std::int32_t x = 0; x < width; ++x)
            {
                at(x, y) = background;
            }
        }
        for (int piece = 0; piece < 4; ++piece)
        {
            const std::int32_t left = static_cast<std::int32_t>(random() % width);
            const std::int32_t top = static_cast<std::int32_t>(random() % height);
            // right falls in left+1..width, so each piece has at least one texel and stays inside
            // the block; bottom works the same way.
            const std::int32_t right = left + 1 + static_cast<std::int32_t>(random() % (width - left));
            const std::int32_t bottom = top + 1 + static_cast<std::int32_t>(random() % (height - top));
            const std::uint32_t kind = kinds[random() % 3];
            for (std::int32_t y = top; y < bottom; ++y)
            {
                for (std::int32_t x = left; x < right; ++x)
                {
                    at(x, y) = kind;
                }
            }
        }
        for (int stray = 0; stray < 3; ++stray)
        {
            at(static_cast<std::int32_t>(random() % width), static_cast<std::int32_t>(random() % height)) =
                kinds[random() % 3];
        }
        // Whether every texel of r has an alpha that passes.
        const auto every = [&](const CRect& r, auto passes) {
            for (std::int32_t y = r.top; y < r.bottom; ++y)
            {
                for (std::int32_t x = r.left; x < r.right; ++x)
                {
                    if (!passes(at(x, y) >> 24))
                    {
                        return false;
                    }
                }
            }
            return true;
        };
        const auto opaque = [](std::uint32_t alpha) { return alpha == 0xFF; };
        const auto clear = [](std::uint32_t alpha) { return alpha == 0; };
        // Brute force over every top-left and bottom-right pair. The cheap area test runs first,
        // so rectangles that cannot beat the current best are never scanned.
        std::int64_t largest = 0;
        for (std::int32_t top = 0; top < height; ++top)
        {
            for (std::int32_t left = 0; left < width; ++left)
            {
                for (std::int32_t bottom = top + 1; bottom <= height; ++bottom)
                {
                    for (std::int32_t right = left + 1; right <= width; ++right)
                    {
                        const std::int64_t area = static_cast<std::int64_t>(right - left) * (bottom - top);
                        if (area > largest && every(CRect(left, top, right, bottom), opaque))
                        {
                            largest = area;
                        }
                    }
                }
            }
        }

        const TexelOpacity opacity = reader.Read(texels.data(), stride * 4, width, height);
        const std::string what =
            "round " + std::to_string(round) + ", " + std::to_string(width) + " × " + std::to_string(height);
        EXPECT_EQ(!every(CRect(0, 0, width, height), clear), opacity.shows) << what;
        // No rectangle is expected when the largest opaque one covers less than a quarter of the
        // block. For example, a 10 × 10 block needs an area of 25 or more.
        if (4 * largest < static_cast<std::int64_t>(width) * height)
        {
            EXPECT_TRUE(opacity.opaque.IsEmpty()) << what;
            EXPECT_EQ(0, opacity.bandsShowing) << what;
            continue;
        }
        const CRect& found = opacity.opaque;
        // Only the area is compared, since different rectangles can tie; the next check confirms
        // that the one found lies within the block and is fully opaque.
        EXPECT_EQ(largest, static_cast<std::int64_t>(found.right - found.left) * (found.bottom - found.top))
            << what;
        EXPECT_TRUE(found.left >= 0 && found.top >= 0 && found.right <= width && found.bottom <= height &&
                    every(found, opaque))
            << what;
        // Bit i goes to the i-th part that ForEachPieceOutside yields, so the test passes only if
        // Read numbers its bands in that same order.
        int bit = 1;
        BaseLib::ForEachPieceOutside(CRect(0, 0, width, height), found, [&](const CRect& part) {
            EXPECT_EQ(!every(part, clear), (opacity.bandsShowing & bit) != 0) << what << ", part " << bit;
            bit <<= 1;
        });
    }
}

CanvasTile Tile(const CRect& area, bool shows, const CRect& opaque, std::uint8_t bands)
{
    CanvasTile tile;
    tile.left = area.left;
    tile.top = area.top;
    tile.right = area.right;
    tile.bottom = area.bottom;
    tile.shows = shows;
    tile.opaqueArea = opaque;
    tile.bandsShowing = bands;
    return tile;
}

std::vector<CRect> Sorted(std::vector<CRect> rects)
{
    // Sorted by top, left, bottom, right, so the comparison does not depend on the order in which
    // PlanCoverRects emits rectangles.
    std::sort(rects.begin(), rects.end(), [](const CRect& a, const CRect& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return rects;
}

TEST(CoverRects, OpaqueRectanglesAndShowingBandsJoinedLessWhatIsHidden)
{
    const CRect first(0, 0, 128, 128);
    const CRect second(128, 0, 256, 128);
    struct Case
    {
        const char* what;
        std::vector<CanvasTile> tiles;
        std::vector<CRect> hidden; // screen pixels
        BaseLib::CPoint origin;
        std::vector<CRect> opaque;
        std::vector<CRect> bands;
    };
    // In the fifth case, the hidden screen rectangle (100, 50, 400, 300) minus the origin (50, 0)
    // becomes canvas (50, 50, 350, 300). The first tile's opaque area loses that region, leaving
    // the strip above y = 50 and the strip left of x = 50 below it. The second tile is all band
    // and keeps only its part above y = 50.
    const Case cases[] = {
        {"a tile without alpha draws nothing", {Tile(first, false, CRect(), 0)}, {}, {}, {}, {}},
        {"a tile without an opaque rectangle is one band",
         {Tile(first, true, CRect(), 0)},
         {},
         {},
         {},
         {first}},
        {"neighbours' rectangles and bands that share an edge are one each",
         {Tile(first, true, CRect(0, 10, 128, 128), 0b1), Tile(second, true, CRect(128, 10, 256, 128), 0b1)},
         {},
         {},
         {CRect(0, 10, 256, 128)},
         {CRect(0, 0, 256, 10)}},
        {"only the bands that show",
         {Tile(first, true, CRect(10, 10, 118, 118), 0b0101)},
         {},
         {},
         {CRect(10, 10, 118, 118)},
         {CRect(0, 0, 128, 10), CRect(0, 10, 10, 118)}},
        {"what is hidden on the screen, the canvas standing at (50, 0)",
         {Tile(first, true, first, 0), Tile(second, true, CRect(), 0)},
         {CRect(100, 50, 400, 300)},
         BaseLib::CPoint(50, 0),
         {CRect(0, 0, 128, 50), CRect(0, 50, 50, 128)},
         {CRect(128, 0, 256, 50)}},
    };
    // One output serves every case, so each plan must replace the previous lists rather than
    // append to them.
    GameLib::CoverRects out;
    for (const Case& c : cases)
    {
        GameLib::PlanCoverRects(c.tiles, c.hidden, c.origin, out);
        EXPECT_EQ(c.opaque, Sorted(out.opaque)) << c.what;
        EXPECT_EQ(c.bands, Sorted(out.bands)) << c.what;
    }
}

// A canvas plans its cover again whenever a tile's content changes (every frame of a page turn): its lists
// keep their storage, so a plan with no more rectangles than one before allocates nothing.
TEST(CoverRects, APlanAgainKeepsTheListsStorage)
{
    std::vector<CanvasTile> tiles;
    for (std::int32_t i = 0; i < 40; ++i)
    {
        const CRect area(i * 128, 0, i * 128 + 128, 128);
        // Every other tile without an opaque rectangle, so that no two tiles' rectangles join.
        tiles.push_back(
            Tile(area, true, i % 2 == 0 ? CRect(area.left + 10, 10, area.right - 10, 118) : CRect(), 0b1111));
    }
    // A hidden strip that crosses every tile, so the plan has to cut rectangles as well as join
    // them.
    const std::vector<CRect> hidden = {CRect(0, 50, 5000, 60)};
    GameLib::CoverRects out;
    GameLib::PlanCoverRects(tiles, hidden, {}, out);
    ASSERT_FALSE(out.opaque.empty());
    // The data pointers of all three lists; if they are unchanged after the second plan, nothing
    // was reallocated.
    const std::vector<const CRect*> storage = {out.opaque.data(), out.bands.data(), out.scratch.data()};
    for (CanvasTile& tile : tiles)
    {
        if (!tile.opaqueArea.IsEmpty())
        {
            // Each opaque rectangle stays non-empty, 88 texels wide instead of 108, so the second
            // plan has the same tiles and rectangles to place as the first.
            tile.opaqueArea.left += 20; // the page moved on
        }
    }
    GameLib::PlanCoverRects(tiles, hidden, {}, out);
    EXPECT_EQ(storage, (std::vector<const CRect*>{out.opaque.data(), out.bands.data(), out.scratch.data()}));
}

} // namespace
