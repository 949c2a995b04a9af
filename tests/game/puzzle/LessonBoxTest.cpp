// The lesson box at every window size from 640 x 480 up, on the 3D and the 2D board.
#include "tests/game/puzzle/BoardAtRest.h"

#include "ui/Font.h"

namespace
{

using namespace BoardAtRestTesting;

using LessonBoxTest = BoardAtRestTest;

BaseLib::CRect ScreenRect(const UILib::CWindow& window)
{
    const BaseLib::CPoint at = window.GetScreenPosition();
    return BaseLib::CRect(at.x, at.y, at.x + window.GetSize().cx, at.y + window.GetSize().cy);
}

// The first page of basic 1's and temple 1's lessons, typed out: the box lies inside the window, clear of
// the HUD and of the page buttons; every line of the page fits the box's text label, which holds all of
// them; and the middles of the cells of the player's blocks and the exits that the window shows are not
// under it. Temple 1's pages are written as lesson_box_<width>x<height>_<3d|2d>.png.
TEST_P(LessonBoxTest, TheFirstPageStandsInTheWindowClearOfTheHudWholeAndLeavesTheNamedCellsInSight)
{
    const Window size = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(size.width, size.height, true));
    BoardAtRest board(*game);
    for (const std::string view : {"3d", "2d"})
    {
        for (const Level& level : {Level{0, 0, 0, 0}, Level{4, 0, 0, 0}})
        {
            const std::string lesson = level.map == 0 ? "basic 1" : "temple 1";
            SCOPED_TRACE(lesson + " in " + view);
            ASSERT_TRUE(board.Enter(level, "ingame" + view));
            auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
            ASSERT_NE(screen, nullptr);
            ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no lesson";
            ASSERT_TRUE(TypeOutPage(*game, *screen));
            if (level.map == 4)
            {
                int width = 0;
                int height = 0;
                const GameTesting::Pixels frame = game->ReadFrame(width, height);
                EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR,
                                                      "lesson_box_" + std::to_string(size.width) + "x" +
                                                          std::to_string(size.height) + "_" + view,
                                                      width, height, frame));
            }

            CDialogBox* dialog = screen->GetSequencePlayer()->GetDialogBox();
            ASSERT_TRUE(dialog != nullptr && dialog->IsVisible());
            const BaseLib::CRect box = ScreenRect(*dialog);
            EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= size.width && box.bottom <= size.height)
                << "the box " << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom
                << " leaves the window";
            const UILib::CWindow* hud = GameHarness::FindShownWindow("hud");
            ASSERT_NE(hud, nullptr);
            const BaseLib::CRect hudRect = ScreenRect(*hud);
            EXPECT_TRUE(hudRect.left >= 0 && hudRect.right <= size.width) << "the HUD leaves the window";
            EXPECT_TRUE(hudRect.Intersection(box).IsEmpty()) << "the box covers the HUD";
            for (const char* name : {"continuebutton", "skipbutton"})
            {
                const UILib::CWindow* button = GameHarness::FindShownWindow(name);
                ASSERT_NE(button, nullptr) << name;
                EXPECT_TRUE(ScreenRect(*button).Intersection(box).IsEmpty()) << "the box covers " << name;
            }

            const UILib::CLabel& text = *dialog->GetTextLabel();
            const BaseLib::CResourcePtr<UILib::CFont> font = text.GetFont();
            ASSERT_TRUE(font);
            font->WaitUntilLoaded();
            EXPECT_TRUE(ScreenRect(text).Intersection(box) == ScreenRect(text)) << "the text leaves the box";
            EXPECT_LE(text.GetLineCount() * font->GetHeight(), text.GetSize().cy) << "lines below the box";
            for (std::int32_t line = 0; line < text.GetLineCount(); ++line)
            {
                const BaseLib::CString words = text.GetTextLine(line);
                EXPECT_LE(font->GetTextWidth(words), text.GetSize().cx)
                    << "the line \"" << static_cast<const char*>(words) << "\" runs out of the box";
            }

            const auto* screen2d = dynamic_cast<CPuzzleScreen2D*>(screen);
            const auto pixel = [&](float x, float y) {
                if (screen2d != nullptr)
                {
                    const BaseLib::CPoint field = screen2d->GetPlayingField()->GetScreenPosition();
                    const BaseLib::CPoint at = screen2d->GetBoardView()->CellToScreen(x, y);
                    return CVector2(static_cast<float>(field.x + at.x), static_cast<float>(field.y + at.y));
                }
                return board.BoardPixel(x, y);
            };
            const BaseLib::CRect window(0, 0, size.width, size.height);
            for (const CBlock* block : game->World().GetPuzzle()->GetBlocks())
            {
                if (block->GetKind() != KindPlayer && block->GetKind() != KindLevelSolvedTrigger)
                {
                    continue;
                }
                const BaseLib::CRectF& r = block->GetRect();
                const CVector2 middle = pixel((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
                EXPECT_FALSE(Inside(window, middle) && Inside(box, middle))
                    << "the box covers block " << block->GetId() << " at " << Describe(middle);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LessonBoxTest,
                         ::testing::Values(Window{640, 480}, Window{800, 600}, Window{1024, 768}));

} // namespace
