// The lesson follows the HUD's undo and redo and the menu's restart: basic 2 and jungle 1 played with the
// mouse on the 3D and the 2D board, the markers read from the arrow the world places.
#include "tests/game/puzzle/BoardAtRest.h"

#include "foundation/Xml.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

std::string RectText(const BaseLib::CRectF& r)
{
    return std::to_string(r.left) + ", " + std::to_string(r.top) + " - " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom);
}

std::string MovesShown()
{
    const auto* label = dynamic_cast<const UILib::CLabel*>(GameHarness::FindShownWindow("moveslabel"));
    return label != nullptr ? std::string(static_cast<const char*>(label->GetText())) : "<no moves label>";
}

// A lesson's level entered on one screen and played as a player plays it: the pages read and continued,
// the arrows read from the board, the blocks dragged with the mouse.
class LessonPlay
{
public:
    LessonPlay(GameHarness& game, const BoardAtRest& board)
        : m_game(game), m_board(board),
          m_screen(dynamic_cast<CPuzzleScreen*>(game.Screens().GetCurrentScreen())),
          m_screen2d(dynamic_cast<const CPuzzleScreen2D*>(m_screen))
    {}

    // The screen is a puzzle screen with a lesson.
    bool HasLesson() const { return m_screen != nullptr && m_screen->GetSequencePlayer() != nullptr; }
    CPuzzleScreen& Screen() const { return *m_screen; }
    CQuarrowSequencePlayer& Player() const { return *m_screen->GetSequencePlayer(); }
    const CEditablePuzzle& Puzzle() const { return *m_game.World().GetPuzzle(); }

    // The pages up to the one that asks for a move, each read and continued; the marker after it (null
    // after a page that shows none).
    const TiXmlElement* ReadUpToTheMove(std::vector<std::string>& read)
    {
        for (;;)
        {
            if (!m_game.RunUntil([&] { return PageTyped(); }, "a page typed"))
            {
                ADD_FAILURE() << "no page";
                return nullptr;
            }
            const TiXmlElement* page = Player().GetCurrentElement();
            read.push_back(CQuarrowSequencePlayer::DialogText(page));
            const bool asks = Player().IsPageAskingForMove();
            EXPECT_TRUE(ClickWindow(m_game, "continuebutton"));
            if (asks)
            {
                const TiXmlElement* marker = page->NextSiblingElement("blockmarker");
                const TiXmlElement* wait = page->NextSiblingElement();
                while (wait != nullptr && !std::string(wait->Value()).starts_with("waitfor"))
                {
                    wait = wait->NextSiblingElement();
                }
                // A marker after the step's wait belongs to a later step.
                return marker != nullptr && (wait == nullptr || marker->Row() < wait->Row()) ? marker
                                                                                             : nullptr;
            }
        }
    }

    ::testing::AssertionResult ArrowIs(const Arrow& expected)
    {
        return m_game.RunUntil([&] { return ArrowShown(m_game) == expected; }, "the arrow", 60);
    }

    // The block the player grabs on the arrow's cell.
    const CBlock* BlockUnder(const Arrow& arrow) const
    {
        const CBlock* block = nullptr;
        for (const CBlock* candidate : Puzzle().GetBlocks())
        {
            const BaseLib::CRectF& r = candidate->GetRect();
            if (candidate->IsGrabbable() && r.left < static_cast<float>(arrow.x) + 0.5f &&
                static_cast<float>(arrow.x) + 0.5f < r.right && r.top < static_cast<float>(arrow.y) + 0.5f &&
                static_cast<float>(arrow.y) + 0.5f < r.bottom)
            {
                block = candidate;
            }
        }
        return block;
    }

    // The block pressed at board point (x, y) and dragged (dx, dy) per cell over that many cells at a
    // person's pace, a quarter cell each two frames; each step checked with the button still down. Let go
    // at the end unless told to hold it.
    void Drag(float x, float y, int dx, int dy, float cells, const std::function<void()>& whileHeld = {})
    {
        const auto at = [&](float step) {
            return PressPoint(m_game, m_board, m_screen2d, x + static_cast<float>(dx) * step,
                              y + static_cast<float>(dy) * step);
        };
        ASSERT_TRUE(m_game.MouseMove(at(0.0f)));
        ASSERT_TRUE(m_game.RunFrames(1));
        ASSERT_TRUE(m_game.MouseButton(at(0.0f), true));
        for (float step = 0.25f; step <= cells; step += 0.25f)
        {
            ASSERT_TRUE(m_game.RunFrames(2));
            ASSERT_TRUE(m_game.MouseMove(at(step)));
            if (whileHeld)
            {
                whileHeld();
            }
        }
        ASSERT_TRUE(m_game.RunFrames(2));
        ASSERT_TRUE(m_game.MouseButton(at(cells), false));
    }

private:
    bool PageTyped() const
    {
        return Player().IsTextSequenceRunning() && m_screen->GetSequenceDialog() != nullptr &&
               m_screen->GetSequenceDialog()->IsContinueOffered();
    }

    GameHarness& m_game;
    const BoardAtRest& m_board;
    CPuzzleScreen* m_screen;
    const CPuzzleScreen2D* m_screen2d;
};

// The game with the mouse: its window must have the display to itself, so these cases run on their own.
class TutorialUndoInputTest : public BoardAtRestTest
{
protected:
    using Lessons = std::vector<std::pair<std::string, Level>>;

    // Each lesson's level entered on the 3D board and then on the 2D one and played by body; a fatal
    // failure inside it ends that board's play.
    void OnBothBoards(int width, int height, const Lessons& lessons,
                      const std::function<void(const std::string& lesson, LessonPlay& play)>& body)
    {
        Start(width, height, true);
        BoardAtRest board(*game);
        for (const auto& [lesson, level] : lessons)
        {
            for (const std::string screenName : {"ingame3d", "ingame2d"})
            {
                SCOPED_TRACE(lesson + " " + screenName);
                ASSERT_TRUE(board.Enter(level, screenName));
                LessonPlay play(*game, board);
                ASSERT_TRUE(play.HasLesson());
                body(lesson + "_" + screenName, play);
            }
        }
    }
};

// Basic 2 and jungle 1 on both boards: the first step's drag along its arrow ends the step, and the next
// page with its arrow comes. The HUD's undo puts the block back, the move counter to 0 and the lesson back
// at the first step: its arrow, no page and no later arrow, still so a while later. Redo goes forward
// again: the same page, then its arrow. The menu's restart brings the lesson back to its first step.
TEST_F(TutorialUndoInputTest, UndoRedoAndRestartTakeTheLessonBackAndForthWithTheBoard)
{
    OnBothBoards(
        1024, 768, {{"basic02", {0, 1, 0, 0}}, {"jungle01", {1, 0, 0, 0}}},
        [&](const std::string& lesson, LessonPlay& play) {
            CPuzzleScreen* screen = &play.Screen();
            CQuarrowSequencePlayer& player = play.Player();
            const CEditablePuzzle& puzzle = play.Puzzle();
            const auto readUpToTheMove = [&](std::vector<std::string>& read) {
                return play.ReadUpToTheMove(read);
            };
            const auto arrowIs = [&](const Arrow& expected) { return play.ArrowIs(expected); };

            std::vector<std::string> pages;
            const TiXmlElement* first = readUpToTheMove(pages);
            ASSERT_NE(first, nullptr);
            ASSERT_TRUE(arrowIs(ArrowOf(first))) << ::testing::PrintToString(ArrowShown(*game));
            const TiXmlElement* firstWait = player.GetCurrentElement();
            ASSERT_TRUE(std::string(firstWait->Value()).starts_with("waitfor")) << firstWait->Value();
            const Arrow asked = ArrowOf(first);
            const CBlock* block = play.BlockUnder(asked);
            ASSERT_NE(block, nullptr) << "no block under the first arrow";
            const BaseLib::CRectF before = block->GetRect();

            // The block pressed on the arrow's cell and dragged the cells the marker asks, then let go.
            play.Drag(static_cast<float>(asked.x) + 0.5f, static_cast<float>(asked.y) + 0.5f, asked.dx,
                      asked.dy, static_cast<float>(BaseLib::XmlGetIntAttribute(first, "cells", 1)));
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
            EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, "lesson_" + lesson + "_restarted",
                                                  width, height, frame));
        });
}

// A step passes once its move is made and let go, never in the middle of a drag: on basic 9, 10 and 11 and
// jungle 1, 2 and 4 (whose last step pushes a weak spring ahead along the row and squeezes it flat at the
// row's end), on both boards at 640 x 480, each marked block is dragged at a person's pace, cell by cell
// across the cell its step's wait reads, and stays in the hand until it is let go. Let go a cell short of
// the marker's distance, the arrow stays and the step waits; the last cell dragged on, the next page comes,
// and where the lesson leaves moves to the player, a page after the last arrow says what is left.
TEST_F(TutorialUndoInputTest, AStepPassesOnlyOnceItsBlockIsLetGoWhereThePageAsks)
{
    OnBothBoards(
        640, 480,
        {{"basic09", {0, 8, 0, 0}},
         {"basic10", {0, 9, 0, 0}},
         {"basic11", {0, 10, 0, 0}},
         {"jungle01", {1, 0, 0, 0}},
         {"jungle02", {1, 1, 0, 0}},
         {"jungle04", {1, 3, 0, 0}}},
        [&](const std::string&, LessonPlay& play) {
            CQuarrowSequencePlayer& player = play.Player();
            const CEditablePuzzle& puzzle = play.Puzzle();
            bool handedOver = false;
            while (!handedOver && !HasFailure())
            {
                std::vector<std::string> pages;
                const TiXmlElement* marker = play.ReadUpToTheMove(pages);
                const auto waiting = [&] {
                    const TiXmlElement* element = player.GetCurrentElement();
                    return element != nullptr && std::string(element->Value()).starts_with("waitfor");
                };
                ASSERT_TRUE(game->RunUntil(waiting, "the step's wait"));
                const TiXmlElement* wait = player.GetCurrentElement();
                if (marker == nullptr)
                {
                    // The page that hands the level over: the lesson waits for the solution.
                    EXPECT_NE(nullptr, wait->FirstChildElement("puzzlesolved")) << pages.back();
                    EXPECT_EQ(nullptr, wait->FirstChildElement("noblockat")) << pages.back();
                    handedOver = true;
                    break;
                }
                SCOPED_TRACE(pages.back());
                const Arrow arrow = ArrowOf(marker);
                ASSERT_TRUE(play.ArrowIs(arrow)) << ::testing::PrintToString(ArrowShown(*game));
                const CBlock* block = play.BlockUnder(arrow);
                ASSERT_NE(block, nullptr) << "no block under the arrow";
                const int id = block->GetId();
                const int cells = BaseLib::XmlGetIntAttribute(marker, "cells", 1);
                float dragged = 0.0f;
                const auto stillHeld = [&] {
                    EXPECT_EQ(id, puzzle.GetSelectedBlockId()) << "the block is taken out of the hand";
                    EXPECT_FALSE(play.Screen().IsCutsceneWindowVisible()) << "a page shows during the drag";
                };
                const auto drag = [&](float cellsNow) {
                    play.Drag(static_cast<float>(arrow.x) + 0.5f + static_cast<float>(arrow.dx) * dragged,
                              static_cast<float>(arrow.y) + 0.5f + static_cast<float>(arrow.dy) * dragged,
                              arrow.dx, arrow.dy, cellsNow, stillHeld);
                    dragged += cellsNow;
                };
                if (cells > 1)
                {
                    drag(static_cast<float>(cells - 1));
                    ASSERT_TRUE(SettleBlocks(*game));
                    ASSERT_TRUE(game->RunFrames(30));
                    EXPECT_EQ(arrow, ArrowShown(*game)) << "let go short, the arrow goes";
                    EXPECT_TRUE(waiting() && player.GetCurrentElement()->Row() >= wait->Row())
                        << "let go short, the step passes";
                    EXPECT_FALSE(play.Screen().IsCutsceneWindowVisible()) << "let go short, a page shows";
                    drag(1.0f);
                }
                else
                {
                    drag(1.0f);
                }
                ASSERT_TRUE(SettleBlocks(*game));
                if (wait->FirstChildElement("noblockat") == nullptr &&
                    wait->FirstChildElement("blockat") == nullptr)
                {
                    // The last arrow brings the block onto the exit: nothing is left to hand over.
                    EXPECT_TRUE(
                        game->RunUntil([&] { return player.GetSceneId() == "done"; }, "the lesson's end"));
                    handedOver = true;
                }
            }
            EXPECT_TRUE(handedOver);
        });
}

// Basic 6 on both boards at 640 x 480: the upright bar, dragged up at a person's pace and let go a third
// of a cell into the weak spring's corner, goes back to its cell with the spring whole, no move counted,
// and the step waits with its arrow; dragged up exactly one cell and let go, it stays one cell up on whole
// cells with the spring squeezed flat, one move counted, and the next page with its arrow comes.
TEST_F(TutorialUndoInputTest, TheBarLetGoInTheWeakSpringsCornerRestsOnWholeCellsAndTheLessonGoesOn)
{
    OnBothBoards(640, 480, {{"basic06", {0, 5, 0, 0}}}, [&](const std::string&, LessonPlay& play) {
        const CEditablePuzzle& puzzle = play.Puzzle();
        std::vector<std::string> pages;
        const TiXmlElement* marker = play.ReadUpToTheMove(pages);
        ASSERT_NE(marker, nullptr);
        const Arrow arrow = ArrowOf(marker);
        ASSERT_EQ(arrow, (Arrow{true, 4, 1, 0, -1}));
        ASSERT_TRUE(play.ArrowIs(arrow)) << ::testing::PrintToString(ArrowShown(*game));
        const CBlock* bar = play.BlockUnder(arrow);
        ASSERT_NE(bar, nullptr);
        const CBlock* spring = nullptr;
        for (const CBlock* block : puzzle.GetBlocks())
        {
            spring = block->GetKind() == KindFlex ? block : spring;
        }
        ASSERT_NE(spring, nullptr);
        const TiXmlElement* wait = play.Player().GetCurrentElement();

        // Every block on whole cells and none moving: a block resting between cells never gets there.
        const auto restsOnWholeCells = [&] {
            return game->RunUntil(
                [&] {
                    if (puzzle.IsMoving())
                    {
                        return false;
                    }
                    for (const CBlock* block : puzzle.GetBlocks())
                    {
                        const BaseLib::CRectF& r = block->GetRect();
                        if (r.left != std::floor(r.left) || r.top != std::floor(r.top) ||
                            r.right != std::floor(r.right) || r.bottom != std::floor(r.bottom))
                        {
                            return false;
                        }
                    }
                    return true;
                },
                "every block at rest on whole cells", 300);
        };
        play.Drag(4.5f, 1.5f, 0, -1, 0.33f);
        EXPECT_TRUE(restsOnWholeCells());
        EXPECT_TRUE(bar->GetRect() == BaseLib::CRectF(4, 1, 5, 2))
            << "the bar let go a third of a cell in: " << RectText(bar->GetRect()) << " spring "
            << RectText(spring->GetRect());
        EXPECT_TRUE(spring->GetRect() == BaseLib::CRectF(4, 0, 5, 1)) << "the spring after a third of a cell";
        ASSERT_TRUE(game->RunFrames(30));
        EXPECT_EQ("0", MovesShown());
        EXPECT_EQ(arrow, ArrowShown(*game)) << "the bar back, the arrow goes";
        EXPECT_EQ(wait, play.Player().GetCurrentElement()) << "the bar back, the step passes";

        play.Drag(4.5f, 1.5f, 0, -1, 1.0f);
        EXPECT_TRUE(restsOnWholeCells());
        EXPECT_TRUE(bar->GetRect() == BaseLib::CRectF(4, 0, 5, 1))
            << "the bar let go one cell up: " << RectText(bar->GetRect()) << " spring "
            << RectText(spring->GetRect());
        EXPECT_EQ(spring->GetHeight(), 0.0f) << "the spring is not flat";
        ASSERT_TRUE(game->RunUntil([&] { return MovesShown() == "1"; }, "the move counted", 60));
        std::vector<std::string> next;
        const TiXmlElement* second = play.ReadUpToTheMove(next);
        ASSERT_NE(second, nullptr) << "no page after the bar's move";
        EXPECT_TRUE(play.ArrowIs(ArrowOf(second))) << ::testing::PrintToString(ArrowShown(*game));
    });
}

} // namespace
