// The lesson follows the HUD's undo and redo and the menu's restart: basic 2 and jungle 1 played with the
// mouse on the 3D and the 2D board, the markers read from the arrow the world places.
#include "tests/game/puzzle/BoardAtRest.h"

#include "foundation/Xml.h"

#include <ostream>

namespace
{

using namespace BoardAtRestTesting;

// A direction arrow on the board: its cell and the way it points, in cells.
struct Arrow
{
    bool shown = false;
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    bool operator==(const Arrow&) const = default;
};

void PrintTo(const Arrow& arrow, std::ostream* out)
{
    if (!arrow.shown)
    {
        *out << "no arrow";
        return;
    }
    *out << "the arrow on (" << arrow.x << ", " << arrow.y << ") pointing (" << arrow.dx << ", " << arrow.dy
         << ")";
}

// The arrow a "blockmarker" element asks for.
Arrow ArrowOf(const TiXmlElement* marker)
{
    const std::string word = BaseLib::XmlGetStringAttribute(marker, "direction", "north");
    return {true, BaseLib::XmlGetIntAttribute(marker, "x", 0), BaseLib::XmlGetIntAttribute(marker, "y", 0),
            word == "east" ? 1 : (word == "west" ? -1 : 0), word == "south" ? 1 : (word == "north" ? -1 : 0)};
}

// The arrow the world shows: its marker node in the scene, placed on its cell (the board stands centred
// on the 6 x 6 board's place, scene y up) and turned so that its -Y axis points the arrow's way.
Arrow ArrowShown(GameHarness& game)
{
    const CArrowMarkerEntityNode* node = game.World().GetArrowMarker(0);
    const CPuzzle* puzzle = game.World().GetPuzzle();
    if (node == nullptr || node->GetParent() == nullptr || puzzle == nullptr)
    {
        return {};
    }
    const CVector3 at = node->GetPosition();
    const BaseLib::CMatrix& turn = node->GetLocalTransform();
    return {true,
            static_cast<int>(std::lround(at.x + (static_cast<float>(puzzle->GetWidth()) - 6.0f) * 0.5f)),
            static_cast<int>(std::lround((static_cast<float>(puzzle->GetHeight()) - 6.0f) * 0.5f - at.y)),
            static_cast<int>(std::lround(-turn.m[1][0])), static_cast<int>(std::lround(turn.m[1][1]))};
}

std::string MovesShown()
{
    const auto* label = dynamic_cast<const UILib::CLabel*>(GameHarness::FindShownWindow("moveslabel"));
    return label != nullptr ? std::string(static_cast<const char*>(label->GetText())) : "<no moves label>";
}

// The game with the mouse: its window must have the display to itself, so these cases run on their own.
class TutorialUndoInputTest : public BoardAtRestTest
{
};

// Basic 2 and jungle 1 on both boards: the first step's drag along its arrow ends the step, and the next
// page with its arrow comes. The HUD's undo puts the block back, the move counter to 0 and the lesson back
// at the first step: its arrow, no page and no later arrow, still so a while later. Redo goes forward
// again: the same page, then its arrow. The menu's restart brings the lesson back to its first step.
TEST_F(TutorialUndoInputTest, UndoRedoAndRestartTakeTheLessonBackAndForthWithTheBoard)
{
    Start(1024, 768, true);
    BoardAtRest board(*game);
    for (const auto& [lesson, level] : {std::pair<std::string, Level>{"basic02", {0, 1, 0, 0}},
                                        std::pair<std::string, Level>{"jungle01", {1, 0, 0, 0}}})
    {
        for (const std::string screenName : {"ingame3d", "ingame2d"})
        {
            SCOPED_TRACE(lesson + " " + screenName);
            ASSERT_TRUE(board.Enter(level, screenName));
            auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
            ASSERT_NE(screen, nullptr);
            const auto* screen2d = dynamic_cast<CPuzzleScreen2D*>(screen);
            ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no lesson";
            CQuarrowSequencePlayer& player = *screen->GetSequencePlayer();
            const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
            const auto pageTyped = [&] {
                return player.IsTextSequenceRunning() && screen->GetSequenceDialog() != nullptr &&
                       screen->GetSequenceDialog()->IsContinueOffered();
            };
            // The pages up to the one that asks for a move, each read and continued; the marker after it.
            const auto readUpToTheMove = [&](std::vector<std::string>& read) -> const TiXmlElement* {
                for (;;)
                {
                    if (!game->RunUntil(pageTyped, "a page typed"))
                    {
                        ADD_FAILURE() << "no page";
                        return nullptr;
                    }
                    const TiXmlElement* page = player.GetCurrentElement();
                    read.push_back(CQuarrowSequencePlayer::DialogText(page));
                    const bool asks = player.IsPageAskingForMove();
                    EXPECT_TRUE(ClickWindow(*game, "continuebutton"));
                    if (asks)
                    {
                        return page->NextSiblingElement("blockmarker");
                    }
                }
            };
            const auto arrowIs = [&](const Arrow& expected) {
                return game->RunUntil([&] { return ArrowShown(*game) == expected; }, "the arrow", 60);
            };

            std::vector<std::string> pages;
            const TiXmlElement* first = readUpToTheMove(pages);
            ASSERT_NE(first, nullptr);
            ASSERT_TRUE(arrowIs(ArrowOf(first))) << ::testing::PrintToString(ArrowShown(*game));
            const TiXmlElement* firstWait = player.GetCurrentElement();
            ASSERT_TRUE(std::string(firstWait->Value()).starts_with("waitfor")) << firstWait->Value();
            const CBlock* block = nullptr;
            const Arrow asked = ArrowOf(first);
            for (const CBlock* candidate : puzzle.GetBlocks())
            {
                const BaseLib::CRectF& r = candidate->GetRect();
                if (candidate->IsGrabbable() && r.left < static_cast<float>(asked.x) + 0.5f &&
                    static_cast<float>(asked.x) + 0.5f < r.right &&
                    r.top < static_cast<float>(asked.y) + 0.5f &&
                    static_cast<float>(asked.y) + 0.5f < r.bottom)
                {
                    block = candidate;
                }
            }
            ASSERT_NE(block, nullptr) << "no block under the first arrow";
            const BaseLib::CRectF before = block->GetRect();

            // The block pressed on the arrow's cell and dragged the cells the marker asks, then let go.
            const float cells = static_cast<float>(BaseLib::XmlGetIntAttribute(first, "cells", 1));
            const auto at = [&](float step) {
                return PressPoint(*game, board, screen2d,
                                  static_cast<float>(asked.x) + 0.5f + static_cast<float>(asked.dx) * step,
                                  static_cast<float>(asked.y) + 0.5f + static_cast<float>(asked.dy) * step);
            };
            ASSERT_TRUE(game->MouseMove(at(0.0f)));
            ASSERT_TRUE(game->RunFrames(1));
            ASSERT_TRUE(game->MouseButton(at(0.0f), true));
            for (float step = 0.25f; step <= cells; step += 0.25f)
            {
                ASSERT_TRUE(game->RunFrames(2));
                ASSERT_TRUE(game->MouseMove(at(step)));
            }
            ASSERT_TRUE(game->RunFrames(2));
            ASSERT_TRUE(game->MouseButton(at(cells), false));
            // The world's steps run on their own clock: the move counts in one of the next.
            ASSERT_TRUE(game->RunUntil([&] { return puzzle.GetMoveCount() == 1 && !puzzle.IsMoving(); },
                                       "the drag counted as one move", 60));

            std::vector<std::string> next;
            const TiXmlElement* second = readUpToTheMove(next);
            ASSERT_NE(second, nullptr);
            ASSERT_TRUE(arrowIs(ArrowOf(second))) << ::testing::PrintToString(ArrowShown(*game));
            EXPECT_EQ("1", MovesShown());

            const auto backAtTheFirstStep = [&](const char* what) {
                SCOPED_TRACE(what);
                EXPECT_TRUE(SettleBlocks(*game));
                EXPECT_TRUE(arrowIs(ArrowOf(first))) << ::testing::PrintToString(ArrowShown(*game));
                EXPECT_TRUE(game->RunFrames(30));
                EXPECT_EQ(ArrowOf(first), ArrowShown(*game)) << "a while later";
                EXPECT_EQ(firstWait, player.GetCurrentElement());
                EXPECT_FALSE(screen->IsCutsceneWindowVisible()) << "a page shows";
                EXPECT_TRUE(game->GameCommands().IsUserControlEnabled());
                EXPECT_EQ("0", MovesShown());
                EXPECT_TRUE(block->GetRect() == before) << "the block is not back";
            };
            ASSERT_TRUE(ClickWindow(*game, "undobutton"));
            backAtTheFirstStep("undo");

            ASSERT_TRUE(ClickWindow(*game, "redobutton"));
            std::vector<std::string> again;
            ASSERT_EQ(second, readUpToTheMove(again));
            EXPECT_EQ(next, again) << "redo shows the pages of the step again";
            EXPECT_TRUE(arrowIs(ArrowOf(second))) << ::testing::PrintToString(ArrowShown(*game));
            EXPECT_EQ("1", MovesShown());

            UILib::CWindow* root = screen->GetRootPanel();
            ASSERT_TRUE(ClickWindow(*game, "menubutton"));
            ASSERT_TRUE(
                game->RunUntil([&] { return !root->IsAnyAnimationPlaying(true); }, "the menu in place"));
            ASSERT_TRUE(ClickWindow(*game, "resetbutton"));
            ASSERT_TRUE(game->RunUntil([&] { return !root->IsAnyAnimationPlaying(true); }, "the menu gone"));
            backAtTheFirstStep("restart");
            int width = 0;
            int height = 0;
            const GameTesting::Pixels frame = game->ReadFrame(width, height);
            EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR,
                                                  "lesson_" + lesson + "_" + screenName + "_restarted", width,
                                                  height, frame));
        }
    }
}

} // namespace
