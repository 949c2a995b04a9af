/*
 * Exercises CQenUILibCanvas on the CanvasFixture device. The areas covered are how a canvas splits
 * into tiles of up to 128 pixels and fills their quads, which tiles a change marks dirty, and how
 * brightness, transparency, offset, rotation and clips reach the screen. Further tests check when
 * a tile, or part of one, draws without blending, and how covered and hidden screen rectangles let
 * stacked canvases skip work. It also covers a failed program, a lost device and an oversized
 * texture. Most tests paint with PaintCanvas, draw with DrawFrame over a clear colour, read the
 * screen with ReadScreen and check it with At or PixelNear, often alongside the device counters
 * and PlanDraws.
 */
#include "tests/framework/CanvasFixture.h"

#include "foundation/ResourceRegistry.h"
#include "foundation/TypeTag.h"
#include "platform/gfx/Buffer.h"
#include "platform/os/DebugOutput.h"
#include "ui/FontFactory.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <numbers>

using BaseLib::CColor;
using BaseLib::CRect;
using GameLib::CanvasVertex;
using GameLib::CQenUILibCanvas;

namespace FrameworkTesting
{
namespace
{

const CColor white(255, 255, 255, 255);
const CColor black(0, 0, 0, 255);
const CColor red(255, 0, 0, 255);
const CColor blue(0, 0, 255, 255);
const CColor transparent(0, 0, 0, 0);
// Clear colour behind the canvases in ARGB; checks that compare colour only look at its low 24
// bits, 0x204080.
constexpr std::uint32_t kBackground = 0xFF204080;

// White with a one-pixel black-and-white checkerboard in the top-left size × size corner, (0, 0) black.
void CheckerCorner(UILib::CCanvas& canvas, std::int32_t size)
{
    canvas.Clear(white);
    for (std::int32_t y = 0; y < size; ++y)
    {
        for (std::int32_t x = 0; x < size; ++x)
        {
            // Even x + y is black, so (0, 0) is black; several tests look for that black pixel at
            // the canvas position.
            if ((x + y) % 2 == 0)
            {
                canvas.SetPixel(x, y, black);
            }
        }
    }
}

// Copies each tile's four vertices out of the vertex buffer, locked read-only over its whole size,
// so tests can inspect positions and texture coordinates.
std::vector<CanvasVertex> ReadVertices(CQenUILibCanvas* canvas)
{
    // Four vertices per tile in tile order, so the last four vertices are the last tile's quad.
    const std::size_t count = canvas->GetTiles().size() * 4;
    std::vector<CanvasVertex> vertices(count);
    void* data = nullptr;
    EXPECT_EQ(Ok, canvas->GetVertexBuffer()->Lock(0, 0, &data, LockFlag::ReadOnly));
    std::memcpy(vertices.data(), data, count * sizeof(CanvasVertex));
    canvas->GetVertexBuffer()->Unlock();
    return vertices;
}

// Dirty flags as ints in row-major tile order, so tile index = row × columns + column, and cases
// can compare whole vectors.
std::vector<int> DirtyFlags(const CQenUILibCanvas* canvas)
{
    std::vector<int> flags;
    for (const GameLib::CanvasTile& tile : canvas->GetTiles())
    {
        flags.push_back(tile.dirty);
    }
    return flags;
}

using QenCanvas = CanvasFixture;

TEST_F(QenCanvas, TilesVerticesAndStagingSizeFollowTheCanvasSize)
{
    struct Case
    {
        std::int32_t width, height, columns, rows, lastWidth, lastHeight;
    };
    // 300 × 200 gives 3 × 2 tiles of 128 with the last one 300 − 256 = 44 wide and 200 − 128 = 72
    // high; 256 × 128 divides into two full 128 × 128 tiles.
    for (const Case& c : {Case{300, 200, 3, 2, 44, 72}, Case{256, 128, 2, 1, 128, 128}})
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CQenUILibCanvas* canvas = MakeCanvas(c.width, c.height);
        ASSERT_TRUE(canvas->HasDeviceObjects());
        EXPECT_EQ(BaseLib::MakeTypeTag("DX90"), canvas->GetTypeTag());
        EXPECT_EQ(c.columns, canvas->GetColumns());
        EXPECT_EQ(c.rows, canvas->GetRows());
        const auto& tiles = canvas->GetTiles();
        ASSERT_EQ(static_cast<std::size_t>(c.columns * c.rows), tiles.size());
        const GameLib::CanvasTile& last = tiles.back();
        EXPECT_EQ(c.lastWidth, last.width);
        EXPECT_EQ(c.lastHeight, last.height);
        EXPECT_EQ(CRect(c.width - c.lastWidth, c.height - c.lastHeight, c.width, c.height),
                  CRect(last.left, last.top, last.right, last.bottom));
        // Six indices per quad (two triangles), so the last of n tiles starts at 6 × (n − 1),
        // which is 30 for six tiles.
        EXPECT_EQ(6 * static_cast<int>(tiles.size() - 1), last.firstIndex);

        // The tiles' quads sample the canvas's one texture (as large as the canvas on this device) half a
        // texel in.
        const std::vector<CanvasVertex> vertices = ReadVertices(canvas);
        const CanvasVertex& bottomRight = vertices.back();
        EXPECT_FLOAT_EQ(static_cast<float>(c.width), bottomRight.x);
        EXPECT_FLOAT_EQ(static_cast<float>(c.height), bottomRight.y);
        EXPECT_FLOAT_EQ(1.0f, bottomRight.w);
        // Half a texel past the far edge: for width 300 the bottom-right u is 300.5 / 300.
        EXPECT_FLOAT_EQ((c.width + 0.5f) / c.width, bottomRight.u);
        EXPECT_FLOAT_EQ((c.height + 0.5f) / c.height, bottomRight.v);
        // The last tile's first vertex sits on its left edge, 256 for width 300, so its u is 256.5
        // / 300.
        EXPECT_FLOAT_EQ((c.width - c.lastWidth + 0.5f) / c.width, vertices[vertices.size() - 4].u);
    }

    struct StagingCase
    {
        std::uint32_t caps;
        std::int32_t width, height;
    };
    // Texture capability bits that StagingTextureSize rounds a 300 × 200 request against.
    const std::uint32_t pow2 = TextureCapsBit::Pow2;
    const std::uint32_t square = TextureCapsBit::SquareOnly;
    const std::uint32_t conditional = TextureCapsBit::NonPow2Conditional;
    // With no caps the size stays 300 × 200. Pow2 rounds each side up, giving 512 × 256, and
    // SquareOnly also takes the larger side, giving 512 × 512. NonPow2Conditional drops the
    // power-of-two rounding but keeps the square, so 300 × 300.
    for (const StagingCase& c :
         {StagingCase{0, 300, 200}, StagingCase{pow2, 512, 256}, StagingCase{pow2 | square, 512, 512},
          StagingCase{pow2 | square | conditional, 300, 300}, StagingCase{pow2 | conditional, 300, 200}})
    {
        EXPECT_EQ(BaseLib::CSize(c.width, c.height), CQenUILibCanvas::StagingTextureSize(300, 200, c.caps))
            << "caps " << c.caps;
    }
    // A zero side still gets one texel, so 1 × 0 answers 1 × 1.
    EXPECT_EQ(BaseLib::CSize(1, 1), CQenUILibCanvas::StagingTextureSize(1, 0, pow2));
}

TEST_F(QenCanvas, ScalingRewritesTheVerticesOnlyWhenItChanges)
{
    CQenUILibCanvas* canvas = MakeCanvas(300, 200);
    const std::uint64_t fills = canvas->GetVertexFillCount();
    // Setting scaling 1 on a new canvas does not refill the vertices; only a different value adds
    // one fill.
    canvas->SetScaling(1.0f, 1.0f);
    EXPECT_EQ(fills, canvas->GetVertexFillCount());
    canvas->SetScaling(2.0f, 2.0f);
    EXPECT_EQ(fills + 1, canvas->GetVertexFillCount());
    // At scale 2 the half-texel inset halves as well: the first vertex's u is 0.25 / 300.
    EXPECT_FLOAT_EQ(0.25f / 300.0f, ReadVertices(canvas)[0].u);
}

TEST_F(QenCanvas, ChangedAreasMarkTheTilesUnderThem)
{
    CQenUILibCanvas* canvas = MakeCanvas(300, 200); // 3 × 2 tiles
    struct Case
    {
        const char* what;
        CRect rect;
        bool transparent;
        std::vector<int> dirty;
    };
    // Rectangles are left, top, right and bottom, with right and bottom exclusive. Zero width
    // marks nothing, and (128, 128, 129, 129) marks only tile 4, which is column 1 of row 1.
    const std::vector<Case> cases = {
        {"left of the canvas", CRect(-50, 10, -10, 20), false, {0, 0, 0, 0, 0, 0}},
        {"above the canvas", CRect(10, -50, 20, -10), false, {0, 0, 0, 0, 0, 0}},
        {"right of the canvas", CRect(300, 10, 350, 20), false, {0, 0, 0, 0, 0, 0}},
        {"below the canvas", CRect(10, 200, 20, 250), false, {0, 0, 0, 0, 0, 0}},
        {"zero width", CRect(10, 10, 10, 20), false, {0, 0, 0, 0, 0, 0}},
        {"one pixel at 128, 128", CRect(128, 128, 129, 129), false, {0, 0, 0, 0, 1, 0}},
        {"across the second row's edge", CRect(130, 120, 260, 130), true, {0, 1, 1, 0, 1, 1}},
        {"overhanging everything", CRect(-5, -5, 900, 900), false, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        // Uploading clears every dirty flag, so each case starts with none marked.
        canvas->UploadDirtyTiles();
        ASSERT_EQ(std::vector<int>(6, 0), DirtyFlags(canvas));
        // x 130 to 260 reaches columns 1 and 2 (260 > 256) and y 120 to 130 reaches rows 0 and 1,
        // so the edge case marks tiles 1, 2, 4 and 5.
        canvas->OnRectChanged(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.transparent);
        EXPECT_EQ(c.dirty, DirtyFlags(canvas)) << c.what;
        for (std::size_t i = 0; i < 6; ++i)
        {
            if (c.dirty[i] != 0)
            {
                // Only marked tiles are checked: state 2 after a transparent change, 0 after an
                // opaque one.
                EXPECT_EQ(c.transparent ? 2 : 0, canvas->GetTiles()[i].contentState) << c.what;
            }
        }
    }

    // Pixels: one outside marks nothing; a transparent one turns only a visible state into 2.
    canvas->UploadDirtyTiles();
    // Columns −1 and 300 lie just outside the 300-wide canvas.
    canvas->OnPixelChanged(-1, 5, false);
    canvas->OnPixelChanged(300, 5, false);
    EXPECT_EQ(std::vector<int>(6, 0), DirtyFlags(canvas));
    canvas->OnPixelChanged(5, 5, true);
    EXPECT_EQ(2, canvas->GetTiles()[0].contentState);
    // An opaque change at the same pixel brings tile 0 back to 0, and the next transparent one
    // makes it 2 again.
    canvas->OnPixelChanged(5, 5, false);
    EXPECT_EQ(0, canvas->GetTiles()[0].contentState);
    canvas->OnPixelChanged(5, 5, true);
    EXPECT_EQ(2, canvas->GetTiles()[0].contentState);

    // The window system's own operations report through the hooks: a transparent fill gives state 2,
    // a 10 × 10 area costs one upload.
    canvas->UploadDirtyTiles();
    // (130, 10) to (140, 20) lies wholly in tile 1, column 1 of row 0.
    PaintCanvas(canvas, [](UILib::CCanvas& c) { c.FillRect(130, 10, 140, 20, transparent); });
    EXPECT_EQ(std::vector<int>({0, 1, 0, 0, 0, 0}), DirtyFlags(canvas));
    EXPECT_EQ(2, canvas->GetTiles()[1].contentState);
    canvas->UploadDirtyTiles();
    const std::uint64_t uploads = canvas->GetUploadCount();
    // (260, 150) lies in tile 5, the last column of row 1; the frame uploads it once, and the
    // opaque fill leaves its state at 0.
    PaintCanvas(canvas, [](UILib::CCanvas& c) { c.FillRect(260, 150, 270, 160, red); });
    DrawFrame(kBackground, canvas);
    EXPECT_EQ(uploads + 1, canvas->GetUploadCount());
    EXPECT_EQ(0, canvas->GetTiles()[5].contentState);
}

TEST_F(QenCanvas, AtScalingOneEveryScreenPixelIsTheCanvasPixel)
{
    CQenUILibCanvas* canvas = MakeCanvas(300, 200);
    canvas->SetPosition(10, 20);
    EXPECT_EQ(BaseLib::CPoint(10, 20), canvas->GetPosition());
    // Checkerboard everywhere, a red border, blue in the last tile's bottom-right pixel.
    std::vector<std::uint32_t> expected(300 * 200);
    PaintCanvas(canvas, [&](UILib::CCanvas& c) {
        for (std::int32_t y = 0; y < 200; ++y)
        {
            for (std::int32_t x = 0; x < 300; ++x)
            {
                CColor colour = (x + y) % 2 == 0 ? black : white;
                if (x == 0 || y == 0 || x == 299 || y == 199)
                {
                    colour = red;
                }
                if (x == 299 && y == 199)
                {
                    colour = blue;
                }
                c.SetPixel(x, y, colour);
                // Records the colour the screen must show at this canvas pixel.
                expected[static_cast<std::size_t>(y) * 300 + static_cast<std::size_t>(x)] = colour.argb;
            }
        }
    });
    DrawFrame(kBackground, canvas);
    ReadScreen();
    WriteScreen("canvas_exact.png");
    int wrong = 0;
    // The scan stops after five failing pixels, so a broken frame does not flood the log.
    for (std::int32_t y = 0; y < 200 && wrong < 5; ++y)
    {
        for (std::int32_t x = 0; x < 300 && wrong < 5; ++x)
        {
            const std::uint32_t want =
                expected[static_cast<std::size_t>(y) * 300 + static_cast<std::size_t>(x)];
            // The canvas sits at (10, 20), so canvas pixel (x, y) is screen pixel (x + 10, y +
            // 20); alpha is masked off on both sides.
            if ((At(x + 10, y + 20) & 0xFFFFFF) != (want & 0xFFFFFF))
            {
                ADD_FAILURE() << "canvas pixel (" << x << ", " << y << ")";
                ++wrong;
            }
        }
    }
    // Nothing outside the canvas area.
    EXPECT_TRUE(PixelNear(9, 20, kBackground, 0));
    // These probe one pixel past each edge: the 300 × 200 canvas covers screen x 10 to 309 and y
    // 20 to 219.
    EXPECT_TRUE(PixelNear(10, 19, kBackground, 0));
    EXPECT_TRUE(PixelNear(310, 219, kBackground, 0));
    EXPECT_TRUE(PixelNear(309, 220, kBackground, 0));
}

TEST_F(QenCanvas, TransparencyAndBrightnessBlendWithTheBackground)
{
    // Left half opaque white, right half fully transparent.
    CQenUILibCanvas* canvas = MakeCanvas(200, 100);
    canvas->SetPosition(100, 100);
    PaintCanvas(canvas, [](UILib::CCanvas& c) {
        c.FillRect(0, 0, 100, 100, white);
        c.FillRect(100, 0, 200, 100, transparent);
    });
    const std::uint32_t background = 0xFF80C040;

    // Brightness 128 roughly halves each channel. White gives 0x808080, and the transparent half
    // darkens the background 80 C0 40 to 40 60 20; (50, 50) is outside the canvas.
    canvas->SetBrightnessLevel(128);
    DrawFrame(background, canvas);
    ReadScreen();
    EXPECT_TRUE(PixelNear(150, 150, 0x808080));
    EXPECT_TRUE(PixelNear(250, 150, 0x406020)); // the background behind the canvas, darkened
    EXPECT_TRUE(PixelNear(50, 50, background, 0));

    canvas->SetBrightnessLevel(255);
    // Transparency 128 mixes half and half: white over 80 C0 40 gives about C0 E0 A0, and the
    // transparent half leaves the background as it is.
    canvas->SetTransparencyLevel(128);
    DrawFrame(background, canvas);
    ReadScreen();
    WriteScreen("canvas_blend.png");
    EXPECT_TRUE(PixelNear(150, 150, 0xC0E0A0));
    EXPECT_TRUE(PixelNear(250, 150, background, 0));

    // Transparency 0 hides even the opaque half.
    canvas->SetTransparencyLevel(0);
    DrawFrame(background, canvas);
    ReadScreen();
    EXPECT_TRUE(PixelNear(150, 150, background, 0));
}

TEST_F(QenCanvas, TilesWithoutAlphaAreSkippedOnlyWhereDrawingThemChangesNothing)
{
    // Two tiles: the left one shows a single faint texel, the right one holds colour without any alpha.
    struct Case
    {
        const char* what;
        bool program;
        std::int32_t brightness;
        std::uint32_t quads; // drawn, in one draw
        std::uint32_t behindClearTile;
    };
    // 256 × 128 makes two tiles. At full brightness only the left tile, with its alpha-1 texel,
    // changes the picture. Dimmed, the alpha-0 right tile halves 20 40 80 to 10 20 40, so both
    // quads draw.
    const Case cases[] = {
        {"built-in program at full brightness", true, 255, 1, kBackground},
        {"built-in program dimmed: the clear tile darkens what lies behind it", true, 128, 2, 0x102040},
        {"fixed function: the alpha test drops every texel of the clear tile", false, 128, 1, kBackground},
    };
    for (const Case& c : cases)
    {
        CQenUILibCanvas* canvas = nullptr;
        if (c.program)
        {
            canvas = MakeCanvas(256, 128);
        }
        else
        {
            // The fixed-function case builds its canvas itself rather than through MakeCanvas, and
            // adds it to canvases along with the others.
            canvas = new CQenUILibCanvas(&controller, 256, 128, 128, 128);
            canvases.push_back(canvas);
        }
        canvas->SetBrightnessLevel(c.brightness);
        PaintCanvas(canvas, [](UILib::CCanvas& p) {
            p.Clear(transparent);
            p.FillRect(128, 0, 256, 128, CColor(255, 255, 255, 0));
            p.SetPixel(5, 5, CColor(255, 0, 0, 1));
        });
        // Every case draws in a single call, and PlanDraws reports no unblended quads because no
        // tile is opaque.
        const std::uint64_t before = device->Counters().drawCalls;
        DrawFrame(kBackground, canvas);
        EXPECT_EQ(1u, device->Counters().drawCalls - before) << c.what;
        const GameLib::CanvasDraws draws = canvas->PlanDraws();
        EXPECT_EQ(0u, draws.unblended.count) << c.what;
        EXPECT_EQ(c.quads, draws.blended.count) << c.what;
        ReadScreen();
        // (200, 64) lies behind the clear right tile.
        EXPECT_TRUE(PixelNear(200, 64, c.behindClearTile)) << c.what;
    }
}

TEST_F(QenCanvas, EachTilesLargestOpaqueRectangleDrawsWithoutBlendingWhereTheCanvasLandsPixelForPixel)
{
    // Three tiles: all red, white with one half-transparent blue texel, and a narrower all-blue one.
    CQenUILibCanvas* canvas = MakeCanvas(300, 128);
    const auto paint = [&](const CColor& texel) {
        PaintCanvas(canvas, [&](UILib::CCanvas& c) {
            c.FillRect(0, 0, 128, 128, red);
            c.FillRect(128, 0, 256, 128, white);
            c.SetPixel(200, 64, texel);
            c.FillRect(256, 0, 300, 128, blue);
        });
    };
    // Alpha 128 at (200, 64) splits the white tile: x 128 to 199 stays opaque, and x 200 to 255
    // becomes the band that blends.
    paint(CColor(0, 0, 255, 128));
    DrawFrame(kBackground, canvas);
    const auto areas = [&] {
        std::vector<std::pair<CRect, int>> out;
        for (const GameLib::CanvasTile& tile : canvas->GetTiles())
        {
            out.emplace_back(tile.opaqueArea, tile.bandsShowing);
        }
        return out;
    };
    // The white tile's largest opaque rectangle is its part left of the texel; its one band, right of
    // it, holds the texel.
    const std::vector<std::pair<CRect, int>> withTexel{
        {CRect(0, 0, 128, 128), 0}, {CRect(128, 0, 200, 128), 1}, {CRect(256, 0, 300, 128), 0}};
    EXPECT_EQ(withTexel, areas());

    // Draws a frame and answers (draws, blended draws, quads unblended, quads blended).
    const auto frame = [&] {
        const DeviceCounters before = device->Counters();
        DrawFrame(kBackground, canvas);
        const GameLib::CanvasDraws draws = canvas->PlanDraws();
        return std::vector<std::uint64_t>{device->Counters().drawCalls - before.drawCalls,
                                          device->Counters().blendedDrawCalls - before.blendedDrawCalls,
                                          draws.unblended.count, draws.blended.count};
    };
    // The texel half over the background, and opaque texels over it at half opacity; between pixels the
    // whole canvas blends in one draw. The red rectangle and the white one beside it are one quad.
    struct Case
    {
        const char* what;
        std::int32_t transparency;
        float offset;
        std::vector<std::uint64_t> draws;
        std::int32_t x;
        std::uint32_t expected;
    };
    // At full levels the red tile and the white tile's opaque part form one unblended quad and the
    // narrow blue tile a second one, with the band blended: two draws. Half opacity or a
    // half-pixel offset blends all three tiles in one draw.
    const Case cases[] = {
        {"full levels, red", 255, 0.0f, {2, 1, 2, 1}, 64, 0xFF0000},
        {"full levels, the texel", 255, 0.0f, {2, 1, 2, 1}, 200, 0x1020C0},
        {"full levels, the narrow tile", 255, 0.0f, {2, 1, 2, 1}, 280, 0x0000FF},
        {"half opacity, red", 128, 0.0f, {1, 1, 0, 3}, 64, 0x902040},
        {"half opacity, white", 128, 0.0f, {1, 1, 0, 3}, 150, 0x90A0C0},
        {"half a pixel right", 255, 0.5f, {1, 1, 0, 3}, 64, 0xFF0000},
    };
    for (const Case& c : cases)
    {
        // Worked colours over 20 40 80: the blue alpha-128 texel shows about 10 20 C0, red at half
        // opacity 90 20 40, and white 90 A0 C0.
        canvas->SetTransparencyLevel(c.transparency);
        canvas->SetOffset(c.offset, 0.0f);
        EXPECT_EQ(c.draws, frame()) << c.what;
        ReadScreen();
        EXPECT_TRUE(PixelNear(c.x, 64, c.expected)) << c.what;
    }
    // Restores full levels and whole-pixel placement, so the repaint checks below start from the
    // first case's state.
    canvas->SetTransparencyLevel(255);
    canvas->SetOffset(0.0f, 0.0f);

    // A repaint that makes the texel opaque makes its whole tile opaque, and back.
    paint(blue);
    // With the texel opaque the white tile has no band, so the three tiles merge into one
    // unblended quad and nothing blends.
    EXPECT_EQ((std::vector<std::uint64_t>{1, 0, 1, 0}), frame());
    EXPECT_EQ(CRect(128, 0, 256, 128), canvas->GetTiles()[1].opaqueArea);
    paint(CColor(0, 0, 255, 128));
    EXPECT_EQ((std::vector<std::uint64_t>{2, 1, 2, 1}), frame());
    EXPECT_EQ(withTexel, areas());
}

TEST_F(QenCanvas, AFramedPictureBlendsOnlyItsFrameAndLooksAsBlendedWhole)
{
    // A checkerboard with a clear one-pixel frame and half-transparent corners inside it, as a box
    // picture with rounded corners is: over six tiles the opaque rectangles take all but the frame.
    CQenUILibCanvas* canvas = MakeCanvas(300, 200);
    canvas->SetPosition(20, 30);
    std::vector<std::uint32_t> expected(300 * 200);
    PaintCanvas(canvas, [&](UILib::CCanvas& c) {
        for (std::int32_t y = 0; y < 200; ++y)
        {
            for (std::int32_t x = 0; x < 300; ++x)
            {
                // 3 × 3 squares of red and white.
                CColor colour = (x / 3 + y / 3) % 2 == 0 ? red : white;
                const bool frame = x == 0 || y == 0 || x == 299 || y == 199;
                const bool corner = (x == 1 || x == 298) && (y == 1 || y == 198);
                std::uint32_t seen = colour.argb;
                if (frame)
                {
                    colour = transparent;
                    seen = kBackground;
                }
                else if (corner)
                {
                    colour = CColor(0, 0, 255, 128);
                    // Half-transparent blue over 20 40 80 shows about 10 20 C0, as in the test
                    // above.
                    seen = 0xFF1020C0;
                }
                c.SetPixel(x, y, colour);
                expected[static_cast<std::size_t>(y) * 300 + static_cast<std::size_t>(x)] = seen;
            }
        }
    });
    const DeviceCounters before = device->Counters();
    DrawFrame(kBackground, canvas);
    // One draw for the opaque rectangles, one blended draw for the rest.
    EXPECT_EQ(2u, device->Counters().drawCalls - before.drawCalls);
    EXPECT_EQ(1u, device->Counters().blendedDrawCalls - before.blendedDrawCalls);

    // The blended quads cover the frame and the corners' rows and columns, about the perimeter; the
    // opaque ones the rest.
    const GameLib::CanvasDraws draws = canvas->PlanDraws();
    // Reads up to the end of the blended range; both area sums below index into this copy.
    std::vector<CanvasVertex> vertices(4 * (draws.blended.first + draws.blended.count));
    void* data = nullptr;
    ASSERT_EQ(Ok, canvas->GetVertexBuffer()->Lock(0, 0, &data, LockFlag::ReadOnly));
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(CanvasVertex));
    canvas->GetVertexBuffer()->Unlock();
    const auto area = [&](const GameLib::CanvasQuads& quads) {
        float sum = 0.0f;
        for (std::uint32_t q = quads.first; q < quads.first + quads.count; ++q)
        {
            // Vertices 0 and 3 of a quad are opposite corners, so their differences give the
            // quad's width and height.
            sum += (vertices[4 * q + 3].x - vertices[4 * q].x) * (vertices[4 * q + 3].y - vertices[4 * q].y);
        }
        return sum;
    };
    // The frame plus the corners' rows and columns make a band about two pixels deep around a
    // perimeter of 2 × (300 + 200), at most 2000 of the 60000 pixels.
    EXPECT_LE(area(draws.blended), 4.0f * (300 + 200)) << "of " << 300 * 200 << " pixels";
    EXPECT_GE(area(draws.unblended), 300.0f * 200.0f - 4.0f * (300 + 200));
    // The two sums together may not exceed the canvas area, which rules out blended and unblended
    // quads overlapping.
    EXPECT_LE(area(draws.unblended) + area(draws.blended), 300.0f * 200.0f) << "a pixel drawn twice";

    ReadScreen();
    WriteScreen("canvas_framed.png");
    int wrong = 0;
    for (std::int32_t y = 0; y < 200 && wrong < 5; ++y)
    {
        for (std::int32_t x = 0; x < 300 && wrong < 5; ++x)
        {
            // The canvas sits at (20, 30); PixelNear is called without a tolerance argument here,
            // unlike the exact checks elsewhere.
            if (!PixelNear(x + 20, y + 30,
                           expected[static_cast<std::size_t>(y) * 300 + static_cast<std::size_t>(x)]))
            {
                ADD_FAILURE() << "canvas pixel (" << x << ", " << y << ")";
                ++wrong;
            }
        }
    }
}

TEST_F(QenCanvas, ACanvasLeavesOutWhatAStillOpaqueCanvasDrawnAfterItCoversAndLooksTheSame)
{
    // A red canvas under a blue one at (40, 30) with a clear one-pixel rim.
    CQenUILibCanvas* under = MakeCanvas(300, 200);
    PaintCanvas(under, [](UILib::CCanvas& c) { c.Clear(red); });
    CQenUILibCanvas* over = MakeCanvas(100, 60);
    over->SetPosition(40, 30);
    PaintCanvas(over, [](UILib::CCanvas& c) {
        c.Clear(transparent);
        c.FillRect(1, 1, 99, 59, blue);
    });
    // This first frame, with nothing hidden, is the reference picture.
    DrawFrame(kBackground, {{under, nullptr}, {over, nullptr}});
    const std::vector<std::uint32_t> whole = ReadScreen();

    const auto covered = [&](const CRect* clip) {
        BaseLib::CRectList rects;
        // A null clip stands for the canvas's whole area.
        EXPECT_TRUE(over->AddCoveredScreenRects(const_cast<CRect*>(clip), rects));
        std::vector<CRect> out;
        for (std::uint32_t i = 0; i < rects.GetCount(); ++i)
        {
            out.push_back(rects[i]);
        }
        return out;
    };
    const auto drawnArea = [&] {
        const GameLib::CanvasDraws draws = under->PlanDraws();
        const std::vector<CanvasVertex> vertices = [&] {
            std::vector<CanvasVertex> all(4 * (draws.blended.first + draws.blended.count));
            void* data = nullptr;
            EXPECT_EQ(Ok, under->GetVertexBuffer()->Lock(0, 0, &data, LockFlag::ReadOnly));
            std::memcpy(all.data(), data, all.size() * sizeof(CanvasVertex));
            under->GetVertexBuffer()->Unlock();
            return all;
        }();
        float sum = 0.0f;
        for (const GameLib::CanvasQuads& quads : {draws.unblended, draws.blended})
        {
            for (std::uint32_t q = quads.first; q < quads.first + quads.count; ++q)
            {
                sum +=
                    (vertices[4 * q + 3].x - vertices[4 * q].x) * (vertices[4 * q + 3].y - vertices[4 * q].y);
            }
        }
        return sum;
    };

    // Its opaque rectangle in screen pixels, cut to a clip in its own pixels.
    const std::vector<CRect> inside = covered(nullptr);
    // The blue inside the one-pixel rim, (1, 1) to (99, 59), shifted by the position (40, 30).
    ASSERT_EQ(std::vector<CRect>{CRect(41, 31, 139, 89)}, inside);
    const CRect clip(0, 0, 50, 60);
    // The clip is in the canvas's own pixels, so its right edge at 50 lands at screen x 90.
    EXPECT_EQ(std::vector<CRect>{CRect(41, 31, 90, 89)}, covered(&clip));

    BaseLib::CRectList hidden;
    hidden.AddRect(inside[0]);
    under->SetHiddenScreenRects(hidden);
    DrawFrame(kBackground, {{under, nullptr}, {over, nullptr}});
    EXPECT_TRUE(whole == ReadScreen()) << "the picture changed";
    // Only the hidden 98 × 58 rectangle is left out of the lower canvas's 300 × 200 quads.
    EXPECT_EQ(300.0f * 200.0f - 98.0f * 58.0f, drawnArea());

    // The hidden rectangles stay where they are on the screen when the canvas moves; a canvas between
    // pixels draws whole.
    under->SetPosition(5, 0);
    // Drawn without the upper canvas, so the hole left by the hidden rectangle shows the
    // background.
    DrawFrame(kBackground, under);
    ReadScreen();
    EXPECT_TRUE(PixelNear(100, 50, kBackground, 0)) << "the hole is where the screen rectangle is";
    // Screen x 40 lies left of the hidden rectangle, which starts at 41, so it is still red.
    EXPECT_TRUE(PixelNear(40, 50, 0xFF0000, 0));
    under->SetOffset(5.5f, 0.0f);
    DrawFrame(kBackground, under);
    // Between pixels the hidden rectangles are ignored, and all 60000 pixels draw.
    EXPECT_EQ(300.0f * 200.0f, drawnArea());

    // A canvas between pixels or moving covers nothing.
    over->SetOffset(40.5f, 30.0f);
    EXPECT_TRUE(covered(nullptr).empty());
    over->SetPosition(40, 30);
    // MoveTo starts a motion toward (60, 30); while moving, the canvas answers false and adds no
    // rectangle.
    over->MoveTo(60.0f, 30.0f, 10.0f);
    BaseLib::CRectList moving;
    EXPECT_FALSE(over->AddCoveredScreenRects(nullptr, moving));
    EXPECT_EQ(0u, moving.GetCount());
}

TEST_F(QenCanvas, ACanvasThatCannotWriteItsQuadsCoversNothingAndStillDrawsWhatItShows)
{
    // The two canvases of the test above and a white one over the upper one's top edge, composited as
    // the window system does: what a canvas reports covered, those before it leave out.
    CQenUILibCanvas* under = MakeCanvas(300, 200);
    PaintCanvas(under, [](UILib::CCanvas& c) { c.Clear(red); });
    CQenUILibCanvas* over = MakeCanvas(100, 60);
    over->SetPosition(40, 30);
    CQenUILibCanvas* top = MakeCanvas(60, 40);
    PaintCanvas(top, [](UILib::CCanvas& c) { c.Clear(white); });
    const std::vector<std::pair<CQenUILibCanvas*, const CRect*>> all{
        {under, nullptr}, {over, nullptr}, {top, nullptr}};
    const BaseLib::CRectList nothing;

    // lockAt: 0 never, 1 before the upper canvas tells what it covers, 2 between that and the draws (its
    // vertex buffer held locked, as a lock that fails). The white canvas moves each frame, so that the
    // upper one must write its quads again to leave out what it hides.
    struct Case
    {
        const char* what;
        int lockAt;
        std::int32_t rim; // of the upper canvas's clear rim
        std::uint32_t covered;
    };
    const Case cases[] = {
        {"written", 0, 1, 1},
        {"written when it tells what it covers, not when it draws: its whole picture from its tiles", 2, 1,
         1},
        {"repainted and not written when it tells what it covers: it covers nothing", 1, 5, 0},
        {"written again", 0, 5, 1},
    };
    // Rim 0 matches no case, so the first pass paints the upper canvas.
    std::int32_t rim = 0;
    std::int32_t topX = 40;
    for (const Case& c : cases)
    {
        if (c.rim != rim)
        {
            rim = c.rim;
            PaintCanvas(over, [&](UILib::CCanvas& p) {
                p.Clear(transparent);
                p.FillRect(rim, rim, 100 - rim, 60 - rim, blue);
            });
        }
        // The white canvas moves 10 pixels right on each pass, to x 50, 60, 70 and 80.
        top->SetPosition(topX += 10, 0);
        void* data = nullptr;
        if (c.lockAt == 1)
        {
            // Holding the vertex buffer locked here keeps the upper canvas from writing its quads
            // when asked what it covers.
            ASSERT_EQ(Ok, over->GetVertexBuffer()->Lock(0, 0, &data, 0));
        }
        BaseLib::CRectList byOver;
        BaseLib::CRectList byTop;
        EXPECT_TRUE(over->AddCoveredScreenRects(nullptr, byOver));
        EXPECT_TRUE(top->AddCoveredScreenRects(nullptr, byTop));
        EXPECT_EQ(c.covered, byOver.GetCount()) << c.what;
        // The lowest canvas leaves out what both canvases above it cover; the middle one leaves
        // out only what the top one covers.
        BaseLib::CRectList underHidden = byTop;
        underHidden.Append(byOver);
        under->SetHiddenScreenRects(underHidden);
        over->SetHiddenScreenRects(byTop);
        if (c.lockAt == 2)
        {
            ASSERT_EQ(Ok, over->GetVertexBuffer()->Lock(0, 0, &data, 0));
        }
        DrawFrame(kBackground, all);
        const std::vector<std::uint32_t> composited = ReadScreen();
        // Unlocks before the reference frame, so the upper canvas can write its quads again.
        if (c.lockAt != 0)
        {
            ASSERT_EQ(Ok, over->GetVertexBuffer()->Unlock());
        }

        // The same frame with nothing hidden must match the composited picture pixel for pixel.
        under->SetHiddenScreenRects(nothing);
        over->SetHiddenScreenRects(nothing);
        DrawFrame(kBackground, all);
        EXPECT_TRUE(composited == ReadScreen()) << c.what << ": not the picture drawn with nothing left out";
    }
}

TEST_F(QenCanvas, BrightnessZeroClearsTheWholeTargetOnlyForALayerRoot)
{
    CQenUILibCanvas* root = MakeCanvas(640, 480);
    PaintCanvas(root, [](UILib::CCanvas& c) { c.Clear(transparent); });
    CQenUILibCanvas* child = MakeCanvas(100, 100);
    PaintCanvas(child, [](UILib::CCanvas& c) { c.Clear(white); });
    root->AddChildCanvas(child);
    // The expectations below are for the program path, so that path is asserted first.
    ASSERT_TRUE(root->HasVertexShader());

    child->SetBrightnessLevel(0);
    const CRect clip(50, 60, 150, 160);
    // The child at brightness 0 paints black exactly over its clip, (50, 60) to (149, 159),
    // leaving the background one pixel outside it and elsewhere.
    DrawFrame(kBackground, {{root, nullptr}, {child, &clip}});
    ReadScreen();
    WriteScreen("canvas_fade_child.png");
    EXPECT_EQ(0u, At(50, 60) & 0xFFFFFF);
    EXPECT_EQ(0u, At(149, 159) & 0xFFFFFF);
    EXPECT_TRUE(PixelNear(49, 60, kBackground, 0));
    EXPECT_TRUE(PixelNear(150, 159, kBackground, 0));
    EXPECT_TRUE(PixelNear(400, 300, kBackground, 0));

    // At brightness 0 the layer root blacks out the whole 640 × 480 target, corners included.
    root->SetBrightnessLevel(0);
    DrawFrame(kBackground, root);
    ReadScreen();
    EXPECT_EQ(0u, At(0, 0) & 0xFFFFFF);
    EXPECT_EQ(0u, At(639, 479) & 0xFFFFFF);
}

TEST_F(QenCanvas, RotationAndTheInheritedTransformPlaceTheCanvas)
{
    CQenUILibCanvas* canvas = MakeCanvas(100, 100);
    canvas->SetPosition(200, 100);
    PaintCanvas(canvas, [](UILib::CCanvas& c) {
        c.Clear(white);
        c.FillRect(0, 0, 4, 4, red);
    });
    // A quarter turn carries the red 4 × 4 block from the top-left corner to the top-right one,
    // around screen (297, 101).
    canvas->SetRotation(std::numbers::pi_v<float> / 2.0f);

    // A child at (10, 10) of a parent at (300, 250): placed by the parent's transform, cut to its clip
    // rectangle, which is in its own coordinates (the left 20 × 30 of its 40 × 40 area).
    CQenUILibCanvas* parent = MakeCanvas(200, 200);
    parent->SetPosition(300, 250);
    PaintCanvas(parent, [](UILib::CCanvas& c) { c.Clear(transparent); });
    CQenUILibCanvas* child = MakeCanvas(40, 40);
    child->SetPosition(10, 10);
    PaintCanvas(child, [](UILib::CCanvas& c) { c.Clear(blue); });
    parent->AddChildCanvas(child);
    const CRect clip(0, 0, 20, 30);

    DrawFrame(kBackground, {{canvas, nullptr}, {parent, nullptr}, {child, &clip}});
    ReadScreen();
    WriteScreen("canvas_rotation.png");
    for (std::int32_t y = 101; y <= 102; ++y)
    {
        for (std::int32_t x = 297; x <= 298; ++x)
        {
            EXPECT_TRUE(PixelNear(x, y, 0xFF0000, 0));
        }
    }
    // Pixels just left of and below the block are white, so the block is still only 4 × 4.
    EXPECT_TRUE(PixelNear(292, 101, 0xFFFFFF, 0));
    EXPECT_TRUE(PixelNear(297, 108, 0xFFFFFF, 0));
    EXPECT_TRUE(PixelNear(201, 101, 0xFFFFFF, 0)); // the unrotated corner is white

    // The child lands at (300 + 10, 250 + 10), and its clip keeps x 310 to 329 and y 260 to 289.
    EXPECT_TRUE(PixelNear(311, 261, 0x0000FF, 0));
    EXPECT_TRUE(PixelNear(328, 288, 0x0000FF, 0));
    EXPECT_TRUE(PixelNear(332, 270, kBackground, 0)); // the child's right part, cut by the clip
    EXPECT_TRUE(PixelNear(308, 270, kBackground, 0));
}

TEST_F(QenCanvas, AWindowsWholeClipShowsItWhereverItStands)
{
    // The window system clips an own canvas to the window's visible rectangle in the canvas's own
    // coordinates; a window away from its parent's origin is drawn whole.
    CQenUILibCanvas* canvas = MakeCanvas(40, 40);
    canvas->SetPosition(200, 150);
    PaintCanvas(canvas, [](UILib::CCanvas& c) { c.Clear(blue); });
    const CRect clip(0, 0, 40, 40);
    // The clip spans the whole 40 × 40 canvas, so it shows at screen x 200 to 239 and y 150 to
    // 189; x 241 lies past its right edge.
    DrawFrame(kBackground, {{canvas, &clip}});
    ReadScreen();
    EXPECT_TRUE(PixelNear(201, 151, 0x0000FF, 0));
    EXPECT_TRUE(PixelNear(238, 188, 0x0000FF, 0));
    EXPECT_TRUE(PixelNear(241, 160, kBackground, 0));
}

TEST_F(QenCanvas, AProgramThatDoesNotCompileLeavesTheFixedFunctionPath)
{
    const std::filesystem::path file = folder / "broken.vsh";
    // Writes source that cannot compile into the fixture's folder.
    std::ofstream(file) << "void main() { this is not a program }\n";
    auto* canvas = new CQenUILibCanvas(&controller, 100, 100, 128, 128);
    canvases.push_back(canvas);
    canvas->EnableVertexShader(BaseLib::CString(file.string().c_str()));
    ASSERT_EQ(1u, boxes.size());
    // rfind at position 0 checks that the one box's text starts with this prefix.
    EXPECT_EQ(0u, boxes[0].rfind("vsh - error|", 0)) << boxes[0];
    EXPECT_FALSE(canvas->HasVertexShader());
    // The program stays wanted, so later attempts try it again.
    EXPECT_TRUE(canvas->IsVertexShaderWanted());

    // Fixed function: at the screen's top-left whatever the offset, brightness ignored, transparency kept.
    canvas->SetPosition(300, 300);
    canvas->SetBrightnessLevel(64);
    PaintCanvas(canvas, [](UILib::CCanvas& c) { c.Clear(red); });
    DrawFrame(kBackground, canvas);
    ReadScreen();
    WriteScreen("canvas_fixed_function.png");
    // The canvas is positioned at (300, 300), yet red shows at (50, 50) and not at (350, 350).
    EXPECT_TRUE(PixelNear(50, 50, 0xFF0000, 0));
    EXPECT_TRUE(PixelNear(350, 350, kBackground, 0));

    // Each new attempt (here a resize) shows the box again.
    canvas->Resize(120, 100);
    // The resize retries the wanted program, which fails again and adds a second box.
    EXPECT_EQ(2u, boxes.size());
    EXPECT_FALSE(canvas->HasVertexShader());
}

TEST_F(QenCanvas, AfterADeviceResetTheTilesComeBackAndThePictureIsTheSame)
{
    CQenUILibCanvas* canvas = MakeCanvas(300, 200);
    canvas->SetPosition(40, 30);
    const auto paint = [](UILib::CCanvas& c) {
        CheckerCorner(c, 64);
        c.FillRect(200, 150, 300, 200, red);
    };
    PaintCanvas(canvas, paint);
    DrawFrame(kBackground, canvas);
    const std::vector<std::uint32_t> before = ReadScreen();

    // Loses the device, and LoseAndResetDevice brings it back; the canvas must rebuild its texture
    // and mark its whole 300 × 200 area dirty as a single rectangle.
    device->SimulateDeviceLoss(1);
    EXPECT_EQ(DeviceLost, device->TestCooperativeLevel());
    LoseAndResetDevice();
    ASSERT_EQ(Ok, device->TestCooperativeLevel());
    ASSERT_NE(nullptr, canvas->GetTexture());
    ASSERT_NE(nullptr, canvas->GetTexture()->GetTexture());
    ASSERT_EQ(1u, canvas->GetDirtyRects().GetCount());
    EXPECT_EQ(CRect(0, 0, 300, 200), canvas->GetDirtyRects()[0]);

    // Painting again fills the new texture; the frame must equal the one before the loss, with
    // checker pixel (0, 0) black at (40, 30).
    PaintCanvas(canvas, paint);
    DrawFrame(kBackground, canvas);
    const std::vector<std::uint32_t> after = ReadScreen();
    WriteScreen("canvas_after_reset.png");
    EXPECT_TRUE(before == after);
    EXPECT_TRUE(PixelNear(40, 30, 0x000000, 0));
}

TEST_F(QenCanvas, ACanvasBeyondTheLargestTextureTracesOnceAndDrawsNothing)
{
    // Captures debug output so the traced lines can be counted.
    Platform::DebugOutputCapture capture;
    CQenUILibCanvas* canvas = MakeCanvas(20000, 10);
    const std::string traced = capture.Text();
    EXPECT_NE(std::string::npos, traced.find("20000 x 10")) << traced;
    // One newline means exactly one traced line.
    EXPECT_EQ(1, std::count(traced.begin(), traced.end(), '\n')) << traced;
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(canvas->HasDeviceObjects());

    // Without device objects BeginDraw locks nothing and there are no pixels, so the fill below
    // changes nothing.
    canvas->BeginDraw();
    EXPECT_FALSE(canvas->IsLocked());
    EXPECT_EQ(nullptr, canvas->GetPixels());
    canvas->FillRect(0, 0, 100, 10, red); // no block: draws nothing
    canvas->EndDraw(true);
    DrawFrame(kBackground, canvas);
    ReadScreen();
    EXPECT_TRUE(PixelNear(5, 5, kBackground, 0));

    // A resize to a size the device can hold makes it draw.
    canvas->Resize(100, 10);
    ASSERT_TRUE(canvas->HasDeviceObjects());
    EXPECT_TRUE(canvas->HasVertexShader());
    PaintCanvas(canvas, [](UILib::CCanvas& c) { c.Clear(red); });
    DrawFrame(kBackground, canvas);
    ReadScreen();
    EXPECT_TRUE(PixelNear(5, 5, 0xFF0000, 0));
}

TEST_F(QenCanvas, PictureOfTwoCanvasesWithTextRotationAndTransparency)
{
    BaseLib::CResourceRegistry registry;
    // A 3 MiB resource registry for the font factory.
    registry.SetMemoryLimit(3 * 1024 * 1024);
    auto fonts = std::make_unique<UILib::CFontFactory>(&registry);
    BaseLib::CResourcePtr<UILib::CFont> font =
        UILib::CreateAlphaBitmapFont(fonts.get(), 16, "DejaVu Sans", 0, 0, 5, 0);
    ASSERT_TRUE(font);

    CQenUILibCanvas* a = MakeCanvas(300, 200);
    a->SetPosition(10, 20);
    PaintCanvas(a, [&](UILib::CCanvas& c) {
        CheckerCorner(c, 64);
        c.DrawText(font, 10, 180, "Canvas through the device", black, 0);
    });
    CQenUILibCanvas* b = MakeCanvas(200, 100);
    b->SetPosition(380, 300);
    PaintCanvas(b, [](UILib::CCanvas& c) { CheckerCorner(c, 64); });
    b->SetRotation(std::numbers::pi_v<float> / 2.0f);
    b->SetTransparencyLevel(128);

    DrawFrame(kBackground, {{a, nullptr}, {b, nullptr}});
    ReadScreen();
    WriteScreen("canvas.png");
    EXPECT_TRUE(PixelNear(5, 5, 0x204080));
    // Canvas a at (10, 20) shows its black checker pixel (0, 0), white beside it, and white at
    // (200, 150) beyond the 64 × 64 corner.
    EXPECT_TRUE(PixelNear(10, 20, 0x000000));
    EXPECT_TRUE(PixelNear(11, 20, 0xFFFFFF));
    EXPECT_TRUE(PixelNear(200, 150, 0xFFFFFF));
    // (480, 350) is b's centre, 380 + 100 by 300 + 50; white at transparency 128 over 20 40 80
    // gives about 90 A0 C0.
    EXPECT_TRUE(PixelNear(480, 350, 0x90A0C0));
    // The text left ink below canvas y 150.
    int ink = 0;
    // Text drawn at canvas y 180 lands near screen y 200; only a blue channel below 0x80 counts as
    // ink, which leaves out both the white canvas and the background's 0x80.
    for (std::int32_t y = 170; y < 220; ++y)
    {
        for (std::int32_t x = 20; x < 300; ++x)
        {
            ink += (At(x, y) & 0xFF) < 0x80 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 50);
    // Releases the font before the factory that made it is destroyed.
    font.Clear();
    fonts.reset();
}

} // namespace
} // namespace FrameworkTesting
