// What the lesson box costs a frame on the device: its own canvas's tile uploads, draws and blending.
#include "tests/game/puzzle/BoardAtRest.h"

#include "engine/EngineController.h"
#include "framework/QenUILibCanvas.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Device.h"

namespace
{

using namespace BoardAtRestTesting;

using LessonBoxCostTest = BoardAtRestTest;

// The box's pixels as its canvas holds them (the staging picture its tiles are uploaded from).
std::vector<BaseLib::CColor> CanvasPixels(GameLib::CQenUILibCanvas& canvas)
{
    std::vector<BaseLib::CColor> pixels;
    canvas.BeginDraw();
    const BaseLib::CSize size = canvas.GetSize();
    for (std::int32_t y = 0; y < size.cy; ++y)
    {
        for (std::int32_t x = 0; x < size.cx; ++x)
        {
            pixels.push_back(canvas.GetPixel(x, y));
        }
    }
    canvas.EndDraw(false);
    return pixels;
}

// The quads of a run of the canvas's draws, in the canvas's pixels, and their area.
std::int64_t QuadsArea(GameLib::CQenUILibCanvas& canvas, const GameLib::CanvasQuads& quads)
{
    const std::vector<std::uint8_t>& memory = canvas.GetVertexBuffer()->Memory();
    const auto* vertices = reinterpret_cast<const GameLib::CanvasVertex*>(memory.data());
    std::int64_t area = 0;
    for (std::uint32_t q = quads.first; q < quads.first + quads.count; ++q)
    {
        if ((4 * q + 4) * sizeof(GameLib::CanvasVertex) <= memory.size())
        {
            area += static_cast<std::int64_t>((vertices[4 * q + 3].x - vertices[4 * q].x) *
                                              (vertices[4 * q + 3].y - vertices[4 * q].y));
        }
    }
    return area;
}

// Basic 5's first page typed out at its own pace, on the 2D and the 3D board: each character typed
// uploads only the few tiles under it, not the whole text; once the page stands, the box's canvas
// uploads no tile frame after frame, and (on the 2D board, whose frames draw the same every frame) the
// box adds two draws a frame, one of them blended: its picture is opaque but for its rim, which alone
// is blended over the board; and the box typed out holds the picture a whole repaint of it paints.
TEST_P(LessonBoxCostTest,
       AStillTypedOutBoxUploadsNoTileBlendsOnlyItsRimAndTypingUploadsOnlyAroundEachCharacter)
{
    const Window size = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(size.width, size.height, true));
    BoardAtRest board(*game);
    Platform::Gfx::Device* device = game->World().GetOwner()->GetDevice();
    for (const std::string view : {"2d", "3d"})
    {
        SCOPED_TRACE("basic 5 in " + view);
        ASSERT_TRUE(board.Enter(Level{0, 4, 0, 0}, "ingame" + view));
        auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
        ASSERT_TRUE(screen != nullptr && screen->GetSequencePlayer() != nullptr) << "the level has no lesson";
        ASSERT_TRUE(game->RunUntil(
            [&] {
                const CDialogBox* box = screen->GetSequencePlayer()->GetDialogBox();
                return box != nullptr && box->IsVisible() && !box->GetPendingText().empty();
            },
            "the page typing"));
        CDialogBox* box = screen->GetSequencePlayer()->GetDialogBox();
        auto* canvas = dynamic_cast<GameLib::CQenUILibCanvas*>(box->GetCanvas(false));
        ASSERT_NE(canvas, nullptr) << "the box has its own canvas on the device";

        // Typing: a step that adds characters to a line uploads the tiles around them (up to four where
        // they lie on the corner of four tiles); a new line, the whole text label's again.
        const std::uint64_t typingStart = canvas->GetUploadCount();
        int steps = 0;
        int frames = 0;
        while (!box->IsFinished() && frames < 3000)
        {
            const BaseLib::CString before = box->GetTextLabel()->GetText();
            ASSERT_TRUE(game->RunFrames(1));
            ++frames;
            steps += box->GetTextLabel()->GetText() == before ? 0 : 1;
        }
        ASSERT_TRUE(box->IsFinished()) << "the page never stood typed out";
        ASSERT_GT(steps, 20);
        const double perStep = static_cast<double>(canvas->GetUploadCount() - typingStart) / steps;
        EXPECT_LE(perStep, 3.0) << "tiles uploaded a typing step (the whole text label is 12)";

        ASSERT_TRUE(game->RunUntil([&] { return screen->GetSequenceDialog()->IsContinueOffered(); },
                                   "the continue button offered"));
        ASSERT_TRUE(game->RunFrames(2));
        constexpr int kFrames = 60;
        const std::uint64_t stillStart = canvas->GetUploadCount();
        const Platform::Gfx::DeviceCounters withStart = device->Counters();
        ASSERT_TRUE(game->RunFrames(kFrames));
        EXPECT_EQ(canvas->GetUploadCount(), stillStart) << "the still box's canvas was uploaded again";
        const Platform::Gfx::DeviceCounters withBox = device->Counters();

        if (view == "2d")
        {
            // The box's picture has a clear rim with round corners: its opaque rectangles cover all but
            // the rim's rows and columns.
            const GameLib::CanvasDraws draws = canvas->PlanDraws();
            const BaseLib::CSize boxSize = canvas->GetSize();
            const std::int64_t boxArea = static_cast<std::int64_t>(boxSize.cx) * boxSize.cy;
            const std::int64_t opaque = QuadsArea(*canvas, draws.unblended);
            const std::int64_t blended = QuadsArea(*canvas, draws.blended);
            EXPECT_LE(opaque + blended, boxArea);
            EXPECT_GE(10 * opaque, 9 * boxArea) << opaque << " of " << boxArea << " pixels drawn opaque";
            EXPECT_LE(25 * blended, boxArea) << blended << " of " << boxArea << " pixels blended";

            box->SetVisible(false);
            ASSERT_TRUE(game->RunFrames(2));
            const Platform::Gfx::DeviceCounters hiddenStart = device->Counters();
            ASSERT_TRUE(game->RunFrames(kFrames));
            const Platform::Gfx::DeviceCounters hidden = device->Counters();
            EXPECT_EQ(withBox.drawCalls - withStart.drawCalls,
                      hidden.drawCalls - hiddenStart.drawCalls + 2 * kFrames)
                << "the box's draws a frame: its opaque rectangles, then its rim";
            EXPECT_EQ(withBox.blendedDrawCalls - withStart.blendedDrawCalls,
                      hidden.blendedDrawCalls - hiddenStart.blendedDrawCalls + kFrames)
                << "the box's blended draws a frame";
            box->SetVisible(true);
            ASSERT_TRUE(game->RunFrames(2));
        }

        const std::vector<BaseLib::CColor> typed = CanvasPixels(*canvas);
        box->Invalidate(true);
        ASSERT_TRUE(game->RunFrames(1));
        EXPECT_TRUE(typed == CanvasPixels(*canvas)) << "the typed-out box differs from its whole repaint";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSize, LessonBoxCostTest, ::testing::Values(Window{1024, 768}));

} // namespace
